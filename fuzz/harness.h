#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared by every fuzz target: a Qt application on the offscreen platform, a
// private settings folder, and a box layer that treats any box as a finding
// (the parsers fuzzed here never report a failure for any text; a box would
// mean one went wrong, and without a person it would also block the run).
namespace fuzz {

// Called once from LLVMFuzzerInitialize. gui: a QGuiApplication (fonts, the
// report engine) instead of a QCoreApplication.
void init(int* argc, char*** argv, bool gui = false);

// Stops the run with the message and the input's hex when the invariant fails.
[[noreturn]] void fail(const char* invariant, const QString& detail);

// The input as bytes, and read as UTF-8 text (invalid sequences become U+FFFD).
inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Splits the input at the first byte equal to sep: the part before and the rest.
void splitAt(const QByteArray& in, char sep, QByteArray* head, QByteArray* rest);

} // namespace fuzz

#define FUZZ_CHECK(cond, detail)                                                                             \
    do {                                                                                                     \
        if (!(cond)) ::fuzz::fail(#cond, (detail));                                                          \
    } while (0)
