// Chunks added at the end of a finished WAV file: a plain WAV file's sizes are 32 bits, so what
// would pass them turns the file into RF64 where the converter left room for it, and is refused
// before anything is written where it did not.
#include "core/wavappender.h"
#include "core/wholeresult.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>

#include <sys/resource.h>

namespace {

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A mono 16-bit WAV file of the given length, its sound a hole that takes no room on the disk;
// with FFmpeg's 28-byte placeholder for an RF64 size chunk before its format, when asked.
bool writeSparseWav(const QString &path, qint64 length, bool placeholder = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray header = "RIFF" + le32(quint32(length - 8)) + "WAVE";
    if (placeholder) {
        header += "JUNK" + le32(28) + QByteArray(28, '\0');
    }
    header += "fmt " + le32(16) + QByteArray::fromHex("01000100401f0000803e000002001000");
    header += "data" + le32(quint32(length - header.size() - 8));
    return file.write(header) == header.size() && file.resize(length);
}

QByteArray bytesAt(const QString &path, qint64 at, qint64 count)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.seek(at) ? file.read(count) : QByteArray();
}

quint64 le64At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

quint32 riffSizeOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(4)) {
        return 0;
    }
    return qFromLittleEndian<quint32>(file.read(4).constData());
}

} // namespace

class WavAppenderTest : public QObject {
    Q_OBJECT

private slots:
    void largestPlainWav_data();
    void largestPlainWav();
    void plainWavBecomesRf64InPlace();
    void failedChangeToRf64LeavesTheFile();
};

void WavAppenderTest::largestPlainWav_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("added");
    // A 12-byte chunk: the RIFF size after it is the file's length less 8.
    QTest::newRow("the largest RIFF size that a padded file can have")
        << qint64(0xFFFFFFFA) << true;
    QTest::newRow("two bytes past 4 GiB") << qint64(0xFFFFFFFC) << false;
}

void WavAppenderTest::largestPlainWav()
{
    QFETCH(qint64, length);
    QFETCH(bool, added);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.wav"));
    QVERIFY(writeSparseWav(path, length));
    const QByteArray chunk = "abcd" + le32(4) + "1234";

    WavAppender appender(path);
    QVERIFY(appender.isReady());
    QCOMPARE(appender.sampleRate(), quint32(8000));
    if (added) {
        QCOMPARE(appender.append(chunk), WavAppender::Appended::Added);
        QCOMPARE(QFile(path).size(), length + chunk.size());
        QCOMPARE(riffSizeOf(path), quint32(0xFFFFFFFE));
    } else {
        QCOMPARE(appender.append(chunk), WavAppender::Appended::LeftAsItWas);
        QCOMPARE(appender.error(), QStringLiteral("the result is too large to hold them as well"));
        QCOMPARE(QFile(path).size(), length);
        QCOMPARE(riffSizeOf(path), quint32(length - 8));
    }
}

// FFmpeg leaves a plain RIFF file just under 4 GiB with room for "ds64": the chunks added take it
// past 4 GiB, and it becomes RF64 in place, every size true.
void WavAppenderTest::plainWavBecomesRf64InPlace()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.wav"));
    const qint64 length = 0xFFFFFFFC;
    QVERIFY(writeSparseWav(path, length, true));
    const quint64 dataSize = quint64(length) - 80;
    const QByteArray chunk = "abcd" + le32(4) + "1234";

    WavAppender appender(path);
    QVERIFY(appender.isReady());
    QCOMPARE(appender.append(chunk), WavAppender::Appended::Added);

    const qint64 newLength = length + chunk.size();
    QCOMPARE(QFile(path).size(), newLength);
    const QByteArray header = bytesAt(path, 0, 80);
    QCOMPARE(header.left(12), "RF64" + le32(0xFFFFFFFF) + "WAVE");
    QCOMPARE(header.mid(12, 8), "ds64" + le32(28));
    QCOMPARE(le64At(header, 20), quint64(newLength - 8));
    QCOMPARE(le64At(header, 28), dataSize);
    QCOMPARE(le64At(header, 36), dataSize / 2);
    QCOMPARE(header.mid(72, 8), "data" + le32(0xFFFFFFFF));
    QCOMPARE(bytesAt(path, length, chunk.size()), chunk);
    const Outcome whole = checkWholeResult(path);
    QVERIFY2(whole.isDone(), qPrintable(whole.reason()));
}

// An append that the file system refuses (here: a limit on file sizes, which binds root too)
// leaves the plain file exactly as it was, its header included.
void WavAppenderTest::failedChangeToRf64LeavesTheFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.wav"));
    const qint64 length = 0xFFFFFFFC;
    QVERIFY(writeSparseWav(path, length, true));
    const QByteArray before = bytesAt(path, 0, 80);

    rlimit original{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &original) == 0);
    const rlimit tight{rlim_t(length), original.rlim_max};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &tight) == 0);
    WavAppender appender(path);
    const WavAppender::Appended appended = appender.append("abcd" + le32(4) + "1234");
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(appended, WavAppender::Appended::LeftAsItWas);
    QCOMPARE(QFile(path).size(), length);
    QCOMPARE(bytesAt(path, 0, 80), before);
}

QTEST_GUILESS_MAIN(WavAppenderTest)
#include "tst_wavappender.moc"
