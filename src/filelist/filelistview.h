#pragma once

#include <QTreeWidget>

// The list of files to convert: one row per file, holding nothing but the file's path.
class FileListView final : public QTreeWidget {
    Q_OBJECT

public:
    explicit FileListView(QWidget *parent = nullptr);
};
