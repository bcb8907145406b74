#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Corvane's side of corvane-keeper, the small program that runs each converter and keeps it and
// everything it starts together, ending all of it together: when the converter ends, when it is
// to be stopped (the keeper is sent SIGTERM), and when Corvane ends, even killed. So a converter
// that is a script starting the real one in a session of its own (setsid) leaves nothing running
// that goes on writing. See common/keeper/main.cpp.
class ProcessFamily final {
public:
    // The keeper beside the program (a build tree, a portable copy), else where it is installed.
    static QString keeperPath(const QString &executableFolder);
    // To be run in the keeper's process between its start and its program: it is put in a group
    // of its own and ends with this process. It makes system calls only, as a child of a program
    // with threads must.
    static std::function<void()> childSetup();
};
