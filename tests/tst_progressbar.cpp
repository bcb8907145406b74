// The progress bar's drawing: it fills from the left, and no further than full.
#include "shell/progressbar.h"

#include <QApplication>
#include <QImage>
#include <QTest>

class ProgressBarTest : public QObject {
    Q_OBJECT

private slots:
    void barFillsFromTheLeft();
};

void ProgressBarTest::barFillsFromTheLeft()
{
    ProgressBar bar;
    bar.resize(200, 24);
    // Far from the text in the middle: a point in the first quarter and one in the last.
    const auto leftAndRight = [&bar] {
        const QImage image = bar.grab().toImage();
        return qMakePair(image.pixel(20, 12), image.pixel(180, 12));
    };
    bar.setText(QStringLiteral("Processing: a.aif"));
    const auto empty = leftAndRight();
    QCOMPARE(empty.first, empty.second);

    bar.setValue(50);
    const auto half = leftAndRight();
    QVERIFY(half.first != half.second);
    QCOMPARE(half.second, empty.second);

    bar.setValue(110);
    const auto beyond = leftAndRight();
    QCOMPARE(beyond.second, half.first);
}

QTEST_MAIN(ProgressBarTest)
#include "tst_progressbar.moc"
