// What the progress bar shows while one converter runs: its caption, then from the 50th tick the
// ticks waited after it, and a bar that creeps on by a step that depends on the rows' count.
#include "convert/waitingbar.h"
#include "shell/progressbar.h"

#include <QApplication>
#include <QTest>

#include <optional>

// Drives a WaitingBar for a given number of polls and reads back the bar's text and value.
class WaitingBarTest : public QObject {
    Q_OBJECT

private slots:
    void waitingBar_data();
    void waitingBar();
};

void WaitingBarTest::waitingBar_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("polls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    // -1 stands for a start or count that was not given; it is turned into nullopt below.
    const QString caption = QStringLiteral("Processing: a.aif");
    const int missing = -1;
    // Up to 49 polls, the caption and the earlier value 7 stay. From poll 50 the bar jumps to
    // start and counts the polls waited past 50.
    QTest::newRow("49 polls: nothing yet") << caption << 25 << 4 << 49 << caption << 7;
    QTest::newRow("50 polls") << caption << 25 << 4 << 50
                              << caption + QStringLiteral(", Please wait.. 0") << 25;
    QTest::newRow("51 polls") << caption << 25 << 4 << 51
                              << caption + QStringLiteral(", Please wait.. 1") << 25;
    // Every 150 waited polls the bar gains one step. Four rows give 2.5, rounded half to even to
    // 2, so 25+2=27. Three rows give 3, and one row gives 10, which may pass 100.
    QTest::newRow("4 files, 200 polls: step 2 (2.5 to even)")
        << caption << 25 << 4 << 200 << caption + QStringLiteral(", Please wait.. 150") << 27;
    QTest::newRow("4 files, 350 polls")
        << caption << 25 << 4 << 350 << caption + QStringLiteral(", Please wait.. 300") << 29;
    // 4500 waited polls would be 30 steps of 2, but the value stops at start + 23 = 48.
    QTest::newRow("4 files, limit start + 23")
        << caption << 25 << 4 << 50 + 150 * 30 << caption + QStringLiteral(", Please wait.. 4500")
        << 48;
    QTest::newRow("3 files, step 3")
        << caption << 33 << 3 << 200 << caption + QStringLiteral(", Please wait.. 150") << 36;
    QTest::newRow("1 file passes 100")
        << caption << 100 << 1 << 200 << caption + QStringLiteral(", Please wait.. 150") << 110;
    // Twenty rows give a step of 0.5, which rounds to 0, so the bar stays at 5.
    QTest::newRow("20 files do not creep")
        << caption << 5 << 20 << 350 << caption + QStringLiteral(", Please wait.. 300") << 5;
    // Without a count the step is 6: 40 becomes 46 after 150 waited polls and 52 after 300.
    QTest::newRow("count missing, 200")
        << caption << 40 << missing << 200 << caption + QStringLiteral(", Please wait.. 150") << 46;
    QTest::newRow("count missing, 350")
        << caption << 40 << missing << 350 << caption + QStringLiteral(", Please wait.. 300") << 52;
    QTest::newRow("start missing: value untouched")
        << caption << missing << 4 << 350 << caption + QStringLiteral(", Please wait.. 300") << 7;
    // With an empty caption the text starts at "Please wait.." with no leading comma.
    QTest::newRow("empty caption")
        << QString() << 25 << 4 << 51 << QStringLiteral("Please wait.. 1") << 25;
}

void WaitingBarTest::waitingBar()
{
    QFETCH(QString, caption);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(int, polls);
    QFETCH(QString, text);
    QFETCH(int, value);

    ProgressBar bar;
    bar.setText(caption);
    bar.setValue(7);
    const auto given = [](int n) { return n < 0 ? std::nullopt : std::optional<int>(n); };
    WaitingBar waiting(&bar, caption, given(start), given(count));
    for (int i = 0; i < polls; ++i) {
        waiting.poll();
    }
    QCOMPARE(bar.text(), text);
    QCOMPARE(bar.value(), value);

    // finish puts the caption back, or "Progress Bar" when the caption is empty.
    waiting.finish();
    QCOMPARE(bar.text(), caption.isEmpty() ? QStringLiteral("Progress Bar") : caption);
}

QTEST_MAIN(WaitingBarTest)
#include "tst_waitingbar.moc"
