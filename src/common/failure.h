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

// Every failure number that a trap reports, in one table. The error report does not show them,
// but code tells failures apart by them: the folder walk passes over a missing folder and a
// refused one quietly, and adding files tells a selection too long for its buffer from any other
// failure of the dialog.
namespace FailureNumber {
constexpr int Overflow = 6;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int PermissionDenied = 70;
constexpr int PathAccessError = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidPropertyValue = 380;
constexpr int InvalidPicture = 481;
constexpr int BufferTooSmall = 20476;
constexpr int IndexOutOfBounds = 35600;
} // namespace FailureNumber
