#pragma once

#include <QString>
#include <QStringList>

// The converter's arguments for one file, in the order "-i" source, "-acodec" codec, the tags
// to set ("key=value", each an argument of its own), destination. The destination is written as
// WAV whatever its name.
QStringList converterArguments(const QString &source, const QString &codec,
                               const QString &destination, const QStringList &tags = {});
