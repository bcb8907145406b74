#include "settingsstore.h"

#include "settingsfile.h"

#include "common/outcome.h"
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

// The file as it is on the disk now: another window may have stored a choice since.
Outcome<SettingsFile> currentFile()
{
    QFile file(store().path);
    if (!file.exists()) {
        return Outcome<SettingsFile>::of(SettingsFile(QByteArray(), kSection));
    }
    if (file.size() > kLargestFile) {
        return Outcome<SettingsFile>::failed(
            QStringLiteral("the file has grown too large to be read"));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Outcome<SettingsFile>::failed(file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return Outcome<SettingsFile>::failed(file.errorString());
    }
    return Outcome<SettingsFile>::of(SettingsFile(bytes, kSection));
}

bool isStored(const QString &key, const QString &value)
{
    const Outcome<SettingsFile> file = currentFile();
    return file.isDone() && file.value().value(key) == value;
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

// Writes the whole new text in place of the old in one step.
Outcome<> save(const QByteArray &bytes)
{
    const QFileInfo file(store().path);
    if (!QDir().mkpath(file.absolutePath())) {
        return Outcome<>::failed(folderCannotBeCreated(file.absolutePath()));
    }
    // A file made read-only keeps what it holds, though its folder would let it be replaced.
    if (file.exists() && !file.isWritable()) {
        return Outcome<>::failed(Reason::system(EACCES));
    }
    // Unbuffered, so that a full disk fails the write itself: a buffered write is flushed inside
    // commit(), which would then put a short file in place of the whole one.
    QSaveFile saved(file.filePath());
    if (!saved.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return Outcome<>::failed(saved.errorString());
    }
    if (saved.write(bytes) != bytes.size() || !saved.flush() ||
        saved.error() != QFileDevice::NoError || saved.size() != bytes.size()) {
        const QString reason = saved.error() != QFileDevice::NoError
                                   ? saved.errorString()
                                   : QStringLiteral("the file could not be written whole");
        saved.cancelWriting();
        return Outcome<>::failed(reason);
    }
    if (!saved.commit()) {
        return Outcome<>::failed(saved.errorString());
    }
    return Outcome<>::done();
}

// The file as it was is kept beside it before a value it holds is given up; an older copy of
// that name makes way for it.
Outcome<> keepCopy(const QString &path, const QString &copy)
{
    QFile older(copy);
    if (older.exists() && !older.remove()) {
        return Outcome<>::failed(older.errorString());
    }
    QFile file(path);
    if (!file.copy(copy)) {
        return Outcome<>::failed(file.errorString());
    }
    return Outcome<>::done();
}

// A file that is not text, or far too large to be this program's, is set aside whole: its name
// is taken by the defaults.
void setDamagedFileAside()
{
    const QString path = store().path;
    const QString copy = path + QStringLiteral(".damaged");
    QFile older(copy);
    QFile file(path);
    if ((older.exists() && !older.remove()) || !file.rename(copy)) {
        store().readOnly = true;
        tell(QStringLiteral("Corvane's settings file %1 is damaged and cannot be replaced (%2), so "
                            "it starts with its usual choices and will not remember them.")
                 .arg(path, older.error() != QFileDevice::NoError ? older.errorString()
                                                                  : file.errorString()));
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
    if (file.error() != QFileDevice::NoError) {
        store().readOnly = true;
        tell(QStringLiteral("Corvane cannot read your choices in %1 (%2), so it starts with its "
                            "usual choices and will not remember them.")
                 .arg(path, file.errorString()));
        return;
    }
    if (bytes.contains('\0')) {
        return setDamagedFileAside();
    }
    const QStringList unreadable = SettingsFile(bytes, kSection).unreadableKeys();
    if (unreadable.isEmpty()) {
        return;
    }
    const QString copy = path + QStringLiteral(".damaged");
    const Outcome<> copied = keepCopy(path, copy);
    const QString kept = copied.isDone()
                             ? QStringLiteral(" The file as it was is kept as %1.").arg(copy)
                             : QStringLiteral(" The file as it was could not be kept as %1 (%2).")
                                   .arg(copy, copied.reason());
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
    if (s.readOnly) {
        return defaultValue;
    }
    const Outcome<SettingsFile> file = currentFile();
    if (!file.isDone()) {
        tell(QStringLiteral("Corvane cannot read your choices in %1 (%2), so it goes on with its "
                            "usual choices.")
                 .arg(s.path, file.reason()));
        return defaultValue;
    }
    return file.value().value(key).value_or(defaultValue);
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
    // Without the lock, another window's choice written meanwhile would be lost. A lock that
    // cannot be made at all (a read-only folder) leaves the write to fail with its own reason.
    const Outcome<> written = [&] {
        if (!lock.tryLock(kLockWaitMs) && lock.error() == QLockFile::LockFailedError) {
            return Outcome<>::failed(QStringLiteral("another program kept the file locked"));
        }
        // A file that cannot be read is never written over: what it holds would be lost.
        const Outcome<SettingsFile> file = currentFile();
        if (!file.isDone()) {
            return Outcome<>::failed(file.why());
        }
        if (file.value().value(key) == value) {
            return Outcome<>::done();
        }
        const QByteArray bytes = file.value().withValue(key, value);
        // A file this program accepted is never made one it refuses to read.
        if (bytes.size() > kLargestFile) {
            return Outcome<>::failed(
                QStringLiteral("the file would grow larger than Corvane reads (1 MiB)"));
        }
        return save(bytes);
    }();
    if (written.isDone()) {
        s.unsaved.remove(key);
        return;
    }
    s.unsaved.insert(key, value);
    tellNotWritable(written.reason());
}
