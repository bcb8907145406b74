#include "filelistview.h"

#include <QHeaderView>

FileListView::FileListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    // The user widens the column by its divider to read long paths; it never stretches itself.
    header()->setStretchLastSection(false);
    setColumnCount(0);
    setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                              "line to right and out of window to reveal full names."));
}
