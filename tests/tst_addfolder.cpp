/*
 * Tests how files reach the list: attribute and name checks, one folder's listing by pattern, the
 * breadth-first tree scan that PushButton3 starts after asking for an extension and a folder,
 * drops, and starting paths. Most tests build a Tree under a QTemporaryDir, act through a
 * StartedForm with answers queued for its dialogs, then check the rows of ListView1, the dialogs
 * asked, the messages and the stored settings. Failures of the system are set with OpenSeam and
 * undone by scope guards on every way out of a test. init clears the settings before each test,
 * and main hands the run to an unprivileged user first.
 */
#include "common/failure.h"
#include "common/fileattributes.h"
#include "common/fileidentity.h"
#include "filelist/filelistview.h"
#include "core/scan/directoryreader.h"
#include "core/scan/namepattern.h"
#include "core/scan/readahead.h"
#include "openseam.h"
#include "startedform.h"
#include "testsettings.h"
#include "unprivileged.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Byte names, so that names that are not valid UTF-8 can be made too.
void makeFile(const QByteArray &path, mode_t mode = 0644)
{
    // open's mode is cut by the umask, so the chmod afterwards sets it exactly; the descriptor of
    // a creating open stays writable even for mode 0, so such files still get their one byte.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, mode);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, "x", 1), 1);
    ::close(fd);
    ::chmod(path.constData(), mode);
}

void makeFolder(const QByteArray &path, mode_t mode = 0755)
{
    // Made open to its owner first; the chmod then sets the asked mode past the umask.
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
    ::chmod(path.constData(), mode);
}

void makeLink(const QByteArray &target, const QByteArray &path)
{
    QVERIFY2(::symlink(target.constData(), path.constData()) == 0, path.constData());
}

// A tree with everything a folder scan meets in real life. `outside` is a folder beside it that
// a link inside the tree leads to.
struct Tree {
    // Holds the tree and, beside it, the outside folder, so both go with it.
    QTemporaryDir base;
    QString root() const { return base.path() + QStringLiteral("/tree"); }
    QString path(const char *relative) const
    {
        return root() + QLatin1Char('/') + QString::fromUtf8(relative);
    }

    Tree()
    {
        const QByteArray r = QFile::encodeName(root());
        makeFolder(r);
        // Files a listing must take in or leave out by name: an upper-case extension, a leading
        // tilde, no extension, a control character, a leading dot.
        for (const char *name : {"b.aif", "A.AIFF", "~temp.aif", "notes.txt", "noext",
                                 "ctl\x01name.aif", ".hidden.aif"}) {
            makeFile(r + '/' + name);
        }
        makeFile(r + "/.hiddenro.aif", 0444);
        // A name with a byte that is not valid UTF-8.
        makeFile(r + "/bad\xfe.aif");
        makeFolder(r + "/sub1");
        makeFile(r + "/sub1/c.aif");
        makeFolder(r + "/sub1/deep");
        makeFolder(r + "/sub1/deep/deeper");
        makeFile(r + "/sub1/deep/deeper/d.aif");
        // Leads back to the tree's own top; the scan must not enter it.
        makeLink("..", r + "/sub1/loop");
        makeFolder(r + "/Sub2");
        makeFile(r + "/Sub2/e.Aif");
        makeFolder(r + "/.hiddendir");
        makeFile(r + "/.hiddendir/f.aif");
        // Its file is made before the folder's mode drops to 0, after which only root could enter
        // it.
        makeFolder(r + "/locked");
        makeFile(r + "/locked/g.aif");
        ::chmod((r + "/locked").constData(), 0);
        // A folder with a control character in its name.
        makeFolder(r + "/ctrl\adir");
        makeFile(r + "/ctrl\adir/h.aif");
        makeFolder(r + "/bad\xff"
                       "dir");
        makeFile(r + "/bad\xff"
                     "dir/i.aif");
        makeFolder(QFile::encodeName(base.path()) + "/outside");
        makeFile(QFile::encodeName(base.path()) + "/outside/j.aif");
        // Entered right after the unreadable folder drops out of the walk.
        makeFolder(QFile::encodeName(base.path()) + "/outside/inner");
        makeFile(QFile::encodeName(base.path()) + "/outside/inner/k.aif");
        // A link leading out of the tree, so the scan reaches outside through it.
        makeLink("../outside", r + "/outlink");
    }
    ~Tree()
    {
        // The locked folder gets its modes back first, or neither it nor its file could be
        // removed.
        const QByteArray r = QFile::encodeName(root());
        ::chmod((r + "/locked").constData(), 0755);
        // Names that are not valid text are beyond the reach of QTemporaryDir's clean-up.
        ::unlink((r + "/bad\xfe.aif").constData());
        ::unlink((r + "/bad\xff"
                      "dir/i.aif")
                     .constData());
        ::rmdir((r + "/bad\xff"
                     "dir")
                    .constData());
    }
};

