/*
 * Posts a desktop notification when a run ends while its window is not active. It sends an
 * asynchronous Notify call to the freedesktop notification service and builds the body from the
 * counts of converted and failed files.
 */
#include "runnotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QWidget>

RunNotice::RunNotice(QWidget &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

void RunNotice::runEnded(int converted, int failed)
{
    // If the user is looking at the window, the run's own end message is enough.
    if (m_window.isActiveWindow()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The desktop entry names the program and its icon in the notification list.
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("app.corvane.Corvane")}};
    // Notify's arguments, in order: the application name, 0 to create a new notification instead
    // of replacing one, the icon, the title, the body, no actions, the hints, and -1 to let the
    // server choose how long it stays.
    notify << QStringLiteral("Corvane") << 0u << QStringLiteral("app.corvane.Corvane")
           << QStringLiteral("Conversion finished") << summary(converted, failed) << QStringList()
           << hints << -1;
    // Not waited for: a slow or missing service must not hold the window.
    bus.call(notify, QDBus::NoBlock);
}

// Examples: (1, 0) gives "1 file converted, none failed." and (3, 2) gives "3 files converted, 2
// failed.". Zero converted gives "0 files converted".
QString RunNotice::summary(int converted, int failed)
{
    const QString done = converted == 1 ? QStringLiteral("1 file converted")
                                        : QStringLiteral("%1 files converted").arg(converted);
    const QString lost =
        failed == 0 ? QStringLiteral("none failed") : QStringLiteral("%1 failed").arg(failed);
    return done + QStringLiteral(", ") + lost + QLatin1Char('.');
}
