/*
 * Runs queued window events at most once every 10 ms and reports whether the caller's stopping
 * flag is still clear.
 */
#include "eventpacer.h"

#include <QCoreApplication>

namespace {

constexpr qint64 kYieldEveryMs = 10;

} // namespace

EventPacer::EventPacer(const bool &stopping)
    : m_stopping(stopping)
{
}

bool EventPacer::yieldAndGoOn()
{
    // The first call, before the timer has started, always lets events through.
    if (!m_sinceYield.isValid() || m_sinceYield.hasExpired(kYieldEveryMs)) {
        QCoreApplication::processEvents();
        m_sinceYield.start();
    }
    return !m_stopping;
}
