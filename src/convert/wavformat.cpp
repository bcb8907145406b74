#include "wavformat.h"

#include <array>
#include <utility>

namespace {

// "32-bit PCM" and "64-bit PCM" mean the floating-point sample formats: the stored "kbps" texts
// and the format index name them so, and an integer format would change every such result.
const std::array<std::pair<QString, QString>, 6> kFormats{{
    {QStringLiteral("8-bit PCM"), QStringLiteral("pcm_u8")},
    {QStringLiteral("16-bit PCM"), QStringLiteral("pcm_s16le")},
    {QStringLiteral("16-bit PCM \u00b5-law"), QStringLiteral("pcm_mulaw")},
    {QStringLiteral("24-bit PCM"), QStringLiteral("pcm_s24le")},
    {QStringLiteral("32-bit PCM"), QStringLiteral("pcm_f32le")},
    {QStringLiteral("64-bit PCM"), QStringLiteral("pcm_f64le")},
}};

} // namespace

QStringList wavFormatEntries()
{
    QStringList entries;
    for (const auto &[entry, codec] : kFormats) {
        entries << entry;
    }
    return entries;
}

QString getWAVFormat(const QString &entry)
{
    for (const auto &[text, codec] : kFormats) {
        if (text == entry) {
            return codec;
        }
    }
    return QString();
}
