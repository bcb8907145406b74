/*
 * Hands the address to Qt's desktop services; a failure to open goes unreported.
 */
#include "urlopener.h"

#include <QDesktopServices>

void openOnDesktop(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
