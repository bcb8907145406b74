/*
 * Wraps the tag's bytes in a TagLib in-memory stream opened as an MPEG file, so that TagLib finds
 * the tag at its start. Each given field is mapped to its frame id through id3FrameOf. The bytes
 * are rendered again only when at least one frame was added.
 */
#include "id3completion.h"

#include "id3fields.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>

namespace {

TagLib::String text(const QString &value)
{
    return TagLib::String(value.toStdString(), TagLib::String::UTF8);
}

} // namespace

QByteArray completedId3Tag(const QByteArray &tag, const QList<std::pair<QString, QString>> &own)
{
    // Byte 3 is the major version; a version other than 3 or 4 is returned unread.
    if (tag.size() < 10 || !tag.startsWith("ID3") || (tag.at(3) != 3 && tag.at(3) != 4)) {
        return tag;
    }
    // TagLib reads a tag only from a file: one that holds the tag and nothing else.
    TagLib::ByteVectorStream stream(TagLib::ByteVector(tag.constData(), uint(tag.size())));
    // false: no audio properties are read, since the stream holds no audio.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    TagLib::ID3v2::Tag *read = file.ID3v2Tag();
    if (!file.isOpen() || !read) {
        return tag;
    }
    bool added = false;
    for (const auto &[field, value] : own) {
        const QByteArray frame = id3FrameOf(field);
        // A field with no frame id, or one whose frame the tag already holds, is skipped.
        if (frame.isEmpty() || !read->frameListMap()[frame.constData()].isEmpty()) {
            continue;
        }
        // Latin-1 where the text allows it, as the frames such tags mostly hold.
        const TagLib::String::Type encoding =
            text(value).isLatin1() ? TagLib::String::Latin1 : TagLib::String::UTF16;
        if (frame == "COMM") {
            // Once added, the frame belongs to the tag, which deletes it with the file.
            auto *comment = new TagLib::ID3v2::CommentsFrame(encoding);
            comment->setText(text(value));
            read->addFrame(comment);
        } else {
            auto *identification =
                new TagLib::ID3v2::TextIdentificationFrame(frame.constData(), encoding);
            identification->setText(text(value));
            read->addFrame(identification);
        }
        added = true;
    }
    if (!added) {
        return tag;
    }
    const TagLib::ByteVector rendered =
        read->render(tag.at(3) == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
    return QByteArray(rendered.data(), qsizetype(rendered.size()));
}
