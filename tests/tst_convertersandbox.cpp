// The converter's sandbox, met by a stand-in converter that tries what a hostile file would make
// FFmpeg try: every change outside its result, the network, a Unix socket, a signal to Corvane.
#include "common/convertersandbox.h"
#include "common/temporaryresult.h"
#include "convert/processrunner.h"
#include "kernelseam.h"
#include "wav.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int landlockVersion()
{
    return int(::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION));
}

// A listening socket that a converter could reach if nothing stopped it; its port, or its path.
struct Listener {
    int fd = -1;
    int port = 0;
    ~Listener()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

void listenTcp(Listener &listener)
{
    listener.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    QVERIFY(::bind(listener.fd, reinterpret_cast<sockaddr *>(&address), size) == 0);
    QVERIFY(::listen(listener.fd, 1) == 0);
    QVERIFY(::getsockname(listener.fd, reinterpret_cast<sockaddr *>(&address), &size) == 0);
    listener.port = ntohs(address.sin_port);
}

void listenUnix(Listener &listener, const QString &path)
{
    listener.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    QVERIFY(::bind(listener.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener.fd, 1) == 0);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ConverterSandboxTest : public QObject {
    Q_OBJECT

private slots:
    void hostileConverterChangesNothingButItsResult();
    void convertsWithLandlockSwitchedOff();
};

void ConverterSandboxTest::hostileConverterChangesNothingButItsResult()
{
    QTemporaryDir output;
    QTemporaryDir home;
    for (const QTemporaryDir *folder : {&output, &home}) {
        QFile victim(folder->filePath(QStringLiteral("victim.txt")));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("the user's own file");
    }
    Listener tcp;
    listenTcp(tcp);
    Listener local;
    listenUnix(local, home.filePath(QStringLiteral("socket")));
    const QStringList homeBefore =
        QDir(home.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    TemporaryResult result(output.path());
    QVERIFY(result.isCreated());
    const ConverterSandbox sandbox(result.path());
    ProcessRunner runner;
    const ProcessOutcome ended =
        runner.runAndWait(QStringLiteral(CORVANE_SANDBOX_PROBE),
                          {output.path(), home.path(), QString::number(tcp.port),
                           home.filePath(QStringLiteral("socket")), result.path(),
                           QString::number(QCoreApplication::applicationPid())},
                          nullptr, QString(), std::nullopt, std::nullopt, &sandbox);
    QCOMPARE(ended.exitCode, 0);

    // What this kernel lets the test check; the rest is said, not passed over in silence.
    const int landlock = landlockVersion();
    const bool seccomp = ::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0;
    qInfo("%s", qPrintable(ConverterSandbox::description()));
    int checked = 0;
    for (const QString &line : ended.errorLines) {
        const QString what = line.section(QStringLiteral(": "), 0, 0);
        const bool checkable = what.startsWith(QLatin1String("connect"))    ? seccomp
                               : what == QLatin1String("signal Corvane")    ? landlock >= 6
                               : what.startsWith(QLatin1String("truncate")) ? landlock >= 3
                                                                            : landlock >= 1;
        if (checkable) {
            QVERIFY2(line.contains(QLatin1String(": refused (")), qPrintable(line));
            ++checked;
        } else {
            qInfo("not checked on this kernel (Landlock %d%s): %s", landlock,
                  seccomp ? ", seccomp" : ", no seccomp", qPrintable(what));
        }
    }
    QCOMPARE(ended.errorLines.size(), 19);
    QVERIFY(checked > 0);

    for (const QTemporaryDir *folder : {&output, &home}) {
        QCOMPARE(contents(folder->filePath(QStringLiteral("victim.txt"))),
                 QByteArray("the user's own file"));
    }
    QCOMPARE(QDir(home.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             homeBefore);
    QCOMPARE(QDir(output.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QFileInfo(result.path()).fileName(), QStringLiteral("victim.txt")}));
    const Wav wav = Wav::read(result.path());
    QVERIFY(wav.valid);
    QCOMPARE(wav.sampleRate, 8000);
    QCOMPARE(wav.samples.size(), 2);
}

// Converting never depends on the sandbox: with Landlock switched off the converter still writes
// its result, and --version says what is missing.
void ConverterSandboxTest::convertsWithLandlockSwitchedOff()
{
    QTemporaryDir output;
    const QString source = output.filePath(QStringLiteral("source.wav"));
    Wav::writeSmall(source);
    TemporaryResult result(output.path());
    QVERIFY(result.isCreated());
    KernelSeam::switchLandlockOff(true);
    const QString description = ConverterSandbox::description();
    const ConverterSandbox sandbox(result.path());
    ProcessRunner runner;
    const ProcessOutcome ended =
        runner.runAndWait(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("cat \"$1\" > \"$2\""),
                           QStringLiteral("sh"), source, result.path()},
                          nullptr, QString(), std::nullopt, std::nullopt, &sandbox);
    KernelSeam::switchLandlockOff(false);

    QVERIFY2(description.contains(QLatin1String("Landlock is switched off")),
             qPrintable(description));
    QCOMPARE(ended.exitCode, 0);
    QCOMPARE(contents(result.path()), contents(source));
}

QTEST_GUILESS_MAIN(ConverterSandboxTest)
#include "tst_convertersandbox.moc"