// Joins each relative path to root, keeping the order, to give the rows a test expects.
QStringList under(const QString &root, const QStringList &relative)
{
    QStringList paths;
    for (const QString &path : relative) {
        paths << root + QLatin1Char('/') + path;
    }
    return paths;
}

// The input dialog's prompt, exactly, carriage returns included.
const QString kPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)");

// Sends an enter and then a move at the viewport's centre, the widget that takes a view's drag
// events, and reports whether each was accepted.
void sendDrag(FileListView &list, QMimeData &data, bool &enterAccepted, bool &moveAccepted)
{
    const QPoint centre = list.viewport()->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    enterAccepted = enter.isAccepted();
    QDragMoveEvent move(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    moveAccepted = move.isAccepted();
}

void drop(FileListView &list, QMimeData &data)
{
    QDropEvent event(list.viewport()->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &event);
}

// The caller owns the returned data; the tests hold it in a unique_ptr.
QMimeData *localFiles(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data->setUrls(urls);
    return data;
}

} // namespace

class AddFolderTest : public QObject {
    Q_OBJECT

private slots:
    // A stored Extension or LastFolder would change the next test's dialog defaults.
    void init() { TestSettings::clear(); }

    void attributes_data();
    void attributes();
    void attributesThatCannotBeRead_data();
    void attributesThatCannotBeRead();
    void unsafeNames_data();
    void unsafeNames();
    void listsMatchingFiles_data();
    void listsMatchingFiles();
    void addsTreeBreadthFirst_data();
    void addsTreeBreadthFirst();
    void cancelling_data();
    void cancelling();
    void sameFolderTwiceListsTwice();
    void staysAliveDuringScan_data();
    void staysAliveDuringScan();
    void closingStopsTheScan();
    void folderOrder();
    void onlyStarAndQuestionAreWildcards_data();
    void onlyStarAndQuestionAreWildcards();
    void filesThatCannotBeOpenedAreLeftOut_data();
    void filesThatCannotBeOpenedAreLeftOut();
    void listingFailureReported();
    void folderThatFailsToOpenIsReported_data();
    void folderThatFailsToOpenIsReported();
    void deepTreeThroughALink();
    void largeFolderListingLetsEventsThrough_data();
    void largeFolderListingLetsEventsThrough();
    void drops_data();
    void drops();
    void dragWithoutFilesRefused();
    void startingPathsAddedAsDropped();
};

// Each row's value is the exact attribute number fileAttributes must give; a trailing separator
// must not change it, and a link to a folder gives another number than a plain folder.
void AddFolderTest::attributes_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("expected");
    QTest::newRow("file") << "b.aif" << 32;
    QTest::newRow("hidden file") << ".hidden.aif" << 34;
    QTest::newRow("hidden read-only file") << ".hiddenro.aif" << 35;
    QTest::newRow("folder") << "sub1" << 16;
    QTest::newRow("folder with separator") << "sub1/" << 16;
    QTest::newRow("hidden folder") << ".hiddendir" << 18;
    QTest::newRow("link to a folder") << "outlink" << 1040;
    QTest::newRow("link to a folder, with separator") << "outlink/" << 1040;
}

void AddFolderTest::attributes()
{
    QFETCH(QString, relative);
    QFETCH(int, expected);
    QVERIFY2(isUnprivileged(), "runs as a user that file modes apply to");
    const Tree tree;
    QCOMPARE(fileAttributes(tree.root() + QLatin1Char('/') + relative), expected);
    // A missing path is an exception, not a value.
    QVERIFY_THROWS_EXCEPTION(std::exception, fileAttributes(tree.path("missing")));
}

void AddFolderTest::attributesThatCannotBeRead_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::newRow("gone") << ENOENT << 53 << "File not found";
    QTest::newRow("refused") << EACCES << 70 << "Permission denied";
    QTest::newRow("a failing disk") << EIO << 75 << "Input/output error";
}

// Only a name that leads nowhere is "File not found": a refusal or a failing disk is said as
// what it is.
void AddFolderTest::attributesThatCannotBeRead()
{
    QFETCH(int, error);
    QFETCH(int, number);
    QFETCH(QString, description);
    const Tree tree;
    // The look at .hidden.aif fails with the row's error; the guard undoes it even when a QCOMPARE
    // returns early.
    OpenSeam::failLook(".hidden.aif", error);
    const auto restore = qScopeGuard([] { OpenSeam::failLook(QByteArray(), 0); });
    try {
        fileAttributes(tree.path(".hidden.aif"));
        QFAIL("the look did not fail");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), number);
        QCOMPARE(failure.description(), description);
    }
}

