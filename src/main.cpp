#include "app/applicationservice.h"
#include "app/commandline.h"
#include "app/form1.h"
#include "app/programfolder.h"
#include "app/qtdialogs.h"
#include "cli/convertcommand.h"
#include "common/freedmemory.h"
#include "common/terminationsignals.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Converting from the command line needs no display: decided before anything of the window.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--convert") == 0) {
            return runConvertCommand(argc, argv);
        }
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLine commandLine = CommandLine::parse(arguments);
    if (commandLine.endsHere()) {
        std::fputs(commandLine.output().toLocal8Bit().constData(),
                   commandLine.outputIsError() ? stderr : stdout);
        return commandLine.exitCode();
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("Corvane is a desktop program, and there is no display here (neither DISPLAY "
                   "nor WAYLAND_DISPLAY is set).\nStart it from a graphical session.\n",
                   stderr);
        return 1;
    }
    mergeFreedMemoryAsItGoes();
    // Qt reads its own options ("-platform", "-display") wherever they stand: after "--" they
    // are names of files, so Qt is not shown them.
    int qtArgc = 0;
    while (qtArgc < argc && std::strcmp(argv[qtArgc], "--") != 0) {
        ++qtArgc;
    }
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    // Docks and task bars match the window to its launcher by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.corvane.Corvane"));

    ApplicationService service;
    if (service.claim() == ApplicationService::Claim::HeldByAnother &&
        ApplicationService::handOver(commandLine.paths())) {
        return 0;
    }

    QtDialogs dialogs;
    Form1 form(dialogs, programFolder(QApplication::applicationDirPath()));
    dialogs.setOwner(&form);
    // A logout, `kill` or Ctrl+C ends the program as closing its window does: the converter
    // stopped and its unfinished result removed. Boxes still open are left too.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &form, [&form] {
        form.close();
        QCoreApplication::exit(0);
    });
    service.deliverTo(form);
    form.Form_Load();
    form.show();
    // Files and folders handed over by the desktop.
    form.addStartingPaths(commandLine.paths());
    // Closed while a folder given at the start was still being walked.
    if (!form.isVisible()) {
        return 0;
    }
    return QApplication::exec();
}
