/*
 * Opens a given address only when a draw of 1 to 100 hits one fixed number.
 */
#include "makersite.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

constexpr int kLuckyDraw = 7;

int drawOneToHundred()
{
    // Seeded from the current time in milliseconds for each draw.
    QRandomGenerator generator(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    return generator.bounded(1, 101);
}

} // namespace

MakerSite::MakerSite()
    : MakerSite(drawOneToHundred, openOnDesktop)
{
}

MakerSite::MakerSite(std::function<int()> draw, UrlOpener open)
    : m_draw(std::move(draw))
    , m_open(std::move(open))
{
}

void MakerSite::openAtRandom(const QUrl &address) const
{
    // An empty address opens nothing, even when the draw hits.
    if (m_draw() == kLuckyDraw && !address.isEmpty()) {
        m_open(address);
    }
}
