// The file a converter writes into, until it is put in place: its bytes reach the disk before it
// takes the name, and the name reaches the disk after; a flush that fails is told; and it goes
// when it is not put in place, wherever its folder now lies.
#include "common/temporaryresult.h"
#include "syncseam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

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
    void cleanup() { SyncSeam::fail(SyncSeam::Failing::Nothing, 0); }

    void flushedBeforeAndAfterTheRename_data();
    void flushedBeforeAndAfterTheRename();
    void failedFlushIsTold_data();
    void failedFlushIsTold();
    void goesFromAMovedFolder();
};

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
    QVERIFY(result.isCreated());
    writeResult(result, "the new result");
    const QString partial = canonical + QLatin1Char('/') + QFileInfo(result.path()).fileName();

    SyncSeam::clearCalls();
    const TemporaryResult::Moved moved = result.moveTo(destination);
    QCOMPARE(moved.problem, QString());
    QCOMPARE(moved.unconfirmed, QString());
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
            QCOMPARE(moved.problem, QStringLiteral("Input/output error"));
            QCOMPARE(contents(destination), QByteArray("older"));
        } else {
            QCOMPARE(moved.problem, QString());
            QCOMPARE(moved.unconfirmed, QStringLiteral("Input/output error"));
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
        QCOMPARE(result.moveTo(folder + QStringLiteral("/take.wav")).problem,
                 QStringLiteral("No such file or directory"));
        QCOMPARE(unfinished(moved).size(), 1);
    }
    QCOMPARE(unfinished(moved), QStringList());
}

QTEST_APPLESS_MAIN(TemporaryResultTest)
#include "tst_temporaryresult.moc"
