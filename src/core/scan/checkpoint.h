#pragma once

#include <functional>

// Asks goOn at every 256th name of a long job (listing, sorting, matching a folder of a few
// hundred thousand names), so that a closing window is heard at once while asking costs the job
// nothing. Always goes on when there is no goOn to ask.
class Checkpoint final {
public:
    // goOn is the caller's, and must outlive the checkpoint.
    explicit Checkpoint(const std::function<bool()> &goOn);

    bool goOn();

private:
    const std::function<bool()> &m_goOn;
    int m_calls = 0;
};
