#pragma once

#include <QMap>
#include <QString>

// The store as the tests see it: the same file the program uses, under the private
// XDG_CONFIG_HOME that the test run sets.
namespace TestSettings {
void clear();
void write(const QMap<QString, QString> &values);
QString read(const QString &key);
bool contains(const QString &key);
} // namespace TestSettings
