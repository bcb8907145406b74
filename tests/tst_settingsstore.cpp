// The settings file when it cannot be written or is damaged, and the folders the program picks
// for itself. Runs as an unprivileged user, so that file modes apply.
#include "aiff.h"
#include "filelist/filelistview.h"
#include "shell/settingsstore.h"
#include "startedform.h"
#include "testsettings.h"
#include "unprivileged.h"
#include "wav.h"
#include "writeseam.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The file the program keeps its choices in, under the folder that XDG_CONFIG_HOME names; the
// tests read and compare its bytes directly.
QString settingsFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tessarine/Tessarine.conf");
}

QString settingsFolder()
{
    return QFileInfo(settingsFile()).absolutePath();
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare alike.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folder first, since a test may have removed it, and truncates any earlier
// contents.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Returns 0 when stat fails, so two missing paths give equal inodes.
ino_t inode(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// The text shown whenever a choice cannot be stored; reason is the part each test varies, either a
// system error text or the program's own wording.
QString cannotSave(const QString &reason)
{
    return QStringLiteral("Corvane cannot save your choices in %1: %2. It works as usual, but "
                          "will not remember them.")
        .arg(settingsFile(), reason);
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unwritableSettingsStillWork_data();
    void unwritableSettingsStillWork();
    void damagedFileIsKeptAside_data();
    void damagedFileIsKeptAside();
    void copyThatCannotBeKeptIsSaid_data();
    void copyThatCannotBeKeptIsSaid();
    void folderBoxStoredWhateverChangesIt();
    void startingLeavesTheFileAsItIs();
    void oddFileKeepsEveryLine_data();
    void oddFileKeepsEveryLine();
    void anotherWindowsChoicesAreSeen();
    void settingsFolderCannotBeCreated();
    void fullDiskKeepsTheFileWhole();
    void choiceNeverWrittenWithoutTheLock();
    void twoWritersAtOnceKeepEveryChoice();
    void ownWriteNeverMakesTheFileTooLarge();
};

// Tests take write permission away from the settings folder or file; this gives the owner's
// permissions back before TestSettings::clear runs.
void SettingsStoreTest::init()
{
    QFile::setPermissions(settingsFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner);
    TestSettings::clear();
}

// Runs init again after each test, so a test that stops midway still leaves the folder and file
// writable for the next one.
void SettingsStoreTest::cleanup()
{
    init();
}

void SettingsStoreTest::unwritableSettingsStillWork_data()
{
    // One row takes write permission from the file itself; the other takes it from its folder,
    // where no new file can be made beside it either.
    QTest::addColumn<bool>("folderReadOnly");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

void SettingsStoreTest::unwritableSettingsStillWork()
{
    QFETCH(bool, folderReadOnly);
    // For a user that file modes do not bind, writes would succeed and the expected message would
    // not appear.
    QVERIFY2(isUnprivileged(), "runs as a user that file modes apply to");
    QTemporaryDir work;
    const QString stored = work.filePath(QStringLiteral("stored"));
    QDir().mkpath(stored);
    // These stored choices must show on the form although nothing can be written back: Combo1 at
    // index 3, the folder with its trailing slash, Option1 checked and 24-bit output.
    TestSettings::write({{"Combo1", "3"},
                         {"kbps", "24-bit PCM"},
                         {"Output Folder", stored + QLatin1Char('/')},
                         {"Option1", "True"},
                         {"Option2", "False"},
                         {"Extension", "aif"}});
    // Kept so the end of the test can show that the start, the picker, the typing and the run
    // together changed no byte.
    const QByteArray before = contents(settingsFile());
    if (folderReadOnly) {
        QFile::setPermissions(settingsFolder(), QFile::ReadOwner | QFile::ExeOwner);
    } else {
        QFile::setPermissions(settingsFile(), QFile::ReadOwner);
    }

    StartedForm started;
    QCOMPARE(started.find<QComboBox>("Combo1")->currentIndex(), 3);
    QCOMPARE(started.find<QLineEdit>("Text1")->text(), stored + QLatin1Char('/'));
    QVERIFY(started.find<QRadioButton>("Option1")->isChecked());
    QVERIFY(started.find<QPushButton>("PushButton7")->isEnabled());

    // "..." still opens the picker, and typing a folder still takes.
    const QString picked = work.filePath(QStringLiteral("picked"));
    // The fake dialog answers the next folder request with this path, and the form adds a trailing
    // slash to it.
    started.dialogs.folderAnswers << picked;
    started.find<QPushButton>("PushButton7")->click();
    QCOMPARE(started.dialogs.folderRequests.size(), 1);
    QCOMPARE(started.find<QLineEdit>("Text1")->text(), picked + QLatin1Char('/'));
    const QString typed = work.filePath(QStringLiteral("typed"));
    QDir().mkpath(typed);
    // Typed key by key, so the text stays exactly the typed path with no slash added, unlike the
    // picked one.
    auto *text1 = started.find<QLineEdit>("Text1");
    text1->clear();
    QTest::keyClicks(text1, typed);
    QCOMPARE(text1->text(), typed);

    // The run goes where the user typed.
    const QString source = work.filePath(QStringLiteral("tone.aif"));
    Aiff::tone(Aiff::Encoding::Pcm16, 1, 8000, 400).write(source);
    started.find<FileListView>("ListView1")->addListRow(source);
    started.find<QPushButton>("PushButton2")->click();
    // The run writes into the typed folder and uses the stored 24-bit choice, though neither
    // choice could be saved.
    const Wav wav = Wav::read(typed + QStringLiteral("/tone.wav"));
    QVERIFY(wav.valid);
    QCOMPARE(wav.bitsPerSample, 24);

    // There is a single cannot-save message, however many stores failed, followed by the run's own
    // "Done.".
    QCOMPARE(started.dialogs.messages.size(), 2);
    QCOMPARE(started.dialogs.messages.at(0).title, QStringLiteral("Corvane"));
    QCOMPARE(started.dialogs.messages.at(0).text, cannotSave(QStringLiteral("Permission denied")));
    QCOMPARE(started.dialogs.messages.at(1).text, QStringLiteral("Done."));
    QCOMPARE(contents(settingsFile()), before);
}

void SettingsStoreTest::damagedFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<bool>("olderCopy");
    // A fixed formula, so the bytes are the same on every run.
    QByteArray noise;
    for (int i = 0; i < 600; ++i) {
        noise.append(char((i * 7919 + 13) % 256));
    }
    QTest::newRow("bytes that are not text") << noise << false;
    QTest::newRow("text with a NUL byte")
        << QByteArray("[Corvane]\nCombo1=3\n\0\nOption1=true\n", 35) << false;
    // The same noise, but with an earlier .damaged copy already in place; the check of the copy's
    // bytes shows that the new damage replaces it.
    QTest::newRow("a copy kept before") << noise << true;
    // Larger than any this program writes: set aside at once rather than read for seconds.
    QTest::newRow("far too large") << "[Corvane]\nCombo1=3\n" + QByteArray(2 << 20, ';') << false;
}

void SettingsStoreTest::damagedFileIsKeptAside()
{
    QFETCH(QByteArray, damage);
    QFETCH(bool, olderCopy);
    writeFile(settingsFile(), damage);
    // Removes any copy left by an earlier row, so only the olderCopy row starts with one.
    QFile::remove(settingsFile() + QStringLiteral(".damaged"));
    if (olderCopy) {
        writeFile(settingsFile() + QStringLiteral(".damaged"), "damaged once before");
    }

    StartedForm started;
    QCOMPARE(started.dialogs.messages.size(), 1);
    QCOMPARE(started.dialogs.messages.first().text,
             QStringLiteral("Corvane's settings file %1 was damaged, so it starts with its usual "
                            "choices. The damaged file is kept as %1.damaged.")
                 .arg(settingsFile()));
    QCOMPARE(contents(settingsFile() + QStringLiteral(".damaged")), damage);
    // Index 1 and a checked Option1 are the usual choices, and Combo1 is written back to the fresh
    // file as "1".
    QCOMPARE(started.find<QComboBox>("Combo1")->currentIndex(), 1);
    QVERIFY(started.find<QRadioButton>("Option1")->isChecked());
    QCOMPARE(TestSettings::read(QStringLiteral("Combo1")), QStringLiteral("1"));
}

void SettingsStoreTest::folderBoxStoredWhateverChangesIt()
{
    StartedForm started;
    // Both setText from code and insert write the file at once, with no typing and no change of
    // focus.
    started.find<QLineEdit>("Text1")->setText(QStringLiteral("/set/from/outside"));
    QCOMPARE(TestSettings::read(QStringLiteral("Output Folder")),
             QStringLiteral("/set/from/outside"));
    started.find<QLineEdit>("Text1")->insert(QStringLiteral("/pasted"));
    QCOMPARE(TestSettings::read(QStringLiteral("Output Folder")),
             QStringLiteral("/set/from/outside/pasted"));
}

// The window stores back every choice it has just read as it starts; the file is rewritten only
// when a choice changes, and then only that choice's line.
void SettingsStoreTest::startingLeavesTheFileAsItIs()
{
    TestSettings::write({{"Combo1", "2"},
                         {"kbps", QStringLiteral("16-bit PCM \u00b5-law")},
                         {"Output Folder", QStringLiteral("/some/folder/")},
                         {"Option1", "False"},
                         {"Option2", "True"},
                         {"Snapshot", ""}});
    // A comment line that only this file has; finding it after the rewrite shows that lines
    // outside the choices are carried over.
    const QByteArray marker("; a comment of the file's own\n");
    {
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::Append));
        file.write(marker);
    }
    // A second name keeps the file's inode taken, so a rewrite cannot come back under its number.
    const QString witness = settingsFile() + QStringLiteral(".witness");
    QFile::remove(witness);
    // A hard link keeps the file's inode in use, so no new file can take that number; equal inodes
    // then mean the file was not replaced.
    QCOMPARE(::link(QFile::encodeName(settingsFile()).constData(),
                    QFile::encodeName(witness).constData()),
             0);
    StartedForm started;
    // Starting stores back every choice it read, yet the inode is unchanged, so storing values
    // that did not change writes nothing.
    QCOMPARE(inode(settingsFile()), inode(witness));

    started.find<QLineEdit>("Text1")->setText(QStringLiteral("/another/folder/"));
    // A changed choice replaces the file with a new one rather than writing into the old one.
    QVERIFY(inode(settingsFile()) != inode(witness));
    QVERIFY(contents(settingsFile()).contains(marker));
    QCOMPARE(TestSettings::read(QStringLiteral("Output Folder")),
             QStringLiteral("/another/folder/"));
    // The µ-law choice, which is not ASCII, comes through the rewrite unchanged.
    QCOMPARE(TestSettings::read(QStringLiteral("kbps")), QStringLiteral("16-bit PCM \u00b5-law"));
    QFile::remove(witness);
}

