// The activity log: WriteAPLog's row read back from xxAPLOG in an in-memory
// suite database, for any user, workstation, program, action, message and
// remark (with or without one).
// Invariants: no crash or hang; a row whose texts hold no NUL is written as
// exactly one new row whose every column reads back as its text without the
// outer blanks (U+FFFE and U+FFFF as U+FFFD, as SQLite reads them) (a missing remark as the column's default
// ''), stamped with a time, with no box; a text holding NUL is refused under "WriteAPLog" (one box) and no
// row is written; the rows already there never change.
#include "fuzz/harness.h"
#include "fuzz/suite_db.h"

#include "app/globals.h"
#include "db/aplog.h"
#include "platform/database/database.h"

namespace {

const QString kColumns = QStringLiteral("UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate");

QList<QStringList> logRows() {
    QList<QStringList> out;
    auto rs = fuzz::suiteConnection().execute(QStringLiteral("SELECT RNo, ") + kColumns +
                                              QStringLiteral(" FROM xxAPLOG ORDER BY RNo"));
    while (!rs->eof()) {
        QStringList row;
        for (int i = 0; i < 8; ++i)
            row << rs->text(i);
        out << row;
        rs->moveNext();
    }
    rs->close();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    fuzz::openSuiteDatabase();
    fuzz::execBound(
        QStringLiteral("INSERT INTO xxAPLOG (UserID, ProgID, LogMsg) VALUES ('U01', 'MTL630', 'kept')"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Lines: user, workstation, program, action, message, and a sixth line
    // (even an empty one) as the remark.
    const QStringList f = fuzz::text(data, size).split(QLatin1Char('\n'));
    for (const QString& part : f)
        if (part.size() > 1200) return 0;
    gvUserID = f.value(0);
    gvWorkStation = f.value(1);
    const std::optional<QString> remark = f.size() > 5 ? std::optional<QString>(f.value(5)) : std::nullopt;
    QStringList given = {f.value(0), f.value(1), f.value(2), f.value(3), f.value(4)};
    if (remark) given << *remark;

    fuzz::execBound(QStringLiteral("DELETE FROM xxAPLOG WHERE RNo > 1"));
    const QList<QStringList> before = logRows();
    fuzz::allowBoxes(true);
    const int boxes = fuzz::boxesShown();
    WriteAPLog(f.value(2), f.value(3), f.value(4), remark);
    fuzz::allowBoxes(false);
    const QList<QStringList> after = logRows();
    const QString ctx = given.join(QStringLiteral(" | "));

    FUZZ_CHECK(after.mid(0, before.size()) == before, ctx + QStringLiteral(": an earlier row changed"));
    bool nul = false;
    for (const QString& g : given)
        nul = nul || g.contains(QChar(0));
    if (nul) {
        FUZZ_CHECK(after.size() == before.size(), ctx + QStringLiteral(": a refused row was written"));
        FUZZ_CHECK(fuzz::boxesShown() == boxes + 1, ctx + QStringLiteral(": the refusal shows one box"));
        return 0;
    }
    FUZZ_CHECK(fuzz::boxesShown() == boxes, ctx + QStringLiteral(": a box"));
    FUZZ_CHECK(after.size() == before.size() + 1, ctx + QStringLiteral(": not one new row"));
    const QStringList& row = after.last();
    for (int i = 0; i < 5; ++i)
        FUZZ_CHECK(row[i + 1] == fuzz::asKept(given[i]),
                   ctx + QStringLiteral(": read back ") + row.join('|'));
    FUZZ_CHECK(row[6] == (remark ? fuzz::asKept(*remark) : QString()),
               ctx + QStringLiteral(": remark ") + row[6]);
    FUZZ_CHECK(!row[7].isEmpty(), ctx + QStringLiteral(": no time"));
    return 0;
}
