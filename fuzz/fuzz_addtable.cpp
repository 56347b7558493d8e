// The report engine's table strings: addTable's column format and row texts
// ("|" cells, ";" rows, "~" for unwrapped columns, huge widths and counts).
// Invariants: no crash or hang; a format without a column is refused with
// Failure, any other throw is a finding; the document grows by no more pages
// than there are rows (each page takes at least one row), and the report
// stays within the page count it had plus that.
#include "fuzz/harness.h"

#include "platform/core/failure.h"
#include "platform/document/report_engine.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Byte 0: alignment and shading; the rest "format\nheader\nbody".
    const uint8_t mode = data[0];
    QByteArray fmt, rest, header, body;
    fuzz::splitAt(fuzz::bytes(data + 1, size - 1), '\n', &fmt, &rest);
    fuzz::splitAt(rest, '\n', &header, &body);
    const QString format = QString::fromUtf8(fmt);

    // The header is placed again on every page, so the cells laid out grow
    // as header rows x columns x body rows: a 2 KB input can ask for millions
    // of cells, which is work in proportion to the document, not a hang.
    // Inputs beyond that budget are left out so that a run stays on parsing.
    const qsizetype cells = (fmt.count('|') + 1) * (header.count(';') + 1) * (rest.count(';') + 1);
    if (cells > 100000) return 0;

    engine::ReportEngine r;
    r.setTextAlign(static_cast<engine::Align>(mode % 3));
    r.startDoc();
    try {
        r.addTable(format, QString::fromUtf8(header), QString::fromUtf8(body),
                   (mode & 4) ? QColor(Qt::lightGray) : QColor(), {}, (mode & 8) != 0);
    } catch (const Failure& f) {
        bool formatRefused = false;
        try {
            engine::parseTableFormat(format);
        } catch (const Failure&) {
            formatRefused = true;
        }
        FUZZ_CHECK(formatRefused, f.description());
    }
    const qsizetype rows = QString::fromUtf8(body).count(QLatin1Char(';')) + 1;
    FUZZ_CHECK(r.pageCount() <= 1 + rows,
               QStringLiteral("%1 pages for %2 rows").arg(r.pageCount()).arg(rows));
    r.endDoc();
    return 0;
}
