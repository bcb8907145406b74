// The scrambling of the text that the settings keep of the sample files: byte by byte with a
// key, every value from 1 to 255, and back.
#include "common/failure.h"
#include "filelist/scrambler.h"
#include "testsettings.h"

#include <QSettings>
#include <QTest>

namespace {

// Any key does; this is the one the sample files' record is kept with.
const QString kKey = QStringLiteral("lanterns");

} // namespace

class ScramblerTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every test function, so each one starts from settings that
    // TestSettings::clear has emptied rather than from what an earlier row wrote.
    void init() { TestSettings::clear(); }

    void scrambleWorkedValues_data();
    void scrambleWorkedValues();
    void scrambleRoundTrips_data();
    void scrambleRoundTrips();
    void scrambleOverflow_data();
    void scrambleOverflow();
};

// The rows fix a sum of one plain byte and one key byte that wraps past 255 to 1 rather than to 0.
// For example, 200+100=300, and taking 255 off gives 45; 155+100=255 stays as it is; 156+100=256
// gives 1.
void ScramblerTest::scrambleWorkedValues_data()
{
    QTest::addColumn<int>("plain");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("scrambled");
    QTest::newRow("past 255 wraps") << 200 << 100 << 45;
    QTest::newRow("within range") << 65 << 100 << 165;
    QTest::newRow("exactly 255") << 155 << 100 << 255;
    QTest::newRow("one past 255") << 156 << 100 << 1;
}

void ScramblerTest::scrambleWorkedValues()
{
    QFETCH(int, plain);
    QFETCH(int, key);
    QFETCH(int, scrambled);
    // A one-byte key against a one-byte input keeps the key from cycling, so each row checks the
    // bare arithmetic in both directions.
    const QByteArray k(1, char(key));
    QCOMPARE(scrambleBytes(QByteArray(1, char(plain)), k), QByteArray(1, char(scrambled)));
    QCOMPARE(unscrambleBytes(QByteArray(1, char(scrambled)), k), QByteArray(1, char(plain)));
}

void ScramblerTest::scrambleRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("sample list") << "/usr/share/corvane/Samples/a.aif|/usr/share/b.aif";
    QTest::newRow("non-ASCII path") << QString::fromUtf8("/home/zoë/Müsik/Ünïcødé 音楽 🎵.aif");
    // Twenty bytes against the eight bytes of kKey, so the key is used more than twice over.
    QTest::newRow("key cycles") << QString(20, QLatin1Char('x'));
}

void ScramblerTest::scrambleRoundTrips()
{
    QFETCH(QString, text);
    const QString scrambled = scrambleText(text, kKey);
    // There is one character for each UTF-8 byte of the input, so the non-ASCII row yields more
    // characters than the text has.
    QCOMPARE(scrambled.size(), text.toUtf8().size());
    for (const QChar c : scrambled) {
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    }
    QCOMPARE(unscrambleText(scrambled, kKey), text);

    // Through the settings file and back, as the program keeps it.
    {
        // The block ends before the value is read back, so the QSettings destructor has written it
        // to the file first.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("Tessarine"), QStringLiteral("Tessarine"));
        settings.setValue(QStringLiteral("Corvane/Snapshot"), scrambled);
    }
    QCOMPARE(unscrambleText(TestSettings::read(QStringLiteral("Snapshot")), kKey), text);

    // Every byte value, in both directions.
    QByteArray bytes;
    // Every value from 1 to 255 goes through both orders: unscramble after scramble, and scramble
    // after unscramble.
    for (int value = 1; value <= 255; ++value) {
        bytes.append(char(value));
    }
    QCOMPARE(unscrambleBytes(scrambleBytes(bytes, kKey.toUtf8()), kKey.toUtf8()), bytes);
    QCOMPARE(scrambleBytes(unscrambleBytes(bytes, kKey.toUtf8()), kKey.toUtf8()), bytes);
}

void ScramblerTest::scrambleOverflow_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fails");
    // The two rows sit on either side of 32768 characters: one below it round-trips, and at 32768
    // both directions throw Failure.
    QTest::newRow("32767") << 32767 << false;
    QTest::newRow("32768") << 32768 << true;
}

void ScramblerTest::scrambleOverflow()
{
    QFETCH(int, length);
    QFETCH(bool, fails);
    const QString text(length, QLatin1Char('a'));
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(Failure, scrambleText(text, kKey));
        QVERIFY_THROWS_EXCEPTION(Failure, unscrambleText(text, kKey));
    } else {
        QCOMPARE(unscrambleText(scrambleText(text, kKey), kKey), text);
    }
}

QTEST_GUILESS_MAIN(ScramblerTest)
#include "tst_scrambler.moc"
