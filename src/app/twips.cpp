/*
 * Converts twips to pixels at a widget's logical DPI, using the X DPI for left and width and the Y
 * DPI for top and height; for example, 15 twips at 96 DPI gives 15 × 96 / 1440 = 1 pixel.
 */
#include "twips.h"

#include <QWidget>

int twipsToPixels(int twips, int dotsPerInch)
{
    return qRound(twips * static_cast<double>(dotsPerInch) / 1440.0);
}

QRect twipsRect(const QWidget &reference, int left, int top, int width, int height)
{
    const int dpiX = reference.logicalDpiX();
    const int dpiY = reference.logicalDpiY();
    return QRect(twipsToPixels(left, dpiX), twipsToPixels(top, dpiY), twipsToPixels(width, dpiX),
                 twipsToPixels(height, dpiY));
}
