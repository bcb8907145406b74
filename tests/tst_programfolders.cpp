// The folders the program finds for itself: where its data lies, and the output folder it offers
// before the user picks one.
#include "app/defaultoutputfolder.h"
#include "app/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the parent folders first, so nested data files such as "x/o.cjs" or "Samples/a.aif" can
// be written. A failed open makes QVERIFY record the failure and return from this helper only, so
// the calling test still reaches its own comparison.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class ProgramFoldersTest : public QObject {
    Q_OBJECT

private slots:
    void programFolder_data();
    void programFolder();
    void defaultOutputFolderWithoutDesktop();
    void defaultOutputFolderWithoutHome();
};

// Each row writes one file into bin. Any of the four files makes programFolder answer with bin
// itself. With no file, it must answer install/share/corvane, a folder the test never creates.
void ProgramFoldersTest::programFolder_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<bool>("beside");
    QTest::newRow("pointer") << "HAND-M.CUR" << true;
    QTest::newRow("skin only") << "x/o.cjs" << true;
    QTest::newRow("drag pointer only") << "drag.ico" << true;
    QTest::newRow("samples only") << "Samples/a.aif" << true;
    // An empty name means nothing is written, so bin stays empty.
    QTest::newRow("nothing") << "" << false;
}

void ProgramFoldersTest::programFolder()
{
    QFETCH(QString, dataFile);
    QFETCH(bool, beside);
    QTemporaryDir install;
    const QString bin = install.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    if (!dataFile.isEmpty()) {
        writeFile(bin + QLatin1Char('/') + dataFile, "x");
    }
    // The "::" is needed because the slot named programFolder would otherwise hide the free
    // function of the same name.
    QCOMPARE(::programFolder(bin),
             beside ? bin : install.filePath(QStringLiteral("share/corvane")));
}

// HOME points at an empty temporary folder. Without a Desktop folder the answer is that home with
// a trailing '/'. Once Desktop exists, the answer is home/Desktop/, also with a trailing '/'.
void ProgramFoldersTest::defaultOutputFolderWithoutDesktop()
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const QString withoutDesktop = defaultOutputFolder();
    QDir().mkpath(home.filePath(QStringLiteral("Desktop")));
    const QString withDesktop = defaultOutputFolder();
    // HOME is restored before any comparison. A failing QCOMPARE returns from the slot, and would
    // otherwise leave HOME pointing at a folder that QTemporaryDir deletes.
    qputenv("HOME", savedHome);
    QCOMPARE(withoutDesktop, home.path() + QLatin1Char('/'));
    QCOMPARE(withDesktop, home.filePath(QStringLiteral("Desktop/")));
}

// Started without HOME (from a service, or `env -i`): never the root folder, but a folder the
// user can write.
void ProgramFoldersTest::defaultOutputFolderWithoutHome()
{
    const QByteArray savedHome = qgetenv("HOME");
    qunsetenv("HOME");
    const QString folder = defaultOutputFolder();
    // This is restored before QVERIFY2 for the same reason as above.
    qputenv("HOME", savedHome);
    const QFileInfo info(folder);
    QVERIFY2(folder != QStringLiteral("/") && info.isDir() && info.isWritable(),
             qPrintable(folder));
}

QTEST_GUILESS_MAIN(ProgramFoldersTest)
#include "tst_programfolders.moc"
