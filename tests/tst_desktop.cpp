// The window in light and dark colour schemes, by keyboard, and as a screen reader sees it.
#include "filelist/filelistview.h"
#include "shell/progressbar.h"
#include "shell/skincolours.h"
#include "startedform.h"
#include "testsettings.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>

namespace {

// A palette role with its colour written as "#rrggbb" text, which QColor parses.
struct RoleColour {
    QPalette::ColorRole role;
    const char *colour;
};

// Starts from a default QPalette, so roles that are not listed keep the default colours. setColor
// without a group sets the colour for every colour group.
QPalette paletteOf(std::initializer_list<RoleColour> colours)
{
    QPalette palette;
    for (const auto &entry : colours) {
        palette.setColor(entry.role, QColor(QString::fromLatin1(entry.colour)));
    }
    return palette;
}

// A dark scheme as qt6ct's "darker" sets it.
QPalette darkPalette()
{
    return paletteOf({
        {QPalette::WindowText, "#ffffff"},    {QPalette::Button, "#424245"},
        {QPalette::Light, "#979797"},         {QPalette::Midlight, "#5e5c5b"},
        {QPalette::Dark, "#302f2e"},          {QPalette::Mid, "#4a4947"},
        {QPalette::Text, "#ffffff"},          {QPalette::BrightText, "#ffffff"},
        {QPalette::ButtonText, "#ffffff"},    {QPalette::Base, "#3d3d3d"},
        {QPalette::Window, "#222020"},        {QPalette::Shadow, "#e7e4e0"},
        {QPalette::Highlight, "#12608a"},     {QPalette::HighlightedText, "#f9f9f9"},
        {QPalette::Link, "#0986d3"},          {QPalette::LinkVisited, "#a70b06"},
        {QPalette::AlternateBase, "#5c5b5a"}, {QPalette::ToolTipBase, "#ffffff"},
        {QPalette::ToolTipText, "#3f3f36"},   {QPalette::PlaceholderText, "#ffffff"},
    });
}

// Breeze Dark as KDE's kdeglobals sets it: light text on a light blue selection.
QPalette breezeDarkPalette()
{
    return paletteOf({
        {QPalette::WindowText, "#fcfcfc"},
        {QPalette::Window, "#2a2e32"},
        {QPalette::Base, "#1b1e20"},
        {QPalette::AlternateBase, "#232629"},
        {QPalette::Text, "#fcfcfc"},
        {QPalette::Button, "#31363b"},
        {QPalette::ButtonText, "#fcfcfc"},
        {QPalette::Highlight, "#3daee9"},
        {QPalette::HighlightedText, "#fcfcfc"},
        {QPalette::Light, "#40464c"},
        {QPalette::Midlight, "#363b40"},
        {QPalette::Mid, "#24282b"},
        {QPalette::Dark, "#1a1d20"},
        {QPalette::Shadow, "#0f1113"},
    });
}

// Adwaita dark as GTK draws it.
QPalette adwaitaDarkPalette()
{
    return paletteOf({
        {QPalette::WindowText, "#eeeeec"},
        {QPalette::Window, "#353535"},
        {QPalette::Base, "#2d2d2d"},
        {QPalette::Text, "#eeeeec"},
        {QPalette::Button, "#3a3a3a"},
        {QPalette::ButtonText, "#eeeeec"},
        {QPalette::Highlight, "#15539e"},
        {QPalette::HighlightedText, "#ffffff"},
        {QPalette::Light, "#4a4a4a"},
        {QPalette::Midlight, "#404040"},
        {QPalette::Mid, "#2a2a2a"},
        {QPalette::Dark, "#202020"},
        {QPalette::Shadow, "#101010"},
    });
}

struct Scheme {
    const char *name;
    QPalette palette;
};

// The light row is the style's own standard palette; the other three are dark schemes.
QList<Scheme> schemes()
{
    return {{"light", QApplication::style()->standardPalette()},
            {"qt6ct dark", darkPalette()},
            {"Breeze Dark", breezeDarkPalette()},
            {"Adwaita dark", adwaitaDarkPalette()}};
}

// One row per scheme, named after it, so a failure says which scheme it happened in.
void addSchemeRows()
{
    QTest::addColumn<QPalette>("palette");
    for (const Scheme &scheme : schemes()) {
        QTest::newRow(scheme.name) << scheme.palette;
    }
}

// The strongest contrast of a text against its ground in each column range of two pictures of
// one widget, with the text and without: what the text's colour reads at there.
double textContrast(const QImage &withText, const QImage &without, int fromX, int toX)
{
    // Starts at 1, the ratio of a colour to itself. Pixels the text leaves untouched are equal in
    // both pictures and give 1. So the maximum comes from glyph pixels: a white glyph pixel over a
    // dark fill at, say, 12 to 1 wins over every 1.
    double strongest = 1;
    for (int y = 0; y < withText.height(); ++y) {
        for (int x = fromX; x < toX; ++x) {
            strongest = std::max(
                strongest, contrastRatio(withText.pixelColor(x, y), without.pixelColor(x, y)));
        }
    }
    return strongest;
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    // Settings are cleared before each test, so a choice saved by one test cannot change the next.
    void init() { TestSettings::clear(); }
    // The standard palette is restored, so a dark scheme does not carry over into a test without
    // rows.
    void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    void textsReadableInEveryScheme_data();
    void textsReadableInEveryScheme();
    void progressTextReadsOnWhatIsPainted_data();
    void progressTextReadsOnWhatIsPainted();
    void unchosenRadioButtonIsSeen_data() { addSchemeRows(); }
    void unchosenRadioButtonIsSeen();
    void focusStandsOut_data();
    void focusStandsOut();
    void unseenButtonNeitherReachedNorAnnounced();
    void tabVisitsTheControlsInOrder();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void progressBarTellsItsTextAndValue();
    void windowAndListAsAssistiveTechnologySeesThem();
};

void DesktopTest::textsReadableInEveryScheme_data()
{
    addSchemeRows();
}

// Every text of the window against the ground it is drawn on, as the window's own palettes
// and skin give them: at least 4.5 to 1.
void DesktopTest::textsReadableInEveryScheme()
{
    QFETCH(QPalette, palette);
    // Set before the form is built, so every widget takes the scheme when it is created.
    QApplication::setPalette(palette);
    StartedForm started(QStringLiteral(CORVANE_DATA_FOLDER));
    // A list row and a half-filled bar give both of these widgets something to draw.
    started.find<FileListView>("ListView1")->addListRow(QStringLiteral("/music/take.aif"));
    started.find<ProgressBar>("ProgressBar1")->setValue(50);
    started.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(started.form.get()));

