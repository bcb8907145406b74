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
#include <QStyleFactory>
#include <QTest>

namespace {

// A dark scheme as qt6ct's "darker" sets it.
QPalette darkPalette()
{
    QPalette palette;
    const struct {
        QPalette::ColorRole role;
        const char *colour;
    } colours[] = {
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
    };
    for (const auto &entry : colours) {
        palette.setColor(entry.role, QColor(QString::fromLatin1(entry.colour)));
    }
    return palette;
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSettings::clear(); }
    void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    void textsReadableInEveryScheme_data();
    void textsReadableInEveryScheme();
    void unseenButtonNeitherReachedNorAnnounced();
    void tabVisitsTheControlsInOrder();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void progressBarTellsItsTextAndValue();
    void windowAndListAsAssistiveTechnologySeesThem();
};

void DesktopTest::textsReadableInEveryScheme_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << darkPalette();
}

// Every text of the window against the ground it is drawn on, as the window's own palettes
// and skin give them: at least 4.5 to 1.
void DesktopTest::textsReadableInEveryScheme()
{
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    StartedForm started(QStringLiteral(CORVANE_DATA_FOLDER));
    started.find<FileListView>("ListView1")->addListRow(QStringLiteral("/music/take.aif"));
    started.find<ProgressBar>("ProgressBar1")->setValue(50);
    started.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(started.form.get()));

    const auto check = [](QWidget *widget, QPalette::ColorRole text, QPalette::ColorRole ground) {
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
    check(started.find<QComboBox>("Combo1"), QPalette::ButtonText, QPalette::Button);
    // The bar's text crosses its filled and its empty part.
    check(started.find<ProgressBar>("ProgressBar1"), QPalette::Text, QPalette::Window);
    auto *bar = started.find<ProgressBar>("ProgressBar1");
    QVERIFY(contrastRatio(bar->filledTextColour(), bar->palette().color(QPalette::Highlight)) >=
            4.5);
}

void DesktopTest::unseenButtonNeitherReachedNorAnnounced()
{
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
    QWidget *first = QApplication::focusWidget();
    QVERIFY(first);
    visited << first->objectName();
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
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void DesktopTest::returnPressesTheFocusedButton()
{
    QFETCH(int, key);
    StartedForm started;
    auto *list = started.find<FileListView>("ListView1");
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
    QCOMPARE(seen->text(QAccessible::Description), list->toolTip());
    QVERIFY(list->toolTip().contains(QLatin1String("Double-click item to remove it")));
}

QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
