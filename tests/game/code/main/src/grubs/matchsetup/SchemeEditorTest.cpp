// The scheme editor over the generated layouts and the data root's nine
// built-in schemes and equipment groups: the names and values of a new
// scheme, the option pages' scrolling and writes, the weapon page's steps,
// and every way of leaving (what is saved, who hears, the invite coda).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../../shared/xplatform/PlatformTestSupport.h"
#include "../frontend/FeTestSupport.h"
#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/FePickList.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Hud/HudDefs.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/matchsetup/MatchSetupUnit.h"
#include "grubs/matchsetup/ScreenCustomiseHandler.h"
#include "grubs/matchsetup/ScreenHTPWeaponPanelHandler.h"
#include "grubs/matchsetup/ScreenSchemeHandler.h"
#include "grubs/matchsetup/ScreenVsGameSetupHandler.h"
#include "grubs/matchsetup/StableScreens.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xplatform/Impl/GamerImpl.h"

#ifdef QOR_DATA_ROOT
namespace SchemeEditorTest
{
std::string ReadLayout(const char* pszPath)
{
    std::ifstream in(pszPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the editor asks of the save manager: a save datum per owner and the
// save requests; idle unless a test holds a save running.
class SchemeSaveRecord : public SchemeSaveHooks
{
public:
    bool IsIdle() override { return m_bIdle; }
    Script::Datum* GetSaveData(uint32_t) override { return m_pSave; }
    // A requested save runs until the test lets it finish.
    void RequestSave() override
    {
        ++m_nSaves;
        m_bIdle = false;
    }
    bool m_bIdle = true;
    Script::Datum* m_pSave = nullptr;
    int m_nSaves = 0;
};

struct SchemeHeard
{
    std::vector<int32_t> actions;
    std::vector<std::string> names;
    static void On(const Scheme& rScheme, int32_t nAction, void* pContext)
    {
        auto* p = static_cast<SchemeHeard*>(pContext);
        p->actions.push_back(nAction);
        p->names.push_back(rScheme.IsValid() ? std::string(rScheme.GetName()) : std::string("<empty>"));
    }
};

class SchemeEditor : public FeTest::Fixture
{
protected:
    void SetUp() override
    {
        FeTest::Fixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_DATA_ROOT);
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("scripts", "./commondata", nullptr);
        QorSetDefaultStorage(m_pMulti);
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/Equip/", "EquipEnabled.txt");
        // One item switched off in the loaded list.
        for (uint32_t uType = 0; uType < kResourceType_Count; ++uType)
        {
            uint32_t uIndex = 0;
            if (XSUCCEEDED(ResourceGroupMan::FindGroup(uType, Script::Token::CalcHash("Mole"), &uIndex)))
            {
                ASSERT_TRUE(XSUCCEEDED(Script::SetText(ResourceGroupMan::GetGroup(uType, uIndex), "Enabled", "false")));
            }
        }
        ASSERT_FALSE(EquipEnum::IsEquipEnabled("Mole"));
        ASSERT_TRUE(EquipEnum::IsEquipEnabled("Bazooka"));
        SchemeMan::LoadSchemes();
        ASSERT_EQ(SchemeMan::GetNumSchemes(kRoundType_DeathMatch), 3u);
        m_pSave = Script::Datum::LoadText("Save = { }\n", 11, "save");
        ASSERT_NE(m_pSave, nullptr);
        m_Save.m_pSave = m_pSave;
        SchemeMan::SetSaveHooks(&m_Save);
        LoadTexts("My Scheme %d");
        ASSERT_TRUE(FeTest::LoadTree(ReadLayout(QOR_FRONTEND_LAYOUT)));
        MatchSetupInstallScreenHandlers();
        UserMan::Init();
        m_Owner = UserMan::FindPeepByGuiUser(0);
        m_uCoda = Platform::GetCodaCount();
    }
    void TearDown() override
    {
        FeClearScreens();
        Gui::Update();
        EXPECT_EQ(Platform::GetCodaCount(), m_uCoda) << "the invite coda ends where it began";
        ScreenSchemeHandler::Reset();
        EXPECT_FALSE(ScreenSchemeHandler::GetEditedScheme().IsValid());
        UserMan::Term();
        SchemeMan::SetSaveHooks(nullptr);
        SchemeMan::RemoveUserSchemes(m_Owner);
        SchemeMan::Shutdown();
        m_pSave->Release();
        Gui::TextLibImplFree();
        m_pGroups->Release();
        QorSetDefaultStorage(nullptr);
        m_pMulti->Release();
        m_pFiles->Release();
        Script::Term();
        FeTest::Fixture::TearDown();
    }
    static void LoadTexts(const char* pszNameFormat)
    {
        Gui::TextLibImplFree();
        const std::vector<uint8_t> texts =
            Gui::WriteLanguageTable({{Gui::Hash::Of("Gui.Scheme.UserCreatedName"), pszNameFormat},
                                     {Gui::Hash::Of("Gui.Common.Percent"), "%s%%"},
                                     {Gui::Hash::Of("Scheme.Deathmatch.Beginner"), "Easy Going"}},
                                    false);
        ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, texts.data(), static_cast<uint32_t>(texts.size()), "texts"));
    }
    // A user scheme of the owner: a copy of the type's first scheme with
    // the name.
    void AddUserScheme(eRoundType Type, const std::string& name)
    {
        Scheme copy = SchemeMan::GetScheme(Type, 0);
        copy.SetName(name.c_str());
        Script::Datum* pDatum = copy.CloneDatum();
        SchemeMan::AddUserScheme(m_Owner, pDatum);
        pDatum->Release();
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
    // The editor on top of the customise menu, entered by GUI user 0.
    ScreenSchemeHandler* OpenEditor()
    {
        FeSetBaseScreen(Main(), Gui::Hash("ScreenCustomise"));
        auto* p = dynamic_cast<ScreenSchemeHandler*>(FeGotoScreen(Gui::Hash("ScreenScheme"), 0.0f, m_uUser));
        Finish();
        EXPECT_NE(p, nullptr);
        return p;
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
    static void Settle(const Gui::GridItem& screen)
    {
        Gui::UserEventImpl settled(43, screen.Get(), 0);
        screen->HandleEvent(&settled);
    }
    // Answers the editor's dialog with a button ("ButtonA", "ButtonB") or
    // back (null), then lets the editor see the answer.
    static void Answer(ScreenSchemeHandler* pEditor, const char* pszButton)
    {
        ASSERT_TRUE(pEditor->GetDialog().IsActive());
        const Gui::GridItem dialog(pEditor->GetDialog().GetItem());
        if (pszButton)
            Press(dialog, pszButton);
        else
            Back(dialog);
        Finish();
        Gui::Update();
        Pump(pEditor->GetScreen());
    }
    // One value stepped on the weapon page, which is then left.
    static void ChangeOneValue(ScreenSchemeHandler* pEditor)
    {
        Press(pEditor->GetScreen(), "WeaponOptions");
        Finish();
        const Gui::GridItem page(pEditor->GetSubMenu());
        pEditor->IncreaseDelay(0);
        Back(page);
        Finish();
        Gui::Update();
    }
    bool Logged(const std::string& line) const
    {
        for (const std::string& l : FeTest::Log())
            if (l == line)
                return true;
        return false;
    }
    static std::string TextOf(const Gui::GridItem& item, const std::string& path)
    {
        Gui::TextItem text(item.FindItem(path.c_str()));
        const Gui::Text value = text.IsValid() ? text.GetText() : Gui::Text();
        return value.Get() ? std::string(value.Get()) : std::string();
    }
    static bool Shown(const Gui::GridItem& item, const char* pszPath)
    {
        const Gui::BaseItemImpl* p = item.IsValid() ? item->FindItem(pszPath) : nullptr;
        return p && (p->GetFlags() & Gui::kBaseFlag_Visible);
    }
    static FeMultiStateButton* OptionButton(const Gui::GridItem& page, uint32_t i)
    {
        const std::string name = "GameOpButton" + std::to_string(i);
        return Gui::Cast<FeMultiStateButton>(page->FindItem(name.c_str()));
    }

    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
    Script::Datum* m_pSave = nullptr;
    SchemeSaveRecord m_Save;
    uint32_t m_Owner = 0;
    uint32_t m_uUser = 0; // the GUI user who enters the editor
    uint32_t m_uCoda = 0;
};

// The editor entered by a signed-in player, on a portal whose
// keyboard the test plays.
class SchemeRenameFixture : public SchemeEditor
{
protected:
    static constexpr uint64_t kGamer = 0x5252ull;
    PlatformTest::RecordedPortal platform;
    uint32_t m_uPeep = UserMan::kInvalidPeep;

    void SetUp() override
    {
        SchemeEditor::SetUp();
        platform.Insert(kGamer, 1, "Owner");
        platform.matron->Pump();
        platform.Sent();
        ASSERT_FALSE(platform.portal->GetGamers().empty());
        m_uPeep = UserMan::AddPeepWithGamer(platform.portal->GetGamers()[0]);
        ASSERT_NE(m_uPeep, UserMan::kInvalidPeep);
        ASSERT_GE(UserMan::GetGuiUser(m_uPeep), 0);
        m_uUser = static_cast<uint32_t>(UserMan::GetGuiUser(m_uPeep));
        m_Owner = m_uPeep;
    }
    void TearDown() override
    {
        KeyboardOpened();
        FeClearScreens();
        Gui::Update();
        SchemeMan::RemoveUserSchemes(m_uPeep);
        UserMan::RemovePeep(m_uPeep);
        SchemeEditor::TearDown();
    }
    // Whether the keyboard was asked to open since the last look.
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
    void Type(const std::string& text)
    {
        platform.Answer("OskOpenAck", XPlatform::kResult_Running);
        platform.matron->Pump();
        XPlatform::Handle<XPlatform::DataPageImpl> page = platform.Page("OskDataSyn");
        page->MustSetText("Input", text.c_str());
        platform.Deliver(page);
        platform.matron->Pump();
    }
};
} // namespace SchemeEditorTest

using SchemeEditorTest::SchemeEditor;
using SchemeEditorTest::SchemeHeard;
using SchemeRename = SchemeEditorTest::SchemeRenameFixture;

// A new scheme takes the first free number of the translated name, even
// from a translation without "%d" or with a "%s" in it, and the values of
// its round type.
TEST_F(SchemeEditor, NewSchemesAreNumberedAndTakeTheirRoundTypesValues)
{
    struct Format
    {
        const char* pszFormat;
        uint32_t uNumber;
        const char* pszName;
    } const formats[] = {{"My Scheme %d", 3, "My Scheme 3"}, {"Scheme", 2, "Scheme 2"},
                         {"%s scheme %d", 1, "%s scheme 1"}, {"%d of %d", 4, "4 of %d"},
                         {"100%% %d", 5, "100% 5"},          {"", 6, "6"}};
    for (const Format& f : formats)
        EXPECT_EQ(ScreenSchemeHandler::FormatNumberedName(f.pszFormat, f.uNumber), f.pszName) << f.pszFormat;

    struct Taken
    {
        std::vector<std::string> names;
        const char* pszFormat;
        const char* pszNew;
    } const taken[] = {{{"My Scheme 1", "My Scheme 2"}, "My Scheme %d", "My Scheme 3"},
                       {{"My Scheme 1", "My Scheme 3"}, "My Scheme %d", "My Scheme 2"},
                       {{"Mine 1"}, "Mine", "Mine 2"},
                       {{}, "%s and %n %d", "%s and %n 1"}};
    for (const Taken& t : taken)
    {
        SCOPED_TRACE(t.pszFormat);
        SchemeMan::RemoveUserSchemes(m_Owner);
        for (const std::string& name : t.names)
            AddUserScheme(kRoundType_Forts, name);
        LoadTexts(t.pszFormat);
        ScreenSchemeHandler::CreateNewScheme(kRoundType_DeathMatch);
        EXPECT_EQ(std::string(ScreenSchemeHandler::GetEditedScheme().GetName()), t.pszNew);
        EXPECT_TRUE(ScreenSchemeHandler::IsNewScheme());
        EXPECT_EQ(ScreenSchemeHandler::GetEditedScheme().GetID(), Scheme::kDefaultID) << "stored as a new scheme";
    }
    SchemeMan::RemoveUserSchemes(m_Owner);

    // A racing scheme keeps what it copied: the first racing scheme listed
    // (here a user scheme) with values no other type's rule would give.
    Scheme racing = SchemeMan::GetScheme(kRoundType_DeathMatch, 0);
    racing.SetGameType(kRoundType_Racing);
    racing.SetNumRopeSwings(5);
    racing.SetRestrictedGirders(false);
    racing.SetDynamicWater(true);
    Script::Datum* pRacing = racing.CloneDatum();
    SchemeMan::AddUserScheme(m_Owner, pRacing);
    pRacing->Release();

    struct Values
    {
        eRoundType type;
        uint8_t uSwings;
        bool bGirders, bWater;
    } const values[] = {{kRoundType_DeathMatch, 2, true, true},
                        {kRoundType_Forts, 2, true, false},
                        {kRoundType_Classic, 2, true, false},
                        {kRoundType_Racing, 5, false, true}};
    for (const Values& v : values)
    {
        SCOPED_TRACE(v.type);
        ScreenSchemeHandler::CreateNewScheme(v.type);
        const Scheme& s = ScreenSchemeHandler::GetEditedScheme();
        ASSERT_TRUE(s.IsValid());
        EXPECT_EQ(s.GetGameType(), v.type);
        EXPECT_EQ(s.GetNumRopeSwings(), v.uSwings);
        EXPECT_EQ(s.GetRestrictedGirders(), v.bGirders);
        EXPECT_EQ(s.GetDynamicWater(), v.bWater);
    }
}

// The game page scrolls its thirteen options five times and the crate page
// its eleven three times before the reject sound; the buttons show and
// write the scheme's values through their maps.
TEST_F(SchemeEditor, PagesScrollToTheirLastOptionAndWriteThroughTheirMaps)
{
    struct Page
    {
        const char* pszButton;
        ScreenSchemeHandler::ePage page;
        uint32_t uScrolls;
    } const pages[] = {{"GameOptions", ScreenSchemeHandler::kPage_Game, 5},
                       {"CrateObjectOptions", ScreenSchemeHandler::kPage_Object, 3}};
    ScreenSchemeHandler::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0), false);
    ScreenSchemeHandler* pEditor = OpenEditor();
    ASSERT_NE(pEditor, nullptr);
    const Gui::GridItem screen(pEditor->GetScreen());
    for (const Page& p : pages)
    {
        SCOPED_TRACE(p.pszButton);
        Press(screen, p.pszButton);
        Finish();
        ASSERT_EQ(pEditor->GetPage(), p.page);
        const Gui::GridItem page(pEditor->GetSubMenu());
        EXPECT_FALSE(StableScreens::IsChildActive(page, "ArrowUp"));
        for (uint32_t u = 0; u < p.uScrolls; ++u)
            Press(page, "ArrowDown");
        EXPECT_EQ(pEditor->GetFirstOption(), p.uScrolls);
        EXPECT_FALSE(StableScreens::IsChildActive(page, "ArrowDown"));
        EXPECT_TRUE(StableScreens::IsChildActive(page, "ArrowUp"));
        FeTest::Log().clear();
        Press(page, "ArrowDown");
        EXPECT_EQ(pEditor->GetFirstOption(), p.uScrolls) << "past the end";
        EXPECT_TRUE(Logged("Fendle/Frontend/FE_Reject"));
        // The last options show on the first buttons; none is hidden on
        // the last screenful.
        for (uint32_t i = 0; i < ScreenSchemeHandler::kOptionButtons; ++i)
            EXPECT_TRUE(Shown(page, ("GameOpButton" + std::to_string(i)).c_str()));
        Back(page);
        Finish();
        Gui::Update();
        EXPECT_EQ(pEditor->GetPage(), ScreenSchemeHandler::kPage_None) << "back to the editor";
    }
    EXPECT_EQ(pEditor->GetSaveState(), ScreenSchemeHandler::kSaveState_Idle) << "scrolling changes nothing";

    // "Grubs move" Off is artillery mode on.
    Scheme& edited = const_cast<Scheme&>(ScreenSchemeHandler::GetEditedScheme());
    edited.SetArtilleryMode(false);
    Press(screen, "GameOptions");
    Finish();
    {
        const Gui::GridItem page(pEditor->GetSubMenu());
        FeMultiStateButton* pMove = OptionButton(page, 5);
        ASSERT_NE(pMove, nullptr);
        EXPECT_EQ(pMove->GetEntry(), 0u) << "On";
        pMove->OnClick(0);
        EXPECT_TRUE(ScreenSchemeHandler::GetEditedScheme().GetArtilleryMode());
        EXPECT_EQ(pEditor->GetSaveState(), ScreenSchemeHandler::kSaveState_Changed);
        // Rope swings 5 step to the infinity glyph, stored as 255.
        edited.SetNumRopeSwings(5);
        Press(page, "ArrowDown");
        Press(page, "ArrowDown");
        pEditor->RefreshOptions();
        FeMultiStateButton* pSwings = OptionButton(page, 7);
        ASSERT_NE(pSwings, nullptr);
        EXPECT_EQ(TextOf(page, "GameOpButton7.TextDescriptive"), "Gui.GameOptions.RopeSwings");
        pSwings->OnClick(0);
        EXPECT_EQ(ScreenSchemeHandler::GetEditedScheme().GetNumRopeSwings(), 255);
        EXPECT_EQ(TextOf(page, "GameOpButton7.TextValue"), "\xEF\x80\xAC");
        Back(page);
        Finish();
        Gui::Update();
    }
    // A crate chance the list does not hold shows the first entry, "0".
    ASSERT_TRUE(XSUCCEEDED(Script::SetText(edited.GetDatum(), "WeaponCrateChance", "7")));
    Press(screen, "CrateObjectOptions");
    Finish();
    {
        AssertCatcher asserts;
        const Gui::GridItem page(pEditor->GetSubMenu());
        pEditor->RefreshOptions();
        FeMultiStateButton* pChance = OptionButton(page, 0);
        ASSERT_NE(pChance, nullptr);
        EXPECT_EQ(pChance->GetEntry(), 0u);
        EXPECT_EQ(TextOf(page, "GameOpButton0.TextValue").rfind('0', 0), 0u) << TextOf(page, "GameOpButton0.TextValue");
        EXPECT_TRUE(asserts.Saw("false"));
        Back(page);
        Finish();
        Gui::Update();
    }
    // Leaving with the changes unsaved gives the coda back.
    Back(screen);
    Answer(pEditor, "ButtonB");
    Finish();
}

