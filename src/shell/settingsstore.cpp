#include "settingsstore.h"

#include "settingsfile.h"

#include "common/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

namespace {

const QString kApplicationName = QStringLiteral("Tessarine");
const QString kSection = QStringLiteral("Corvane");
// Far more than this program ever writes: a larger file is not its own, and reading it would
// hold up the start for seconds.
constexpr qint64 kLargestFile = 1024 * 1024;
// Another window writing at the same moment is done within this.
constexpr int kLockWaitMs = 2000;

struct Store {
    QString path;
    SettingsStore::Reporter reporter;
    bool told = false;
    // The file could not be read, so writing it would replace what it holds.
    bool readOnly = false;
    // Choices made in this run that could not be written: they still hold until it ends.
    QHash<QString, QString> unsaved;
};

Store &store()
{
    static Store theStore;
    return theStore;
}

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + kApplicationName + QLatin1Char('/') + kApplicationName +
           QStringLiteral(".conf");
}

void tell(const QString &message)
{
    Store &s = store();
    if (s.told || !s.reporter) {
        return;
    }
    s.told = true;
    s.reporter(message);
}

void tellNotWritable(const QString &reason)
{
    tell(QStringLiteral("Corvane cannot save your choices in %1: %2. It works as usual, but will "
                        "not remember them.")
             .arg(store().path, reason));
}

// The file as it is on the disk now: another window may have stored a choice since. Nothing
// when it is there but cannot be read, and problem says why.
std::optional<SettingsFile> currentFile(QString &problem)
{
    QFile file(store().path);
    if (!file.exists()) {
        return SettingsFile(QByteArray(), kSection);
    }
    if (file.size() > kLargestFile) {
        problem = QStringLiteral("the file has grown too large to be read");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return std::nullopt;
    }
    return SettingsFile(file.readAll(), kSection);
}

bool isStored(const QString &key, const QString &value)
{
    QString problem;
    const std::optional<SettingsFile> file = currentFile(problem);
    return file && file->value(key) == value;
}

QString folderCannotBeCreated(const QString &folder)
{
    // The nearest folder that is there says why.
    QFileInfo above(folder);
    while (!above.exists() && !above.isRoot()) {
        above = QFileInfo(above.absolutePath());
    }
    return QStringLiteral("the settings folder %1 cannot be created (%2)")
        .arg(folder,
             above.isWritable() ? QStringLiteral("it could not be made") : systemErrorText(EACCES));
}

// Writes the whole new text in place of the old in one step; "" on success, else the reason.
QString save(const QByteArray &bytes)
{
    const QFileInfo file(store().path);
    if (!QDir().mkpath(file.absolutePath())) {
        return folderCannotBeCreated(file.absolutePath());
    }
    // A file made read-only keeps what it holds, though its folder would let it be replaced.
    if (file.exists() && !file.isWritable()) {
        return systemErrorText(EACCES);
    }
    // Unbuffered, so that a full disk fails the write itself: a buffered write is flushed inside
    // commit(), which would then put a short file in place of the whole one.
    QSaveFile saved(file.filePath());
    if (!saved.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return saved.errorString();
    }
    if (saved.write(bytes) != bytes.size() || !saved.flush() ||
        saved.error() != QFileDevice::NoError || saved.size() != bytes.size()) {
        const QString reason = saved.error() != QFileDevice::NoError
                                   ? saved.errorString()
                                   : QStringLiteral("the file could not be written whole");
        saved.cancelWriting();
        return reason;
    }
    if (!saved.commit()) {
        return saved.errorString();
    }
    return QString();
}

// The file as it was is kept beside it before a value it holds is given up.
bool keepCopy(const QString &path, const QString &copy)
{
    QFile::remove(copy);
    return QFile::copy(path, copy);
}

