#pragma once

// Readable failure messages for Qt values in GoogleTest.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <ostream>

inline void printTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void printTo(const QByteArray& b, std::ostream* os) {
    *os << "bytes(" << b.toHex(' ').toStdString() << ')';
}
inline void printTo(const QVariant& v, std::ostream* os) {
    *os << "QVariant(" << v.typeName() << ", \"" << v.toString().toStdString() << "\")";
}
