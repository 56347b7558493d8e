// The self-update's choice of files (UpdateDirFiles and UpdateEXE) on real
// folders built from the input: names (any characters a Linux name may hold,
// "\" among them), modification times to the nanosecond, sizes, contents, and
// targets that are missing, ordinary files, or links out of the folder.
// Invariants: no crash, hang or box; UpdateDirFiles reports success; a file is
// copied exactly when an independent reading of the rule says so (mirror: the
// sizes differ, or the seconds differ, or both sides keep nanoseconds and
// these differ; sort: the update is newer by that measure, or as old with
// another size), and a copy has the source's bytes and time to the
// nanosecond and is an ordinary file; a file not copied keeps its inode,
// bytes and time; hidden files and the program's own file are never copied;
// nothing appears anywhere but under the target's names (no temporary file
// left, nothing written through a link, nothing outside the target folder);
// and a second run right after the first copies nothing.
#include "fuzz/harness.h"

#include "app/globals.h"
#include "platform/core/program.h"
#include "util/update.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kBase = 1700000000;

QString g_root; // holds up/, home/ and outside/ for one input

// Reads the input a byte at a time; zeros once it runs out.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v;
    }
    QByteArray bytes(size_t n) {
        QByteArray out;
        while (n-- > 0 && at_ < size_)
            out += static_cast<char>(data_[at_++]);
        return out;
    }
    bool done() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

enum class Kind { None, File, LinkOut, DanglingLink };

struct Side {
    qint64 sec = 0;
    long nsec = 0;
    QByteArray content;
};

struct Entry {
    QString name;
    bool hasSource = false;
    Side source;
    Kind kind = Kind::None;
    Side target; // the target file's, or for a link the file it points at
    bool targetInExe = false;
};

QByteArray path8(const QString& path) {
    return QFile::encodeName(path);
}

void write(const QString& path, const Side& side) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fuzz::fail("the input's file is made", path);
    f.write(side.content);
    f.close();
    const timespec times[2] = {{side.sec, side.nsec}, {side.sec, side.nsec}};
    if (::utimensat(AT_FDCWD, path8(path).constData(), times, 0) != 0)
        fuzz::fail("the input's time is set", path);
}

struct State {
    bool exists = false;
    bool isLink = false;
    bool isDir = false;
    ino_t inode = 0;
    timespec modified{};
    QByteArray content;
};

State stateOf(const QString& path) {
    State s;
    struct stat st {};
    if (::lstat(path8(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.isLink = S_ISLNK(st.st_mode);
    s.isDir = S_ISDIR(st.st_mode);
    if (s.isDir) return s; // a folder's time moves with its names; the names are compared
    s.inode = st.st_ino;
    s.modified = st.st_mtim;
    if (!s.isLink) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) s.content = f.readAll();
    }
    return s;
}

// Every path under the folder, links not followed.
QMap<QString, State> snapshot(const QString& folder) {
    QMap<QString, State> all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        all.insert(p, stateOf(p));
    }
    return all;
}

// Seconds first; at equal seconds the nanoseconds count only when both sides keep them.
int order(const Side& a, const Side& b) {
    if (a.sec != b.sec) return a.sec < b.sec ? -1 : 1;
    if (a.nsec == 0 || b.nsec == 0 || a.nsec == b.nsec) return 0;
    return a.nsec < b.nsec ? -1 : 1;
}

