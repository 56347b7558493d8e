#include "platform/core/settings_store.h"

#include "platform/core/failure.h"
#include "platform/core/fsname.h"
#include "platform/core/safefile.h"

#include <QDataStream>
#include <QDir>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace store {
namespace {

constexpr auto kOrganization = "kvsuite";
// far more than the suite ever stores; a larger file is not a settings file
constexpr qint64 kMaxBytes = 1 << 20;
// how long a write waits for another program's write to the same folder
constexpr auto kLockWait = std::chrono::seconds(10);

QString keyPath(const QString& section, const QString& key) {
    QString s = section;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s + QLatin1Char('/') + key;
}

// ---- the file's text, in the form QSettings gives an INI file ----

// Keys: "/" becomes "\", letters, digits and "_-." stay, any other
// character is %XX (up to U+00FF) or %UXXXX.
QByteArray escapedKey(const QString& key) {
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t ch = qc.unicode();
        if (ch == u'/') {
            out += '\\';
        } else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
                   ch == u'_' || ch == u'-' || ch == u'.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%' + QByteArray::number(uint(ch), 16).toUpper().rightJustified(2, '0');
        } else {
            out += "%U" + QByteArray::number(uint(ch), 16).toUpper().rightJustified(4, '0');
        }
    }
    return out;
}

QString unescapedKey(const QByteArray& raw) {
    const QString text = QString::fromUtf8(raw);
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar ch = text.at(i);
        if (ch == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (ch == u'%' && i + 1 < text.size()) {
            const bool wide = text.at(i + 1) == u'U';
            const qsizetype first = i + 1 + (wide ? 1 : 0);
            const qsizetype digits = wide ? 4 : 2;
            bool ok = false;
            const ushort code = first + digits <= text.size() ? text.mid(first, digits).toUShort(&ok, 16) : 0;
            if (ok) {
                out += QChar(code);
                i = first + digits;
                continue;
            }
        }
        out += ch;
        ++i;
    }
    return out;
}

// A text as a value: C-like escapes, quoted when it holds ";", "," or "="
// or begins or ends with a blank. Text beyond ASCII goes as UTF-8, or as \x
// escapes in the forms that carry bytes (useUtf8 false).
QByteArray escapedString(const QString& text, bool useUtf8 = true) {
    QByteArray out;
    QString wide; // characters beyond ASCII, written as UTF-8 together (a pair of surrogates is one)
    const auto flushWide = [&] {
        out += wide.toUtf8();
        wide.clear();
    };
    bool quote = false;
    bool hexBefore = false; // a hex escape would swallow a following hex digit
    for (const QChar qc : text) {
        const char16_t ch = qc.unicode();
        if (useUtf8 && ch >= 0x80) {
            hexBefore = false;
            wide += qc;
            continue;
        }
        flushWide();
        if (ch == u';' || ch == u',' || ch == u'=') quote = true;
        const bool hexDigit =
            (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        if (hexBefore && hexDigit) {
            out += "\\x" + QByteArray::number(uint(ch), 16);
            continue;
        }
        hexBefore = false;
        switch (ch) {
        case u'\0':
            out += "\\0";
            hexBefore = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                out += "\\x" + QByteArray::number(uint(ch), 16);
                hexBefore = true;
            } else {
                out += char(ch);
            }
        }
    }
    flushWide();
    if (quote || out.startsWith(' ') || out.endsWith(' ')) out = '"' + out + '"';
    return out;
}

