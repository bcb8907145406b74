#include "outcome.h"

Outcome Outcome::failed(const QString &reason)
{
    Outcome outcome;
    outcome.m_reason =
        reason.isEmpty() ? QStringLiteral("it failed for a reason not given") : reason;
    return outcome;
}
