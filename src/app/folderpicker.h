#pragma once

#include <QString>

class QWidget;

// A modal folder browser opened at startFolder (or where the dialog chooses when that is empty
// or gone). Returns the chosen folder, without a trailing separator except for the root, or ""
// on cancel.
QString chooseFolder(QWidget *owner, const QString &title, const QString &startFolder);
