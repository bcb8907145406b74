#pragma once

#include <QElapsedTimer>

// Lets the window's events through during long work on the user-interface thread: a hundred
// times a second keeps the window alive, while letting them through at every step would cost
// more than the work on a large folder tree. The work gives up once the program is closing.
class EventPacer final {
public:
    explicit EventPacer(const bool &stopping);

    // False once the work is to stop.
    bool yieldAndGoOn();

private:
    const bool &m_stopping;
    QElapsedTimer m_sinceYield;
};
