/*
 * InitNUVA loads the module's site settings from parameters and the settings store into globals.
 * ConnectBHQ then opens the second database with the loaded connection string, so without
 * InitNUVA, or with an empty setting, it returns false. Both log failures under their labels
 * instead of throwing.
 */
#include "business/nuva.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/signon.h"
#include "db/connect.h"
#include "db/params.h"
#include "platform/core/settings_store.h"
#include "platform/database/database.h"

QString gvBHQCntStr, gvAvgPriceMethod, gvRegDeptNo, gvDefDeptNo, gvCustAppID;
std::shared_ptr<sql::Connection> gBHQCnn;

namespace {

// A parameter that getParamValue does not find gives empty text.
QString param(const QString& name) {
    QString value;
    return getParamValue(name, value) ? value : QString();
}

} // namespace

void InitNUVA() {
    try {
        gvBHQCntStr = param(QStringLiteral("BHQCntStr"));
        gvAvgPriceMethod = param(QStringLiteral("AvgPriceMethod")).toUpper();
        const QString stored =
            store::GetSetting(QStringLiteral("STK"), QStringLiteral("A1"), QStringLiteral("DEFDEPTNO"));
        // The developer id gets no department, whatever is stored or configured.
        if (gvUserID == kDeveloperId) {
            gvRegDeptNo.clear();
            gvDefDeptNo.clear();
        } else if (!stored.isEmpty()) {
            gvRegDeptNo = stored;
            gvDefDeptNo = stored;
        } else {
            // Without a department of the user's own the site's default serves.
            gvRegDeptNo.clear();
            gvDefDeptNo = param(QStringLiteral("DefDeptNo"));
        }
        // The code around it takes at most three characters.
        if (gvDefDeptNo.size() > 3) gvDefDeptNo = gvDefDeptNo.left(3);
        gvCustAppID = param(QStringLiteral("CUSTAPP")).toUpper();
    } catch (...) {
        WriteErr(QStringLiteral("bmNUVA_InitNUVA"));
    }
}

bool ConnectBHQ() {
    try {
        if (gvBHQCntStr.isEmpty()) return false;
        return ConnectADO(gvBHQCntStr, gBHQCnn);
    } catch (...) {
        // Passwords in the failure's description are masked before it is logged, and the failure
        // number is kept.
        WriteErr(QStringLiteral("bmNUVA_ConnectBHQ"),
                 Failure(Failure::current().number(), sql::maskPasswords(Failure::current().description())));
        return false;
    }
}
