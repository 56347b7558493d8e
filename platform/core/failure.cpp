/*
 * Turns whatever exception a catch block is handling into a Failure. Failures pass through
 * unchanged, bad_alloc becomes OutOfMemory, and other standard exceptions keep their message as
 * Generic.
 */
#include "platform/core/failure.h"

#include <new>

Failure Failure::current() {
    auto ex = std::current_exception();
    // Outside any catch block: number 0, empty description.
    if (!ex) return Failure(0, QString());
    try {
        std::rethrow_exception(ex);
    } catch (const Failure& f) {
        return f;
    } catch (const std::bad_alloc&) {
        return Failure(FailNo::OutOfMemory, QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        return Failure(FailNo::Generic, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Failure(FailNo::Generic, QStringLiteral("Unknown failure"));
    }
}
