#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// Why a step gave nothing: the words the user reads and, when the system gave one, its error
// number, so that a caller tells a missing file from a refused one without reading words.
class Reason final {
public:
    // The words must say something: empty ones would read as done.
    explicit Reason(const QString &words, int systemError = 0);
    // The system's own words for the error number.
    static Reason system(int errorNumber);

    const QString &words() const { return m_words; }
    // 0 when the system gave no error number.
    int systemError() const { return m_systemError; }
    // The same reason with what another program said of it in its own words, for those who ask
    // for the details.
    Reason said(const QString &line) const;
    const QString &saidByProgram() const { return m_said; }

private:
    QString m_words;
    int m_systemError = 0;
    QString m_said;
};

// A value, or why there is none: what every step that can fail without stopping the program
// gives back, from the settings store to the folder scan to one file's conversion. Failures that
// an error trap is meant to report travel as Failure instead.
template <typename T = void> class [[nodiscard]] Outcome final {
public:
    static Outcome of(T value) { return Outcome(std::move(value)); }
    static Outcome failed(Reason reason) { return Outcome(std::move(reason)); }
    static Outcome failed(const QString &words) { return Outcome(Reason(words)); }

    bool isDone() const { return std::holds_alternative<T>(m_state); }
    // Only when done.
    const T &value() const { return std::get<T>(m_state); }
    T &value() { return std::get<T>(m_state); }
    // Only when not done.
    const Reason &why() const { return std::get<Reason>(m_state); }
    // "" when done.
    QString reason() const { return isDone() ? QString() : why().words(); }

private:
    explicit Outcome(T value)
        : m_state(std::move(value))
    {
    }
    explicit Outcome(Reason reason)
        : m_state(std::move(reason))
    {
    }

    std::variant<T, Reason> m_state;
};

template <> class [[nodiscard]] Outcome<void> final {
public:
    static Outcome done() { return Outcome(std::nullopt); }
    static Outcome failed(Reason reason) { return Outcome(std::move(reason)); }
    static Outcome failed(const QString &words) { return Outcome(Reason(words)); }

    bool isDone() const { return !m_reason.has_value(); }
    // Only when not done.
    const Reason &why() const { return *m_reason; }
    // "" when done.
    QString reason() const { return isDone() ? QString() : m_reason->words(); }

private:
    explicit Outcome(std::optional<Reason> reason)
        : m_reason(std::move(reason))
    {
    }

    std::optional<Reason> m_reason;
};
