#pragma once

#include <QString>

#include <exception>
#include <string>

// The one failure type of the suite: a number and a description, as the error
// log records them. Database failures carry the driver's native number.
class Failure : public std::exception {
public:
    Failure(long number, QString description, QString source = {})
        : number_(number), description_(std::move(description)), source_(std::move(source)),
          what_(description_.toStdString()) {}

    long number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const QString& source() const noexcept { return source_; }
    const char* what() const noexcept override { return what_.c_str(); }

    // The failure a catch block is dealing with, whatever was thrown.
    static Failure current();

private:
    long number_;
    QString description_;
    QString source_;
    std::string what_;
};

// Numbers of the failures the program raises itself.
namespace FailNo {
inline constexpr long Generic = 5; // invalid procedure call or argument
inline constexpr long Overflow = 6;
inline constexpr long OutOfMemory = 7;
inline constexpr long SubscriptRange = 9;
inline constexpr long TypeMismatch = 13;
inline constexpr long FileNotFound = 53;
inline constexpr long FileIo = 57;
inline constexpr long PathNotFound = 76;
inline constexpr long PathAccess = 75;
inline constexpr long Unsupported = 1001;
// another session held the record (or the database file) past the wait: Jet's "currently locked"
inline constexpr long RecordLocked = 3218;
// the statement was stopped by Connection::cancel (ADO's "operation cancelled")
inline constexpr long Cancelled = 3712;
} // namespace FailNo
