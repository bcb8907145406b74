/*
 * Builds Reason values. Empty words are replaced by a stock sentence, said() returns a copy with
 * another program's line attached, and system() takes its words from systemErrorText().
 */
#include "outcome.h"

#include "systemerror.h"

Reason::Reason(const QString &words, int systemError)
    : m_words(words.isEmpty() ? QStringLiteral("it failed for a reason not given") : words)
    , m_systemError(systemError)
{
}

Reason Reason::said(const QString &line) const
{
    Reason reason = *this;
    reason.m_said = line;
    return reason;
}

Reason Reason::system(int errorNumber)
{
    return Reason(systemErrorText(errorNumber), errorNumber);
}
