// The real Qt dialogs, opened from the buttons of the real window on the X server of the test
// run, and answered by entering a path in them.
#include "app/form1.h"
#include "app/qtdialogs.h"
#include "filelist/filelistview.h"
#include "startedform.h"
#include "testsettings.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <functional>

namespace {

constexpr int kAttempts = 200;

// Once the next file dialog is up, acts on it as a user would; tries again a little later while
// the act says it could not yet be done (a completion list took a key, a folder's contents had
// not arrived), and gives up by cancelling rather than hanging the test.
void actOnNextFileDialog(const std::function<bool(QFileDialog *)> &act, int attempt = 0)
{
    QTimer::singleShot(50, [act, attempt] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (attempt >= kAttempts) {
            if (dialog) {
                dialog->reject();
            }
            return;
        }
        if (!dialog || !act(dialog)) {
            actOnNextFileDialog(act, attempt + 1);
        }
    });
}

void pressAccept(QFileDialog *dialog)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    for (QAbstractButton *button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
}

// Enters the text in the file name box and presses the accept button.
void typeIntoNextFileDialog(const QString &text, bool *typed)
{
    actOnNextFileDialog([text, typed](QFileDialog *dialog) {
        auto *nameBox = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Pasted whole: typed key by key, each "/" may make the dialog open that folder while
        // the rest is still arriving.
        nameBox->setText(text);
        if (QCompleter *completer = nameBox->completer()) {
            completer->popup()->hide();
        }
        pressAccept(dialog);
        *typed = !dialog->isVisible();
        return *typed;
    });
}

// Opens the folder, pastes the text into the file name box in one paste from the clipboard, as a
// user pastes names copied elsewhere, and presses Enter.
void pasteIntoNextFileDialog(const QString &folder, const QString &text, bool *pasted)
{
    actOnNextFileDialog([folder, text, pasted](QFileDialog *dialog) {
        if (QDir(dialog->directory()).absolutePath() != folder) {
            dialog->setDirectory(folder);
            return false;
        }
        auto *nameBox = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        nameBox->setFocus();
        nameBox->clear();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(nameBox, Qt::Key_V, Qt::ControlModifier);
        QTest::qWait(200);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        *pasted = !dialog->isVisible();
        if (!*pasted) {
            dialog->reject();
        }
        return true;
    });
}

// Opens the folder, clicks each named file with Ctrl held, as a user picks several files, and
// presses the accept button. Gives back what the dialog itself says is chosen.
void ctrlClickInNextFileDialog(const QString &folder, const QStringList &names, QStringList *chosen)
{
    actOnNextFileDialog([folder, names, chosen](QFileDialog *dialog) {
        if (QDir(dialog->directory()).absolutePath() != folder) {
            dialog->setDirectory(folder);
        }
        auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        QList<QModelIndex> files;
        for (const QString &name : names) {
            const QModelIndexList found = view->model()->match(
                view->rootIndex().isValid() ? view->model()->index(0, 0, view->rootIndex())
                                            : QModelIndex(),
                Qt::DisplayRole, name, 1, Qt::MatchExactly);
            if (!found.isEmpty()) {
                files << found.first();
            }
        }
        // The folder's contents arrive a little after it is opened.
        if (files.size() != names.size()) {
            return false;
        }
        for (const QModelIndex &file : std::as_const(files)) {
            view->scrollTo(file);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view->visualRect(file).center());
        }
        *chosen = dialog->selectedFiles();
        pressAccept(dialog);
        return true;
    });
}

// Once the next message box is up, reads it and closes it.
void onNextMessageBox(const std::function<void(QMessageBox *)> &read, int attempt = 0)
{
    QTimer::singleShot(50, [read, attempt] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            read(box);
            box->accept();
        } else if (attempt < kAttempts) {
            onNextMessageBox(read, attempt + 1);
        }
    });
}

