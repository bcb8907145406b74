#include "settingsstore.h"

#include "common/failure.h"

#include <QSettings>

namespace {

const QString kApplicationName = QStringLiteral("Tessarine");
const QString kSection = QStringLiteral("Corvane");

void throwOnStoreFailure(const QSettings &settings)
{
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw Failure(QStringLiteral("Permission denied: %1").arg(settings.fileName()), 70);
    case QSettings::FormatError:
        throw Failure(QStringLiteral("The settings file is damaged: %1").arg(settings.fileName()),
                      75);
    }
}

QString sectionKey(const QString &key)
{
    return kSection + QLatin1Char('/') + key;
}

} // namespace

QString SettingsStore::readSetting(const QString &key, const QString &defaultValue)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kApplicationName,
                       kApplicationName);
    const QVariant value = settings.value(sectionKey(key));
    throwOnStoreFailure(settings);
    return value.isValid() ? value.toString() : defaultValue;
}

void SettingsStore::writeSetting(const QString &key, const QString &value)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kApplicationName,
                       kApplicationName);
    settings.setValue(sectionKey(key), value);
    // Written through at once: nothing is saved when the program ends.
    settings.sync();
    throwOnStoreFailure(settings);
}
