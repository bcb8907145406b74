#pragma once

#include <QPointer>
#include <QString>

#include <optional>

class ProgressBar;

// What the progress bar shows while one converter runs: after about five seconds a growing
// "Please wait.. " count after the caption, and every fifteen seconds a small step forward
// within the current file's share of the bar.
class WaitingBar final {
public:
    WaitingBar(ProgressBar *bar, QString caption, std::optional<int> start,
               std::optional<int> count);

    void poll();
    void finish();

private:
    void creep();

    QPointer<ProgressBar> m_bar;
    QString m_caption;
    std::optional<int> m_start;
    std::optional<int> m_count;
    int m_polls = 0;
};
