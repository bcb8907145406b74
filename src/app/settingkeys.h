#pragma once

#include <QString>

// Every key of the per-user store, named once. Their texts are what earlier versions stored,
// so they must not change.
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