// A value's text: quotes group, escapes are undone, blanks around unquoted
// parts dropped; commas outside quotes make a list (true, in *list).
bool unescapedValue(const QByteArray& raw, QString& text, QStringList& list) {
    bool isList = false;
    bool quoted = false;    // inside quotes
    bool anyQuote = false;  // this item had quotes: its blanks are its own
    qsizetype keepFrom = 0; // blanks before here are not trimmed
    QByteArray pending;     // UTF-8 bytes not yet decoded
    const auto flush = [&] {
        text += QString::fromUtf8(pending);
        pending.clear();
    };
    const auto chopBlanks = [&] {
        flush();
        while (text.size() > keepFrom && (text.endsWith(u' ') || text.endsWith(u'\t')))
            text.chop(1);
    };
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < raw.size() && (raw.at(i) == ' ' || raw.at(i) == '\t'))
            ++i;
    };
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    skipBlanks();
    keepFrom = 0;
    while (i < raw.size()) {
        const char c = raw.at(i);
        if (c == '\\') {
            ++i;
            if (i >= raw.size()) break;
            const char e = raw.at(i++);
            flush();
            static const char codes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                            {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                            {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto& code : codes)
                if (e == code[0]) {
                    text += QLatin1Char(code[1]);
                    done = true;
                    break;
                }
            if (!done && e == 'x') {
                uint v = 0;
                while (i < raw.size() && hexValue(raw.at(i)) >= 0)
                    v = (v << 4) + uint(hexValue(raw.at(i++)));
                text += QChar(char16_t(v));
            } else if (!done && e >= '0' && e <= '7') {
                uint v = uint(e - '0');
                while (i < raw.size() && raw.at(i) >= '0' && raw.at(i) <= '7')
                    v = (v << 3) + uint(raw.at(i++) - '0');
                text += QChar(char16_t(v));
            }
            keepFrom = text.size();
        } else if (c == '"') {
            ++i;
            flush();
            anyQuote = true;
            quoted = !quoted;
            if (!quoted) {
                keepFrom = text.size();
                skipBlanks();
            }
        } else if (c == ',' && !quoted) {
            if (!anyQuote) chopBlanks();
            flush();
            isList = true;
            list << text;
            text.clear();
            anyQuote = false;
            ++i;
            skipBlanks();
            keepFrom = 0;
        } else {
            pending += c;
            ++i;
        }
    }
    if (!anyQuote) chopBlanks();
    flush();
    if (isList) list << text;
    return isList;
}

QVariant valueOfText(const QString& s) {
    if (!s.startsWith(u'@')) return s;
    if (s.startsWith(QLatin1String("@@"))) return s.mid(1);
    if (!s.endsWith(u')')) return s;
    if (s.startsWith(QLatin1String("@ByteArray("))) return s.mid(11).chopped(1).toLatin1();
    if (s.startsWith(QLatin1String("@String("))) return s.mid(8).chopped(1);
    if (s == QLatin1String("@Invalid()")) return QVariant();
    const bool variant = s.startsWith(QLatin1String("@Variant("));
    if (variant || s.startsWith(QLatin1String("@DateTime("))) {
        QByteArray bytes = s.mid(variant ? 9 : 10).chopped(1).toLatin1();
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        stream.setVersion(variant ? QDataStream::Qt_4_0 : QDataStream::Qt_5_6);
        QVariant v;
        stream >> v;
        return stream.status() == QDataStream::Ok ? v : QVariant(s);
    }
    return s;
}

QVariant decodedValue(const QByteArray& raw) {
    QString text;
    QStringList list;
    if (unescapedValue(raw, text, list)) {
        for (QString& item : list)
            item = valueOfText(item).toString();
        return list;
    }
    return valueOfText(text);
}

QString textOfValue(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        if (s.startsWith(u'@')) s.prepend(u'@');
        return s;
    }
    return v.toString();
}

QByteArray encodedValue(const QVariant& v) {
    if (!v.isValid()) return "@Invalid()";
    switch (v.typeId()) {
    case QMetaType::QString:
        return escapedString(textOfValue(v));
    case QMetaType::QStringList: {
        const QStringList list = v.toStringList();
        if (list.isEmpty()) return "@Invalid()";
        QByteArray out;
        for (const QString& item : list) {
            if (!out.isEmpty()) out += ", ";
            out += escapedString(textOfValue(item));
        }
        return out;
    }
    case QMetaType::QByteArray:
        return escapedString(
            QStringLiteral("@ByteArray(") + QString::fromLatin1(v.toByteArray()) + QLatin1Char(')'), false);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return escapedString(v.toString());
    case QMetaType::Double:
        return escapedString(QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
    default: {
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            stream << v;
        }
        return escapedString(QStringLiteral("@Variant(") + QString::fromLatin1(bytes) + QLatin1Char(')'),
                             false);
    }
    }
}

// The values of a file: full key ("Section/Key") to the value as written,
// in the order they came.
struct Values {
    QStringList order;
    QHash<QString, QByteArray> raw;

    void set(const QString& key, const QByteArray& value) {
        if (!raw.contains(key)) order << key;
        raw.insert(key, value);
    }
    bool remove(const QString& key) {
        if (!raw.remove(key)) return false;
        order.removeAll(key);
        return true;
    }
};

// False when the bytes are not settings: a line that is neither a section,
// a comment nor "key=value", or bytes no text file has.
bool parse(QByteArray bytes, Values& out) {
    if (bytes.contains('\0')) return false;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QString section;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        const QByteArray t = line.trimmed();
        if (t.isEmpty() || t.startsWith(';') || t.startsWith('#')) continue;
        if (t.startsWith('[')) {
            if (!t.endsWith(']')) return false;
            const QByteArray name = t.mid(1, t.size() - 2).trimmed();
            // [General] holds the keys outside any section; a section of
            // that name is written "%General"
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QStringLiteral("General");
            else
                section = unescapedKey(name);
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) return false;
        const QString key = unescapedKey(line.left(eq).trimmed());
        if (key.isEmpty()) return false;
        out.set(section.isEmpty() ? key : section + QLatin1Char('/') + key, line.mid(eq + 1));
    }
    return true;
}