// A file that is not text, or far too large to be this program's, is set aside whole: its name
// is taken by the defaults.
void setDamagedFileAside()
{
    const QString path = store().path;
    const QString copy = path + QStringLiteral(".damaged");
    QFile::remove(copy);
    if (!QFile::rename(path, copy)) {
        store().readOnly = true;
        tell(QStringLiteral("Corvane's settings file %1 is damaged and cannot be replaced, so it "
                            "starts with its usual choices and will not remember them.")
                 .arg(path));
        return;
    }
    tell(QStringLiteral("Corvane's settings file %1 was damaged, so it starts with its usual "
                        "choices. The damaged file is kept as %2.")
             .arg(path, copy));
}

void checkFile()
{
    const QString path = store().path;
    QFile file(path);
    if (!file.exists()) {
        return;
    }
    if (file.size() > kLargestFile) {
        return setDamagedFileAside();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        store().readOnly = true;
        tell(QStringLiteral("Corvane cannot read your choices in %1 (%2), so it starts with its "
                            "usual choices and will not remember them.")
                 .arg(path, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0')) {
        return setDamagedFileAside();
    }
    const QStringList unreadable = SettingsFile(bytes, kSection).unreadableKeys();
    if (unreadable.isEmpty()) {
        return;
    }
    const QString copy = path + QStringLiteral(".damaged");
    const QString kept = keepCopy(path, copy)
                             ? QStringLiteral(" The file as it was is kept as %1.").arg(copy)
                             : QString();
    tell(QStringLiteral("Corvane's settings file %1 holds choices that cannot be read (%2), so "
                        "they start as usual; every other choice is kept.%3")
             .arg(path, unreadable.join(QStringLiteral(", ")), kept));
}

} // namespace

void SettingsStore::beginRun(Reporter reporter)
{
    Store &s = store();
    s = Store{};
    s.path = settingsPath();
    s.reporter = std::move(reporter);
    checkFile();
}

void SettingsStore::endRun()
{
    store() = Store{};
}

QString SettingsStore::readSetting(const QString &key, const QString &defaultValue)
{
    Store &s = store();
    if (s.path.isEmpty()) {
        s.path = settingsPath();
    }
    if (const auto unsaved = s.unsaved.constFind(key); unsaved != s.unsaved.cend()) {
        return unsaved.value();
    }
    QString problem;
    const std::optional<SettingsFile> file = s.readOnly ? std::nullopt : currentFile(problem);
    if (!problem.isEmpty()) {
        tell(QStringLiteral("Corvane cannot read your choices in %1 (%2), so it goes on with its "
                            "usual choices.")
                 .arg(s.path, problem));
    }
    return file ? file->value(key).value_or(defaultValue) : defaultValue;
}

void SettingsStore::writeSetting(const QString &key, const QString &value)
{
    Store &s = store();
    if (s.path.isEmpty()) {
        s.path = settingsPath();
    }
    if (s.readOnly) {
        s.unsaved.insert(key, value);
        return;
    }
    // A value already stored as it is costs the file no rewrite: the window stores back every
    // choice it has just read as it starts, and each rewrite is a write through to the disk.
    if (isStored(key, value)) {
        s.unsaved.remove(key);
        return;
    }
    // Two windows share the file: each change is made to the file as it is now, one at a time.
    QDir().mkpath(QFileInfo(s.path).absolutePath());
    QLockFile lock(s.path + QStringLiteral(".lock"));
    QString problem;
    // Without the lock, another window's choice written meanwhile would be lost. A lock that
    // cannot be made at all (a read-only folder) leaves the write to fail with its own reason.
    if (!lock.tryLock(kLockWaitMs) && lock.error() == QLockFile::LockFailedError) {
        problem = QStringLiteral("another program kept the file locked");
    }
    const std::optional<SettingsFile> file =
        problem.isEmpty() ? currentFile(problem) : std::nullopt;
    // A file that cannot be read is never written over: what it holds would be lost.
    if (file && file->value(key) != value) {
        const QByteArray bytes = file->withValue(key, value);
        // A file this program accepted is never made one it refuses to read.
        problem = bytes.size() > kLargestFile
                      ? QStringLiteral("the file would grow larger than Corvane reads (1 MiB)")
                      : save(bytes);
    }
    if (problem.isEmpty()) {
        s.unsaved.remove(key);
        return;
    }
    s.unsaved.insert(key, value);
    tellNotWritable(problem);
}
