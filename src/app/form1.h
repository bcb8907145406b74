/*
 * Declares the main window, which is built from a Dialogs implementation, the program's data
 * folder and collaborators that can be replaced, and keeps pointers to its controls and to the
 * helpers that add files, choose output options and run conversions. The helpers held by
 * unique_ptr are destroyed with the window. Every other pointer starts null until it is set.
 */
#pragma once

#include "makersite.h"
#include "shell/urlopener.h"

#include <QWidget>

#include <chrono>
#include <memory>

class AddFiles;
class AddFolder;
class ConversionRun;
class Dialogs;
class DropFiles;
class FileListView;
class TreeAdder;
class OutputOptions;
class PointerStates;
class SampleFiles;
class ProgressBar;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The main window: it owns every control and runs the start-up sequence.
class Form1 final : public QWidget {
    Q_OBJECT

public:
    // Each argument after programFolder has a default. The default MakerSite draws at random and
    // opens on the desktop, and the converter tick is 100 ms.
    Form1(Dialogs &dialogs, QString programFolder, MakerSite makerSite = MakerSite(),
          UrlOpener openFolder = openOnDesktop,
          std::chrono::milliseconds converterTick = std::chrono::milliseconds(100),
          QWidget *parent = nullptr);
    // Declared out of line because the unique_ptr members point to types that are only
    // forward-declared here, and their deleters need the complete types where the destructor is
    // defined.
    ~Form1() override;

    void Form_Load();
    void PushButton4_Click();
    // Files and folders the program was started with ("Open With", a drop on the launcher):
    // added as a drop adds them.
    void addStartingPaths(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void orderTabs();
    void watchPointer();
    void applyAppearance();
    void setApplicationTitle();
    void centreOnScreen();

    // A reference: the Dialogs passed in must outlive the window.
    Dialogs &m_dialogs;
    QString m_programFolder;
    MakerSite m_makerSite;
    QString m_applicationTitle;

    QGroupBox *m_frame2 = nullptr;
    QComboBox *m_combo1 = nullptr;
    QGroupBox *m_frame5 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_pushButton7 = nullptr;
    QRadioButton *m_option2 = nullptr;
    QRadioButton *m_option1 = nullptr;
    FileListView *m_listView1 = nullptr;
    QPushButton *m_command1 = nullptr;
    ProgressBar *m_progressBar1 = nullptr;
    QPushButton *m_pushButton1 = nullptr;
    QPushButton *m_pushButton3 = nullptr;
    QPushButton *m_pushButton2 = nullptr;
    QPushButton *m_pushButton4 = nullptr;
    QPushButton *m_pushButton5 = nullptr;

    PointerStates *m_pointer = nullptr;
    OutputOptions *m_outputOptions = nullptr;
    std::unique_ptr<AddFiles> m_addFiles;
    TreeAdder *m_folderTree = nullptr;
    std::unique_ptr<AddFolder> m_addFolder;
    std::unique_ptr<DropFiles> m_dropFiles;
    std::unique_ptr<SampleFiles> m_sampleFiles;
    ConversionRun *m_conversionRun = nullptr;
};
