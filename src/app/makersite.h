#pragma once

#include "shell/urlopener.h"

#include <QUrl>

#include <functional>

// On one start in a hundred the maker's page opens. The draw and the opener are replaceable so
// that tests decide the draw and see what would have opened.
class MakerSite final {
public:
    MakerSite();
    MakerSite(std::function<int()> draw, UrlOpener open);

    void openAtRandom(const QUrl &address) const;

private:
    std::function<int()> m_draw;
    UrlOpener m_open;
};
