// The stable screens: the rules they judge names, points, class filters
// and new teams by, and the screens themselves over the generated layouts
// with a signed-in player whose stable is cached and whose save data is
// live.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../../../../shared/xplatform/Impl/RecordingAudio.h"
#include "../../../../shared/xplatform/PlatformTestSupport.h"
#include "../frontend/FeTestSupport.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/ItemUnlockedDialog.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/PlayerData/UserTeamData.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/matchsetup/MatchSetupUnit.h"
#include "grubs/matchsetup/ScreenEditTeamHandler.h"
#include "grubs/matchsetup/ScreenManageGrubsHandler.h"
#include "grubs/matchsetup/ScreenOrganiseTeamHandler.h"
#include "grubs/matchsetup/ScreenPurchaseClassHandler.h"
#include "grubs/matchsetup/ScreenVersusPlayerCardHandler.h"
#include "grubs/matchsetup/StableScreens.h"
#include "grubs/matchsetup/UniformScreens.h"
#include "support/AssertCatcher.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "script/ScriptDatum.h"
#include "sound/IXAudioManager.h"
#include "xapp/TaskManager.h"
#include "xbase/Rezur.h"
#include "xplatform/Impl/GamerImpl.h"

using namespace StableScreens;

namespace
{
// A name of 16 two-byte characters (32 bytes).
std::string TwoByteName(int nChars)
{
    std::string s;
    for (int i = 0; i < nChars; ++i)
        s += "\xC3\xA9";
    return s;
}
} // namespace

// Team and grub names go through one judgement: an empty text changes
// nothing, a refused text says why, and a name is only a duplicate of
// another record's exact bytes.
TEST(StableNames, TeamAndGrubNamesAreJudgedByTheSameRules)
{
    UserStableData stable;
    stable.GetGrub(0)->SetName("Gus");
    stable.GetGrub(1)->SetName("Other");
    UserStableLoadout team;
    team.SetName("team");
    stable.AddLoadout(team);
    team.SetName("Rivals");
    stable.AddLoadout(team);

    struct Case
    {
        std::string text;
        const char* pszOwn;
        NameVerdict team, grub;
    };
    const Case cases[] = {
        {"", "team", kName_Unchanged, kName_Unchanged},
        {" x", nullptr, kName_Invalid, kName_Invalid},
        {"abcdefghijklmnopq", nullptr, kName_Invalid, kName_Invalid},
        {"Bad\xC3\x28", nullptr, kName_Invalid, kName_Invalid},
        // A grub's name may not end in a blank; a team's last character is
        // not checked.
        {"x ", nullptr, kName_Accepted, kName_Invalid},
        {TwoByteName(16), nullptr, kName_Accepted, kName_Accepted},
        {TwoByteName(17), nullptr, kName_Invalid, kName_Invalid},
        // Another record's name is refused, the record's own kept.
        {"Rivals", "team", kName_Duplicate, kName_Accepted},
        {"Other", "Gus", kName_Accepted, kName_Duplicate},
        {"team", "team", kName_Accepted, kName_Accepted},
        {"Gus", "Gus", kName_Accepted, kName_Accepted},
        // Case matters.
        {"Team", "Rivals", kName_Accepted, kName_Accepted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("[" + c.text + "]");
        EXPECT_EQ(CheckTeamName(&stable, c.text.c_str(), c.pszOwn), c.team);
        EXPECT_EQ(CheckGrubName(&stable, c.text.c_str(), c.pszOwn), c.grub);
    }
    // A 32-byte name is stored whole, never cut.
    stable.RenameOwnedGrub(0, TwoByteName(16).c_str());
    EXPECT_EQ(std::string(static_cast<const char*>(stable.GetGrub(0)->GetName())), TwoByteName(16));
}

// Points never go below zero (a save that spent more than it earned must
// not make everything affordable), and a price is affordable at exactly
// the points.
TEST(StableRules, PointsAreClampedAndAPriceIsAffordableFromItsOwnValue)
{
    EXPECT_EQ(Points(50, 80), 0u);
    EXPECT_EQ(Points(80, 50), 30u);
    EXPECT_EQ(Points(0xFFFFFFFFu, 0), 0xFFFFFFFFu);
    UserStableGrub grub;
    grub.SetPrice(100);
    struct Case
    {
        uint32_t uPoints;
        ScreenPurchaseClassHandler::Look look;
    } const cases[] = {{99, ScreenPurchaseClassHandler::kLook_TooExpensive},
                       {100, ScreenPurchaseClassHandler::kLook_Affordable},
                       {101, ScreenPurchaseClassHandler::kLook_Affordable}};
    for (const Case& c : cases)
        EXPECT_EQ(ScreenPurchaseClassHandler::LookOf(&grub, c.uPoints), c.look) << c.uPoints;
    EXPECT_EQ(ScreenPurchaseClassHandler::LookOf(nullptr, 1000), ScreenPurchaseClassHandler::kLook_NotForSale);
}

// The class filter's arrows: left steps up, right steps down, both
// skipping modes with nothing to show; a stable that shows nothing in any
// mode ends on All after one cycle instead of stepping for ever.
TEST(ClassModes, ArrowsSkipEmptyModesAndAFruitlessCycleEndsOnAll)
{
    using Counts = std::vector<uint32_t>; // per mode: All, Soldier, Heavy, Scout, Scientist
    struct Case
    {
        Counts counts;
        eClassMode from;
        int32_t nStep;
        eClassMode to;
    };
    const Counts full = {5, 1, 1, 1, 1};
    const Counts sparse = {3, 0, 2, 0, 1};
    const Counts none = {0, 0, 0, 0, 0};
    const Case cases[] = {
        {full, kClassMode_Scientist, +1, kClassMode_All},
        {full, kClassMode_All, -1, kClassMode_Scientist},
        {full, kClassMode_All, +1, kClassMode_Soldier},
        {sparse, kClassMode_All, +1, kClassMode_Heavy},
        {sparse, kClassMode_Heavy, +1, kClassMode_Scientist},
        {sparse, kClassMode_Heavy, -1, kClassMode_All},
        {none, kClassMode_Heavy, +1, kClassMode_All},
        {none, kClassMode_All, -1, kClassMode_All},
    };
    for (const Case& c : cases)
    {
        uint32_t uAsked = 0;
        const eClassMode to = ScreenManageGrubsHandler::StepMode(c.from, c.nStep, [&](eClassMode mode) {
            ++uAsked;
            return c.counts[static_cast<size_t>(mode)];
        });
        EXPECT_EQ(to, c.to) << c.from << " step " << c.nStep;
        EXPECT_LE(uAsked, 5u) << "at most one cycle";
    }
}

// The class-unlock record keeps each class's first purchase, in order.
TEST(StableRules, TheClassOrderRecordsOnlyFirstPurchases)
{
    XString order;
    EXPECT_TRUE(ExtendClassOrder(order, "Scout"));
    EXPECT_STREQ(order, "Sco");
    EXPECT_TRUE(ExtendClassOrder(order, "Heavy"));
    EXPECT_STREQ(order, "Sco_Hea");
    EXPECT_FALSE(ExtendClassOrder(order, "Scout"));
    EXPECT_STREQ(order, "Sco_Hea");
    EXPECT_TRUE(ExtendClassOrder(order, "Scientist"));
    EXPECT_STREQ(order, "Sco_Hea_Sci");
}

namespace
{
constexpr uint64_t kGamer = 0x5151ull;

std::string ReadText(const char* pszPath)
{
    std::ifstream in(pszPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct GrubSpec
{
    const char* pszName;
    const char* pszClass;
    bool bOwned;
    uint32_t uPrice; // for sale when not owned and priced
};

// The screens over the generated layouts, a signed-in player on GUI user
// 0 with live save data, progress tracking and a cached stable.
// The player's gamer signs in on a portal whose target the test plays:
// the keyboard's requests are read and answered by hand.
XPlatform::Handle<XPlatform::GamerImpl> SignIn(PlatformTest::RecordedPortal& platform)
{
    platform.Insert(kGamer, 1, "Owner");
    platform.matron->Pump();
    platform.Sent();
    return platform.portal->GetGamers().empty() ? XPlatform::Handle<XPlatform::GamerImpl>()
                                                : platform.portal->GetGamers()[0];
}

struct StableFixture : FeTest::Fixture
{
    // First: its own "scripts:" root is then replaced by the save data's.
    PlatformTest::RecordedPortal platform;
    TempDir dir;
    std::string init = dir.Write("InitSave.txt", ReadText(QOR_INIT_SAVE));
    ScriptsRoot root{dir.Path().string()};
    XPlatform::Handle<XPlatform::GamerImpl> gamer = SignIn(platform);
    uint32_t uPeep = UserMan::kInvalidPeep;

    // Whether the keyboard was asked to open since the last look (kills
    // of earlier keyboards are acknowledged on the way).
    bool KeyboardOpened()
    {
        platform.matron->Pump();
        bool bOpened = false;
        for (XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Next(); page; page = platform.Next())
        {
            if (page->GetFormCode() == XPlatform::HashName("OskOpenReq"))
                bOpened = true;
            if (page->GetFormCode() == XPlatform::HashName("OskKillReq"))
                platform.Answer("OskKillAck", XPlatform::kResult_Success);
        }
        platform.matron->Pump();
        return bOpened;
    }
    // The open keyboard runs and hands the text over.
    void Type(const std::string& text)
    {
        platform.Answer("OskOpenAck", XPlatform::kResult_Running);
        platform.matron->Pump();
        XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Page("OskDataSyn");
        page->MustSetText("Input", text.c_str());
        platform.Deliver(page);
        platform.matron->Pump();
    }

    void SetUp() override
    {
        FeTest::Fixture::SetUp();
        ASSERT_TRUE(FeTest::LoadTree(ReadText(QOR_FRONTEND_LAYOUT)));
        MatchSetupInstallScreenHandlers();
        SaveGame::StartUp();
        ASSERT_TRUE(SaveGame::InitialiseGamer(kGamer));
        ProgressTracking::Initialise();
        ProgressTracking::AddGamer(kGamer);
        uPeep = UserMan::AddPeepWithGamer(gamer);
        ASSERT_NE(uPeep, UserMan::kInvalidPeep);
        ScreenManageGrubsHandler::SetClassMode(kClassMode_All);
    }
    void TearDown() override
    {
        KeyboardOpened();
        FeClearScreens();
        Gui::Update();
        FeResetTeamEdit();
        UserDataCache::RemoveAllUsers();
        UserMan::RemovePeep(uPeep);
        ProgressTracking::Shutdown();
        SaveGame::ShutDown();
        FeTest::Fixture::TearDown();
    }
    XPlatform::Gamer Gamer() const { return XPlatform::Gamer(gamer.Get()); }

    // The cached stable of the player: the grubs given, then plain owned
    // soldiers; the teams given, each of the grubs in the slots listed.
    UserStableData* CacheStable(const std::vector<GrubSpec>& grubs,
                                const std::vector<std::vector<uint8_t>>& teams = {})
    {
        UserStableData stable;
        for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
        {
            UserStableGrub& grub = *stable.GetGrub(u);
            grub.SetOwner(Gamer());
            char szName[16];
            std::snprintf(szName, sizeof(szName), "Slot%u", u);
            const GrubSpec spec = u < grubs.size() ? grubs[u] : GrubSpec{szName, "Soldier", false, 0};
            grub.SetName(spec.pszName);
            grub.SetClass(spec.pszClass);
            grub.SetPrice(spec.uPrice);
            char szLock[32];
            std::snprintf(szLock, sizeof(szLock), "StableTestLock%u", u);
            grub.SetOwnedLock(spec.bOwned ? ProgressTracking::NO_LOCK : ProgressTracking::GetCriteriaIndex(szLock));
            grub.SetForSaleLock(spec.uPrice ? ProgressTracking::NO_LOCK : ProgressTracking::NEVER_UNLOCKED);
        }
        for (size_t t = 0; t < teams.size(); ++t)
        {
            UserStableLoadout loadout;
            loadout.SetName(("Team" + std::to_string(t)).c_str());
            for (uint8_t uSlot : teams[t])
            {
                UserLoadoutGrub line;
                line.SetStableSlot(uSlot);
                loadout.AddGrub(line);
            }
            stable.AddLoadout(loadout);
        }
        if (!teams.empty())
            stable.SetCurrentLoadout(0);
        UserDataCache::AddUser(stable, UserDataToken(uPeep, UserDataToken::kNone));
        return UserDataCache::PeekByToken(UserDataToken(uPeep, UserDataToken::kNone));
    }

    template <class T> T* Open(const char* pszScreen)
    {
        FeSetBaseScreen(Main(), Gui::Hash(pszScreen));
        auto* p = dynamic_cast<T*>(FeGetScreenHandler(FeGetStackDepth() - 1));
        EXPECT_NE(p, nullptr) << pszScreen;
        return p;
    }
    // The screen of the handler on top of the base screen.
    template <class T> T* Push(const char* pszScreen)
    {
        const int32_t nUser = UserMan::GetGuiUser(uPeep);
        auto* p = dynamic_cast<T*>(FeGotoScreen(Gui::Hash(pszScreen), 0.0f, nUser < 0 ? 0u : static_cast<uint32_t>(nUser)));
        Finish();
        EXPECT_NE(p, nullptr) << pszScreen;
        return p;
    }
    static void Finish()
    {
        for (int i = 0; i < 400 && FeIsTransitioning(); ++i)
        {
            FeUpdateTransition(33.0f);
            FeUpdateSlide(33.0f);
            FeUpdateDarkening(33.0f);
            FeRunForegroundUpdate(33.0f);
        }
    }
    static void Pump(const Gui::GridItem& screen, int nTimes = 1)
    {
        for (int i = 0; i < nTimes; ++i)
        {
            Gui::ItemEventImpl pump(Gui::kGuiEvent_Pump, screen.Get());
            screen->HandleEvent(&pump);
        }
    }
    static void Press(const Gui::GridItem& screen, const char* pszItem)
    {
        Gui::ItemEventImpl pressed(29, screen.FindItem(pszItem).Get());
        screen->HandleEvent(&pressed);
    }
    static void Back(const Gui::GridItem& screen)
    {
        Gui::UserEventImpl back(30, screen.Get(), 0);
        screen->HandleEvent(&back);
    }
    static std::string TextOf(const Gui::GridItem& item, const char* pszPath)
    {
        Gui::TextItem text(item.FindItem(pszPath));
        if (!text.IsValid())
            return "<none>";
        const Gui::Text value = text.GetText();
        return value.Get() ? std::string(value.Get()) : std::string();
    }
    static bool Shown(const Gui::GridItem& item, const char* pszPath)
    {
        const Gui::BaseItemImpl* p = item.IsValid() ? item->FindItem(pszPath) : nullptr;
        return p && (p->GetFlags() & Gui::kBaseFlag_Visible);
    }
};

using PurchaseClassScreen = StableFixture;
using ManageGrubsScreen = StableFixture;
using OrganiseTeamScreen = StableFixture;
using EditTeamScreen = StableFixture;

// The reports of the stable screens, their list control and the stable
// records they read. (The scene, the themes and the progress locks of
// this bare front end report on their own at every screen change.)
std::vector<std::string> OwnReports(const AssertCatcher& reports)
{
    std::vector<std::string> own;
    for (const std::string& report : reports.Reports())
        for (const char* pszSource : {"grubs/matchsetup/", "grubs/Gui/FeListControl", "PlayerData/UserStableData",
                                      "PlayerData/UserDataCache"})
            if (report.find(pszSource) != std::string::npos)
            {
                own.push_back(report);
                break;
            }
    return own;
}

struct Heard
{
    std::vector<int32_t> classes;
    static void On(void* p, int32_t nClass) { static_cast<Heard*>(p)->classes.push_back(nClass); }
};
} // namespace

// Each class's button follows the player's points against its price (or
// reads "----" with nothing for sale); a confirmed purchase reports its
// class once and leaves, No or back to the question keeps the choice at
// nothing, so a later back reports 0.
TEST_F(PurchaseClassScreen, PricesFollowThePointsAndOnlyAConfirmedPurchaseReportsItsClass)
{
    CacheStable({{"Own", "Soldier", true, 0}, {"Hugo", "Heavy", false, 100}, {"Sid", "Scout", false, 100}});
    struct Case
    {
        uint32_t uEarned, uSpent;
        bool bAffordable;
        uint32_t uShownPoints;
    } const cases[] = {{99, 0, false, 99}, {100, 0, true, 100}, {101, 0, true, 101}, {50, 80, false, 0}};
    Open<FeBaseScreenHandler>("ScreenCustomise");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uEarned);
        SaveGameHelper::SetCreditsEarned(kGamer, c.uEarned);
        SaveGameHelper::SetCreditsSpent(kGamer, c.uSpent);
        auto* pBuy = Push<ScreenPurchaseClassHandler>("BuyGrubClass");
        ASSERT_NE(pBuy, nullptr);
        pBuy->SetGamer(Gamer());
        const Gui::GridItem screen(pBuy->GetScreen());
        EXPECT_EQ(pBuy->GetPoints(), c.uShownPoints);
        EXPECT_EQ(TextOf(screen, "TextValueXP"), std::to_string(c.uShownPoints));
        EXPECT_EQ(TextOf(screen, "BuyHeavy.TextDescriptivePointsValue"), "100");
        EXPECT_EQ(IsChildActive(screen, "BuyHeavy"), c.bAffordable);
        EXPECT_EQ(TextOf(screen, "BuyScientist.TextDescriptivePointsValue"), "----") << "none for sale";
        EXPECT_FALSE(IsChildActive(screen, "BuyScientist"));
        const Gui::TextItem price(screen.FindItem("BuyScientist.TextDescriptivePointsValue"));
        ASSERT_TRUE(price.IsValid());
        EXPECT_TRUE(price.GetColour() ==
                    ScreenPurchaseClassHandler::MainColour(ScreenPurchaseClassHandler::kLook_NotForSale));
        FeClearScreens();
        Gui::Update();
        Open<FeBaseScreenHandler>("ScreenCustomise");
    }

    SaveGameHelper::SetCreditsEarned(kGamer, 500);
    SaveGameHelper::SetCreditsSpent(kGamer, 0);
    struct Answer
    {
        const char* pszButton; // null: back to the question
        bool bBackAfter;
        std::vector<int32_t> heard;
        int32_t nDepthAfter;
    } const answers[] = {{"ButtonB", true, {0}, 1}, {nullptr, true, {0}, 1}, {"ButtonA", false, {4}, 1}};
    for (const Answer& a : answers)
    {
        SCOPED_TRACE(a.pszButton ? a.pszButton : "back");
        Heard heard;
        auto* pBuy = Push<ScreenPurchaseClassHandler>("BuyGrubClass");
        ASSERT_NE(pBuy, nullptr);
        pBuy->SetGamer(Gamer());
        pBuy->SetCallback(&heard, &Heard::On);
        const Gui::GridItem screen(pBuy->GetScreen());
        Press(screen, "BuyHeavy");
        ASSERT_TRUE(pBuy->GetDialog().IsActive());
        const Gui::GridItem question(pBuy->GetDialog().GetItem());
        if (a.pszButton)
            Press(question, a.pszButton);
        else
            Back(question);
        Pump(screen);
        if (a.bBackAfter)
        {
            EXPECT_TRUE(heard.classes.empty()) << "the screen stays";
            EXPECT_EQ(pBuy->GetChosenClass(), kPurchaseClass_None);
            Back(screen);
        }
        Finish();
        EXPECT_EQ(heard.classes, a.heard);
        EXPECT_EQ(FeGetStackDepth(), a.nDepthAfter);
    }
}

// Yes on any class's question reports that class's code once and leaves.
TEST_F(PurchaseClassScreen, YesReportsTheClassOfTheButtonPressed)
{
    CacheStable({{"Own", "Soldier", true, 0},
                 {"Hugo", "Heavy", false, 100},
                 {"Sid", "Scout", false, 100},
                 {"Sal", "Scientist", false, 100}});
    SaveGameHelper::SetCreditsEarned(kGamer, 500);
    struct Case
    {
        const char* pszButton;
        int32_t nClass;
    } const cases[] = {{"BuyScout", kPurchaseClass_Scout},
                       {"BuyScientist", kPurchaseClass_Scientist},
                       {"BuyHeavy", kPurchaseClass_Heavy}};
    Open<FeBaseScreenHandler>("ScreenCustomise");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszButton);
        Heard heard;
        auto* pBuy = Push<ScreenPurchaseClassHandler>("BuyGrubClass");
        ASSERT_NE(pBuy, nullptr);
        pBuy->SetGamer(Gamer());
        pBuy->SetCallback(&heard, &Heard::On);
        const Gui::GridItem screen(pBuy->GetScreen());
        ASSERT_TRUE(IsChildActive(screen, c.pszButton));
        Press(screen, c.pszButton);
        ASSERT_TRUE(pBuy->GetDialog().IsActive());
        Press(Gui::GridItem(pBuy->GetDialog().GetItem()), "ButtonA");
        Pump(screen);
        Finish();
        EXPECT_EQ(heard.classes, std::vector<int32_t>{c.nClass});
        EXPECT_EQ(FeGetStackDepth(), 1);
    }
}

