// The command line of the report without a window: what each form of an option
// gives, and every combination it refuses, with the reason it gives.
#include "purchase_summary/report_options.h"

#include <gtest/gtest.h>

#include <functional>

using headless::Options;
using headless::parseArguments;

namespace {

// Turns UTF-8 literals into a QStringList, so each case can write its command line inline, Chinese
// text included; an empty list gives an empty QStringList.
QStringList words(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* w : list)
        out << QString::fromUtf8(w);
    return out;
}

// Lines accepted, and what they must give.
TEST(ReportOptions, AcceptedLinesGiveTheirValues) {
    // Each case pairs a command line with a check run on the Options that parseArguments fills; a
    // check looks only at the fields its line concerns.
    const struct {
        const char* what;
        QStringList args;
        std::function<void(const Options&)> check;
    } cases[] = {
        {"separate values",
         words({"--from", "2000/12/01", "--to", "2000/12/31", "--supp-from", "S1", "--supp-to", "S9"}),
         [](const Options& o) {
             EXPECT_EQ(o.from, "2000/12/01");
             EXPECT_EQ(o.to, "2000/12/31");
             EXPECT_EQ(o.suppFrom, "S1");
             EXPECT_EQ(o.suppTo, "S9");
             // An option that is not given stays without a value, which is not the same as an
             // empty value: an empty value is still a given value.
             EXPECT_FALSE(o.deptFrom.has_value());
             EXPECT_FALSE(o.help);
         }},
        {"values after =, which may hold = and be empty",
         words({"--from=this-month", "--to=", "--connect=Provider=SQLite;Data Source=a=b.db"}),
         [](const Options& o) {
             // After "=", the value is everything that follows the first "=": "--to=" gives an
             // empty but present value, and "--connect=Provider=SQLite;Data Source=a=b.db" keeps
             // every later "=" in the string.
             EXPECT_EQ(o.from, "this-month");
             EXPECT_EQ(o.to, "");
             EXPECT_EQ(o.connect, "Provider=SQLite;Data Source=a=b.db");
         }},
        {"a value that looks like an option is a value",
         words({"--dept-from", "--dept-to", "--dept-to", "B"}),
         [](const Options& o) {
             // The word right after --dept-from is taken as its value even though it starts with
             // "--". So the second "--dept-to" is the first real one and is not counted as a
             // repeat.
             EXPECT_EQ(o.deptFrom, "--dept-to");
             EXPECT_EQ(o.deptTo, "B");
         }},
        {"every file",
         words({"--grid", "g.txt", "--csv", "c.csv", "--pdf", "p.pdf", "--xlsx", "x.xlsx", "--ini", "k.ini"}),
         [](const Options& o) {
             EXPECT_EQ(o.grid, "g.txt");
             EXPECT_EQ(o.csv, "c.csv");
             EXPECT_EQ(o.pdf, "p.pdf");
             EXPECT_EQ(o.xlsx, "x.xlsx");
             EXPECT_EQ(o.ini, "k.ini");
         }},
        {"the sign-on, all three",
         words({"--user", "U1", "--group", "G1", "--menu-connect", "Provider=SQLite;Data Source=m.db"}),
         [](const Options& o) {
             EXPECT_EQ(o.user, "U1");
             EXPECT_EQ(o.group, "G1");
             EXPECT_EQ(o.menuConnect, "Provider=SQLite;Data Source=m.db");
         }},
        {"the detail of an item", words({"--detail-supp", "S1", "--detail-item", "", "--csv", "d.csv"}),
         [](const Options& o) {
             EXPECT_EQ(o.detailSupp, "S1");
             EXPECT_EQ(o.detailItem, "") << "an empty code is a code";
             // An empty --detail-item still chooses a code, so the NULL-item flag stays off.
             EXPECT_FALSE(o.detailItemNull);
         }},
        {"the detail of the NULL item", words({"--detail-supp", "S1", "--detail-item-null"}),
         [](const Options& o) {
             EXPECT_TRUE(o.detailItemNull);
             // --detail-item-null sets only the flag and leaves the item code absent. Together
             // with the earlier case, this keeps the two ways of naming an item apart.
             EXPECT_FALSE(o.detailItem.has_value());
         }},
        {"mail to several, each once",
         words({"--mail-to", " a@example.com, b@example.com,,A@example.com ", "--mail-subject", "",
                "--mail-settings", "mail.ini"}),
         [](const Options& o) {
             // The list is split at commas and each entry trimmed. Empty entries are dropped, and
             // an address that repeats an earlier one in a different case is dropped too, keeping
             // the first spelling: the five pieces become two addresses.
             EXPECT_EQ(o.recipients, QStringList({"a@example.com", "b@example.com"}));
             EXPECT_EQ(o.mailSubject, "");
             EXPECT_EQ(o.mailSettings, "mail.ini");
         }},
        {"help in its short form, beside other options", words({"--from", "x", "-h"}),
         [](const Options& o) {
             // -h does not stop parsing, so the options around it are still read and checked.
             EXPECT_TRUE(o.help);
             EXPECT_EQ(o.from, "x");
         }},
        {"help alone", words({"--help"}), [](const Options& o) { EXPECT_TRUE(o.help); }},
        {"nothing at all", {}, [](const Options& o) { EXPECT_FALSE(o.from.has_value()); }},
    };
    // An accepted line makes parseArguments return an empty string; any text it returns is the
    // reason for refusing the line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Options o;
        EXPECT_EQ(parseArguments(c.args, o), "");
        c.check(o);
    }
}