    const auto check = [](QWidget *widget, QPalette::ColorRole text, QPalette::ColorRole ground) {
        // Polishing first lets the style and skin set the widget's palette before its colours are
        // read. The check compares palette colours, not pixels.
        widget->ensurePolished();
        const QPalette &own = widget->palette();
        const double ratio = contrastRatio(own.color(text), own.color(ground));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3, %4 to 1")
                                              .arg(widget->objectName(), own.color(text).name(),
                                                   own.color(ground).name())
                                              .arg(ratio, 0, 'f', 2)));
    };
    for (const char *name : {"PushButton1", "PushButton2", "PushButton3", "PushButton4",
                             "PushButton5", "PushButton7"}) {
        check(started.find<QPushButton>(name), QPalette::ButtonText, QPalette::Button);
    }
    for (const char *name : {"Frame1", "Frame2", "Frame5"}) {
        check(started.find<QGroupBox>(name), QPalette::WindowText, QPalette::Window);
    }
    for (const char *name : {"Option1", "Option2"}) {
        check(started.find<QRadioButton>(name), QPalette::WindowText, QPalette::Window);
    }
    check(started.find<FileListView>("ListView1"), QPalette::Text, QPalette::Base);
    check(started.find<QLineEdit>("Text1"), QPalette::Text, QPalette::Base);
    check(started.find<QComboBox>("Combo1"), QPalette::Text, QPalette::Base);
    // The combo box is checked twice: its edit text on Base and its button text on Button.
    check(started.find<QComboBox>("Combo1"), QPalette::ButtonText, QPalette::Button);
}

void DesktopTest::progressTextReadsOnWhatIsPainted_data()
{
    addSchemeRows();
}

