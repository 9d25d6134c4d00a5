// Name verification against the local platform target, which refuses the
// words its target file lists: refused names show their replacements until
// the restore, a save meanwhile keeps the player's own names, and a busy,
// doubled, failed or empty verification changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "grubs/PlayerData/FeBowdleriser.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xplatform/Impl/DataDescImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/XPlatformServices.h"

namespace FeBowdleriserTest
{
using namespace XPlatform;

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The project's platform files, the local target refusing two words, and
// the save data and grub class entries where the game finds them.
std::string Scripts(const TempDir& dir)
{
    const std::string scripts = PlatformTest::LocalScripts(dir.Path(), dir.Path() / "data");
    const std::filesystem::path local = std::filesystem::path(scripts) / "PlatformLocal.txt";
    std::string text = ReadBytes(local);
    const std::string from = "refused_words =\n    {\n";
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.insert(at + from.size(), "        Rude;\n        Word = \"Very Nasty\";\n");
    std::ofstream(local, std::ios::binary | std::ios::trunc) << text;
    std::ofstream(std::filesystem::path(scripts) / "InitSave.txt", std::ios::binary) << ReadBytes(QOR_INIT_SAVE);
    std::filesystem::create_directories(std::filesystem::path(scripts) / "scripts");
    std::ofstream(std::filesystem::path(scripts) / "scripts" / "GrubStable.txt", std::ios::binary)
        << ReadBytes(QOR_GRUB_STABLE);
    return scripts;
}

// The test's own platform in place of the game's bridge; without a portal
// nothing can be sent.
template <class Rig>
class TestServices : public FeBowdleriser::Services
{
public:
    explicit TestServices(Rig& rRig) : m_rPlatform(rRig) {}
    Docket CreatePage(const char* pszForm) override { return Docket(m_rPlatform.matron->GetDataDict()->CreatePage(pszForm)); }
    Portal GetPortal() override { return bPortal ? Portal(m_rPlatform.portal.Get()) : Portal(); }
    bool bPortal = true;

private:
    Rig& m_rPlatform;
};

struct Verification : ::testing::Test
{
    TempDir dir;
    std::string scripts = Scripts(dir);
    PlatformTest::ProjectPlatform p{false, true, scripts};
    Handle<GamerImpl> signedIn = p.SignIn();
    Gamer gamer{signedIn.Get()};
    UserStableData stable;
    TestServices<PlatformTest::ProjectPlatform> services{p};

    void SetUp() override
    {
        ASSERT_TRUE(signedIn);
        FeBowdleriser::SetServices(&services);
        SaveGame::StartUp();
        ASSERT_TRUE(SaveGame::InitialiseGamer(gamer.GetCode()));
        ASSERT_TRUE(SaveGameHelper::ReadStable(gamer.GetCode(), stable));
        for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
            stable.GetGrub(u)->SetName(("Grub" + std::to_string(u)).c_str());
        stable.GetGrub(2)->SetName("rUDE");
        stable.RemoveAllLoadouts();
        for (const char* pszName : {"First", "Very Nasty", "Third"})
        {
            UserStableLoadout loadout;
            loadout.SetName(pszName);
            ASSERT_NE(stable.AddLoadout(loadout), kNoLoadout);
        }
    }
    void TearDown() override
    {
        FeBowdleriser::Clear();
        FeBowdleriser::SetServices(nullptr);
        SaveGameHelper::SetOwnNameSource(nullptr);
        UserDataCache::RemoveAllUsers();
        SaveGame::ShutDown();
    }
    // Polls the verification (the target answering on its worker) until
    // it has ended; its last result.
    Result Finish()
    {
        Result uResult = kResult_Pending;
        p.PumpUntil([&] {
            uResult = FeBowdleriser::Update();
            return uResult == kResult_Success || uResult == kResult_Failure;
        });
        return uResult;
    }
    std::string Grub(const UserStableData& s, uint32_t u) const
    {
        return static_cast<const char*>(s.GetGrub(u)->GetName());
    }
    std::string Loadout(const UserStableData& s, uint32_t u) const
    {
        return static_cast<const char*>(s.GetLoadout(u)->GetName());
    }
};
} // namespace FeBowdleriserTest

using FeBowdleriserTest::Verification;