void SettingsStoreTest::oddFileKeepsEveryLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("unreadable");
    // In the file, a space in a key is written as %20; each row places these two choices among
    // lines of other shapes.
    const QByteArray choices("Combo1=3\nOutput%20Folder=/stored/\n");
    QTest::newRow("a byte-order mark") << "\xEF\xBB\xBF[Corvane]\n" + choices << QString();
    QTest::newRow("a line without =") << "[Corvane]\njust some words\n" + choices << QString();
    QTest::newRow("another program's group")
        << "[Elsewhere]\nkey with spaces = \"unclosed\nno equals sign\n; its comment\n\n"
           "[Corvane]\n" +
               choices + "\n[Later]\nx=1\n"
        << QString();
    QTest::newRow("Windows line ends")
        << QByteArray("[Corvane]\r\nCombo1=3\r\nOutput%20Folder=/stored/\r\n") << QString();
    // Only the unclosed LastFolder is reported as unreadable, and the choices after it are still
    // read.
    QTest::newRow("an unbalanced quote")
        << "[Corvane]\nLastFolder=\"/unclosed\n" + choices << QStringLiteral("LastFolder");
    // A byte that is not valid UTF-8 in one value makes only that key unreadable.
    QTest::newRow("a Latin-1 byte in one value")
        << "[Corvane]\nExtension=aif\nLastFolder=/home/m\xE9lanie\n" + choices
        << QStringLiteral("LastFolder");
}

