/*
 * Answers which list row names the same file as a given path. Rows are mapped by file identity,
 * and the map is rebuilt only when the list's revision differs from the one last seen. Rows with
 * no identity are kept as text and looked at again on each lookup, since a run may create them.
 */
#include "listedfiles.h"

#include "filelist/filelistview.h"

ListedFiles::ListedFiles(const FileListView &list)
    : m_list(list)
{
}

QString ListedFiles::rowNaming(const QString &path)
{
    const std::optional<FileIdentity> identity = fileIdentity(path);
    // A path with no identity matches no row.
    if (!identity) {
        return QString();
    }
    refresh();
    if (const auto found = m_files.constFind(*identity); found != m_files.cend()) {
        return found.value();
    }
    // These rows had no identity at the last rebuild. Each is checked afresh, so one whose file
    // has since been made is found.
    for (const QString &row : std::as_const(m_missing)) {
        if (fileIdentity(row) == identity) {
            return row;
        }
    }
    return QString();
}

void ListedFiles::refresh()
{
    // Looking at every listed file costs time on a long list: only when the list has changed.
    if (m_known && m_revision == m_list.revision()) {
        return;
    }
    m_files.clear();
    m_missing.clear();
    for (int index = 1; index <= m_list.rowCount(); ++index) {
        const QString row = m_list.rowText(index);
        if (const std::optional<FileIdentity> identity = fileIdentity(row)) {
            m_files.insert(*identity, row);
        } else {
            m_missing << row;
        }
    }
    m_revision = m_list.revision();
    m_known = true;
}