// Without a stable no class is for sale: each button reads "----" in the
// not-for-sale colours and takes no press. Back leaves whether or not the
// opener set a callback; one that did hears 0, one that did not is not
// called (and nothing is reported).
TEST_F(PurchaseClassScreen, WithoutAStableNothingIsForSaleAndBackLeavesWithOrWithoutACallback)
{
    CacheStable({{"Own", "Soldier", true, 0}, {"Hugo", "Heavy", false, 100}});
    SaveGameHelper::SetCreditsEarned(kGamer, 500);
    struct Case
    {
        bool bStable;
        bool bCallback;
        std::vector<int32_t> heard;
    } const cases[] = {{false, true, {0}}, {false, false, {}}, {true, false, {}}};
    Open<FeBaseScreenHandler>("ScreenCustomise");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.bStable ? "stable" : "no stable") + (c.bCallback ? ", callback" : ", none"));
        AssertCatcher reports;
        Heard heard;
        auto* pBuy = Push<ScreenPurchaseClassHandler>("BuyGrubClass");
        ASSERT_NE(pBuy, nullptr);
        pBuy->SetGamer(c.bStable ? Gamer() : XPlatform::Gamer());
        if (c.bCallback)
            pBuy->SetCallback(&heard, &Heard::On);
        const Gui::GridItem screen(pBuy->GetScreen());
        if (!c.bStable)
        {
            for (const char* pszButton : {"BuyScout", "BuyScientist", "BuyHeavy"})
            {
                SCOPED_TRACE(pszButton);
                const std::string path = std::string(pszButton) + ".TextDescriptivePointsValue";
                EXPECT_EQ(TextOf(screen, path.c_str()), "----");
                const Gui::TextItem price(screen.FindItem(path.c_str()));
                ASSERT_TRUE(price.IsValid());
                EXPECT_TRUE(price.GetColour() ==
                            ScreenPurchaseClassHandler::MainColour(ScreenPurchaseClassHandler::kLook_NotForSale));
                EXPECT_FALSE(IsChildActive(screen, pszButton));
                Press(screen, pszButton);
                EXPECT_FALSE(pBuy->GetDialog().IsActive());
            }
        }
        else
        {
            EXPECT_TRUE(IsChildActive(screen, "BuyHeavy"));
        }
        Back(screen);
        Finish();
        EXPECT_EQ(heard.classes, c.heard);
        EXPECT_EQ(FeGetStackDepth(), 1);
        EXPECT_EQ(OwnReports(reports), std::vector<std::string>());
    }
}

