// Reads arbitrary bytes as a settings file with this program's reader and with Qt's own
// QSettings, and writes texts made of them with each: every value both read as a text must
// agree, and every value either writes must read back the same in both. Where they part by
// design (see isKnownDifference), the input is passed over. Built with libFuzzer and the
// address and undefined-behaviour sanitizers, beside the fuzzer of the chunk reader.
#include "shell/settingsfile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kSection = QStringLiteral("Corvane");

// A file of a new name each time: QSettings keeps what it read of a file by its name, and a file
// written again within its second at the same size reads as unchanged to it.
QString scratchFile(bool fresh = false)
{
    static QTemporaryDir folder;
    static int count = 0;
    if (fresh) {
        QFile::remove(folder.filePath(QStringLiteral("%1.conf").arg(count)));
        ++count;
    }
    return folder.filePath(QStringLiteral("%1.conf").arg(count));
}

void writeScratch(const QByteArray &bytes)
{
    QFile file(scratchFile(true));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// The forms where the two readers part on purpose. A quote left open at a line's end: QSettings
// reads on into the following lines; this program keeps them and gives up that one value. Bytes
// that are not UTF-8: QSettings reads some of them as best it can; this program reads no value
// of such a line, and an earlier line of the same key holds. "\x" with no hexadecimal digit
// after it: QSettings reads a character of its own making, this program reads nothing. A
// byte-order mark after an escape: QSettings drops some of them, this program keeps every one.
bool isKnownDifference(const QByteArray &bytes)
{
    if (bytes.indexOf("\xEF\xBB\xBF", 1) >= 0) {
        return true;
    }
    for (qsizetype at = bytes.indexOf("\\x"); at >= 0; at = bytes.indexOf("\\x", at + 1)) {
        if (at + 2 >= bytes.size() ||
            !std::isxdigit(static_cast<unsigned char>(bytes.at(at + 2)))) {
            return true;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (utf8.hasError()) {
        return true;
    }
    for (const QByteArray &line : QByteArray(bytes).replace('\r', '\n').split('\n')) {
        qsizetype quotes = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line.at(i) == '\\') {
                ++i;
            } else if (line.at(i) == '"') {
                ++quotes;
            }
        }
        if (quotes % 2 != 0) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void disagree(const char *what, const QString &key, const QString &ours,
                           const QString &theirs)
{
    // Percent-encoded, so that a NUL or a control character shows.
    const auto shown = [](const QString &text) { return text.toUtf8().toPercentEncoding(" /"); };
    std::fprintf(stderr, "%s: key [%s]: this program [%s], QSettings [%s]\n", what,
                 shown(key).constData(), shown(ours).constData(), shown(theirs).constData());
    std::abort();
}

void compareReading(const QByteArray &bytes)
{
    if (isKnownDifference(bytes)) {
        return;
    }
    const SettingsFile ours(bytes, kSection);
    writeScratch(bytes);
    QSettings theirs(scratchFile(), QSettings::IniFormat);
    theirs.beginGroup(kSection);
    for (const QString &key : theirs.childKeys()) {
        const QVariant value = theirs.value(key);
        const std::optional<QString> mine = ours.value(key);
        if (value.typeId() != QMetaType::QString || !mine ||
            value.toString().contains(QChar::ReplacementCharacter)) {
            continue;
        }
        if (*mine != value.toString()) {
            disagree("read", key, *mine, value.toString());
        }
    }
}

void compareWriting(const QString &value)
{
    const QString key = QStringLiteral("Output Folder");
    const QByteArray written = SettingsFile(QByteArray(), kSection).withValue(key, value);
    const std::optional<QString> mine = SettingsFile(written, kSection).value(key);
    writeScratch(written);
    const QString theirs =
        QSettings(scratchFile(), QSettings::IniFormat).value(kSection + '/' + key).toString();
    if (mine != value || theirs != value) {
        disagree("written by this program", key, mine.value_or(QStringLiteral("(none)")), theirs);
    }
    {
        QSettings qt(scratchFile(true), QSettings::IniFormat);
        qt.setValue(kSection + '/' + key, value);
    }
    QFile file(scratchFile());
    file.open(QIODevice::ReadOnly);
    const std::optional<QString> read = SettingsFile(file.readAll(), kSection).value(key);
    if (read != value) {
        disagree("written by QSettings", key, read.value_or(QStringLiteral("(none)")), value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_settingsfile";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    compareReading(bytes);
    const QString text = QString::fromUtf8(bytes);
    // QSettings keeps a text's own NUL, and a lone surrogate no UTF-8 writer can write.
    if (!text.contains(QChar::ReplacementCharacter)) {
        compareWriting(text);
    }
    return 0;
}
