#pragma once

#include <QString>
#include <QStringList>

// The six entries of the format list, in list order, and the converter codec of each.
QStringList wavFormatEntries();
QString getWAVFormat(const QString &entry);
