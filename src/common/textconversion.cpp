/*
 * Turns stored setting texts into 16-bit numbers and truth values, and truth values back into
 * text. Both readers go through decimalNumber, which trims the text, reads it in the C locale so
 * the decimal point is always '.', and refuses infinities and NaN. A text that is no number throws
 * a Failure with "Type mismatch", and a rounded number outside qint16 throws "Overflow".
 * textToTruth tries the words True and False in any case first, so "true" and " FALSE " need no
 * number.
 */
#include "textconversion.h"

#include "failure.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString kTypeMismatch = QStringLiteral("Type mismatch");

std::optional<double> decimalNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // An unreadable text and a result such as infinity both count as no number, so callers see one
    // "Type mismatch" for either.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

qint16 textToInt16(const QString &text)
{
    const std::optional<double> number = decimalNumber(text);
    if (!number) {
        throw Failure(kTypeMismatch, FailureNumber::TypeMismatch);
    }
    // Halves go to the even neighbour: a stored "2.5" picks entry 2 and "3.5" entry 4.
    const double rounded = std::nearbyint(*number);
    // The range is checked after rounding: 32767.4 rounds to 32767 and passes, while 32767.5 goes
    // to the even 32768 and overflows, so the cast below always fits.
    if (rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max()) {
        throw Failure(QStringLiteral("Overflow"), FailureNumber::Overflow);
    }
    return static_cast<qint16>(rounded);
}

bool textToTruth(const QString &text)
{
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    const std::optional<double> number = decimalNumber(word);
    if (!number) {
        throw Failure(kTypeMismatch, FailureNumber::TypeMismatch);
    }
    // Any nonzero number is true, with no rounding: "0.4" and "-1" give true, and only a zero such
    // as "0" or "0.0" gives false.
    return *number != 0.0;
}

QString truthText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