// The bar's text crosses its filled and its empty part: measured on the drawn pixels, since the
// style paints the fill in a colour of its own making.
void DesktopTest::progressTextReadsOnWhatIsPainted()
{
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    StartedForm started(QStringLiteral(CORVANE_DATA_FOLDER));
    auto *bar = started.find<ProgressBar>("ProgressBar1");
    started.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(started.form.get()));
    // Both pictures are taken at the same value, so the only difference between them is the text.
    bar->setValue(50);
    bar->setText(QString());
    const QImage without = bar->grab().toImage();
    // A long run of wide letters stretches the text past the middle, across both the fill and the
    // groove.
    bar->setText(QStringLiteral("Processing: WWWWWWWWWWWWWWWWWWWWWWWW.aif"));
    const QImage withText = bar->grab().toImage();
    QCOMPARE(withText.size(), without.size());

    // A 50% fill ends near the middle. Columns within 2 pixels of it are left out, so each range
    // has only one ground.
    const int middle = withText.width() / 2;
    const double onFill = textContrast(withText, without, 0, middle - 2);
    const double onGroove = textContrast(withText, without, middle + 2, withText.width());
    QVERIFY2(onFill >= 4.5, qPrintable(QStringLiteral("%1 to 1 on the fill").arg(onFill)));
    QVERIFY2(onGroove >= 4.5, qPrintable(QStringLiteral("%1 to 1 on the groove").arg(onGroove)));
}

// The circle of a radio button that is not chosen is there to be seen in every scheme: its
// outline stands out from the frame around it by at least 3 to 1.
void DesktopTest::unchosenRadioButtonIsSeen()
{
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    StartedForm started(QStringLiteral(CORVANE_DATA_FOLDER));
    started.form->show();
    for (const char *name : {"Option1", "Option2"}) {
        auto *radio = started.find<QRadioButton>(name);
        // Checked buttons are skipped. The first unchosen button is measured and decides the test.
        if (radio->isChecked()) {
            continue;
        }
        QStyleOptionButton option;
        option.initFrom(radio);
        // The indicator's rectangle is in logical units; it is scaled by the device pixel ratio to
        // index the grabbed image.
        const QRect indicator =
            radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
        const QImage image = radio->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const int row = int(indicator.center().y() * ratio);
        // The leftmost pixel of the indicator's centre row is taken as the frame's ground.
        const QColor ground = image.pixelColor(0, row);
        double strongest = 1;
        // The outline crosses the centre row on both sides, so the strongest ratio along that row
        // is the outline's.
        for (int x = int(indicator.left() * ratio); x <= int(indicator.right() * ratio); ++x) {
            strongest = std::max(strongest, contrastRatio(image.pixelColor(x, row), ground));
        }
        QVERIFY2(strongest >= 3, qPrintable(QStringLiteral("%1: the circle's outline reads at %2 "
                                                           "to 1 on its frame")
                                                .arg(QLatin1String(name))
                                                .arg(strongest)));
        return;
    }
    // Reached only when every radio button is checked.
    QFAIL("no radio button is unchosen");
}

void DesktopTest::focusStandsOut_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QString>("control");
    // Every control the keyboard reaches, found in the window itself, so that a new one cannot
    // be forgotten here.
    QStringList controls;
    {
        // This form exists only to list the controls and is destroyed when its scope ends. Each
        // row then builds a fresh form.
        StartedForm started(QStringLiteral(CORVANE_DATA_FOLDER));
        for (const QWidget *widget : started.form->findChildren<QWidget *>()) {
            // Only named controls are listed, since findChild locates them by name. Hidden and
            // disabled controls are left out.
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(started.form.get()) &&
                widget->isEnabled() && !widget->objectName().isEmpty()) {
                controls << widget->objectName();
            }
        }
    }
    // Sorting keeps the row names in a stable order from run to run.
    controls.sort();
    for (const Scheme &scheme : schemes()) {
        for (const QString &control : std::as_const(controls)) {
            // One row per scheme and control, such as "Breeze Dark PushButton1".
            QTest::addRow("%s %s", scheme.name, qPrintable(control)) << scheme.palette << control;
        }
    }
}

// A keyboard user sees where the focus is: the focused control differs from its unfocused look
// by at least 3 to 1 over both pixels of a ring around it, as the focus guidance asks.
void DesktopTest::focusStandsOut()
{
    QFETCH(QPalette, palette);
    QFETCH(QString, control);
    QApplication::setPalette(palette);
    StartedForm started(QStringLiteral(CORVANE_DATA_FOLDER));
    started.form->show();
    // The window must be active for focus changes to take effect and for the focus to be drawn.
    QApplication::setActiveWindow(started.form.get());
    QVERIFY(QTest::qWaitForWindowActive(started.form.get()));
    auto *widget = started.form->findChild<QWidget *>(control);
    QVERIFY(widget);
    // Focus first goes to another button: PushButton5, or PushButton4 when the control itself is
    // PushButton5.
    auto *elsewhere = started.find<QPushButton>(
        control == QLatin1String("PushButton5") ? "PushButton4" : "PushButton5");
    elsewhere->setFocus();
    // Focus changes arrive through events, so the check is retried until they have been handled.
    QTRY_VERIFY(!widget->hasFocus());
    const QImage unfocused = widget->grab().toImage();
    widget->setFocus();
    QTRY_VERIFY(widget->hasFocus());
    const QImage focused = widget->grab().toImage();
    QCOMPARE(focused.size(), unfocused.size());

    int changed = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (contrastRatio(focused.pixelColor(x, y), unfocused.pixelColor(x, y)) >= 3) {
                ++changed;
            }
        }
    }
    // Rounded corners leave a few pixels of the ring out.
    const int outer = 2 * (focused.width() + focused.height()) - 4;
    // The outer ring of a w×h picture has 2(w+h)−4 pixels; the ring inside it has 8 fewer. For a
    // 100×30 picture that is 256 + 248 = 504 pixels, so at least 453 must change.
    const int outline = outer + outer - 8;
    QVERIFY2(changed >= outline * 9 / 10,
             qPrintable(QStringLiteral("%1 pixels changed by 3 to 1, the outline has %2")
                            .arg(changed)
                            .arg(outline)));
}

