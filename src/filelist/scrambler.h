#pragma once

#include <QByteArray>
#include <QString>

// The scrambled form in which the sample list is kept in the settings store: each byte moved up
// by the matching byte of a repeated key, wrapping within 1 to 255, so no byte is ever 0.
// Texts work on their UTF-8 bytes, so every path comes back exactly; the scrambled text holds
// one character from U+0001 to U+00FF per byte.
QByteArray scrambleBytes(const QByteArray &bytes, const QByteArray &key);
QByteArray unscrambleBytes(const QByteArray &bytes, const QByteArray &key);

QString scrambleText(const QString &text, const QString &key);
QString unscrambleText(const QString &text, const QString &key);
