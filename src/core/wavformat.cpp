#include "wavformat.h"

// "32-bit PCM" and "64-bit PCM" mean the floating-point sample formats: the stored "kbps" texts
// and the format index name them so, and an integer format would change every such result.
const std::array<WavFormat, kWavFormatCount> &wavFormats()
{
    static const std::array<WavFormat, kWavFormatCount> formats{{
        {QStringLiteral("pcm8"), QStringLiteral("8-bit PCM"), QStringLiteral("pcm_u8")},
        {QStringLiteral("pcm16"), QStringLiteral("16-bit PCM"), QStringLiteral("pcm_s16le")},
        {QStringLiteral("mulaw"), QStringLiteral("16-bit PCM \u00b5-law"),
         QStringLiteral("pcm_mulaw")},
        {QStringLiteral("pcm24"), QStringLiteral("24-bit PCM"), QStringLiteral("pcm_s24le")},
        {QStringLiteral("float32"), QStringLiteral("32-bit PCM"), QStringLiteral("pcm_f32le")},
        {QStringLiteral("float64"), QStringLiteral("64-bit PCM"), QStringLiteral("pcm_f64le")},
    }};
    return formats;
}

QStringList wavFormatEntries()
{
    QStringList entries;
    for (const WavFormat &format : wavFormats()) {
        entries << format.entry;
    }
    return entries;
}

QString getWAVFormat(const QString &entry)
{
    for (const WavFormat &format : wavFormats()) {
        if (format.entry == entry) {
            return format.codec;
        }
    }
    return QString();
}

std::optional<WavFormat> wavFormatNamed(const QString &key)
{
    for (const WavFormat &format : wavFormats()) {
        if (format.key == key) {
            return format;
        }
    }
    return std::nullopt;
}
