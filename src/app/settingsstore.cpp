#include "settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <optional>

namespace {

const QString kApplicationName = QStringLiteral("Tessarine");
const QString kSection = QStringLiteral("Corvane");

struct Store {
    std::optional<QSettings> settings;
    SettingsStore::Reporter reporter;
    bool told = false;
};

Store &store()
{
    static Store theStore;
    return theStore;
}

void openSettings(Store &s)
{
    s.settings.emplace(QSettings::NativeFormat, QSettings::UserScope, kApplicationName,
                       kApplicationName);
}

QSettings &settings()
{
    Store &s = store();
    if (!s.settings) {
        openSettings(s);
    }
    return *s.settings;
}

QString sectionKey(const QString &key)
{
    return kSection + QLatin1Char('/') + key;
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

// The store only says that it could not write; trying the same folder says why.
QString whyNotWritable(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (!QDir().mkpath(folder)) {
        // The nearest folder that is there says why.
        QFileInfo above(folder);
        while (!above.exists() && !above.isRoot()) {
            above = QFileInfo(above.absolutePath());
        }
        return QStringLiteral("the settings folder %1 cannot be created (%2)")
            .arg(folder, above.isWritable() ? QStringLiteral("it could not be made")
                                            : QStringLiteral("Permission denied"));
    }
    if (file.exists() && !file.isWritable()) {
        return QStringLiteral("Permission denied");
    }
    QTemporaryFile probe(file.absolutePath() + QStringLiteral("/.") + file.fileName() +
                         QStringLiteral(".XXXXXX"));
    if (!probe.open()) {
        return probe.errorString();
    }
    const QByteArray room(int(file.size()) + 4096, '\n');
    if (probe.write(room) != room.size() || !probe.flush()) {
        return probe.errorString();
    }
    return QStringLiteral("the file could not be written");
}

void tellNotWritable()
{
    const QString path = settings().fileName();
    tell(QStringLiteral("Corvane cannot save your choices in %1: %2. It works as usual, but will "
                        "not remember them.")
             .arg(path, whyNotWritable(path)));
}

// The store writes UTF-8 text with every control character escaped. Anything else was not
// written by it, and it would read such a file as empty and then write over it, or silently
// not at all.
bool isDamaged(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() || bytes.contains('\0');
}

// The damaged bytes are kept beside the file before anything is written over them.
void setDamagedFileAside()
{
    const QString path = settings().fileName();
    const QString copy = path + QStringLiteral(".damaged");
    QFile::remove(copy);
    if (!QFile::copy(path, copy) || !QFile::remove(path)) {
        tell(QStringLiteral("Corvane's settings file %1 is damaged and cannot be replaced, so it "
                            "starts with its usual choices and will not remember them.")
                 .arg(path));
        return;
    }
    openSettings(store());
    tell(QStringLiteral("Corvane's settings file %1 was damaged, so it starts with its usual "
                        "choices. The damaged file is kept as %2.")
             .arg(path, copy));
}

} // namespace

void SettingsStore::beginRun(Reporter reporter)
{
    Store &s = store();
    s.reporter = std::move(reporter);
    s.told = false;
    openSettings(s);
    if (isDamaged(s.settings->fileName())) {
        setDamagedFileAside();
    } else if (s.settings->status() != QSettings::NoError) {
        tellNotWritable();
    }
}

void SettingsStore::endRun()
{
    Store &s = store();
    s.reporter = nullptr;
    s.settings.reset();
}

QString SettingsStore::readSetting(const QString &key, const QString &defaultValue)
{
    const QVariant value = settings().value(sectionKey(key));
    return value.isValid() ? value.toString() : defaultValue;
}

void SettingsStore::writeSetting(const QString &key, const QString &value)
{
    // The window stores back what it has just read as it starts: a value already stored as it
    // is costs the file no rewrite, which would be a write to the disk for each choice.
    const QVariant stored = settings().value(sectionKey(key));
    if (stored.isValid() && stored.toString() == value) {
        return;
    }
    settings().setValue(sectionKey(key), value);
    // Written through at once: nothing is saved when the program ends. A value that cannot be
    // written still holds for the rest of the run.
    settings().sync();
    if (settings().status() != QSettings::NoError) {
        tellNotWritable();
    }
}
