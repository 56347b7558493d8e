/*
 * Checks the text of a criteria field and returns a FieldCheck that starts accepted with the text
 * unchanged. Blank text passes each check without any lookup.
 */
#include "purchase_summary/field_checks.h"

#include "app/globals.h"
#include "business/lookups.h"
#include "dates/dates.h"
#include "db/catalogue.h"
#include "db/literals.h"
#include "platform/database/database.h"

namespace {

const QString kStoreLookup = QStringLiteral("Select CompSName , Deptno  From Corp ");
const QString kStoreWhere = QStringLiteral(" Where  CompNo = ");

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

FieldCheck checkDate(const QString& text) {
    FieldCheck check;
    check.text = text;
    if (blank(text)) return check;
    check.text = dateAddSep(text);
    // A non-empty DBDateSave result means the date parses. A refused date still comes back with
    // its separators added.
    if (!DBDateSave(check.text).isEmpty()) return check;
    check.accepted = false;
    check.message = LocalMsg(QStringLiteral("ErrorDate"));
    return check;
}

FieldCheck checkStore(const QString& number) {
    FieldCheck check;
    check.text = number;
    if (blank(number)) return check;
    // The statement is also left in the global gvSQL.
    gvSQL = kStoreLookup + kStoreWhere + QuotStr(number);
    auto rs = gCnn->execute(gvSQL);
    if (!rs->eof()) {
        // The short name and the department are joined with no separator.
        check.name = rs->text(QStringLiteral("CompSName")) + rs->text(QStringLiteral("DeptNo"));
        return check;
    }
    check.accepted = false;
    check.message = kMsgNoStore;
    return check;
}

FieldCheck checkSupplier(const QString& number) {
    FieldCheck check;
    check.text = number;
    if (blank(number)) return check;
    QString name;
    check.name = GetSuppName(number, name) ? name : QString();
    return check;
}