// Once the next message box is up, keeps its text and closes it.
void closeNextMessageBox(QString *text)
{
    onNextMessageBox([text](QMessageBox *box) { *text = box->text(); });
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

    // Presses the button and answers the dialog it opens with the text.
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
    void typedPathsFromTwoFoldersKeepTheirFolders();
    void ctrlClickPicksEveryFile();
    void pastedNamesBecomeRows_data();
    void pastedNamesBecomeRows();
    void selectionLimit_data();
    void selectionLimit();
    void wrappedEntriesAreIndented();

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

void RealDialogsTest::typedPathsFromTwoFoldersKeepTheirFolders()
{
    QDir(m_folder.path()).mkpath(QStringLiteral("d1"));
    QDir(m_folder.path()).mkpath(QStringLiteral("d2/deeper"));
    const QString first = m_folder.filePath(QStringLiteral("d1/a.aif"));
    const QString second = m_folder.filePath(QStringLiteral("d2/deeper/b.aif"));
    QFile(first).open(QIODevice::WriteOnly);
    QFile(second).open(QIODevice::WriteOnly);

    RealForm real;
    QVERIFY(QTest::qWaitForWindowExposed(&real.form));
    QVERIFY(real.answerDialogOf("PushButton1", QStringLiteral("\"%1\" \"%2\"").arg(first, second)));

    const auto *list = real.form.findChild<FileListView *>(QStringLiteral("ListView1"));
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->rowText(1), first);
    QCOMPARE(list->rowText(2), second);
}

void RealDialogsTest::ctrlClickPicksEveryFile()
{
    const QString folder = m_folder.filePath(QStringLiteral("picked"));
    QDir().mkpath(folder);
    const QStringList names{"c.aif", "a.aif", "b.aiff"};
    for (const QString &name : names) {
        QFile(folder + QLatin1Char('/') + name).open(QIODevice::WriteOnly);
    }

    RealForm real;
    QVERIFY(QTest::qWaitForWindowExposed(&real.form));
    QStringList chosen;
    ctrlClickInNextFileDialog(folder, names, &chosen);
    QTest::mouseClick(real.form.findChild<QPushButton *>(QStringLiteral("PushButton1")),
                      Qt::LeftButton);

    QCOMPARE(chosen.size(), 3);
    const auto *list = real.form.findChild<FileListView *>(QStringLiteral("ListView1"));
    QCOMPARE(rows(*list), chosen);
}

void RealDialogsTest::pastedNamesBecomeRows_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("a name and a name below")
        << "\"x.aif\" \"sub/z.aif\"" << QStringList{"pasted/x.aif", "pasted/sub/z.aif"};
    QTest::newRow("a name and a path from another folder")
        << "\"x.aif\" \"FOLDER/other/y.aif\"" << QStringList{"pasted/x.aif", "other/y.aif"};
}

void RealDialogsTest::pastedNamesBecomeRows()
{
    QFETCH(QString, pasted);
    QFETCH(QStringList, added);
    const QString folder = m_folder.filePath(QStringLiteral("pasted"));
    QDir().mkpath(folder + QStringLiteral("/sub"));
    QDir().mkpath(m_folder.filePath(QStringLiteral("other")));
    for (const char *name : {"pasted/x.aif", "pasted/sub/z.aif", "other/y.aif"}) {
        QFile(m_folder.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    }
    RealForm real;
    QVERIFY(QTest::qWaitForWindowExposed(&real.form));
    bool done = false;
    pasteIntoNextFileDialog(folder, pasted.replace(QStringLiteral("FOLDER"), m_folder.path()),
                            &done);
    QTest::mouseClick(real.form.findChild<QPushButton *>(QStringLiteral("PushButton1")),
                      Qt::LeftButton);
    QVERIFY(done);
    QStringList expected;
    for (const QString &path : std::as_const(added)) {
        expected << m_folder.filePath(path);
    }
    QCOMPARE(rows(*real.form.findChild<FileListView *>(QStringLiteral("ListView1"))), expected);
}

void RealDialogsTest::selectionLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("added");
    QTest::newRow("the longest selection that fits") << 30000 << true;
    QTest::newRow("one character more") << 30001 << false;
}

