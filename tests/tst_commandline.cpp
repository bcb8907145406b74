// The command line of the built program: answers without a display, and paths after "--".
#include "app/commandline.h"
#include "shell/buildsettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void runsWithoutDisplay_data();
    void runsWithoutDisplay();
    void pathsAfterTheOptions_data();
    void pathsAfterTheOptions();
    void qtOptionsAfterTheEndAreNames_data();
    void qtOptionsAfterTheEndAreNames();
};

// Rows match by prefix: an empty expected stream must be empty. Exit codes: 0 for help and
// version, 2 for an unknown option, 1 when the window cannot open.
void CommandLineTest::runsWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: corvane [options] [paths...]"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: corvane [options] [paths...]"
                        << "";
    QTest::newRow("help after a path")
        << QStringList{"song.aif", "--help"} << 0 << "Usage: corvane [options] [paths...]"
        << "";
    // CORVANE_VERSION is joined to the literal at compile time, so the output must begin with the
    // build's own version and a newline.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Corvane " CORVANE_VERSION "\n"
                               << "";
    QTest::newRow("an unknown option")
        << QStringList{"--bogus"} << 2 << ""
        << "corvane: Unknown option 'bogus'.\nTry \"corvane --help\".\n";
    // Without a display the window cannot open: said plainly rather than added as a path.
    QTest::newRow("a file after --") << QStringList{"--", "-x.aif"} << 1 << ""
                                     << "Corvane is a desktop program, and there is no display";
}

void CommandLineTest::runsWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With all three variables gone, Qt has no platform to open a window on, so only rows that
    // never reach the window may exit 0.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CORVANE_EXECUTABLE), arguments);
    // A child that hangs fails here after ten seconds instead of stalling the suite.
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    // The actual stream is printed on failure, so a changed usage line or message can be read off
    // directly.
    QVERIFY2(standardOutput.isEmpty() ? out.isEmpty() : out.startsWith(standardOutput),
             qPrintable(out));
    QVERIFY2(standardError.isEmpty() ? error.isEmpty() : error.startsWith(standardError),
             qPrintable(error));
}

void CommandLineTest::pathsAfterTheOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("paths") << QStringList{"a.aif", "Loops"} << QStringList{"a.aif", "Loops"};
    QTest::newRow("a name like an option after --")
        << QStringList{"a.aif", "--", "-x.aif", "--help"}
        << QStringList{"a.aif", "-x.aif", "--help"};
    // -platform consumes the next argument as its value, so "offscreen" is not a path; -reverse
    // takes none.
    QTest::newRow("Qt's own options let through")
        << QStringList{"-platform", "offscreen", "-reverse", "b.aif"} << QStringList{"b.aif"};
}

void CommandLineTest::pathsAfterTheOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, paths);
    // The list is shaped like argv, so the program name goes first and is never reported as a
    // path.
    const CommandLine commandLine =
        CommandLine::parse(QStringList{QStringLiteral("corvane")} + arguments);
    // Every row must let the program go on with the listed paths rather than end at parse time.
    QVERIFY(!commandLine.endsHere());
    QCOMPARE(commandLine.paths(), paths);
}

void CommandLineTest::qtOptionsAfterTheEndAreNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("-platform") << "-platform";
    QTest::newRow("-display") << "-display";
}

// Files named like Qt's own options, after "--": the window opens with them rather than Qt
// taking the next name for a platform or a display and giving up.
void CommandLineTest::qtOptionsAfterTheEndAreNames()
{
    QFETCH(QString, name);
    // Both files are created empty in a temporary folder that becomes the child's working
    // directory, so the relative names refer to files that exist.
    QTemporaryDir folder;
    for (const QString &file : {name, QStringLiteral("x.aif")}) {
        QFile(folder.filePath(file)).open(QIODevice::WriteOnly);
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(CORVANE_EXECUTABLE), {QStringLiteral("--"), name, "x.aif"});
    QVERIFY(program.waitForStarted());
    // Passing means the child is still running after two seconds. An early exit prints its error
    // output as the failure message.
    QVERIFY2(!program.waitForFinished(2000),
             qPrintable(QString::fromLocal8Bit(program.readAllStandardError())));
    // On Unix, terminate sends SIGTERM. The checks below accept only a normal exit with code 0, so
    // the program has to answer the signal by quitting cleanly.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// No application object is made in this process: the parser is called without one, and every
// window runs in a child process.
QTEST_APPLESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
