#pragma once

#include <QString>

// Done, or why not in words for the user: what every step that can fail without stopping the
// program gives back. Failures that an error trap reports travel as Failure instead.
class [[nodiscard]] Outcome final {
public:
    static Outcome done() { return Outcome(); }
    // The reason must say something: an empty one would read as done.
    static Outcome failed(const QString &reason);

    bool isDone() const { return m_reason.isEmpty(); }
    // "" when done.
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};