// A file with lines this program does not understand is read for everything it can read, is
// never called unwritable, and loses no line: one choice changed rewrites that choice's line.
void SettingsStoreTest::copyThatCannotBeKeptIsSaid_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("a damaged file")
        << QByteArray("[Corvane]\0", 10)
        << QStringLiteral("Corvane's settings file %1 is damaged and cannot be replaced (%2), so it "
                          "starts with its usual choices and will not remember them.");
    QTest::newRow("a choice that cannot be read")
        << QByteArray("[Corvane]\nCombo1=\"3\n")
        << QStringLiteral("Corvane's settings file %1 holds choices that cannot be read (Combo1), "
                          "so they start as usual; every other choice is kept. The file as it was "
                          "could not be kept as %1.damaged (%2).");
}

// The copy of a file given up is the user's way back: when it cannot be made, the message says
// so and why, rather than pointing to a copy that is not there.
void SettingsStoreTest::copyThatCannotBeKeptIsSaid()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    writeFile(settingsFile(), file);
    const QString copy = settingsFile() + QStringLiteral(".damaged");
    QFile::remove(copy);
    // A folder of that name with something in it cannot be removed to make way.
    QVERIFY(QDir().mkpath(copy + QStringLiteral("/inside")));
    const auto removeFolder = qScopeGuard([copy] { QDir(copy).removeRecursively(); });

    StartedForm started;
    QCOMPARE(started.dialogs.messages.size(), 1);
    const QString shown = started.dialogs.messages.first().text;
    // Takes the text between the last '(' and the ')' after it, which is the system's reason; for
    // "x (a) y (b) z" it gives "b". The test cannot fix this text in advance.
    const QString reason = shown.section(QLatin1Char('('), -1).section(QLatin1Char(')'), 0, 0);
    QVERIFY2(!reason.isEmpty(), qPrintable(shown));
    QCOMPARE(shown, message.arg(settingsFile(), reason));
    QVERIFY(QFileInfo(copy).isDir());
    // The original bytes are still at the start of the file, so failing to make the copy did not
    // lead to overwriting them.
    QVERIFY(contents(settingsFile()).startsWith(file));
}