QByteArray serialized(const Values& values) {
    // the first part of a key is its section
    QStringList sections;
    QHash<QString, QList<QString>> keysOf;
    for (const QString& key : values.order) {
        const qsizetype slash = key.indexOf(u'/');
        const QString section = slash < 0 ? QString() : key.left(slash);
        if (!keysOf.contains(section)) sections << section;
        keysOf[section] << key;
    }
    // keys outside any section first, as QSettings writes them
    if (sections.removeAll(QString()) > 0) sections.prepend(QString());
    QByteArray out;
    for (const QString& section : sections) {
        if (!out.isEmpty()) out += '\n';
        out += '[';
        if (section.isEmpty())
            out += "General";
        else
            out +=
                (section == QLatin1String("General") ? QByteArray("%") : QByteArray()) + escapedKey(section);
        out += "]\n";
        for (const QString& key : keysOf.value(section)) {
            const QString inSection = section.isEmpty() ? key : key.mid(section.size() + 1);
            out += escapedKey(inSection) + '=' + values.raw.value(key) + '\n';
        }
    }
    return out;
}

// ---- the file itself ----

QByteArray realPath(const QByteArray& path) {
    char buf[PATH_MAX];
    return ::realpath(path.constData(), buf) ? QByteArray(buf) : QByteArray();
}

// Where an application's values are, and whether that can serve as its
// settings file. Nothing is opened.
struct Place {
    QString path;    // as users name it
    QByteArray name; // its file-system name
    QByteArray file; // the file read and replaced: the name, or the file a link inside the folder names
    bool exists = false;
    QString problem;    // why it cannot be used at all (neither read nor written)
    QString unreadable; // why what is there is not read (a write puts settings in its place)
};

Place placeOf(const QString& app) {
    Place p;
    p.path = fileOf(app);
    p.name = fsname::encode(p.path);
    p.file = p.name;
    const auto refuse = [&](const QString& why) {
        p.problem = QStringLiteral("設定檔") + why + QStringLiteral("，不使用: ") + p.path;
        return p;
    };
    if (app.isEmpty() || app.contains(u'/') || app == QLatin1String(".") || app == QLatin1String(".."))
        return refuse(QStringLiteral("名稱不對"));
    struct stat st {};
    if (::lstat(p.name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return p; // nothing stored yet
        return refuse(QStringLiteral("無法讀取 (") + safefile::reasonText(errno) + QLatin1Char(')'));
    }
    if (S_ISLNK(st.st_mode)) {
        const QByteArray folder = realPath(p.name.left(p.name.lastIndexOf('/')));
        const QByteArray target = realPath(p.name);
        if (folder.isEmpty() || target.isEmpty() || !target.startsWith(folder + '/'))
            return refuse(QStringLiteral("是指向設定資料夾以外的連結"));
        p.file = target;
        if (::lstat(target.constData(), &st) != 0)
            return refuse(QStringLiteral("無法讀取 (") + safefile::reasonText(errno) + QLatin1Char(')'));
    }
    if (!S_ISREG(st.st_mode)) return refuse(QStringLiteral("不是一般檔案"));
    if (st.st_uid != ::geteuid()) return refuse(QStringLiteral("不屬於這位使用者"));
    p.exists = true;
    if (st.st_size > kMaxBytes) p.unreadable = QStringLiteral("設定檔太大，不是設定檔，不使用: ") + p.path;
    return p;
}

// The values stored at a place; a file that is not settings gives none and
// says so in place.unreadable.
Values readValues(Place& place) {
    Values values;
    if (!place.problem.isEmpty() || !place.exists || !place.unreadable.isEmpty()) return values;
    // a file swapped since it was looked at is not followed, nor waited on
    const int fd = ::open(place.file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        const int error = fd < 0 ? errno : 0;
        if (fd >= 0) ::close(fd);
        if (error == ENOENT) {
            place.exists = false;
            return values;
        }
        place.problem = QStringLiteral("設定檔無法讀取，不使用: ") + place.path;
        return values;
    }
    QByteArray bytes;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            place.problem = QStringLiteral("設定檔無法讀取 (") + safefile::reasonText(errno) +
                            QStringLiteral(")，不使用: ") + place.path;
            return values;
        }
        if (n == 0) break;
        bytes.append(buf, n);
        if (bytes.size() > kMaxBytes) break;
    }
    ::close(fd);
    if (bytes.size() > kMaxBytes || !parse(bytes, values)) {
        place.unreadable = QStringLiteral("設定檔的內容不是設定，不使用: ") + place.path;
        return Values();
    }
    return values;
}

