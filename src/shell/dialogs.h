#pragma once

#include <QString>

// Every dialog the program shows goes through here, so that tests can answer them in advance
// and read back what was shown.
class Dialogs {
public:
    enum class Icon { None, Warning };

    virtual ~Dialogs() = default;

    // A modal box with an OK button only.
    virtual void message(const QString &title, const QString &text, Icon icon) = 0;
    // The same box, no icon, with a longer text the user may open, select and copy.
    virtual void messageWithDetails(const QString &title, const QString &text,
                                    const QString &details) = 0;

    // A modal box with Yes and No buttons and no icon: true for Yes.
    virtual bool question(const QString &title, const QString &text) = 0;

    // The input box with OK and Cancel: the answer, or "" on cancel.
    virtual QString input(const QString &title, const QString &prompt,
                          const QString &defaultAnswer) = 0;

    // The multi-select open-file dialog. The selection comes back as one full path, or as the
    // folder followed by the names, the parts separated by NUL characters; "" on cancel. A
    // selection longer than the buffer fails with FailureNumber::BufferTooSmall.
    struct OpenFileRequest {
        static constexpr int kBufferSize = 30000;
        QString title;
        QString filter; // "label (pattern)"
    };
    virtual QString openFiles(const OpenFileRequest &request) = 0;

    // The folder picker: the chosen folder, or "" on cancel.
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
};
