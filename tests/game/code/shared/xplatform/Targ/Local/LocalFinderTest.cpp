#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/Targ/ConfabTestSupport.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/XUserData.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Targ/Local/LocalFinder.h"
#include "xplatform/Targ/Local/LocalSession.h"
#include "xplatform/Targ/Local/TargetLocal.h"

using namespace XPlatform;

namespace LocalFinderTest
{
// One process's finder over a shared registry folder; what it tells the
// game stays on its switch's main pipe.
struct Side
{
    Side(const Handle<DataDictImpl>& dict, Script::Datum* pSwitchConfig, const std::string& folder)
    {
        sw = new ConfabTest::NetSwitch(dict.Get(), pSwitchConfig);
        service = new CommonImpl;
        service->Init(pSwitchConfig, dict.Get());
        session = std::make_unique<LocalSession>(*service, sw.Get(), nullptr, LocalSessionSettings());
        finder = std::make_unique<LocalFinder>(*service, sw.Get(), *session, folder);
    }
    ~Side()
    {
        finder.reset();
        session.reset();
        Notices();
    }
    // The notices since the last call: form, code and whether the game's
    // page came with it.
    std::string Notices() { return TakeNotices(*sw, lastAddress, lastCode); }
    Handle<ConfabTest::NetSwitch> sw;
    Handle<CommonImpl> service;
    std::unique_ptr<LocalSession> session;
    std::unique_ptr<LocalFinder> finder;
    uint64_t lastAddress = 0;
    uint64_t lastCode = 0;

    static std::string TakeNotices(ConfabTest::NetSwitch& sw, uint64_t& lastAddress, uint64_t& lastCode)
    {
        std::string text;
        Handle<DataPageImpl> page;
        while (sw.PopMain(page))
        {
            for (const char* psz : {"FinderOpenAck", "FinderKillAck", "FinderInsertMatch", "FinderUpdateMatch",
                                    "FinderRemoveMatch"})
                if (page->GetFormCode() == HashName(psz))
                    text += psz;
            uint32_t uResult = 0;
            if (page->GetUint32("Result", uResult) == kResult_Success)
                text += uResult == kResult_Running ? ":running" : uResult == kResult_Success ? ":ok" : ":failed";
            Handle<DataPageImpl> applet;
            if (page->GetPage("AppletMatchData", applet) == kResult_Success)
                text += applet ? ":page" : ":nopage";
            Handle<DataPageImpl> match;
            if (page->GetPage("TargetMatchData", match) == kResult_Success && match)
            {
                // The host's own match names no session: a confab opened
                // on it hosts.
                Handle<DataPageImpl> where;
                if (match->GetPage("TargetConfabData", where) == kResult_Success && where)
                    lastAddress = where->MustGetUint64("ConfabAddr");
                else
                    text += ":own";
                lastCode = page->MustGetUint64("ConfabCode");
            }
            text += ";";
        }
        return text;
    }
};

struct Fixture
{
    Fixture() : dict(ConfabTest::ProjectDict())
    {
        const std::string text = "switch = { auto_bridge = false; }";
        pSwitchConfig = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "switch");
    }
    ~Fixture() { pSwitchConfig->Release(); }
    Handle<DataPageImpl> Page(const char* pszForm) { return dict->CreatePage(pszForm); }
    Handle<DataDictImpl> dict;
    Script::Datum* pSwitchConfig = nullptr;
    TempDir dir;
};

