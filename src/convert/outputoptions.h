#pragma once

#include <QObject>
#include <QString>

class Dialogs;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

// The format list, the output folder box and the two save options: every change is stored at
// once, and a value set by the program raises the same handler as a user's change.
class OutputOptions final : public QObject {
    Q_OBJECT

public:
    struct Controls {
        QComboBox *combo1;
        QWidget *frame1;
        QLineEdit *text1;
        QRadioButton *option1;
        QRadioButton *option2;
    };

    OutputOptions(const Controls &controls, Dialogs &dialogs, QObject *parent = nullptr);

    void addFormatEntry(const QString &entry);
    void selectFormat(int index);
    void setOutputFolder(const QString &folder);
    void setOption1(bool on);
    void setOption2(bool on);
    void enableFolderChoice(bool enabled);

    bool saveToFolder() const;
    bool saveBesideSource() const;
    QString outputFolder() const;
    QString formatEntry() const;

    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void Combo1_Click();
    void PushButton7_Click();

private:
    void setOption(QRadioButton *option, bool on);
    void storeOptions();

    Controls m_controls;
    Dialogs &m_dialogs;
    QButtonGroup *m_saveOptions;
    QString m_browseFolder;
};