// Rows sit on each edge: 0x1f is unsafe and space is not, delete and C1 controls up to 0x9f are,
// no-break space is not. fromUtf8 turns the bad byte into U+FFFD, which must count as unsafe.
void AddFolderTest::unsafeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unsafe");
    QTest::newRow("plain") << "Drums 01" << false;
    QTest::newRow("accents") << QString::fromUtf8("Café Ñandú") << false;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("escape") << "a\x1b" << true;
    QTest::newRow("last control character") << "a\x1f" << true;
    QTest::newRow("space, first that is not") << "a b" << false;
    QTest::newRow("delete") << QString(QChar(127)) << true;
    QTest::newRow("C1 control") << QString(QChar(0x9f)) << true;
    QTest::newRow("no-break space") << QString(QChar(0xa0)) << false;
    QTest::newRow("question mark") << "why?" << true;
    QTest::newRow("undecodable byte") << QString::fromUtf8("bad\xff") << true;
}

void AddFolderTest::unsafeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, unsafe);
    QCOMPARE(hasUnsafeCharacters(name), unsafe);
}

void AddFolderTest::listsMatchingFiles_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");
    // A name that is not valid UTF-8 is listed with its odd byte replaced: the run says why it
    // cannot be converted.
    const QString undecodable = QString::fromUtf8("bad\xfe.aif");
    // *.* also takes noext, which has no dot. Folders never appear, and names are ordered without
    // regard to case, the tilde last.
    QTest::newRow("every file") << "*.*"
                                << QStringList{".hidden.aif", ".hiddenro.aif", "A.AIFF",
                                               "b.aif",       undecodable,     "ctl\x01name.aif",
                                               "noext",       "notes.txt",     "~temp.aif"};
    QTest::newRow("any case") << "*.aif*"
                              << QStringList{".hidden.aif", ".hiddenro.aif",   "A.AIFF",   "b.aif",
                                             undecodable,   "ctl\x01name.aif", "~temp.aif"};
    QTest::newRow("one extension") << "*.txt" << QStringList{"notes.txt"};
    // The blank is part of the pattern, not trimmed away.
    QTest::newRow("leading blank") << "*. aif" << QStringList();
    // *. matches nothing, not even a name without an extension.
    QTest::newRow("no dot") << "*." << QStringList();
    QTest::newRow("whole name") << "noext.*" << QStringList{"noext"};
}

void AddFolderTest::listsMatchingFiles()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    const Tree tree;
    QCOMPARE(listFolderFiles(tree.root(), pattern), names);
    // A trailing separator gives the same names, and a missing folder an empty list rather than an
    // exception.
    QCOMPARE(listFolderFiles(tree.root() + QLatin1Char('/'), pattern), names);
    QCOMPARE(listFolderFiles(tree.path("missing"), pattern), QStringList());
    QVERIFY(fileCanBeOpened(tree.path("b.aif")));
    // A folder is no file to open, and neither is a missing path.
    QVERIFY(!fileCanBeOpened(tree.path("sub1")));
    QVERIFY(!fileCanBeOpened(tree.path("missing")));
}

void AddFolderTest::addsTreeBreadthFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("relative");
    // The folder's own files first, then each level of folders, by name in any case: the
    // hidden folder, the link that leads outside (entered once), sub1, Sub2, then sub1's
    // folders. Not entered: the unreadable folder, the names with a control character and
    // with a byte that is not UTF-8, and the link back up to the top. A file of such a name is
    // listed, its byte replaced, so that the run names it.
    const QString undecodable = QString::fromUtf8("bad\xfe.aif");
    // Unlike the listing above, .hidden.aif and ~temp.aif are missing from both lists: the scan
    // must leave them out.
    QTest::newRow("every file")
        << "*"
        << QStringList{".hiddenro.aif",         "A.AIFF",     "b.aif",      undecodable,
                       "ctl\x01name.aif",       "noext",      "notes.txt",  ".hiddendir/f.aif",
                       "outlink/j.aif",         "sub1/c.aif", "Sub2/e.Aif", "outlink/inner/k.aif",
                       "sub1/deep/deeper/d.aif"};
    QTest::newRow("aif in any case")
        << "AIF" << QStringList{".hiddenro.aif",       "b.aif",
                                undecodable,           "ctl\x01name.aif",
                                ".hiddendir/f.aif",    "outlink/j.aif",
                                "sub1/c.aif",          "Sub2/e.Aif",
                                "outlink/inner/k.aif", "sub1/deep/deeper/d.aif"};
    // An extension matches whole: aiff takes A.AIFF and no .aif file.
    QTest::newRow("aiff") << "aiff" << QStringList{"A.AIFF"};
    QTest::newRow("txt") << "txt" << QStringList{"notes.txt"};
    // A leading blank is kept, so nothing matches.
    QTest::newRow("leading blank") << " aif" << QStringList();
}

