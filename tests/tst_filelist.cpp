/*
 * Drives the file list widget of a started form with synthetic mouse and key events, then checks
 * row text, order, selection, pointer shapes and the dialogs shown. Each test builds its own
 * StartedForm, and init clears the settings first. The helpers address rows by 1-based position:
 * rowCentre turns a position into viewport coordinates, sendMouse posts a raw event there, and
 * dragRow chains a press, moves and a release. A wait cursor set on the form marks it busy, and
 * the expected results show that this blocks removal and clearing but not dragging or adding.
 */
#include "common/failure.h"
#include "filelist/filelistview.h"
#include "startedform.h"
#include "testsettings.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Adds each path as a row, in the given order; duplicates stay, as rowsKeepTheirTextAndDuplicates
// checks.
void fill(FileListView &list, const QStringList &paths)
{
    for (const QString &path : paths) {
        list.addListRow(path);
    }
}

// Positions are 1-based as in the data tables, so position 1 is top-level item 0.
QPoint rowCentre(const FileListView &list, int index)
{
    return list.visualItemRect(list.topLevelItem(index - 1)).center();
}

void sendMouse(FileListView &list, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    // Qt expects a move event's button to be NoButton while buttons carries the held state; press
    // and release name the left button as the one that changed. The global position is mapped from
    // the viewport so both positions agree.
    QMouseEvent event(type, at, list.viewport()->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    // Sent synchronously to the viewport, where an item view takes its mouse input, so the list
    // has reacted before the call returns.
    QApplication::sendEvent(list.viewport(), &event);
}

// A press on one row, moves over the others in turn, and the release.
void dragRow(FileListView &list, int from, const QList<int> &over)
{
    // The press and every move carry the held left button; moves with no button held move nothing,
    // as reorderByDragging checks after its release. over must not be empty, since the release
    // goes to its last row.
    sendMouse(list, QEvent::MouseButtonPress, rowCentre(list, from), Qt::LeftButton);
    for (int index : over) {
        sendMouse(list, QEvent::MouseMove, rowCentre(list, index), Qt::LeftButton);
    }
    sendMouse(list, QEvent::MouseButtonRelease, rowCentre(list, over.last()), Qt::NoButton);
}

// Four distinct texts, because rows with equal text do not swap (see the twins row of
// reorderByDragging_data).
const QStringList kABCD{"/a/A.aif", "/a/B.aif", "/a/C.aif", "/a/D.aif"};

} // namespace

class FileListTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no stored choice leaks into a new
    // form.
    void init() { TestSettings::clear(); }

    void rowsKeepTheirTextAndDuplicates();
    void removal_data();
    void removal();
    void clearList();
    void reorderByDragging_data();
    void reorderByDragging();
    void dragPointer();
    void scrollsAtScreenEdges_data();
    void scrollsAtScreenEdges();
    void movingOverListRestoresDefaultPointer();
    void addFiles_data();
    void addFiles();
    void addFilesTooMany();
    void addFilesOtherFailure();
};

void FileListTest::rowsKeepTheirTextAndDuplicates()
{
    StartedForm started;
    auto &list = *started.find<FileListView>("ListView1");
    // Leading and trailing spaces are kept, and the same path may appear twice.
    fill(list, {QStringLiteral(" /in/Song.aif "), QStringLiteral("/in/x.aif"),
                QStringLiteral("/in/x.aif")});
    QCOMPARE(rows(list), QStringList({" /in/Song.aif ", "/in/x.aif", "/in/x.aif"}));
    // isInList matches the whole text exactly and case-sensitively, so both the lowercase path and
    // the trimmed path count as absent.
    QVERIFY(list.isInList(QStringLiteral("/in/x.aif")));
    QVERIFY(!list.isInList(QStringLiteral("/in/song.aif")));
    QVERIFY(!list.isInList(QStringLiteral("/in/Song.aif")));
    // With three rows, position 4 is past the end, and rowText reports it by throwing Failure.
    QVERIFY_THROWS_EXCEPTION(Failure, list.rowText(4));
}