// Ammunition steps 0 to 9, infinite, 0 under a maximum of 10 and wraps at
// the item's own smaller maximum; the delay wraps after 9; passing and
// surrendering keep their values.
TEST_F(SchemeEditor, WeaponStepsWrapAtEachItemsMaximum)
{
    ScreenSchemeHandler::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0), false);
    ScreenSchemeHandler* pEditor = OpenEditor();
    ASSERT_NE(pEditor, nullptr);
    Press(pEditor->GetScreen(), "WeaponOptions");
    Finish();
    ASSERT_EQ(pEditor->GetPage(), ScreenSchemeHandler::kPage_Weapon);
    const Gui::GridItem page(pEditor->GetSubMenu());
    const int32_t nMoleSlot = HudDefs::GetEquipMapping(kEquip_Mole).nPanelSlot;
    ASSERT_GE(nMoleSlot, 0);
    for (uint32_t u = 0; u < ScreenSchemeHandler::kWeaponButtons; ++u)
    {
        const bool bEnabled = u != static_cast<uint32_t>(nMoleSlot);
        EXPECT_EQ(pEditor->IsWeaponEnabled(u), bEnabled) << u;
        char szButton[32];
        std::snprintf(szButton, sizeof(szButton), "WeaponButton%02u", u);
        const auto* pButton = Gui::Cast<GadgetButton>(page->FindItem(szButton));
        ASSERT_NE(pButton, nullptr);
        // A switched-off item's cell is empty.
        EXPECT_EQ(pButton->GetViewMode(), bEnabled ? 5 : 0) << szButton;
        EXPECT_EQ(pButton->GetGadget(), static_cast<uint32_t>(HudDefs::GetEquipOnButton(static_cast<int32_t>(u))));
    }
    struct Step
    {
        int32_t equip;
        const char* pszKey;
        uint32_t uStored, uAfter;
    } const steps[] = {
        {kEquip_Bazooka, "ammo", 9, 255},
        {kEquip_Bazooka, "ammo", 255, 0},
        {kEquip_Bazooka, "ammo", 0, 1},
        {kEquip_SentryGun, "ammo", 2, 0},
        {kEquip_Girder, "ammo", 4, 0},
        {kEquip_Girder, "ammo", 3, 4},
        {kEquip_Electromagnet, "ammo", 255, 0},
        {kEquip_PlugHole, "ammo", 255, 0},
        {kEquip_Grenade, "delay", 9, 0},
        {kEquip_Grenade, "delay", 3, 4},
        {kEquip_PassTurn, "ammo", 255, 255},
        {kEquip_Surrender, "ammo", 255, 255},
        {kEquip_PassTurn, "delay", 2, 2},
        // A switched-off item cannot be changed.
        {kEquip_Mole, "ammo", 1, 1},
        {kEquip_Mole, "delay", 1, 1},
    };
    Scheme& edited = const_cast<Scheme&>(ScreenSchemeHandler::GetEditedScheme());
    for (const Step& s : steps)
    {
        const char* pszName = EquipEnum::GetEquipName(s.equip);
        SCOPED_TRACE(std::string(pszName) + "." + s.pszKey + " " + std::to_string(s.uStored));
        Script::Datum* pBlock = edited.FindChild(pszName);
        ASSERT_NE(pBlock, nullptr);
        ASSERT_TRUE(XSUCCEEDED(Script::SetNumber(pBlock, s.pszKey, s.uStored)));
        const int32_t nSlot = HudDefs::GetEquipMapping(s.equip).nPanelSlot;
        ASSERT_GE(nSlot, 0);
        if (std::string(s.pszKey) == "ammo")
            pEditor->IncreaseAmmo(static_cast<uint32_t>(nSlot));
        else
            pEditor->IncreaseDelay(static_cast<uint32_t>(nSlot));
        uint32_t uValue = 0;
        ASSERT_TRUE(XSUCCEEDED(Script::ToNumber(pBlock, s.pszKey, &uValue)));
        EXPECT_EQ(uValue, s.uAfter);
    }
    EXPECT_EQ(pEditor->GetSaveState(), ScreenSchemeHandler::kSaveState_Changed);
    Back(page);
    Finish();
    Gui::Update();
    Back(pEditor->GetScreen());
    Answer(pEditor, "ButtonB");
    Finish();
}

