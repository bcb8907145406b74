#pragma once

#include "common/fileidentity.h"

#include <QHash>
#include <QString>
#include <QStringList>

class FileListView;

// The files the list names, known by what they are rather than by how their paths are written,
// so that "./", "..", doubled separators and links cannot hide that a result would replace one.
class ListedFiles final {
public:
    explicit ListedFiles(const FileListView &list);

    // The row text that names the same file as path, or "" when no row does.
    QString rowNaming(const QString &path);

private:
    void refresh();

    const FileListView &m_list;
    quint64 m_revision = 0;
    bool m_known = false;
    QHash<FileIdentity, QString> m_files;
    // Rows whose files did not exist when last looked at: a run may make them.
    QStringList m_missing;
};
