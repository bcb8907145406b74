/*
 * Builds the program's fixed-size main window from twip coordinates, creates its controls and
 * wires each button to the helper object that handles it: adding files, walking a folder,
 * dropping, sample files, output options and the conversion run. The constructor begins the
 * settings run and the destructor ends it, so the SettingsStore reads in Form_Load fall between
 * the two. Form_Load, which the constructor does not call, fills in the appearance, title, hover
 * pointer, sample files, list header, formats and saved settings, each as a numbered step under
 * one ErrorTrap. The helpers are made after createControls because they take its controls by
 * reference, and closing the window stops any run or folder walk.
 */
#include "form1.h"

#include "accessiblecontrols.h"
#include "applicationtitle.h"
#include "defaultoutputfolder.h"
#include "launcherprogress.h"
#include "returnpressesbutton.h"
#include "runnotice.h"
#include "shell/buildsettings.h"
#include "shell/cursorfile.h"
#include "shell/dialogs.h"
#include "shell/errortrap.h"
#include "shell/pointerstates.h"
#include "shell/progressbar.h"
#include "shell/settingkeys.h"
#include "shell/settingsstore.h"
#include "shell/skincolours.h"
#include "twips.h"

#include "common/failure.h"
#include "common/pathhelpers.h"
#include "common/textconversion.h"
#include "convert/conversionrun.h"
#include "convert/outputoptions.h"
#include "core/wavformat.h"
#include "filelist/addfiles.h"
#include "filelist/addfolder.h"
#include "filelist/dropfiles.h"
#include "filelist/filelistview.h"
#include "filelist/samplefiles.h"
#include "filelist/scan/treeadder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <array>

