// The settings file's lines as this program reads and writes them, against Qt's own QSettings
// reading the same bytes: each line form a user or another program may write is read alike, and
// every value this program writes reads back as it was, in both.
#include "shell/settingsfile.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The group that both readers look in; qtValue joins it to the key as "Corvane/K".
const QString kSection = QStringLiteral("Corvane");

// What QSettings makes of the key in the file; nothing where it is absent or not a text.
std::optional<QString> qtValue(const QByteArray &bytes, const QString &key)
{
    // The folder and its file last only for this call; the value is read in the steps below,
    // before the folder is removed on return.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.conf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    const QVariant value = settings.value(kSection + QLatin1Char('/') + key);
    // A key that QSettings reads as a list or another type counts as absent, so a row passes only
    // when both readers find text.
    if (!value.isValid() || value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT

private slots:
    void readAsQSettingsReads_data();
    void readAsQSettingsReads();
    void everyValueComesBackAsItWasStored_data();
    void everyValueComesBackAsItWasStored();
};

void SettingsFileTest::readAsQSettingsReads_data()
{
    // Each row is a file as a user or another program might write it, with the value both readers
    // must find under K in the Corvane group.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    QTest::newRow("spaces and tabs around") << QByteArray("[Corvane]\nK= \t/a b \t\n") << "/a b";
    QTest::newRow("a comment after ;") << QByteArray("[Corvane]\nK=/a;b\n") << "/a";
    QTest::newRow("; inside quotes") << QByteArray("[Corvane]\nK=\"/a;b\"\n") << "/a;b";
    // Bare carriage returns end lines as newlines do, so K is read between J and L.
    QTest::newRow("carriage returns alone") << QByteArray("[Corvane]\rJ=1\rK=/a\rL=2\r") << "/a";
    QTest::newRow("a line continued")
        << QByteArray("[Corvane]\nK=/music/\\\nloops\n") << "/music/loops";
    // Blanks that open the continued line are kept, since they come after the backslash and not
    // after '='.
    QTest::newRow("blanks after a continuation") << QByteArray("[Corvane]\nK=\\\n  /a\n") << "  /a";
    // The tab before the backslash stays, and the line of blanks after it adds nothing.
    QTest::newRow("blanks before a continuation")
        << QByteArray("[Corvane]\nK=/a\t\\\n   \n") << "/a\t";
    QTest::newRow("a comment is not continued")
        << QByteArray("[Corvane]\nK=/a ;note\\\n[Other]\nK=/b\n") << "/a";
    // A backslash alone on the line after K's value joins K to nothing, and the second K below it
    // leaves the first value as read.
    QTest::newRow("a key continued is another key")
        << QByteArray("[Corvane]\nK=/a\n\\\nK=/b\n") << "/a";
    QTest::newRow("continued after CR LF") << QByteArray("[Corvane]\r\nK=/a\\\r\nb\r\n") << "/ab";
    QTest::newRow("blanks before a backslash that ends the file")
        << QByteArray("[Corvane]\nK=/a \t\\") << "/a \t";
    QTest::newRow("a section name with spaces") << QByteArray("[ Corvane ]\nK=/a\n") << "/a";
    QTest::newRow("an escape QSettings does not know")
        << QByteArray("[Corvane]\nK=/a\\qb\n") << "/ab";
    QTest::newRow("known escapes")
        << QByteArray("[Corvane]\nK=\\\"a\\\\b\\'\\?\\tc\n") << "\"a\\b'?\tc";
    QTest::newRow("a # inside") << QByteArray("[Corvane]\nK=/a#b\n") << "/a#b";
    QTest::newRow("a no-break space at both ends")
        << QByteArray("[Corvane]\nK=\xc2\xa0/a\xc2\xa0\n") << QStringLiteral("\u00a0/a\u00a0");
}

void SettingsFileTest::readAsQSettingsReads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    // Both readers are held to the same value, so a row that passes in one and fails in the other
    // shows where this program's reader parts from Qt's.
    QCOMPARE(SettingsFile(file, kSection).value(QStringLiteral("K")), std::optional(value));
    QCOMPARE(qtValue(file, QStringLiteral("K")), std::optional(value));
}

void SettingsFileTest::everyValueComesBackAsItWasStored_data()
{
    QTest::addColumn<QString>("value");
    // Every blank Unicode has, at both ends: QSettings trims spaces and tabs alone.
    for (const char16_t blank :
         {u' ', u'\t', u'\u00a0', u'\u0085', u'\u1680', u'\u2000', u'\u2003', u'\u200a', u'\u2028',
          u'\u2029', u'\u202f', u'\u205f', u'\u3000', u'\ufeff', u'\v', u'\f', u'\r', u'\n'}) {
        // The row name gives the blank's code as four hex digits, for example U+00a0 for the
        // no-break space.
        const QString name =
            QStringLiteral("U+%1 at both ends").arg(uint(blank), 4, 16, QLatin1Char('0'));
        QTest::newRow(qPrintable(name))
            << QString(QChar(blank)) + QStringLiteral("/a b") + QString(QChar(blank));
    }
    QTest::newRow("; , = and quotes") << QStringLiteral("/a;b,c=d\"e\"");
    QTest::newRow("backslashes at the end") << QStringLiteral("C:\\music\\");
    QTest::newRow("a leading @") << QStringLiteral("@ByteArray(x)");
    QTest::newRow("a leading #") << QStringLiteral("#1");
    // The text is split into two literals because a \x escape takes every hex digit after it, so
    // "\x0123" would read as one character.
    QTest::newRow("digits after a control character") << QStringLiteral("\x01"
                                                                        "23");
    QTest::newRow("empty") << QString();
}

void SettingsFileTest::everyValueComesBackAsItWasStored()
{
    QFETCH(QString, value);
    // The file already holds another group, so writing K must add the Corvane group without
    // touching those bytes, as the last check asks.
    const QByteArray other("[Other]\nx=1\n");
    // withValue returns the bytes of the whole file with K set, and both readers then read that
    // result back.
    const QByteArray written = SettingsFile(other, kSection).withValue(QStringLiteral("K"), value);
    QCOMPARE(SettingsFile(written, kSection).value(QStringLiteral("K")), std::optional(value));
    QCOMPARE(qtValue(written, QStringLiteral("K")), std::optional(value));
    QVERIFY(written.startsWith(other));
}

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"
