#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QString>

// The skin is drawn for a light colour scheme. In a dark one its fixed light colours would put
// the scheme's light text on light ground: there each of them gives way to the scheme's own
// colour for the same part (the white of boxes to the base colour, a button's face to the
// button colour, and so on). In a light scheme the skin stays as it is.
bool isDarkScheme(const QPalette &palette);
QString skinForScheme(const QString &skin, const QPalette &palette);

// The contrast of two colours as the accessibility guidelines measure it, from 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// A colour for text drawn over the area (in the image's own coordinates, before its pixel
// ratio) of an image: the first candidate that reads at 4.5 to 1 on every colour there, else
// black or white, whichever reads better. The scheme's own colours come first in the candidates,
// so they are kept wherever they read.
QColor readableTextColour(const QImage &image, const QRect &area, const QList<QColor> &candidates);
