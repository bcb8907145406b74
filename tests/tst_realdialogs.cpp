// The real Qt dialogs, opened from the buttons of the real window on the X server of the test
// run, and answered by typing into them.
#include "app/form1.h"
#include "app/qtdialogs.h"
#include "filelist/filelistview.h"
#include "testsettings.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Once the next modal dialog is up, types the text into its file name box and presses Enter.
void typeIntoNextFileDialog(const QString &text, bool *typed)
{
    QTimer::singleShot(50, [text, typed] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            typeIntoNextFileDialog(text, typed);
            return;
        }
        auto *nameBox = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        nameBox->clear();
        QTest::keyClicks(nameBox, text);
        QTest::keyClick(nameBox, Qt::Key_Return);
        *typed = true;
    });
}

// The window as the program starts it, with the dialogs a user sees.
struct RealForm {
    QtDialogs dialogs;
    Form1 form{dialogs, QStringLiteral(CORVANE_DATA_FOLDER)};

    RealForm()
    {
        dialogs.setOwner(&form);
        form.Form_Load();
        form.show();
    }

    // Presses the button and answers the dialog it opens by typing the text.
    bool answerDialogOf(const char *button, const QString &text)
    {
        bool typed = false;
        typeIntoNextFileDialog(text, &typed);
        QTest::mouseClick(form.findChild<QPushButton *>(QString::fromLatin1(button)),
                          Qt::LeftButton);
        return typed;
    }
};

} // namespace

class RealDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSettings::clear(); }

    void typedFileBecomesRow();
    void typedFolderBecomesOutputFolder();

private:
    QTemporaryDir m_folder;
};

void RealDialogsTest::typedFileBecomesRow()
{
    const QString path = m_folder.filePath(QStringLiteral("typed song.aiff"));
    QFile(path).open(QIODevice::WriteOnly);

    RealForm real;
    QVERIFY(QTest::qWaitForWindowExposed(&real.form));
    QVERIFY(real.answerDialogOf("PushButton1", path));

    const auto *list = real.form.findChild<FileListView *>(QStringLiteral("ListView1"));
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->rowText(1), path);
}

void RealDialogsTest::typedFolderBecomesOutputFolder()
{
    RealForm real;
    QVERIFY(QTest::qWaitForWindowExposed(&real.form));
    QVERIFY(real.answerDialogOf("PushButton7", m_folder.path()));
    QCOMPARE(real.form.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(),
             m_folder.path() + QLatin1Char('/'));
    QCOMPARE(TestSettings::read(QStringLiteral("LastFolderDot")), m_folder.path());
}

QTEST_MAIN(RealDialogsTest)
#include "tst_realdialogs.moc"
