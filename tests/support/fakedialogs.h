#pragma once

#include "shell/dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

// Answers every dialog from a script and keeps what was shown.
class FakeDialogs final : public Dialogs {
public:
    struct Shown {
        QString title;
        QString text;
        Icon icon;
        QString details;
    };

    void message(const QString &title, const QString &text, Icon icon) override;
    void messageWithDetails(const QString &title, const QString &text,
                            const QString &details) override;
    bool question(const QString &title, const QString &text) override;
    QString input(const QString &title, const QString &prompt,
                  const QString &defaultAnswer) override;
    QString openFiles(const OpenFileRequest &request) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;

    // What the next open-file dialog returns: a selection buffer, or a failure it throws.
    QQueue<std::function<QString()>> openFileAnswers;
    QQueue<QString> folderAnswers;
    // Unanswered questions get No, unanswered input boxes are cancelled.
    QQueue<bool> questionAnswers;
    QQueue<QString> inputAnswers;
    // Runs while a message is shown, as a user could act while a box is open.
    std::function<void(const Shown &)> onMessage;

    QList<Shown> messages;
    QList<Shown> questions;
    struct Input {
        QString title;
        QString prompt;
        QString defaultAnswer;
    };
    QList<Input> inputs;
    QList<OpenFileRequest> openFileRequests;
    QList<QPair<QString, QString>> folderRequests;
};
