#include "skincolours.h"

#include <algorithm>
#include <cmath>

namespace {

// The skin's colours and the part of a colour scheme each stands for.
const struct {
    const char *colour;
    const char *role;
} kSkinColours[] = {
    {"#ffffff", "palette(base)"},      {"#f7f9fa", "palette(button)"},
    {"#e3f0f3", "palette(midlight)"},  {"#c9e2e8", "palette(dark)"},
    {"#146e82", "palette(highlight)"}, {"#7d8b94", "palette(mid)"},
    {"#9aa7b0", "palette(mid)"},       {"#c3ccd1", "palette(midlight)"},
};

double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

} // namespace

bool isDarkScheme(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QString skinForScheme(const QString &skin, const QPalette &palette)
{
    if (!isDarkScheme(palette)) {
        return skin;
    }
    QString followed = skin;
    for (const auto &entry : kSkinColours) {
        followed.replace(QLatin1String(entry.colour), QLatin1String(entry.role),
                         Qt::CaseInsensitive);
    }
    return followed;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double first = relativeLuminance(a) + 0.05;
    const double second = relativeLuminance(b) + 0.05;
    return std::max(first, second) / std::min(first, second);
}