// A selection is the folder and each name after a separator, and with its two closing
// characters it must fit in 30,000: a longer one is refused with advice, and adds nothing.
void RealDialogsTest::selectionLimit()
{
    QFETCH(int, length);
    QFETCH(bool, added);
    const QString folder = m_folder.filePath(QStringLiteral("many%1").arg(length));
    QVERIFY(QDir().mkpath(folder));
    // Names of about 240 characters, as many as it takes, each one more for the rest.
    const int forNames = length - 2 - int(QDir::toNativeSeparators(folder).size());
    const int count = (forNames + 240) / 241;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const int withSeparator = forNames / count + (i < forNames % count ? 1 : 0);
        const QString start = QStringLiteral("%1-").arg(i, 3, 10, QLatin1Char('0'));
        names << start + QString(withSeparator - 1 - start.size() - 4, QLatin1Char('x')) +
                     QStringLiteral(".aif");
        QVERIFY(QFile(folder + QLatin1Char('/') + names.last()).open(QIODevice::WriteOnly));
    }
    RealForm real;
    QVERIFY(QTest::qWaitForWindowExposed(&real.form));
    bool pasted = false;
    QString message;
    pasteIntoNextFileDialog(
        folder, QLatin1Char('"') + names.join(QStringLiteral("\" \"")) + QLatin1Char('"'), &pasted);
    if (!added) {
        closeNextMessageBox(&message);
    }
    QTest::mouseClick(real.form.findChild<QPushButton *>(QStringLiteral("PushButton1")),
                      Qt::LeftButton);
    QVERIFY(pasted);
    const QStringList rowsAdded =
        rows(*real.form.findChild<FileListView *>(QStringLiteral("ListView1")));
    if (added) {
        QCOMPARE(rowsAdded.size(), count);
        QCOMPARE(rowsAdded.last(), folder + QLatin1Char('/') + names.last());
    } else {
        QCOMPARE(rowsAdded, QStringList());
        QCOMPARE(message, QStringLiteral("You've selected too many files to add.\n\nPlease try "
                                         "adding via the \"Add All\" button."));
    }
}

// A long entry wraps in the end message; its continuation starts further in than any entry does,
// so it cannot be read as the next file. The text shows the names as they are, markup and all.
void RealDialogsTest::wrappedEntriesAreIndented()
{
    const QString entry = QStringLiteral("<b>Tom & Jerry</b>.aif: the file ends before its sound "
                                         "does: 0.5 of 1.0 seconds were converted, and the rest "
                                         "of this line is long enough to wrap in any box");
    const QString text = QStringLiteral("Done.\n\n1 file was not converted:\n") + entry;
    QWidget owner;
    QtDialogs dialogs;
    dialogs.setOwner(&owner);
    QString shown;
    QList<qreal> lineStarts;
    onNextMessageBox([&](QMessageBox *box) {
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setHtml(label->text());
        document.setTextWidth(label->contentsRect().width());
        shown = document.toPlainText();
        document.size(); // lays the text out
        const QTextLayout *layout = document.lastBlock().layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            lineStarts << layout->lineAt(i).x();
        }
        lineStarts << document.firstBlock().layout()->lineAt(0).x();
    });
    dialogs.messageWithDetails(QStringLiteral("Corvane"), text, QString());

    QCOMPARE(shown, text);
    QVERIFY2(lineStarts.size() >= 3, "the entry did not wrap");
    const qreal entryStart = lineStarts.takeLast();
    QCOMPARE(lineStarts.first(), entryStart);
    for (qreal continuation : lineStarts.mid(1)) {
        QVERIFY(continuation > entryStart);
    }
}

QTEST_MAIN(RealDialogsTest)
#include "tst_realdialogs.moc"
