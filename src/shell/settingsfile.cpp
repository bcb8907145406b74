#include "settingsfile.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

std::optional<QString> fromUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    return text;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A key's special characters stand as %XX (or %UXXXX), and "/" as "\".
QByteArray escapedKey(const QString &key)
{
    QByteArray result;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u == u'/') {
            result += '\\';
        } else if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                   (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' || u == u'.') {
            result += char(u);
        } else if (u <= 0xFF) {
            result += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        } else {
            result += "%U" + QByteArray::number(u, 16).toUpper().rightJustified(4, '0');
        }
    }
    return result;
}

std::optional<QString> unescapedKey(const QByteArray &bytes)
{
    const std::optional<QString> text = fromUtf8(bytes);
    if (!text) {
        return std::nullopt;
    }
    QString key;
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        if (c == u'\\') {
            key += u'/';
            continue;
        }
        const bool wide = c == u'%' && text->mid(i + 1, 1) == u"U";
        const qsizetype digits = wide ? 4 : 2;
        const QString hex = text->mid(i + (wide ? 2 : 1), digits);
        if (c != u'%' || hex.size() != digits || !std::all_of(hex.begin(), hex.end(), isHexDigit)) {
            key += c;
            continue;
        }
        key += QChar(char16_t(hex.toUInt(nullptr, 16)));
        i += (wide ? 1 : 0) + digits;
    }
    return key;
}

// Control characters, quotes and backslashes escaped; quotes around a value that holds ";", ","
// or "=" or begins or ends with a blank, which would otherwise be read differently.
QByteArray escapedValue(const QString &value)
{
    QByteArray result;
    bool quoted = false;
    // After a numeric escape a digit would be read as part of it, so it is escaped too.
    bool afterNumber = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t u = value.at(i).unicode();
        if (u == u';' || u == u',' || u == u'=') {
            quoted = true;
        }
        if (afterNumber && isHexDigit(QChar(u))) {
            result += "\\x" + QByteArray::number(u, 16);
            continue;
        }
        afterNumber = false;
        switch (u) {
        case 0:
            result += "\\0";
            afterNumber = true;
            break;
        case u'\a':
            result += "\\a";
            break;
        case u'\b':
            result += "\\b";
            break;
        case u'\f':
            result += "\\f";
            break;
        case u'\n':
            result += "\\n";
            break;
        case u'\r':
            result += "\\r";
            break;
        case u'\t':
            result += "\\t";
            break;
        case u'\v':
            result += "\\v";
            break;
        case u'"':
        case u'\\':
            result += '\\';
            result += char(u);
            break;
        default:
            // A byte-order mark is dropped by a UTF-8 decoder where a value begins with it.
            if (u <= 0x1F || u == 0xFEFF) {
                result += "\\x" + QByteArray::number(u, 16);
                afterNumber = true;
            } else if (QChar::isHighSurrogate(u) && i + 1 < value.size()) {
                result += value.mid(i, 2).toUtf8();
                ++i;
            } else {
                result += QString(QChar(u)).toUtf8();
            }
        }
    }
    if (quoted || result.startsWith(' ') || result.endsWith(' ')) {
        result = '"' + result + '"';
    }
    // A leading "@" marks a typed value in this notation, so a text's own is doubled.
    return value.startsWith(u'@') ? '@' + result : result;
}

// Spaces and tabs around a value are not part of it, as QSettings reads it; every other blank
// (a no-break space, an em space) is.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

