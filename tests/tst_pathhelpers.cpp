/*
 * Checks the path helpers without a window: splitting a path into folder and file name for Windows
 * and POSIX separators, stripping the extension, collapsing doubled separators, overflow on very
 * long names, and the existence and quiet delete helpers against a temporary folder. Each style
 * travels through the data tables as an int and is cast back to PathStyle.
 */
#include "common/failure.h"
#include "common/pathhelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class PathHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void cutting_data();
    void cutting();
    void stripExtension_data();
    void stripExtension();
    void collapse_data();
    void collapse();
    void overlongPositionOverflows();
    void existence();
    void deleteQuietly();
};

void PathHelpersTest::cutting_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    const int win = int(PathStyle::Windows);
    const int posix = int(PathStyle::Posix);
    // The folder keeps its trailing separator, so folder plus name gives back the path.
    QTest::newRow("windows file") << win << "C:\\in\\song.aif"
                                  << "C:\\in\\"
                                  << "song.aif";
    // With no separator, the whole path is the name and the folder is empty.
    QTest::newRow("windows no separator") << win << "song.aif"
                                          << ""
                                          << "song.aif";
    QTest::newRow("windows root of x") << win << "\\x"
                                       << "\\"
                                       << "x";
    // A trailing separator leaves an empty name.
    QTest::newRow("windows trailing separator") << win << "C:\\in\\"
                                                << "C:\\in\\"
                                                << "";
    QTest::newRow("posix file") << posix << "/in/song.aif"
                                << "/in/"
                                << "song.aif";
    QTest::newRow("posix root file") << posix << "/song.aif"
                                     << "/"
                                     << "song.aif";
    // Under POSIX, a backslash is an ordinary name character.
    QTest::newRow("posix backslash is a name") << posix << "/in/a\\b.aif"
                                               << "/in/"
                                               << "a\\b.aif";
    QTest::newRow("empty") << posix << ""
                           << ""
                           << "";
}

void PathHelpersTest::cutting()
{
    QFETCH(int, style);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QCOMPARE(folderPart(path, PathStyle(style)), folder);
    QCOMPARE(fileNamePart(path, PathStyle(style)), name);
}

void PathHelpersTest::stripExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stripped");
    // Only the text from the last dot onward is removed.
    QTest::newRow("two dots") << "a.b.aif"
                              << "a.b";
    // A name whose only dot is its first character stays whole.
    QTest::newRow("dot first") << ".aif"
                               << ".aif";
    QTest::newRow("no dot") << "track"
                            << "track";
    // A lone trailing dot is removed.
    QTest::newRow("only dot last") << "x."
                                   << "x";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("upper case") << "SONG.AIFF"
                                << "SONG";
}

void PathHelpersTest::stripExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, stripped);
    QCOMPARE(::stripExtension(name), stripped);
}

void PathHelpersTest::collapse_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("collapsed");

    const int win = int(PathStyle::Windows);
    const int posix = int(PathStyle::Posix);
    QTest::newRow("windows double") << win << "C:\\in\\\\x.wav"
                                    << "C:\\in\\x.wav";
    // One left-to-right pass turns each pair into one without rescanning, so two become one, three
    // become two and four become two.
    QTest::newRow("windows one pass") << win << "C:\\\\a\\\\\\b"
                                      << "C:\\a\\\\b";
    QTest::newRow("windows four become two") << win << "a\\\\\\\\b"
                                             << "a\\\\b";
    // In Windows style, a path starting with a backslash comes out starting with exactly two,
    // whether it began with one, two or three, so a network prefix survives.
    QTest::newRow("windows network") << win << "\\\\srv\\share\\\\a.wav"
                                     << "\\\\srv\\share\\a.wav";
    QTest::newRow("windows three leading") << win << "\\\\\\srv\\x"
                                           << "\\\\srv\\x";
    QTest::newRow("windows one leading") << win << "\\out\\\\a.wav"
                                         << "\\\\out\\a.wav";
    QTest::newRow("windows lone") << win << "\\"
                                  << "\\\\";
    QTest::newRow("windows empty") << win << ""
                                   << "";
    QTest::newRow("posix double") << posix << "/in//x.wav"
                                  << "/in/x.wav";
    // The POSIX pass treats runs inside the path the same way.
    QTest::newRow("posix one pass") << posix << "a//b///c"
                                    << "a/b//c";
    // A leading run of three slashes comes down to one, and a lone slash stays.
    QTest::newRow("posix leading run") << posix << "///out//a.wav"
                                       << "/out/a.wav";
    QTest::newRow("posix lone") << posix << "/"
                                << "/";
    // Backslashes are not separators in POSIX style and are left as they are.
    QTest::newRow("posix backslashes kept") << posix << "/in/a\\\\b"
                                            << "/in/a\\\\b";
}

void PathHelpersTest::collapse()
{
    QFETCH(int, style);
    QFETCH(QString, path);
    QFETCH(QString, collapsed);
    QCOMPARE(collapseBackslashes(path, PathStyle(style)), collapsed);
}

void PathHelpersTest::overlongPositionOverflows()
{
    // Forty thousand a's put the dot and the slash far along the string. stripExtension and
    // folderPart throw Failure there, while fileNamePart still returns x, all with the default
    // style.
    const QString longName = QString(40000, QLatin1Char('a')) + QStringLiteral(".aif");
    QVERIFY_THROWS_EXCEPTION(Failure, ::stripExtension(longName));
    QVERIFY_THROWS_EXCEPTION(Failure, folderPart(longName + QStringLiteral("/x")));
    QCOMPARE(fileNamePart(longName + QStringLiteral("/x")), QStringLiteral("x"));
}

void PathHelpersTest::existence()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.aif"));
    // Opening for writing creates the empty file; the temporary QFile closes it when destroyed.
    QFile(file).open(QIODevice::WriteOnly);

    QVERIFY(fileExists(file));
    QVERIFY(!fileExists(dir.filePath(QStringLiteral("missing.aif"))));
    QVERIFY(!fileExists(QString()));
    QVERIFY(folderExists(dir.path()));
    // A trailing slash still counts as the folder.
    QVERIFY(folderExists(dir.path() + QStringLiteral("/")));
    // A file is not a folder, and an empty path is neither.
    QVERIFY(!folderExists(file));
    QVERIFY(!folderExists(QString()));
    QVERIFY(!folderExists(dir.filePath(QStringLiteral("gone"))));
}

void PathHelpersTest::deleteQuietly()
{
    QTemporaryDir dir;
    const QString readOnly = dir.filePath(QStringLiteral("ro.wav"));
    QFile file(readOnly);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The file is made read-only for its owner, yet deleteFileQuietly still removes it.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner));

    deleteFileQuietly(readOnly);
    QVERIFY(!QFile::exists(readOnly));

    // A missing file and an empty path return without throwing, since an exception would fail the
    // test.
    deleteFileQuietly(dir.filePath(QStringLiteral("missing.wav")));
    deleteFileQuietly(QString());

    // A folder is never removed, and keeps its permissions.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    const QFile::Permissions before = QFile::permissions(folder);
    deleteFileQuietly(folder);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QFile::permissions(folder), before);
}

QTEST_GUILESS_MAIN(PathHelpersTest)
#include "tst_pathhelpers.moc"
