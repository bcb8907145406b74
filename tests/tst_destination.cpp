// Where a row's result goes: into the chosen folder, beside its source, or where the row before
// it went.
#include "core/destination.h"

#include <QTest>

class DestinationTest : public QObject {
    Q_OBJECT

private slots:
    void destinationRule_data();
    void destinationRule();
};

// Each row gives the source path, the toFolder and beside flags, the chosen folder, the
// destination of the row before, and the destination expected from them.
void DestinationTest::destinationRule_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("toFolder");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("destination");

    // The last extension is replaced by .wav whatever its case, and a folder that already ends in
    // a separator gets no second one: "/out/" with "song.AIFF" gives "/out/song.wav".
    QTest::newRow("folder with separator") << "/in/song.AIFF" << true << false << "/out/"
                                           << ""
                                           << "/out/song.wav";
    // A folder without a trailing separator gets one added, so "/out" gives the same
    // "/out/song.wav".
    QTest::newRow("folder without separator") << "/in/song.aif" << true << false << "/out"
                                              << ""
                                              << "/out/song.wav";
    // With beside set and toFolder unset, the folder given is ignored and the result stays in the
    // source's folder.
    QTest::newRow("beside source") << "/in/x.aif" << false << true << "/out"
                                   << ""
                                   << "/in/x.wav";
    // A source at the root keeps its single leading separator: "/x.aif" gives "/x.wav", and the
    // empty folder is never used.
    QTest::newRow("root folder") << "/x.aif" << false << true << ""
                                 << ""
                                 << "/x.wav";
    // Only the text after the last dot goes, so "a.b.aif" keeps "a.b".
    QTest::newRow("only last extension") << "/in/a.b.aif" << true << false << "/o"
                                         << ""
                                         << "/o/a.b.wav";
    // A name with no dot at all just gets ".wav" added.
    QTest::newRow("no extension") << "/in/track" << true << false << "/o"
                                  << ""
                                  << "/o/track.wav";
    // A name whose only dot is its first character is treated as having no extension: ".aif"
    // becomes ".aif.wav", not ".wav".
    QTest::newRow("dot first") << "/in/.aif" << true << false << "/o"
                               << ""
                               << "/o/.aif.wav";
    // With neither flag set, the previous row's destination is taken unchanged, even though it
    // names a different file.
    QTest::newRow("neither keeps previous") << "/in/b.aif" << false << false << "/o"
                                            << "/o/a.wav"
                                            << "/o/a.wav";
    // With neither flag and no previous row, the result is empty.
    QTest::newRow("neither, first row") << "/in/b.aif" << false << false << "/o"
                                        << ""
                                        << "";
}

void DestinationTest::destinationRule()
{
    QFETCH(QString, source);
    QFETCH(bool, toFolder);
    QFETCH(bool, beside);
    QFETCH(QString, folder);
    QFETCH(QString, previous);
    QFETCH(QString, destination);
    QCOMPARE(destinationFor(source, toFolder, beside, folder, previous), destination);
}

QTEST_APPLESS_MAIN(DestinationTest)
#include "tst_destination.moc"