// Three loadouts send 19 names; the refused grub 2 and loadout 1 show the
// replacement names of their slots (the keys: no text tables are loaded)
// until the restore, and a save in between stores the player's own names.
TEST_F(Verification, RefusedNamesAreReplacedUntilTheRestoreAndNeverSaved)
{
    FeBowdleriser::Verify(stable, gamer);
    EXPECT_TRUE(FeBowdleriser::IsBusy());
    ASSERT_EQ(Finish(), XPlatform::kResult_Success);
    EXPECT_FALSE(FeBowdleriser::IsBusy());
    EXPECT_EQ(FeBowdleriser::GetNumWaiting(), 1u);
    EXPECT_EQ(Grub(stable, 2), "Gui.Common.NaughtyGrubName2");
    EXPECT_EQ(Loadout(stable, 1), "Gui.Common.NaughtyLoadoutName1");
    for (uint32_t u : {0u, 1u, 3u, 15u})
        EXPECT_EQ(Grub(stable, u), "Grub" + std::to_string(u));
    EXPECT_EQ(Loadout(stable, 0), "First");
    EXPECT_EQ(Loadout(stable, 2), "Third");

    // The game installs the verification as the save's own-name source.
    SaveGameHelper::SetOwnNameSource(&FeBowdleriser::GetOwnName);
    {
        AssertCatcher reports;
        SaveGameHelper::WriteStable(gamer.GetCode(), stable);
        EXPECT_EQ(reports.Count(), 0u) << "no replacement name reaches the save";
    }
    UserStableData saved;
    ASSERT_TRUE(SaveGameHelper::ReadStable(gamer.GetCode(), saved));
    EXPECT_EQ(Grub(saved, 2), "rUDE");
    EXPECT_EQ(Loadout(saved, 1), "Very Nasty");

    FeBowdleriser::Restore(gamer);
    EXPECT_EQ(FeBowdleriser::GetNumWaiting(), 0u);
    EXPECT_EQ(Grub(stable, 2), "rUDE");
    EXPECT_EQ(Loadout(stable, 1), "Very Nasty");
    EXPECT_EQ(FeBowdleriser::GetOwnName(gamer.GetCode(), 2), nullptr);
}

// A stable of the user data cache is found again by its token when the
// answer arrives, even after the cache's list has moved.
TEST_F(Verification, ACachedStableIsFoundAgainAfterTheCacheMoves)
{
    const UserDataToken token(3, UserDataToken::kNone);
    UserDataCache::AddUser(stable, token);
    FeBowdleriser::Verify(*UserDataCache::PeekByToken(token), gamer);
    for (uint32_t u = 0; u < 40; ++u)
        UserDataCache::AddUser(UserStableData(), UserDataToken(100 + u, UserDataToken::kNone));
    ASSERT_EQ(Finish(), XPlatform::kResult_Success);
    EXPECT_EQ(Grub(*UserDataCache::PeekByToken(token), 2), "Gui.Common.NaughtyGrubName2");
}

// Busy, the same gamer twice, nothing to restore and a failed request each
// change nothing.
TEST_F(Verification, RefusedAndFailedVerificationsChangeNothing)
{
    {
        AssertCatcher reports;
        FeBowdleriser::Verify(stable, gamer);
        UserStableData other = stable;
        FeBowdleriser::Verify(other, gamer);
        EXPECT_TRUE(reports.Saw("FeBowdleriser is busy. Come back later")) << "busy";
        ASSERT_EQ(Finish(), XPlatform::kResult_Success);
        reports.Clear();
        FeBowdleriser::Verify(other, gamer);
        EXPECT_TRUE(reports.Saw("Bowdlerising the same stable twice"));
        EXPECT_FALSE(FeBowdleriser::IsBusy());
        EXPECT_EQ(Grub(other, 2), "rUDE");
    }
    EXPECT_EQ(FeBowdleriser::Update(), XPlatform::kResult_Failure) << "nothing in flight";

    XPlatform::Handle<XPlatform::GamerImpl> stranger(new XPlatform::GamerImpl(p.portal.Get(), 777, "Stranger", {}));
    FeBowdleriser::Restore(XPlatform::Gamer(stranger.Get()));
    EXPECT_EQ(FeBowdleriser::GetNumWaiting(), 1u);
    EXPECT_EQ(Grub(stable, 2), "Gui.Common.NaughtyGrubName2");
    FeBowdleriser::Restore(gamer);

    // Without a portal nothing is sent, nothing waits, and the names stay.
    services.bPortal = false;
    FeBowdleriser::Verify(stable, gamer);
    EXPECT_FALSE(FeBowdleriser::IsBusy());
    EXPECT_EQ(FeBowdleriser::Update(), XPlatform::kResult_Failure);
    EXPECT_EQ(FeBowdleriser::GetNumWaiting(), 0u);
    EXPECT_EQ(Grub(stable, 2), "rUDE");
}

namespace FeBowdleriserTest
{
// The test plays the platform: it answers the request itself.
struct PlayedPlatform : ::testing::Test
{
    PlatformTest::RecordedPortal p;
    UserStableData stable;
    Gamer gamer;
    TestServices<PlatformTest::RecordedPortal> services{p};

