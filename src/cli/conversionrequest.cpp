/*
 * Turns the arguments of a windowless conversion into a request, or into a message and an exit
 * status: 0 with the help text for --help, and 2 with an error for anything wrong. The checks run
 * in a fixed order: parsing, help, format, where the results go, the output folder, --jobs and
 * then the paths. Only the first failing check is reported.
 */
#include "conversionrequest.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QThread>

namespace {

const QString kProgram = QStringLiteral("corvane");

// Every mistake in the command line ends with status 2 and a pointer to the help.
ConversionRequest::Parsed wrong(const QString &why)
{
    return {std::nullopt,
            QStringLiteral("%1: %2\nTry \"%1 --convert --help\".\n").arg(kProgram, why), 2};
}

QString formatKeys()
{
    QStringList keys;
    // Lists the keys in the order wavFormats() gives them, for the error that names an unknown
    // format.
    for (const WavFormat &format : wavFormats()) {
        keys << format.key;
    }
    return keys.join(QStringLiteral(", "));
}

} // namespace

QString ConversionRequest::help()
{
    QString formats;
    for (const WavFormat &format : wavFormats()) {
        // A negative field width left-aligns the key and pads it to nine characters, so each
        // format's entry starts in the same column.
        formats += QStringLiteral("  %1 %2\n").arg(format.key, -9).arg(format.entry);
    }
    return QStringLiteral(
               "Usage: corvane --convert [options] FILES-OR-FOLDERS...\n"
               "\n"
               "Converts AIFF files into WAV files without a window, with everything the window\n"
               "keeps: each result is whole or not there at all, an older result stays when a\n"
               "file fails, loops, markers and tags are carried over, and the converter runs\n"
               "confined. A folder gives every .aif, .aiff and .aifc file in it and below it,\n"
               "found as the window's \"Add Folder\" finds them. The window's stored choices are\n"
               "neither read nor changed, and nothing is asked.\n"
               "\n"
               "Options:\n"
               "  --format NAME   the sample format of the results (default: pcm16):\n"
               "%1"
               "  --output DIR    put the results into DIR, which must exist; the files of a\n"
               "                  folder keep their place below it (FOLDER/a/x.aif gives\n"
               "                  DIR/FOLDER/a/x.wav)\n"
               "  --beside        put each result beside its source\n"
               "  --jobs N        run up to N converters at a time (default: %2, the number\n"
               "                  of cores here)\n"
               "  -h, --help      show this help and end\n"
               "  --              end of options: what follows are files, even if they begin\n"
               "                  with \"-\"\n"
               "\n"
               "One of --output and --beside is needed. A result is never written over a file\n"
               "given to convert, nor over another result of the same run: the later file is\n"
               "left alone and named.\n"
               "\n"
               "Progress goes to standard error, the summary to standard output. Ctrl+C stops\n"
               "at once: the converters end, unfinished results are removed, finished ones stay.\n"
               "\n"
               "Exit status: 0 when every file was converted, 1 when some were not, 2 when the\n"
               "command line or the output folder is wrong.\n")
        .arg(formats)
        .arg(QThread::idealThreadCount());
}

ConversionRequest::Parsed ConversionRequest::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // A word after a single dash is read as one long option, so -format works as --format does
    // rather than as the letters f, o, r and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption convert(QStringLiteral("convert"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("name"),
                                    QStringLiteral("pcm16"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("dir"));
    const QCommandLineOption beside(QStringLiteral("beside"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QString(), QStringLiteral("n"));
    parser.addOptions({convert, helpOption, format, output, beside, jobs});
    // Unknown options, and an option that is missing its value, end here, before --help is looked
    // at.
    if (!parser.parse(arguments)) {
        return wrong(parser.errorText());
    }
    // Help comes before every later check, so "--help" alone, with no paths and no --output, still
    // ends with status 0.
    if (parser.isSet(helpOption)) {
        return {std::nullopt, help(), 0};
    }
    ConversionRequest request;
    const std::optional<WavFormat> named = wavFormatNamed(parser.value(format));
    if (!named) {
        return wrong(QStringLiteral("there is no format \"%1\"; the formats are %2")
                         .arg(parser.value(format), formatKeys()));
    }
    request.format = *named;
    // Having both set, or neither set, is refused; exactly one of them must be given.
    if (parser.isSet(output) == parser.isSet(beside)) {
        return wrong(QStringLiteral("say where the results go: --output DIR or --beside, one of "
                                    "them"));
    }
    if (parser.isSet(output)) {
        const QFileInfo folder(parser.value(output));
        if (!folder.isDir()) {
            return wrong(
                QStringLiteral("the output folder %1 does not exist").arg(parser.value(output)));
        }
        // The folder is stored as an absolute path, so a relative DIR is resolved against the
        // current folder at parse time.
        request.outputFolder = folder.absoluteFilePath();
    }
    request.jobs = QThread::idealThreadCount();
    if (parser.isSet(jobs)) {
        bool number = false;
        // toInt() fails on anything but a whole number, such as "4x" or "2.5", and "0" or "-1" is
        // refused by the bound check.
        request.jobs = parser.value(jobs).toInt(&number);
        if (!number || request.jobs < 1) {
            return wrong(QStringLiteral("--jobs takes a whole number of at least 1, not \"%1\"")
                             .arg(parser.value(jobs)));
        }
    }
    // These are the arguments left after the options, including everything after "--", even a name
    // that starts with "-".
    request.paths = parser.positionalArguments();
    if (request.paths.isEmpty()) {
        return wrong(QStringLiteral("no files or folders to convert"));
    }
    return {request, QString(), 0};
}
