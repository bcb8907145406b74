#pragma once

#include <QPersistentModelIndex>
#include <QTreeWidget>

// The list of files to convert: one row per file, holding nothing but the file's path, exactly
// as it was added. Rows are addressed from 1 in display order; equal paths may stand twice.
class FileListView final : public QTreeWidget {
    Q_OBJECT

public:
    explicit FileListView(QString programFolder, QWidget *parent = nullptr);
    ~FileListView() override;

    void addListRow(const QString &path);
    // Several rows at once, in order: one change of the list instead of one for each row.
    void addListRows(const QStringList &paths);
    bool isInList(const QString &path) const;
    void removeSelectedRow();
    int rowCount() const;
    QString rowText(int index) const;
    // Changes whenever a row is added, removed or changed.
    quint64 revision() const { return m_revision; }

signals:
    // Local files and folders dropped on the list, in the order the drag source gave them.
    void filesDropped(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ListView1_OLEDragOver(QDragMoveEvent *event);
    void ListView1_ItemClick();
    void ListView1_MouseMove(const QPoint &position);
    void moveDraggedRowTo(QTreeWidgetItem *hoverRow);
    void scrollAtEdges(int hoverIndex);
    bool windowIsBusy() const;

    QString m_programFolder;
    bool m_rowDragArmed = false;
    quint64 m_revision = 0;
    QPersistentModelIndex m_dragRow;
};
