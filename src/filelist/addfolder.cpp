/*
 * Handles the "Add All" button by asking two questions in order. First it asks for a file
 * extension, preset with the last one stored, and then for a folder, starting from the last folder
 * stored. It then adds every matching file of that folder's tree with the pointer shown busy.
 * Either question answered with nothing ends the handler before anything is added.
 */
#include "addfolder.h"

#include "filelist/scan/treeadder.h"

#include "shell/dialogs.h"
#include "shell/errortrap.h"
#include "shell/pointerstates.h"
#include "shell/settingkeys.h"
#include "shell/settingsstore.h"

AddFolder::AddFolder(TreeAdder &tree, Dialogs &dialogs, PointerStates &pointer)
    : m_tree(tree)
    , m_dialogs(dialogs)
    , m_pointer(pointer)
{
}

void AddFolder::PushButton3_Click(const QString &applicationTitle)
{
    ErrorTrap trap(m_dialogs, formHandlerLocation(QStringLiteral("PushButton3_Click")));
    QString answer;
    trap.step(100, [&] {
        const QString preset =
            SettingsStore::readSetting(SettingKey::Extension, QStringLiteral("aiff"));
        answer = m_dialogs.input(applicationTitle,
                                 QStringLiteral("Enter file extension to load:\r\r(* for all "
                                                "files, txt for all txt files, doc for all doc "
                                                "files, etc.)"),
                                 preset);
        // Kept as typed, even if the folder question is then cancelled.
        if (!answer.isEmpty()) {
            SettingsStore::writeSetting(SettingKey::Extension, answer);
        }
    });
    // An empty answer stops here, so the folder question is never asked and no extension is
    // stored.
    if (answer.isEmpty()) {
        return;
    }
    QString folder;
    trap.step(104, [&] {
        folder =
            m_dialogs.chooseFolder(QStringLiteral("Please select folder:"),
                                   SettingsStore::readSetting(SettingKey::LastFolder, QString()));
    });
    if (folder.isEmpty()) {
        return;
    }
    // The folder is stored only once one is chosen, so a cancelled choice keeps the previous one
    // as the next starting point.
    trap.step(108, [&] { SettingsStore::writeSetting(SettingKey::LastFolder, folder); });
    trap.step(116, [&] { m_pointer.showBusy(); });
    // "*" asks for every file: "*.*".
    m_tree.addFolderTree(folder, QStringLiteral("*.") + answer, trap);
    trap.step(140, [&] { m_pointer.showDefault(); });
}
