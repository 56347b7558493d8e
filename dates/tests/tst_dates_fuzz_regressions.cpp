// What the fuzz target of the date routines turned up (fuzz/corpus/dates/).
#include "dates/dates.h"

#include "app/globals.h"

#include <gtest/gtest.h>

namespace {

TEST(DatesFuzzRegressions, MinguoStorageTextAlwaysHasTwoDigitMonthAndDay) {
    gvCalendar = "CC/MM/DD";
    gvDateSep = "/";
    // eight characters whose blanks, trimmed off, leave a one-digit month
    EXPECT_EQ(DBDateSave("\t\t\t\t2\t22"), "1913/02/22");
    EXPECT_EQ(ROCDateSave("    2 22"), "1913/02/22");
    EXPECT_EQ(DBDateSave("89/12/12"), "2000/12/12");
    EXPECT_EQ(DBDateSave(DBDateDisp("1913/02/22")), "1913/02/22");
    gvCalendar.clear();
    gvDateSep.clear();
}

} // namespace