namespace {

// Built once, at static initialisation, and shared by every ErrorTrap of Form_Load.
const QString kLoadLocation = formHandlerLocation(QStringLiteral("Form_Load"));
// The client area in twips; twipsRect turns it into pixels for setFixedSize, so the window cannot
// be resized.
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 7530;
// The width of the list's only column, in twips, turned into pixels at the form's horizontal DPI
// in step 134.
constexpr int kColumnWidth = 7000;
// The statements that add the format list's entries, one for each format: a format added to the
// table needs a number of its own here before the program builds, one that no other statement of
// Form_Load has.
constexpr std::array<int, kWavFormatCount> kFormatEntrySteps{136, 138, 140, 142, 144, 146};

QFont arialBold(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The control is made a child of container, which owns and deletes it; geometry is already in
// pixels.
template <typename Control> Control *place(QWidget &container, const QString &name, QRect geometry)
{
    auto *control = new Control(&container);
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}

void setBackground(QWidget &widget, const QColor &colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Without auto-fill a child widget does not paint the Window colour of its palette, and the
    // colour set above would not show.
    widget.setAutoFillBackground(true);
}

} // namespace

Form1::Form1(Dialogs &dialogs, QString programFolder, MakerSite makerSite, UrlOpener openFolder,
             std::chrono::milliseconds converterTick, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dialogs(dialogs)
    , m_programFolder(std::move(programFolder))
    , m_makerSite(std::move(makerSite))
    , m_pointer(new PointerStates(*this))
{
    // A problem the settings store reports is shown as a plain message box titled with
    // applicationTitle.
    SettingsStore::beginRun([this](const QString &problem) {
        m_dialogs.message(applicationTitle(kProductName), problem, Dialogs::Icon::None);
    });
    setObjectName(QStringLiteral("Form1"));
    setFont(arialBold(9));
    // White in a light scheme; the scheme's own box colour in a dark one.
    setBackground(*this, QApplication::palette().color(QPalette::Base));
    setFixedSize(twipsRect(*this, 0, 0, kClientWidth, kClientHeight).size());
    installAccessibleControls();
    createControls();
    // Follows createControls because the order is built from the controls it made.
    orderTabs();
    watchPointer();
    // OutputOptions takes the combo, frame, text and option controls made by createControls, so
    // this and every helper below must come after it.
    m_outputOptions =
        new OutputOptions({m_combo1, m_frame1, m_text1, m_option1, m_option2}, m_dialogs, this);
    m_addFiles = std::make_unique<AddFiles>(*m_listView1, m_dialogs);
    connect(m_pushButton1, &QPushButton::clicked, this,
            [this] { m_addFiles->PushButton1_Click(m_applicationTitle); });
    m_folderTree = new TreeAdder(*m_listView1, m_dialogs, this);
    m_addFolder = std::make_unique<AddFolder>(*m_folderTree, m_dialogs, *m_pointer);
    connect(m_pushButton3, &QPushButton::clicked, this,
            [this] { m_addFolder->PushButton3_Click(m_applicationTitle); });
    m_dropFiles = std::make_unique<DropFiles>(*m_listView1, *m_folderTree, m_dialogs);
    // Queued: the drag source is told the drop is done before a dropped tree is walked.
    connect(
        m_listView1, &FileListView::filesDropped, this,
        [this](const QStringList &paths) { m_dropFiles->ListView1_OLEDragDrop(paths); },
        Qt::QueuedConnection);
    m_sampleFiles = std::make_unique<SampleFiles>(*m_listView1, m_dialogs, m_programFolder,
                                                  std::move(openFolder));
    connect(m_pushButton5, &QPushButton::clicked, this,
            [this] { m_sampleFiles->PushButton5_Click(m_applicationTitle); });
    connect(m_pushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    m_conversionRun =
        new ConversionRun({*m_listView1, *m_outputOptions, *m_progressBar1, *m_pointer}, m_dialogs,
                          converterTick, this);
    connect(m_pushButton2, &QPushButton::clicked, this,
            [this] { m_conversionRun->PushButton2_Click(m_applicationTitle); });
    // RunNotice and LauncherProgress are parented to this form, which deletes them, and are
    // reached only through these connections.
    connect(m_conversionRun, &ConversionRun::runEnded, new RunNotice(*this, this),
            &RunNotice::runEnded);
    connect(m_progressBar1, &ProgressBar::valueChanged, new LauncherProgress(this),
            &LauncherProgress::show);
    connect(m_pushButton7, &QPushButton::clicked, m_outputOptions,
            &OutputOptions::PushButton7_Click);
    centreOnScreen();
}

Form1::~Form1()
{
    SettingsStore::endRun();
}

void Form1::Form_Load()
{
    // Steps and tests run in order, each under its own number, which together with kLoadLocation
    // is how ErrorTrap tells them apart.
    ErrorTrap trap(m_dialogs, kLoadLocation);
    trap.step(100, [&] { applyAppearance(); });
    trap.step(102, [&] {
        setWindowTitle(kProductName);
        setWindowIcon(QIcon(QStringLiteral(":/corvane/corvane.ico")));
        setApplicationTitle();
    });
    const QString hoverPointerFile = m_programFolder + QStringLiteral("/HAND-M.CUR");
    // The hover pointer is loaded only when HAND-M.CUR lies in the program folder; otherwise
    // setHoverCursor is never called.
    if (trap.test(104, [&] { return fileExists(hoverPointerFile); })) {
        trap.step(106, [&] { m_pointer->setHoverCursor(loadCursorFile(hoverPointerFile)); });
    }
    trap.step(108, [&] { m_makerSite.openAtRandom(QUrl(QStringLiteral(CORVANE_MAKER_URL))); });
    // Asked twice: a recording that failed or found nothing the first time is tried again.
    for (const int number : {110, 130}) {
        // The test and the step of each pass share its number, 110 or 130.
        if (trap.test(number, [&] { return m_sampleFiles->recordNeeded(); })) {
            trap.step(number, [&] { m_sampleFiles->recordSampleFiles(); });
        }
    }
    trap.step(132, [&] { m_listView1->setHeaderLabels({QStringLiteral("AIF File(s)")}); });
    trap.step(134,
              [&] { m_listView1->setColumnWidth(0, twipsToPixels(kColumnWidth, logicalDpiX())); });
    const QStringList entries = wavFormatEntries();
    for (int i = 0; i < entries.size(); ++i) {
        trap.step(kFormatEntrySteps[i], [&] { m_outputOptions->addFormatEntry(entries.at(i)); });
    }
    trap.step(148, [&] {
        // The saved index is kept as text, "1" when absent, and turned into a 16-bit integer
        // before selectFormat sees it.
        m_outputOptions->selectFormat(
            textToInt16(SettingsStore::readSetting(SettingKey::Combo1, QStringLiteral("1"))));
    });
    trap.step(150, [&] {
        // The default folder is worked out even when a saved one exists, because it is handed in
        // as the fallback.
        const QString fallback = defaultOutputFolder();
        m_outputOptions->setOutputFolder(
            SettingsStore::readSetting(SettingKey::OutputFolder, fallback));
    });
    trap.step(152, [&] {
        m_outputOptions->setOption1(
            textToTruth(SettingsStore::readSetting(SettingKey::Option1, QStringLiteral("1"))));
    });
    trap.step(154, [&] {
        m_outputOptions->setOption2(
            textToTruth(SettingsStore::readSetting(SettingKey::Option2, QStringLiteral("0"))));
    });
    // Steps 158 and 160 are the two branches of test 156: the folder field and its button are
    // enabled only when results are saved to the chosen folder.
    if (trap.test(156, [&] { return m_outputOptions->saveToFolder(); })) {
        trap.step(158, [&] { m_outputOptions->enableFolderChoice(true); });
    } else {
        trap.step(160, [&] { m_outputOptions->enableFolderChoice(false); });
    }
}

void Form1::PushButton4_Click()
{
    ErrorTrap trap(m_dialogs, formHandlerLocation(QStringLiteral("PushButton4_Click")));
    // Clear List does nothing while PointerStates reports the form busy.
    if (trap.test(100, [&] { return !PointerStates::isBusy(*this); })) {
        trap.step(102, [&] { m_listView1->clear(); });
    }
}

void Form1::addStartingPaths(const QStringList &paths)
{
    QStringList fullPaths;
    for (const QString &path : paths) {
        // Made absolute and given native separators, so the paths join the list in the same form
        // as dropped ones.
        fullPaths << QDir::toNativeSeparators(absoluteFilePath(path));
    }
    m_dropFiles->ListView1_OLEDragDrop(fullPaths);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Closing ends the program at once, also in the middle of a run or a folder walk.
    m_conversionRun->stop();
    m_folderTree->stop();
    QWidget::closeEvent(event);
}

void Form1::createControls()
{
    const auto at = [this](int left, int top, int width, int height) {
        return twipsRect(*this, left, top, width, height);
    };

    // Coordinates are twips relative to the parent: Combo1 at (240, 300) lies inside Frame2, not
    // at the form's corner.
    m_frame2 = place<QGroupBox>(*this, QStringLiteral("Frame2"), at(120, 3710, 7800, 825));
    m_frame2->setTitle(QStringLiteral("Output WAV Format"));
    m_combo1 = place<QComboBox>(*m_frame2, QStringLiteral("Combo1"), at(240, 300, 7335, 345));

    m_frame5 = place<QGroupBox>(*this, QStringLiteral("Frame5"), at(120, 4575, 7800, 1815));
    m_frame5->setTitle(QStringLiteral("Save Option"));
    m_frame1 = place<QGroupBox>(*m_frame5, QStringLiteral("Frame1"), at(480, 510, 6840, 810));
    m_text1 = place<QLineEdit>(*m_frame1, QStringLiteral("Text1"), at(240, 300, 5670, 345));
    m_pushButton7 =
        place<QPushButton>(*m_frame1, QStringLiteral("PushButton7"), at(6000, 300, 600, 345));
    m_pushButton7->setText(QStringLiteral("..."));
    // What a screen reader says of controls whose own text does not say what they are for.
    m_pushButton7->setAccessibleName(QStringLiteral("Choose the output folder"));
    m_text1->setAccessibleName(QStringLiteral("Output folder"));
    m_combo1->setAccessibleName(QStringLiteral("Output WAV Format"));
    // Option2 is placed before Option1 though it lies below it; sharing Frame5 as parent makes the
    // two one exclusive radio group.
    m_option2 = place<QRadioButton>(*m_frame5, QStringLiteral("Option2"), at(240, 1410, 3615, 255));
    m_option2->setText(QStringLiteral("Save results in folder of original file"));
    m_option1 = place<QRadioButton>(*m_frame5, QStringLiteral("Option1"), at(240, 300, 3615, 255));
    m_option1->setText(QStringLiteral("Save results to this folder:"));
    // Saving to the chosen folder is the starting choice, until step 152 of Form_Load applies the
    // saved one.
    m_option1->setChecked(true);

    // Not made through place, because the list takes the program folder in its constructor.
    m_listView1 = new FileListView(m_programFolder, this);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setAccessibleName(QStringLiteral("AIF File(s)"));
    // A screen-reader user learns from it how to remove and reorder rows, as others from the tip.
    m_listView1->setAccessibleDescription(m_listView1->toolTip());
    m_listView1->setGeometry(at(120, 120, 7800, 2535));

    // Lies outside the client area: it takes the first focus so that no visible control does.
    m_command1 = place<QPushButton>(*this, QStringLiteral("Command1"), at(-720, 2640, 615, 495));
    m_command1->setText(QStringLiteral("Command1"));
    QFont sansSerif(QStringLiteral("MS Sans Serif"));
    sansSerif.setPointSizeF(8.25);
    m_command1->setFont(sansSerif);

    m_progressBar1 =
        place<ProgressBar>(*this, QStringLiteral("ProgressBar1"), at(120, 7020, 7800, 405));
    m_progressBar1->setText(QStringLiteral("Progress Bar"));
    setBackground(*m_progressBar1, QApplication::palette().color(QPalette::Base));

    // One row per plain button: the member it fills, its object name, its caption and its twip
    // geometry.
    const struct {
        QPushButton **button;
        const char *name;
        const char *caption;
        QRect geometry;
    } buttons[] = {
        {&m_pushButton1, "PushButton1", "Add AIF File(s)", at(120, 2750, 3840, 405)},
        {&m_pushButton3, "PushButton3", "Add All AIF File(s) In Folder", at(4080, 2750, 3840, 405)},
        {&m_pushButton2, "PushButton2", "Start Converting", at(120, 6500, 7800, 405)},
        {&m_pushButton4, "PushButton4", "Clear List", at(120, 3260, 3840, 405)},
        {&m_pushButton5, "PushButton5", "Load Sample/Example Files", at(4080, 3260, 3840, 405)},
    };
    for (const auto &entry : buttons) {
        *entry.button = place<QPushButton>(*this, QString::fromLatin1(entry.name), entry.geometry);
        (*entry.button)->setText(QString::fromUtf8(entry.caption));
    }
    // A single filter object, owned by the form, serves all six buttons.
    auto *returnPresses = new ReturnPressesButton(this);
    for (QPushButton *button : {m_pushButton1, m_pushButton2, m_pushButton3, m_pushButton4,
                                m_pushButton5, m_pushButton7}) {
        button->installEventFilter(returnPresses);
        button->setFont(arialBold(11.25));
        // The button face takes the scheme's Base colour, matching the form's background, while
        // its text keeps the scheme's button text colour.
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, QApplication::palette().color(QPalette::Base));
        palette.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::ButtonText));
        button->setPalette(palette);
    }
}

