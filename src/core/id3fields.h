#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The text of an ID3v2 tag (versions 2.2 to 2.4) under the names FFmpeg gives tags: title,
// artist, album, genre, date, track, composer, copyright and the comment, each at most once and
// in that order. For a tag FFmpeg does not read itself (one in a lower-case "id3 " chunk), so
// that its text reaches the result's own tags all the same.
QList<std::pair<QString, QString>> id3Fields(const QByteArray &tag);

// The frame of versions 2.3 and 2.4 that holds the tag of FFmpeg's name; empty for another name.
QByteArray id3FrameOf(const QString &field);
