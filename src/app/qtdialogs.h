#pragma once

#include "shell/dialogs.h"

#include <QPointer>
#include <QWidget>

// The dialogs a user sees: Qt's message boxes and Qt's own file dialogs over the main window.
class QtDialogs final : public Dialogs {
public:
    void setOwner(QWidget *owner);

    void message(const QString &title, const QString &text, Icon icon) override;
    void messageWithDetails(const QString &title, const QString &text,
                            const QString &details) override;
    bool question(const QString &title, const QString &text) override;
    QString input(const QString &title, const QString &prompt,
                  const QString &defaultAnswer) override;
    QString openFiles(const OpenFileRequest &request) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;

private:
    QPointer<QWidget> m_owner;
};
