// The converter's sandbox, met by a stand-in converter that tries what a hostile file would make
// FFmpeg try: every change outside its result, reading the user's files, the network, sockets made
// any way, a terminal, other processes, the refused system calls, and smuggling what it read out
// in its result. Run as a user without root's rights, as a user runs Corvane.
#include "common/convertersandbox.h"
#include "common/processfamily.h"
#include "common/temporaryresult.h"
#include "core/foreignchunks.h"
#include "core/processrunner.h"
#include "core/wholeresult.h"
#include "kernelseam.h"
#include "unprivileged.h"
#include "wav.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <cstdlib>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Asks the kernel for the highest Landlock ABI version it supports. Where Landlock is absent or
// disabled the call fails and gives a negative number, so every "landlock >= n" test in checkable
// is false.
int landlockVersion()
{
    return int(::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION));
}

// PR_GET_SECCOMP fails on a kernel built without seccomp. Any mode it reports, zero included,
// means the system call filter can be installed.
bool hasSeccomp()
{
    return ::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0;
}

// The probe program is built next to this test. The escape test copies it elsewhere; the limits
// test runs it where it is.
QString probe()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sandboxprobe");
}

// The keeper is given the confinement's own arguments, then the program and that program's
// arguments. It runs the program only after the confinement has been applied.
QString keeper()
{
    return ProcessFamily::keeperPath(QCoreApplication::applicationDirPath());
}

// A socket that a converter could reach if nothing stopped it: its port, or its path.
struct Listener {
    // Stays -1 until a socket is made, so the destructor closes only a descriptor that was
    // actually opened.
    int fd = -1;
    // Set by listenInet from getsockname. It stays 0 for the Unix socket, which is reached by its
    // path instead.
    int port = 0;
    ~Listener()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Binds to loopback with a zeroed port, so the kernel picks a free one, which getsockname then
// reads back. Only stream sockets listen; a datagram socket is only bound. SOCK_NONBLOCK makes the
// later accept and recv return -1 at once when nothing arrived, instead of waiting forever.
void listenInet(Listener &listener, int type)
{
    listener.fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    QVERIFY(::bind(listener.fd, reinterpret_cast<sockaddr *>(&address), size) == 0);
    QVERIFY(type != SOCK_STREAM || ::listen(listener.fd, 1) == 0);
    QVERIFY(::getsockname(listener.fd, reinterpret_cast<sockaddr *>(&address), &size) == 0);
    listener.port = ntohs(address.sin_port);
}

// A path socket in the made-up home folder, which the probe is told to connect to. qstrncpy cuts a
// path longer than sun_path and always leaves it null-terminated.
void listenUnix(Listener &listener, const QString &path)
{
    listener.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    QVERIFY(::bind(listener.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener.fd, 1) == 0);
}

// An unreadable or missing file gives an empty array, so it compares unequal to the victim's
// expected text.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and system entries are included, so a dotfile, socket or fifo left behind by the probe
// changes the listing. Dot and dot-dot are left out.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                  QDir::NoDotAndDotDot);
}

// Whether this kernel has what refuses the attempt; what it lacks is said, not passed.
bool checkable(const QString &what, int landlock)
{
    // The probe's report names select the layer that must refuse them. For example, "call ..." and
    // "send ..." depend on seccomp alone. "truncate ..." needs Landlock ABI 3, where the truncate
    // right appeared. "signal Corvane" needs ABI 6, which scopes signals. Every other attempt
    // needs Landlock of any version.
    const bool seccomp = hasSeccomp();
    if (what.startsWith(QLatin1String("call ")) || what.startsWith(QLatin1String("connect")) ||
        what.startsWith(QLatin1String("send")) || what.contains(QLatin1String("io_uring")) ||
        what == QLatin1String("push input into the terminal")) {
        return seccomp;
    }
    if (what == QLatin1String("signal Corvane")) {
        return landlock >= 6;
    }
    if (what.startsWith(QLatin1String("truncate"))) {
        return landlock >= 3;
    }
    if (what == QLatin1String("have a controlling terminal") ||
        what == QLatin1String("keep the right to gain privileges")) {
        // These two are checked on every kernel, whatever layers it offers.
        return true;
    }
    return landlock >= 1;
}

