#include "applicationservice.h"

#include "form1.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace {

// The desktop entry's name, as the Application interface asks.
const QString kServiceName = QStringLiteral("app.corvane.Corvane");
const QString kObjectPath = QStringLiteral("/app/corvane/Corvane");
const QString kInterface = QStringLiteral("org.freedesktop.Application");
// A window that does not answer in this time is taken as hung: the start opens its own.
constexpr int kHandOverTimeoutMs = 5000;

} // namespace

ApplicationService::ApplicationService(QObject *parent)
    : QObject(parent)
{
}

ApplicationService::~ApplicationService()
{
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kObjectPath);
        bus.unregisterService(kServiceName);
    }
}

ApplicationService::Claim ApplicationService::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return Claim::NoBus;
    }
    if (!bus.registerObject(kObjectPath, kInterface, this,
                            QDBusConnection::ExportScriptableSlots)) {
        return Claim::NoBus;
    }
    if (!bus.registerService(kServiceName)) {
        bus.unregisterObject(kObjectPath);
        return bus.interface()->isServiceRegistered(kServiceName) ? Claim::HeldByAnother
                                                                  : Claim::NoBus;
    }
    m_registered = true;
    return Claim::Claimed;
}

bool ApplicationService::handOver(const QStringList &paths)
{
    QDBusMessage call;
    if (paths.isEmpty()) {
        call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterface,
                                              QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        // Made absolute here: the running window has a working folder of its own.
        QStringList uris;
        for (const QString &path : paths) {
            uris << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
        }
        call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterface,
                                              QStringLiteral("Open"));
        call << uris << QVariantMap();
    }
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kHandOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void ApplicationService::deliverTo(Form1 &form)
{
    // Queued: the caller has its answer before a folder among the files is walked.
    connect(this, &ApplicationService::opened, &form, &Form1::addStartingPaths,
            Qt::QueuedConnection);
    connect(this, &ApplicationService::activated, &form, [&form] {
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
}

void ApplicationService::Activate(const QVariantMap &)
{
    emit activated();
}

void ApplicationService::Open(const QStringList &uris, const QVariantMap &)
{
    QStringList paths;
    for (const QString &uri : uris) {
        const QUrl url(uri);
        paths << (url.isLocalFile() ? url.toLocalFile() : uri);
    }
    emit activated();
    emit opened(paths);
}

// The program has no actions of its own to start.
void ApplicationService::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
}
