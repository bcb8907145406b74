// The program on a session bus of the test's own: files opened while a window is open join its
// list, a run the user is not watching ends with a notification, and the launcher shows the
// run's progress.
#include "app/applicationservice.h"
#include "conversionwindow.h"
#include "fakeconverter.h"
#include "filelist/filelistview.h"
#include "testsettings.h"
#include "wav.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QDBusMessage>
#include <QUrl>
#include <QDeadlineTimer>
#include <QTimer>

namespace {

QString copyingConverter(const QString &wav, double seconds)
{
    return QStringLiteral("case \"$IN\" in *bad.aif) echo 'bad.aif: Invalid data' >&2; exit 1;; "
                          "esac\nsleep %1\n%2 > \"$OUT\"")
        .arg(seconds)
        .arg(FakeConverter::printing(wav));
}

// A second start of the program, as "Open With" makes it.
struct SecondStart {
    QProcess program;

    void start(const QStringList &paths)
    {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(CORVANE_EXECUTABLE), paths);
    }
    // Waits with the test's events going on: the window it hands its files to is in this test.
    bool endedWithoutWindow()
    {
        return QTest::qWaitFor([this] { return program.state() == QProcess::NotRunning; }, 20000) &&
               program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    }
    ~SecondStart()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
};

} // namespace

// The desktop's notification service as the test stands it up: it records what it is asked to
// show.
class NotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Shown> shown;

public slots:
    Q_SCRIPTABLE uint Notify(const QString &appName, uint, const QString &icon,
                             const QString &summary, const QString &body, const QStringList &,
                             const QVariantMap &hints, int)
    {
        shown << Shown{appName, icon, summary, body, hints};
        return uint(shown.size());
    }
};

// A dock as the test stands it up: it records what the launcher entry signal says.
class Dock final : public QObject {
    Q_OBJECT

public:
    QList<QPair<QString, QVariantMap>> updates;

public slots:
    void Update(const QString &application, const QVariantMap &properties)
    {
        updates.append({application, properties});
    }
};

class SessionBusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { TestSettings::clear(); }

    void openedFilesJoinTheOpenWindow();
    void onlyLocalFilesAreTaken();
    void openedDuringARunJoinWithoutDisturbingIt();
    void notifiedOnlyWhenNotWatching_data();
    void notifiedOnlyWhenNotWatching();
    void launcherShowsTheRunsProgress();

private:
    // A connection of the test's own, as another program on the bus has it.
    QDBusConnection m_other = QDBusConnection(QString());
};

void SessionBusTest::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(),
             "the test runs on a session bus of its own (dbus-run-session)");
    m_other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    QVERIFY(m_other.isConnected());
}

void SessionBusTest::openedFilesJoinTheOpenWindow()
{
    ConversionWindow window;
    ApplicationService service;
    QCOMPARE(service.claim(), ApplicationService::Claim::Claimed);
    service.deliverTo(*window.started.form);
    window.addRows({"first.aif"});
    QFile(window.path("opened.aif")).open(QIODevice::WriteOnly);

    SecondStart second;
    second.start({window.path("opened.aif")});
    QVERIFY(second.endedWithoutWindow());
    QTRY_COMPARE(rows(*window.list),
                 (QStringList{window.path("first.aif"), window.path("opened.aif")}));

    // Started again from the menu, without files: the open window is raised, nothing is added.
    SecondStart plain;
    plain.start({});
    QVERIFY(plain.endedWithoutWindow());
    QTest::qWait(200);
    QCOMPARE(rows(*window.list).size(), 2);
}

// Another program on the bus can hand over only what a user could choose: absolute local files.
// A window that gets to the call after its caller gave up and opened a window of its own leaves
// the files to that one. A name beginning with ":" is a file like any other.
void SessionBusTest::onlyLocalFilesAreTaken()
{
    ConversionWindow window;
    ApplicationService service;
    QCOMPARE(service.claim(), ApplicationService::Claim::Claimed);
    service.deliverTo(*window.started.form);
    // Not window.path(): Qt's own paths take ":take1.aif" for a resource.
    const QString colonName = window.folder.path() + QStringLiteral("/:take1.aif");
    for (const QString &name : {window.path("c.aif"), window.path("d.aif"), colonName,
                                window.path("late.aif")}) {
        QFile(name).open(QIODevice::WriteOnly);
    }
    const auto open = [this](const QStringList &uris, const QVariantMap &platformData) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("app.corvane.Corvane"), QStringLiteral("/app/corvane/Corvane"),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("Open"));
        call << uris << platformData;
        return m_other.call(call, QDBus::BlockWithGui).type() == QDBusMessage::ReplyMessage;
    };
    QVERIFY(open({QStringLiteral("c.aif"), QStringLiteral("https://example.org/c.aif"),
                  QStringLiteral("file://elsewhere") + window.path("c.aif"),
                  QStringLiteral("file:c.aif"),
                  QUrl::fromLocalFile(window.path("c.aif")).toString(),
                  QStringLiteral("file://localhost") + window.path("d.aif")},
                 {}));
    QTRY_COMPARE(rows(*window.list), (QStringList{window.path("c.aif"), window.path("d.aif")}));

    QVERIFY(open({QUrl::fromLocalFile(window.path("late.aif")).toString()},
                 {{QStringLiteral("corvane-given-up-at"),
                   QDeadlineTimer::current().deadlineNSecs() - 1}}));
    QTest::qWait(200);
    QCOMPARE(rows(*window.list).size(), 2);

    SecondStart second;
    second.program.setWorkingDirectory(window.folder.path());
    second.start({QStringLiteral(":take1.aif")});
    QVERIFY(second.endedWithoutWindow());
    QTRY_COMPARE(rows(*window.list).size(), 3);
    QCOMPARE(rows(*window.list).last(), colonName);
}