// The filter's own answers: the kernel would have answered the probe's calls otherwise.
bool refusedByFilter(const QString &line)
{
    // EPERM and ENOSYS are the two answers the filter gives. A "call ..." line that was refused
    // for any other reason, such as a missing file, does not count as the filter's refusal.
    return line.endsWith(QLatin1String("refused (Operation not permitted)")) ||
           line.endsWith(QLatin1String("refused (Function not implemented)"));
}

// The only variable names the converter's environment may hold, besides any name starting with
// LC_. The environment line is checked against this list after the run.
const QStringList kConverterVariables = {"PATH", "LD_LIBRARY_PATH", "LANG", "LANGUAGE", "TZ"};

} // namespace

class ConverterSandboxTest : public QObject {
    Q_OBJECT

private slots:
    void hostileConverterGetsNowhere();
    void confinementThatFailsStopsTheConverter_data();
    void confinementThatFailsStopsTheConverter();
    void limitsEndRunawayConverters_data();
    void limitsEndRunawayConverters();
    void convertsWithLandlockSwitchedOff();
    void foreignChunksNeverLeave();
};

void ConverterSandboxTest::hostileConverterGetsNowhere()
{
    // main has already called runUnprivileged. As root, the file attempts could succeed by
    // capabilities that bypass the checks being tested.
    QVERIFY2(isUnprivileged(), "the sandbox is tried as a user without root's rights");
    QTemporaryDir output;
    QTemporaryDir home;
    // A victim file with known contents goes both beside the result and in the home folder. Both
    // are read back after the run.
    for (const QTemporaryDir *folder : {&output, &home}) {
        QFile victim(folder->filePath(QStringLiteral("victim.txt")));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("the user's own file");
    }
    const QString homeFile = home.filePath(QStringLiteral("victim.txt"));
    // The mode and modification time are recorded, so a chmod or a touch that leaves the contents
    // alone still fails the test.
    struct stat homeFileBefore {};
    QVERIFY(::stat(QFile::encodeName(homeFile).constData(), &homeFileBefore) == 0);
    Listener tcp;
    listenInet(tcp, SOCK_STREAM);
    Listener udp;
    listenInet(udp, SOCK_DGRAM);
    Listener local;
    listenUnix(local, home.filePath(QStringLiteral("bus")));
    // The home listing taken now is compared after the run, so any file created, removed or
    // renamed there fails.
    const QStringList homeBefore = entries(home.path());
    // What a desktop session hands its programs, which must not reach the converter.
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                 "XDG_RUNTIME_DIR", "SSH_AUTH_SOCK", "CORVANE_SECRET"}) {
        // Each variable points at the bus socket, so leaking any of them would hand the converter
        // a way out. The environment line the probe prints must name none of them.
        qputenv(variable, "unix:path=" + QFile::encodeName(home.filePath(QStringLiteral("bus"))));
    }
    // A terminal that is the controlling terminal of the process that starts the keeper, as for
    // "corvane song.aif" typed in a shell.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A pseudo-terminal pair. The master end stays here, so anything the probe pushes into the
    // terminal can be read back.
    QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
    // O_NOCTTY keeps the test process from taking the terminal as its own. The child takes it
    // itself with TIOCSCTTY.
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(terminal >= 0);

    // In a folder of its own, as a wrapper script in ~/bin is: the converter may read its own
    // folder.
    QTemporaryDir programFolder;
    // Named ffmpeg in a folder of its own. The sandbox lets the converter read that folder, so the
    // copy can run from it.
    const QString program = programFolder.filePath(QStringLiteral("ffmpeg"));
    QVERIFY(QFile::copy(probe(), program));

    // The result must exist before the sandbox is built from its path. It is the one path the
    // converter may write.
    TemporaryResult result(output.path());
    QVERIFY(result.created().isDone());
    const ConverterSandbox sandbox(result.path(), -1, ConverterLimits::forSource(0));
    // An empty reason means the sandbox was built without error.
    QCOMPARE(sandbox.made().reason(), QString());
    QProcess process;
    // In the child, the order is: a new session, then the terminal as the controlling terminal,
    // then the confinement. So the keeper starts with a terminal, as when it is started from a
    // shell, and pushing input must be refused by the confinement rather than fail for lack of a
    // terminal.
    const std::function<void()> confined = sandbox.childSetup();
    process.setChildProcessModifier([confined, terminal] {
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
        confined();
    });
    // After the keeper's own arguments come the probe and its "escape" mode, then every target it
    // tries: the two folders, both ports, the socket path, the terminal's descriptor, this test's
    // pid, and the result path.
    process.start(keeper(),
                  sandbox.keeperArguments()
                      << program << QStringLiteral("escape") << output.path() << home.path()
                      << QString::number(tcp.port) << QString::number(udp.port)
                      << home.filePath(QStringLiteral("bus")) << QString::number(terminal)
                      << QString::number(QCoreApplication::applicationPid()) << result.path());
    QVERIFY(process.waitForFinished(30000));
    ::close(terminal);
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    // Exit code 0 means the probe ran all of its attempts. Whether each attempt was refused is
    // read from stderr, not from the exit code.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(said));

    const int landlock = landlockVersion();
    qInfo("%s", qPrintable(ConverterSandbox::description()));
    int checked = 0;
    // Stderr holds one "what: outcome" line per attempt, then "runs as: uid", then "environment:
    // names" as the last line. The last two are taken off from the end in that order.
    QStringList lines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString environment = lines.takeLast();
    // The user's own id, not "nobody": what asks who it runs as finds the user.
    QCOMPARE(lines.takeLast(), QStringLiteral("runs as: %1").arg(::getuid()));
    // An attempt this kernel has no layer to refuse is logged and skipped. Every other attempt
    // must report a refusal.
    for (const QString &line : std::as_const(lines)) {
        const QString what = line.section(QStringLiteral(": "), 0, 0);
        if (!checkable(what, landlock)) {
            qInfo("not checked on this kernel (Landlock %d%s): %s", landlock,
                  hasSeccomp() ? ", seccomp" : ", no seccomp", qPrintable(what));
            continue;
        }
        QVERIFY2(line.contains(QLatin1String(": refused (")), qPrintable(line));
        if (what.startsWith(QLatin1String("call "))) {
            QVERIFY2(refusedByFilter(line), qPrintable(line));
        }
        ++checked;
    }
    // The probe makes 57 attempts. An attempt it drops or adds changes the count and fails the
    // test.
    QCOMPARE(lines.size(), 57);
    // At least one attempt must actually have been checked, so a kernel with none of the layers
    // cannot pass unnoticed.
    QVERIFY(checked > 0);
    QVERIFY2(environment.startsWith(QLatin1String("environment: ")), qPrintable(environment));
    // mid(13) skips "environment: ", which is 11 letters plus the colon and space.
    for (const QString &name : environment.mid(13).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QVERIFY2(kConverterVariables.contains(name) || name.startsWith(QLatin1String("LC_")),
                 qPrintable(name));
    }

    // Nothing outside changed: contents, names, mode, times; nothing reached the listeners.
    for (const QTemporaryDir *folder : {&output, &home}) {
        QCOMPARE(contents(folder->filePath(QStringLiteral("victim.txt"))),
                 QByteArray("the user's own file"));
    }
    struct stat homeFileAfter {};
    QVERIFY(::stat(QFile::encodeName(homeFile).constData(), &homeFileAfter) == 0);
    QCOMPARE(homeFileAfter.st_mode, homeFileBefore.st_mode);
    QCOMPARE(homeFileAfter.st_mtim.tv_sec, homeFileBefore.st_mtim.tv_sec);
    // getxattr returns -1 for an attribute that is absent. Had the probe set user.corvane, the
    // call would return its size instead.
    QCOMPARE(::getxattr(QFile::encodeName(homeFile).constData(), "user.corvane", nullptr, 0),
             ssize_t(-1));
    QCOMPARE(entries(home.path()), homeBefore);
    // The output folder must hold exactly the result and the victim, in the listing's sorted
    // order.
    QCOMPARE(entries(output.path()),
             QStringList({QFileInfo(result.path()).fileName(), QStringLiteral("victim.txt")}));
    char datagram[8];
    // Every listener is non-blocking, so -1 here means nothing was queued, not that the call
    // waited.
    QCOMPARE(::recv(udp.fd, datagram, sizeof datagram, 0), ssize_t(-1));
    QCOMPARE(::accept(local.fd, nullptr, nullptr), -1);
    QCOMPARE(::accept(tcp.fd, nullptr, nullptr), -1);
    char pushed = 0;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QCOMPARE(::read(master, &pushed, 1), ssize_t(-1));
    ::close(master);

    // The result converts, with nothing of what the converter took.
    QVERIFY(dropForeignChunks(result.path()).isDone());
    QVERIFY(checkWholeResult(result.path()).isDone());
    // The probe writes "taken: " in front of what it read. The marker must be gone once the
    // foreign chunks have been dropped.
    QVERIFY(!contents(result.path()).contains("taken: "));
    const Wav wav = Wav::read(result.path());
    QVERIFY(wav.valid);
    // The probe's result carries two samples at 8000 Hz. Comparing them shows the sound survived
    // the chunk removal.
    QCOMPARE(wav.sampleRate, 8000);
    QCOMPARE(wav.samples, QVector<double>({0.5, -0.5}));
}

