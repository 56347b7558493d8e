// What the fuzz targets turned up (their inputs are in fuzz/corpus/): masking
// passwords where the connection-string reader finds them, and number formats
// with more decimal places than an amount has.
#include "platform/database.h"
#include "platform/decimal.h"
#include "platform/failure.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskPasswords, MasksTheWholeValueTheReaderTakes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        // doubled quotes inside a quoted value belong to the password
        {"Provider=SQLOLEDB;Password='a;b''c';x=1", "Provider=SQLOLEDB;Password=****;x=1"},
        {"User ID=u;Password=\"ti\"\"ger\"", "User ID=u;Password=****"},
        // what stands after the closing quote up to ";" is skipped by the reader
        {"Password=\"ab\"cd;x=1", "Password=****;x=1"},
        // Unicode blanks around "=" and before the key (the value the reader
        // takes starts right after "=")
        {"Provider=PostgreSQL;\u00A0Password\u00A0=\u00A0secret;x=1",
         "Provider=PostgreSQL;\u00A0Password\u00A0=****;x=1"},
        {"Jet\u3000OLEDB:Database Password=j;", "Jet\u3000OLEDB:Database Password=****;"},
        // after a Chinese character the key still counts
        {"連線Password=abc;", "連線Password=****;"},
        // the line after a connection string stays readable
        {"連線失敗!\r\nProvider=PostgreSQL;Password=密碼\r\n下一行",
         "連線失敗!\r\nProvider=PostgreSQL;Password=****\r\n下一行"},
        {"MyPassword=abc", "MyPassword=abc"},
        // a braced value with more after the brace is one value to the reader
        {"DSN=x;PWD={x:Pro}er?=", "DSN=x;PWD=****"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        const QString masked = sql::maskPasswords(in);
        EXPECT_EQ(masked, QString::fromUtf8(c.out)) << c.in;
        // and the reader sees nothing of the password in the masked text (but
        // for a value it takes across a line break, where the mask ends)
        const auto before = sql::parseConnectionString(in), after = sql::parseConnectionString(masked);
        for (const char* key : {"password", "jet oledb:database password"}) {
            const QString pw = before.value(key);
            if (pw.isEmpty() || pw.contains('\n')) continue;
            EXPECT_EQ(after.value(key), "****") << c.in;
        }
    }
}

// A quoted value runs on across line breaks for the reader that opens the
// connection, so its mask does too, and so does a plain value that a ";"
// ends; a plain value at the end of the text is masked on the line it starts
// on, and the lines after it stay readable.
TEST(MaskPasswords, ValuesWrittenAcrossLineBreaks) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Password=\"ab\ncd\";x=1", "Password=****;x=1"},
        {"PWD={ab\r\ncd}};ef};UID=u", "PWD=****;UID=u"},
        {"Password='ab\ncd", "Password=****"},
        // a quote of another key that runs across lines moves where the
        // entries start for the reader
        {"Data Source=\"a\nb\";Password=\"c\nd\";x=1", "Data Source=\"a\nb\";Password=****;x=1"},
        {"y=1\nz=\"q;Password=secret", "y=1\nz=\"q;Password=****"},
        // the reader trims a plain value, which may then start on a later line
        {"Password=  \n  abc;x=1", "Password=  ****;x=1"},
        // a plain value that a ";" ends is one value to the reader, lines and all
        {"Password=ab\ncd;x=1", "Password=****;x=1"},
        {"Provider=PostgreSQL;Password=first\r\nsecond;\r\n下一行",
         "Provider=PostgreSQL;Password=****;\r\n下一行"},
        // after the closing quote, the rest of the line is skipped; the next stays
        {"Password=\"a\nb\" c\r\n下一行", "Password=****\r\n下一行"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        const QString masked = sql::maskPasswords(in);
        EXPECT_EQ(masked, QString::fromUtf8(c.out)) << c.in;
        const QString pw = sql::parseConnectionString(in).value("password");
        if (pw.size() > 1) EXPECT_FALSE(masked.contains(pw.left(2))) << c.in;
        const QString pwd = sql::parseConnectionString(in).value("pwd");
        if (pwd.size() > 1) EXPECT_FALSE(masked.contains(pwd.left(2))) << c.in;
    }
}

TEST(Decimal4, ExponentsTooLongForAnIntStayHuge) {
    EXPECT_THROW(Decimal4::fromText("1e99999999999"), Failure);
    EXPECT_THROW(Decimal4::fromText("-2.5E+12345678901234"), Failure);
    EXPECT_EQ(Decimal4::fromText("1e-99999999999"), Decimal4());
    EXPECT_EQ(Decimal4::fromText("7e-0000000000000000000001"), Decimal4::fromText("0.7"));
    // the exponent counts against many fraction digits, not against a cap
    EXPECT_THROW(Decimal4::fromText("0." + QString(500, '0') + "1e600"), Failure);
    EXPECT_EQ(Decimal4::fromText("0." + QString(500, '0') + "15e498"), Decimal4::fromText("0.0015"));
    EXPECT_EQ(Decimal4::fromText("0e999999999999999"), Decimal4());
}

TEST(FormatNumber, PatternsWithMoreDecimalsThanAnAmountHas) {
    const QString forty = QStringLiteral("0.") + QString(40, QLatin1Char('0'));
    EXPECT_EQ(FormatNumber(Decimal4::fromText("1234.5678"), forty),
              QStringLiteral("1234.5678") + QString(36, '0'));
    EXPECT_EQ(FormatNumber(Decimal4::fromText("-922337203685477.5807"),
                           QStringLiteral("#,##0.") + QString(30, '#')),
              "-922,337,203,685,477.5807");
    EXPECT_EQ(FormatNumber(Decimal4::fromText("2.5"), QStringLiteral("0.000000")), "2.500000");
    EXPECT_EQ(FormatNumber(Decimal4::fromText("0.0002"), QStringLiteral("0.########")), "0.0002");
}

} // namespace
