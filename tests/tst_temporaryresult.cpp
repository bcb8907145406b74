// The file a converter writes into, until it is put in place: its bytes reach the disk before it
// takes the name, and the name reaches the disk after; a flush that fails is told; and it goes
// when it is not put in place, wherever its folder now lies.
#include "common/temporaryresult.h"
#include "openseam.h"
#include "syncseam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace {

void writeResult(const TemporaryResult &result, const QByteArray &bytes)
{
    QFile file(result.path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QStringList unfinished(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".corvane-*.part")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TemporaryResultTest : public QObject {
    Q_OBJECT

private slots:
    void unlockableFileIsNotUsed_data();
    void unlockableFileIsNotUsed();
    void cleanup() { SyncSeam::fail(SyncSeam::Failing::Nothing, 0); }

    void flushedBeforeAndAfterTheRename_data();
    void flushedBeforeAndAfterTheRename();
    void failedFlushIsTold_data();
    void failedFlushIsTold();
    void goesFromAMovedFolder();
    void anotherFileUnderItsNameIsLeftAlone();
    void plantedLinkNeverFollowed();
    void leftoversOnlyByTheirWholeName();
};

void TemporaryResultTest::unlockableFileIsNotUsed_data()
{
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("made unnamed, then named") << true;
    QTest::newRow("made under its name") << false;
}

// A file that cannot be locked would be taken by another run for a leftover and removed under
// this one: it is not used, nothing of it is left, and the system's reason is told.
void TemporaryResultTest::unlockableFileIsNotUsed()
{
    QFETCH(bool, unnamedFiles);
    QTemporaryDir folder;
    OpenSeam::refuseUnnamedFiles(!unnamedFiles);
    OpenSeam::refuseLocks(true);
    const TemporaryResult result(folder.path());
    OpenSeam::refuseLocks(false);
    OpenSeam::refuseUnnamedFiles(false);
    QVERIFY(!result.created().isDone());
    QCOMPARE(result.created().reason(), QStringLiteral("No locks available"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TemporaryResultTest::flushedBeforeAndAfterTheRename_data()
{
    QTest::addColumn<bool>("olderResult");
    QTest::newRow("a new result") << false;
    QTest::newRow("over a read-only older result") << true;
}

void TemporaryResultTest::flushedBeforeAndAfterTheRename()
{
    QFETCH(bool, olderResult);
    QTemporaryDir folder;
    const QString canonical = QDir(folder.path()).canonicalPath();
    const QString destination = folder.filePath(QStringLiteral("take.wav"));
    if (olderResult) {
        QFile file(destination);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("older");
        file.setPermissions(QFileDevice::ReadOwner);
    }
    TemporaryResult result(folder.path());
    QVERIFY(result.created().isDone());
    writeResult(result, "the new result");
    const QString partial = canonical + QLatin1Char('/') + QFileInfo(result.path()).fileName();

    SyncSeam::clearCalls();
    const TemporaryResult::Moved moved = result.moveTo(destination);
    QCOMPARE(moved.placed.reason(), QString());
    QVERIFY(moved.confirmed.isDone());
    QCOMPARE(SyncSeam::calls(),
             QStringList({QStringLiteral("fsync inode %1").arg(inodeOf(destination)),
                          QStringLiteral("rename %1 %2").arg(partial, destination),
                          QStringLiteral("fsync ") + canonical}));
    QCOMPARE(contents(destination), QByteArray("the new result"));
    QCOMPARE(unfinished(folder.path()), QStringList());
}

void TemporaryResultTest::failedFlushIsTold_data()
{
    QTest::addColumn<SyncSeam::Failing>("failing");
    QTest::newRow("the result's bytes") << SyncSeam::Failing::Files;
    QTest::newRow("its folder, after the rename") << SyncSeam::Failing::Folders;
}

// A result whose bytes may not be on the disk never takes the name; one whose name may not be is
// in place, and that is said.
void TemporaryResultTest::failedFlushIsTold()
{
    QFETCH(SyncSeam::Failing, failing);
    QTemporaryDir folder;
    const QString destination = folder.filePath(QStringLiteral("take.wav"));
    {
        QFile older(destination);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    {
        TemporaryResult result(folder.path());
        writeResult(result, "the new result");
        SyncSeam::fail(failing, EIO);
        const TemporaryResult::Moved moved = result.moveTo(destination);
        SyncSeam::fail(SyncSeam::Failing::Nothing, 0);
        if (failing == SyncSeam::Failing::Files) {
            QCOMPARE(moved.placed.reason(), QStringLiteral("Input/output error"));
            QCOMPARE(contents(destination), QByteArray("older"));
        } else {
            QCOMPARE(moved.placed.reason(), QString());
            QCOMPARE(moved.confirmed.reason(), QStringLiteral("Input/output error"));
            QCOMPARE(contents(destination), QByteArray("the new result"));
        }
    }
    QCOMPARE(unfinished(folder.path()), QStringList());
}

// The folder is moved while the converter writes: the result cannot take its name there, and
// does not stay behind in the folder's new place.
void TemporaryResultTest::goesFromAMovedFolder()
{
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("out"));
    const QString moved = work.filePath(QStringLiteral("moved"));
    QVERIFY(QDir().mkpath(folder));
    {
        TemporaryResult result(folder);
        writeResult(result, "the new result");
        QVERIFY(QDir().rename(folder, moved));
        QCOMPARE(result.moveTo(folder + QStringLiteral("/take.wav")).placed.reason(),
                 QStringLiteral("No such file or directory"));
        QCOMPARE(unfinished(moved).size(), 1);
    }
    QCOMPARE(unfinished(moved), QStringList());
}

// Someone renames a file of their own onto the temporary name while the converter writes: it is
// neither put in place of the destination nor removed.
void TemporaryResultTest::anotherFileUnderItsNameIsLeftAlone()
{
    QTemporaryDir folder;
    const QString destination = folder.filePath(QStringLiteral("take.wav"));
    const QString theirs = folder.filePath(QStringLiteral("theirs"));
    QString name;
    {
        TemporaryResult result(folder.path());
        name = result.path();
        writeResult(result, "the new result");
        {
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("their own file");
        }
        QVERIFY(::rename(QFile::encodeName(theirs).constData(),
                         QFile::encodeName(name).constData()) == 0);
        QCOMPARE(result.moveTo(destination).placed.reason(),
                 QStringLiteral("the unfinished result was replaced by another file"));
    }
    QVERIFY(!QFileInfo::exists(destination));
    QCOMPARE(contents(name), QByteArray("their own file"));
}

// On a file system without unnamed files (many USB sticks and network shares), a link planted
// under the name the file is about to get: the file is made under another name, and what the link
// points to is never opened for writing.
void TemporaryResultTest::plantedLinkNeverFollowed()
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath(QStringLiteral("precious"));
    {
        QFile file(precious);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    OpenSeam::refuseUnnamedFiles(true);
    OpenSeam::plantLink(".corvane-", precious);
    const auto restore = qScopeGuard([] {
        OpenSeam::refuseUnnamedFiles(false);
        OpenSeam::plantLink(QByteArray(), QString());
    });
    {
        TemporaryResult result(folder.path());
        QVERIFY(result.created().isDone());
        QVERIFY(!QFileInfo(result.path()).isSymLink());
        writeResult(result, "the new result");
        QCOMPARE(result.moveTo(folder.filePath(QStringLiteral("take.wav"))).placed.reason(),
                 QString());
    }
    QCOMPARE(contents(precious), QByteArray("precious"));
    QCOMPARE(contents(folder.filePath(QStringLiteral("take.wav"))), QByteArray("the new result"));
}

// Only this program's own names, whole, are taken for what a killed run left: a user's file that
// merely holds such a name is kept.
void TemporaryResultTest::leftoversOnlyByTheirWholeName()
{
    QTemporaryDir folder;
    const QStringList kept{"mix.corvane-abcd1234.part", ".corvane-abcd1234.part.bak",
                           ".corvane-abcd123.part", ".corvane-ABCD1234.part",
                           "corvane-abcd1234.part"};
    for (const QString &name : kept + QStringList{".corvane-abcd1234.part"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a file");
    }
    TemporaryResult::removeLeftovers(folder.path());
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    QStringList expected = kept;
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
}

QTEST_APPLESS_MAIN(TemporaryResultTest)
#include "tst_temporaryresult.moc"
