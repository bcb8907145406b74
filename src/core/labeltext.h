#pragma once

#include <QByteArray>
#include <QString>

// AIFF marker names are Mac OS Roman bytes. As text for the user, and as the bytes a WAV label
// holds: Windows-1252, the code page that WAV readers and editors take labels in, with "?" for
// the few characters it lacks (the Apple logo, most mathematical signs).
QString fromMacRoman(const QByteArray &name);
QByteArray wavLabelText(const QByteArray &macRomanName);
