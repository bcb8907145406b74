#include "filelistview.h"

#include "common/failure.h"
#include "shell/cursorfile.h"
#include "shell/pointerstates.h"

#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Screen rows above and below which a drag scrolls the list, wherever the window stands.
constexpr int kScrollUpBelowY = 305;
constexpr int kScrollDownAboveY = 364;

// The local files a drag carries, as paths; anything else in it is not for the list.
QStringList droppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls()) {
        return paths;
    }
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            paths << QDir::toNativeSeparators(url.toLocalFile());
        }
    }
    return paths;
}

} // namespace

FileListView::FileListView(QString programFolder, QWidget *parent)
    : QTreeWidget(parent)
    , m_programFolder(std::move(programFolder))
{
    setRootIsDecorated(false);
    setColumnCount(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows move by the swap below, never by the view's own drag and drop.
    setDragEnabled(false);
    setAcceptDrops(true);
    setMouseTracking(true);
    // The user widens the column by its divider to read long paths; it never stretches itself.
    header()->setStretchLastSection(false);
    // A path too long for the column keeps its file name, which tells the rows of one deep
    // folder apart, and loses its middle, as file managers show it.
    setTextElideMode(Qt::ElideMiddle);
    setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                              "line to right and out of window to reveal full names."));
    connect(this, &QTreeWidget::itemPressed, this, [this] { ListView1_ItemClick(); });
    const auto changed = [this] { ++m_revision; };
    connect(model(), &QAbstractItemModel::rowsInserted, this, changed);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model(), &QAbstractItemModel::dataChanged, this, changed);
    connect(model(), &QAbstractItemModel::modelReset, this, changed);
    connect(model(), &QAbstractItemModel::layoutChanged, this, changed);
}

FileListView::~FileListView()
{
    // The tree's own destructor empties the model after this object's part is gone: its signals
    // must not reach the counter any more.
    disconnect(model(), nullptr, this, nullptr);
}

void FileListView::addListRow(const QString &path)
{
    addListRows({path});
}

void FileListView::addListRows(const QStringList &paths)
{
    if (paths.isEmpty()) {
        return;
    }
    QList<QTreeWidgetItem *> rows;
    rows.reserve(paths.size());
    for (const QString &path : paths) {
        rows << new QTreeWidgetItem(QStringList{path});
    }
    addTopLevelItems(rows);
}

bool FileListView::isInList(const QString &path) const
{
    for (int index = 1; index <= rowCount(); ++index) {
        if (rowText(index) == path) {
            return true;
        }
    }
    return false;
}

void FileListView::removeSelectedRow()
{
    if (windowIsBusy() || rowCount() == 0) {
        return;
    }
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (!selected.isEmpty()) {
        delete selected.first();
    }
}

int FileListView::rowCount() const
{
    return topLevelItemCount();
}

QString FileListView::rowText(int index) const
{
    const QTreeWidgetItem *row = topLevelItem(index - 1);
    if (!row) {
        throw Failure(QStringLiteral("Index out of bounds"), FailureNumber::IndexOutOfBounds);
    }
    return row->text(0);
}

void FileListView::dragEnterEvent(QDragEnterEvent *event)
{
    ListView1_OLEDragOver(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent *event)
{
    ListView1_OLEDragOver(event);
}

void FileListView::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

void FileListView::ListView1_OLEDragOver(QDragMoveEvent *event)
{
    if (droppedPaths(event->mimeData()).isEmpty()) {
        event->ignore();
    } else {
        event->acceptProposedAction();
    }
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        removeSelectedRow();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    removeSelectedRow();
}

void FileListView::mousePressEvent(QMouseEvent *event)
{
    m_rowDragArmed = true;
    QTreeWidget::mousePressEvent(event);
}

void FileListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_rowDragArmed) {
        QTreeWidget::mouseMoveEvent(event);
    }
    ListView1_MouseMove(event->position().toPoint());
}

void FileListView::mouseReleaseEvent(QMouseEvent *event)
{
    m_rowDragArmed = false;
    viewport()->setCursor(Qt::ArrowCursor);
    QTreeWidget::mouseReleaseEvent(event);
}

void FileListView::ListView1_ItemClick()
{
    m_dragRow = currentIndex();
    try {
        viewport()->setCursor(loadCursorFile(m_programFolder + QStringLiteral("/drag.ico")));
    } catch (const Failure &) {
        // Without its picture the list keeps its normal pointer while a row is dragged.
    }
}

void FileListView::ListView1_MouseMove(const QPoint &position)
{
    if (!m_rowDragArmed) {
        return;
    }
    QTreeWidgetItem *hoverRow = itemAt(position);
    if (m_dragRow.isValid() && hoverRow) {
        moveDraggedRowTo(hoverRow);
    }
}

void FileListView::moveDraggedRowTo(QTreeWidgetItem *hoverRow)
{
    QTreeWidgetItem *dragRow = topLevelItem(m_dragRow.row());
    if (dragRow->text(0) == hoverRow->text(0)) {
        return;
    }
    // A swap, not a shift: a pointer that jumps across several rows trades only the two rows
    // at its ends, and moving row by row walks the dragged path one place per row.
    const QString draggedText = dragRow->text(0);
    dragRow->setText(0, hoverRow->text(0));
    hoverRow->setText(0, draggedText);
    setCurrentItem(hoverRow);
    m_dragRow = indexFromItem(hoverRow);
    scrollAtEdges(m_dragRow.row() + 1);
}

void FileListView::scrollAtEdges(int hoverIndex)
{
    const int screenY = QCursor::pos().y();
    if (screenY < kScrollUpBelowY) {
        if (hoverIndex >= 2) {
            scrollToItem(topLevelItem(hoverIndex - 2));
        }
    } else if (screenY > kScrollDownAboveY) {
        if (rowCount() >= hoverIndex + 1) {
            scrollToItem(topLevelItem(hoverIndex));
        }
    }
}

bool FileListView::windowIsBusy() const
{
    return PointerStates::isBusy(*window());
}
