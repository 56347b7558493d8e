#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <ctime>
#include <functional>
#include <sys/types.h>

// Output files that never leave a half-written file in place of a good one.
//
// A regular file is written to a temporary file beside it (same folder, same
// file system), every write is checked, the finished file is flushed to disk
// and checked, and only then renamed over the target; the earlier file stays
// whole when anything fails, and the temporary file goes away, also when the
// program is stopped by SIGINT, SIGTERM or SIGHUP. A program killed outright
// cannot remove its own: the temporary file's name carries its writer's
// machine's boot, PID namespace, process id and start time behind a marker
// no other file name has, and the next write to the same target removes those
// whose writer is proven gone; everything else (a file of a writer in another
// container or on another machine, a user's own hidden file) stays. A
// program that stops its own work on a signal stops the writers instead
// (stopWriters): they refuse to go on, each removes its own temporary file,
// and the earlier file stays. A character device or a
// pipe (/dev/null, /dev/full, a FIFO) is written where it is, never replaced.
// Folders, block devices and sockets are refused. Failures are thrown as
// Failure with the real reason ("磁碟已滿 (disk full)" for ENOSPC). Paths may
// carry non-UTF-8 bytes as fsname does.
namespace safefile {

// The reason for an errno value as users read it.
QString reasonText(int error);
// The system's own text for an errno value, as strerror gives it, safe on any
// thread (strerror may hand back a buffer another thread is rewriting).
QString systemText(int error);
// Failure number for an errno value (61 disk full, 75 access, 76 path, 57 I/O).
long failureNumber(int error);

class Writer : public QIODevice {
public:
    explicit Writer(QString path);
    ~Writer() override; // an uncommitted temporary file is removed
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Opens the temporary file (or the device); throws Failure.
    void begin();
    // Finishes the file and puts it in place; throws Failure, and the earlier
    // file stays as it was.
    void commit();
    // Drops what was written; the target is left untouched.
    void discard();

    // For a library that writes the file itself, by name (after begin()): the
    // file-system name to give it, the temporary file or the device written
    // in place. commit() then takes the file as the library left it.
    QByteArray nameToWrite();
    // For a copy that stands in for another file (program updates), before
    // begin(): the finished file gets this mode and these times, and the
    // target is replaced as a name, also when the user may not write it (a
    // read-only or running program) or when it is a link.
    void replaceAsCopy(mode_t mode, const struct timespec& accessed, const struct timespec& modified);
    // Before begin(): the finished file is its owner's alone (0600), whatever
    // an earlier one allowed, for a file that holds passwords.
    void keepPrivate() { private_ = true; }
    // The errno of the failure last thrown, 0 when none came from the system.
    int failedWith() const { return failedWith_; }

    // True when the target is a device or a pipe written where it is.
    bool inPlace() const { return inPlace_; }
    const QString& path() const { return path_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    [[noreturn]] void fail(int error, const QString& what);
    [[noreturn]] void refuseStopped();
    bool flushBuffer();

    QString path_;
    QByteArray target_; // the file-system name of the file finally written
    QByteArray temp_;
    int fd_ = -1;
    int slot_ = -1; // place in the list of temporary files removed on a signal
    int error_ = 0; // first failed write
    bool inPlace_ = false;
    qint64 written_ = 0;
    QByteArray buffer_;
    bool byName_ = false;
    bool asCopy_ = false;
    bool private_ = false;
    mode_t copyMode_ = 0;
    struct timespec copyTimes_[2] = {};
    int failedWith_ = 0;
};

// The whole file written through a Writer.
void write(const QString& path, const QByteArray& bytes);
// Appended at the end (created when missing), every write checked; an
// existing file is never replaced. Throws Failure with the real reason.
void append(const QString& path, const QByteArray& bytes);

// For a program that handles SIGINT and SIGTERM itself to stop its work: its
// signal handler calls stopWriters, and from then on every writer refuses to
// begin, write or put its file in place, throwing Failure FailNo::Cancelled;
// the earlier file stays whole and the writer's temporary file goes as it
// unwinds. Safe in a signal handler. The writers' own handler does the same
// when it finds such a handler of the program's beneath it, and otherwise
// removes the temporary files and lets the signal end the program.
void stopWriters(int signal) noexcept;
// The signal the writers were stopped by, 0 when they were not.
int writersStopped() noexcept;
// Writers work again (a new piece of work in the same process).
void resumeWriters() noexcept;
// Installs the writers' signal handling now rather than with the first
// temporary file, so that a handler the program installs after it is the
// first called and hands back to it when the program restores its own.
void catchSignals();

// For tests: called on the writer's thread with the name of each temporary
// file as soon as it exists (an empty function: none).
void setTemporaryFileHook(std::function<void(const QString& temporary)> hook);

// Number of temporary files now open (for tests).
int openTemporaryFiles();

} // namespace safefile
