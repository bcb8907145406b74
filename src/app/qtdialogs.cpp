#include "qtdialogs.h"

#include "common/failure.h"
#include "common/folderpicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The selection as the open-file buffer holds it: one path, or the folder and the names
// separated by NUL characters, followed by a closing NUL pair.
QString selectionBuffer(const QStringList &files)
{
    if (files.size() == 1) {
        return QDir::toNativeSeparators(files.first());
    }
    QStringList parts{QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath())};
    for (const QString &file : files) {
        parts << QFileInfo(file).fileName();
    }
    return parts.join(QChar(0));
}

} // namespace

void QtDialogs::setOwner(QWidget *owner)
{
    m_owner = owner;
}

void QtDialogs::message(const QString &title, const QString &text, Icon icon)
{
    // The texts break lines with bare carriage returns too, which a label would not show.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, title,
                    shown, QMessageBox::Ok, m_owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString QtDialogs::openFiles(const OpenFileRequest &request)
{
    QFileDialog dialog(m_owner, request.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(request.filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    const QString buffer = selectionBuffer(dialog.selectedFiles());
    if (buffer.size() + 2 > OpenFileRequest::kBufferSize) {
        throw Failure(QStringLiteral("The buffer for the file names is too small."),
                      OpenFileRequest::kBufferTooSmall);
    }
    return buffer;
}

QString QtDialogs::chooseFolder(const QString &title, const QString &startFolder)
{
    return ::chooseFolder(m_owner, title, startFolder);
}
