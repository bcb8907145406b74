#pragma once

#include <QString>
#include <QStringList>

// What the program was asked on its command line, read before any window exists, so that
// "--help" and "--version" answer without a display (over SSH, say). Files and folders to add
// are the rest; "--" ends the options, so that a file whose name begins with "-" can be given.
// The options of Qt itself ("-platform", "-style", ...) are let through to Qt.
class CommandLine final {
public:
    static CommandLine parse(const QStringList &arguments);

    // True when the program is to print what output() holds and end with exitCode().
    bool endsHere() const { return m_endsHere; }
    QString output() const { return m_output; }
    bool outputIsError() const { return m_exitCode != 0; }
    int exitCode() const { return m_exitCode; }
    QStringList paths() const { return m_paths; }

private:
    bool m_endsHere = false;
    QString m_output;
    int m_exitCode = 0;
    QStringList m_paths;
};
