#pragma once

#include "platform/core/decimal.h"

#include <QString>

// An amount in the formal numerals of cheques and payslips, whole currency
// units only, ending in "元整". full non-zero writes every position with its
// unit, zeros included. Negative amounts and amounts of 13 digits or more are
// refused (reported under "bmNUVA_CAMT", the empty text returned).
// The whole part is taken from the exact value, never from a rounded one.
QString CAMT(Decimal4 amount, int full = 0);
QString CAMT(double amount, int full = 0);
// The leading number of the text, as the suite reads numbers, exactly as written.
QString CAMT(const QString& amount, int full = 0);