// Every way out of the editor: what is stored, whether the save is asked
// for, what the observers hear (once), and that the invite coda ends where
// it began (checked by the fixture).
TEST_F(SchemeEditor, LeavingSavesOnlyWhatMayBeSavedAndObserversHearOnce)
{
    const uint32_t uUserBefore = SchemeMan::GetNumUserSchemes(m_Owner);
    struct Way
    {
        const char* pszWhat;
        bool bNew;          // CreateNewScheme, else the built-in scheme as a new one
        bool bChange;       // a value is stepped
        const char* pszYes; // the exit prompt's answer (null: no prompt expected)
        int32_t nHeard;     // -1: nothing yet (the editor stays)
        int nSaves;
        uint32_t uStored;
    } const ways[] = {
        {"unchanged", true, false, nullptr, ScreenSchemeHandler::kAction_Cancel, 0, 0},
        {"changed, No", true, true, "ButtonB", ScreenSchemeHandler::kAction_Cancel, 0, 0},
        {"changed, Yes", true, true, "ButtonA", ScreenSchemeHandler::kAction_Accept, 1, 1},
        {"built-in name, Yes", false, true, "ButtonA", -1, 0, 0},
    };
    for (const Way& w : ways)
    {
        SCOPED_TRACE(w.pszWhat);
        SchemeMan::RemoveUserSchemes(m_Owner);
        m_Save.m_nSaves = 0;
        SchemeHeard heard;
        if (w.bNew)
            ScreenSchemeHandler::CreateNewScheme(kRoundType_DeathMatch);
        else
            ScreenSchemeHandler::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0), true);
        const std::string name(ScreenSchemeHandler::GetEditedScheme().GetName());
        ScreenSchemeHandler::AddObserver(&SchemeHeard::On, &heard);
        {
            AssertCatcher asserts;
            ScreenSchemeHandler::AddObserver(&SchemeHeard::On, &heard);
            EXPECT_EQ(asserts.Count(), 1u) << "the same observer twice is refused";
        }
        ScreenSchemeHandler* pEditor = OpenEditor();
        ASSERT_NE(pEditor, nullptr);
        const Gui::GridItem screen(pEditor->GetScreen());
        EXPECT_FALSE(Shown(screen, "DeleteScheme")) << "a new scheme cannot be deleted";
        if (w.bChange)
            ChangeOneValue(pEditor);
        Back(screen);
        if (w.pszYes)
        {
            // Closing the prompt without a choice keeps the changes.
            Answer(pEditor, nullptr);
            EXPECT_EQ(pEditor->GetSaveState(), ScreenSchemeHandler::kSaveState_Changed);
            EXPECT_TRUE(heard.actions.empty());
            Back(screen);
            Answer(pEditor, w.pszYes);
            m_Save.m_bIdle = true;
            Pump(screen, 2);
        }
        Finish();
        if (w.nHeard < 0)
        {
            // Still a built-in scheme's name: warned, nothing saved, the
            // editor stays; answering No then leaves.
            EXPECT_TRUE(pEditor->GetDialog().IsActive());
            EXPECT_EQ(pEditor->GetSaveState(), ScreenSchemeHandler::kSaveState_Changed);
            EXPECT_TRUE(heard.actions.empty());
            Answer(pEditor, "ButtonA");
            Back(screen);
            Answer(pEditor, "ButtonB");
            Finish();
            EXPECT_EQ(heard.actions, std::vector<int32_t>{ScreenSchemeHandler::kAction_Cancel});
        }
        else
        {
            EXPECT_EQ(heard.actions, std::vector<int32_t>{w.nHeard});
            if (w.nHeard == ScreenSchemeHandler::kAction_Accept)
                EXPECT_EQ(heard.names, std::vector<std::string>{name});
            else
                EXPECT_EQ(heard.names, std::vector<std::string>{"<empty>"});
        }
        EXPECT_EQ(m_Save.m_nSaves, w.nSaves);
        EXPECT_EQ(SchemeMan::GetNumUserSchemes(m_Owner), w.uStored);
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenCustomise")) << "the editor has gone";
        EXPECT_EQ(ScreenSchemeHandler::GetObserverCount(), 0u);
        FeClearScreens();
        Gui::Update();
    }
    (void)uUserBefore;
}

