/*
 * Checks the two text readers that startup uses on stored settings. textToInt16 reads a number
 * with surrounding blanks, rounds halves to even and must fit a signed 16-bit value. textToTruth
 * accepts True or False in any case, or a number where zero is false. Any other text throws
 * Failure rather than returning a value.
 */
#include "common/failure.h"
#include "common/textconversion.h"

#include <QTest>

class TextConversionTest : public QObject {
    Q_OBJECT

private slots:
    void toInt16_data();
    void toInt16();
    void toTruth_data();
    void toTruth();
};

void TextConversionTest::toInt16_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("value");
    QTest::newRow("digit") << "1" << false << 1;
    QTest::newRow("negative") << "-1" << false << -1;
    QTest::newRow("blanks") << " 3 " << false << 3;
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    QTest::newRow("half to even down") << "2.5" << false << 2;
    QTest::newRow("half to even up") << "3.5" << false << 4;
    QTest::newRow("largest") << "32767" << false << 32767;
    // 32767 is the largest signed 16-bit value, so one more throws.
    QTest::newRow("too large") << "32768" << true << 0;
    QTest::newRow("letters") << "abc" << true << 0;
    QTest::newRow("empty") << "" << true << 0;
}

void TextConversionTest::toInt16()
{
    QFETCH(QString, text);
    QFETCH(bool, fails);
    QFETCH(int, value);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(Failure, textToInt16(text));
    } else {
        QCOMPARE(int(textToInt16(text)), value);
    }
}

void TextConversionTest::toTruth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("value");
    QTest::newRow("True") << "True" << false << true;
    QTest::newRow("False") << "False" << false << false;
    QTest::newRow("lower case") << "true" << false << true;
    // Any nonzero number counts as true, not just 1; "-1" is true as well.
    QTest::newRow("one") << "1" << false << true;
    QTest::newRow("minus one") << "-1" << false << true;
    QTest::newRow("zero") << "0" << false << false;
    // Words other than true or false throw, and so does empty text.
    QTest::newRow("word") << "yes" << true << false;
    QTest::newRow("empty") << "" << true << false;
}

void TextConversionTest::toTruth()
{
    QFETCH(QString, text);
    QFETCH(bool, fails);
    QFETCH(bool, value);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(Failure, textToTruth(text));
    } else {
        QCOMPARE(textToTruth(text), value);
    }
}

QTEST_GUILESS_MAIN(TextConversionTest)
#include "tst_textconversion.moc"
