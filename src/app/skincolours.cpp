/*
 * Makes a skin's style sheet follow a dark colour scheme. When the palette's window is darker than
 * its text, each of the skin's fixed colours is swapped for the palette role it stands for; in a
 * light scheme the skin is returned as written.
 */
#include "skincolours.h"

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
    // The match ignores case, so an upper-case spelling of a colour is swapped too.
    for (const auto &entry : kSkinColours) {
        followed.replace(QLatin1String(entry.colour), QLatin1String(entry.role),
                         Qt::CaseInsensitive);
    }
    return followed;
}