    void SetUp() override
    {
        FeBowdleriser::SetServices(&services);
        ASSERT_TRUE(p.Insert(77, 1, "Seventy-Seven"));
        p.matron->Pump();
        ASSERT_FALSE(p.portal->GetGamers().empty());
        gamer = Gamer(p.portal->GetGamers()[0].Get());
        for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
            stable.GetGrub(u)->SetName(("Grub" + std::to_string(u)).c_str());
        for (const char* pszName : {"First", "Second", "Third"})
        {
            UserStableLoadout loadout;
            loadout.SetName(pszName);
            stable.AddLoadout(loadout);
        }
    }
    void TearDown() override
    {
        FeBowdleriser::Clear();
        FeBowdleriser::SetServices(nullptr);
    }
    // The names of the request, each followed by ';'.
    std::string sent;
    // The request's ticket number, once the matron has sent it.
    uint32_t SentGophid()
    {
        uint32_t uGophid = 0;
        p.PumpUntil([&] {
            for (Handle<DataPageImpl> page = p.Next(); page; page = p.Next())
                if (page->GetFormCode() == HashName("PortalTextVerify"))
                {
                    sent = PlatformTest::RecordedPortal::Names(*page, "TextList", "Text");
                    uGophid = page->MustGetUint32("Gophid");
                }
            return uGophid != 0;
        });
        return uGophid;
    }
};
} // namespace FeBowdleriserTest

using FeBowdleriserTest::PlayedPlatform;

// An answer list longer than the 19 names sent renames only those 19 (every
// answer without "Pass" refuses its name), with one report of the count.
TEST_F(PlayedPlatform, ALongerAnswerListRenamesOnlyTheNamesSent)
{
    FeBowdleriser::Verify(stable, gamer);
    const uint32_t uGophid = SentGophid();
    ASSERT_NE(uGophid, 0u);
    // Three loadouts: 19 names, the loadouts' last.
    std::string expected;
    for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
        expected += "Grub" + std::to_string(u) + ";";
    EXPECT_EQ(sent, expected + "First;Second;Third;");
    XPlatform::HandleVector<XPlatform::ObjectImpl> answers;
    for (int i = 0; i < 30; ++i)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> item = p.Page("TextVerify");
        item->MustSetText("Text", "x");
        answers.PushBack(XPlatform::Handle<XPlatform::ObjectImpl>(std::move(item)));
    }
    XPlatform::Handle<XPlatform::DataPageImpl> answer = p.Page("TargetAnswer");
    answer->MustSetUint32("Gophid", uGophid);
    answer->MustSetUint32("Result", XPlatform::kResult_Success);
    answer->MustSetVector("Answer", answers);
    ASSERT_TRUE(p.Deliver(answer));
    AssertCatcher reports;
    XPlatform::Result uResult = XPlatform::kResult_Pending;
    p.PumpUntil([&] { return (uResult = FeBowdleriser::Update()) != XPlatform::kResult_Pending; });
    EXPECT_EQ(uResult, XPlatform::kResult_Success);
    EXPECT_EQ(reports.Count(), 1u) << (reports.Count() ? reports.Reports()[0] : "");
    EXPECT_TRUE(reports.Saw("g_Gopher.GetLength() == g_NewEntry.m_VerifyStringsNum"));
    EXPECT_EQ(stable.GetNumLoadouts(), 3u);
    EXPECT_STREQ(static_cast<const char*>(stable.GetGrub(15)->GetName()), "Gui.Common.NaughtyGrubName15");
    EXPECT_STREQ(static_cast<const char*>(stable.GetLoadout(2)->GetName()), "Gui.Common.NaughtyLoadoutName2");
}

// A failed request leaves every name as it was and nothing waiting.
TEST_F(PlayedPlatform, AFailedRequestChangesNothing)
{
    FeBowdleriser::Verify(stable, gamer);
    const uint32_t uGophid = SentGophid();
    ASSERT_NE(uGophid, 0u);
    ASSERT_TRUE(p.Ticket(uGophid, XPlatform::kResult_Failure));
    XPlatform::Result uResult = XPlatform::kResult_Pending;
    p.PumpUntil([&] { return (uResult = FeBowdleriser::Update()) != XPlatform::kResult_Pending; });
    EXPECT_EQ(uResult, XPlatform::kResult_Failure);
    EXPECT_FALSE(FeBowdleriser::IsBusy());
    EXPECT_EQ(FeBowdleriser::GetNumWaiting(), 0u);
    EXPECT_STREQ(static_cast<const char*>(stable.GetGrub(2)->GetName()), "Grub2");
}
