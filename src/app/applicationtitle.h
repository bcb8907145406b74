#pragma once

#include <QString>

inline const QString kProductName = QStringLiteral("Corvane");

// The title of every message box without one of its own: the product name with its last words
// dropped until it fits in 40 characters. A name of one word is kept whole.
QString applicationTitle(const QString &productName);
