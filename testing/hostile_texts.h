#pragma once

#include <QString>
#include <QStringList>

namespace testing_support {

// Texts a user, a file or the settings store might hand over that would change
// a statement if they ever reached SQL as code: quotes of every kind, statement
// ends, comment starts, backslashes (which escape quotes where a server reads
// them the old way), NUL, very long texts, full-width quotes, and Big5 texts
// whose second byte is the backslash (許, 功, 蓋) or the apostrophe.
QStringList hostileTexts();

// The same list with every text between two markers, so that a statement log
// shows where the text went: injectionMarkerStart() + text + injectionMarkerEnd().
QString injectionMarkerStart();
QString injectionMarkerEnd();

// The statement with its string literals taken out ('...' with doubled quotes;
// with backslashEscapes also \ escapes inside them, as PostgreSQL reads
// literals when standard_conforming_strings is off, and always in E'...').
// An unterminated literal leaves "<unterminated literal>" at the end.
QString codeOutsideLiterals(const QString& statement, bool backslashEscapes);

} // namespace testing_support
