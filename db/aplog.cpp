/*
 * Writes one row to the xxAPLOG activity log on the shared connection. The SQL is built as literal
 * text, with each value passed through QuotStr.
 */
#include "db/aplog.h"

#include "app/globals.h"
#include "app/logs.h"
#include "db/literals.h"
#include "db/records.h"
#include "platform/database/database.h"

void WriteAPLog(const QString& progId, const QString& actionId, const QString& logMsg,
                const std::optional<QString>& remark) {
    try {
        const QString sep = QStringLiteral(", ");
        // The Remark column is listed only when a remark is given. The value added for it below
        // sits in the same position, so the column list and the value list always have the same
        // length.
        gvSQL = QStringLiteral("INSERT INTO xxAPLOG ( ") + QStringLiteral(" UserID, ") +
                QStringLiteral(" LoginWS, ") + QStringLiteral(" ProgID, ") + QStringLiteral(" ActionID, ") +
                QStringLiteral(" LogMsg, ") + (remark ? QStringLiteral(" Remark, ") : QString()) +
                QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ");
        gvSQL += QuotStr(gvUserID) + sep + QuotStr(gvWorkStation) + sep + QuotStr(progId) + sep +
                 QuotStr(actionId) + sep + QuotStr(logMsg) + sep;
        if (remark) gvSQL += QuotStr(*remark) + sep;
        // FileDate gets gvNowFunc, the dialect's own now expression that SetDBType stored. The
        // time therefore comes from the database server, not from this workstation.
        gvSQL += gvNowFunc + QStringLiteral(") ");
        sharedConnection().execute(gvSQL);
    } catch (...) {
        WriteErr(QStringLiteral("WriteAPLog"));
    }
}
