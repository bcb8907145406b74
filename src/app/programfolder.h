#pragma once

#include <QString>

// The folder that holds the program's own data files (pointers, skin, samples): the
// executable's own folder in a build tree or a portable copy, else the installed share/corvane.
QString programFolder(const QString &executableFolder);
