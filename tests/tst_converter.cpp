// The converter's command line: a name is only ever a name.
#include "core/converter.h"

#include <QTest>

class ConverterTest : public QObject {
    Q_OBJECT

private slots:
    void namesStayNames_data();
    void namesStayNames();
};

void ConverterTest::namesStayNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::newRow("an option's name") << "-y.aif"
                                      << "/out/.corvane-abcd1234.part";
    QTest::newRow("another input kind") << "pipe:0"
                                        << "concat:/out/a|/out/b";
    QTest::newRow("an address") << "http://example.org/a.aif"
                                << "/out/-f.part";
    QTest::newRow("spaces and quotes") << "/in/a \"b\" c.aif"
                                       << "/out/ d .part";
}

// Each name goes behind "file:", the source straight after "-i" and the destination last, after
// the format that it is written in whatever its name; nothing else names a file.
void ConverterTest::namesStayNames()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    const QStringList arguments =
        Converter::arguments(source, QStringLiteral("pcm_s24le"), destination);
    const qsizetype input = arguments.indexOf(QStringLiteral("-i"));
    QVERIFY(input >= 0);
    QCOMPARE(arguments.value(input + 1), QStringLiteral("file:") + source);
    QCOMPARE(arguments.last(), QStringLiteral("file:") + destination);
    QCOMPARE(arguments.mid(arguments.size() - 3, 2), QStringList({"-f", "wav"}));
    QCOMPARE(arguments.value(arguments.indexOf(QStringLiteral("-acodec")) + 1),
             QStringLiteral("pcm_s24le"));
    QCOMPARE(arguments.filter(source).size() + arguments.filter(destination).size(), 2);
    // Only errors are printed, so that the last line printed is the reason; and an existing
    // temporary file is written over rather than asked about.
    QVERIFY(arguments.contains(QStringLiteral("-y")));
    QCOMPARE(arguments.value(arguments.indexOf(QStringLiteral("-loglevel")) + 1),
             QStringLiteral("error"));
}

QTEST_APPLESS_MAIN(ConverterTest)
#include "tst_converter.moc"