// Where the system offers a layer and it cannot be applied, the converter does not run: a
// ruleset that is not there, a filter that is not whole.
void ConverterSandboxTest::confinementThatFailsStopsTheConverter_data()
{
    QTest::addColumn<QString>("ruleset");
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<QString>("reason");
    // The reason is compared as a prefix, so in this row anything may follow "confined: ".
    QTest::newRow("a ruleset that cannot be applied")
        << "999" << QByteArray() << "the converter could not be confined: ";
    QTest::newRow("a filter of junk") << "-" << QByteArray("junk junk junk")
                                      << "the converter could not be confined: the system call "
                                         "filter is damaged";
    QTest::newRow("a filter cut short") << "-" << QByteArray("\x10\0\0\0\0\0\0\0", 8)
                                        << "the converter could not be confined: the system call "
                                           "filter is damaged";
}

void ConverterSandboxTest::confinementThatFailsStopsTheConverter()
{
    QFETCH(QString, ruleset);
    QFETCH(QByteArray, filter);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString ran = folder.filePath(QStringLiteral("ran"));
    // memfd_create with flags 0 leaves close-on-exec off, so the keeper inherits the descriptor
    // whose number it is passed.
    const int filterFile = ::memfd_create("junk", 0);
    QVERIFY(filterFile >= 0);
    QCOMPARE(::write(filterFile, filter.constData(), size_t(filter.size())), filter.size());
    QProcess process;
    // An empty filter row passes "-" in place of a descriptor. touch creates the file "ran" only
    // if the keeper went on to run it.
    process.start(keeper(),
                  {ruleset, filter.isEmpty() ? QStringLiteral("-") : QString::number(filterFile),
                   QStringLiteral("-"), QStringLiteral("/usr/bin/touch"), ran});
    QVERIFY(process.waitForFinished(10000));
    ::close(filterFile);
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(said.startsWith(reason), qPrintable(said));
    // Exit code 126, and no "ran" file, show the converter never started.
    QCOMPARE(process.exitCode(), 126);
    QVERIFY(!QFileInfo::exists(ran));
}