void AddFolderTest::addsTreeBreadthFirst()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, relative);
    QVERIFY2(isUnprivileged(), "runs as a user that file modes apply to");
    const Tree tree;
    // The folder dialog must open at this stored folder.
    TestSettings::write({{"LastFolder", "/start/here"}});
    StartedForm started;
    started.dialogs.inputAnswers << answer;
    started.dialogs.folderAnswers << tree.root();
    started.find<QPushButton>("PushButton3")->click();

    QCOMPARE(rows(*started.find<FileListView>("ListView1")), under(tree.root(), relative));
    // The test expects the whole scan done when click returns: everything is checked at once, with
    // no waiting.
    QCOMPARE(started.dialogs.messages.size(), 0);
    QCOMPARE(started.dialogs.inputs.size(), 1);
    QCOMPARE(started.dialogs.inputs.first().title, QStringLiteral("Corvane"));
    QCOMPARE(started.dialogs.inputs.first().prompt, kPrompt);
    // With no Extension stored, the dialog must offer aiff.
    QCOMPARE(started.dialogs.inputs.first().defaultAnswer, QStringLiteral("aiff"));
    QCOMPARE(started.dialogs.folderRequests.first(),
             qMakePair(QStringLiteral("Please select folder:"), QStringLiteral("/start/here")));
    // Both answers are stored for the next add.
    QCOMPARE(TestSettings::read("Extension"), answer);
    QCOMPARE(TestSettings::read("LastFolder"), tree.root());
    // The wait cursor is gone once the scan ends.
    QCOMPARE(started.form->cursor().shape(), Qt::ArrowCursor);
}

void AddFolderTest::cancelling_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("chooseFolder");
    QTest::addColumn<QString>("storedExtension");
    // A null answer is a cancelled extension; neither row queues a folder answer.
    QTest::newRow("extension cancelled") << QString() << false << "wav";
    QTest::newRow("folder cancelled") << "aif" << false << "aif";
}

void AddFolderTest::cancelling()
{
    QFETCH(QString, answer);
    QFETCH(bool, chooseFolder);
    QFETCH(QString, storedExtension);
    const Tree tree;
    TestSettings::write({{"Extension", "wav"}, {"LastFolder", "/before"}});
    StartedForm started;
    started.dialogs.inputAnswers << answer;
    started.find<QPushButton>("PushButton3")->click();

    QCOMPARE(started.dialogs.inputs.first().defaultAnswer, QStringLiteral("wav"));
    // Without an extension the folder dialog is never asked for.
    QCOMPARE(started.dialogs.folderRequests.size(), answer.isEmpty() ? 0 : 1);
    QCOMPARE(started.find<FileListView>("ListView1")->rowCount(), 0);
    // The extension is stored once given, even when no folder is then chosen, while LastFolder
    // only changes with a chosen folder.
    QCOMPARE(TestSettings::read("Extension"), storedExtension);
    QCOMPARE(TestSettings::read("LastFolder"), QStringLiteral("/before"));
    QCOMPARE(started.dialogs.messages.size(), 0);
    Q_UNUSED(chooseFolder)
}

void AddFolderTest::sameFolderTwiceListsTwice()
{
    const Tree tree;
    StartedForm started;
    // Each add appends its rows; the second does not drop rows equal to the first's.
    for (int i = 0; i < 2; ++i) {
        started.dialogs.inputAnswers << QStringLiteral("txt");
        started.dialogs.folderAnswers << tree.root() + QLatin1Char('/');
        started.find<QPushButton>("PushButton3")->click();
    }
    // A chosen folder that ends in its separator still gives clean rows.
    QCOMPARE(rows(*started.find<FileListView>("ListView1")),
             QStringList({tree.path("notes.txt"), tree.path("notes.txt")}));
}

void AddFolderTest::staysAliveDuringScan_data()
{
    QTest::addColumn<bool>("removeTreeMidway");
    QTest::newRow("whole scan") << false;
    QTest::newRow("tree removed midway") << true;
}

void AddFolderTest::staysAliveDuringScan()
{
    QFETCH(bool, removeTreeMidway);
    QTemporaryDir base;
    const QString root = base.path() + QStringLiteral("/big");
    // 2000 folders, each with its file one level further down, so the scan runs long enough for
    // the timer to fire during it.
    for (int i = 0; i < 2000; ++i) {
        const QString folder = root + QStringLiteral("/f%1/g").arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/x.aif"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    StartedForm started;
    auto &list = *started.find<FileListView>("ListView1");
    // A row kept from before, made current so the Delete key has a row to act on.
    list.addListRow(QStringLiteral("/kept.aif"));
    list.setCurrentItem(list.topLevelItem(0));
    int ticks = 0;
    int rowsWhileBusy = -1;
    bool busySeen = false;
    QTimer timer;
    // A zero timer fires only when events get through, so its ticks show that the scan lets them
    // pass. On the third, while the scan still runs, the test tries to remove the current row,
    // clicks PushButton4, and may delete the tree under the scan.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks != 3) {
            return;
        }
        busySeen = started.form->cursor().shape() == Qt::WaitCursor;
        QTest::keyClick(&list, Qt::Key_Delete);
        started.find<QPushButton>("PushButton4")->click();
        rowsWhileBusy = list.rowCount();
        if (removeTreeMidway) {
            QDir(root).removeRecursively();
        }
    });
    timer.start(0);
    started.dialogs.inputAnswers << QStringLiteral("aif");
    started.dialogs.folderAnswers << root;
    started.find<QPushButton>("PushButton3")->click();

    QVERIFY(ticks >= 3);
    QVERIFY(busySeen);
    // One row while busy: neither the key nor the button changed the list, and no found file was
    // shown yet.
    QCOMPARE(rowsWhileBusy, 1);
    QCOMPARE(list.rowText(1), QStringLiteral("/kept.aif"));
    // With the tree removed midway the count depends on how far the scan had got, so only the full
    // scan's is checked: 2000 files and the kept row.
    if (!removeTreeMidway) {
        QCOMPARE(list.rowCount(), 2001);
    }
    QCOMPARE(started.form->cursor().shape(), Qt::ArrowCursor);
    // A tree vanishing mid-scan shows no message.
    QCOMPARE(started.dialogs.messages.size(), 0);
}