void Form1::orderTabs()
{
    // Each control is chained after the one before it, so Tab runs from the list through the
    // buttons and options to the format combo.
    const QList<QWidget *> order{m_command1,    m_listView1,   m_pushButton1, m_pushButton3,
                                 m_pushButton2, m_pushButton4, m_pushButton5, m_option1,
                                 m_option2,     m_text1,       m_pushButton7, m_combo1};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    }
    // Nobody can see the unseen button, so Tab never lands on it and the first control in the
    // order has the focus. Only now: a control that takes no focus cannot be placed in the
    // order.
    m_command1->setFocusPolicy(Qt::NoFocus);
    m_listView1->setFocus();
}

void Form1::watchPointer()
{
    for (QPushButton *button : {m_pushButton1, m_pushButton2, m_pushButton3, m_pushButton4,
                                m_pushButton5, m_pushButton7}) {
        // Each button shows the hover pointer set by step 106 when the pointer moves over it.
        m_pointer->showHoverOver(*button);
    }
    // Moving over the list puts the default pointer back as well: its rows are drawn on the
    // viewport, which is where the moves arrive.
    for (QWidget *background : std::initializer_list<QWidget *>{this, m_frame1, m_frame2, m_frame5,
                                                                m_text1, m_listView1->viewport()}) {
        // These surfaces show the default pointer, so the hover pointer goes away once the pointer
        // leaves a button.
        m_pointer->showDefaultOver(*background);
    }
}

