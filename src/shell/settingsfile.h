#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The settings file's text as it stands, line by line, so that storing one value rewrites that
// value's line alone. Every other line stays byte for byte as it is: another program's section,
// a comment, a byte-order mark, a line without "=", and a line of this program's own that cannot
// be read (not UTF-8, an unbalanced quote), which a later value of the same key is written after.
// Keys and values are in the notation QSettings reads and writes: special characters of keys as
// %XX, values with C-style escapes and in quotes where they need them.
class SettingsFile final {
public:
    SettingsFile(const QByteArray &bytes, const QString &section);

    // The key's value in the section; nothing when it is absent or cannot be read.
    std::optional<QString> value(const QString &key) const;
    // Keys of the section whose every line cannot be read, so their values are not known.
    QStringList unreadableKeys() const;
    // The same text with the key holding the value: its last readable line replaced, else a line
    // added after the section's last one (the section added at the end when there is none).
    QByteArray withValue(const QString &key, const QString &value) const;

private:
    struct Entry {
        QString key;
        std::optional<QString> value;
        qsizetype start = 0; // the line's first byte
        qsizetype end = 0;   // the byte after its text, before its line break
    };

    const Entry *lastReadable(const QString &key) const;

    QByteArray m_bytes;
    QString m_section;
    QList<Entry> m_entries;
    // Where a new line of the section goes; -1 when the file has no such section.
    qsizetype m_sectionEnd = -1;
};
