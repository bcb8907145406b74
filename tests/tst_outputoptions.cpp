/*
 * Checks the output options of the form: the mapping from a format entry to its codec, the fixed
 * order of the WAV format table and its combo, the two output options with the folder box, and
 * that each change is written to settings at once. Settings are cleared before each test, and the
 * restart test reads back what a first form stored. Folder browsing uses a queued dialog answer,
 * and the test checks both the request made and the values stored.
 */
#include "core/wavformat.h"
#include "startedform.h"
#include "testsettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class OutputOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSettings::clear(); }

    void codecOfEntry_data();
    void codecOfEntry();
    void formatsKeepTheirPlaces_data();
    void formatsKeepTheirPlaces();
    void pickedFormatComesBackAfterRestart();
    void secondOptionDisablesFolderBox();
    void everyTypedTextIsStored();
    void browse_data();
    void browse();
};

void OutputOptionsTest::codecOfEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("codec");
    QTest::newRow("8") << "8-bit PCM"
                       << "pcm_u8";
    QTest::newRow("16") << "16-bit PCM"
                        << "pcm_s16le";
    QTest::newRow("mu-law") << QStringLiteral("16-bit PCM \u00b5-law") << "pcm_mulaw";
    QTest::newRow("24") << "24-bit PCM"
                        << "pcm_s24le";
    // The 32- and 64-bit entries map to float codecs, not to signed integer ones.
    QTest::newRow("32 is float") << "32-bit PCM"
                                 << "pcm_f32le";
    QTest::newRow("64 is float") << "64-bit PCM"
                                 << "pcm_f64le";
    // Lookup compares exact text: a different case, the Greek mu (U+03BC) in place of the micro
    // sign (U+00B5), or an empty entry each yield an empty codec.
    QTest::newRow("other case") << "16-bit pcm"
                                << "";
    QTest::newRow("greek mu is not micro") << QStringLiteral("16-bit PCM \u03bc-law") << "";
    QTest::newRow("empty") << ""
                           << "";
}

void OutputOptionsTest::codecOfEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, codec);
    QCOMPARE(getWAVFormat(entry), codec);
}

void OutputOptionsTest::formatsKeepTheirPlaces_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("codec");
    QTest::newRow("0") << 0 << "pcm8"
                       << "8-bit PCM"
                       << "pcm_u8";
    QTest::newRow("1") << 1 << "pcm16"
                       << "16-bit PCM"
                       << "pcm_s16le";
    QTest::newRow("2") << 2 << "mulaw" << QStringLiteral("16-bit PCM \u00b5-law") << "pcm_mulaw";
    QTest::newRow("3") << 3 << "pcm24"
                       << "24-bit PCM"
                       << "pcm_s24le";
    QTest::newRow("4") << 4 << "float32"
                       << "32-bit PCM"
                       << "pcm_f32le";
    QTest::newRow("5") << 5 << "float64"
                       << "64-bit PCM"
                       << "pcm_f64le";
}

// A stored choice is the format's index in the list and a script's is its key: moving a format
// would turn every stored choice and every script into another format.
void OutputOptionsTest::formatsKeepTheirPlaces()
{
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QString, entry);
    QFETCH(QString, codec);
    // wavFormats must hold the six formats in this order, and wavFormatNamed must find each one's
    // entry by its key.
    const WavFormat &format = wavFormats().at(index);
    QCOMPARE(format.key, key);
    QCOMPARE(format.entry, entry);
    QCOMPARE(format.codec, codec);
    QCOMPARE(wavFormatNamed(key)->entry, entry);
    StartedForm started;
    // The combo lists the entries at the same indexes as the table.
    QCOMPARE(started.find<QComboBox>("Combo1")->itemText(index), entry);
}

void OutputOptionsTest::pickedFormatComesBackAfterRestart()
{
    {
        StartedForm started;
        auto *combo = started.find<QComboBox>("Combo1");
        combo->setFocus();
        // From cleared settings, two Down presses land on index 3, so the combo starts on index 1,
        // the 16-bit entry.
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QStringLiteral("24-bit PCM"));
        // The choice is stored twice: its index under Combo1 and its entry text under kbps.
        QCOMPARE(TestSettings::read(QStringLiteral("Combo1")), QStringLiteral("3"));
        QCOMPARE(TestSettings::read(QStringLiteral("kbps")), QStringLiteral("24-bit PCM"));
    }
    StartedForm restarted;
    QCOMPARE(restarted.find<QComboBox>("Combo1")->currentText(), QStringLiteral("24-bit PCM"));
}

