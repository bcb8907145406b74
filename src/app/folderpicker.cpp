#include "folderpicker.h"

#include <QFileDialog>

QString chooseFolder(QWidget *owner, const QString &title, const QString &startFolder)
{
    // Qt's own dialog behaves the same on every desktop, so tests can drive the real one.
    return QFileDialog::getExistingDirectory(
        owner, title, startFolder, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}
