#include "cursorfile.h"

#include "common/failure.h"

#include <QFile>
#include <QPixmap>
#include <QtEndian>

namespace {

constexpr int kCursorType = 2;
constexpr int kHeaderSize = 6;
constexpr int kEntrySize = 16;

// The hot spot of the first image of a .cur file, or (-1, -1) for the centre.
QPoint hotSpot(const QByteArray &data)
{
    if (data.size() < kHeaderSize + kEntrySize) {
        return QPoint(-1, -1);
    }
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    if (qFromLittleEndian<quint16>(bytes + 2) != kCursorType) {
        return QPoint(-1, -1);
    }
    const uchar *entry = bytes + kHeaderSize;
    return QPoint(qFromLittleEndian<quint16>(entry + 4), qFromLittleEndian<quint16>(entry + 6));
}

} // namespace

QCursor loadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(QStringLiteral("Invalid picture"), FailureNumber::InvalidPicture);
    }
    const QByteArray data = file.readAll();
    QPixmap pixmap;
    // The image reader takes cursor files through its icon format.
    if (!pixmap.loadFromData(data, "ICO")) {
        throw Failure(QStringLiteral("Invalid picture"), FailureNumber::InvalidPicture);
    }
    const QPoint spot = hotSpot(data);
    return QCursor(pixmap, spot.x(), spot.y());
}
