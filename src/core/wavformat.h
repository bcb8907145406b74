#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// One of the six sample formats a result can be written in.
struct WavFormat {
    // Its name on the command line, never changed once given.
    QString key;
    // Its text in the window's format list.
    QString entry;
    // The converter's codec that writes it.
    QString codec;
};

inline constexpr int kWavFormatCount = 6;

// The six, in the window's list order. The window stores a choice as its index in this list, so
// a format is only ever added at the end.
const std::array<WavFormat, kWavFormatCount> &wavFormats();
QStringList wavFormatEntries();
// The codec of the format list's entry; "" for no entry of the list.
QString getWAVFormat(const QString &entry);
std::optional<WavFormat> wavFormatNamed(const QString &key);
