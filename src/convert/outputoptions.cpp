/*
 * Ties the format list, the output folder box and the two save options to stored settings. User
 * changes arrive through signals, wrapped in untrapped, and reach the Click and Change handlers.
 * The program's setters block the control's signal, set the value and call the same handler
 * themselves, so every change is written once. The option handlers also enable the folder frame
 * only while saving to a folder is on.
 */
#include "outputoptions.h"

#include "common/failure.h"
#include "common/pathhelpers.h"
#include "common/textconversion.h"
#include "shell/dialogs.h"
#include "shell/errortrap.h"
#include "shell/settingkeys.h"
#include "shell/settingsstore.h"
#include "shell/untrapped.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

OutputOptions::OutputOptions(const Controls &controls, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_dialogs(dialogs)
    , m_saveOptions(new QButtonGroup(this))
{
    // In one group the two radio buttons are exclusive, so turning one on turns the other off.
    m_saveOptions->addButton(m_controls.option1);
    m_saveOptions->addButton(m_controls.option2);

    // The program's own changes call the handlers directly, so that a failure counts against
    // the step that made the change. The folder box is stored whatever changes it: typing,
    // pasting, or another program.
    connect(m_controls.combo1, &QComboBox::activated, this,
            [this] { untrapped(m_dialogs, [this] { Combo1_Click(); }); });
    // textChanged also fires for the program's own changes, so setOutputFolder blocks it and calls
    // Text1_Change itself, storing the text once.
    connect(m_controls.text1, &QLineEdit::textChanged, this,
            [this] { untrapped(m_dialogs, [this] { Text1_Change(); }); });
    connect(m_controls.option1, &QRadioButton::clicked, this,
            [this] { untrapped(m_dialogs, [this] { Option1_Click(); }); });
    connect(m_controls.option2, &QRadioButton::clicked, this,
            [this] { untrapped(m_dialogs, [this] { Option2_Click(); }); });
}

void OutputOptions::addFormatEntry(const QString &entry)
{
    // A drop-down list starts with no entry picked; Qt would pick the first one it gets.
    const QSignalBlocker blocker(m_controls.combo1);
    m_controls.combo1->addItem(entry);
    // Called after every entry, so adding one never leaves an entry picked.
    m_controls.combo1->setCurrentIndex(-1);
}

void OutputOptions::selectFormat(int index)
{
    // -1 is allowed and clears the choice. With three entries, 3 or -2 fail with "Invalid property
    // value".
    if (index < -1 || index >= m_controls.combo1->count()) {
        throw Failure(QStringLiteral("Invalid property value"),
                      FailureNumber::InvalidPropertyValue);
    }
    {
        const QSignalBlocker blocker(m_controls.combo1);
        m_controls.combo1->setCurrentIndex(index);
    }
    // Clearing the choice stores nothing, so the stored format stays as it was.
    if (index >= 0) {
        Combo1_Click();
    }
}

void OutputOptions::setOutputFolder(const QString &folder)
{
    {
        const QSignalBlocker blocker(m_controls.text1);
        m_controls.text1->setText(folder);
    }
    Text1_Change();
}

void OutputOptions::setOption1(bool on)
{
    setOption(m_controls.option1, on);
    // Turning an option off stores nothing; only turning one on calls its handler.
    if (on) {
        Option1_Click();
    }
}

void OutputOptions::setOption2(bool on)
{
    setOption(m_controls.option2, on);
    if (on) {
        Option2_Click();
    }
}

void OutputOptions::enableFolderChoice(bool enabled)
{
    m_controls.frame1->setEnabled(enabled);
}

bool OutputOptions::saveToFolder() const
{
    return m_controls.option1->isChecked();
}

bool OutputOptions::saveBesideSource() const
{
    return m_controls.option2->isChecked();
}

QString OutputOptions::outputFolder() const
{
    return m_controls.text1->text();
}

QString OutputOptions::formatEntry() const
{
    return m_controls.combo1->currentText();
}

void OutputOptions::Option1_Click()
{
    storeOptions();
}

void OutputOptions::Option2_Click()
{
    storeOptions();
}

void OutputOptions::Text1_Change()
{
    SettingsStore::writeSetting(SettingKey::OutputFolder, m_controls.text1->text());
}

void OutputOptions::Combo1_Click()
{
    SettingsStore::writeSetting(SettingKey::Kbps, m_controls.combo1->currentText());
    // Both the entry's text and its position are stored; the position is -1 when no entry is
    // picked.
    SettingsStore::writeSetting(SettingKey::Combo1,
                                QString::number(m_controls.combo1->currentIndex()));
}

void OutputOptions::PushButton7_Click()
{
    ErrorTrap trap(m_dialogs, formHandlerLocation(QStringLiteral("PushButton7_Click")));
    QString folder;
    trap.step(100, [&] {
        // The chooser opens at the folder last chosen with it.
        m_browseFolder = SettingsStore::readSetting(SettingKey::LastFolderDot, QString());
        folder = m_dialogs.chooseFolder(QStringLiteral("Please select folder:"), m_browseFolder);
    });
    // An empty answer, as when the chooser is cancelled, changes nothing.
    if (folder.isEmpty()) {
        return;
    }
    trap.step(104, [&] {
        m_browseFolder = folder;
        SettingsStore::writeSetting(SettingKey::LastFolderDot, folder);
    });
    // The stored folder always ends in a separator: "/music" is set as "/music/", and "/music/" as
    // it is.
    if (trap.test(106, [&] { return !folder.endsWith(separator()); })) {
        trap.step(108, [&] { setOutputFolder(folder + separator()); });
    } else {
        trap.step(110, [&] { setOutputFolder(folder); });
    }
}

void OutputOptions::setOption(QRadioButton *option, bool on)
{
    // An exclusive group refuses to leave no option on, which a stored pair of "False" asks for.
    m_saveOptions->setExclusive(on);
    option->setChecked(on);
    m_saveOptions->setExclusive(true);
}

void OutputOptions::storeOptions()
{
    SettingsStore::writeSetting(SettingKey::Option1, truthText(m_controls.option1->isChecked()));
    SettingsStore::writeSetting(SettingKey::Option2, truthText(m_controls.option2->isChecked()));
    // The folder choice is usable only while saving to a folder is on.
    enableFolderChoice(m_controls.option1->isChecked());
}
