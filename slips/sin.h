#pragma once

#include <QVariant>

#include <memory>

namespace sql {
class Connection;
}

// One purchase-slip line of table SIN. Every field holds a value of any kind;
// the writers convert it by the column's kind (text, number or date).
struct SINRec {
    QVariant RNo;
    QVariant SPODate, SInDate;
    QVariant SinNo, DeptNo, SuppNo, SlipType;
    QVariant TaxRate;
    QVariant Paid;
    QVariant ItemNo;
    QVariant STKNo;
    QVariant InQty;
    QVariant Unit, DUnit, DSpec;
    QVariant InPrice, InAmt;
    QVariant InvNo;
    QVariant UQty;
    QVariant UUnit, STKFlag, LTYPE;
    QVariant QryQty, RcvQty;
    QVariant Remark, UserID, UpdUserID;
    QVariant Spare1, Spare2; // carried along, written by neither writer
    QVariant SlipDate, SendDate;
};

// Both run on the caller's connection and neither opens nor ends a transaction,
// so a whole slip can be written inside one of the caller's.

// Inserts the line and writes the server's record number back into rec.RNo,
// read on the same connection right after the insert.
bool ADD_SIN(SINRec& rec, const std::shared_ptr<sql::Connection>& connection);
// Rewrites the row rec.RNo; a number that matches no row changes nothing and gives true.
bool UPD_SIN(const SINRec& rec, const std::shared_ptr<sql::Connection>& connection);
