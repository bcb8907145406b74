#pragma once

#include "outcome.h"

#include <QString>
#include <QStringList>

#include <functional>

// What one converter may use, set from its source's size: far above what converting a real file
// needs, so that only a file that makes the converter grow or loop without end meets them.
struct ConverterLimits {
    quint64 memoryBytes = 0;
    quint64 cpuSeconds = 0;
    quint64 resultBytes = 0;

    static ConverterLimits forSource(qint64 sourceBytes);
    // As corvane-keeper takes them: "MEMORY,CPU,RESULT".
    QString keeperArgument() const;
};

// Confines one converter, from before its program starts, to what converting one file needs: it
// reads its source (through the descriptor Corvane holds, so it reads the very file Corvane
// checked), the system's read-only folders and its own folder, and writes only its temporary
// result and /dev/null; it makes no socket, reaches no terminal, changes no file's metadata,
// signals no process outside its sandbox, and gains no privileges. Every system call outside the
// short list a converter needs is refused. A file that takes the converter over then acts with
// none of the user's rights to read or change their files.
//
// Built with the kernel's own unprivileged mechanisms, Landlock and seccomp, each as far as this
// kernel offers it; what the kernel offers must be applied whole, or the converter does not run.
class ConverterSandbox final {
public:
    // sourceDescriptor: the open source, -1 where there is none.
    ConverterSandbox(const QString &writableFile, int sourceDescriptor,
                     const ConverterLimits &limits);
    ~ConverterSandbox();
    ConverterSandbox(const ConverterSandbox &) = delete;
    ConverterSandbox &operator=(const ConverterSandbox &) = delete;

    // Done when the sandbox this system offers was made, else why not. The converter must not
    // run without it.
    const Outcome<> &made() const { return m_made; }
    // The one file the converter writes: its output.
    QString writableFile() const { return m_writableFile; }

    // What corvane-keeper is given to confine its converter: the Landlock ruleset and the file of
    // the seccomp programs, each "-" where this system has none, and the limits.
    QStringList keeperArguments() const;
    // To be run in the keeper's process between its start and its program: it inherits the
    // ruleset, the filter and the source.
    std::function<void()> childSetup() const;

    // What this system gives converters, in a line: each layer it gives and each it lacks.
    static QString description();

private:
    QString m_writableFile;
    int m_ruleset = -1;
    int m_source = -1;
    ConverterLimits m_limits;
    Outcome<> m_made = Outcome<>::done();
};
