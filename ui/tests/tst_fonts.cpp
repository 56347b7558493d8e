// The design font names of the windows and reports map to installed families.
#include "platform/document/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

// Registering comes before the loop because the second check builds a plain QFont from the design
// name and depends on the substitution, not on resolve.
TEST(FontsTest, ChineseDesignNamesMapToTheArphicFonts) {
    struct Case {
        const char* design;
        const char* installed;
    } cases[] = {
        {"新細明體", "AR PL UMing TW"},
        {"細明體", "AR PL UMing TW MBE"},
        {"標楷體", "AR PL UKai TW"},
        {"PMingLiU", "AR PL UMing TW"},
    };
    fonts::registerSubstitutions();
    fonts::registerSubstitutions(); // once is enough; again changes nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        EXPECT_EQ(fonts::resolve(c.design), c.installed);
        // QFontInfo reports the family actually matched, so this passes only when the substitution
        // is registered and the Arphic family is installed.
        EXPECT_EQ(QFontInfo(QFont(c.design)).family(), c.installed);
        EXPECT_EQ(QFontInfo(fonts::font(c.design, 12)).family(), c.installed);
    }
}

TEST(FontsTest, LatinDesignNamesMapToInstalledFamilies) {
    for (const char* design : {"Times New Roman", "Tahoma", "Arial", "Courier New", "MS Sans Serif"}) {
        SCOPED_TRACE(design);
        const QString family = fonts::resolve(design);
        // Only checks that the resolved family is installed, not which family it is.
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
    }
    // Installed or unknown names stay as they are.
    EXPECT_EQ(fonts::resolve("DejaVu Sans"), "DejaVu Sans");
    EXPECT_EQ(fonts::resolve("No Such Font 123"), "No Such Font 123");
}

TEST(FontsTest, FontCarriesSizeAndWeight) {
    const QFont f = fonts::font("Tahoma", 18, true);
    EXPECT_TRUE(f.bold());
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 18.0);
    EXPECT_EQ(f.family(), fonts::resolve("Tahoma"));
    // A fractional size such as 11.25 must come back unrounded.
    EXPECT_DOUBLE_EQ(fonts::font("新細明體", 11.25).pointSizeF(), 11.25);
}

} // namespace
