/*
 * Checks the main form right after startup: the defaults it shows and stores, how it reads stored
 * choices that may be broken, its size, controls and tab order, its skin, and its pointer states.
 * Each test builds a StartedForm, reads widgets back through find<T>() by object name, and
 * inspects dialogs.messages for error boxes and opened for addresses handed out. TestSettings is
 * the settings store that startup reads and writes, and it is wiped before every test. A
 * StartedForm given a folder with nothing in it starts without a skin or pointer image. The last
 * two tests check the title shortening and the random opening of the maker site on their own.
 */
#include "app/applicationtitle.h"
#include "app/twips.h"
#include "shell/pointerstates.h"
#include "shell/progressbar.h"
#include "startedform.h"
#include "testsettings.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// The output folder a first start falls back to, with a trailing slash, since the text box and the
// stored value are both compared to it exactly.
QString desktopFolder()
{
    return QDir::homePath() + QStringLiteral("/Desktop/");
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test, so each StartedForm meets an empty store unless the test writes one
    // first.
    void init() { TestSettings::clear(); }

    void firstStartShowsAndStoresDefaults();
    void storedChoices_data();
    void storedChoices();
    void emptyOutputFolderStaysEmpty();
    void windowAndControls();
    void skinIsAppliedOnlyWhenPresent();
    void pointerStates();
    void applicationTitle_data();
    void applicationTitle();
    void makerSiteOpensOnSeven();
};

// A first start shows no message and writes every default back. Combo1 is stored as the index "1",
// which is "16-bit PCM" in the six-entry list checked in windowAndControls, and its text goes
// under "kbps".
void StartupTest::firstStartShowsAndStoresDefaults()
{
    StartedForm started;
    QVERIFY(started.dialogs.messages.isEmpty());
    QCOMPARE(started.find<QComboBox>("Combo1")->currentText(), QStringLiteral("16-bit PCM"));
    QCOMPARE(started.find<QLineEdit>("Text1")->text(), desktopFolder());
    QVERIFY(started.find<QRadioButton>("Option1")->isChecked());
    QVERIFY(!started.find<QRadioButton>("Option2")->isChecked());
    QVERIFY(started.find<QLineEdit>("Text1")->isEnabled());
    QVERIFY(started.find<QPushButton>("PushButton7")->isEnabled());

    QCOMPARE(TestSettings::read(QStringLiteral("Combo1")), QStringLiteral("1"));
    QCOMPARE(TestSettings::read(QStringLiteral("kbps")), QStringLiteral("16-bit PCM"));
    QCOMPARE(TestSettings::read(QStringLiteral("Option1")), QStringLiteral("True"));
    QCOMPARE(TestSettings::read(QStringLiteral("Option2")), QStringLiteral("False"));
    QCOMPARE(TestSettings::read(QStringLiteral("Output Folder")), desktopFolder());
    // Startup itself opens no address.
    QVERIFY(started.opened.isEmpty());
}

// Combo1 holds an index into the six entries: "3" gives "24-bit PCM", "5" gives "64-bit PCM", and
// "-1" leaves nothing picked. Text1 and PushButton7 are enabled exactly when Option1 ends up
// checked. failedStep is 0 when no error box is expected; otherwise it is the step number the box
// must name.
void StartupTest::storedChoices_data()
{
    QTest::addColumn<QString>("combo1");
    QTest::addColumn<QString>("option1");
    QTest::addColumn<QString>("option2");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("option1On");
    QTest::addColumn<bool>("option2On");
    QTest::addColumn<bool>("boxEnabled");
    QTest::addColumn<int>("failedStep");

    QTest::newRow("second option") << "3"
                                   << "False"
                                   << "True"
                                   << "24-bit PCM" << false << true << false << 0;
    QTest::newRow("neither option") << "1"
                                    << "False"
                                    << "False"
                                    << "16-bit PCM" << false << false << false << 0;
    // "-1" and "0" are read as truths, so Option1 comes out checked and Option2 unchecked.
    QTest::newRow("numbers as truth") << "0"
                                      << "-1"
                                      << "0"
                                      << "8-bit PCM" << true << false << true << 0;
    QTest::newRow("no entry picked") << "-1"
                                     << "True"
                                     << "False"
                                     << "" << true << false << true << 0;
    // An index that is not a number, or one past the last entry, fails at step 148 and leaves the
    // combo empty. Option1 is still applied.
    QTest::newRow("letters in Combo1") << "abc"
                                       << "True"
                                       << "False"
                                       << "" << true << false << true << 148;
    QTest::newRow("Combo1 past the list") << "6"
                                          << "True"
                                          << "False"
                                          << "" << true << false << true << 148;
    // A bad truth fails at step 152, after the combo has taken "64-bit PCM". Option1 stays
    // checked.
    QTest::newRow("Option1 not a truth") << "5"
                                         << "maybe"
                                         << "False"
                                         << "64-bit PCM" << true << false << true << 152;
}

