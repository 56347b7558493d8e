#pragma once

#include <QString>

// Checks a typed number against a number pattern such as "#,##0.00": 0 when
// it is a plain decimal number whose integer and decimal digits fit the
// pattern's positions, 1 when not. formatted receives the number in the
// pattern's form (empty when the text is no number at all).
int IdCkNum(const QString& number, const QString& pattern, QString& formatted);
