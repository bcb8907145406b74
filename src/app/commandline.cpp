/*
 * Parses the command line with QCommandLineParser into a CommandLine value, which ends up as one
 * of four kinds: a parse error, the help text, the version text, or the positional paths to add.
 * The three answers that end the program set m_endsHere and the text to print, and only a parse
 * error sets a nonzero exit code, 2. Qt's own options are declared but hidden from the help, so
 * that the parser accepts them instead of failing, and their values are never read here. Help is
 * checked before version, so when both are given only the help is printed.
 */
#include "commandline.h"

#include "common/convertersandbox.h"
#include "core/converter.h"

#include "shell/buildsettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// The options QApplication takes for itself, each with its value or without.
const char *const kQtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                           "platformtheme",   "plugin",
                                           "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle",    "style",
                                           "stylesheet",      "display",
                                           "geometry",        "title",
                                           "session",         "widgetcount",
                                           "qmljsdebugger"};
// Options that take no value, so that "-sync" does not consume the argument after it.
const char *const kQtOptionsAlone[] = {"reverse", "nograb", "dograb", "sync"};

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts batches of AIFF audio files into WAV files."));
    // In this mode "-style" is read as the long option "style", as Qt itself takes it, and not as
    // the letters s, t, y, l and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version and ends."));
    // Taken before this parser sees the command line; here only for the help.
    const QCommandLineOption convert(
        QStringLiteral("convert"),
        QStringLiteral("Converts the files and folders without a window: see \"corvane "
                       "--convert --help\"."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(convert);
    for (const char *name : kQtOptionsWithValue) {
        // Declared with a value, so that "-style fusion" consumes "fusion" instead of leaving it
        // behind as a path to add.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : kQtOptionsAlone) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("paths"),
                                 QStringLiteral("AIFF files, and folders whose files to add."),
                                 QStringLiteral("[paths...]"));

    CommandLine commandLine;
    const QString program = QStringLiteral("corvane");
    // An unknown option or a missing value makes parse fail; exit code 2 marks a usage error, and
    // outputIsError turns true because the code is nonzero.
    if (!parser.parse(arguments)) {
        commandLine.m_endsHere = true;
        commandLine.m_exitCode = 2;
        commandLine.m_output =
            QStringLiteral("%1: %2\nTry \"%1 --help\".\n").arg(program, parser.errorText());
        return commandLine;
    }
    if (parser.isSet(help)) {
        commandLine.m_endsHere = true;
        // Without an application object the usage line has no program name of its own.
        commandLine.m_output =
            parser.helpText().replace(QStringLiteral("<executable_name>"), program);
        return commandLine;
    }
    if (parser.isSet(version)) {
        commandLine.m_endsHere = true;
        // Which converter runs and which confinement it gets here, so that a user can check it.
        const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        commandLine.m_output = QStringLiteral("Corvane %1\n%2\n%3\n")
                                   .arg(QStringLiteral(CORVANE_VERSION),
                                        Converter::find(folder).description(),
                                        ConverterSandbox::description());
        return commandLine;
    }
    // Reached only when neither help nor version was asked: m_endsHere stays false and m_exitCode
    // 0.
    commandLine.m_paths = parser.positionalArguments();
    return commandLine;
}
