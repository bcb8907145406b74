// Chunks added at the end of a finished WAV file: a plain WAV file's sizes are 32 bits, so what
// would pass them is refused before anything is written.
#include "convert/wavappender.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A mono 16-bit WAV file of the given length, its sound a hole that takes no room on the disk.
bool writeSparseWav(const QString &path, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray header = "RIFF" + le32(quint32(length - 8)) + "WAVEfmt " + le32(16);
    header += QByteArray::fromHex("01000100401f0000803e000002001000");
    header += "data" + le32(quint32(length - 44));
    return file.write(header) == header.size() && file.resize(length);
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
        QCOMPARE(appender.append(chunk), WavAppender::Outcome::Added);
        QCOMPARE(QFile(path).size(), length + chunk.size());
        QCOMPARE(riffSizeOf(path), quint32(0xFFFFFFFE));
    } else {
        QCOMPARE(appender.append(chunk), WavAppender::Outcome::LeftAsItWas);
        QCOMPARE(appender.error(), QStringLiteral("the result is too large to hold them as well"));
        QCOMPARE(QFile(path).size(), length);
        QCOMPARE(riffSizeOf(path), quint32(length - 8));
    }
}

QTEST_GUILESS_MAIN(WavAppenderTest)
#include "tst_wavappender.moc"