// A user scheme is deleted on "Continue" (Cancel keeps it), after the save
// manager has finished; nothing is pressed meanwhile.
TEST_F(SchemeEditor, DeletingRemovesTheUserSchemeOnlyOnContinue)
{
    AddUserScheme(kRoundType_DeathMatch, "Doomed");
    const uint32_t uIndex = SchemeMan::GetNumSchemes(kRoundType_DeathMatch) - 1;
    SchemeHeard heard;
    for (const char* pszAnswer : {"ButtonB", "ButtonA"})
    {
        SCOPED_TRACE(pszAnswer);
        ScreenSchemeHandler::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, uIndex), false);
        ScreenSchemeHandler::AddObserver(&SchemeHeard::On, &heard);
        ScreenSchemeHandler* pEditor = OpenEditor();
        ASSERT_NE(pEditor, nullptr);
        const Gui::GridItem screen(pEditor->GetScreen());
        EXPECT_TRUE(Shown(screen, "DeleteScheme"));
        Press(screen, "DeleteScheme");
        Answer(pEditor, pszAnswer);
        if (std::string(pszAnswer) == "ButtonB")
        {
            EXPECT_EQ(SchemeMan::GetNumUserSchemes(m_Owner), 1u);
            EXPECT_FALSE(pEditor->IsWaiting());
            EXPECT_EQ(m_Save.m_nSaves, 0);
            Back(screen);
            Finish();
            EXPECT_EQ(heard.actions, std::vector<int32_t>{ScreenSchemeHandler::kAction_Cancel});
            heard.actions.clear();
            FeClearScreens();
            Gui::Update();
            continue;
        }
        EXPECT_EQ(SchemeMan::GetNumUserSchemes(m_Owner), 0u);
        EXPECT_TRUE(pEditor->IsSaving());
        // While the save runs, presses and back do nothing.
        Press(screen, "GameOptions");
        Back(screen);
        Pump(screen, 3);
        EXPECT_EQ(pEditor->GetPage(), ScreenSchemeHandler::kPage_None);
        EXPECT_TRUE(heard.actions.empty());
        m_Save.m_bIdle = true;
        Pump(screen);
        Finish();
        EXPECT_EQ(heard.actions, std::vector<int32_t>{ScreenSchemeHandler::kAction_Delete});
        EXPECT_EQ(m_Save.m_nSaves, 1);
    }
}