TEST(LocalFinder, EntriesReadBackAndBadOnesAreRefused)
{
    Fixture f;
    LocalEntry entry;
    entry.uConfabCode = 0x1234;
    entry.uAddress = LocalSession::PackAddress(4000);
    entry.applet = f.Page("FinderGamerElem");
    entry.applet->MustSetText("GamerName", "Host");
    const std::vector<uint8_t> good = LocalFinder::WriteEntry(*f.dict, entry);
    LocalEntry back;
    ASSERT_TRUE(LocalFinder::ReadEntry(*f.dict, good.data(), static_cast<uint32_t>(good.size()), &back));
    EXPECT_EQ(back.uConfabCode, 0x1234u);
    EXPECT_EQ(back.uAddress, entry.uAddress);
    ASSERT_TRUE(back.applet);
    EXPECT_STREQ(back.applet->MustGetString("GamerName").Begin(), "Host");

    LocalEntry bare = entry;
    bare.applet.Reset();
    const std::vector<uint8_t> noPage = LocalFinder::WriteEntry(*f.dict, bare);
    ASSERT_TRUE(LocalFinder::ReadEntry(*f.dict, noPage.data(), static_cast<uint32_t>(noPage.size()), &back));
    EXPECT_FALSE(back.applet);

    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
    };
    auto With = [&](size_t uAt, uint8_t uValue) {
        std::vector<uint8_t> bytes = good;
        bytes[uAt] = uValue;
        return bytes;
    };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> huge = noPage;
    huge.resize(LocalFinder::kMaxEntry + 1);
    const Case aCases[] = {
        {"empty", {}},
        {"bad magic", With(0, 'X')},
        {"other version", With(4, 9)},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"page cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"bytes after the page", longer},
        {"no confab code", With(8, 0) /* low byte only */},
        {"not a loopback address", With(20, 0x0A)},
        {"page of an unknown form", With(LocalFinder::kHeader + 1, 0xEE)},
        {"above the size cap", huge},
    };
    for (const Case& c : aCases)
    {
        LocalEntry out;
        std::vector<uint8_t> bytes = c.bytes;
        if (std::string(c.pszName) == "no confab code")
            std::fill(bytes.begin() + 8, bytes.begin() + 16, 0);
        EXPECT_FALSE(LocalFinder::ReadEntry(*f.dict, bytes.data(), static_cast<uint32_t>(bytes.size()), &out))
            << c.pszName;
    }
}

TEST(LocalFinder, AnnouncedMatchesAreFoundUpdatedAndLost)
{
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        Fixture f;
        Side host(f.dict, f.pSwitchConfig, f.dir.Path());
        Side seek(f.dict, f.pSwitchConfig, f.dir.Path());
        EXPECT_TRUE(host.finder->Despatch(f.Page("FinderAnnounceReq")));
        // The host's finder lists its own match, to host its session on.
        EXPECT_EQ(host.Notices(), "FinderOpenAck:running;FinderInsertMatch:nopage:own;");
        const uint64_t uCode = host.finder->GetAnnouncedCode();
        ASSERT_NE(uCode, 0u);
        EXPECT_EQ(host.lastCode, uCode);
        // A match announced before the search is told before the search
        // runs.
        EXPECT_TRUE(seek.finder->Despatch(f.Page("FinderDiscoverReq")));
        EXPECT_EQ(seek.Notices(), "FinderInsertMatch:nopage;FinderOpenAck:running;");
        EXPECT_EQ(seek.lastCode, uCode);
        EXPECT_EQ(seek.lastAddress, host.session->GetAddress());

        // The game's match page changes the entry; an unchanged one tells
        // nothing.
        Handle<DataPageImpl> data = f.Page("ConfabMatchData");
        data->MustSetPage("AppletMatchData", f.Page("FinderGamerElem"));
        EXPECT_TRUE(host.finder->Despatch(data));
        std::this_thread::sleep_for(std::chrono::milliseconds(LocalFinder::kScanMs + 20));
        seek.finder->Pump();
        EXPECT_EQ(seek.Notices(), "FinderUpdateMatch:page;");
        std::this_thread::sleep_for(std::chrono::milliseconds(LocalFinder::kScanMs + 20));
        seek.finder->Pump();
        EXPECT_EQ(seek.Notices(), "");

        // An entry its host stopped refreshing is gone after five seconds.
        const auto path = std::filesystem::path(f.dir.Path()) / (std::string("stale") + LocalFinder::kSuffix);
        {
            LocalEntry stale;
            stale.uConfabCode = 77;
            stale.uAddress = LocalSession::PackAddress(5000);
            const std::vector<uint8_t> bytes = LocalFinder::WriteEntry(*f.dict, stale);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::seconds(6));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(LocalFinder::kScanMs + 20));
        seek.finder->Pump();
        EXPECT_EQ(seek.Notices(), "");

        // A damaged entry is refused once.
        {
            AssertCatcher asserts;
            std::ofstream(std::filesystem::path(f.dir.Path()) / (std::string("bad") + LocalFinder::kSuffix))
                << "not an entry";
            std::this_thread::sleep_for(std::chrono::milliseconds(LocalFinder::kScanMs + 20));
            seek.finder->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(LocalFinder::kScanMs + 20));
            seek.finder->Pump();
            EXPECT_EQ(asserts.Count(), 1u);
            EXPECT_EQ(seek.Notices(), "");
        }

        // The host's finder ends: its entry goes, and so does the match.
        EXPECT_TRUE(host.finder->Despatch(f.Page("FinderKillReq")));
        EXPECT_EQ(host.Notices(), "FinderKillAck:ok;");
        EXPECT_EQ(host.finder->GetAnnouncedCode(), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(LocalFinder::kScanMs + 20));
        seek.finder->Pump();
        EXPECT_EQ(seek.Notices(), "FinderRemoveMatch;");
        EXPECT_EQ(seek.finder->GetKnownCount(), 0u);
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

