#pragma once

#include <QString>

#include <functional>

// The per-user store: one application name and one section hold every key, all values are
// text. A value is read from the file when it is needed and written the moment it is chosen, so
// two windows sharing the file each see the other's last choice. A file that cannot be written
// does not stop the program: every value still works for this run, and the problem is told once.
class SettingsStore final {
public:
    using Reporter = std::function<void(const QString &message)>;

    // A run of the program begins: the file is checked. A damaged file is kept aside as
    // "<file>.damaged" and the defaults are used; a value that cannot be read takes its default
    // and the file is copied there first. The first problem of the run goes to reporter.
    static void beginRun(Reporter reporter);
    static void endRun();

    static QString readSetting(const QString &key, const QString &defaultValue);
    static void writeSetting(const QString &key, const QString &value);
};
