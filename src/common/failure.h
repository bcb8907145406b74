#pragma once

#include <QString>

#include <stdexcept>

// A failure that an error trap reports: the description the user reads and the failure's number,
// which the error report does not show but the traps tell failures apart by.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString &description, int number = 0)
        : std::runtime_error(description.toStdString())
        , m_description(description)
        , m_number(number)
    {
    }

    QString description() const { return m_description; }
    int number() const { return m_number; }

private:
    QString m_description;
    int m_number;
};

// The numbers of the failures that folder listings raise: a missing folder and a refused one are
// passed over quietly by the walk, so these numbers decide what the user is told.
namespace FailureNumber {
constexpr int PermissionDenied = 70;
constexpr int PathAccessError = 75;
constexpr int PathNotFound = 76;
} // namespace FailureNumber
