#pragma once

#include "fileidentity.h"
#include "outcome.h"

#include <QFile>
#include <QString>

// A file opened for reading and held open, with what it was when it was opened, so that a file
// put in its place or changed since can be told: another program that reads it by its name
// meanwhile may have read something else than what is read here.
class HeldFile final {
public:
    explicit HeldFile(const QString &path);
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    // Done when it is held open; only a regular file is.
    const Outcome<> &opened() const { return m_opened; }
    // Reads the held file, from its start.
    QIODevice &device() { return m_device; }
    // The open file, for a program that is to read this very file; -1 when it is not open.
    int descriptor() const { return m_fd; }
    qint64 size() const { return m_state.size; }
    // Whether the name still stands for the file as it was opened: the same file (device and
    // inode), of the same size and modification time to the nanosecond, so not written or
    // replaced since. A file that could not be opened is judged by its name.
    bool isUnchanged() const;

private:
    struct State {
        FileIdentity identity;
        qint64 size = 0;
        // When its content was last written: a new mode or a new link to it changes nothing
        // that a converter reads.
        qint64 modificationSeconds = 0;
        qint64 modificationNanoseconds = 0;
        friend bool operator==(const State &, const State &) = default;
    };
    static bool stateOf(const QString &path, State &state);

    QString m_path;
    int m_fd = -1;
    Outcome<> m_opened = Outcome<>::done();
    QFile m_device;
    bool m_known = false;
    State m_state;
};