void StartupTest::storedChoices()
{
    QFETCH(QString, combo1);
    QFETCH(QString, option1);
    QFETCH(QString, option2);
    QFETCH(QString, entry);
    QFETCH(bool, option1On);
    QFETCH(bool, option2On);
    QFETCH(bool, boxEnabled);
    QFETCH(int, failedStep);

    TestSettings::write({{QStringLiteral("Combo1"), combo1},
                         {QStringLiteral("Option1"), option1},
                         {QStringLiteral("Option2"), option2}});
    StartedForm started;

    QCOMPARE(started.find<QComboBox>("Combo1")->currentText(), entry);
    QCOMPARE(started.find<QRadioButton>("Option1")->isChecked(), option1On);
    QCOMPARE(started.find<QRadioButton>("Option2")->isChecked(), option2On);
    QCOMPARE(started.find<QLineEdit>("Text1")->isEnabled(), boxEnabled);
    QCOMPARE(started.find<QPushButton>("PushButton7")->isEnabled(), boxEnabled);
    // Startup goes on to the end whatever failed on the way.
    QCOMPARE(started.find<QLineEdit>("Text1")->text(), desktopFolder());

    if (failedStep == 0) {
        QVERIFY(started.dialogs.messages.isEmpty());
        return;
    }
    // Only one error box appears, however many settings are bad. Its second CRLF-separated line,
    // cut at any lone CR, names the failing step.
    QCOMPARE(started.dialogs.messages.size(), 1);
    const QStringList lines = started.dialogs.messages.first().text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(1).section(QLatin1Char('\r'), 0, 0),
             QStringLiteral("in Pellamor2021/08/31.Form1.Form_Load at line %1").arg(failedStep));
}

// An output folder stored as empty is kept empty and left in the store, not replaced by the
// desktop default.
void StartupTest::emptyOutputFolderStaysEmpty()
{
    TestSettings::write({{QStringLiteral("Output Folder"), QString()}});
    StartedForm started;
    QCOMPARE(started.find<QLineEdit>("Text1")->text(), QString());
    QVERIFY(TestSettings::contains(QStringLiteral("Output Folder")));
    QCOMPARE(TestSettings::read(QStringLiteral("Output Folder")), QString());
}

void StartupTest::windowAndControls()
{
    StartedForm started;
    Form1 &form = *started.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Corvane"));
    QVERIFY(!form.windowIcon().availableSizes().isEmpty());
    // Sizes are given in twips and turned into pixels at the form's own DPI, so the test holds on
    // any screen. Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(form.size(), twipsRect(form, 0, 0, 8040, 7530).size());
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);

    // Each button's expected geometry is x, y, width and height in twips. Every button also
    // carries an 11.25-point bold font.
    const struct {
        const char *name;
        const char *text;
        QRect twips;
    } buttons[] = {
        {"PushButton1", "Add AIF File(s)", {120, 2750, 3840, 405}},
        {"PushButton3", "Add All AIF File(s) In Folder", {4080, 2750, 3840, 405}},
        {"PushButton2", "Start Converting", {120, 6500, 7800, 405}},
        {"PushButton4", "Clear List", {120, 3260, 3840, 405}},
        {"PushButton5", "Load Sample/Example Files", {4080, 3260, 3840, 405}},
        {"PushButton7", "...", {6000, 300, 600, 345}},
    };
    for (const auto &button : buttons) {
        const auto *widget = started.find<QPushButton>(button.name);
        QVERIFY2(widget, button.name);
        QCOMPARE(widget->text(), QString::fromLatin1(button.text));
        const QRect &t = button.twips;
        QCOMPARE(widget->geometry(), twipsRect(form, t.x(), t.y(), t.width(), t.height()));
        QCOMPARE(widget->font().pointSizeF(), 11.25);
        QVERIFY(widget->font().bold());
    }
    QCOMPARE(started.find<QGroupBox>("Frame2")->title(), QStringLiteral("Output WAV Format"));
    QCOMPARE(started.find<QGroupBox>("Frame5")->title(), QStringLiteral("Save Option"));
    QCOMPARE(started.find<QLineEdit>("Text1")->parentWidget()->objectName(),
             QStringLiteral("Frame1"));
    QCOMPARE(started.find<ProgressBar>("ProgressBar1")->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(started.find<ProgressBar>("ProgressBar1")->value(), 0);
    QCOMPARE(form.font().family(), QStringLiteral("Arial"));

    auto *list = started.find<QTreeWidget>("ListView1");
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("AIF File(s)"));
    // The single column is 7000 twips wide, converted with the list's horizontal logical DPI.
    QCOMPARE(list->columnWidth(0), twipsToPixels(7000, form.logicalDpiX()));
    QVERIFY(list->toolTip().startsWith(QStringLiteral("Drag and drop files here.")));

    auto *combo = started.find<QComboBox>("Combo1");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) {
        entries << combo->itemText(i);
    }
    // The µ sign is built with QStringLiteral so the entry compares as one Unicode character.
    QCOMPARE(entries,
             QStringList({"8-bit PCM", "16-bit PCM", QStringLiteral("16-bit PCM \u00b5-law"),
                          "24-bit PCM", "32-bit PCM", "64-bit PCM"}));
    QVERIFY(!combo->isEditable());

    // Command1 lies outside the window and comes first in the tab order, where Tab never
    // stops.
    auto *command1 = started.find<QPushButton>("Command1");
    QVERIFY(command1->geometry().right() < 0);
    QCOMPARE(command1->focusPolicy(), Qt::NoFocus);
    QStringList tabOrder;
    // The focus chain is circular, so a widget that lost Tab focus shows up as a repeated name in
    // the twelve rather than as an endless loop. Command1 is always taken first even though it has
    // no focus.
    for (QWidget *w = command1; tabOrder.size() < 12; w = w->nextInFocusChain()) {
        if (w == command1 || w->focusPolicy() & Qt::TabFocus) {
            tabOrder << w->objectName();
        }
    }
    QCOMPARE(tabOrder, QStringList({"Command1", "ListView1", "PushButton1", "PushButton3",
                                    "PushButton2", "PushButton4", "PushButton5", "Option1",
                                    "Option2", "Text1", "PushButton7", "Combo1"}));
}