// Choosing a grub for a team's slot lists the replaced grub but not the
// team's other three; a computer team gets no purchase entry; a class's
// purchase entry shows the first for-sale grub's price, drawn too
// expensive and inert when the points fall short.
TEST_F(ManageGrubsScreen, ChoosingLeavesOutTheTeamAndThePurchaseEntryFollowsThePoints)
{
    UserStableData* pStable =
        CacheStable({{"A", "Soldier", true, 0}, {"B", "Heavy", true, 0}, {"C", "Scout", true, 0},
                     {"D", "Soldier", true, 0}, {"E", "Heavy", true, 0}, {"Hugo", "Heavy", false, 150},
                     {"Hank", "Heavy", false, 90}},
                    {{0, 1, 2, 3}});
    ASSERT_NE(pStable, nullptr);
    FeSetEditStable(pStable);
    UserTeamData team;
    team.SetGamer(Gamer());
    pStable->SetTeamFromLoadoutSlot(team, 0);
    ASSERT_EQ(team.GetNumGrubs(), 4);

    auto* pGrubs = Open<ScreenManageGrubsHandler>("ScreenManageGrubs");
    ASSERT_NE(pGrubs, nullptr);
    const Gui::GridItem screen(pGrubs->GetScreen());
    struct Case
    {
        bool bAI;
        std::vector<std::string> labels;
    } const cases[] = {
        {false, {"Gui.MyGrubs.PurchaseGrub", "B", "E"}},
        {true, {"B", "E"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bAI);
        team.SetIsAI(c.bAI);
        if (c.bAI)
            team.SetStableToken(uPeep, UserDataToken::kNone);
        pGrubs->Setup(team, 1, true, true, true);
        std::vector<std::string> labels;
        for (uint32_t u = 0; u < pGrubs->GetItemCount(); ++u)
            labels.push_back(pGrubs->GetItem(u).text.Get() ? pGrubs->GetItem(u).text.Get() : "");
        EXPECT_EQ(labels, c.labels);
    }

    // Browsing in the Heavy mode: the entry names the first Heavy for sale
    // (slot 5 at 150), drawn too expensive with 100 points.
    SaveGameHelper::SetCreditsEarned(kGamer, 100);
    ScreenManageGrubsHandler::SetClassMode(kClassMode_Heavy);
    pGrubs->SetupForGamer(Gamer());
    ASSERT_GE(pGrubs->GetItemCount(), 1u);
    EXPECT_EQ(pGrubs->GetItem(0).uValue, ScreenManageGrubsHandler::kPurchaseEntry);
    EXPECT_EQ(pGrubs->GetPurchasePrice(), 150);
    EXPECT_EQ(TextOf(screen, "MyGrubsSlot0.TextDescriptivePointsValue"), "150");
    EXPECT_TRUE(Shown(screen, "MyGrubsSlot0.TextDescriptiveName"));
    EXPECT_FALSE(Shown(screen, "MyGrubsSlot0.TextDescriptive"));
    const Gui::TextItem price(screen.FindItem("MyGrubsSlot0.TextDescriptivePointsValue"));
    EXPECT_TRUE(price.GetColour() ==
                ScreenPurchaseClassHandler::MainColour(ScreenPurchaseClassHandler::kLook_TooExpensive));
    EXPECT_FALSE(IsChildActive(screen, "MyGrubsSlot0"));
    pGrubs->OnListEntry(ScreenManageGrubsHandler::kPurchaseEntry);
    EXPECT_FALSE(pGrubs->IsWaiting()) << "an entry too expensive does nothing";
    EXPECT_FALSE(pGrubs->GetDialog().IsActive());

    // Enough points: buying spends the price, owns the grub and records
    // the class; the purchased dialog comes first.
    SaveGameHelper::SetCreditsEarned(kGamer, 400);
    pGrubs->SetupForGamer(Gamer());
    EXPECT_TRUE(IsChildActive(screen, "MyGrubsSlot0"));
    pGrubs->OnListEntry(ScreenManageGrubsHandler::kPurchaseEntry);
    ASSERT_TRUE(pGrubs->GetDialog().IsActive());
    Press(Gui::GridItem(pGrubs->GetDialog().GetItem()), "ButtonA");
    Pump(screen);
    EXPECT_EQ(SaveGameHelper::GetCreditsSpent(kGamer), 150u);
    EXPECT_TRUE(pStable->GetGrub(5)->IsOwned());
    EXPECT_STREQ(SaveGameHelper::GetClassUnlockOrder(kGamer), "Hea");
    EXPECT_TRUE(pGrubs->GetPurchasedDialog().IsValid());
    EXPECT_EQ(pGrubs->GetPurchasePrice(), 90) << "the next Heavy for sale";
    // The chain: the purchased dialog, then the unlocks (none here), then
    // the save's end; only then is the screen idle again.
    Pump(screen, 3);
    EXPECT_TRUE(pGrubs->IsWaiting());
    Press(pGrubs->GetPurchasedDialog(), "ButtonA");
    Gui::Update();
    EXPECT_FALSE(pGrubs->GetPurchasedDialog().IsValid());
    Pump(screen, 3);
    EXPECT_FALSE(pGrubs->IsWaiting());
}

// The unlock pop-ups ask the players' progress tracking (the default
// answers no criterion at all), and nothing while it is not running.
TEST_F(ManageGrubsScreen, TheUnlockPopUpsAskTheProgressTracking)
{
    ItemUnlockedServices& services = UnlockServices();
    const uint32_t uCriterion = services.CriteriaIndexOf("StableTestUnlock");
    EXPECT_NE(uCriterion, 0u);
    EXPECT_EQ(uCriterion, ProgressTracking::GetCriteriaIndex("StableTestUnlock"));
    EXPECT_FALSE(services.IsSeekingAttentionForAnyone(uCriterion)) << "never completed";
    ProgressTracking::Shutdown();
    EXPECT_EQ(services.CriteriaIndexOf("StableTestUnlock"), 0u);
    EXPECT_FALSE(services.IsSeekingAttentionForAnyone(uCriterion));
    services.AcknowledgeForEveryone(uCriterion);
    ProgressTracking::Initialise();
}

// The class mode is the program's, kept from one visit of the grub list to
// the next; a choosing screen whose kept mode would show nothing (no grub
// of the class owned, or only the team's own) starts on All instead.
TEST_F(ManageGrubsScreen, TheClassModeIsKeptForTheNextVisitUnlessAChoiceWouldShowNothing)
{
    UserStableData* pStable = CacheStable(
        {{"A", "Soldier", true, 0}, {"B", "Heavy", true, 0}, {"C", "Scout", true, 0}, {"D", "Soldier", true, 0}},
        {{0, 1, 2}});
    ASSERT_NE(pStable, nullptr);
    auto labels = [](const ScreenManageGrubsHandler& grubs) {
        std::vector<std::string> names;
        for (uint32_t u = 0; u < grubs.GetItemCount(); ++u)
            names.push_back(grubs.GetItem(u).text.Get() ? grubs.GetItem(u).text.Get() : "");
        return names;
    };
    Open<FeBaseScreenHandler>("ScreenCustomise");
    auto* pGrubs = Push<ScreenManageGrubsHandler>("ScreenManageGrubs");
    ASSERT_NE(pGrubs, nullptr);
    // "ArrowLeft" steps up: Soldier, then Heavy.
    Press(pGrubs->GetScreen(), "ArrowLeft");
    Press(pGrubs->GetScreen(), "ArrowLeft");
    ASSERT_EQ(ScreenManageGrubsHandler::GetClassMode(), kClassMode_Heavy);
    Back(pGrubs->GetScreen());
    Pump(pGrubs->GetScreen(), 2);
    Finish();
    ASSERT_EQ(FeGetStackDepth(), 1);
    pGrubs = Push<ScreenManageGrubsHandler>("ScreenManageGrubs");
    ASSERT_NE(pGrubs, nullptr);
    EXPECT_EQ(ScreenManageGrubsHandler::GetClassMode(), kClassMode_Heavy) << "kept for the next visit";
    EXPECT_EQ(labels(*pGrubs), std::vector<std::string>{"B"});

    // Choosing for slot 0 of the team (A): B and C are the team's others.
    UserTeamData team;
    team.SetGamer(Gamer());
    pStable->SetTeamFromLoadoutSlot(team, 0);
    struct Case
    {
        eClassMode kept, start;
        std::vector<std::string> labels;
    } const cases[] = {
        {kClassMode_Scientist, kClassMode_All, {"A", "D"}}, // none owned
        {kClassMode_Heavy, kClassMode_All, {"A", "D"}},     // only the team's own
        {kClassMode_Soldier, kClassMode_Soldier, {"A", "D"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kept);
        ScreenManageGrubsHandler::SetClassMode(c.kept);
        pGrubs->Setup(team, 0, true, false, false);
        EXPECT_EQ(ScreenManageGrubsHandler::GetClassMode(), c.start);
        EXPECT_EQ(labels(*pGrubs), c.labels);
    }
}

// Nine teams with creating allowed: the create entry first, the current
// team second with its marker and the focus; ten teams: no create entry,
// the focus on the first button. Focus on an arrow or the create entry
// empties the preview; a team's line naming no grub shows the empty slot.
TEST_F(OrganiseTeamScreen, TheCreateEntryAndTheFocusFollowTheTeamCount)
{
    for (uint32_t uTeams : {9u, 10u})
    {
        SCOPED_TRACE(uTeams);
        std::vector<std::vector<uint8_t>> teams(uTeams, std::vector<uint8_t>{0, 1, 2, 3});
        CacheStable({{"A", "Soldier", true, 0}, {"B", "Heavy", true, 0}, {"C", "Scout", true, 0},
                     {"D", "Scientist", true, 0}},
                    teams);
        auto* pTeams = Open<ScreenOrganiseTeamHandler>("ScreenOrganiseTeam");
        ASSERT_NE(pTeams, nullptr);
        pTeams->Setup(Gamer(), false, true, true, false);
        const Gui::GridItem screen(pTeams->GetScreen());
        const bool bCreate = uTeams < 10;
        EXPECT_EQ(pTeams->GetItem(0).uValue, bCreate ? ScreenOrganiseTeamHandler::kCreateEntry : 0u);
        EXPECT_EQ(pTeams->GetItem(bCreate ? 1 : 0).uValue, 0u) << "the current team";
        EXPECT_EQ(pTeams->GetHighlightedSlot(), bCreate ? 1 : 0);
        EXPECT_TRUE(Shown(screen, bCreate ? "TeamSlot1.MeshSelect" : "TeamSlot0.MeshSelect"));
        EXPECT_FALSE(Shown(screen, bCreate ? "TeamSlot0.MeshSelect" : "TeamSlot1.MeshSelect"));
        EXPECT_EQ(screen->GetSelectedIndex(0), screen->IndexOf(screen->FindItem(bCreate ? "TeamSlot1" : "TeamSlot0")));
        EXPECT_NE(pTeams->GetPreviewLoadout(), nullptr);

        for (const char* pszFocus : {"ArrowDown", "Back", "TeamSlot0"})
        {
            Gui::ItemEventImpl focus(Gui::kGuiEvent_FocusGained, screen.FindItem(pszFocus).Get());
            screen->HandleEvent(&focus);
            const bool bEmpty = std::string(pszFocus) != "TeamSlot0" || bCreate;
            EXPECT_EQ(pTeams->GetPreviewLoadout() == nullptr, bEmpty) << pszFocus;
        }
        FeClearScreens();
        Gui::Update();
        UserDataCache::RemoveAllUsers();
    }

    UserStableLoadout broken;
    UserLoadoutGrub empty;
    broken.AddGrub(empty);
    UserStableData stable;
    EXPECT_STREQ(ScreenOrganiseTeamHandler::PreviewIcon(&stable, &broken, 0), "FEPlayerSlotEmpty");
    EXPECT_STREQ(ScreenOrganiseTeamHandler::PreviewIcon(nullptr, nullptr, 0), "FEPlayerSlotEmpty");
}

namespace
{
struct Closed
{
    int nHeard = 0;
    static void On(void* p) { ++static_cast<Closed*>(p)->nHeard; }
};
} // namespace

// Back from the team list writes the stable and saves, then leaves once
// the save is done: a second Back while it saves changes nothing, and the
// list pops once. A Back while another save runs is not taken. Choosing a
// team (select mode) or a guest's list saves nothing and leaves at once.
TEST_F(OrganiseTeamScreen, BackSavesOnceAndLeavesOnceAndNotWhenChoosingOrForAGuest)
{
    // A manager with no gamer registered: a triggered save runs until its
    // next update, which finds nothing to write and is idle again.
    SaveGameMan* pSaves = static_cast<SaveGameMan*>(SaveGameMan::QorCreate());
    ASSERT_NE(pSaves, nullptr);
    pSaves->AddRef();
    ASSERT_TRUE(pSaves->IsIdle());
    struct Case
    {
        const char* pszName;
        bool bSelect, bGuest, bSaves;
        const char* pszTeam; // the team's new name, one per row
    } const cases[] = {
        {"editing", false, false, true, "Edited"},
        {"choosing", true, false, false, "Chosen"},
        {"a guest's", false, true, false, "Guested"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        UserStableData* pStable = CacheStable({{"A", "Soldier", true, 0}, {"B", "Heavy", true, 0}}, {{0, 1}});
        ASSERT_NE(pStable, nullptr);
        // A change only a write of the stable would carry into the save.
        UserStableLoadout renamed = *pStable->GetLoadout(0);
        renamed.SetName(c.pszTeam);
        pStable->SetLoadout(0, renamed);
        std::string before, after;
        ASSERT_EQ(SaveData::WriteMainFile(kGamer, before), S_OK);
        ASSERT_EQ(before.find(c.pszTeam), std::string::npos);

        Open<FeBaseScreenHandler>("ScreenCustomise");
        auto* pTeams = Push<ScreenOrganiseTeamHandler>("ScreenOrganiseTeam");
        ASSERT_NE(pTeams, nullptr);
        pTeams->Setup(Gamer(), c.bSelect, true, true, c.bGuest);
        Closed closed;
        pTeams->AddObserver(&Closed::On, &closed);
        const Gui::GridItem screen(pTeams->GetScreen());
        Back(screen);
        if (c.bSaves)
        {
            EXPECT_FALSE(pSaves->IsIdle()) << "the save is on its way";
            Back(screen);
            Pump(screen, 3);
            Finish();
            EXPECT_EQ(FeGetStackDepth(), 2) << "waits for the save";
            EXPECT_EQ(closed.nHeard, 0);
            pSaves->LogicalUpdate(0);
            ASSERT_TRUE(pSaves->IsIdle());
            Pump(screen);
        }
        else
        {
            EXPECT_TRUE(pSaves->IsIdle()) << "no save asked";
        }
        Finish();
        EXPECT_EQ(FeGetStackDepth(), 1);
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenCustomise"));
        EXPECT_EQ(closed.nHeard, 1);
        ASSERT_EQ(SaveData::WriteMainFile(kGamer, after), S_OK);
        EXPECT_EQ(after.find(c.pszTeam) != std::string::npos, c.bSaves);
        FeClearScreens();
        Gui::Update();
        UserDataCache::RemoveAllUsers();
    }

    // Back while another save runs is not taken: the list stays, unsaved.
    CacheStable({{"A", "Soldier", true, 0}}, {{0}});
    Open<FeBaseScreenHandler>("ScreenCustomise");
    auto* pTeams = Push<ScreenOrganiseTeamHandler>("ScreenOrganiseTeam");
    ASSERT_NE(pTeams, nullptr);
    pTeams->Setup(Gamer(), false, true, true, false);
    pSaves->TriggerSaveGame();
    Back(pTeams->GetScreen());
    Pump(pTeams->GetScreen(), 3);
    Finish();
    EXPECT_EQ(FeGetStackDepth(), 2);
    EXPECT_FALSE(pTeams->IsClosing());
    pSaves->LogicalUpdate(0);
    EXPECT_TRUE(pSaves->IsIdle());
    FeClearScreens();
    Gui::Update();
    // The manager's end shuts the progress tracking it started; the
    // fixture's end shuts it again, which is harmless.
    pSaves->Release();
}

// A new team takes the first four owned grubs; the team screen of the
// current team cannot delete it, and a three-grub team shows three cards.
TEST_F(EditTeamScreen, NewTeamsTakeOwnedGrubsAndTheScreensShowTheTeam)
{
    std::vector<GrubSpec> grubs(16, GrubSpec{"x", "Soldier", false, 0});
    const char* const names[] = {"G0", "G1", "G2", "G3", "G4", "G5", "G6", "G7",
                                 "G8", "G9", "G10", "G11", "G12", "G13", "G14", "G15"};
    for (uint32_t u = 0; u < 16; ++u)
        grubs[u] = {names[u], "Soldier", u == 2 || u == 5 || u == 6 || u == 9 || u == 12, 0};
    UserStableData* pStable = CacheStable(grubs, {{2, 5, 6}, {2, 5, 6, 9}});
    ASSERT_NE(pStable, nullptr);
    const UserStableLoadout fresh = NewLoadout(*pStable, "Fresh");
    ASSERT_EQ(fresh.GetNumGrubs(), 4);
    const uint8_t expected[] = {2, 5, 6, 9};
    for (uint32_t u = 0; u < 4; ++u)
        EXPECT_EQ(fresh.GetGrub(u)->GetStableSlot(), expected[u]);

    struct Case
    {
        int32_t nTeam;
        bool bDeletable;
        uint32_t uCards;
    } const cases[] = {{0, false, 3}, {1, true, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nTeam);
        FeSetEditStable(pStable);
        FeSetEditTeamIndex(c.nTeam);
        auto* pEdit = Open<ScreenEditTeamHandler>("ScreenEditTeam");
        ASSERT_NE(pEdit, nullptr);
        pEdit->OnEnter();
        const Gui::GridItem screen(pEdit->GetScreen());
        EXPECT_EQ(IsChildActive(screen, "DeleteTeam"), c.bDeletable);
        pEdit->OpenGrubsScreen(false);
        Finish();
        EXPECT_EQ(pEdit->CountShownCards(), c.uCards);
        FeClearScreens();
        Gui::Update();
    }
}

// Without a stable (a player who is not signed in, a computer team whose
// stable is not cached, no team being edited) the stable screens list
// nothing, their other buttons do nothing when pressed, and Back leaves;
// nothing is read through the missing stable and nothing is reported.
TEST_F(StableFixture, WithoutAStableTheStableScreensListNothingAndOnlyBackWorks)
{
    UserTeamData uncached;
    uncached.SetIsAI(true);
    uncached.SetStableToken(uPeep + 7, UserDataToken::kNone);
    struct Case
    {
        const char* pszName;
        const char* pszScreen;
        std::function<void(FeBaseScreenHandler*)> setup;
        std::vector<const char*> dead; // hidden or inactive, and inert
        const char* pszBackTo;
    };
    const std::vector<const char*> teamSlots = {"TeamSlot0", "TeamSlot1", "TeamSlot2", "TeamSlot3", "TeamSlot4"};
    const std::vector<const char*> grubSlots = {"MyGrubsSlot0", "MyGrubsSlot1", "MyGrubsSlot2", "MyGrubsSlot3",
                                                "MyGrubsSlot4", "ArrowLeft", "ArrowRight"};
    const Case cases[] = {
        {"team list",
         "ScreenOrganiseTeam",
         [](FeBaseScreenHandler* p) {
             static_cast<ScreenOrganiseTeamHandler*>(p)->Setup(XPlatform::Gamer(), false, true, true, false);
         },
         teamSlots,
         "ScreenCustomise"},
        {"grub list",
         "ScreenManageGrubs",
         [](FeBaseScreenHandler* p) { static_cast<ScreenManageGrubsHandler*>(p)->SetupForGamer(XPlatform::Gamer()); },
         grubSlots,
         "ScreenCustomise"},
        {"grub choice of an uncached computer team",
         "ScreenManageGrubs",
         [&](FeBaseScreenHandler* p) { static_cast<ScreenManageGrubsHandler*>(p)->Setup(uncached, 0, true, true, true); },
         grubSlots,
         "ScreenCustomise"},
        {"team screen",
         "ScreenEditTeam",
         [](FeBaseScreenHandler* p) { static_cast<ScreenEditTeamHandler*>(p)->OnEnter(); },
         {"SelectTeam", "RenameTeam", "ManageTeam", "RenameGrubs", "DeleteTeam"},
         "ScreenOrganiseTeam"},
        {"a new team's grubs",
         "ScreenEditTeamGrubs",
         [](FeBaseScreenHandler*) {},
         {"PlayerCardGrub01", "PlayerCardGrub02", "PlayerCardGrub03", "PlayerCardGrub04"},
         "ScreenOrganiseTeam"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        AssertCatcher reports;
        FeResetTeamEdit();
        std::string before, after;
        ASSERT_EQ(SaveData::WriteMainFile(kGamer, before), S_OK);
        Open<FeBaseScreenHandler>("ScreenCustomise");
        if (std::string(c.pszBackTo) == "ScreenOrganiseTeam")
        {
            ASSERT_NE(Push<ScreenOrganiseTeamHandler>("ScreenOrganiseTeam"), nullptr);
        }
        auto* pScreen = Push<FeBaseScreenHandler>(c.pszScreen);
        ASSERT_NE(pScreen, nullptr);
        c.setup(pScreen);
        const Gui::GridItem screen(pScreen->GetScreen());
        if (auto* pList = dynamic_cast<FeListControl*>(pScreen))
        {
            EXPECT_EQ(pList->GetItemCount(), 0u);
        }
        if (auto* pEdit = dynamic_cast<ScreenEditTeamHandler*>(pScreen))
        {
            EXPECT_EQ(pEdit->CountShownCards(), 0u);
        }
        const int32_t nDepth = FeGetStackDepth();
        for (const char* pszDead : c.dead)
        {
            EXPECT_FALSE(Shown(screen, pszDead) && IsChildActive(screen, pszDead)) << pszDead;
            // A hidden button takes no press; a shown one that is
            // inactive must not act on one either.
            if (!Shown(screen, pszDead))
                continue;
            Press(screen, pszDead);
            Pump(screen);
            Finish();
            EXPECT_EQ(FeGetStackDepth(), nDepth) << pszDead;
            EXPECT_EQ(FeGetTopScreenName(), Gui::Hash(c.pszScreen)) << pszDead;
            EXPECT_FALSE(KeyboardOpened()) << pszDead;
        }
        Back(screen);
        Pump(screen, 2);
        Finish();
        EXPECT_EQ(FeGetStackDepth(), nDepth - 1);
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash(c.pszBackTo));
        ASSERT_EQ(SaveData::WriteMainFile(kGamer, after), S_OK);
        EXPECT_EQ(after, before) << "nothing to write";
        EXPECT_EQ(OwnReports(reports), std::vector<std::string>());
        FeClearScreens();
        Gui::Update();
    }
}

// A team line naming no grub of the stable (255) keeps its card, drawn
// as the empty slot with no name, and the card cannot be chosen: pressing
// it neither opens the grub list nor the keyboard, renaming or replacing.
TEST_F(EditTeamScreen, ALineNamingNoGrubShowsTheEmptySlotAndCannotBeChosen)
{
    UserStableData* pStable = CacheStable({{"A", "Soldier", true, 0}, {"B", "Heavy", true, 0}, {"C", "Scout", true, 0}},
                                          {{0, 1, 2}, {0, 255, 2}});
    ASSERT_NE(pStable, nullptr);
    for (const bool bRename : {false, true})
    {
        SCOPED_TRACE(bRename ? "renaming" : "replacing");
        AssertCatcher reports;
        FeSetEditStable(pStable);
        FeSetEditTeamIndex(1);
        Open<FeBaseScreenHandler>("ScreenCustomise");
        auto* pEdit = Push<ScreenEditTeamHandler>("ScreenEditTeam");
        ASSERT_NE(pEdit, nullptr);
        pEdit->OpenGrubsScreen(bRename);
        Finish();
        const Gui::GridItem grubs(pEdit->GetGrubsScreen());
        EXPECT_EQ(pEdit->CountShownCards(), 3u);
        EXPECT_EQ(TextOf(grubs, "PlayerCardGrub02.TextDescriptive"), "");
        const Gui::MeshItem icon(grubs.FindItem("PlayerCardGrub02.BoxImage01"));
        ASSERT_TRUE(icon.IsValid());
        EXPECT_STREQ(icon->GetMeshName().Get(), "FEPlayerSlotEmpty");
        EXPECT_FALSE(IsChildActive(grubs, "PlayerCardGrub02"));
        EXPECT_TRUE(IsChildActive(grubs, "PlayerCardGrub03"));
        EXPECT_EQ(TextOf(grubs, "PlayerCardGrub03.TextDescriptive"), "C");
        const int32_t nDepth = FeGetStackDepth();
        pEdit->SelectGrubCard(1);
        Press(grubs, "PlayerCardGrub02");
        Pump(grubs);
        Finish();
        EXPECT_FALSE(pEdit->IsWaiting());
        EXPECT_FALSE(KeyboardOpened());
        EXPECT_EQ(FeGetStackDepth(), nDepth);
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenEditTeamGrubs"));
        EXPECT_EQ(OwnReports(reports), std::vector<std::string>());
        FeClearScreens();
        Gui::Update();
    }
}

// An opener whose target is already on top gets no handler from
// FeGotoScreen: it sets nothing up, waits for nothing, and a second try
// finds it as idle as before.
TEST_F(StableFixture, AnOpenerWhoseTargetIsAlreadyOnTopSetsNothingUp)
{
    UserStableData* pStable = CacheStable({{"A", "Soldier", true, 0}, {"B", "Heavy", true, 0}, {"C", "Scout", true, 0},
                                           {"D", "Soldier", true, 0}, {"Hugo", "Heavy", false, 100}},
                                          {{0, 1, 2, 3}});
    ASSERT_NE(pStable, nullptr);
    SaveGameHelper::SetCreditsEarned(kGamer, 500);
    struct Case
    {
        const char* pszName;
        const char* pszOpener;
        const char* pszTarget;
        std::function<void(FeBaseScreenHandler*)> setup;
        std::function<void(FeBaseScreenHandler*)> open;
        std::function<bool(FeBaseScreenHandler*)> idle;
    };
    const Case cases[] = {
        {"the grub list's purchase entry",
         "ScreenManageGrubs",
         "BuyGrubClass",
         [&](FeBaseScreenHandler* p) { static_cast<ScreenManageGrubsHandler*>(p)->SetupForGamer(Gamer()); },
         [](FeBaseScreenHandler* p) {
             static_cast<ScreenManageGrubsHandler*>(p)->OnListEntry(ScreenManageGrubsHandler::kPurchaseEntry);
         },
         [](FeBaseScreenHandler* p) {
             auto* pGrubs = static_cast<ScreenManageGrubsHandler*>(p);
             return !pGrubs->IsWaiting() && pGrubs->GetPurchaseScreen() == nullptr;
         }},
        {"the grub list's teams",
         "ScreenManageGrubs",
         "ScreenOrganiseTeam",
         [&](FeBaseScreenHandler* p) { static_cast<ScreenManageGrubsHandler*>(p)->SetupForGamer(Gamer()); },
         [](FeBaseScreenHandler* p) { Press(p->GetScreen(), "MyTeams"); },
         [](FeBaseScreenHandler* p) { return !static_cast<ScreenManageGrubsHandler*>(p)->IsWaiting(); }},
        {"the team list's team",
         "ScreenOrganiseTeam",
         "ScreenEditTeam",
         [&](FeBaseScreenHandler* p) {
             static_cast<ScreenOrganiseTeamHandler*>(p)->Setup(Gamer(), false, true, true, false);
         },
         [](FeBaseScreenHandler* p) { static_cast<ScreenOrganiseTeamHandler*>(p)->OnListEntry(0); },
         [](FeBaseScreenHandler* p) { return !static_cast<ScreenOrganiseTeamHandler*>(p)->IsWaiting(); }},
        {"a team card's grub",
         "ScreenEditTeam",
         "ScreenManageGrubs",
         [&](FeBaseScreenHandler* p) {
             static_cast<ScreenEditTeamHandler*>(p)->OpenGrubsScreen(false);
             Finish();
         },
         [](FeBaseScreenHandler* p) { static_cast<ScreenEditTeamHandler*>(p)->SelectGrubCard(0); },
         [](FeBaseScreenHandler* p) { return !static_cast<ScreenEditTeamHandler*>(p)->IsWaiting(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        AssertCatcher reports;
        FeSetEditStable(pStable);
        FeSetEditTeamIndex(0);
        Open<FeBaseScreenHandler>("ScreenCustomise");
        auto* pOpener = Push<FeBaseScreenHandler>(c.pszOpener);
        ASSERT_NE(pOpener, nullptr);
        c.setup(pOpener);
        ASSERT_NE(Push<FeBaseScreenHandler>(c.pszTarget), nullptr);
        const int32_t nDepth = FeGetStackDepth();
        for (int i = 0; i < 2; ++i)
        {
            c.open(pOpener);
            Finish();
            EXPECT_TRUE(c.idle(pOpener)) << "try " << i;
            EXPECT_EQ(FeGetStackDepth(), nDepth);
            EXPECT_EQ(FeGetTopScreenName(), Gui::Hash(c.pszTarget));
        }
        EXPECT_EQ(OwnReports(reports), std::vector<std::string>());
        FeClearScreens();
        Gui::Update();
    }
}

namespace
{
using StableKeyboard = StableFixture;
}

// A grub's new name on the keyboard: an empty text changes nothing; a
// refused one is explained and the keyboard opens again with the grub's
// name; the grub's own name and a 16-character name of 32 bytes are taken
// whole.
TEST_F(StableKeyboard, ARefusedGrubNameIsExplainedAndTheKeyboardOpensAgain)
{
    UserStableData* pStable = CacheStable({{"Gus", "Soldier", true, 0}, {"Other", "Heavy", true, 0}});
    ASSERT_NE(pStable, nullptr);
    auto* pGrubs = Open<ScreenManageGrubsHandler>("ScreenManageGrubs");
    ASSERT_NE(pGrubs, nullptr);
    pGrubs->SetupForGamer(Gamer());
    const Gui::GridItem screen(pGrubs->GetScreen());
    struct Case
    {
        std::string text;
        bool bRefused;
        std::string nameAfter;
    };
    const Case cases[] = {
        {"", false, "Gus"},          {" x", true, "Gus"},   {"x ", true, "Gus"}, {"Bad\xC3\x28", true, "Gus"},
        {"Other", true, "Gus"},      {"Gus", false, "Gus"},
        // The keyboard hands over no more than 16 characters.
        {"abcdefghijklmnopq", false, "abcdefghijklmnop"},
        {TwoByteName(16), false, TwoByteName(16)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("[" + c.text + "]");
        pStable->GetGrub(0)->SetName("Gus");
        pGrubs->OnListEntry(0);
        Pump(screen);
        ASSERT_TRUE(KeyboardOpened());
        Type(c.text);
        Pump(screen);
        EXPECT_EQ(pGrubs->GetDialog().IsActive(), c.bRefused);
        if (c.bRefused)
        {
            Press(Gui::GridItem(pGrubs->GetDialog().GetItem()), "ButtonA");
            Pump(screen);
            EXPECT_TRUE(KeyboardOpened()) << "opened again";
            Type("");
            Pump(screen);
        }
        EXPECT_FALSE(pGrubs->IsWaiting());
        EXPECT_EQ(std::string(static_cast<const char*>(pStable->GetGrub(0)->GetName())), c.nameAfter);
    }
    // Back writes the stable into the save data before the screen leaves.
    std::string before, after;
    ASSERT_EQ(SaveData::WriteMainFile(kGamer, before), S_OK);
    EXPECT_EQ(before.find(TwoByteName(16)), std::string::npos);
    Back(screen);
    Pump(screen, 2);
    ASSERT_EQ(SaveData::WriteMainFile(kGamer, after), S_OK);
    EXPECT_NE(after.find(TwoByteName(16)), std::string::npos);
}

// A new team: a refused name is explained and asked again; an accepted
// one makes a team of the first four owned grubs and opens its grubs at
// once; its team screen renamed to its own name reports a rename.
TEST_F(StableKeyboard, ANewTeamTakesTheFirstOwnedGrubsAndItsGrubsOpenAtOnce)
{
    std::vector<GrubSpec> grubs;
    const char* const names[] = {"G0", "G1", "G2", "G3", "G4", "G5", "G6", "G7",
                                 "G8", "G9", "G10", "G11", "G12", "G13", "G14", "G15"};
    for (uint32_t u = 0; u < 16; ++u)
        grubs.push_back({names[u], "Soldier", u == 2 || u == 5 || u == 6 || u == 9 || u == 12, 0});
    UserStableData* pStable = CacheStable(grubs, {{2, 5, 6}});
    ASSERT_NE(pStable, nullptr);
    Open<FeBaseScreenHandler>("ScreenCustomise");
    auto* pTeams = Push<ScreenOrganiseTeamHandler>("ScreenOrganiseTeam");
    ASSERT_NE(pTeams, nullptr);
    pTeams->Setup(Gamer(), false, true, true, false);
    const Gui::GridItem screen(pTeams->GetScreen());
    for (const char* pszRefused : {" x", "Team0"})
    {
        SCOPED_TRACE(pszRefused);
        pTeams->OnListEntry(ScreenOrganiseTeamHandler::kCreateEntry);
        Pump(screen);
        ASSERT_TRUE(KeyboardOpened());
        Type(pszRefused);
        Pump(screen);
        ASSERT_TRUE(pTeams->GetDialog().IsActive());
        Press(Gui::GridItem(pTeams->GetDialog().GetItem()), "ButtonA");
        Pump(screen);
        EXPECT_TRUE(KeyboardOpened()) << "asked again";
        Type("");
        Pump(screen);
        EXPECT_EQ(pStable->GetNumLoadouts(), 1);
    }
    pTeams->OnListEntry(ScreenOrganiseTeamHandler::kCreateEntry);
    Pump(screen);
    ASSERT_TRUE(KeyboardOpened());
    Type("team0");
    Pump(screen);
    ASSERT_EQ(pStable->GetNumLoadouts(), 2) << "\"team0\" is not \"Team0\"";
    const UserStableLoadout* pNew = pStable->GetLoadout(1);
    ASSERT_EQ(pNew->GetNumGrubs(), 4);
    const uint8_t expected[] = {2, 5, 6, 9};
    for (uint32_t u = 0; u < 4; ++u)
        EXPECT_EQ(pNew->GetGrub(u)->GetStableSlot(), expected[u]);
    Finish();
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenEditTeamGrubs"));
    auto* pEdit = dynamic_cast<ScreenEditTeamHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(pEdit->CountShownCards(), 4u);
    // Back from the grubs stores the working copy and returns to the list.
    Back(pEdit->GetGrubsScreen());
    Finish();
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenOrganiseTeam"));
    EXPECT_EQ(pStable->GetNumLoadouts(), 2);
}

namespace
{
struct Actions
{
    std::vector<int32_t> heard;
    static void On(void* p, int32_t nAction) { static_cast<Actions*>(p)->heard.push_back(nAction); }
};
} // namespace

// The team screen: in select mode "SelectTeam" reads the choosing text,
// renaming is off and selecting returns to the versus card when it is on
// the stack, else to the campaign card; renaming the team to its own name
// reports a rename; No or back to the delete question keep the team; a
// grub renamed on the grubs screen keeps its name when the player backs
// out of the team.
TEST_F(StableKeyboard, TheTeamScreenSelectsRenamesAndKeepsTeamsAsAnswered)
{
    // The cards to come back to are the game's own player cards.
    ASSERT_TRUE(FeTest::LoadTree(ReadText(QOR_FRONTEND_LAYOUT)));
    UserStableData* pStable = CacheStable({{"A", "Soldier", true, 0}, {"B", "Heavy", true, 0}, {"C", "Scout", true, 0},
                                           {"D", "Scientist", true, 0}},
                                          {{0, 1, 2, 3}, {0, 1, 2, 3}});
    ASSERT_NE(pStable, nullptr);
    FeSetEditStable(pStable);
    FeSetEditTeamIndex(1);

    for (const char* pszBase : {"ScreenVersusPlayerCard", "ScreenCustomise"})
    {
        SCOPED_TRACE(pszBase);
        Open<FeBaseScreenHandler>(pszBase);
        auto* pEdit = Push<ScreenEditTeamHandler>("ScreenEditTeam");
        ASSERT_NE(pEdit, nullptr);
        Actions actions;
        pEdit->AddObserver(&Actions::On, &actions);
        pEdit->SetModes(true, false, false);
        const Gui::GridItem screen(pEdit->GetScreen());
        EXPECT_EQ(TextOf(screen, "SelectTeam.TextDescriptive"), "Gui.MyTeams.SelectFormation");
        EXPECT_FALSE(IsChildActive(screen, "RenameTeam"));
        Press(screen, "SelectTeam");
        Finish();
        EXPECT_EQ(actions.heard, std::vector<int32_t>{kEditTeam_Select});
        const bool bVersus = std::string(pszBase) == "ScreenVersusPlayerCard";
        EXPECT_EQ(FeGetTopScreenName(),
                  Gui::Hash(bVersus ? "ScreenVersusPlayerCard" : "ScreenPlayerCampaignCard"));
        FeClearScreens();
        Gui::Update();
    }

    // Editing: the delete question answered No, then back; a rename to
    // the team's own name.
    Open<FeBaseScreenHandler>("ScreenCustomise");
    auto* pEdit = Push<ScreenEditTeamHandler>("ScreenEditTeam");
    ASSERT_NE(pEdit, nullptr);
    Actions actions;
    pEdit->AddObserver(&Actions::On, &actions);
    const Gui::GridItem screen(pEdit->GetScreen());
    for (const char* pszAnswer : {"ButtonB", static_cast<const char*>(nullptr)})
    {
        Press(screen, "DeleteTeam");
        ASSERT_TRUE(pEdit->GetDialog().IsActive());
        const Gui::GridItem question(pEdit->GetDialog().GetItem());
        if (pszAnswer)
            Press(question, pszAnswer);
        else
            Back(question);
        Pump(screen);
        EXPECT_TRUE(actions.heard.empty()) << "the team stays";
    }
    Press(screen, "RenameTeam");
    Pump(screen);
    ASSERT_TRUE(KeyboardOpened());
    Type("Team1");
    Pump(screen);
    EXPECT_EQ(actions.heard, std::vector<int32_t>{kEditTeam_Rename}) << "its own name";
    Finish();

    // A grub renamed on the grubs screen, then back out of the team: the
    // name stays (it is the stable's, not the team copy's). The team list
    // the rename went back to has reset the edit context.
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenOrganiseTeam"));
    EXPECT_EQ(FeGetEditStable(), nullptr);
    FeClearScreens();
    Gui::Update();
    Open<FeBaseScreenHandler>("ScreenCustomise");
    FeSetEditStable(pStable);
    FeSetEditTeamIndex(1);
    auto* pAgain = Push<ScreenEditTeamHandler>("ScreenEditTeam");
    ASSERT_NE(pAgain, nullptr);
    pAgain->OpenGrubsScreen(true);
    Finish();
    pAgain->SelectGrubCard(1);
    ASSERT_TRUE(pAgain->IsWaiting());
    Pump(pAgain->GetGrubsScreen());
    ASSERT_TRUE(KeyboardOpened());
    Type("Bertie");
    Pump(pAgain->GetGrubsScreen());
    EXPECT_EQ(TextOf(pAgain->GetGrubsScreen(), "PlayerCardGrub02.TextDescriptive"), "Bertie");
    Back(pAgain->GetGrubsScreen());
    Finish();
    EXPECT_STREQ(pStable->GetGrub(1)->GetName(), "Bertie");
}

// The game's own card binds every child it reads; a grub card opens the
// grubs screen for the player's stable, the grub chosen there replaces that
// grub of the card's team, and Back writes it into the slot with the slot's
// team name kept.
TEST_F(ManageGrubsScreen, TheGameCardsGrubChoiceReplacesTheGrubInTheSlot)
{
    UserStableData* pStable = CacheStable({{"A", "Soldier", true, 0}, {"B", "Heavy", true, 0}, {"C", "Scout", true, 0},
                                           {"D", "Soldier", true, 0}, {"E", "Heavy", true, 0}},
                                          {{0, 1, 2}});
    ASSERT_NE(pStable, nullptr);
    UserTeamData team;
    team.SetGamer(Gamer());
    pStable->SetTeamFromLoadoutSlot(team, 0);
    team.SetName("Mine");
    UserMatchParameters::ClearTeams();
    UserMatchParameters::AddGamerTeam(Gamer(), team);

    for (const char* pszCard : {"ScreenPlayerCampaignCard", "ScreenVersusPlayerCard"})
    {
        SCOPED_TRACE(pszCard);
        auto* pCard = Open<ScreenVersusPlayerCardHandler>(pszCard);
        ASSERT_NE(pCard, nullptr);
        const Gui::GridItem screen(pCard->GetScreen());
        for (const char* pszChild :
             {"TextHeader", "TextDescriptiveTeam", "GrubMesh", "TeamAlliance", "SetGrubs", "CPUSkill", "ReplaceTeam",
              "RemovePlayer", "ViewProfile", "MutePlayer", "MutePlayer.TextDescriptive", "KickPlayer", "Back",
              "PlayerCardHint", "PlayerCardGrub01.TextDescriptive", "PlayerCardGrub01.BoxImage01",
              "PlayerCardGrub04.TextDescriptive", "PlayerCardGrub04.BoxImage01"})
            EXPECT_NE(screen.FindItem(pszChild), nullptr) << pszChild;
        if (std::string(pszCard) == "ScreenPlayerCampaignCard")
        {
            FeClearScreens();
            Gui::Update();
        }
    }

    auto* pCard = dynamic_cast<ScreenVersusPlayerCardHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
    ASSERT_NE(pCard, nullptr);
    pCard->Setup(0, false, false, true);
    const Gui::GridItem card(pCard->GetScreen());
    EXPECT_EQ(TextOf(card, "PlayerCardGrub02.TextDescriptive"), "B");
    EXPECT_FALSE(Shown(card, "PlayerCardGrub04")) << "a team of three";
    Press(card, "PlayerCardGrub02");
    Finish();
    auto* pGrubs = dynamic_cast<ScreenManageGrubsHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
    ASSERT_NE(pGrubs, nullptr);
    uint32_t uChoice = pGrubs->GetItemCount();
    for (uint32_t u = 0; u < pGrubs->GetItemCount(); ++u)
        if (pGrubs->GetItem(u).text.Get() && std::string(pGrubs->GetItem(u).text.Get()) == "D")
            uChoice = u;
    ASSERT_LT(uChoice, pGrubs->GetItemCount());
    pGrubs->OnListEntry(pGrubs->GetItem(uChoice).uValue);
    Finish();
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenVersusPlayerCard"));
    EXPECT_STREQ(pCard->GetTeam().GetGrub(1)->GetName(), "D");
    EXPECT_STREQ(g_MatchTeamData.Teams[0].GetGrub(1)->GetName(), "B") << "nothing is written before Back";
    Gui::ItemEventImpl back(30, card.Get());
    EXPECT_TRUE(card->HandleEvent(&back));
    EXPECT_STREQ(g_MatchTeamData.Teams[0].GetGrub(1)->GetName(), "D");
    EXPECT_STREQ(g_MatchTeamData.Teams[0].GetName(), "Mine");
    UserMatchParameters::ClearTeams();
}

// "ReplaceTeam" opens the player's teams for choosing; the chosen team
// replaces the card's (grubs and count) under the slot's team name and
// becomes the player's current team.
TEST_F(ManageGrubsScreen, TheGameCardsTeamChoiceKeepsTheSlotsNameAndBecomesCurrent)
{
    UserStableData* pStable = CacheStable({{"A", "Soldier", true, 0}, {"B", "Heavy", true, 0}, {"C", "Scout", true, 0},
                                           {"D", "Soldier", true, 0}, {"E", "Heavy", true, 0}},
                                          {{0, 1, 2}, {3, 4}});
    ASSERT_NE(pStable, nullptr);
    pStable->SetCurrentLoadout(0);
    UserTeamData team;
    team.SetGamer(Gamer());
    pStable->SetTeamFromLoadoutSlot(team, 0);
    team.SetName("Mine");
    UserMatchParameters::ClearTeams();
    UserMatchParameters::AddGamerTeam(Gamer(), team);
    auto* pCard = Open<ScreenVersusPlayerCardHandler>("ScreenVersusPlayerCard");
    ASSERT_NE(pCard, nullptr);
    pCard->Setup(0, false, false, true);
    const Gui::GridItem card(pCard->GetScreen());

    Press(card, "ReplaceTeam");
    Finish();
    auto* pTeams = dynamic_cast<ScreenOrganiseTeamHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
    ASSERT_NE(pTeams, nullptr);
    pTeams->OnListEntry(1);
    Finish();
    auto* pEdit = dynamic_cast<ScreenEditTeamHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
    ASSERT_NE(pEdit, nullptr);
    Press(pEdit->GetScreen(), "SelectTeam");
    Finish();
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenVersusPlayerCard"));
    EXPECT_EQ(pCard->GetTeam().GetNumGrubs(), 2u);
    EXPECT_STREQ(pCard->GetTeam().GetGrub(0)->GetName(), "D");
    EXPECT_STREQ(pCard->GetTeam().GetName(), "Mine");
    EXPECT_EQ(pStable->GetCurrentLoadout(), 1u);
    EXPECT_FALSE(Shown(card, "PlayerCardGrub03"));
    Back(card);
    EXPECT_EQ(g_MatchTeamData.Teams[0].GetNumGrubs(), 2u);
    EXPECT_STREQ(g_MatchTeamData.Teams[0].GetGrub(1)->GetName(), "E");
    EXPECT_STREQ(g_MatchTeamData.Teams[0].GetName(), "Mine");
    UserMatchParameters::ClearTeams();
}

// --- A team's uniform and its item screens ----------------------------------

namespace
{
std::vector<std::string>& ToyLog()
{
    static std::vector<std::string> log;
    return log;
}

// The uniform screens over the content's resource groups (one locked item
// of each kind), with the scene's toys recorded and the list entries'
// pictures resolved to nothing (no files load).
struct UniformFixture : StableFixture
{
    ResourceGroupMan* pGroups = nullptr;
    BackgroundHooks savedHooks;

    void SetUp() override
    {
        StableFixture::SetUp();
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        for (const char* pszFile : {"GrubAttachments.txt", "GraveStones.txt", "Reduz.txt", "VictoryDances.txt", "Speech.txt"})
        {
            const std::string text = ReadText((std::string(QOR_CONTENT_GROUPS) + "/" + pszFile).c_str());
            Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), pszFile);
            ASSERT_NE(pRoot, nullptr) << pszFile;
            ResourceGroupMan::ReadGroups("scripts:/Scripts/", pRoot);
            pRoot->Release();
        }
        savedHooks = BackgroundMan::GetHooks();
        BackgroundMan::GetHooks().RefreshToys = [](const char* psz) { ToyLog().push_back(std::string("refresh ") + psz); };
        BackgroundMan::GetHooks().SetToyVariable = [](const char* pszName, const char* pszValue) {
            ToyLog().push_back(std::string(pszName) + "=" + pszValue);
        };
        ToyLog().clear();
        FeCellLinks links;
        links.pfnResolve = [](uint32_t, int32_t, uint32_t, FeCellContents* pOut) {
            *pOut = FeCellContents();
            return true;
        };
        links.pfnIsLoaded = [](const char*, const char*) { return false; };
        links.pfnLoad = [](const char*, const char*) { return false; };
        links.pfnRelease = [](const char*) {};
        FeSetCellLinks(links);
        FeScrollUniformItem::ResetSlot();
    }
    void TearDown() override
    {
        FeClearScreens();
        Gui::Update();
        BackgroundMan::GetHooks() = savedHooks;
        // Channels a test named are forgotten (none by default).
        FeInitNavigationChannels([](const char*) { return -1; });
        FeSetCellLinks({});
        FeScrollUniformItem::ResetSlot();
        if (pGroups)
            pGroups->Release();
        StableFixture::TearDown();
    }

    // The player's stable wearing the uniform (the nine names in stored
    // order: fort, speech, gravestone, health bar, head, eyes, mouth,
    // trinket, dance).
    UserStableData* Dress(const std::vector<std::string>& names)
    {
        UserStableData* pStable = CacheStable({{"Own", "Soldier", true, 0}});
        if (!pStable)
            return nullptr;
        for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
            pStable->GetAppearance().Name(u) = u < names.size() ? names[u].c_str() : "";
        return pStable;
    }
    uint32_t User() const
    {
        const int32_t nUser = UserMan::GetGuiUser(uPeep);
        return nUser < 0 ? 0u : static_cast<uint32_t>(nUser);
    }
    static std::vector<std::string> Worn(const UserStableData& stable)
    {
        std::vector<std::string> names;
        for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
            names.emplace_back(static_cast<const char*>(stable.GetAppearance().Name(u)));
        return names;
    }

    // The list as "<entry>:<item>" ("*" after a ticked one), each entry
    // named from the candidates ("?" when none matches).
    static std::vector<std::string> Describe(const FeScrollParent* pList, const std::vector<std::string>& candidates)
    {
        std::vector<std::string> rows;
        for (int32_t i = 0; pList && i < pList->GetCount(); ++i)
        {
            const auto* pEntry = static_cast<const FeScrollChildImpl*>(pList->GetChild(i));
            std::string row = "?";
            for (const std::string& name : candidates)
                if (pEntry->GetName() == Gui::Hash(name.c_str()))
                    row = name;
            int32_t nContents = -1;
            if (pEntry->IsKindOf(FeScrollUniformItem::g_TypeId))
                nContents = static_cast<const FeScrollUniformItem*>(pEntry)->GetContents();
            else if (pEntry->IsKindOf(FeScrollSpeechbankItem::g_TypeId))
                nContents = static_cast<const FeScrollSpeechbankItem*>(pEntry)->GetSpeechbank();
            XString item;
            if (nContents >= 0)
                Dictionary::GetString(static_cast<uint32_t>(nContents), item);
            rows.push_back(row + ":" + static_cast<const char*>(item) + (pEntry->IsMarked() ? "*" : ""));
        }
        return rows;
    }
    static void PressEntry(const Gui::GridItem& screen, FeScrollParent* pList, const std::string& name)
    {
        for (int32_t i = 0; i < pList->GetCount(); ++i)
            if (pList->GetChild(i)->GetName() == Gui::Hash(name.c_str()))
            {
                auto* pEntry = static_cast<FeScrollChildImpl*>(pList->GetChild(i));
                Gui::ItemEventImpl pressed(29, pEntry->FindItem("Button"));
                screen->HandleEvent(&pressed);
                return;
            }
        ADD_FAILURE() << "no entry " << name;
    }
};

const std::vector<std::string> c_EntryNames = {"BlankEntry", "Accessory0", "Accessory1", "Accessory2", "Accessory3",
                                               "Gravestone0", "Gravestone1", "Gravestone2", "Fort0", "Fort1",
                                               "Fort2", "VDance0", "VDance1", "VDance2", "Speech0", "Speech1",
                                               "Speech2", "Play0", "Play1", "Play2"};

using UniformItemScreens = UniformFixture;
using TeamUniformScreen = UniformFixture;
} // namespace

// Each item screen lists only what its kind holds and the player has
// unlocked (the content locks one of each), names its entries by a count
// of the listed ones (a locked second fort makes the third "Fort1"), ticks
// what the team wears and focuses it (or the first entry when nothing
// listed is worn); the dance screen shows the worn dance at once.
TEST_F(UniformItemScreens, ListUnlockedItemsAndTickTheWornOne)
{
    struct Case
    {
        const char* pszScreen;
        std::vector<std::string> uniform;
        std::vector<std::string> rows;
        int32_t nFocus;
        std::vector<std::string> toys;
    };
    const Case cases[] = {
        {"ScreenTeamUniformHelmet", {}, {"BlankEntry:*", "Accessory0:Hat01", "Accessory1:Glasses01", "Accessory2:Face01"}, 0, {}},
        {"ScreenTeamUniformHelmet",
         {"", "", "", "", "", "Glasses01"},
         {"BlankEntry:", "Accessory0:Hat01", "Accessory1:Glasses01*", "Accessory2:Face01"},
         2,
         {}},
        // A name worn in the wrong slot is not the helmet worn.
        {"ScreenTeamUniformHelmet",
         {"", "", "", "", "Face01"},
         {"BlankEntry:", "Accessory0:Hat01", "Accessory1:Glasses01", "Accessory2:Face01"},
         0,
         {}},
        {"ScreenTeamUniformTrinket",
         {"", "", "", "", "", "", "", "Vital01"},
         {"BlankEntry:", "Accessory0:Trinket01", "Accessory1:Vital01*"},
         2,
         {}},
        // A worn trinket the list does not hold (a locked helmet here)
        // stays worn; nothing is ticked and the first entry has the focus.
        {"ScreenTeamUniformTrinket",
         {"", "", "", "", "", "", "", "Hat02"},
         {"BlankEntry:", "Accessory0:Trinket01", "Accessory1:Vital01"},
         0,
         {}},
        {"ScreenTeamUniformFort", {"Fort03"}, {"Fort0:Fort01", "Fort1:Fort03*"}, 1, {}},
        {"ScreenTeamUniformGravestone", {"", "", "GraveStone01"}, {"Gravestone0:GraveStone01*", "Gravestone1:GraveStone03"}, 0, {}},
        {"ScreenTeamUniformVictory",
         {"", "", "", "", "", "", "", "", "Victory3"},
         {"VDance0:Victory1", "VDance1:Victory3*"},
         1,
         {"DanceName=Victory3"}},
        {"ScreenTeamUniformSoundbank",
         {"", "Classic"},
         {"Speech0:WiseGuy", "Play0:WiseGuy", "Speech1:Classic*", "Play1:Classic"},
         2,
         {}},
    };
    Open<FeBaseScreenHandler>("ScreenCustomise");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszScreen);
        ASSERT_NE(Dress(c.uniform), nullptr);
        ToyLog().clear();
        auto* pScreen = Push<ScreenUniformItemHandler>(c.pszScreen);
        ASSERT_NE(pScreen, nullptr);
        FeScrollParent* pList = pScreen->GetList();
        ASSERT_NE(pList, nullptr);
        EXPECT_EQ(Describe(pList, c_EntryNames), c.rows);
        // A ticked entry's focus is served on the list's next pump.
        pList->UpdateScroll();
        EXPECT_EQ(pList->GetSelectedIndex(User()), c.nFocus);
        EXPECT_EQ(ToyLog(), c.toys);
        Back(pScreen->GetScreen());
        Finish();
        UserDataCache::RemoveAllUsers();
    }
}

// A choice is written into the stable at once and ticked alone: a helmet
// takes the first slot it covers and clears the other two, the blank entry
// clears all three, a dance shows itself on its own toys; every other
// choice refreshes the uniform's toys. Without a stable the list is empty.
TEST_F(UniformItemScreens, AChoiceIsWornAtOnceAndTickedAlone)
{
    struct Case
    {
        const char* pszScreen;
        std::vector<std::string> before;
        const char* pszEntry;
        std::vector<std::string> after;
        std::vector<std::string> toys;
    };
    const std::vector<std::string> dressed = {"Fort01", "WiseGuy", "GraveStone01", "HealthBar01", "",
                                              "Glasses01", "Face01", "Trinket01", "Victory1"};
    auto with = [&](uint32_t uIndex, const char* pszName) {
        std::vector<std::string> names = dressed;
        names[uIndex] = pszName;
        return names;
    };
    auto helmet = [&](const char* pszHead, const char* pszEyes, const char* pszMouth) {
        std::vector<std::string> names = dressed;
        names[4] = pszHead, names[5] = pszEyes, names[6] = pszMouth;
        return names;
    };
    const std::vector<std::string> refresh = {"refresh ChangeUniformToy"};
    const Case cases[] = {
        {"ScreenTeamUniformHelmet", dressed, "Accessory0", helmet("Hat01", "", ""), refresh},
        {"ScreenTeamUniformHelmet", helmet("Hat01", "", ""), "Accessory2", helmet("", "", "Face01"), refresh},
        {"ScreenTeamUniformHelmet", dressed, "BlankEntry", helmet("", "", ""), refresh},
        {"ScreenTeamUniformTrinket", dressed, "Accessory1", with(7, "Vital01"), refresh},
        {"ScreenTeamUniformTrinket", dressed, "BlankEntry", with(7, ""), refresh},
        {"ScreenTeamUniformFort", dressed, "Fort1", with(0, "Fort03"), refresh},
        {"ScreenTeamUniformGravestone", dressed, "Gravestone1", with(2, "GraveStone03"), refresh},
        {"ScreenTeamUniformSoundbank", dressed, "Speech1", with(1, "Classic"), refresh},
        {"ScreenTeamUniformVictory",
         dressed,
         "VDance1",
         with(8, "Victory3"),
         {"DanceName=Victory3", "refresh CustomScreenDanceChangeToy"}},
    };
    Open<FeBaseScreenHandler>("ScreenCustomise");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszScreen) + " " + c.pszEntry);
        UserStableData* pStable = Dress(c.before);
        ASSERT_NE(pStable, nullptr);
        auto* pScreen = Push<ScreenUniformItemHandler>(c.pszScreen);
        ASSERT_NE(pScreen, nullptr);
        FeScrollParent* pList = pScreen->GetList();
        ASSERT_NE(pList, nullptr);
        ToyLog().clear();
        PressEntry(pScreen->GetScreen(), pList, c.pszEntry);
        EXPECT_EQ(Worn(*pStable), c.after);
        EXPECT_EQ(ToyLog(), c.toys);
        uint32_t uTicked = 0;
        for (const std::string& row : Describe(pList, c_EntryNames))
            if (row.back() == '*')
            {
                ++uTicked;
                EXPECT_EQ(row.substr(0, row.find(':')), c.pszEntry);
            }
        EXPECT_EQ(uTicked, 1u);
        Back(pScreen->GetScreen());
        Finish();
        UserDataCache::RemoveAllUsers();
    }
    // No stable: an empty list.
    auto* pScreen = Push<ScreenUniformItemHandler>("ScreenTeamUniformFort");
    ASSERT_NE(pScreen, nullptr);
    ASSERT_NE(pScreen->GetList(), nullptr);
    EXPECT_GT(pScreen->GetList()->GetCount(), 0);
    pScreen->BuildList(nullptr, Gamer());
    EXPECT_EQ(pScreen->GetList()->GetCount(), 0);
}