// Holds the settings folder locked while a program rewrites a file in it,
// so that two programs changing values at once do not lose one's change.
class FolderLock {
public:
    explicit FolderLock(const QByteArray& folder) {
        fd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const auto until = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return; // a file system without locks
            if (std::chrono::steady_clock::now() > until) {
                ::close(fd_);
                fd_ = -1;
                throw Failure(FailNo::PathAccess, QStringLiteral("設定資料夾正由其他程式寫入，請稍後再試: ") +
                                                      fsname::decode(folder));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// Reads the application's values, lets `edit` change them and writes the
// whole file anew when it did; throws Failure when the file cannot be used.
template <typename Edit> void change(const QString& app, Edit&& edit) {
    Place first = placeOf(app);
    if (!first.problem.isEmpty()) throw Failure(FailNo::PathAccess, first.problem);
    const QByteArray folder = first.name.left(first.name.lastIndexOf('/'));
    if (!QDir().mkpath(fsname::decode(folder)))
        throw Failure(FailNo::PathNotFound, QStringLiteral("無法建立設定資料夾: ") + fsname::decode(folder));
    FolderLock lock(folder);
    Place place = placeOf(app); // as it is now that no other program writes
    Values values = readValues(place);
    if (!place.problem.isEmpty()) throw Failure(FailNo::PathAccess, place.problem);
    if (!edit(values)) return;
    // the store holds the scrambled database and mail passwords
    safefile::Writer w(fsname::decode(place.file));
    w.keepPrivate();
    w.begin();
    w.write(serialized(values));
    w.commit();
}

} // namespace

QString fileOf(const QString& app) {
    // where QSettings keeps an IniFormat file of the user's
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QLatin1String(kOrganization) + QLatin1Char('/') + app + QStringLiteral(".ini");
}

QMap<QString, QString> readSettings(const QString& app, const QString& section, QString* problem) {
    Place place = placeOf(app);
    const Values values = readValues(place);
    if (problem) *problem = !place.problem.isEmpty() ? place.problem : place.unreadable;
    QMap<QString, QString> out;
    const QString prefix = keyPath(section, QString());
    for (const QString& key : values.order) {
        if (!key.startsWith(prefix)) continue;
        const QVariant v = decodedValue(values.raw.value(key));
        if (!v.isValid()) continue;
        out.insert(key.mid(prefix.size()), v.typeId() == QMetaType::QStringList
                                               ? v.toStringList().join(QStringLiteral(", "))
                                               : v.toString());
    }
    return out;
}

QVariant getValue(const QString& app, const QString& section, const QString& key) {
    Place place = placeOf(app);
    const Values values = readValues(place);
    const auto found = values.raw.constFind(keyPath(section, key));
    return found == values.raw.cend() ? QVariant() : decodedValue(*found);
}

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue) {
    const QVariant v = getValue(app, section, key);
    if (!v.isValid()) return defaultValue;
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", ")) : v.toString();
}

void saveSettings(const QString& app, const QString& section,
                  const QList<std::pair<QString, QString>>& values) {
    change(app, [&](Values& stored) {
        bool changed = false;
        for (const auto& [key, value] : values) {
            const QByteArray raw = encodedValue(value);
            const QString path = keyPath(section, key);
            if (stored.raw.value(path) == raw && stored.raw.contains(path)) continue;
            stored.set(path, raw);
            changed = true;
        }
        return changed;
    });
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value) {
    saveSettings(app, section, {{key, value}});
}

void DeleteSetting(const QString& app, const QString& section, const QString& key) {
    try {
        change(app, [&](Values& stored) { return stored.remove(keyPath(section, key)); });
    } catch (...) {
        // nothing there to delete that could be read
    }
}

bool setValue(const QString& app, const QString& section, const QString& key, const QVariant& value) {
    try {
        change(app, [&](Values& stored) {
            stored.set(keyPath(section, key), encodedValue(value));
            return true;
        });
        return true;
    } catch (...) {
        return false;
    }
}

bool removeValue(const QString& app, const QString& section, const QString& key) {
    try {
        bool removed = false;
        change(app, [&](Values& stored) { return removed = stored.remove(keyPath(section, key)); });
        return removed;
    } catch (...) {
        return false;
    }
}

} // namespace store