void SessionBusTest::openedDuringARunJoinWithoutDisturbingIt()
{
    ConversionWindow window;
    ApplicationService service;
    QCOMPARE(service.claim(), ApplicationService::Claim::Claimed);
    service.deliverTo(*window.started.form);
    Wav::writeSmall(window.path("small.wav.src"));
    FakeConverter converter(copyingConverter(window.path("small.wav.src"), 0.8));
    window.addRows({"a.aif", "b.aif"});
    QFile(window.path("late.aif")).open(QIODevice::WriteOnly);

    SecondStart second;
    QTimer::singleShot(300, this, [&] { second.start({window.path("late.aif")}); });
    QCOMPARE(window.run(), QStringLiteral("Done."));

    QVERIFY(second.endedWithoutWindow());
    QTRY_VERIFY(rows(*window.list).contains(window.path("late.aif")));
    for (const char *name : {"a.wav", "b.wav"}) {
        QVERIFY(Wav::read(window.path(QString::fromLatin1(name))).valid);
    }
}

void SessionBusTest::notifiedOnlyWhenNotWatching_data()
{
    QTest::addColumn<bool>("inFront");
    QTest::newRow("window in front") << true;
    QTest::newRow("another window in front") << false;
}

void SessionBusTest::notifiedOnlyWhenNotWatching()
{
    QFETCH(bool, inFront);
    NotificationService notifications;
    QVERIFY(m_other.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                   QDBusConnection::ExportScriptableSlots));
    QVERIFY(m_other.registerService(QStringLiteral("org.freedesktop.Notifications")));
    const auto unregister = qScopeGuard([this] {
        m_other.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_other.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    });

    ConversionWindow window;
    Wav::writeSmall(window.path("small.wav.src"));
    FakeConverter converter(copyingConverter(window.path("small.wav.src"), 0));
    window.addRows({"a.aif", "bad.aif", "c.aif"});
    QWidget other;
    QWidget *front = inFront ? window.started.form.get() : &other;
    front->show();
    front->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(front));
    window.run();

    if (inFront) {
        QTest::qWait(300);
        QCOMPARE(notifications.shown.size(), 0);
        return;
    }
    QTRY_COMPARE(notifications.shown.size(), 1);
    const NotificationService::Shown &shown = notifications.shown.first();
    QCOMPARE(shown.appName, QStringLiteral("Corvane"));
    QCOMPARE(shown.summary, QStringLiteral("Conversion finished"));
    QCOMPARE(shown.body, QStringLiteral("2 files converted, 1 failed."));
    QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("app.corvane.Corvane"));
    QTest::qWait(300);
    QCOMPARE(notifications.shown.size(), 1);
}

void SessionBusTest::launcherShowsTheRunsProgress()
{
    Dock dock;
    QVERIFY(m_other.connect(QString(), QString(),
                            QStringLiteral("com.canonical.Unity.LauncherEntry"),
                            QStringLiteral("Update"), &dock, SLOT(Update(QString, QVariantMap))));
    ConversionWindow window;
    Wav::writeSmall(window.path("small.wav.src"));
    FakeConverter converter(copyingConverter(window.path("small.wav.src"), 0));
    window.addRows({"a.aif", "b.aif"});
    window.run();

    QList<QPair<double, bool>> shown;
    QTRY_VERIFY(!dock.updates.isEmpty() &&
                !dock.updates.last().second.value("progress-visible").toBool());
    for (const auto &[application, properties] : std::as_const(dock.updates)) {
        QCOMPARE(application, QStringLiteral("application://app.corvane.Corvane.desktop"));
        shown.append({properties.value("progress").toDouble(),
                      properties.value("progress-visible").toBool()});
    }
    QCOMPARE(shown, (QList<QPair<double, bool>>{{0.5, true}, {1.0, true}, {0.0, false}}));
}

QTEST_MAIN(SessionBusTest)
#include "tst_sessionbus.moc"