// The invite coda is held exactly while the uniform differs from the one
// worn on entry, and whatever way the screen is left the count ends where
// it began: Back without a change leaves at once; after a change it asks,
// and No restores, closing the question stays with the changes, Yes saves
// the stable (the next read of the save data wears the change) and the
// screen's end restores nothing; leaving any other way restores.
TEST_F(TeamUniformScreen, TheCodaFollowsTheChangeAndEveryWayOutKeepsOrRestores)
{
    enum Way
    {
        kBackUnchanged,
        kChangedBack,
        kNo,
        kClosed,
        kYes,
        kCleared,
    };
    struct Case
    {
        Way way;
        const char* pszName;
        bool bAsked;
        bool bLeft;
        const char* pszHeadAfter;
        const char* pszSavedHead;
    };
    const Case cases[] = {
        {kBackUnchanged, "back unchanged", false, true, "", ""},
        {kChangedBack, "changed back", false, true, "", ""},
        {kNo, "No", true, true, "", ""},
        {kClosed, "closed", true, false, "Hat01", ""},
        {kYes, "Yes", true, true, "Hat01", "Hat01"},
        {kCleared, "stack cleared", false, true, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        UserStableData* pStable = Dress({"Fort01", "WiseGuy", "GraveStone01", "", "", "Glasses01"});
        ASSERT_NE(pStable, nullptr);
        SaveGameHelper::WriteStable(kGamer, *pStable);
        const uint32_t uCoda = Platform::GetCodaCount();
        Open<FeBaseScreenHandler>("ScreenCustomise");
        auto* pUniform = Push<ScreenTeamUniformHandler>("ScreenTeamUniform");
        ASSERT_NE(pUniform, nullptr);
        const Gui::GridItem screen(pUniform->GetScreen());
        Pump(screen);
        EXPECT_EQ(Platform::GetCodaCount(), uCoda);
        if (c.way != kBackUnchanged)
        {
            auto* pHelmet = Push<ScreenUniformItemHandler>("ScreenTeamUniformHelmet");
            ASSERT_NE(pHelmet, nullptr);
            PressEntry(pHelmet->GetScreen(), pHelmet->GetList(), "Accessory0");
            if (c.way == kChangedBack)
                PressEntry(pHelmet->GetScreen(), pHelmet->GetList(), "Accessory1");
            Back(pHelmet->GetScreen());
            Finish();
            Pump(screen);
            EXPECT_EQ(pUniform->IsCodaHeld(), c.way != kChangedBack) << "the coda follows the change";
            EXPECT_EQ(Platform::GetCodaCount(), c.way == kChangedBack ? uCoda : uCoda + 1);
        }
        if (c.way == kCleared)
        {
            FeClearScreens();
            Gui::Update();
        }
        else
        {
            Back(screen);
            EXPECT_EQ(pUniform->GetDialog().IsActive(), c.bAsked);
            if (c.bAsked)
            {
                EXPECT_TRUE(pUniform->IsBusy());
                const Gui::GridItem question(pUniform->GetDialog().GetItem());
                if (c.way == kNo)
                    Press(question, "ButtonB");
                else if (c.way == kYes)
                    Press(question, "ButtonA");
                else
                    Back(question);
                for (int i = 0; i < 50 && FeGetStackDepth() > 1; ++i)
                {
                    Pump(screen);
                    Finish();
                    if (c.way == kClosed)
                        break;
                }
            }
            Finish();
            Gui::Update();
            EXPECT_EQ(FeGetStackDepth() == 1, c.bLeft);
            if (!c.bLeft)
            {
                EXPECT_FALSE(pUniform->IsBusy());
                EXPECT_EQ(Platform::GetCodaCount(), uCoda + 1) << "the changes stay";
                FeClearScreens();
                Gui::Update();
                EXPECT_STREQ(pStable->GetAppearance().m_HeadAttachmentGID, "") << "the screen's end restores";
            }
        }
        if (c.bLeft)
        {
            EXPECT_STREQ(pStable->GetAppearance().m_HeadAttachmentGID, c.pszHeadAfter);
        }
        EXPECT_EQ(Platform::GetCodaCount(), uCoda) << "every way out gives the coda back";
        UserStableData saved;
        ASSERT_TRUE(SaveGameHelper::ReadStable(kGamer, saved));
        EXPECT_STREQ(saved.GetAppearance().m_HeadAttachmentGID, c.pszSavedHead);
        FeClearScreens();
        Gui::Update();
        UserDataCache::RemoveAllUsers();
    }

    // The screen swinging out while it asks: the question closes and its
    // wait ends, input stays refused, and the screen's end restores.
    UserStableData* pStable = Dress({"", "", "", "", "", "Glasses01"});
    ASSERT_NE(pStable, nullptr);
    const uint32_t uCoda = Platform::GetCodaCount();
    Open<FeBaseScreenHandler>("ScreenCustomise");
    auto* pUniform = Push<ScreenTeamUniformHandler>("ScreenTeamUniform");
    ASSERT_NE(pUniform, nullptr);
    const Gui::GridItem screen(pUniform->GetScreen());
    pStable->GetAppearance().m_HeadAttachmentGID = "Hat01";
    Pump(screen);
    Back(screen);
    ASSERT_TRUE(pUniform->GetDialog().IsActive());
    Gui::UserEventImpl swing(34, screen.Get(), 0);
    EXPECT_TRUE(screen->HandleEvent(&swing));
    EXPECT_FALSE(pUniform->GetDialog().IsActive());
    EXPECT_FALSE(pUniform->IsWaiting());
    EXPECT_TRUE(pUniform->IsBusy());
    FeClearScreens();
    Gui::Update();
    EXPECT_STREQ(pStable->GetAppearance().m_HeadAttachmentGID, "");
    EXPECT_EQ(Platform::GetCodaCount(), uCoda);
}

// Listening keeps one bank loaded for the screen: the same bank twice
// keeps it, another replaces it, and the sample is drawn from the
// graphical stream (a GUI event must not move the match's logic stream).
// Choosing from a listen entry plays instead of choosing.
TEST_F(UniformItemScreens, ListeningKeepsOneBankAndLeavesTheLogicStreamAlone)
{
    ASSERT_NE(Dress({"", "WiseGuy"}), nullptr);
    SoundResourceMan* pSounds = new SoundResourceMan();
    pSounds->AddRef();
    Open<FeBaseScreenHandler>("ScreenCustomise");
    auto* pScreen = dynamic_cast<ScreenSpeechbankHandler*>(Push<ScreenUniformItemHandler>("ScreenTeamUniformSoundbank"));
    ASSERT_NE(pScreen, nullptr);
    FeScrollParent* pList = pScreen->GetList();
    ASSERT_NE(pList, nullptr);
    uint32_t auBefore[5], auAfter[5];
    QorGetLogicRandState(auBefore);
    struct Step
    {
        const char* pszEntry;
        const char* pszLoaded;
    } const steps[] = {{"Play1", "Classic"}, {"Play1", "Classic"}, {"Play0", "WiseGuy"}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.pszEntry);
        PressEntry(pScreen->GetScreen(), pList, step.pszEntry);
        EXPECT_STREQ(pScreen->GetLoadedBank(), step.pszLoaded);
        EXPECT_LT(pScreen->GetLastSample(), UniformScreens::kNumSpeechSamples);
    }
    QorGetLogicRandState(auAfter);
    EXPECT_TRUE(std::equal(std::begin(auBefore), std::end(auBefore), std::begin(auAfter)));
    const UserStableData* pStable = UserDataCache::PeekByToken(UserDataToken(uPeep, UserDataToken::kNone));
    ASSERT_NE(pStable, nullptr);
    EXPECT_STREQ(pStable->GetAppearance().m_SpeechBankGID, "WiseGuy") << "listening chooses nothing";
    // The 73 samples in their order, "WaterDeath" twice.
    EXPECT_STREQ(UniformScreens::SpeechSampleName(0), "Airstrike");
    EXPECT_STREQ(UniformScreens::SpeechSampleName(6), "WaterDeath");
    EXPECT_STREQ(UniformScreens::SpeechSampleName(63), "WaterDeath");
    EXPECT_STREQ(UniformScreens::SpeechSampleName(72), "GrubSelect");
    FeClearScreens();
    Gui::Update();
    pSounds->Release();
}

