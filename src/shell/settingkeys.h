#pragma once

#include <QString>

// Every key of the per-user store, named once. The settings files users have name their choices
// by these texts: a changed one would forget every choice already made.
namespace SettingKey {
inline const QString Combo1 = QStringLiteral("Combo1");
inline const QString Kbps = QStringLiteral("kbps");
inline const QString OutputFolder = QStringLiteral("Output Folder");
inline const QString Option1 = QStringLiteral("Option1");
inline const QString Option2 = QStringLiteral("Option2");
inline const QString LastFolderDot = QStringLiteral("LastFolderDot");
inline const QString Extension = QStringLiteral("Extension");
inline const QString LastFolder = QStringLiteral("LastFolder");
inline const QString Snapshot = QStringLiteral("Snapshot");
} // namespace SettingKey
