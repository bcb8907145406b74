#include "qtdialogs.h"

#include "common/failure.h"
#include "folderpicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// The folder that holds every one of the files, however deep.
QString commonFolder(const QStringList &files)
{
    QString folder = QFileInfo(files.first()).absolutePath();
    for (const QString &file : files) {
        while (!QDir(folder).isRoot() &&
               !QFileInfo(file).absoluteFilePath().startsWith(folder + QLatin1Char('/'))) {
            folder = QFileInfo(folder).absolutePath();
        }
    }
    return folder;
}

// The selection as the open-file buffer holds it: one path, or the folder and the names
// separated by NUL characters. Paths typed into the dialog may come from several folders: the
// folder is then the one they share, and each name is the path below it.
QString selectionBuffer(const QStringList &files)
{
    if (files.size() == 1) {
        return QDir::toNativeSeparators(files.first());
    }
    const QDir folder(commonFolder(files));
    QStringList parts{QDir::toNativeSeparators(folder.path())};
    for (const QString &file : files) {
        parts << QDir::toNativeSeparators(folder.relativeFilePath(file));
    }
    return parts.join(QChar(0));
}

// The texts break lines with bare carriage returns too, which a label would not show.
QString shownText(const QString &text)
{
    QString shown = text;
    return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Each line as a paragraph whose wrapped continuations are indented by four characters of the
// font, so that the rest of a long entry does not read as an entry of its own. Every line is
// escaped: a file named "<b>" is shown as it is named.
QString hangingParagraphs(const QString &text, const QFontMetrics &metrics)
{
    const int indent = 4 * metrics.averageCharWidth();
    QString html;
    for (const QString &line : shownText(text).split(QLatin1Char('\n'))) {
        html += line.isEmpty()
                    ? QStringLiteral("<p style=\"-qt-paragraph-type:empty; margin:0\"><br/></p>")
                    : QStringLiteral("<p style=\"margin:0; margin-left:%1px; text-indent:-%1px; "
                                     "white-space:pre-wrap\">%2</p>")
                          .arg(indent)
                          .arg(line.toHtmlEscaped());
    }
    return html;
}

} // namespace

void QtDialogs::setOwner(QWidget *owner)
{
    m_owner = owner;
}

void QtDialogs::message(const QString &title, const QString &text, Icon icon)
{
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, title,
                    shownText(text), QMessageBox::Ok, m_owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtDialogs::messageWithDetails(const QString &title, const QString &text,
                                   const QString &details)
{
    QMessageBox box(QMessageBox::NoIcon, title, QString(), QMessageBox::Ok, m_owner);
    box.setTextFormat(Qt::RichText);
    box.setText(hangingParagraphs(text, box.fontMetrics()));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setDetailedText(details);
    box.exec();
}

bool QtDialogs::question(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, shownText(text), QMessageBox::Yes | QMessageBox::No,
                    m_owner);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::input(const QString &title, const QString &prompt, const QString &defaultAnswer)
{
    QInputDialog dialog(m_owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(shownText(prompt));
    dialog.setTextValue(defaultAnswer);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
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
                      FailureNumber::BufferTooSmall);
    }
    return buffer;
}

QString QtDialogs::chooseFolder(const QString &title, const QString &startFolder)
{
    return ::chooseFolder(m_owner, title, startFolder);
}
