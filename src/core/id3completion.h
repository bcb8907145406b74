#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The ID3v2 tag with the fields it lacks that the file's own chunks give ("title", "artist",
// "copyright", "comment", as FFmpeg names them), rendered by TagLib in the tag's own version with
// every frame it has: readers built on TagLib show a WAV file's ID3 tag alone when it has one,
// and would not see the file's own texts otherwise. The tag comes back as it is when it lacks
// none of them, when it is of version 2.2 (which TagLib cannot write) or cannot be read.
QByteArray completedId3Tag(const QByteArray &tag, const QList<std::pair<QString, QString>> &own);