void AddFolderTest::closingStopsTheScan()
{
    QTemporaryDir base;
    for (int i = 0; i < 200; ++i) {
        QVERIFY(QDir().mkpath(base.path() + QStringLiteral("/f%1").arg(i)));
        QFile file(base.path() + QStringLiteral("/f%1/x.aif").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    StartedForm started;
    started.form->show();
    // Runs the first time the scan lets events through; with the form as context, it does not run
    // once the form is gone.
    QTimer::singleShot(0, started.form.get(), [&] { started.form->close(); });
    started.dialogs.inputAnswers << QStringLiteral("aif");
    started.dialogs.folderAnswers << base.path();
    started.find<QPushButton>("PushButton3")->click();
    // No rows: a scan whose form was closed adds nothing it found.
    QCOMPARE(started.find<FileListView>("ListView1")->rowCount(), 0);
}

// The order of a Windows folder: upper-case forms compared code unit by code unit, so "_",
// "[", "^" and "~" come after the letters; names equal but for case keep one order.
void AddFolderTest::folderOrder()
{
    // In upper case, Track[1] follows trackb because 'B' is 0x42 and '[' 0x5B; of the Zebra pair,
    // Zebra stays first; the accented names, above 'Z', come last, ÉCLAIR before ÉTÉ.
    QTemporaryDir folder;
    const QStringList expected{"Track1.aif", "TrackA.aif",      "trackb.aif",       "Track[1].aif",
                               "Track^.aif", "Track_01.aif",    "track~.aif",       "Zebra.aif",
                               "zebra.aif",  "\u00c9clair.aif", "\u00e9t\u00e9.aif"};
    QStringList shuffled = expected;
    // Reversed and then two names swapped, so the files are made in an order unlike the expected
    // one.
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[0], shuffled[5]);
    for (const QString &name : std::as_const(shuffled)) {
        makeFile(QFile::encodeName(folder.filePath(name)));
    }
    QCOMPARE(listFolderFiles(folder.path(), QStringLiteral("*.*")), expected);
    // Whatever order the names come in.
    for (QStringList names : {shuffled, expected}) {
        sortByName(names);
        QCOMPARE(names, expected);
    }
}

void AddFolderTest::onlyStarAndQuestionAreWildcards_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("brackets stand for themselves") << "*.a[1]" << QStringList{"x.a[1]"};
    // An unclosed bracket is no error, just a character.
    QTest::newRow("an unclosed bracket") << "*.a[" << QStringList{"x.a["};
    QTest::newRow("a closing bracket") << "*]" << QStringList{"x.a[1]"};
    QTest::newRow("no set either") << "*.a[!1]" << QStringList();
    // ? takes exactly one character: after x.a, x.a has none and x.a[1] has three.
    QTest::newRow("question mark") << "*.a?" << QStringList{"x.a1", "x.ab", "x.a["};
    // Names come in the same order as in folderOrder, so x.a[ follows the letters.
    QTest::newRow("star") << "x.a*" << QStringList{"x.a", "x.a1", "x.ab", "x.a[", "x.a[1]"};
    QTest::newRow("none") << "x.a1" << QStringList{"x.a1"};
}

void AddFolderTest::onlyStarAndQuestionAreWildcards()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    QTemporaryDir folder;
    // xa1 has no dot and matches none of the patterns.
    for (const char *name : {"x.a[1]", "x.a1", "x.ab", "x.a", "x.a[", "xa1"}) {
        makeFile(QFile::encodeName(folder.filePath(QString::fromLatin1(name))));
    }
    QCOMPARE(listFolderFiles(folder.path(), pattern), names);
}

void AddFolderTest::filesThatCannotBeOpenedAreLeftOut_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("folder button") << false;
    QTest::newRow("dropped folder") << true;
}