std::optional<QString> unescapedValue(const QByteArray &bytes)
{
    const std::optional<QString> decoded = fromUtf8(bytes);
    if (!decoded) {
        return std::nullopt;
    }
    const QString &text = *decoded;
    QString value;
    bool quoted = false;
    bool sawQuote = false;
    // Where trailing blanks may be cut back to: not into what an escape gave.
    qsizetype chopLimit = 0;
    qsizetype first = 0;
    while (first < text.size() && isBlank(text.at(first))) {
        ++first;
    }
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            quoted = !quoted;
            sawQuote = true;
            // Blanks right after a closing quote are not part of the value, as QSettings reads
            // it.
            while (!quoted && i + 1 < text.size() && isBlank(text.at(i + 1))) {
                ++i;
            }
            continue;
        }
        // A comma outside quotes makes a list, which is no text this program stored.
        if (c == u',' && !quoted) {
            return std::nullopt;
        }
        if (c != u'\\') {
            value += c;
            continue;
        }
        // A backslash that ends the file escapes nothing, and the blanks before it stay, as
        // QSettings reads them.
        if (++i == text.size()) {
            chopLimit = value.size();
            break;
        }
        const QChar e = text.at(i);
        // A line continued: the break stands for nothing, the blanks after it are the value's
        // own, and those before it stay, as after any escape.
        if (e == u'\n' || e == u'\r') {
            if (i + 1 < text.size() && (text.at(i + 1) == u'\n' || text.at(i + 1) == u'\r') &&
                text.at(i + 1) != e) {
                ++i;
            }
            chopLimit = value.size();
            continue;
        }
        // A numeric escape takes every digit that follows it; a number past 16 bits keeps its
        // low 16, as QSettings reads it.
        const auto number = [&](qsizetype from, auto isDigit, uint base) {
            uint code = 0;
            for (i = from; i < text.size() && isDigit(text.at(i)); ++i) {
                const char16_t digit = text.at(i).toLower().unicode();
                code = code * base + (digit <= u'9' ? digit - u'0' : digit - u'a' + 10);
            }
            // "\\x" with no digit after it stands for nothing.
            if (i > from) {
                value += QChar(char16_t(code));
            }
            --i;
        };
        const auto isOctalDigit = [](QChar d) { return d >= u'0' && d <= u'7'; };
        switch (e.unicode()) {
        case u'a':
            value += u'\a';
            break;
        case u'b':
            value += u'\b';
            break;
        case u'f':
            value += u'\f';
            break;
        case u'n':
            value += u'\n';
            break;
        case u'r':
            value += u'\r';
            break;
        case u't':
            value += u'\t';
            break;
        case u'v':
            value += u'\v';
            break;
        case u'x':
            number(i + 1, isHexDigit, 16U);
            break;
        case u'"':
        case u'\'':
        case u'?':
        case u'\\':
            value += e;
            break;
        default:
            // An escape QSettings does not know stands for nothing.
            if (isOctalDigit(e)) {
                number(i, isOctalDigit, 8U);
            }
        }
        chopLimit = value.size();
    }
    if (quoted) {
        return std::nullopt;
    }
    // Blanks at the end are cut off a value written without quotes, as QSettings reads it.
    while (!sawQuote && value.size() > chopLimit && isBlank(value.back())) {
        value.chop(1);
    }
    if (value.startsWith(QStringLiteral("@@"))) {
        return value.mid(1);
    }
    // How QSettings writes a text that holds a NUL character.
    if (value.startsWith(QStringLiteral("@String(")) && value.endsWith(u')')) {
        return value.mid(8, value.size() - 9);
    }
    // Other typed values ("@Invalid()", "@ByteArray(...)") are no text this program stored; any
    // other "@" is text, as QSettings reads it.
    if (value.endsWith(u')')) {
        for (const char *typed : {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(",
                                  "@Point(", "@Invalid("}) {
            if (value.startsWith(QLatin1String(typed))) {
                return std::nullopt;
            }
        }
    }
    return value;
}

} // namespace

