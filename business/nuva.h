#pragma once

#include <QString>

#include <memory>

namespace sql {
class Connection;
}

// Site settings of the business module, loaded once by InitNUVA.
extern QString gvBHQCntStr;      // connection string of the second database
extern QString gvAvgPriceMethod; // stock valuation method, upper case
extern QString gvRegDeptNo;      // the user's default department as stored
extern QString gvDefDeptNo;      // its first three characters
extern QString gvCustAppID;      // customer application code, upper case
extern std::shared_ptr<sql::Connection> gBHQCnn;

void InitNUVA();
bool ConnectBHQ();