void FileListTest::removal_data()
{
    // selected is a 1-based row, or 0 for none; busy sets the wait cursor before acting; left is
    // the expected contents afterwards.
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("byDoubleClick");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("left");

    const QStringList abc{"/A.aif", "/B.aif", "/C.aif"};
    QTest::newRow("delete key") << abc << 2 << false << false << QStringList{"/A.aif", "/C.aif"};
    // Double-clicking row 3 removes C, just as Delete on the current row 2 removes B.
    QTest::newRow("double-click") << abc << 3 << true << false << QStringList{"/A.aif", "/B.aif"};
    QTest::newRow("no selection") << abc << 0 << false << false << abc;
    // With no row given, the double-click lands near the bottom of the viewport, below the three
    // rows, and removes nothing.
    QTest::newRow("double-click on no row") << abc << 0 << true << false << abc;
    // A busy form ignores both ways of removing.
    QTest::newRow("busy delete") << abc << 2 << false << true << abc;
    QTest::newRow("busy double-click") << abc << 2 << true << true << abc;
    QTest::newRow("empty list") << QStringList() << 0 << false << false << QStringList();
}

void FileListTest::removal()
{
    QFETCH(QStringList, paths);
    QFETCH(int, selected);
    QFETCH(bool, byDoubleClick);
    QFETCH(bool, busy);
    QFETCH(QStringList, left);

    StartedForm started;
    started.form->show();
    auto &list = *started.find<FileListView>("ListView1");
    fill(list, paths);
    if (busy) {
        started.form->setCursor(Qt::WaitCursor);
    }
    if (byDoubleClick) {
        const QPoint at =
            selected ? rowCentre(list, selected) : QPoint(5, list.viewport()->height() - 5);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        if (selected) {
            list.setCurrentItem(list.topLevelItem(selected - 1));
        }
        // Shift is held with Delete; with no current row or an empty list, nothing changes.
        QTest::keyClick(&list, Qt::Key_Delete, Qt::ShiftModifier);
    }
    QCOMPARE(rows(list), left);
    // No dialog may appear in any row, the busy and empty ones included.
    QVERIFY(started.dialogs.messages.isEmpty());
}

void FileListTest::clearList()
{
    StartedForm started;
    auto &list = *started.find<FileListView>("ListView1");
    auto *clear = started.find<QPushButton>("PushButton4");

    // Clearing an already empty list leaves zero rows.
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(list.rowCount(), 0);

    fill(list, kABCD);
    // While the form is busy, the clear button leaves all four rows.
    started.form->setCursor(Qt::WaitCursor);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(rows(list), kABCD);

    started.form->setCursor(Qt::ArrowCursor);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(list.rowCount(), 0);
    QVERIFY(started.dialogs.messages.isEmpty());
}

void FileListTest::reorderByDragging_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("over");
    QTest::addColumn<QStringList>("order");
    // selected is the 1-based row that is current after the drop: it follows the dragged row.
    QTest::addColumn<int>("selected");

    // Dragging from row 1 straight to row 4 swaps only A and D; the rows between stay put.
    QTest::newRow("straight onto D swaps")
        << kABCD << 1 << QList<int>{4}
        << QStringList{"/a/D.aif", "/a/B.aif", "/a/C.aif", "/a/A.aif"} << 4;
    // Passing over each row in turn swaps at every step, so A walks to the end and B, C and D each
    // move up one.
    QTest::newRow("row by row walks")
        << kABCD << 1 << QList<int>{2, 3, 4}
        << QStringList{"/a/B.aif", "/a/C.aif", "/a/D.aif", "/a/A.aif"} << 4;
    // Upward drags walk the same way: D swaps with C, then with B.
    QTest::newRow("upwards") << kABCD << 4 << QList<int>{3, 2}
                             << QStringList{"/a/A.aif", "/a/D.aif", "/a/B.aif", "/a/C.aif"} << 2;
    const QStringList twins{"/a/A.aif", "/a/B.aif", "/a/A.aif"};
    // Rows 1 and 3 have equal text, so dropping one onto the other changes neither the order nor
    // the selection.
    QTest::newRow("same text changes nothing") << twins << 1 << QList<int>{3} << twins << 1;
}

void FileListTest::reorderByDragging()
{
    QFETCH(QStringList, paths);
    QFETCH(int, from);
    QFETCH(QList<int>, over);
    QFETCH(QStringList, order);
    QFETCH(int, selected);

    StartedForm started;
    started.form->show();
    auto &list = *started.find<FileListView>("ListView1");
    fill(list, paths);
    // Rows move during a conversion run too: only removal waits for the busy pointer.
    started.form->setCursor(Qt::WaitCursor);

    dragRow(list, from, over);
    QCOMPARE(rows(list), order);
    // indexOfTopLevelItem is 0-based, hence the +1 to compare with the 1-based data.
    QCOMPARE(list.indexOfTopLevelItem(list.currentItem()) + 1, selected);

    // Moving without a pressed button after the release moves nothing.
    sendMouse(list, QEvent::MouseMove, rowCentre(list, 1), Qt::NoButton);
    QCOMPARE(rows(list), order);
}

