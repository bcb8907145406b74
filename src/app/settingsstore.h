#pragma once

#include <QString>

// The per-user store: one application name and one section hold every key, all values are text.
class SettingsStore final {
public:
    static QString readSetting(const QString &key, const QString &defaultValue);
    static void writeSetting(const QString &key, const QString &value);
};
