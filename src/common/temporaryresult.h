#pragma once

#include <QString>

// The file a converter writes a result into until the result has been checked: a fresh, empty
// file of this program's own, made beside the destination so that putting it in place is one
// rename on the same disk. Its name is short whatever the destination's, and is never one that
// someone else made: a name that is already taken (a link, a folder, another window's file) is
// passed over. While it exists it is locked, so that another run can tell it from one that a
// killed run left behind. Removed when it goes out of scope unless it was put in place.
class TemporaryResult final {
public:
    explicit TemporaryResult(const QString &folder);
    ~TemporaryResult();
    TemporaryResult(const TemporaryResult &) = delete;
    TemporaryResult &operator=(const TemporaryResult &) = delete;

    bool isCreated() const { return m_fd >= 0; }
    // Why the file could not be made.
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    // Puts the file in place of the destination once it is on the disk; "" on success, else the
    // reason. A file that is no longer the one made here (replaced by a link, say) is refused.
    QString moveTo(const QString &destination);

    // Removes what runs that were killed left in the folder: only regular files with this
    // program's temporary names that no running program holds; links are never followed.
    static void removeLeftovers(const QString &folder);

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};
