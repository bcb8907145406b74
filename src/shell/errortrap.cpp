/*
 * Runs each numbered statement of a handler. A Failure or standard exception it throws becomes a
 * warning box naming the location and the step.
 */
#include "errortrap.h"

#include "errorreport.h"

#include "common/failure.h"

#include <exception>

QString formHandlerLocation(const QString &handler)
{
    // The trailing space lets errorReportText put "at line" straight after the location.
    return QStringLiteral("in Pellamor2021/08/31.Form1.") + handler + QLatin1Char(' ');
}

ErrorTrap::ErrorTrap(Dialogs &dialogs, QString location)
    : m_dialogs(dialogs)
    , m_location(std::move(location))
{
}

bool ErrorTrap::test(int number, const std::function<bool()> &condition)
{
    bool result = true;
    step(number, [&] { result = condition(); });
    return result;
}

void ErrorTrap::step(int number, const std::function<void()> &statement)
{
    QString description;
    try {
        statement();
        return;
    } catch (const Failure &failure) {
        description = failure.description();
    } catch (const std::exception &error) {
        description = QString::fromLocal8Bit(error.what());
    }
    // Reached only after one of the two caught kinds of failure.
    reportError(m_dialogs, m_location, number, description);
}
