/*
 * Tests how program::userLocale chooses a locale from environment variables and how
 * program::useUserLocale applies it. The fixture saves and unsets LC_ALL, LC_MESSAGES and LANG
 * before each test. Afterwards it restores them and applies the user locale again, so later tests
 * see the real environment's locale. An unset LANG, "C", "C.UTF-8" and "POSIX" all fall back to
 * zh_TW. LC_ALL wins over LANG, and the encoding suffix is dropped, so "de_DE.UTF-8" gives
 * "de_DE".
 */
#include "platform/core/program.h"

#include <QCoreApplication>
#include <QDate>

#include <gtest/gtest.h>

namespace {

// Sets the locale variables for one test and puts them back after it.
class LocaleEnvironment : public ::testing::Test {
protected:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    void SetUp() override {
        for (const char* name : kNames) {
            // Whether the variable was set is saved separately from its value. That way an unset
            // variable is unset again, rather than set to empty.
            saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qunsetenv(name);
        }
    }
    void TearDown() override {
        for (const Saved& s : saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        // This runs after the variables are back, so the process locale matches the restored
        // environment.
        program::useUserLocale();
    }
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    QList<Saved> saved;
};

TEST_F(LocaleEnvironment, UserLocaleIsTheEnvironmentsElseTraditionalChinese) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "zh_TW"},       {nullptr, "C", "zh_TW"},
        {nullptr, "C.UTF-8", "zh_TW"},     {nullptr, "POSIX", "zh_TW"},
        {nullptr, "de_DE.UTF-8", "de_DE"}, {"ja_JP.UTF-8", "de_DE.UTF-8", "ja_JP"},
        {nullptr, "zh_CN.UTF-8", "zh_CN"},
    };
    for (const Case& c : cases) {
        if (c.lcAll)
            qputenv("LC_ALL", c.lcAll);
        else
            qunsetenv("LC_ALL");
        if (c.lang)
            qputenv("LANG", c.lang);
        else
            qunsetenv("LANG");
        // Streaming c.lang identifies the failing case in the test output.
        EXPECT_EQ(program::userLocale().name(), QString::fromLatin1(c.expected)) << c.lang;
    }
}

// Qt's own texts (the buttons of every message box and dialog) and the dates
// the program formats speak the user's language.
TEST_F(LocaleEnvironment, QtsOwnTextsAndDatesFollowTheLocale) {
    // The test stops here if useUserLocale reports failure, since every translation check below
    // would fail too.
    ASSERT_TRUE(program::useUserLocale()) << "Qt's translations are not installed";
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_TW"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QString::fromUtf8("另存新檔"));
    const QString date = QLocale().toString(QDate(2026, 12, 13), QLocale::LongFormat);
    EXPECT_TRUE(date.contains(QString::fromUtf8("12月"))) << date.toStdString();
    EXPECT_FALSE(date.contains(QStringLiteral("Dec")));

    // Calling useUserLocale again after changing LANG must replace the translations already
    // loaded, not keep the first ones.
    qputenv("LANG", "de_DE.UTF-8");
    ASSERT_TRUE(program::useUserLocale());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

} // namespace
