#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Confines one converter, from before its program starts, to what converting one file needs: it
// may read and run anything, but write only its own temporary result and /dev/null; it can make
// no socket, reach nothing over the network, signal no process outside its sandbox, and gain no
// privileges. A file that takes the converter over then acts with none of the user's rights to
// change their files. Built with the kernel's own unprivileged mechanisms, Landlock and seccomp,
// each as far as this kernel offers it; where it offers neither, the converter runs as it would
// without them, so converting never depends on the sandbox.
class ConverterSandbox final {
public:
    // The one file the converter may write and truncate.
    explicit ConverterSandbox(const QString &writableFile);
    ~ConverterSandbox();
    ConverterSandbox(const ConverterSandbox &) = delete;
    ConverterSandbox &operator=(const ConverterSandbox &) = delete;

    // What corvane-keeper is given to confine its converter: the Landlock ruleset and the file of
    // the seccomp program, each "-" where this system has none.
    QStringList keeperArguments() const;
    // To be run in the keeper's process between its start and its program: it inherits both.
    std::function<void()> childSetup() const;

    // What this system gives converters, in a line: "converter sandbox: Landlock 4 + seccomp",
    // or what is not available and why.
    static QString description();

private:
    int m_ruleset = -1;
};
