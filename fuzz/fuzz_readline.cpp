// ReadLine on arbitrary bytes as the file, called until the file's end as the
// importing routines call it.
// Invariants: no crash, hang or box; the lines come back in order and are the
// file's pieces between CR LF pairs, each lone CR and each NUL read as a
// blank, a CR at the very end ending a line as CR LF would; an empty line gives false
// and "", every other line true; the bytes are otherwise unconverted.
#include "fuzz/harness.h"

#include "util/files.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QString g_file;

// The lines by an independent reading of the rule.
QList<QByteArray> expectedLines(QByteArray content) {
    if (content.endsWith('\r')) content += '\n'; // the file's end stands for the LF
    QList<QByteArray> out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = content.indexOf("\r\n", from);
        QByteArray piece = content.mid(from, at < 0 ? -1 : at - from);
        piece.replace('\r', ' ').replace('\0', ' ');
        out << piece;
        if (at < 0) break;
        from = at + 2;
        if (from == content.size()) break; // the file ends with its last line's CR LF
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    static QTemporaryDir dir;
    g_file = dir.filePath(QStringLiteral("IMPORT.TXT"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content = fuzz::bytes(data, size);
    {
        QFile out(g_file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
        out.write(content);
    }
    QFile in(g_file);
    if (!in.open(QIODevice::ReadOnly)) abort();
    QList<QByteArray> lines;
    for (int calls = 0; !in.atEnd(); ++calls) {
        FUZZ_CHECK(calls <= content.size(), QStringLiteral("more calls than bytes"));
        QByteArray line = "untouched";
        const bool got = ReadLine(in, line);
        FUZZ_CHECK(got == !line.isEmpty(), QString::fromLatin1(content.toHex()));
        lines << line;
    }
    QByteArray last = "kept";
    FUZZ_CHECK(!ReadLine(in, last) && last == "kept", QString::fromLatin1(content.toHex()));
    const QList<QByteArray> expected = content.isEmpty() ? QList<QByteArray>() : expectedLines(content);
    FUZZ_CHECK(lines == expected, QString::fromLatin1(content.toHex()));
    return 0;
}
