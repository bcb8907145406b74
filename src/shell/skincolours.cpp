#include "skincolours.h"

#include <algorithm>
#include <cmath>

namespace {

// The skin's colours and the part of a colour scheme each stands for.
const struct {
    const char *colour;
    const char *role;
} kSkinColours[] = {
    {"#ffffff", "palette(base)"},
    {"#f7f9fa", "palette(button)"},
    {"#e3f0f3", "palette(midlight)"},
    {"#c9e2e8", "palette(dark)"},
    {"#146e82", "palette(highlight)"},
    {"#7d8b94", "palette(mid)"},
    {"#9aa7b0", "palette(mid)"},
    {"#c3ccd1", "palette(midlight)"},
    // The focus ring and the outline of a radio button's circle: on a dark ground the scheme's
    // text colour stands out as the dark colours do on a light one.
    {"#073a46", "palette(text)"},
    {"#3d4a52", "palette(text)"},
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

QColor readableTextColour(const QImage &image, const QRect &area, const QList<QColor> &candidates)
{
    // The text's ground, sampled on a grid fine enough for a gradient or an edge of the fill.
    constexpr int kSteps = 12;
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels =
        QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toAlignedRect() &
        image.rect();
    QList<QColor> grounds;
    for (int i = 0; i <= kSteps && !pixels.isEmpty(); ++i) {
        for (int j = 0; j <= kSteps; ++j) {
            grounds << image.pixelColor(pixels.left() + (pixels.width() - 1) * i / kSteps,
                                        pixels.top() + (pixels.height() - 1) * j / kSteps);
        }
    }
    const auto weakest = [&grounds](const QColor &text) {
        double lowest = 21;
        for (const QColor &ground : grounds) {
            lowest = std::min(lowest, contrastRatio(text, ground));
        }
        return lowest;
    };
    for (const QColor &candidate : candidates) {
        if (weakest(candidate) >= 4.5) {
            return candidate;
        }
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return weakest(black) >= weakest(white) ? black : white;
}