// Files that are listed but cannot be read: in a folder that can be listed but not entered, a
// FIFO (which must not hang the scan), a socket and a file nobody may read.
void AddFolderTest::filesThatCannotBeOpenedAreLeftOut()
{
    QFETCH(bool, dropped);
    QVERIFY2(isUnprivileged(), "runs as a user that file modes apply to");
    QTemporaryDir base;
    const QByteArray root = QFile::encodeName(base.path());
    makeFile(root + "/ok.aif");
    // shut is readable but not searchable after the chmod to 0644: its names can be listed, its
    // files not reached.
    makeFolder(root + "/shut");
    makeFile(root + "/shut/plain.aif");
    makeFile(root + "/shut/._x.aif");
    ::chmod((root + "/shut").constData(), 0644);
    // Opening a FIFO for reading waits for a writer, so a scan that opened it would hang.
    QCOMPARE(::mkfifo((root + "/x.aif").constData(), 0644), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = root + "/sock.aif";
    // address is zeroed, so the path keeps its ending zero only if shorter than sun_path.
    QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
    // bind makes the socket a file in the folder, named like a sound file.
    QCOMPARE(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    makeFile(root + "/closed.aif", 0);
    // A folder after all the others, to show the scan goes on past them.
    makeFolder(root + "/z");
    makeFile(root + "/z/after.aif");
    // Gives shut its search bit back so the temporary folder can be removed, and closes the
    // socket.
    const auto cleanUp = qScopeGuard([&] {
        ::close(listening);
        ::chmod((root + "/shut").constData(), 0755);
    });

    StartedForm started;
    if (dropped) {
        auto &list = *started.find<FileListView>("ListView1");
        const std::unique_ptr<QMimeData> data(localFiles({base.path()}));
        bool enterAccepted = false;
        bool moveAccepted = false;
        sendDrag(list, *data, enterAccepted, moveAccepted);
        drop(list, *data);
        // The dropped rows may come later, so QTRY_COMPARE polls until both are in.
        QTRY_COMPARE(started.find<FileListView>("ListView1")->rowCount(), 2);
    } else {
        started.dialogs.inputAnswers << QStringLiteral("*");
        started.dialogs.folderAnswers << base.path();
        started.find<QPushButton>("PushButton3")->click();
    }
    QCOMPARE(rows(*started.find<FileListView>("ListView1")),
             under(base.path(), {"ok.aif", "z/after.aif"}));
    QCOMPARE(started.dialogs.messages.size(), 0);
    // The FIFO and the unreadable file are refused by fileCanBeOpened itself as well.
    QVERIFY(!fileCanBeOpened(base.path() + QStringLiteral("/x.aif")));
    QVERIFY(!fileCanBeOpened(base.path() + QStringLiteral("/closed.aif")));
}

// A folder so deep that its files' paths pass the system's limit: it is reported at the
// listing's step, and the rest of the tree is still added.
void AddFolderTest::listingFailureReported()
{
    QTemporaryDir base;
    makeFile(QFile::encodeName(base.path()) + "/top.aif");
    QByteArray deepest = QFile::encodeName(base.path());
    const int limit = PATH_MAX - 1;
    // Folders of 250 bytes are added while another fits under limit - 20, then a last one brings
    // the path to exactly limit - 20 bytes, so every folder can still be made.
    while (deepest.size() + 1 + 250 < limit - 20) {
        deepest += '/' + QByteArray(250, 'd');
        makeFolder(deepest);
    }
    deepest += '/' + QByteArray(limit - 20 - deepest.size() - 1, 'e');
    makeFolder(deepest);
    const int folder = ::open(deepest.constData(), O_DIRECTORY | O_RDONLY);
    QVERIFY(folder >= 0);
    // The file is made relative to its folder's descriptor, as its full path does not fit: limit -
    // 20, plus a slash, plus 23 bytes of name, is PATH_MAX + 3.
    const int file = ::openat(folder, "far-too-long-a-name.aif", O_CREAT | O_WRONLY, 0644);
    QVERIFY(file >= 0);
    ::close(file);
    // Its path is too long for the temporary folder's own clean-up.
    const auto cleanUp = qScopeGuard([folder] {
        ::unlinkat(folder, "far-too-long-a-name.aif", 0);
        ::close(folder);
    });

    StartedForm started;
    started.dialogs.inputAnswers << QStringLiteral("aif");
    started.dialogs.folderAnswers << base.path();
    started.find<QPushButton>("PushButton3")->click();

    QCOMPARE(rows(*started.find<FileListView>("ListView1")), under(base.path(), {"top.aif"}));
    // One message, starting with the text of ENAMETOOLONG and then where it arose; top.aif is
    // still added.
    QCOMPARE(started.dialogs.messages.size(), 1);
    QCOMPARE(started.dialogs.messages.first().title, QStringLiteral("Application Error"));
    QVERIFY2(started.dialogs.messages.first().text.startsWith(
                 QStringLiteral("File name too long\r\nin Pellamor2021/08/31.Form1."
                                "PushButton3_Click at line 126")),
             qPrintable(started.dialogs.messages.first().text));
    QCOMPARE(started.form->cursor().shape(), Qt::ArrowCursor);
}

void AddFolderTest::folderThatFailsToOpenIsReported_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("description");
    QTest::newRow("no descriptor left") << "open" << EMFILE << "Too many open files";
    QTest::newRow("a failing disk") << "open" << EIO << "Input/output error";
    QTest::newRow("a failing disk, once opened") << "listing" << EIO << "Input/output error";
    QTest::newRow("a link's target, on a failing disk") << "look" << EIO << "Input/output error";
    QTest::newRow("a link's target, out of memory") << "look" << ENOMEM << "Cannot allocate memory";
}

// A folder that cannot be opened or read for another reason than its absence or a refusal is no
// folder without files: its failure is reported where listings fail, and the rest of the tree is
// added.
void AddFolderTest::folderThatFailsToOpenIsReported()
{
    QFETCH(QString, failing);
    QFETCH(int, error);
    QFETCH(QString, description);
    QTemporaryDir base;
    const QByteArray folder = QFile::encodeName(base.path());
    makeFile(folder + "/top.aif");
    makeFolder(folder + "/failing");
    makeFile(folder + "/failing/lost.aif");
    makeLink("lost.aif", folder + "/failing/linked.aif");
    makeFolder(folder + "/good");
    makeFile(folder + "/good/kept.aif");
    // The row picks which of OpenSeam's three failures is set: opening the folder, reading its
    // listing, or looking at the link inside it.
    if (failing == QLatin1String("listing")) {
        OpenSeam::failListing("failing", error);
    } else if (failing == QLatin1String("look")) {
        OpenSeam::failLook("linked.aif", error);
    } else {
        OpenSeam::failFolder("failing", error);
    }
    // All three are undone, whichever was set.
    const auto restore = qScopeGuard([] {
        OpenSeam::failFolder(QByteArray(), 0);
        OpenSeam::failListing(QByteArray(), 0);
        OpenSeam::failLook(QByteArray(), 0);
    });

    StartedForm started;
    started.dialogs.inputAnswers << QStringLiteral("aif");
    started.dialogs.folderAnswers << base.path();
    started.find<QPushButton>("PushButton3")->click();

    // In every row the failing folder adds nothing, lost.aif included even where only the link's
    // look failed, while good's file is still added.
    QCOMPARE(rows(*started.find<FileListView>("ListView1")),
             under(base.path(), {"top.aif", "good/kept.aif"}));
    QCOMPARE(started.dialogs.messages.size(), 1);
    QVERIFY2(started.dialogs.messages.first().text.startsWith(
                 description +
                 QStringLiteral("\r\nin Pellamor2021/08/31.Form1.PushButton3_Click at line 126")),
             qPrintable(started.dialogs.messages.first().text));
}

// A tree deeper than a process may hold folders open, reached through a link: on the way back
// up, ".." from the link's far end is not the folder the link stands in, which must still be
// found again for the folder listed after the link.
void AddFolderTest::deepTreeThroughALink()
{
    QTemporaryDir base;
    const QByteArray top = QFile::encodeName(base.path());
    makeFolder(top + "/root");
    makeFile(top + "/root/top.aif");
    makeLink("../elsewhere", top + "/root/jump");
    makeFolder(top + "/root/z");
    makeFile(top + "/root/z/z.aif");
    QByteArray deep = top + "/elsewhere";
    QStringList expected{"top.aif", "jump/f.aif", "z/z.aif"};
    QString relative = QStringLiteral("jump");
    constexpr int kDepth = 150;
    // Each level's expected row is the file made at the next level: level 1 adds jump/e/f.aif,
    // made at level 2, and level 150 adds none, since no level 151 exists; jump/f.aif, the first
    // level's own, was listed from the start.
    for (int level = 1; level <= kDepth; ++level) {
        makeFolder(deep);
        makeFile(deep + "/f.aif");
        deep += "/e";
        relative += QStringLiteral("/e");
        if (level < kDepth) {
            expected << relative + QStringLiteral("/f.aif");
        }
    }
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    // 128 descriptors is below the 150 levels, so a walk that kept each folder open on the way
    // down would run out.
    limit.rlim_cur = 128;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    const auto restore = qScopeGuard([before] { ::setrlimit(RLIMIT_NOFILE, &before); });

    StartedForm started;
    started.dialogs.inputAnswers << QStringLiteral("aif");
    started.dialogs.folderAnswers << base.path() + QStringLiteral("/root");
    started.find<QPushButton>("PushButton3")->click();
    // Breadth first: the top's files, then jump's and z's, then each deeper level of the link's
    // tree.
    QCOMPARE(rows(*started.find<FileListView>("ListView1")),
             under(base.path() + QStringLiteral("/root"), expected));
    QCOMPARE(started.dialogs.messages.size(), 0);
}

void AddFolderTest::largeFolderListingLetsEventsThrough_data()
{
    QTest::addColumn<bool>("wholeTree");
    QTest::newRow("one folder's files") << false;
    QTest::newRow("a tree's scan") << true;
}

// The listing of one large folder asks to go on every few hundred names, which is where the
// window's events get through; told to stop, it stops.
void AddFolderTest::largeFolderListingLetsEventsThrough()
{
    QFETCH(bool, wholeTree);
    QTemporaryDir folder;
    const QByteArray root = QFile::encodeName(folder.path());
    for (int i = 0; i < 5000; ++i) {
        makeFile(root + "/f" + QByteArray::number(i) + ".aif");
    }
    // The same walk either through listFolderFiles alone or through a ReadAhead scan of the folder
    // as a tree, taking the files found for the folder's identity.
    const auto files = [&](const std::function<bool()> &goOn) {
        if (!wholeTree) {
            return listFolderFiles(folder.path(), QStringLiteral("*.aif"), goOn);
        }
        ReadAhead scan(QStringLiteral("*.aif"), goOn);
        const FolderReach reach = scan.scanTree(folder.path());
        return scan.takeFiles(reach.identity).value_or(QStringList());
    };
    int asked = 0;
    QCOMPARE(files([&] {
                 ++asked;
                 return true;
             }).size(),
             5000);
    // 5000 names at one ask per 256 or fewer means 19 asks at the least.
    QVERIFY2(asked >= 5000 / 256, qPrintable(QString::number(asked)));

    asked = 0;
    const QStringList stopped = files([&] {
        ++asked;
        return false;
    });
    // A goOn that says no at once is asked exactly once, and the listing ends short.
    QCOMPARE(asked, 1);
    QVERIFY(stopped.size() < 5000);
}

void AddFolderTest::drops_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("relative");
    // Dropped files are listed as they are: .hidden.aif and ~temp.aif, which the tree scan leaves
    // out, and a file that does not exist.
    QTest::newRow("files as they are")
        << QStringList{"notes.txt", "~temp.aif", ".hidden.aif", "missing.aif"}
        << QStringList{"notes.txt", "~temp.aif", ".hidden.aif", "missing.aif"};
    // Folders are scanned in the order dropped, not by name: Sub2 comes before sub1/deep.
    QTest::newRow("two folders in order")
        << QStringList{"Sub2", "sub1/deep"} << QStringList{"Sub2/e.Aif", "sub1/deep/deeper/d.aif"};
    // A file dropped twice is listed twice.
    QTest::newRow("files and folders mixed")
        << QStringList{"b.aif", "sub1/deep", "b.aif", ".hiddendir"}
        << QStringList{"b.aif", "sub1/deep/deeper/d.aif", "b.aif", ".hiddendir/f.aif"};
}