// Lines refused, with the reason said; no value is repeated back (a
// connection string may hold a password).
TEST(ReportOptions, RefusedLinesSayWhy) {
    // Each refused line with the exact reason text expected. A repeat is caught whether either
    // copy uses the "=" form or the separate-value form.
    const struct {
        QStringList args;
        const char* why;
    } cases[] = {
        {words({"--from"}), "參數缺少值: --from"},
        {words({"--from", "a", "--from", "b"}), "參數重複: --from"},
        {words({"--from=a", "--from", "b"}), "參數重複: --from"},
        {words({"--detail-supp", "S", "--detail-item-null", "--detail-item-null"}),
         "參數重複: --detail-item-null"},
        {words({"--frm", "a"}), "不明的參數: --frm"},
        {words({"--connect=Password=secret", "--nope=Password=secret"}), "不明的參數: --nope"},
        {words({"-x"}), "不明的參數: -x"},
        {words({"stray"}), "多餘的參數"},
        {words({"--from", "a", "b"}), "多餘的參數"},
        {words({"--user", "U"}), "--user、--group 與 --menu-connect 須一起給"},
        {words({"--user", "U", "--group", "G"}), "--user、--group 與 --menu-connect 須一起給"},
        {words({"--menu-connect", "M"}), "--user、--group 與 --menu-connect 須一起給"},
        {words({"--detail-item", "I"}), "--detail-item 與 --detail-item-null 須與 --detail-supp 一起給"},
        {words({"--detail-item-null"}), "--detail-item 與 --detail-item-null 須與 --detail-supp 一起給"},
        {words({"--detail-supp", "S", "--detail-item", "I", "--detail-item-null"}),
         "--detail-item 與 --detail-item-null 只能給一個"},
        {words({"--detail-supp", "S", "--grid", "g"}), "--detail-supp 只寫 --csv 與 --xlsx"},
        {words({"--detail-supp", "S", "--pdf", "p"}), "--detail-supp 只寫 --csv 與 --xlsx"},
        {words({"--detail-supp", "S", "--mail-to", "a@example.com"}),
         "--mail-to 不能與 --detail-supp 一起給"},
        {words({"--csv", " "}), "檔名不可空白"},
        {words({"--ini="}), "檔名不可空白"},
        {words({"--pdf", ""}), "檔名不可空白"},
        {words({"--mail-subject", "s"}), "--mail-subject 與 --mail-settings 須與 --mail-to 一起給"},
        {words({"--mail-settings", "m.ini"}), "--mail-subject 與 --mail-settings 須與 --mail-to 一起給"},
        {words({"--mail-to", "a@example.com", "--mail-settings", " "}), "檔名不可空白"},
        {words({"--mail-to", " , "}), "--mail-to: 沒有收件人"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        Options o;
        const QString why = parseArguments(c.args, o);
        // Comparing the whole reason text also shows that the check stops at the first rule
        // broken: each line breaks one rule and gets exactly one reason.
        EXPECT_EQ(why, QString::fromUtf8(c.why));
        // The reason names only the option, such as --nope, and never repeats a value given on the
        // line, even one that came before the unknown option.
        EXPECT_FALSE(why.contains("secret"));
    }
}

// An address the mail rule refuses is refused with the rule's reason.
TEST(ReportOptions, MailAddressesGoThroughTheMailRule) {
    Options o;
    const QString why = parseArguments(words({"--mail-to", "a@example.com,not an address"}), o);
    // The mail rule's own wording is not fixed here, so the test checks only that the reason
    // carries the --mail-to prefix and that some text follows it.
    EXPECT_TRUE(why.startsWith("--mail-to: ")) << why.toStdString();
    EXPECT_GT(why.size(), QString("--mail-to: ").size());
}

} // namespace
