/*
 * Asks goOn only at every 256th call, resetting the count; otherwise, or without goOn, goes on.
 */
#include "checkpoint.h"

namespace {

constexpr int kNamesBetweenChecks = 256;

} // namespace

Checkpoint::Checkpoint(const std::function<bool()> &goOn)
    : m_goOn(goOn)
{
}

bool Checkpoint::goOn()
{
    if (!m_goOn || ++m_calls < kNamesBetweenChecks) {
        return true;
    }
    m_calls = 0;
    return m_goOn();
}
