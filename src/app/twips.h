#pragma once

#include <QRect>

class QWidget;

// The window's geometry is given in twips (1440 to the inch); the screen's logical DPI turns them
// into pixels, 15 twips to the pixel at 96 DPI.
int twipsToPixels(int twips, int dotsPerInch);
QRect twipsRect(const QWidget &reference, int left, int top, int width, int height);
