#pragma once

#include <QUrl>

#include <functional>

// Opens an address or a folder with the desktop's own program for it. Replaceable, so that
// tests see what would have opened.
using UrlOpener = std::function<void(const QUrl &)>;

void openOnDesktop(const QUrl &url);
