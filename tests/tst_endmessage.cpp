// The words at the end of a run, without a window.
#include "convert/endmessage.h"

#include <QTest>

namespace {

using Entries = QList<EndMessage::Entry>;

// Entries of files in folders of their own, unless a folder is given.
Entries numbered(const QString &what, int count, const QString &folder = QString())
{
    // Without a folder, entry i sits alone in "/f<i>/x.aif", so no folder is shared; with one, the
    // files are "<folder>/x1.aif", "<folder>/x2.aif" and so on.
    Entries entries;
    for (int i = 1; i <= count; ++i) {
        const QString source = folder.isEmpty() ? QStringLiteral("/f%1/x.aif").arg(i)
                                                : folder + QStringLiteral("/x%1.aif").arg(i);
        // The second member holds the short words for the message and the third the words for the
        // details, as the FFmpeg row shows; both are the same here, so lines() can build either.
        entries << EndMessage::Entry{source, what, what};
    }
    return entries;
}

// Builds the expected "source: words" lines; with names set only the part after the last '/' is
// kept, so "/music/takes/x1.aif" gives "x1.aif: failed".
QStringList lines(const Entries &entries, bool names = false)
{
    QStringList shown;
    for (const EndMessage::Entry &entry : entries) {
        shown << (names ? entry.source.section(QLatin1Char('/'), -1) : entry.source) +
                     QStringLiteral(": ") + entry.text;
    }
    return shown;
}

} // namespace

// Lets QTest columns and QFETCH carry lists of entries.
Q_DECLARE_METATYPE(Entries)

class EndMessageTest : public QObject {
    Q_OBJECT

private slots:
    void wordsAndDetails_data();
    void wordsAndDetails();
};

void EndMessageTest::wordsAndDetails_data()
{
    QTest::addColumn<Entries>("failures");
    QTest::addColumn<Entries>("notes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");

    // With nothing to report, the text is just "Done." and the details are empty.
    QTest::newRow("all converted") << Entries() << Entries() << "Done."
                                   << "";
    // One failure takes the singular "1 file was", and its line appears in both the text and the
    // details.
    QTest::newRow("one failure") << Entries{{"/a/x.aif", "not audio", "not audio"}} << Entries()
                                 << "Done.\n\n1 file was not converted:\n/a/x.aif: not audio"
                                 << "/a/x.aif: not audio";
    // One note is announced as "with a note", without a count.
    QTest::newRow("one note") << Entries() << Entries{{"/a/y.aif", "a note", "a note"}}
                              << "Done.\n\nConverted, with a note:\n/a/y.aif: a note"
                              << "/a/y.aif: a note";
    // The details keep the converter's own words.
    QTest::newRow("a failure FFmpeg spoke of")
        << Entries{{"/a/x.aif", "damaged", "damaged\n    FFmpeg said: Invalid data"}} << Entries()
        << "Done.\n\n1 file was not converted:\n/a/x.aif: damaged"
        << "/a/x.aif: damaged\n    FFmpeg said: Invalid data";
    const Entries failures = numbered("failed", 2);
    const Entries notes = numbered("noted", 3);
    // Counts above one take plurals, failures come before notes, and a blank line separates the
    // two groups in both the text and the details.
    QTest::newRow("failures and notes in folders of their own")
        << failures << notes
        << "Done.\n\n2 files were not converted:\n" + lines(failures).join('\n') +
               "\n\nConverted, with 3 notes:\n" + lines(notes).join('\n')
        << lines(failures).join('\n') + "\n\n" + lines(notes).join('\n');
    // One folder is said once; each file by its name.
    const Entries inOne = numbered("failed", 2, QStringLiteral("/music/takes"));
    // When every source shares one folder, the text names it once and lists bare file names, while
    // the details keep full paths.
    QTest::newRow("every file in one folder")
        << inOne << Entries()
        << "Done.\n\nEvery file below is in /music/takes\n\n2 files were not converted:\n" +
               lines(inOne, true).join('\n')
        << lines(inOne).join('\n');
    const Entries twenty = numbered("failed", 20);
    // Up to 20 lines are listed in full in the text.
    QTest::newRow("twenty fit") << twenty << Entries()
                                << "Done.\n\n20 files were not converted:\n" +
                                       lines(twenty).join('\n')
                                << lines(twenty).join('\n');
    const Entries many = numbered("failed", 21);
    // The 21st line is left out of the text and replaced by a line counting what was left out,
    // while the details still hold all 21.
    QTest::newRow("the rest under the details")
        << many << Entries()
        << "Done.\n\n21 files were not converted:\n" + lines(many.mid(0, 20)).join('\n') +
               "\n... and 1 more (all of them are under Show Details)."
        << lines(many).join('\n');
}

void EndMessageTest::wordsAndDetails()
{
    QFETCH(Entries, failures);
    QFETCH(Entries, notes);
    QFETCH(QString, text);
    QFETCH(QString, details);
    // EndMessage::of builds the text and the details together from the two lists.
    const EndMessage message = EndMessage::of(failures, notes);
    QCOMPARE(message.text, text);
    QCOMPARE(message.details, details);
}

QTEST_GUILESS_MAIN(EndMessageTest)
#include "tst_endmessage.moc"