// Over an audio manager that records group loads: listening loads the
// bank once and keeps it while the same bank is played again, another
// bank takes its place, and leaving the screen unloads the last one.
TEST_F(UniformItemScreens, ABankListenedToIsLoadedOnceAndUnloadedOnLeaving)
{
    RecordingAudio audio;
    ASSERT_EQ(QorGetRezur()->RegisterSingleton(CLSID_XAudioManager, &audio), S_OK);
    SoundResourceMan* pSounds = new SoundResourceMan();
    pSounds->AddRef();
    ASSERT_EQ(pSounds->GetAudioManager(), &audio);
    ASSERT_NE(Dress({"", "WiseGuy"}), nullptr);
    const std::string classic = static_cast<const char*>(SoundResourceMan::SpeechBankPath("Classic"));
    const std::string wiseGuy = static_cast<const char*>(SoundResourceMan::SpeechBankPath("WiseGuy"));
    ASSERT_NE(classic, wiseGuy);
    Open<FeBaseScreenHandler>("ScreenCustomise");
    auto* pScreen = Push<ScreenUniformItemHandler>("ScreenTeamUniformSoundbank");
    ASSERT_NE(pScreen, nullptr);
    FeScrollParent* pList = pScreen->GetList();
    ASSERT_NE(pList, nullptr);
    EXPECT_TRUE(audio.groups.empty()) << "nothing loads before listening";
    struct Step
    {
        const char* pszEntry;
        std::vector<std::string> groups;
    } const steps[] = {
        {"Play1", {"load " + classic}},
        {"Play1", {}},
        {"Play0", {"unload " + classic, "load " + wiseGuy}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.pszEntry);
        audio.groups.clear();
        PressEntry(pScreen->GetScreen(), pList, step.pszEntry);
        EXPECT_EQ(audio.groups, step.groups);
    }
    EXPECT_TRUE(pSounds->IsSpeechBankLoaded("WiseGuy"));
    EXPECT_FALSE(pSounds->IsSpeechBankLoaded("Classic"));
    audio.groups.clear();
    Back(pScreen->GetScreen());
    Finish();
    Gui::Update();
    EXPECT_EQ(audio.groups, std::vector<std::string>{"unload " + wiseGuy});
    EXPECT_FALSE(pSounds->IsSpeechBankLoaded("WiseGuy"));
    pSounds->Release();
    QorGetRezur()->UnregisterSingleton(CLSID_XAudioManager, &audio);
}