TEST(LocalFinder, NoFolderNoMatchmaking)
{
    Fixture f;
    Side side(f.dict, f.pSwitchConfig, "");
    EXPECT_TRUE(side.finder->Despatch(f.Page("FinderAnnounceReq")));
    EXPECT_TRUE(side.finder->Despatch(f.Page("FinderDiscoverReq")));
    EXPECT_EQ(side.Notices(), "FinderOpenAck:failed;FinderOpenAck:failed;");
    EXPECT_FALSE(side.finder->Despatch(f.Page("ConfabOpenReq")));
}

// The game's invite check is held until an invite for one of this
// machine's gamers appears in the registry, then answered with the
// inviter's session and the invite taken out of the folder; a check whose
// lobby names an entry is answered at once. Invites for other gamers and
// damaged ones answer nothing.
TEST(LocalFinder, InviteChecksAreAnsweredFromTheRegistry)
{
    Fixture f;
    Side side(f.dict, f.pSwitchConfig, f.dir.Path().string());
    side.finder->SetGamers({4096, 4097});
    LocalEntry host;
    host.uConfabCode = 0xC0DE;
    host.uAddress = LocalSession::PackAddress(4100);
    host.applet = f.Page("FinderGamerElem");
    const std::vector<uint8_t> bytes = LocalFinder::WriteEntry(*f.dict, host);
    auto Put = [&](const std::string& name, const std::vector<uint8_t>& data) {
        std::ofstream(f.dir.Path() / name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                                   static_cast<std::streamsize>(data.size()));
    };
    auto Check = [&](uint32_t uGophid, uint64_t uLobby) {
        Handle<DataPageImpl> check = f.Page("InviteCheck");
        check->MustSetUint32("Gophid", uGophid);
        check->MustSetUint64("LobbyID", uLobby);
        EXPECT_TRUE(side.finder->Despatch(check));
    };
    // The answer on the switch's main pipe: its ticket and invited gamer.
    auto Answered = [&]() -> std::string {
        Handle<DataPageImpl> page;
        if (!side.sw->PopMain(page))
            return "";
        EXPECT_EQ(page->GetFormCode(), HashName("TargetAnswer"));
        EXPECT_EQ(page->MustGetUint32("Result"), kResult_Success);
        const HandleVector<ObjectImpl> answers = page->MustGetVector("Answer");
        EXPECT_EQ(answers.GetTailSize(), 1u);
        const auto* pAnswer = static_cast<const DataPageImpl*>(answers[0].Get());
        EXPECT_EQ(pAnswer->MustGetUint64("ConfabCode"), 0xC0DEu);
        EXPECT_EQ(pAnswer->MustGetUint64("InvitedGamerCode"), pAnswer->MustGetUint64("GamerCode"));
        EXPECT_TRUE(pAnswer->MustGetPage("AppletMatchData"));
        const Handle<DataPageImpl> where = pAnswer->MustGetPage("TargetMatchData")->MustGetPage("TargetConfabData");
        EXPECT_EQ(where->MustGetUint64("ConfabAddr"), host.uAddress);
        return std::to_string(page->MustGetUint32("Gophid")) + " " + std::to_string(pAnswer->MustGetUint64("GamerCode"));
    };
    auto Scan = [&] {
        side.finder->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(LocalFinder::kScanMs + 20));
        side.finder->Pump();
    };

    Put(LocalFinder::InviteName(4096), bytes);
    Scan();
    EXPECT_EQ(Answered(), "") << "no check held";
    EXPECT_TRUE(std::filesystem::exists(f.dir.Path() / LocalFinder::InviteName(4096)));

    Check(7, 0);
    Scan();
    EXPECT_EQ(Answered(), "7 4096");
    EXPECT_FALSE(side.finder->IsInviteCheckHeld());
    EXPECT_FALSE(std::filesystem::exists(f.dir.Path() / LocalFinder::InviteName(4096))) << "taken";

    // Another gamer's invite, and a damaged one for this machine's second
    // gamer, answer nothing; the check stays held until a whole one comes.
    Put(LocalFinder::InviteName(5000), bytes);
    Put(LocalFinder::InviteName(4097), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
    Check(8, 0);
    {
        AssertCatcher catcher;
        Scan();
        EXPECT_TRUE(catcher.Saw("a registry entry is whole and well formed"));
        EXPECT_EQ(catcher.Count(), 1u) << "reported once";
    }
    EXPECT_EQ(Answered(), "");
    EXPECT_TRUE(side.finder->IsInviteCheckHeld());
    std::filesystem::remove(f.dir.Path() / LocalFinder::InviteName(4097));
    Put(LocalFinder::InviteName(4097), bytes);
    Scan();
    EXPECT_EQ(Answered(), "8 4097");

    // A lobby naming an entry of the folder answers at once, for the first
    // gamer; a lobby naming none leaves the check held.
    Put(LocalFinder::EntryName(0xC0DE), bytes);
    Check(9, 0xC0DE);
    EXPECT_EQ(Answered(), "9 4096");
    Check(10, 0xBAD);
    EXPECT_EQ(Answered(), "");
    EXPECT_TRUE(side.finder->IsInviteCheckHeld());
}
// The game runs in its data root, with the user-data folder set up as the
// program does at start-up; both are undone at the end.
struct InDataRoot
{
    InDataRoot(const std::filesystem::path& root, const std::filesystem::path& user)
        : old(std::filesystem::current_path())
    {
        std::filesystem::create_directories(root);
        std::filesystem::current_path(root);
        QorSetUpUserData(user.c_str(), "zarvik");
    }
    ~InDataRoot()
    {
        std::filesystem::current_path(old);
        QorResetUserData();
    }
    std::filesystem::path old;
};

