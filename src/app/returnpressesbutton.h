#pragma once

#include <QObject>

// Enter and Return press the push button that has the focus, as Space does: what users of the
// platform the program comes from expect of any button, not only of a dialog's default one.
class ReturnPressesButton final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