void SettingsStoreTest::oddFileKeepsEveryLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, unreadable);
    writeFile(settingsFile(), file);
    const QString copy = settingsFile() + QStringLiteral(".damaged");
    QFile::remove(copy);

    StartedForm started;
    // Both choices are read whatever odd lines surround them.
    QCOMPARE(started.find<QComboBox>("Combo1")->currentIndex(), 3);
    QCOMPARE(started.find<QLineEdit>("Text1")->text(), QStringLiteral("/stored/"));
    started.find<QLineEdit>("Text1")->setText(QStringLiteral("/changed/"));
    // An empty answer to the extension prompt; the prompt is opened only to see its default.
    started.dialogs.inputAnswers << QString();
    started.find<QPushButton>("PushButton3")->click();
    QCOMPARE(started.dialogs.inputs.size(), 1);
    QCOMPARE(started.dialogs.inputs.first().defaultAnswer,
             file.contains("Extension=aif") ? QStringLiteral("aif") : QStringLiteral("aiff"));

    QStringList shown;
    for (const auto &message : std::as_const(started.dialogs.messages)) {
        shown << message.text;
    }
    if (unreadable.isEmpty()) {
        QCOMPARE(shown, QStringList());
        QVERIFY(!QFile::exists(copy));
    } else {
        QCOMPARE(
            shown,
            QStringList{
                QStringLiteral("Corvane's settings file %1 holds choices that cannot be read (%2), "
                               "so they start as usual; every other choice is kept. The file as it "
                               "was is kept as %1.damaged.")
                    .arg(settingsFile(), unreadable)});
        QCOMPARE(contents(copy), file);
    }
    const QByteArray now = contents(settingsFile());
    // Every original line except the old folder line must survive, including comments, blank
    // lines, other groups and the unreadable line.
    for (const QByteArray &line : file.split('\n')) {
        if (!line.startsWith("Output%20Folder=")) {
            QVERIFY2(now.contains(line), line.constData());
        }
    }
    QVERIFY(now.contains("Output%20Folder=/changed/"));
    QVERIFY(!now.contains("Output%20Folder=/stored/"));
}