// The default StartedForm finds a skin: a style sheet is set, and the window colour is taken from
// the application's button colour. Started from an empty folder, it shows no message, has no style
// sheet and has a white window.
void StartupTest::skinIsAppliedOnlyWhenPresent()
{
    StartedForm skinned;
    QVERIFY(!skinned.form->styleSheet().isEmpty());
    QCOMPARE(skinned.form->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Button));

    QTemporaryDir empty;
    StartedForm plain(empty.path());
    QVERIFY(plain.dialogs.messages.isEmpty());
    QVERIFY(plain.form->styleSheet().isEmpty());
    QCOMPARE(plain.form->palette().color(QPalette::Window), QColor(Qt::white));
}

// Each moveOver sends a button-less mouse move at local point (2,2). Over PushButton2 the form
// takes the bitmap pointer only when its image exists, and over Frame2 it returns to the arrow.
// Once the form is set to the wait cursor, moving over controls and the form does not end the busy
// state.
void StartupTest::pointerStates()
{
    QTemporaryDir empty;
    StartedForm withImage;
    StartedForm withoutImage(empty.path());
    const auto moveOver = [](QWidget *widget) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    };

    moveOver(withImage.find<QPushButton>("PushButton2"));
    QCOMPARE(withImage.form->cursor().shape(), Qt::BitmapCursor);
    moveOver(withImage.find<QGroupBox>("Frame2"));
    QCOMPARE(withImage.form->cursor().shape(), Qt::ArrowCursor);

    moveOver(withoutImage.find<QPushButton>("PushButton2"));
    QCOMPARE(withoutImage.form->cursor().shape(), Qt::ArrowCursor);

    withImage.form->setCursor(Qt::WaitCursor);
    moveOver(withImage.find<QPushButton>("PushButton7"));
    moveOver(withImage.find<QLineEdit>("Text1"));
    moveOver(withImage.form.get());
    QVERIFY(PointerStates::isBusy(*withImage.form));
}

void StartupTest::applicationTitle_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("title");
    // The title drops the last word unless there is only one. The long name is first cut to forty
    // characters, "…folder o", and then loses the partial word "o".
    QTest::newRow("one word") << "Corvane"
                              << "Corvane";
    QTest::newRow("last word dropped") << "Corvane Audio Converter"
                                       << "Corvane Audio";
    QTest::newRow("cut to forty") << "Corvane the converter for every folder of AIFF files"
                                  << "Corvane the converter for every folder";
}

void StartupTest::applicationTitle()
{
    QFETCH(QString, product);
    QFETCH(QString, title);
    QCOMPARE(::applicationTitle(product), title);
}

// Draws of 1, 6, 8 and 100 open nothing, and a draw of 7 opens the address once. An empty address
// is not opened even on a 7, so the count stays at 1.
void StartupTest::makerSiteOpensOnSeven()
{
    QList<QUrl> opened;
    const QUrl address(QStringLiteral("https://maker.example/"));
    for (int draw : {1, 6, 8, 100, 7}) {
        MakerSite([draw] { return draw; }, [&](const QUrl &url) { opened << url; })
            .openAtRandom(address);
    }
    QCOMPARE(opened, QList<QUrl>({address}));
    MakerSite([] { return 7; }, [&](const QUrl &url) { opened << url; }).openAtRandom(QUrl());
    QCOMPARE(opened.size(), 1);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
