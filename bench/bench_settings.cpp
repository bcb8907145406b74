// Reads a settings file holding more and more lines that Corvane does not understand (unknown
// keys, unbalanced quotes, text that is not UTF-8), as a start does, and prints the time per line:
// it stays flat when reading takes linear time.
//
//   bench_settings [largest line count]
#include "shell/settingsfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray fileOf(int lines)
{
    QByteArray bytes = "[Corvane]\nCombo1=3\n";
    for (int i = 0; i < lines; ++i) {
        switch (i % 3) {
        case 0:
            bytes += "Unknown" + QByteArray::number(i) + "=\"unbalanced\n";
            break;
        case 1:
            bytes += "Other" + QByteArray::number(i) + "=\xff\xfe not text\n";
            break;
        default:
            bytes += "Known" + QByteArray::number(i) + "=a value\n";
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int largest = QCoreApplication::arguments().value(1, QStringLiteral("16000")).toInt();
    for (int lines = 1000; lines <= largest; lines *= 2) {
        const QByteArray bytes = fileOf(lines);
        QElapsedTimer timer;
        timer.start();
        constexpr int kRounds = 5;
        qsizetype found = 0;
        for (int round = 0; round < kRounds; ++round) {
            const SettingsFile file(bytes, QStringLiteral("Corvane"));
            found += file.unreadableKeys().size() + (file.value(QStringLiteral("Combo1")) ? 1 : 0);
        }
        const double perLine = double(timer.nsecsElapsed()) / kRounds / lines;
        std::printf("%6d lines: %8.1f ns a line (%lld keys found)\n", lines, perLine,
                    static_cast<long long>(found));
    }
    return 0;
}
