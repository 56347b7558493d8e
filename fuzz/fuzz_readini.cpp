// ReadIni on arbitrary bytes as the settings file.
// Invariants: no crash or hang; every value read is trimmed, holds no line
// break and no NUL, and fits the 127 Big5 bytes a value may have; a plain
// key and value written with WriteIni into the same file read back equal.
#include "fuzz/harness.h"

#include "app/settings.h"
#include "platform/core/big5.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString g_file;

void checkValue(const QString& v) {
    FUZZ_CHECK(v == v.trimmed(), v);
    FUZZ_CHECK(!v.contains(QLatin1Char('\n')) && !v.contains(QLatin1Char('\r')), v);
    FUZZ_CHECK(!v.contains(QChar(0)), v);
    FUZZ_CHECK(big5::byteLength(v) <= 127, v);
}

bool plainName(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,20}$"));
    return re.match(s).hasMatch();
}

bool plainValue(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[!-~]([ -~]{0,60}[!-~])?$"));
    return re.match(s).hasMatch();
}

void writeFile(const QByteArray& bytes) {
    QFile f(g_file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
    f.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    static QTemporaryDir dir;
    g_file = dir.filePath(QStringLiteral("KVPARAM.INI"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First line: "section|key|value" to look up and to write back; the rest
    // is the file.
    QByteArray head, file;
    fuzz::splitAt(fuzz::bytes(data, size), '\n', &head, &file);
    const QStringList ask = big5::decode(head).split(QLatin1Char('|'));
    const QString section = ask.value(0), key = ask.value(1), value = ask.value(2);

    writeFile(file);
    for (const char* k : {"Calendar", "DateSep", "AmtFmt", "CustName"})
        checkValue(ReadIni(g_file, QStringLiteral("PARAM"), QLatin1String(k)));
    checkValue(ReadIni(g_file, section, key));

    if (plainName(section) && plainName(key) && plainValue(value)) {
        WriteIni(g_file, section, key, value);
        const QString back = ReadIni(g_file, section, key);
        FUZZ_CHECK(back == value,
                   QStringLiteral("[%1] %2 wrote \"%3\", read \"%4\"").arg(section, key, value, back));
    }
    return 0;
}
