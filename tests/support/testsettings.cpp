/*
 * Reads and writes the program's settings through one QSettings kept for the whole run, with every
 * key under a fixed section prefix.
 */
#include "testsettings.h"

#include <QSettings>

namespace {

QSettings &store()
{
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                              QStringLiteral("Tessarine"), QStringLiteral("Tessarine"));
    // Syncing on each use picks up what the program wrote to the same file since the last access.
    settings.sync();
    return settings;
}

QString sectionKey(const QString &key)
{
    return QStringLiteral("Corvane/") + key;
}

} // namespace

namespace TestSettings {

void clear()
{
    // Stops the run unless the config folder's path holds "test", so settings outside the private
    // test folder are never wiped.
    if (!qEnvironmentVariable("XDG_CONFIG_HOME").contains(QStringLiteral("test"))) {
        qFatal("Refusing to clear settings outside a test folder");
    }
    store().clear();
    store().sync();
}

void write(const QMap<QString, QString> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        store().setValue(sectionKey(it.key()), it.value());
    }
    store().sync();
}

QString read(const QString &key)
{
    return store().value(sectionKey(key)).toString();
}

bool contains(const QString &key)
{
    return store().contains(sectionKey(key));
}

} // namespace TestSettings
