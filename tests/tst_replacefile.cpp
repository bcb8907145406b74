// Putting a finished result in place: its bytes reach the disk before it takes the name, and the
// name reaches the disk after. The system's fsync and rename are watched from this program,
// which stands in front of them for the library it links.
#include "common/replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// Each fsync and rename made in this process, in call order.
QStringList g_calls;

// The /proc/self/fd link names the opened file or folder with symbolic links resolved. This is why
// the folder's expected fsync uses its canonical path.
QString pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

} // namespace

// Defined in the executable, these wrappers are found before the C library's versions. RTLD_NEXT
// then finds the next definition to do the real work.
extern "C" int fsync(int fd)
{
    g_calls << QStringLiteral("fsync ") + pathOf(fd);
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int rename(const char *from, const char *to)
{
    g_calls << QStringLiteral("rename %1 %2").arg(QFile::decodeName(from), QFile::decodeName(to));
    static const auto real =
        reinterpret_cast<int (*)(const char *, const char *)>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

class ReplaceFileTest : public QObject {
    Q_OBJECT

private slots:
    void flushedBeforeAndAfterTheRename_data();
    void flushedBeforeAndAfterTheRename();
};

void ReplaceFileTest::flushedBeforeAndAfterTheRename_data()
{
    QTest::addColumn<bool>("olderResult");
    QTest::newRow("a new result") << false;
    // The older result is made read-only for its owner. It is still expected to be replaced, with
    // no error.
    QTest::newRow("over a read-only older result") << true;
}

void ReplaceFileTest::flushedBeforeAndAfterTheRename()
{
    QFETCH(bool, olderResult);
    QTemporaryDir folder;
    const QString finished = folder.filePath(QStringLiteral(".corvane-abcd1234.part"));
    const QString destination = folder.filePath(QStringLiteral("take.wav"));
    {
        QFile file(finished);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the new result");
    }
    if (olderResult) {
        QFile file(destination);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("older");
        file.setPermissions(QFileDevice::ReadOwner);
    }
    // Cleared here so that only the calls made by replaceFile are compared.
    g_calls.clear();
    QCOMPARE(replaceFile(finished, destination), QString());
    // The order is required exactly: the result's bytes are flushed, then renamed, then the folder
    // holding the new name is flushed.
    QCOMPARE(g_calls,
             QStringList({QStringLiteral("fsync ") + finished,
                          QStringLiteral("rename %1 %2").arg(finished, destination),
                          QStringLiteral("fsync ") + QDir(folder.path()).canonicalPath()}));
    QFile result(destination);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("the new result"));
    QVERIFY(!QFile::exists(finished));
}

QTEST_APPLESS_MAIN(ReplaceFileTest)
#include "tst_replacefile.moc"
