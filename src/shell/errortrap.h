#pragma once

#include <QString>

#include <functional>

class Dialogs;

// Runs the numbered statements of one handler. A statement that fails is reported with its
// number and the handler carries on with the next statement; it never retries or leaves early.
class ErrorTrap final {
public:
    ErrorTrap(Dialogs &dialogs, QString location);

    void step(int number, const std::function<void()> &statement);

    // A condition whose test fails counts as true: the statements it governs come next.
    bool test(int number, const std::function<bool()> &condition);

private:
    Dialogs &m_dialogs;
    QString m_location;
};

// The place that the error report names for a failure in one of the main window's handlers,
// "Form_Load" or "PushButton2_Click" say.
QString formHandlerLocation(const QString &handler);
