#pragma once

#include <QString>
#include <QVariant>

namespace text {

// The leading decimal number of a text, 0 when there is none; blanks before
// and inside the digits are passed over as the suite's number reading does.
double Val(const QString& s);

// A database value as text: NULL gives the empty text.
QString Str(const QVariant& v);

} // namespace text