// Two windows share the file: each reads the other's last choice when it needs it, and a choice
// is stored when it is made, even when this window read the same value as it started.
void SettingsStoreTest::anotherWindowsChoicesAreSeen()
{
    StartedForm started;
    // Option1 is checked as the window starts, before the other writer stores False.
    QVERIFY(started.find<QRadioButton>("Option1")->isChecked());
    TestSettings::write({{"Extension", "aifc"}, {"Option1", "False"}, {"Option2", "True"}});

    started.dialogs.inputAnswers << QString();
    started.find<QPushButton>("PushButton3")->click();
    // The default is taken from the file when the prompt opens, not from what the window read at
    // start.
    QCOMPARE(started.dialogs.inputs.first().defaultAnswer, QStringLiteral("aifc"));

    // Option1 was already checked, yet the file gets True: the click stores the choice even though
    // the window's value did not change.
    QTest::mouseClick(started.find<QRadioButton>("Option1"), Qt::LeftButton);
    QCOMPARE(TestSettings::read(QStringLiteral("Option1")), QStringLiteral("True"));
    // Option2 is written as False along with it, replacing the other writer's True.
    QCOMPARE(TestSettings::read(QStringLiteral("Option2")), QStringLiteral("False"));
}

void SettingsStoreTest::settingsFolderCannotBeCreated()
{
    QVERIFY2(isUnprivileged(), "runs as a user that file modes apply to");
    // With the settings folder gone and its parent made read-only, the program must create the
    // folder and cannot.
    QVERIFY(QDir(settingsFolder()).removeRecursively());
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    QFile::setPermissions(configHome, QFile::ReadOwner | QFile::ExeOwner);
    StartedForm started;
    // Write permission on the config folder is given back once the form has started, because init
    // restores only the settings folder and file.
    QFile::setPermissions(configHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(started.dialogs.messages.size(), 1);
    QCOMPARE(started.dialogs.messages.first().text,
             cannotSave(QStringLiteral("the settings folder %1 cannot be created (Permission "
                                       "denied)")
                            .arg(settingsFolder())));
}

// The disk fills up: the file keeps every choice it had, and the user is told.
void SettingsStoreTest::fullDiskKeepsTheFileWhole()
{
    TestSettings::write({{"Combo1", "3"}, {"kbps", "24-bit PCM"}, {"Extension", "aif"}});
    QByteArray before = contents(settingsFile());
    // A group belonging to another program, which a failed write must not lose.
    before += "\n[Another program]\nits=own\n";
    writeFile(settingsFile(), before);
    // The seam is set for the settings folder before the change and cleared with an empty path
    // right after it, so only the write that the change causes is affected.
    WriteSeam::fillDisk(settingsFolder());
    {
        StartedForm started;
        started.find<QComboBox>("Combo1")->setCurrentIndex(1);
        WriteSeam::fillDisk(QString());
        QCOMPARE(started.dialogs.messages.size(), 1);
        QCOMPARE(started.dialogs.messages.first().text,
                 cannotSave(QStringLiteral("No space left on device")));
    }
    QCOMPARE(contents(settingsFile()), before);
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up here.
    QCOMPARE(QDir(settingsFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Tessarine.conf")});
}

// Another window holds the file while it writes: a choice is not written over its in silence.
void SettingsStoreTest::choiceNeverWrittenWithoutTheLock()
{
    TestSettings::write({{"Combo1", "3"}, {"kbps", "24-bit PCM"}});
    StartedForm started;
    const QByteArray before = contents(settingsFile());
    // Held on the settings file's .lock name while the choice changes; tryLock(0) takes the lock
    // at once or fails without waiting.
    QLockFile held(settingsFile() + QStringLiteral(".lock"));
    QVERIFY(held.tryLock(0));
    started.find<QLineEdit>("Text1")->setText(QStringLiteral("/a/folder"));
    // The lock is released only after setText returns, so the store had to give up while the lock
    // was held.
    held.unlock();
    // Nothing was written and the user was told, rather than the file being written over while
    // locked.
    QCOMPARE(contents(settingsFile()), before);
    QCOMPARE(started.dialogs.messages.size(), 1);
    QCOMPARE(started.dialogs.messages.first().text,
             cannotSave(QStringLiteral("another program kept the file locked")));
}

// Two windows storing choices at the same moments: each change is made to the file as the other
// left it, so no choice of either is lost.
void SettingsStoreTest::twoWritersAtOnceKeepEveryChoice()
{
    // Each writer stores 60 keys of its own, so 120 in all must be in the file at the end.
    constexpr int kChoices = 60;
    QList<pid_t> writers;
    for (const char *window : {"First", "Second"}) {
        // Separate processes, as two windows would be, rather than threads sharing one store. Each
        // child leaves with _exit, which skips atexit handlers and static destructors, so the
        // child does not tear down the copied QApplication state.
        const pid_t writer = ::fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            for (int i = 0; i < kChoices; ++i) {
                SettingsStore::writeSetting(QStringLiteral("%1%2").arg(window).arg(i),
                                            QString::number(i));
            }
            ::_exit(0);
        }
        writers << writer;
    }
    for (const pid_t writer : std::as_const(writers)) {
        int status = 0;
        // Each child is waited for, and a crash or a non-zero exit fails the test before the keys
        // are checked.
        QCOMPARE(::waitpid(writer, &status, 0), writer);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char *window : {"First", "Second"}) {
        for (int i = 0; i < kChoices; ++i) {
            // A key lost while both processes wrote would read back missing here.
            QCOMPARE(TestSettings::read(QStringLiteral("%1%2").arg(window).arg(i)),
                     QString::number(i));
        }
    }
}

// A file just under the size Corvane reads is accepted, and Corvane's own write does not take it
// past, where the next start would set it aside.
void SettingsStoreTest::ownWriteNeverMakesTheFileTooLarge()
{
    TestSettings::write({{"Combo1", "3"}});
    QByteArray bytes = contents(settingsFile());
    bytes += "\n[Another program]\n";
    // "padding=" and the newline take 9 bytes, so with n bytes before it the line adds 8 +
    // (1048576 − n − 9) + 1 = 1048576 − n, making the file exactly 1 MiB.
    bytes += "padding=" + QByteArray(1024 * 1024 - bytes.size() - 9, 'x') + '\n';
    QCOMPARE(bytes.size(), 1024 * 1024);
    writeFile(settingsFile(), bytes);
    {
        StartedForm started;
        // Any added value would take the file past 1 MiB, so the store is refused with the message
        // below.
        started.find<QLineEdit>("Text1")->setText(QStringLiteral("/a/folder/that/is/long/enough"));
        QCOMPARE(started.dialogs.messages.size(), 1);
        QCOMPARE(started.dialogs.messages.first().text,
                 cannotSave(QStringLiteral("the file would grow larger than Corvane reads (1 MiB)")));
    }
    // Refusing the store leaves the file byte for byte as it was.
    QCOMPARE(contents(settingsFile()), bytes);
    // The next start reads the file as it is: nothing set aside, the choice there.
    StartedForm again;
    // The second start may repeat the cannot-save message as it stores back its choices, but no
    // other message may appear, such as the damaged-file one.
    for (const auto &message : std::as_const(again.dialogs.messages)) {
        QCOMPARE(message.text, cannotSave(QStringLiteral("the file would grow larger than "
                                                         "Corvane reads (1 MiB)")));
    }
    // Combo1 at index 3 shows that a file of exactly 1 MiB is read rather than set aside.
    QCOMPARE(again.find<QComboBox>("Combo1")->currentIndex(), 3);
    QVERIFY(!QFileInfo::exists(settingsFile() + QStringLiteral(".damaged")));
}

int main(int argc, char *argv[])
{
    // Called before QApplication and the tests run; the tests that rely on file modes check
    // isUnprivileged themselves.
    runUnprivileged(argv);
    QApplication application(argc, argv);
    SettingsStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsstore.moc"