// "Next" and "Prior" page the item lists sideways and give the list's
// focus to the page they bring in; the speech list pages up and down on the
// page channels instead, and takes no sideways paging.
TEST_F(UniformItemScreens, ThePageChannelsTurnTheListsPages)
{
    std::string text = "G = {\n";
    for (int i = 0; i < 30; ++i)
        text += "Extra" + std::to_string(i) +
                " = { Type = \"GrubAttachment\"; Attachment = { Name = \"n\"; Desc = \"d\"; Resource = \"r\"; "
                "MappedPath = \"data:/Attachments/\"; Locator = \"l\"; CoversHead = true; CoversEyes = false; "
                "CoversMouth = false; FEScaleMultiplier = 1; FEOffset = { x = 0; y = 0; z = 0; } FEToyLocator = \"t\"; } }\n";
    text += "}\n";
    Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "extra");
    ASSERT_NE(pRoot, nullptr);
    ResourceGroupMan::ReadGroups("scripts:/Scripts/", pRoot);
    pRoot->Release();
    static const char* const c_apszChannels[] = {"Next", "Prior", "NavigatePageUp", "NavigatePageDown"};
    FeInitNavigationChannels([](const char* pszChannel) {
        for (int32_t i = 0; i < 4; ++i)
            if (std::string(pszChannel) == c_apszChannels[i])
                return 100 + i;
        return -1;
    });
    auto press = [&](const Gui::GridItem& screen, int32_t nChannel) {
        Gui::InputEventImpl input(Gui::kGuiEvent_InputPress, screen.Get(), User(), nChannel, 1, 1.0f);
        return screen->HandleEvent(&input);
    };
    ASSERT_NE(Dress({}), nullptr);
    Open<FeBaseScreenHandler>("ScreenCustomise");
    auto* pHelmets = Push<ScreenUniformItemHandler>("ScreenTeamUniformHelmet");
    ASSERT_NE(pHelmets, nullptr);
    FeScrollParent* pList = pHelmets->GetList();
    ASSERT_NE(pList, nullptr);
    pList->UpdateScroll();
    ASSERT_EQ(pList->GetFocusIndex(), 0) << "the blank entry is worn";
    ASSERT_LT(pList->GetVisibleGridX(), pList->GetActualGridX()) << "more than a page";
    EXPECT_TRUE(press(pHelmets->GetScreen(), 100));
    const int32_t nPaged = pList->GetSelectedIndex(User());
    EXPECT_GT(nPaged, 0);
    EXPECT_GT(pList->GetTargetGridX(), 0.0f);
    EXPECT_TRUE(press(pHelmets->GetScreen(), 101));
    EXPECT_LT(pList->GetSelectedIndex(User()), nPaged);
    EXPECT_EQ(pList->GetTargetGridX(), 0.0f);
    EXPECT_FALSE(press(pHelmets->GetScreen(), 103)) << "not a page channel of the helmets";
    Back(pHelmets->GetScreen());
    Finish();
    auto* pSpeech = Push<ScreenUniformItemHandler>("ScreenTeamUniformSoundbank");
    ASSERT_NE(pSpeech, nullptr);
    EXPECT_FALSE(press(pSpeech->GetScreen(), 100)) << "not a page channel of the speech banks";
    EXPECT_TRUE(press(pSpeech->GetScreen(), 103));
}
