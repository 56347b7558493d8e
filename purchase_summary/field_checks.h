#pragma once

#include <QString>

#include <optional>

// The rules of the query window's criteria fields, for the window and for the
// headless report alike. Each takes the field's text as the user left it and
// tells whether it is accepted and, when not, the message to show. A failing
// lookup throws Failure; the caller reports it under its own label.
struct FieldCheck {
    bool accepted = true;
    QString message;             // why the text is refused; empty when accepted
    QString text;                // the field's text after the check (a date gets its separators)
    std::optional<QString> name; // the name field's new text; none: the name field keeps its text
};

inline const QString kMsgNoStore = QStringLiteral("無此公司代號");

// A purchase date: blank is accepted; anything else is completed with the
// separators and must give a storage date.
FieldCheck checkDate(const QString& text);
// A store/department number: blank is accepted; anything else must be a
// company in Corp, whose short name and department become the name.
FieldCheck checkStore(const QString& number);
// A supplier number: always accepted; a filled one names the supplier (empty
// when there is none).
FieldCheck checkSupplier(const QString& number);
