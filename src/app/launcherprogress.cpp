/*
 * Sends the run's percentage to the desktop launcher as an Update signal of the Unity launcher
 * entry on the session bus, and sends nothing when a value repeats.
 */
#include "launcherprogress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

LauncherProgress::LauncherProgress(QObject *parent)
    : QObject(parent)
{
}

void LauncherProgress::show(int percent)
{
    percent = std::clamp(percent, 0, 100);
    // Clamping comes first, so 150 after 100 is not resent. m_shown starts at 0, so a first call
    // with 0 sends nothing.
    if (percent == m_shown) {
        return;
    }
    // Recorded before the bus check, so a value dropped for lack of a bus is not retried when it
    // repeats.
    m_shown = percent;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/app/corvane/Corvane/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << QStringLiteral("application://app.corvane.Corvane.desktop")
           << QVariantMap{{QStringLiteral("progress"), percent / 100.0},
                          {QStringLiteral("progress-visible"), percent > 0}};
    bus.send(update);
}
