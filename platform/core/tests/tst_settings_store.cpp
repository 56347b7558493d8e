#include "platform/core/settings_store.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(SettingsStore, ValuesPersistPerApplicationUnderXdgConfigHome) {
    store::SaveSetting("SYS", "KV", "UserID", QString::fromUtf8("使用者1"));
    EXPECT_EQ(store::GetSetting("SYS", "KV", "UserID"), QString::fromUtf8("使用者1"));
    EXPECT_EQ(store::GetSetting("SYS", "KV", "Missing", "dflt"), "dflt");
    EXPECT_EQ(store::GetSetting("KV_ORB", "KV", "UserID"), "");
    EXPECT_TRUE(store::fileOf("SYS").startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_TRUE(QFileInfo::exists(store::fileOf("SYS")));
    store::DeleteSetting("SYS", "KV", "UserID");
    EXPECT_EQ(store::GetSetting("SYS", "KV", "UserID", "gone"), "gone");
}

} // namespace
