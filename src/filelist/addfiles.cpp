/*
 * Handles the "Add File(s)" button: it asks the open dialog for one or more AIF files and adds one
 * list row per chosen path. Each step runs through the trap under its own number. A too-small
 * dialog buffer becomes a message pointing to "Add All", and the returned text is split on NUL
 * characters into either one whole path or a folder followed by names.
 */
#include "addfiles.h"

#include "filelistview.h"

#include "common/failure.h"
#include "common/pathhelpers.h"
#include "shell/dialogs.h"
#include "shell/errortrap.h"

AddFiles::AddFiles(FileListView &list, Dialogs &dialogs)
    : m_list(list)
    , m_dialogs(dialogs)
{
}

void AddFiles::PushButton1_Click(const QString &applicationTitle)
{
    ErrorTrap trap(m_dialogs, formHandlerLocation(QStringLiteral("PushButton1_Click")));
    QString buffer;
    bool tooManyFiles = false;
    trap.step(100, [&] {
        const Dialogs::OpenFileRequest request{
            QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
            QStringLiteral("AIF File (*.aif*)")};
        try {
            buffer = m_dialogs.openFiles(request);
        } catch (const Failure &failure) {
            // Only the dialog's BufferTooSmall failure is caught here; every other failure is
            // rethrown out of the step.
            if (failure.number() != FailureNumber::BufferTooSmall) {
                throw;
            }
            tooManyFiles = true;
        }
    });
    if (tooManyFiles) {
        m_dialogs.message(applicationTitle,
                          QStringLiteral("You've selected too many files to add.\r\rPlease try "
                                         "adding via the \"Add All\" button."),
                          Dialogs::Icon::None);
        return;
    }
    // An empty buffer adds no row and shows no message.
    if (buffer.isEmpty()) {
        return;
    }
    // One full path, or the folder followed by the chosen names.
    const QStringList parts = buffer.split(QChar(0));
    if (parts.size() == 1) {
        trap.step(102, [&] { m_list.addListRow(parts.first()); });
        return;
    }
    // Part 0 is the folder, so names start at 1: "C:\Music", "a.aif", "b.aif" gives the rows
    // "C:\Music\a.aif" and "C:\Music\b.aif".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // A root folder already ends in its separator; the clean-up drops the doubled one.
        trap.step(104, [&] {
            m_list.addListRow(collapseBackslashes(parts.first() + separator() + parts.at(i)));
        });
    }
}
