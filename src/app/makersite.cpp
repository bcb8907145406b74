#include "makersite.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QRandomGenerator>

namespace {

constexpr int kLuckyDraw = 7;

int drawOneToHundred()
{
    QRandomGenerator generator(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    return generator.bounded(1, 101);
}

} // namespace

MakerSite::MakerSite()
    : MakerSite(drawOneToHundred, [](const QUrl &url) { QDesktopServices::openUrl(url); })
{
}

MakerSite::MakerSite(std::function<int()> draw, std::function<void(const QUrl &)> open)
    : m_draw(std::move(draw))
    , m_open(std::move(open))
{
}

void MakerSite::openAtRandom(const QUrl &address) const
{
    if (m_draw() == kLuckyDraw && !address.isEmpty()) {
        m_open(address);
    }
}