void FileListTest::dragPointer()
{
    // An empty temporary folder serves as a data folder without the drag picture, to compare
    // against the real data folder.
    QTemporaryDir noPictures;
    for (const QString &folder : {QStringLiteral(CORVANE_DATA_FOLDER), noPictures.path()}) {
        StartedForm started(folder);
        auto &list = *started.find<FileListView>("ListView1");
        fill(list, kABCD);
        const bool hasPicture = folder != noPictures.path();

        sendMouse(list, QEvent::MouseButtonPress, rowCentre(list, 2), Qt::LeftButton);
        // During a press the pointer is a bitmap when the picture exists and the arrow otherwise;
        // the release always restores the arrow.
        QCOMPARE(list.viewport()->cursor().shape(),
                 hasPicture ? Qt::BitmapCursor : Qt::ArrowCursor);
        sendMouse(list, QEvent::MouseButtonRelease, rowCentre(list, 2), Qt::NoButton);
        QCOMPARE(list.viewport()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(started.dialogs.messages.isEmpty());
    }
}

void FileListTest::scrollsAtScreenEdges_data()
{
    // screenY is the pointer's screen position during the drag: below 305 the list should scroll
    // up, above 364 down, and from 305 to 364 inclusive not at all.
    QTest::addColumn<int>("screenY");
    QTest::addColumn<bool>("upwards");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("above 305 scrolls up") << 304 << true << true;
    QTest::newRow("305 stays") << 305 << true << false;
    QTest::newRow("364 stays") << 364 << false << false;
    QTest::newRow("below 364 scrolls down") << 365 << false << true;
}

void FileListTest::scrollsAtScreenEdges()
{
    QFETCH(int, screenY);
    QFETCH(bool, upwards);
    QFETCH(bool, scrolls);

    StartedForm started;
    started.form->show();
    auto &list = *started.find<FileListView>("ListView1");
    // Sixty rows, numbered 01 to 60 with zero padding, so the list can scroll both ways.
    for (int i = 1; i <= 60; ++i) {
        list.addListRow(QStringLiteral("/in/%1.aif").arg(i, 2, 10, QLatin1Char('0')));
    }
    // Item 29 (row 30) goes to the top, leaving rows to scroll into above and below.
    list.scrollToItem(list.topLevelItem(29), QAbstractItemView::PositionAtTop);
    // indexAt gives a 0-based row; the +1 makes firstVisible a 1-based position like rowCentre's.
    const int firstVisible = list.indexAt(QPoint(5, 2)).row() + 1;
    int lastVisible = firstVisible;
    // topLevelItem(lastVisible) is the row after lastVisible, so the loop stops once that next row
    // reaches the viewport's bottom edge, leaving lastVisible fully inside the view.
    while (list.visualItemRect(list.topLevelItem(lastVisible)).bottom() <
           list.viewport()->height()) {
        ++lastVisible;
    }
    const int before = list.verticalScrollBar()->value();

    QCursor::setPos(100, screenY);
    // The events land on row centres in every data row, so the result hangs on the screen pointer,
    // and the pointer must really have moved.
    QCOMPARE(QCursor::pos().y(), screenY);
    if (upwards) {
        dragRow(list, firstVisible + 1, {firstVisible});
    } else {
        dragRow(list, lastVisible - 1, {lastVisible});
    }
    // Direction is checked only where a scroll is expected: scrolling up lowers the scroll bar
    // value.
    QCOMPARE(list.verticalScrollBar()->value() != before, scrolls);
    if (scrolls) {
        QCOMPARE(list.verticalScrollBar()->value() < before, upwards);
    }
}

void FileListTest::movingOverListRestoresDefaultPointer()
{
    StartedForm started;
    auto &list = *started.find<FileListView>("ListView1");
    // A buttonless move over the list resets an ordinary form pointer to the arrow, but leaves the
    // wait cursor in place.
    started.form->setCursor(Qt::PointingHandCursor);
    sendMouse(list, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    QCOMPARE(started.form->cursor().shape(), Qt::ArrowCursor);

    started.form->setCursor(Qt::WaitCursor);
    sendMouse(list, QEvent::MouseMove, QPoint(6, 6), Qt::NoButton);
    QCOMPARE(started.form->cursor().shape(), Qt::WaitCursor);
}

void FileListTest::addFiles_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("added");

    // A multi-file answer is the folder followed by the names, separated by NUL characters.
    const QChar nul(0);
    QTest::newRow("one file") << QStringList{"/in/a b's.aif"} << QStringList{"/in/a b's.aif"};
    // Paths come back unaltered: the doubled slash and the upper-case extension stay.
    QTest::newRow("one path unchanged") << QStringList{"/in//x.AIFF"} << QStringList{"/in//x.AIFF"};
    // Each name is joined to the folder with one slash, in the dialog's order, not sorted.
    QTest::newRow("three in a folder")
        << QStringList{QStringList{"/in", "c.aif", "a.aif", "b.aifc"}.join(nul)}
        << QStringList{"/in/c.aif", "/in/a.aif", "/in/b.aifc"};
    // The root folder already ends in a slash, so none is added: /a.aif, not //a.aif.
    QTest::newRow("root folder") << QStringList{QStringList{"/", "a.aif", "b.aif"}.join(nul)}
                                 << QStringList{"/a.aif", "/b.aif"};
    QTest::newRow("same file twice")
        << QStringList{"/in/a.aif", "/in/a.aif"} << QStringList{"/in/a.aif", "/in/a.aif"};
    // An empty answer is a cancel and adds nothing.
    QTest::newRow("cancel") << QStringList{""} << QStringList();
}

void FileListTest::addFiles()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, added);

    StartedForm started;
    // The form is busy, yet adding still works.
    started.form->setCursor(Qt::WaitCursor);
    for (const QString &answer : answers) {
        // Each click takes one queued answer, which the lambda returns as the dialog's result.
        started.dialogs.openFileAnswers.enqueue([answer] { return answer; });
        QTest::mouseClick(started.find<QPushButton>("PushButton1"), Qt::LeftButton);
    }
    QCOMPARE(rows(*started.find<FileListView>("ListView1")), added);
    QVERIFY(started.dialogs.messages.isEmpty());
    // Every data row has at least one answer, so a first request exists; only its title and filter
    // are checked.
    const Dialogs::OpenFileRequest &request = started.dialogs.openFileRequests.first();
    QCOMPARE(request.title, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    QCOMPARE(request.filter, QStringLiteral("AIF File (*.aif*)"));
}

