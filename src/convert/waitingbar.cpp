/*
 * Tracks how long one converter has run, as a count of poll() calls, and updates the progress bar
 * from it. After the first 50 polls the caption gets a rising count, and then every 150 polls the
 * bar moves a step toward a limit, but only when a start value was given. finish() restores the
 * plain caption.
 */
#include "waitingbar.h"

#include "shell/progressbar.h"

#include <cmath>

namespace {

// At 100 ms a poll these are five and fifteen seconds.
constexpr int kPollsBeforeWaitingText = 50;
constexpr int kPollsPerCreep = 150;

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int roundHalfEven(double value)
{
    // Ties go to even only under the default rounding mode, which nearbyint follows.
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

WaitingBar::WaitingBar(ProgressBar *bar, QString caption, std::optional<int> start,
                       std::optional<int> count)
    : m_bar(bar)
    , m_caption(std::move(caption))
    , m_start(start)
    , m_count(count)
{
}

void WaitingBar::poll()
{
    // The bar may be missing or already destroyed; then polls are not even counted.
    if (!m_bar) {
        return;
    }
    ++m_polls;
    if (m_polls < kPollsBeforeWaitingText) {
        return;
    }
    // Waited is 0 on the 50th poll, so the first creep happens at once and then every 150 polls.
    const int waited = m_polls - kPollsBeforeWaitingText;
    m_bar->setText(m_caption + (m_caption.isEmpty() ? QString() : QStringLiteral(", ")) +
                   QStringLiteral("Please wait.. ") + QString::number(waited));
    if (m_start && waited % kPollsPerCreep == 0) {
        creep();
    }
}

void WaitingBar::finish()
{
    if (m_bar) {
        m_bar->setText(m_caption.isEmpty() ? QStringLiteral("Progress Bar") : m_caption);
    }
}

void WaitingBar::creep()
{
    const int start = *m_start;
    int step = 0;
    int limit = 0;
    // With 4 files and start 25: share 25, step round(2.5) = 2, limit round(25 + 25 - 2) = 48.
    if (m_count && *m_count > 0) {
        const double share = 100.0 / *m_count;
        step = roundHalfEven(share / 10.0);
        limit = roundHalfEven(share + start - step);
    } else {
        // Without a count, start 40 gives step 6 and limit 94.
        step = roundHalfEven((100.0 - start) / 10.0);
        limit = 100 - step;
    }
    // The value rises by one step for every 150 polls waited, and is held at the limit once it
    // reaches it.
    const double value = double(m_polls - kPollsBeforeWaitingText) / kPollsPerCreep * step + start;
    m_bar->setValue(value < limit ? roundHalfEven(value) : limit);
}