void DesktopTest::unseenButtonNeitherReachedNorAnnounced()
{
    // Command1 is never shown. It must be out of the tab order and reported as invisible and not
    // focusable.
    StartedForm started;
    auto *command1 = started.find<QPushButton>("Command1");
    QCOMPARE(command1->focusPolicy(), Qt::NoFocus);
    QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(command1);
    QVERIFY(seen);
    QVERIFY(seen->state().invisible);
    QVERIFY(!seen->state().focusable);
}

void DesktopTest::tabVisitsTheControlsInOrder()
{
    StartedForm started;
    started.form->show();
    QApplication::setActiveWindow(started.form.get());
    QVERIFY(QTest::qWaitForWindowActive(started.form.get()));
    // The list, first in the order, has the focus from the start.
    QStringList visited;
    // The focus the list holds right after activation is the first entry of the order.
    QWidget *first = QApplication::focusWidget();
    QVERIFY(first);
    visited << first->objectName();
    // Ten presses pass through the nine other controls and come back to the list, which proves the
    // order wraps around.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, QStringList({"ListView1", "PushButton1", "PushButton3", "PushButton2",
                                   "PushButton4", "PushButton5", "Option1", "Text1", "PushButton7",
                                   "Combo1", "ListView1"}));
}

void DesktopTest::returnPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    // Return, keypad Enter and Space must each click the focused button.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void DesktopTest::returnPressesTheFocusedButton()
{
    QFETCH(int, key);
    StartedForm started;
    auto *list = started.find<FileListView>("ListView1");
    // The row makes the click visible: PushButton4 empties the list.
    list->addListRow(QStringLiteral("/music/take.aif"));
    auto *clear = started.find<QPushButton>("PushButton4");
    QSignalSpy clicked(clear, &QPushButton::clicked);
    clear->setFocus();
    QTest::keyClick(clear, Qt::Key(key));
    QTRY_COMPARE(clicked.size(), 1);
    QCOMPARE(list->rowCount(), 0);
}

void DesktopTest::progressBarTellsItsTextAndValue()
{
    StartedForm started;
    auto *bar = started.find<ProgressBar>("ProgressBar1");
    QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(seen);
    QCOMPARE(seen->role(), QAccessible::ProgressBar);
    // With no text set, the name is "Progress Bar". Once a text is set, the name becomes that
    // text.
    QCOMPARE(seen->text(QAccessible::Name), QStringLiteral("Progress Bar"));
    QVERIFY(seen->valueInterface());
    QCOMPARE(seen->valueInterface()->maximumValue().toInt(), 100);

    bar->setText(QStringLiteral("Processing: take.aif"));
    bar->setValue(40);
    QCOMPARE(seen->text(QAccessible::Name), QStringLiteral("Processing: take.aif"));
    QCOMPARE(seen->valueInterface()->currentValue().toInt(), 40);
}

// The window is a frame with the program's title; the list tells how to use it, as its tip does.
void DesktopTest::windowAndListAsAssistiveTechnologySeesThem()
{
    StartedForm started;
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(started.form.get());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    auto *list = started.find<FileListView>("ListView1");
    QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(list);
    QVERIFY(seen);
    QCOMPARE(seen->text(QAccessible::Name), QStringLiteral("AIF File(s)"));
    // The description is the tooltip itself, which holds the hint on removing items.
    QCOMPARE(seen->text(QAccessible::Description), list->toolTip());
    QVERIFY(list->toolTip().contains(QLatin1String("Double-click item to remove it")));
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