void OutputOptionsTest::secondOptionDisablesFolderBox()
{
    StartedForm started;
    started.form->show();
    auto *option1 = started.find<QRadioButton>("Option1");
    auto *option2 = started.find<QRadioButton>("Option2");

    // Choosing Option2 unchecks Option1 and disables the folder box and its browse button; every
    // change writes both options as the strings True and False.
    QTest::mouseClick(option2, Qt::LeftButton);
    QVERIFY(option2->isChecked());
    QVERIFY(!option1->isChecked());
    QVERIFY(!started.find<QLineEdit>("Text1")->isEnabled());
    QVERIFY(!started.find<QPushButton>("PushButton7")->isEnabled());
    QCOMPARE(TestSettings::read(QStringLiteral("Option1")), QStringLiteral("False"));
    QCOMPARE(TestSettings::read(QStringLiteral("Option2")), QStringLiteral("True"));

    QTest::mouseClick(option1, Qt::LeftButton);
    QVERIFY(started.find<QPushButton>("PushButton7")->isEnabled());
    QCOMPARE(TestSettings::read(QStringLiteral("Option1")), QStringLiteral("True"));
    QCOMPARE(TestSettings::read(QStringLiteral("Option2")), QStringLiteral("False"));

    // Clicking the option that is already on keeps it on.
    QTest::mouseClick(option1, Qt::LeftButton);
    QVERIFY(option1->isChecked());
}

void OutputOptionsTest::everyTypedTextIsStored()
{
    StartedForm started;
    auto *text1 = started.find<QLineEdit>("Text1");
    text1->clear();
    QStringList stored;
    // Each typed character stores the whole box text at once, so every prefix is stored in turn.
    for (const char key : {'/', 'o', 'u', 't'}) {
        QTest::keyClick(text1, key);
        stored << TestSettings::read(QStringLiteral("Output Folder"));
    }
    QCOMPARE(stored, QStringList({"/", "/o", "/ou", "/out"}));
    // Deleting a character is stored as well.
    QTest::keyClick(text1, Qt::Key_Backspace);
    QCOMPARE(TestSettings::read(QStringLiteral("Output Folder")), QStringLiteral("/ou"));
}

void OutputOptionsTest::browse_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("box");
    // box is the expected folder box text and stored Output Folder; lastFolderDot is the expected
    // stored last folder.
    QTest::addColumn<QString>("lastFolderDot");
    // A chosen folder gets a trailing slash in the box, while the last folder is stored without
    // one.
    QTest::newRow("folder") << "/music/in"
                            << "/music/in/"
                            << "/music/in";
    // The root already ends in a slash, which is not doubled.
    QTest::newRow("root") << "/"
                          << "/"
                          << "/";
    // An empty answer is a cancel: both stored values keep what was written before the form
    // started.
    QTest::newRow("cancel") << ""
                            << "/before/"
                            << "/earlier";
}

void OutputOptionsTest::browse()
{
    QFETCH(QString, answer);
    QFETCH(QString, box);
    QFETCH(QString, lastFolderDot);

    // Written before the form starts, so the form loads these values.
    TestSettings::write({{QStringLiteral("LastFolderDot"), QStringLiteral("/earlier")},
                         {QStringLiteral("Output Folder"), QStringLiteral("/before/")}});
    StartedForm started;
    started.dialogs.folderAnswers.enqueue(answer);
    QTest::mouseClick(started.find<QPushButton>("PushButton7"), Qt::LeftButton);

    QCOMPARE(started.dialogs.folderRequests.size(), 1);
    QCOMPARE(started.dialogs.folderRequests.first().first, QStringLiteral("Please select folder:"));
    // The folder dialog opens at the stored last folder.
    QCOMPARE(started.dialogs.folderRequests.first().second, QStringLiteral("/earlier"));
    QCOMPARE(started.find<QLineEdit>("Text1")->text(), box);
    QCOMPARE(TestSettings::read(QStringLiteral("Output Folder")), box);
    QCOMPARE(TestSettings::read(QStringLiteral("LastFolderDot")), lastFolderDot);
    QVERIFY(started.dialogs.messages.isEmpty());
}

QTEST_MAIN(OutputOptionsTest)
#include "tst_outputoptions.moc"