bool ownProgram(const QString& name) {
    const QString id = program::id();
    return !id.isEmpty() && (name.compare(id, Qt::CaseInsensitive) == 0 ||
                             name.compare(id + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0);
}

bool looksLikeProgram(const Entry& e) {
    return e.name.endsWith(QStringLiteral("EXE"), Qt::CaseInsensitive) ||
           e.source.content.startsWith("\x7f"
                                       "ELF") ||
           e.source.content.startsWith("#!");
}

Side side(Input& in, const Side* relativeTo) {
    Side s;
    const uint8_t how = in.byte();
    if (relativeTo) {
        s.sec = relativeTo->sec + static_cast<int8_t>(in.byte()) % 3; // mostly the same second
        switch (how % 4) {
        case 0:
            s.nsec = relativeTo->nsec;
            break;
        case 1:
            s.nsec = 0;
            break;
        case 2:
            s.nsec = std::clamp<long>(relativeTo->nsec + static_cast<int8_t>(in.byte()), 0, 999999999);
            break;
        default:
            s.nsec = static_cast<long>(in.u32() % 1000000000u);
            break;
        }
    } else {
        s.sec = kBase + static_cast<int16_t>(in.byte() << 8 | in.byte());
        s.nsec = (how & 1) ? 0 : static_cast<long>(in.u32() % 1000000000u);
    }
    const size_t size = in.byte() % 48;
    static const QByteArray heads[] = {QByteArray(), QByteArray("#!"),
                                       QByteArray("\x7f"
                                                  "ELF")};
    QByteArray body = heads[(how >> 2) % 3];
    // a source's bytes differ from a target's, so a copy shows in the content too
    body += QByteArray(static_cast<qsizetype>(size), relativeTo ? 'T' : 'S');
    s.content = body;
    return s;
}

QList<Entry> entries(Input& in) {
    QList<Entry> out;
    QStringList seen;
    while (!in.done() && out.size() < 8) {
        Entry e;
        QByteArray raw = in.bytes(in.byte() % 24);
        // a name cannot hold "/" or NUL on Linux; "\" stands for the separator elsewhere
        raw.replace('/', '\\');
        raw.replace('\0', '.');
        e.name = QFile::decodeName(raw);
        const uint8_t flags = in.byte();
        e.hasSource = !(flags & 1);
        e.kind = static_cast<Kind>((flags >> 1) & 3);
        e.targetInExe = flags & 8;
        e.source = side(in, nullptr);
        e.target = side(in, &e.source);
        // the file system's own names, and one the system would store under another
        if (e.name.isEmpty() || e.name == QLatin1String(".") || e.name == QLatin1String("..") ||
            QFile::encodeName(e.name) != raw || seen.contains(e.name))
            continue;
        seen << e.name;
        out << e;
    }
    return out;
}

void checkCopy(const QString& what, const State& after, const Side& from) {
    FUZZ_CHECK(after.exists && !after.isLink, what);
    FUZZ_CHECK(after.content == from.content, what);
    FUZZ_CHECK(after.modified.tv_sec == from.sec && after.modified.tv_nsec == from.nsec, what);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    static QTemporaryDir dir;
    g_root = dir.path() + QStringLiteral("/run");
    gvLogFile = dir.filePath(QStringLiteral("MTL630.LOG"));
    gvErrFile = dir.filePath(QStringLiteral("MTL630.ERR"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const bool sorting = in.byte() & 1; // UpdateEXE, else UpdateDirFiles
    const QList<Entry> list = entries(in);

    QDir(g_root).removeRecursively();
    const QString up = g_root + QStringLiteral("/up");
    const QString home = g_root + QStringLiteral("/home");
    const QString outside = g_root + QStringLiteral("/outside");
    for (const QString& d : {up, home + QStringLiteral("/EXE"), home + QStringLiteral("/DAT"), outside})
        QDir().mkpath(d);

    // where each entry's target stands
    auto targetOf = [&](const Entry& e, bool program) {
        if (!sorting) return home + QStringLiteral("/EXE/") + e.name;
        return home + (program ? QStringLiteral("/EXE/") : QStringLiteral("/DAT/")) + e.name;
    };
    for (const Entry& e : list) {
        if (e.hasSource) write(up + QLatin1Char('/') + e.name, e.source);
        const QString to = targetOf(e, sorting ? e.targetInExe : true);
        const QString away = outside + QLatin1Char('/') + e.name;
        switch (e.kind) {
        case Kind::None:
            break;
        case Kind::File:
            write(to, e.target);
            break;
        case Kind::LinkOut:
            write(away, e.target);
            if (::symlink(path8(away).constData(), path8(to).constData()) != 0) fuzz::fail("link made", to);
            break;
        case Kind::DanglingLink:
            if (::symlink(path8(away).constData(), path8(to).constData()) != 0) fuzz::fail("link made", to);
            break;
        }
    }
    const QMap<QString, State> before = snapshot(g_root);

    if (sorting) {
        UpdateEXE(up, home);
    } else {
        FUZZ_CHECK(UpdateDirFiles(up, home + QStringLiteral("/EXE")), up);
    }
    QMap<QString, State> after = snapshot(g_root);

    // the paths expected to change, and how
    QMap<QString, const Entry*> copied;
    for (const Entry& e : list) {
        const bool visible = e.hasSource && !e.name.startsWith(QLatin1Char('.')) && !ownProgram(e.name);
        if (!visible) continue;
        const QString to = targetOf(e, looksLikeProgram(e));
        const bool placed = sorting ? (looksLikeProgram(e) == e.targetInExe) : true;
        // what the routine sees at the target: the file, or the file a link leads to
        const bool seen = placed && (e.kind == Kind::File || e.kind == Kind::LinkOut);
        bool copy;
        if (!seen) {
            copy = true;
        } else if (sorting) {
            const int newer = order(e.source, e.target);
            copy = newer > 0 || (newer == 0 && e.source.content.size() != e.target.content.size());
        } else {
            copy = order(e.source, e.target) != 0 || e.source.content.size() != e.target.content.size();
        }
        if (copy) copied.insert(to, &e);
    }

    const QString ctx =
        QStringLiteral("%1 of %2 names").arg(sorting ? "UpdateEXE" : "UpdateDirFiles").arg(list.size());
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (it.key().startsWith(home + QStringLiteral("/LOG"))) continue; // UpdateEXE makes it
        FUZZ_CHECK(before.contains(it.key()) || copied.contains(it.key()),
                   ctx + QStringLiteral(": a new path ") + it.key());
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const State& was = it.value();
        const State now = after.value(it.key());
        if (copied.contains(it.key())) continue;
        FUZZ_CHECK(now.exists && now.inode == was.inode && now.isLink == was.isLink &&
                       now.content == was.content && now.modified.tv_sec == was.modified.tv_sec &&
                       now.modified.tv_nsec == was.modified.tv_nsec,
                   ctx + QStringLiteral(": changed without a reason ") + it.key());
    }
    for (auto it = copied.constBegin(); it != copied.constEnd(); ++it)
        checkCopy(ctx + QStringLiteral(": copied ") + it.key(), after.value(it.key()), it.value()->source);

    // right after, the same run finds nothing to do
    if (sorting) {
        UpdateEXE(up, home);
    } else {
        FUZZ_CHECK(UpdateDirFiles(up, home + QStringLiteral("/EXE")), up);
    }
    const QMap<QString, State> again = snapshot(g_root);
    FUZZ_CHECK(again.keys() == after.keys(), ctx + QStringLiteral(": the second run made paths"));
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (it.key().startsWith(home + QStringLiteral("/LOG"))) continue;
        const State now = again.value(it.key());
        FUZZ_CHECK(now.inode == it.value().inode && now.content == it.value().content,
                   ctx + QStringLiteral(": the second run copied ") + it.key());
    }
    QFile::remove(gvLogFile);
    return 0;
}