Script::Datum* LoadText(const std::string& text, const char* pszName)
{
    return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), pszName);
}

// Two game processes of one user, started with the shipped local target
// file and no folders of their own, share the user-data folder: the host
// announces its match into the registry there and the other finds it.
// Nothing lands in the data root they run in.
TEST(LocalFinder, TwoDefaultTargetsMeetInTheUserDataFolderAndNeverInTheDataRoot)
{
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        Fixture f;
        const std::filesystem::path root = f.dir.Path() / "root";
        const std::filesystem::path user = f.dir.Path() / "user";
        InDataRoot in(root, user);
        std::ifstream file(std::string(QOR_PLATFORM_SCRIPTS_DIR) + "/PlatformLocal.txt", std::ios::binary);
        // The file's one entry, the target's block.
        Script::Datum* pTarget = LoadText(std::string(std::istreambuf_iterator<char>(file), {}), "PlatformLocal.txt");
        ASSERT_TRUE(pTarget);
        ASSERT_STREQ(pTarget->GetName().GetText(), "PlatformLocal");
        EXPECT_FALSE(pTarget->Find("registry_folder")) << "the shipped file leaves the folder to its default";
        struct Player
        {
            Handle<ConfabTest::NetSwitch> sw;
            Handle<TargetLocal> target;
            uint64_t lastAddress = 0;
            uint64_t lastCode = 0;
            LocalFinder& Finder() { return *static_cast<OnlineLocal*>(target->GetOnline().Get())->GetFinder(); }
            std::string Notices() { return Side::TakeNotices(*sw, lastAddress, lastCode); }
        } host, seek;
        for (Player* pPlayer : {&host, &seek})
        {
            pPlayer->sw = new ConfabTest::NetSwitch(f.dict.Get(), f.pSwitchConfig);
            pPlayer->target = TargetLocal::Create(pTarget, f.dict.Get(), pPlayer->sw.Get());
        }
        EXPECT_EQ(host.Finder().GetFolder(), (user / "Registry").string());

        EXPECT_TRUE(host.target->GetOnline()->Despatch(f.Page("FinderAnnounceReq")));
        EXPECT_EQ(host.Notices(), "FinderOpenAck:running;FinderInsertMatch:nopage:own;");
        const uint64_t uCode = host.Finder().GetAnnouncedCode();
        ASSERT_NE(uCode, 0u);
        EXPECT_TRUE(std::filesystem::is_regular_file(user / "Registry" / LocalFinder::EntryName(uCode)));

        EXPECT_TRUE(seek.target->GetOnline()->Despatch(f.Page("FinderDiscoverReq")));
        EXPECT_EQ(seek.Notices(), "FinderInsertMatch:nopage;FinderOpenAck:running;");
        EXPECT_EQ(seek.lastCode, uCode);
        EXPECT_TRUE(std::filesystem::is_empty(root)) << "nothing of the registry in the data root";

        for (Player* pPlayer : {&host, &seek})
        {
            pPlayer->target.Reset();
            pPlayer->Notices();
        }
        pTarget->Release();
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

// Where "registry_folder" puts the registry: a relative folder below the
// user-data folder, an absolute one as it is, and no registry at all
// (matchmaking answers its failure) rather than one in the current folder
// or below a folder saves cannot go to.
TEST(LocalFinder, TheRegistryFolderResolvesBelowTheUserDataFolderOnly)
{
    TempDir dir;
    dir.Write("file", "not a folder");
    const std::filesystem::path user = dir.Path() / "user";
    enum UserData
    {
        kUser_Usable,
        kUser_Unresolved,
        kUser_Unusable,
    };
    struct Case
    {
        const char* pszLine; // the target file's line; null: none
        UserData eUser;
        std::string expected;
    } const aCases[] = {
        {nullptr, kUser_Usable, (user / "Registry").string()},
        {"registry_folder = \"Shared/Matches\";", kUser_Usable, (user / "Shared/Matches").string()},
        {"registry_folder = \"/srv/matches\";", kUser_Usable, "/srv/matches"},
        {"registry_folder = \"\";", kUser_Usable, ""},
        {nullptr, kUser_Unresolved, ""},
        {"registry_folder = \"Shared\";", kUser_Unresolved, ""},
        {"registry_folder = \"/srv/matches\";", kUser_Unresolved, "/srv/matches"},
        {nullptr, kUser_Unusable, ""},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszLine ? c.pszLine : "(none)") + " user data " + std::to_string(c.eUser));
        QorResetUserData();
        if (c.eUser == kUser_Usable)
            QorSetUpUserData(user.c_str(), "zarvik");
        else if (c.eUser == kUser_Unusable)
            QorSetUpUserData(dir.File("file").c_str(), "zarvik");
        Script::Datum* pConfig = LoadText(std::string("target = { ") + (c.pszLine ? c.pszLine : "") + " }", "target");
        ASSERT_TRUE(pConfig);
        LocalIdentity identity;
        identity.Read(pConfig);
        EXPECT_EQ(identity.GetRegistryPath(), c.expected);
        pConfig->Release();
    }
    QorResetUserData();
}
} // namespace LocalFinderTest
