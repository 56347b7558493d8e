// What the fuzz targets turned up (their inputs are in fuzz/corpus/): masking
// passwords where the connection-string reader finds them.
#include "platform/database/database.h"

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

} // namespace
