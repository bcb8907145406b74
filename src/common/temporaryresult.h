#pragma once

#include "outcome.h"

#include <QString>

// The file a converter writes a result into until the result has been checked: a fresh, empty
// file of this program's own, made beside the destination so that putting it in place is one
// rename on the same disk. Its name is short whatever the destination's, and is never one that
// someone else made: a name that is already taken (a link, a folder, another window's file) is
// passed over. While it exists it is locked, so that another run can tell it from one that a
// killed run left behind. Removed when it goes out of scope unless it was put in place, through
// its folder's own descriptor, so that it goes even when the folder was moved meanwhile.
class TemporaryResult final {
public:
    // What putting the file in place came to.
    struct Moved {
        Outcome<> placed; // done when the destination holds the file
        // When it is in place: done when the system confirmed that its name is on the disk.
        Outcome<> confirmed;
    };

    explicit TemporaryResult(const QString &folder);
    ~TemporaryResult();
    TemporaryResult(const TemporaryResult &) = delete;
    TemporaryResult &operator=(const TemporaryResult &) = delete;

    // Done when the file was made, else why not.
    const Outcome<> &created() const { return m_created; }
    QString path() const { return m_path; }

    // Puts the file in place of the destination in one step, so that the destination only ever
    // holds the older file or the whole new one, even if the machine stops on the way: the file's
    // bytes reach the disk before it takes the name, and the name reaches the disk after. A
    // read-only destination is replaced as well. A file that is no longer the one made here
    // (replaced by a link, say) is refused.
    Moved moveTo(const QString &destination);

    // Removes what runs that were killed left in the folder: only regular files with this
    // program's temporary names that no running program holds; links are never followed.
    static void removeLeftovers(const QString &folder);

private:
    // Done when the file's name in its folder still stands for the file made here.
    Outcome<> stillNamed() const;

    int m_folderFd = -1;
    int m_fd = -1;
    QByteArray m_name; // "" once it is put in place
    QString m_path;
    Outcome<> m_created = Outcome<>::done();
};