namespace {

// One line as QSettings reads it: it ends at a line feed or a carriage return alone, a backslash
// at its end continues it on the next line, and a ";" outside quotes begins a comment that runs
// to its end. A quote does not carry a line past its end: a file whose quote is left open keeps
// its following lines, and that one value cannot be read. A continuation stays in the line's
// text, as QSettings keeps it there: in a key it makes a key none of this program's, in a value it
// stands for nothing.
struct Line {
    QByteArray text;    // without its comment
    qsizetype end = 0;  // the byte after its last one, before its line break
    qsizetype next = 0; // where the next line begins
};

Line lineFrom(const QByteArray &bytes, qsizetype start)
{
    Line line;
    bool quoted = false;
    bool comment = false;
    qsizetype at = start;
    const auto isBreak = [&bytes](qsizetype i) {
        return i < bytes.size() && (bytes.at(i) == '\n' || bytes.at(i) == '\r');
    };
    const auto pastBreak = [&bytes](qsizetype i) {
        return i + (bytes.at(i) == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n' ? 2 : 1);
    };
    while (at < bytes.size() && !isBreak(at)) {
        const char c = bytes.at(at);
        // A comment runs to the line's break: a backslash there continues nothing.
        if (c == '\\' && isBreak(at + 1) && !comment) {
            // A continuation takes one break of either order ("\r\n" or "\n\r").
            const char first = bytes.at(at + 1);
            const qsizetype from = at;
            at += 2;
            if (at < bytes.size() && isBreak(at) && bytes.at(at) != first) {
                ++at;
            }
            line.text += bytes.mid(from, at - from);
            continue;
        }
        if (c == '\\' && at + 1 < bytes.size() && !isBreak(at + 1)) {
            if (!comment) {
                line.text += bytes.mid(at, 2);
            }
            at += 2;
            continue;
        }
        quoted = quoted != (c == '"');
        comment = comment || (c == ';' && !quoted);
        if (!comment) {
            line.text += c;
        }
        ++at;
    }
    line.end = at;
    line.next = at < bytes.size() ? pastBreak(at) : at;
    return line;
}

} // namespace

SettingsFile::SettingsFile(const QByteArray &bytes, const QString &section)
    : m_bytes(bytes)
    , m_section(section)
{
    bool inSection = false;
    qsizetype next = bytes.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (next < bytes.size()) {
        const qsizetype start = next;
        const Line read = lineFrom(bytes, start);
        next = read.next;
        const qsizetype end = read.end;
        const QByteArray &line = read.text;
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#')) {
            continue;
        }
        // A line that begins with "[" begins a section, its name ending at "]" or with the line,
        // as QSettings reads it.
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            const QByteArray name = close > 0 ? trimmed.mid(1, close - 1) : trimmed.mid(1);
            inSection = unescapedKey(name.trimmed()) == section;
            if (inSection) {
                m_sectionEnd = next;
            }
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSection || equals < 0) {
            continue;
        }
        const std::optional<QString> key = unescapedKey(line.left(equals).trimmed());
        if (!key) {
            continue;
        }
        m_entries << Entry{*key, unescapedValue(line.mid(equals + 1)), start, end};
        m_sectionEnd = next;
    }
}

const SettingsFile::Entry *SettingsFile::lastReadable(const QString &key) const
{
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->key == key && it->value) {
            return &*it;
        }
    }
    return nullptr;
}

std::optional<QString> SettingsFile::value(const QString &key) const
{
    const Entry *entry = lastReadable(key);
    return entry ? entry->value : std::nullopt;
}

QStringList SettingsFile::unreadableKeys() const
{
    // In one pass each: a file of many lines this program cannot read takes linear time.
    QSet<QString> readable;
    for (const Entry &entry : m_entries) {
        if (entry.value) {
            readable.insert(entry.key);
        }
    }
    QStringList keys;
    QSet<QString> listed;
    for (const Entry &entry : m_entries) {
        if (!entry.value && !readable.contains(entry.key) && !listed.contains(entry.key)) {
            listed.insert(entry.key);
            keys << entry.key;
        }
    }
    return keys;
}

QByteArray SettingsFile::withValue(const QString &key, const QString &value) const
{
    const QByteArray line = escapedKey(key) + '=' + escapedValue(value);
    if (const Entry *entry = lastReadable(key)) {
        return m_bytes.left(entry->start) + line + m_bytes.mid(entry->end);
    }
    if (m_sectionEnd >= 0) {
        QByteArray before = m_bytes.left(m_sectionEnd);
        if (!before.endsWith('\n') && !before.endsWith('\r')) {
            before += '\n';
        }
        return before + line + '\n' + m_bytes.mid(m_sectionEnd);
    }
    QByteArray text = m_bytes;
    if (!text.isEmpty() && !text.endsWith('\n')) {
        text += '\n';
    }
    if (!text.trimmed().isEmpty()) {
        text += '\n';
    }
    return text + '[' + escapedKey(m_section) + "]\n" + line + '\n';
}
