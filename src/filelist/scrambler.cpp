#include "scrambler.h"

#include "common/failure.h"

#include <QCoreApplication>

namespace {

// Positions are 16-bit integers: a longer text fails before anything is produced, so that no
// half-scrambled record is ever stored.
constexpr qsizetype kLongestText = 32767;

template <typename Shift>
QByteArray walk(const QByteArray &bytes, const QByteArray &key, Shift shift)
{
    if (bytes.size() > kLongestText) {
        throw Failure(QStringLiteral("Overflow"), FailureNumber::Overflow);
    }
    QByteArray result;
    result.reserve(bytes.size());
    qsizetype p = 0;
    for (const char byte : bytes) {
        // One character at a time, with the window kept alive in between.
        QCoreApplication::processEvents();
        const int k = static_cast<unsigned char>(key.at(p));
        p = (p + 1) % key.size();
        result.append(static_cast<char>(shift(static_cast<unsigned char>(byte), k)));
    }
    return result;
}

} // namespace

QByteArray scrambleBytes(const QByteArray &bytes, const QByteArray &key)
{
    return walk(bytes, key, [](int a, int k) {
        const int s = a + k;
        return s > 255 ? s - 255 : s;
    });
}

QByteArray unscrambleBytes(const QByteArray &bytes, const QByteArray &key)
{
    return walk(bytes, key, [](int a, int k) {
        const int d = a - k;
        return d < 1 ? d + 255 : d;
    });
}

QString scrambleText(const QString &text, const QString &key)
{
    return QString::fromLatin1(scrambleBytes(text.toUtf8(), key.toUtf8()));
}

QString unscrambleText(const QString &text, const QString &key)
{
    return QString::fromUtf8(unscrambleBytes(text.toLatin1(), key.toUtf8()));
}