void FileListTest::addFilesTooMany()
{
    StartedForm started;
    // Throwing Failure with BufferTooSmall stands for a selection too large to return.
    started.dialogs.openFileAnswers.enqueue([]() -> QString {
        throw Failure(QStringLiteral("too small"), FailureNumber::BufferTooSmall);
    });
    QTest::mouseClick(started.find<QPushButton>("PushButton1"), Qt::LeftButton);

    QCOMPARE(started.find<FileListView>("ListView1")->rowCount(), 0);
    QCOMPARE(started.dialogs.messages.size(), 1);
    const FakeDialogs::Shown &shown = started.dialogs.messages.first();
    // That failure shows a plain message with no icon, uses \r as line breaks, and adds no row.
    QCOMPARE(shown.title, QStringLiteral("Corvane"));
    QCOMPARE(shown.icon, Dialogs::Icon::None);
    QCOMPARE(shown.text, QStringLiteral("You've selected too many files to add.\r\rPlease try "
                                        "adding via the \"Add All\" button."));
}

void FileListTest::addFilesOtherFailure()
{
    StartedForm started;
    // Any other failure number, here 68, takes the generic error path.
    started.dialogs.openFileAnswers.enqueue(
        []() -> QString { throw Failure(QStringLiteral("Device unavailable"), 68); });
    QTest::mouseClick(started.find<QPushButton>("PushButton1"), Qt::LeftButton);

    QCOMPARE(started.dialogs.messages.size(), 1);
    // That path shows an error titled Application Error whose text begins with the failure's
    // message and where it arose; only the start is compared.
    QCOMPARE(started.dialogs.messages.first().title, QStringLiteral("Application Error"));
    QVERIFY(started.dialogs.messages.first().text.startsWith(
        QStringLiteral("Device unavailable\r\nin Pellamor2021/08/31.Form1.PushButton1_Click at "
                       "line 100\r")));
}

QTEST_MAIN(FileListTest)
#include "tst_filelist.moc"