void Form1::applyAppearance()
{
    // Without this skin file the form keeps the Base colour from the constructor and no style
    // sheet is applied.
    const QString skinFile = m_programFolder + QStringLiteral("/x/o.cjs");
    if (!QFileInfo(skinFile).isFile()) {
        return;
    }
    // With a skin present the form, the frames and the option buttons take the scheme's
    // button-face colour instead.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    setBackground(*this, buttonFace);
    for (QWidget *control : {static_cast<QWidget *>(m_frame1), static_cast<QWidget *>(m_frame2),
                             static_cast<QWidget *>(m_frame5), static_cast<QWidget *>(m_option1),
                             static_cast<QWidget *>(m_option2)}) {
        setBackground(*control, buttonFace);
    }
    QFile skin(skinFile);
    if (!skin.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The Failure propagates out of the step 100 lambda of Form_Load into ErrorTrap::step.
        throw Failure(QStringLiteral("Path/File access error: %1").arg(skinFile),
                      FailureNumber::PathAccessError);
    }
    // skinForScheme is given the application palette with the skin text, so the style sheet that
    // is set follows the light or dark scheme.
    setStyleSheet(skinForScheme(QString::fromUtf8(skin.readAll()), QApplication::palette()));
}

void Form1::setApplicationTitle()
{
    m_applicationTitle = applicationTitle(kProductName);
}

void Form1::centreOnScreen()
{
    // primaryScreen is null when there is no screen at all; the window then stays where Qt places
    // it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // A rectangle of the client size, centred on the screen's available area without taskbars
        // and panels, whose top-left corner becomes the window's position.
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
