#pragma once

#include <QObject>

// Enter and Return press the push button that has the focus, as Space does: keyboard users
// expect it of any button, not only of a dialog's default one, and would otherwise be stuck.
class ReturnPressesButton final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