// Saving or deleting while another save runs waits for it instead of
// asking for a save the save manager would refuse: nothing is stored and
// nothing is pressed until it is idle, and then the store and its save
// happen.
TEST_F(SchemeEditor, ASaveAskedForWhileAnotherRunsWaitsForIt)
{
    AddUserScheme(kRoundType_DeathMatch, "Doomed");
    const uint32_t uOwn = SchemeMan::GetNumSchemes(kRoundType_DeathMatch) - 1;
    struct Way
    {
        bool bDelete;
        uint32_t uStoredAfter;
        int32_t nHeard;
    } const ways[] = {{false, 2, ScreenSchemeHandler::kAction_Accept}, {true, 1, ScreenSchemeHandler::kAction_Delete}};
    for (const Way& w : ways)
    {
        SCOPED_TRACE(w.bDelete ? "delete" : "save");
        SchemeHeard heard;
        if (w.bDelete)
            ScreenSchemeHandler::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, uOwn), false);
        else
            ScreenSchemeHandler::CreateNewScheme(kRoundType_DeathMatch);
        ScreenSchemeHandler::AddObserver(&SchemeHeard::On, &heard);
        ScreenSchemeHandler* pEditor = OpenEditor();
        ASSERT_NE(pEditor, nullptr);
        const Gui::GridItem screen(pEditor->GetScreen());
        const uint32_t uBefore = SchemeMan::GetNumUserSchemes(m_Owner);
        m_Save.m_nSaves = 0;
        if (w.bDelete)
            Press(screen, "DeleteScheme");
        else
        {
            ChangeOneValue(pEditor);
            Back(screen);
        }
        m_Save.m_bIdle = false; // another save runs
        {
            AssertCatcher asserts;
            Answer(pEditor, "ButtonA");
            Pump(screen, 3);
            Press(screen, "GameOptions");
            EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Expressions()[0] : "");
        }
        EXPECT_EQ(SchemeMan::GetNumUserSchemes(m_Owner), uBefore) << "nothing stored yet";
        EXPECT_EQ(m_Save.m_nSaves, 0);
        EXPECT_EQ(pEditor->GetPage(), ScreenSchemeHandler::kPage_None);
        EXPECT_TRUE(pEditor->IsSaving());
        m_Save.m_bIdle = true;
        Pump(screen);
        EXPECT_EQ(SchemeMan::GetNumUserSchemes(m_Owner), w.uStoredAfter);
        EXPECT_EQ(m_Save.m_nSaves, 1);
        EXPECT_TRUE(heard.actions.empty()) << "the editor's own save still runs";
        m_Save.m_bIdle = true;
        Pump(screen);
        Finish();
        Gui::Update();
        EXPECT_EQ(heard.actions, std::vector<int32_t>{w.nHeard});
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenCustomise"));
    }
}