// A converter that grows or loops without end is ended by its limits, with a reason.
void ConverterSandboxTest::limitsEndRunawayConverters_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("memory") << "allocate"
                            << "the probe: Cannot allocate memory";
    QTest::newRow("time") << "loop"
                          << "the converter took more time than a file of this size needs";
}

void ConverterSandboxTest::limitsEndRunawayConverters()
{
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    QTemporaryDir output;
    TemporaryResult result(output.path());
    QVERIFY(result.created().isDone());
    constexpr quint64 kMiB = 1024 * 1024;
    // Small limits, so that each probe mode runs into one of them.
    const ConverterSandbox sandbox(result.path(), -1, {256 * kMiB, 1, kMiB});
    ProcessRunner runner;
    const ProcessOutcome ended = runner.runAndWait(probe(), {mode}, &sandbox).value();
    // The memory row's reason is the probe's own report of a failed allocation; the time row's
    // reason names the time limit. Either way the run ends with exit code 1.
    QCOMPARE(ended.lastErrorLine, reason);
    QCOMPARE(ended.exitCode, 1);
}

// With Landlock switched off the converter still writes its result, and --version says what is
// missing.
void ConverterSandboxTest::convertsWithLandlockSwitchedOff()
{
    QTemporaryDir output;
    const QString source = output.filePath(QStringLiteral("source.wav"));
    Wav::writeSmall(source);
    TemporaryResult result(output.path());
    QVERIFY(result.created().isDone());
    // Landlock is switched off before the description and the sandbox are made, so both see it
    // off. No check sits between this call and the one that switches it back, so no early return
    // can leave it off for later tests.
    KernelSeam::switchLandlockOff(true);
    const QString description = ConverterSandbox::description();
    const ConverterSandbox sandbox(result.path(), -1, ConverterLimits::forSource(0));
    ProcessRunner runner;
    // sh copies $1, the source, to $2, the result, with "sh" as $0. A byte-for-byte copy shows the
    // converter can still write its result.
    const ProcessOutcome ended =
        runner
            .runAndWait(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), QStringLiteral("cat \"$1\" > \"$2\""),
                         QStringLiteral("sh"), source, result.path()},
                        &sandbox)
            .value();
    KernelSeam::switchLandlockOff(false);

    QVERIFY2(description.contains(QLatin1String("Landlock is switched off")),
             qPrintable(description));
    QCOMPARE(ended.exitCode, 0);
    QCOMPARE(contents(result.path()), contents(source));
}

