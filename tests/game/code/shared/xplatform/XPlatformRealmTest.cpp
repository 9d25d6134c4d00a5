#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "xplatform/XPlatformRealm.h"

namespace
{
// The realms registered before the program's main function runs, in
// start-up order ("Achievements" by two units).
const char* const c_apszStartupRealms[] = {
    "Network", "SaveGameMan", "ProgressTracking", "ScoreKeeper", "BadCameraMan", "TrackingCamera", "NetGame",
    "NetSync", "NetTime", "Achievements", "Achievements", "XPlatform::FileList", "XPlatform::FileLoad",
    "XPlatform::FileEnum", "XPlatform::FileSave", "XPlatform::Portal", "XPlatform::Gamer", "XPlatform::DataDesc",
    "XPlatform::DataForm", "XPlatform::Match", "XPlatform::Matron", "XPlatform::Method", "XPlatform::Finder",
    "XPlatform::Confab", "XPlatform::RivalImpl", "XPlatform::Gopher", "XPlatform::Osk", "XPlatform::Storage",
    "XPlatform::Bridge", "XPlatform::Login", "XPlatform::Umpire", "XPlatform::Buddy", "XPlatform::DataDict",
    "XPlatform::Block", "XPlatform::Switch", "XPlatform::SwitchMsWin", "XPlatform::FileData", "XPlatform::Target",
    "XPlatform::Stream", "XPlatform::Online", "XPlatform::Common", "XPlatform::OnlineSteam",
    "XPlatform::PersistSteam", "XPlatform::SystemSteam", "XPlatform::SocketTarg", "XPlatform::SocketSteam",
    "XPlatform::OnlineSteamLeaderboards", "XPlatform::ConfabTarg", "XPlatform::LooperTarg", "XPlatform::Persist",
    "XPlatform::System", "XPlatform::RemoteTarg"};

// One table for the whole process: the cases run in order in one test.
TEST(XPlatformRealm, StartUpSetThenFullTable)
{
    // The platform classes this program has registered theirs before main.
    const uint32_t uBefore = XPlatform::GetRealmCount();
    EXPECT_GE(uBefore, 16u);
    for (const char* psz : {"XPlatform::Common", "XPlatform::Online", "XPlatform::System", "XPlatform::Persist",
                            "XPlatform::Target", "XPlatform::Block", "XPlatform::Switch", "XPlatform::SwitchMsWin",
                            "XPlatform::DataDesc", "XPlatform::DataForm", "XPlatform::DataDict", "XPlatform::Stream",
                            "XPlatform::FileData", "XPlatform::Method", "XPlatform::Gopher", "XPlatform::Matron"})
        XPlatform::RegisterRealm(psz);
    EXPECT_EQ(XPlatform::GetRealmCount(), uBefore);

    std::vector<int32_t> indices;
    for (const char* psz : c_apszStartupRealms)
        indices.push_back(XPlatform::RegisterRealm(psz));
    EXPECT_EQ(XPlatform::GetRealmCount(), 51u);
    EXPECT_EQ(indices[10], indices[9]);
    EXPECT_EQ(XPlatform::RegisterRealm("ACHIEVEMENTS"), indices[9]);
    // Classes of the library register their realms during static
    // initialisation too, so the indices depend on the link order; the
    // names and their count do not.
    EXPECT_EQ(XPlatform::RegisterRealm("network"), indices[0]);
    EXPECT_EQ(XPlatform::GetRealmLevel(static_cast<uint32_t>(indices[0])), 0u);

    XPlatform::SetAllRealmLevels(2);
    XPlatform::RaiseRealm("achievements");
    EXPECT_EQ(XPlatform::GetRealmLevel(static_cast<uint32_t>(indices[9])), 3u);
    EXPECT_EQ(XPlatform::GetRealmLevel(static_cast<uint32_t>(indices[1])), 2u);
    EXPECT_STREQ(XPlatform::GetRealmName(static_cast<uint32_t>(indices[1])), "SaveGameMan");

    static std::vector<std::string> s_Names;
    for (int i = 0; i < 13; ++i)
        s_Names.push_back("Extra" + std::to_string(i));
    for (const std::string& name : s_Names)
        EXPECT_GE(XPlatform::RegisterRealm(name.c_str()), 0);
    AssertCatcher asserts;
    EXPECT_EQ(XPlatform::RegisterRealm("OneTooMany"), -1);
    EXPECT_TRUE(asserts.Saw("false"));
    EXPECT_EQ(XPlatform::GetRealmName(64), nullptr);
    EXPECT_TRUE(asserts.Saw("Realm < kRealm_Limit"));
}
} // namespace