// At 20 user schemes a new scheme warns once, never counts as changed and
// leaves at once without saving.
TEST_F(SchemeEditor, AtTheLimitANewSchemeWarnsOnceAndSavesNothing)
{
    for (int i = 0; i < 20; ++i)
        AddUserScheme(kRoundType_Forts, "Kept " + std::to_string(i));
    ASSERT_EQ(SchemeMan::GetNumUserSchemes(m_Owner), 20u);
    SchemeHeard heard;
    ScreenSchemeHandler::CreateNewScheme(kRoundType_DeathMatch);
    ScreenSchemeHandler::AddObserver(&SchemeHeard::On, &heard);
    ScreenSchemeHandler* pEditor = OpenEditor();
    ASSERT_NE(pEditor, nullptr);
    const Gui::GridItem screen(pEditor->GetScreen());
    EXPECT_FALSE(pEditor->CanSave());
    if (!pEditor->GetDialog().IsActive())
        Settle(screen);
    ASSERT_TRUE(pEditor->GetDialog().IsActive()) << "the limit warning";
    pEditor->GetDialog().Close();
    Settle(screen);
    EXPECT_FALSE(pEditor->GetDialog().IsActive()) << "only once";
    ChangeOneValue(pEditor);
    EXPECT_EQ(pEditor->GetSaveState(), ScreenSchemeHandler::kSaveState_Idle) << "never counts as changed";
    Back(screen);
    Finish();
    EXPECT_EQ(heard.actions, std::vector<int32_t>{ScreenSchemeHandler::kAction_Cancel});
    EXPECT_EQ(m_Save.m_nSaves, 0);
    EXPECT_EQ(SchemeMan::GetNumUserSchemes(m_Owner), 20u);
}
// The customise menu's road to the editor: the game-type menu starts on
// "Deathmatch" for every user; the list's entries lead to a new scheme, a
// built-in scheme edited as a new one, or the user's own; at 20 user
// schemes the built-in entries and "create" only warn. The editor opens
// once the list has gone.
TEST_F(SchemeEditor, TheCustomiseMenuOpensTheEditorOnThePickedScheme)
{
    AddUserScheme(kRoundType_DeathMatch, "Own");
    FeSetBaseScreen(Main(), Gui::Hash("ScreenCustomise"));
    auto* pMenu = dynamic_cast<ScreenCustomiseHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
    ASSERT_NE(pMenu, nullptr);
    // Rows: the three built-in schemes, "create", then "Own".
    struct Pick
    {
        uint32_t uUserSchemes; // of another round type, added first
        int32_t nRow;
        bool bEditor;
        const char* pszName; // the edited scheme's name
        bool bNew;
    } const picks[] = {{0, 3, true, "My Scheme 1", true}, {0, 0, true, nullptr, true},    {0, 4, true, "Own", false},
                       {19, 0, false, nullptr, false},    {19, 3, false, nullptr, false}, {19, 4, true, "Own", false}};
    for (const Pick& p : picks)
    {
        SCOPED_TRACE(std::to_string(p.uUserSchemes) + " row " + std::to_string(p.nRow));
        while (SchemeMan::GetNumUserSchemes(m_Owner) < p.uUserSchemes + 1)
            AddUserScheme(kRoundType_Forts, "Other " + std::to_string(SchemeMan::GetNumUserSchemes(m_Owner)));
        Press(pMenu->GetScreen(), "EditScheme");
        Finish();
        const Gui::GridItem menu(pMenu->GetSubMenu());
        ASSERT_TRUE(menu.IsValid());
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenSchemeGameMode"));
        Gui::ListItem list(menu.Get());
        const Gui::BaseItemImpl* pDeathmatch = menu->FindItem("Deathmatch");
        for (uint32_t u = 0; u < ScreenCustomiseHandler::kNumGuiUsers; ++u)
            EXPECT_EQ(list->GetSelectedIndex(u), list->GetSelectedIndex(0)) << u;
        EXPECT_EQ(list->GetSelectedIndex(0), list->IndexOf(pDeathmatch));
        Press(menu, "Deathmatch");
        ASSERT_NE(pMenu->GetPickList(), nullptr);
        ASSERT_NE(pMenu->GetPickList()->GetImpl(), nullptr);
        Finish();
        pMenu->GetPickList()->GetImpl()->Pick(p.nRow, FePickList::kButtonLeft);
        EXPECT_EQ(pMenu->GetPickList(), nullptr);
        EXPECT_EQ(pMenu->GetDialog().IsActive(), !p.bEditor) << "the create warning";
        if (p.bEditor)
        {
            // Not while the list is still on top.
            Pump(menu);
            EXPECT_NE(FeGetTopScreenName(), Gui::Hash("ScreenScheme"));
            Finish();
            Gui::Update();
            Pump(menu);
            Finish();
            EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenScheme"));
            EXPECT_FALSE(pMenu->IsGoingToEditor());
            EXPECT_EQ(ScreenSchemeHandler::IsNewScheme(), p.bNew);
            if (p.pszName)
                EXPECT_EQ(std::string(ScreenSchemeHandler::GetEditedScheme().GetName()), p.pszName);
            else
                EXPECT_TRUE(SchemeMan::IsBuiltInSchemeName(ScreenSchemeHandler::GetEditedScheme().GetName()));
            auto* pEditor = dynamic_cast<ScreenSchemeHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
            ASSERT_NE(pEditor, nullptr);
            if (pEditor->GetDialog().IsActive())
                pEditor->GetDialog().Close();
            Back(pEditor->GetScreen());
            Finish();
            Gui::Update();
        }
        else
        {
            pMenu->GetDialog().Close();
            Finish();
            Gui::Update();
        }
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenSchemeGameMode"));
        Back(menu);
        Finish();
        Gui::Update();
        EXPECT_FALSE(pMenu->GetSubMenu().IsValid());
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenCustomise"));
    }
}
// The versus set-up's scheme list creates a scheme in the editor and plays
// what was saved; its edit entry opens the user's scheme, and leaving that
// unchanged keeps the set-up's scheme.
TEST_F(SchemeEditor, TheVersusSetUpPlaysTheSchemeSavedInTheEditor)
{
    UserMatchParameters::ClearTeams();
    UserMatchParameters::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0));
    FeSetBaseScreen(Main(), Gui::Hash("ScreenVersusDeathMatch"));
    auto* pSetup = dynamic_cast<ScreenVsGameSetupHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
    ASSERT_NE(pSetup, nullptr);
    const Gui::GridItem setup(pSetup->GetScreen());
    // Rows: the three built-in schemes, "create", then the user's.
    struct Visit
    {
        int32_t nRow;
        int32_t nButton;
        bool bChange;
        const char* pszPlayed;
    } const visits[] = {{3, FePickList::kButtonLeft, true, "My Scheme 1"},
                        {4, FePickList::kButtonRight, false, "My Scheme 1"}};
    for (const Visit& v : visits)
    {
        SCOPED_TRACE(v.nRow);
        Press(setup, "Scheme");
        ASSERT_NE(pSetup->GetPickList(), nullptr);
        ASSERT_NE(pSetup->GetPickList()->GetImpl(), nullptr);
        Finish();
        pSetup->GetPickList()->GetImpl()->Pick(v.nRow, v.nButton);
        EXPECT_EQ(ScreenSchemeHandler::GetObserverCount(), 1u);
        EXPECT_EQ(ScreenSchemeHandler::IsNewScheme(), v.nButton == FePickList::kButtonLeft);
        Pump(setup);
        EXPECT_NE(FeGetTopScreenName(), Gui::Hash("ScreenScheme")) << "not while the list is on top";
        Finish();
        Gui::Update();
        Pump(setup);
        Finish();
        ASSERT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenScheme"));
        auto* pEditor = dynamic_cast<ScreenSchemeHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
        ASSERT_NE(pEditor, nullptr);
        if (v.bChange)
        {
            ChangeOneValue(pEditor);
            Back(pEditor->GetScreen());
            Answer(pEditor, "ButtonA");
            m_Save.m_bIdle = true;
            Pump(pEditor->GetScreen(), 2);
        }
        else
            Back(pEditor->GetScreen());
        Finish();
        Gui::Update();
        EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenVersusDeathMatch"));
        EXPECT_EQ(std::string(UserMatchParameters::GetScheme().GetName()), v.pszPlayed);
        EXPECT_EQ(SchemeMan::GetNumUserSchemes(m_Owner), 1u);
    }
    FeClearScreens();
    Gui::Update();
    UserMatchParameters::ClearTeams();
    UserMatchParameters::ClearScheme();
}
// A typed name is refused and asked again when it is no valid name or
// another scheme's; an empty text and the scheme's own name change
// nothing; a new name marks the scheme changed. An unrenamed copy of a
// built-in scheme is saved once it has a name of its own.
TEST_F(SchemeRename, RefusedNamesAreAskedAgainAndTheOwnNameChangesNothing)
{
    AddUserScheme(kRoundType_Forts, "Taken");
    ScreenSchemeHandler::SetScheme(SchemeMan::GetScheme(kRoundType_DeathMatch, 0), true);
    const std::string builtIn(ScreenSchemeHandler::GetEditedScheme().GetName());
    ASSERT_EQ(builtIn, "Scheme.Deathmatch.Beginner");
    ScreenSchemeHandler* pEditor = OpenEditor();
    ASSERT_NE(pEditor, nullptr);
    const Gui::GridItem screen(pEditor->GetScreen());
    EXPECT_EQ(TextOf(screen, "TextSchemeName"), "Easy Going") << "a built-in name is shown translated";
    struct Case
    {
        std::string text;
        bool bRefused;
        ScreenSchemeHandler::eSaveState state;
        std::string nameAfter, shown;
    } const cases[] = {
        {"", false, ScreenSchemeHandler::kSaveState_Idle, builtIn, "Easy Going"},
        {"Easy Going", false, ScreenSchemeHandler::kSaveState_Idle, builtIn, "Easy Going"},
        {" lead", true, ScreenSchemeHandler::kSaveState_Changed, builtIn, "Easy Going"},
        {"Bad\xC3\x28", true, ScreenSchemeHandler::kSaveState_Changed, builtIn, "Easy Going"},
        {"Taken", true, ScreenSchemeHandler::kSaveState_Changed, builtIn, "Easy Going"},
        {"Fresh", false, ScreenSchemeHandler::kSaveState_Changed, "Fresh", "Fresh"},
        {"Fresh", false, ScreenSchemeHandler::kSaveState_Changed, "Fresh", "Fresh"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("[" + c.text + "]");
        Press(screen, "EditName");
        Pump(screen);
        ASSERT_TRUE(KeyboardOpened());
        Type(c.text);
        Pump(screen);
        EXPECT_EQ(pEditor->GetDialog().IsActive(), c.bRefused);
        if (c.bRefused)
        {
            Press(Gui::GridItem(pEditor->GetDialog().GetItem()), "ButtonA");
            Pump(screen);
            EXPECT_TRUE(KeyboardOpened()) << "opened again";
            Type("");
            Pump(screen);
        }
        EXPECT_FALSE(pEditor->IsWaiting());
        EXPECT_EQ(pEditor->GetSaveState(), c.state);
        EXPECT_EQ(std::string(ScreenSchemeHandler::GetEditedScheme().GetName()), c.nameAfter);
        EXPECT_EQ(TextOf(screen, "TextSchemeName"), c.shown);
        if (c.text == "Easy Going")
        {
            // Saving under the built-in name is still refused.
            ChangeOneValue(pEditor);
            Back(screen);
            Answer(pEditor, "ButtonA");
            EXPECT_TRUE(pEditor->GetDialog().IsActive()) << "the default-name warning";
            EXPECT_EQ(m_Save.m_nSaves, 0);
            Answer(pEditor, "ButtonA");
            // The change stays; the rows after this one see it.
            ASSERT_EQ(pEditor->GetSaveState(), ScreenSchemeHandler::kSaveState_Changed);
        }
    }
    // Renamed, the copy is saved as a new user scheme.
    Back(screen);
    Answer(pEditor, "ButtonA");
    m_Save.m_bIdle = true;
    Pump(screen, 2);
    Finish();
    EXPECT_EQ(SchemeMan::GetNumUserSchemes(m_Owner), 2u);
    EXPECT_TRUE(SchemeMan::IsSchemeNameUsed("Fresh"));
    EXPECT_TRUE(SchemeMan::IsBuiltInSchemeName(builtIn.c_str())) << "the built-in scheme stays";
}
#endif

// How to play's weapon panel, on the layout and the equipment list: an
// enabled item's button shows its icon without ammunition or delay, the
// switched-off mole's button stays empty; highlighting an enabled item shows
// its name and description, the mole shows neither. The girder, which is a
// physics object too, still reads as enabled, with no report from the
// equipment check.
TEST_F(SchemeEditor, TheHowToPlayWeaponPanelShowsEnabledItemsAndDescribesTheHighlightedOne)
{
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/physics/", "objectlibrary.txt");
    AssertCatcher reports;
    EXPECT_TRUE(EquipEnum::IsEquipEnabled("Girder"));
    FeSetBaseScreen(Main(), Gui::Hash("ScreenHelpAndOptions"));
    FeBaseScreenHandler* pPanel = FeGotoScreen(Gui::Hash("ScreenHTPWeaponPanel"), 0.0f, m_uUser);
    Finish();
    ASSERT_NE(dynamic_cast<ScreenHTPWeaponPanelHandler*>(pPanel), nullptr);
    const Gui::GridItem screen(pPanel->GetScreen());
    const auto button = [&](int32_t EquipID) {
        char szButton[32];
        std::snprintf(szButton, sizeof(szButton), "WeaponButton%02d",
                      static_cast<int>(HudDefs::GetEquipMapping(EquipID).nPanelSlot));
        return Gui::Cast<GadgetButton>(screen.FindItem(szButton).Get());
    };
    const auto shown = [&](const Gui::BaseItemImpl* pItem) {
        return pItem && (pItem->GetFlags() & Gui::kBaseFlag_Visible) != 0;
    };
    for (int32_t EquipID : {kEquip_Bazooka, kEquip_Girder, kEquip_Mole})
    {
        SCOPED_TRACE(EquipEnum::GetEquipName(EquipID));
        GadgetButton* pButton = button(EquipID);
        ASSERT_NE(pButton, nullptr);
        const bool bEnabled = EquipID != kEquip_Mole;
        EXPECT_EQ(pButton->GetGadget(), static_cast<uint32_t>(EquipID));
        EXPECT_EQ(pButton->GetViewMode(), bEnabled ? 4 : 0);
        EXPECT_EQ(shown(pButton->FindChild(Gui::Hash("BoxItem"))), bEnabled);
        EXPECT_FALSE(shown(pButton->FindChild(Gui::Hash("TextAmmo"))));
        EXPECT_FALSE(shown(pButton->FindChild(Gui::Hash("TextDelay"))));
        EXPECT_EQ(pButton->GetIconState(), bEnabled ? 1 : 0);

        Gui::SetUserFocus(static_cast<int32_t>(m_uUser), pButton);
        EXPECT_EQ(shown(screen.FindItem("TextWeaponName").Get()), bEnabled);
        EXPECT_EQ(shown(screen.FindItem("TextItemDescription").Get()), bEnabled);
    }
    EXPECT_EQ(ScreenHTPWeaponPanelHandler::GetDescriptionKey(kEquip_Bazooka), "Gui.HowToPlay.WeaponsBazooka");
    EXPECT_EQ(ScreenHTPWeaponPanelHandler::GetDescriptionKey(kEquip_Max), "Gui.HowToPlay.Weapons[unknown equip]");
    // Back leaves the panel.
    Back(screen);
    Finish();
    EXPECT_EQ(FeGetTopScreenName(), Gui::Hash("ScreenHelpAndOptions"));
    // (The fixture's front end has no scenery to show: its reports aside.)
    EXPECT_FALSE(reports.Saw("EquipChecks")) << ::testing::PrintToString(reports.Reports());
}

// A player may quit while the customise menu's scheme list is open: the
// front end empties its screen stack first, and the list let go after it
// has no entry left to take off.
TEST_F(SchemeEditor, TheFrontEndClearedWithTheSchemeListOpenReportsNothing)
{
    FeSetBaseScreen(Main(), Gui::Hash("ScreenCustomise"));
    auto* pMenu = dynamic_cast<ScreenCustomiseHandler*>(FeGetScreenHandler(FeGetStackDepth() - 1));
    ASSERT_NE(pMenu, nullptr);
    Press(pMenu->GetScreen(), "EditScheme");
    Finish();
    const Gui::GridItem menu(pMenu->GetSubMenu());
    ASSERT_TRUE(menu.IsValid());
    Press(menu, "Deathmatch");
    ASSERT_NE(pMenu->GetPickList(), nullptr);
    Finish();
    AssertCatcher reports;
    FeClearScreens();
    Gui::Update();
    Gui::Update();
    EXPECT_EQ(reports.Count(), 0u) << (reports.Count() ? reports.Reports()[0] : std::string());
    EXPECT_EQ(FeGetStackDepth(), 0);
}