void AddFolderTest::drops()
{
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, relative);
    const Tree tree;
    StartedForm started;
    auto &list = *started.find<FileListView>("ListView1");
    const std::unique_ptr<QMimeData> data(localFiles(under(tree.root(), dropped)));
    bool enterAccepted = false;
    bool moveAccepted = false;
    sendDrag(list, *data, enterAccepted, moveAccepted);
    QVERIFY(enterAccepted);
    QVERIFY(moveAccepted);
    drop(list, *data);
    QTRY_COMPARE(rows(list), under(tree.root(), relative));
    // A drop asks for no extension and stores no settings.
    QCOMPARE(started.dialogs.inputs.size(), 0);
    QVERIFY(!TestSettings::contains("Extension"));
    QVERIFY(!TestSettings::contains("LastFolder"));
}

void AddFolderTest::dragWithoutFilesRefused()
{
    StartedForm started;
    auto &list = *started.find<FileListView>("ListView1");
    QMimeData text;
    text.setText(QStringLiteral("/some/file.aif"));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.aif"))});
    for (QMimeData *data : {&text, &web}) {
        // Both start true so that only sendDrag's own results can make them false.
        bool enterAccepted = true;
        bool moveAccepted = true;
        sendDrag(list, *data, enterAccepted, moveAccepted);
        QVERIFY(!enterAccepted);
        QVERIFY(!moveAccepted);
        drop(list, *data);
    }
    // A short wait lets any late handling of the drops run before the count.
    QTest::qWait(20);
    QCOMPARE(list.rowCount(), 0);
}

void AddFolderTest::startingPathsAddedAsDropped()
{
    const Tree tree;
    StartedForm started;
    const QString before = QDir::currentPath();
    // Relative starting paths are taken from the current folder at the time of the call, so it is
    // moved into sub1 and put back before any check can return early.
    QDir::setCurrent(tree.path("sub1"));
    started.form->addStartingPaths(
        {QStringLiteral("c.aif"), tree.path("Sub2"), QStringLiteral("../~temp.aif")});
    QDir::setCurrent(before);
    // ../~temp.aif is listed with the .. resolved away.
    QCOMPARE(rows(*started.find<FileListView>("ListView1")),
             under(tree.root(), {"sub1/c.aif", "Sub2/e.Aif", "~temp.aif"}));
}

int main(int argc, char *argv[])
{
    runUnprivileged(argv);
    QApplication application(argc, argv);
    AddFolderTest test;
    // qExec runs every private slot of the test, with init before each.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_addfolder.moc"