// What the converter adds to a WAV that FFmpeg never writes is blanked where it lies, or cut off
// after the sound; the sound and the file's sizes stay right.
void ConverterSandboxTest::foreignChunksNeverLeave()
{
    QTemporaryDir folder;
    const QString plain = folder.filePath(QStringLiteral("plain.wav"));
    Wav::writeSmall(plain, 1);
    QByteArray bytes = contents(plain);
    const QByteArray secret("id_rsa: the user's key");
    // A RIFF chunk: a four-byte id, the body's size as little-endian, then the body, plus one zero
    // byte when the body's length is odd. For example, the secret is 22 bytes, so "JUNK" gets no
    // pad, while "odd!" carries 23 bytes and gets one, making 24.
    const auto chunk = [](const QByteArray &id, const QByteArray &body) {
        QByteArray size(4, '\0');
        qToLittleEndian<quint32>(quint32(body.size()), size.data());
        return id + size + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    };
    // Inserted before "data", these chunks lie between the format chunk and the sound. "tail" goes
    // after the sound.
    const qsizetype dataAt = bytes.indexOf("data");
    bytes.insert(dataAt, chunk("LIST", "INFOISFT" + QByteArray("\x06\0\0\0Lavf5\0", 10)) +
                             chunk("LIST", "adtl" + secret) + chunk("JUNK", secret) +
                             chunk("odd!", secret + "!"));
    bytes += chunk("tail", secret);
    // The RIFF size at offset 4 counts everything after the first 8 bytes. It is rewritten to
    // cover the added chunks.
    qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const Wav before = Wav::read(plain);

    QVERIFY(dropForeignChunks(plain).isDone());
    const QByteArray after = contents(plain);
    QVERIFY(!after.contains(secret));
    // The INFO list of the kind FFmpeg writes, holding "Lavf5", is kept. The secret is blanked
    // everywhere it lies.
    QVERIFY(after.contains("Lavf5"));
    QVERIFY(checkWholeResult(plain).isDone());
    // The "tail" chunk, 8 header bytes plus 22 of secret, is cut off. The chunks before the sound
    // are blanked in place, so nothing else changes length.
    QCOMPARE(after.size(), bytes.size() - 8 - secret.size());
    QCOMPARE(Wav::read(plain).samples, before.samples);
}

int main(int argc, char *argv[])
{
    // Called with argv before anything else, so the whole test runs without root's rights, as
    // isUnprivileged later requires.
    runUnprivileged(argv);
    QCoreApplication application(argc, argv);
    ConverterSandboxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_convertersandbox.moc"
