// The words at the end of a run, without a window.
#include "convert/endmessage.h"

#include <QTest>

namespace {

QStringList numbered(const QString &pattern, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        lines << pattern.arg(i);
    }
    return lines;
}

} // namespace

class EndMessageTest : public QObject {
    Q_OBJECT

private slots:
    void wordsAndDetails_data();
    void wordsAndDetails();
};

void EndMessageTest::wordsAndDetails_data()
{
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");

    QTest::newRow("all converted") << QStringList() << QStringList() << "Done."
                                   << "";
    QTest::newRow("one failure") << QStringList{"/a/x.aif: not audio"} << QStringList()
                                 << "Done.\n\n1 file was not converted:\n/a/x.aif: not audio"
                                 << "/a/x.aif: not audio";
    QTest::newRow("one note") << QStringList() << QStringList{"/a/y.aif: a note"}
                              << "Done.\n\nConverted, with a note:\n/a/y.aif: a note"
                              << "/a/y.aif: a note";
    QTest::newRow("failures and notes")
        << QStringList{"f1", "f2"} << QStringList{"n1", "n2", "n3"}
        << "Done.\n\n2 files were not converted:\nf1\nf2\n\nConverted, with 3 notes:\nn1\nn2\nn3"
        << "f1\nf2\n\nn1\nn2\nn3";
    const QStringList twenty = numbered(QStringLiteral("f%1"), 20);
    QTest::newRow("twenty fit") << twenty << QStringList()
                                << "Done.\n\n20 files were not converted:\n" + twenty.join('\n')
                                << twenty.join('\n');
    const QStringList many = numbered(QStringLiteral("f%1"), 21);
    QTest::newRow("the rest under the details")
        << many << QStringList()
        << "Done.\n\n21 files were not converted:\n" + many.mid(0, 20).join('\n') +
               "\n... and 1 more (all of them are under Show Details)."
        << many.join('\n');
}

void EndMessageTest::wordsAndDetails()
{
    QFETCH(QStringList, failures);
    QFETCH(QStringList, notes);
    QFETCH(QString, text);
    QFETCH(QString, details);
    const EndMessage message = EndMessage::of(failures, notes, failures);
    QCOMPARE(message.text, text);
    QCOMPARE(message.details, details);
}

QTEST_GUILESS_MAIN(EndMessageTest)
#include "tst_endmessage.moc"
