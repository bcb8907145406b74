#include "applicationservice.h"

#include "form1.h"

#include "common/pathhelpers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QUrl>

#include <optional>

namespace {

// The desktop entry's name, as the Application interface asks.
const QString kServiceName = QStringLiteral("app.corvane.Corvane");
const QString kObjectPath = QStringLiteral("/app/corvane/Corvane");
const QString kInterface = QStringLiteral("org.freedesktop.Application");
// A window that does not answer in this time is taken as hung: the start opens its own.
constexpr int kHandOverTimeoutMs = 5000;
// When the caller stops waiting, on the system's monotonic clock: a window that gets to the
// call only after that leaves the files to the window the caller opened instead.
const QString kGivenUpAt = QStringLiteral("corvane-given-up-at");

// Only what a user chose: an absolute local path, as a file: address with no host, or the
// local one.
std::optional<QString> localPath(const QString &uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file") ||
        !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) {
        return std::nullopt;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    return QDir::cleanPath(path);
}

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
            uris << QUrl::fromLocalFile(absoluteFilePath(path)).toString(QUrl::FullyEncoded);
        }
        call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterface,
                                              QStringLiteral("Open"));
        const QVariantMap platformData{
            {kGivenUpAt, QDeadlineTimer(kHandOverTimeoutMs).deadlineNSecs()}};
        call << uris << platformData;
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

void ApplicationService::Open(const QStringList &uris, const QVariantMap &platformData)
{
    // The caller opened a window of its own for these files while this one was busy.
    const QVariant givenUpAt = platformData.value(kGivenUpAt);
    if (givenUpAt.isValid() &&
        QDeadlineTimer::current().deadlineNSecs() >= givenUpAt.toLongLong()) {
        return;
    }
    QStringList paths;
    for (const QString &uri : uris) {
        if (const std::optional<QString> path = localPath(uri)) {
            paths << *path;
        }
    }
    emit activated();
    if (!paths.isEmpty()) {
        emit opened(paths);
    }
}

// The program has no actions of its own to start.
void ApplicationService::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
}
