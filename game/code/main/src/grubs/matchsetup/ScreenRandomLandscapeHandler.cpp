#include "grubs/matchsetup/ScreenRandomLandscapeHandler.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "analytics/XAnalyticsManager.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/InputScript.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/LandscapeEditor/PreviewLandPage.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/Match/MatchLandRounds.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/Platform/Platform.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"
#include "grubs/matchsetup/StableScreens.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Timer.h"
#include "xbase/XtsVector.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_Left = 21;
constexpr int32_t kEvent_Right = 22;

struct MenuItem
{
    const char* pszName;
    uint32_t uSubMenu;
    bool bNavUpTarget;
    bool bClosesSubMenus;
};
// The screen's menu items by sub-menu; the last row ends the table.
const MenuItem c_MenuItems[] = {
    {"LandscapeButton", 0, true, false},  {"ObjectsButton", 0, true, false},   {"SaveButton", 0, true, false},
    {"LoadButton", 0, true, false},       {"RegenButton", 0, true, false},     {"Continue", 0, false, true},
    {"L_TuneButton", 0, true, false},     {"L_ThemeButton", 0, true, false},   {"L_TemplateButton", 0, true, false},
    {"Th_Group", 1, false, false},        {"Th_ArrowUp", 1, false, false},     {"Th_ArrowDown", 1, false, false},
    {"Th_ScrollBox", 1, false, false},    {"T_Group", 2, false, false},        {"T_Island1Button", 2, false, false},
    {"T_Island2Button", 2, false, false}, {"T_Cavern1Button", 2, false, false}, {"T_Cavern2Button", 2, false, false},
    {"O_Group", 3, false, false},         {"O_BarrelsButton", 3, false, false}, {"O_MinesButton", 3, false, false},
    {"O_PhysicsButton", 3, false, false}, {"O_WaterButton", 3, false, false},  {"LAST", 4, false, false},
};

struct MaskRow
{
    const char* pszDatum;
    const char* pszButton;
};
const MaskRow c_Masks[] = {{"SingleIsland", "T_Island1Button"},
                           {"DoubleIsland", "T_Island2Button"},
                           {"WideCavern", "T_Cavern1Button"},
                           {"ThreeBarCavern", "T_Cavern2Button"}};
constexpr const char* c_pszMaskFile = "scripts:/scripts/masks/Masks.txt";
// 0 until read.
uint32_t c_auMaskVariants[4] = {};

// The quantity images of the object buttons, by quantity.
const char* const c_apszQuantity[4] = {"None", "Few", "Some", "Lots"};
const char* const c_apszImageQuantity[4] = {"None", "Few", "Some", "Many"};

bool IsCavernType(uint32_t uMaskType) { return uMaskType == 2 || uMaskType == 3; }

const char* SubMenuOpener(uint32_t uSubMenu)
{
    switch (uSubMenu)
    {
    case 1:
        return "L_ThemeButton";
    case 2:
        return "L_TemplateButton";
    case 3:
        return "ObjectsButton";
    default:
        return nullptr;
    }
}

// The byte value of a quantity in a scheme value map (0 outside the map).
uint8_t MapValue(const ValueMap<uint8_t>* pMap, uint32_t uEntry)
{
    if (!pMap || !QOR_CHECK(uEntry < pMap->GetNumEntries(), "Entry < m_Entries"))
        return 0;
    return pMap->GetValue(uEntry);
}
} // namespace

namespace
{
ScreenRandomLandscapeHandler::Links g_DefaultLinks;
ScreenRandomLandscapeHandler::Links* g_pLinks = &g_DefaultLinks;

bool IsActive(const NetSession& session)
{
    const XPlatform::Result uResult = session.GetResult();
    return uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running;
}
} // namespace

std::shared_ptr<const NetSession> ScreenRandomLandscapeHandler::Links::GetSession()
{
    const XPlatform::Confab confab = Platform::GetConfab();
    return confab.IsValid() ? std::make_shared<ConfabNetSession>(confab) : nullptr;
}

uint32_t ScreenRandomLandscapeHandler::Links::Now()
{
    return QorGetMilliseconds();
}

bool ScreenRandomLandscapeHandler::Links::IsGameEnding()
{
    const GameState* pState = GameState::GetInstance();
    return pState && pState->GetGoal() == kGameState_Exit;
}

void ScreenRandomLandscapeHandler::SetLinks(Links* pLinks)
{
    g_pLinks = pLinks ? pLinks : &g_DefaultLinks;
}

ScreenRandomLandscapeHandler::ObserverFunc ScreenRandomLandscapeHandler::c_CallbackFunc = nullptr;
void* ScreenRandomLandscapeHandler::c_ObserverContext = nullptr;
bool ScreenRandomLandscapeHandler::c_bAbort = false;
ScreenRandomLandscapeHandler* ScreenRandomLandscapeHandler::c_pOpen = nullptr;

ScreenRandomLandscapeHandler::ScreenRandomLandscapeHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenRandomLandscapeHandler::OnItemEvent);
    // No entered event reaches a screen off the stack: the main player's GUI
    // user is the screen's.
    const int32_t nUser = UserMan::MapUserToGui(UserMan::GetMainPeep());
    m_GuiUser = nUser < 0 || nUser >= static_cast<int32_t>(kNumGuiUsers) ? 0 : nUser;
    if (m_Screen.IsValid())
        m_Screen->SetUserMask(1u << static_cast<uint32_t>(m_GuiUser));
    c_bAbort = false;
    c_pOpen = this;
    OnEnter();
}

namespace
{
// The chooser's outcome in the match log, as the values of one key: 1 and
// the live round's fields the commit sets, or 0 and whether the player
// backed out. A view reads them back in the step the screen closed in and
// opens no screen: the choice was made on it, outside the players'
// channels.
//
// A round played on a user landscape starts with 2 instead, and after the
// fields names the file and its CRC-32 (the length of the name in bytes,
// the bytes four to a word, little-endian, then the CRC): the file itself
// is far larger than the log may grow, and it stays in the player's
// folder, so the view reads it from there and refuses one that changed.
// Logs written before this carry only 0 or 1 and read as they did.
constexpr uint32_t kOutcome_None = 0;
constexpr uint32_t kOutcome_Generated = 1;
constexpr uint32_t kOutcome_UserLandscape = 2;
// The most bytes a user landscape's name takes: the load list's characters,
// at most four bytes each.
constexpr uint32_t kMaxLoggedNameBytes = 4 * FeLoadSaveList::kMaxNameLength;
//
// Visits the commit's fields in their log order; the counts are clamped as
// the commit clamps them, so a damaged log never reaches past the arrays.
template <typename Visit>
bool VisitCommittedFields(LandRoundRecord& r, Visit visit)
{
    bool bOk = visit(r.uSeed) && visit(r.uLandType) && visit(r.uMaskVariant) && visit(r.uTheme) && visit(r.uForts);
    for (uint8_t& rOption : r.auOption)
        bOk = bOk && visit(rOption);
    bOk = bOk && visit(r.uSolidOutside) && visit(r.uNumTeams);
    r.uNumTeams = std::min(r.uNumTeams, LandRoundRecord::kMaxTeams);
    for (uint32_t t = 0; bOk && t < r.uNumTeams; ++t)
    {
        bOk = visit(r.auNumGrubs[t]);
        r.auNumGrubs[t] = std::min(r.auNumGrubs[t], LandRoundRecord::kMaxGrubs);
        for (uint32_t g = 0; bOk && g < r.auNumGrubs[t]; ++g)
            bOk = visit(r.auPlacement[t][g]) && visit(r.abHasPosition[t][g]) && visit(r.aPositions[t][g].x) &&
                  visit(r.aPositions[t][g].y);
    }
    return bOk && visit(r.uMines) && visit(r.uBarrels) && visit(r.uPhysicsObjects) && visit(r.uMagnets) &&
           visit(r.uWaterOn);
}

// pLand: the user landscape the commit plays on (null for generated land),
// strName its name in the player's folder (empty when it came from
// elsewhere: the view then refuses it).
void LogChooserOutcome(const LandRoundRecord* pCommitted, bool bBackedOut, const UserLandscapeFile* pLand,
                       const std::string& strName)
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    if (!pReplay || !pReplay->IsLoggingMatch())
        return;
    const auto write = [pReplay](uint32_t uWord) { pReplay->WriteValue(ReplayMan::kValue_LandChoice, uWord); };
    write(!pCommitted ? kOutcome_None : pLand ? kOutcome_UserLandscape : kOutcome_Generated);
    if (!pCommitted)
    {
        write(bBackedOut ? 1 : 0);
        return;
    }
    LandRoundRecord copy = *pCommitted;
    VisitCommittedFields(copy, [&](auto& rField) {
        using Field = std::remove_reference_t<decltype(rField)>;
        uint32_t uWord = 0;
        if constexpr (std::is_same_v<Field, float>)
            std::memcpy(&uWord, &rField, sizeof(uWord));
        else
            uWord = static_cast<uint32_t>(rField);
        write(uWord);
        return true;
    });
    if (!pLand)
        return;
    // A name the load list would not give is logged empty: the view then
    // backs out rather than look for it.
    const std::string strLogged =
        strName.size() <= kMaxLoggedNameBytes && FeLoadSaveList::IsAcceptableName(strName.c_str()) ? strName : "";
    write(static_cast<uint32_t>(strLogged.size()));
    for (size_t i = 0; i < strLogged.size(); i += 4)
    {
        uint32_t uWord = 0;
        for (size_t b = 0; b < 4 && i + b < strLogged.size(); ++b)
            uWord |= static_cast<uint32_t>(static_cast<uint8_t>(strLogged[i + b])) << (8 * b);
        write(uWord);
    }
    write(pLand->GetFileCrc());
}

// A view's chooser round: the outcome is read once its step has come, then
// the committed land is generated as the screen generated it, and only once
// the generator is done is a user landscape's land painted over it.
struct ViewedChooser
{
    bool bWaiting = false;
    bool bBackedOut = false;
    bool bBuilding = false;
    bool bUserLandscape = false;
};
ViewedChooser g_ViewedChooser;
// The committed description the view generates from: the generator keeps a
// pointer to it over the steps it runs in.
PreviewLandData g_ViewedGeneratedLand;
// The user landscape to paint once the generated land stands.
std::unique_ptr<UserLandscapeFile> g_pViewedFile;
// A viewed round's user landscape as the screen's preview held it: its
// placed objects are where the round's object placement reads them (it
// outlives the step the outcome is read in, unlike a screen's preview).
PreviewLandData g_ViewedLand;

// The user landscape a logged outcome names, loaded from the player's folder
// and kept to be applied as the screen's load applies it. False (logged)
// when the name or CRC does not read, or the file is gone, refused or no
// longer the one the match was played on: the view must not play on other land.
template <typename Read>
bool ApplyViewedUserLandscape(Read read, const LandRoundRecord& rLive)
{
    uint32_t uLength = 0;
    if (!read(&uLength) || uLength == 0 || uLength > kMaxLoggedNameBytes)
    {
        QorPrintf("Landscape chooser: the viewed match's user landscape has no name the log can give; the view backs "
                  "out\n");
        return false;
    }
    std::string strName;
    for (uint32_t i = 0; i < uLength; i += 4)
    {
        uint32_t uWord = 0;
        if (!read(&uWord))
        {
            QorPrintf("Landscape chooser: the viewed match's user landscape name is cut short; the view backs out\n");
            return false;
        }
        for (uint32_t b = 0; b < 4 && i + b < uLength; ++b)
            strName.push_back(static_cast<char>((uWord >> (8 * b)) & 0xFFu));
    }
    uint32_t uCrc = 0;
    // A zero byte would cut the name short of what the log says.
    if (!read(&uCrc) || strName.find('\0') != std::string::npos ||
        !FeLoadSaveList::IsAcceptableName(strName.c_str()))
    {
        QorPrintf("Landscape chooser: the viewed match's user landscape name does not read; the view backs out\n");
        return false;
    }
    auto pFile = std::make_unique<UserLandscapeFile>();
    UserLandscapeFile& file = *pFile;
    if (!file.Load(UserLandscapeFile::MakePath(strName).c_str()))
    {
        QorPrintf("Landscape chooser: the viewed match's user landscape \"%s\" does not load; the view backs out\n",
                  strName.c_str());
        return false;
    }
    if (file.GetFileCrc() != uCrc)
    {
        QorPrintf("Landscape chooser: the viewed match's user landscape \"%s\" has changed since the match "
                  "(CRC-32 %08x, played on %08x); the view backs out\n",
                  strName.c_str(), file.GetFileCrc(), uCrc);
        return false;
    }
    // The preview the screen's load made, with the quantities the commit
    // took from it.
    g_ViewedLand = PreviewLandData();
    file.FillPreview(&g_ViewedLand);
    g_ViewedLand.SetSeed(rLive.uSeed);
    g_ViewedLand.SetLandType(rLive.uLandType);
    g_ViewedLand.SetSolidOutside(rLive.uSolidOutside != 0);
    g_ViewedLand.SetHasPlacedObjects(true);
    g_ViewedLand.SetMinesQuantity(LandQuantityFromValue(LandObjectKind::Mines, rLive.uMines));
    g_ViewedLand.SetBarrelsQuantity(LandQuantityFromValue(LandObjectKind::Barrels, rLive.uBarrels));
    g_ViewedLand.SetPhysicsObjectsQuantity(
        LandQuantityFromValue(LandObjectKind::PhysicsObjects, rLive.uPhysicsObjects));
    g_ViewedLand.SetMagnetsQuantity(LandQuantityFromValue(LandObjectKind::Magnets, rLive.uMagnets));
    // Its land is painted once the generated land under it stands.
    g_pViewedFile = std::move(pFile);
    QorPrintf("Landscape chooser: the view plays on user landscape \"%s\" (CRC-32 %08x)\n", strName.c_str(), uCrc);
    return true;
}

bool IsViewingReplay()
{
    const ReplayMan* pReplay = ReplayMan::GetInstance();
    return pReplay && pReplay->IsViewing();
}

// True once the logged outcome has been read (and a commit applied to the
// live round, as the screen's commit applies it).
bool ReadChooserOutcome()
{
    ReplayMan* pReplay = ReplayMan::GetInstance();
    uint32_t uWord = 0;
    const auto read = [&]() { return pReplay && pReplay->ReadValue(ReplayMan::kValue_LandChoice, &uWord); };
    if (!read())
        return false;
    if (uWord == 0)
    {
        // Nothing committed; the second word says whether the player backed
        // out (one that does not read counts as backing out).
        g_ViewedChooser.bBackedOut = !read() || uWord != 0;
        return true;
    }
    if (uWord != kOutcome_Generated && uWord != kOutcome_UserLandscape)
    {
        // A damaged outcome: the view backs out there.
        g_ViewedChooser.bBackedOut = true;
        return true;
    }
    const bool bUserLandscape = uWord == kOutcome_UserLandscape;
    LandRoundSource& rSource = LandRounds::Get();
    LandRoundRecord live = rSource.GetLiveRound();
    const LandRoundRecord& rCurrent = rSource.GetCurrentRound();
    const bool bRead = VisitCommittedFields(live, [&](auto& rField) {
        using Field = std::remove_reference_t<decltype(rField)>;
        if (!read())
            return false;
        if constexpr (std::is_same_v<Field, float>)
            std::memcpy(&rField, &uWord, sizeof(uWord));
        else if constexpr (std::is_same_v<Field, bool>)
        {
            if (uWord > 1)
                return false;
            rField = uWord != 0;
        }
        else
        {
            if (uWord > std::numeric_limits<Field>::max())
                return false;
            rField = static_cast<Field>(uWord);
        }
        return true;
    });
    if (!bRead)
    {
        QorPrintf("Landscape chooser: the viewed match's choice does not read\n");
        g_ViewedChooser.bBackedOut = true;
        return true;
    }
    // The land comes first: a view that cannot have it changes nothing.
    const auto readWord = [&](uint32_t* pWord) {
        if (!read())
            return false;
        *pWord = uWord;
        return true;
    };
    if (bUserLandscape && !ApplyViewedUserLandscape(readWord, live))
    {
        g_ViewedChooser.bBackedOut = true;
        return true;
    }
    // What the commit takes from the round itself, the view's round holds.
    live.strLandscapeName = rCurrent.strLandscapeName;
    live.fSetting = rCurrent.fSetting;
    live.uIndestructible = rCurrent.uIndestructible;
    rSource.GetLiveRound() = live;
    if (MatchSpec::GetCurrentRoundIndex() >= 0)
        MatchSpec::StoreLandLiveRound();
    // The land the screen's generator made: the committed description,
    // generated as the screen generates its preview.
    g_ViewedGeneratedLand = PreviewLandData();
    g_ViewedGeneratedLand.SetFromRound(live);
    LandGen::CreateLandscape(&g_ViewedGeneratedLand, true, 0.0f, -40.0f, -25.0f);
    g_ViewedChooser.bBuilding = true;
    g_ViewedChooser.bUserLandscape = bUserLandscape;
    return true;
}

// Once the generator is done, the viewed round's land stands: a user
// landscape painted over the generated land, the round's description its own.
void FinishViewedLand()
{
    if (RandomLandscape::IsGeneratorBusy())
        return;
    g_ViewedChooser.bBuilding = false;
    if (g_pViewedFile)
    {
        if (BaseLandscape* pLand = BaseLandscape::GetInstance())
            g_pViewedFile->ApplyToLandscape(*pLand);
        g_pViewedFile.reset();
    }
    g_LandData = &g_LandGenData;
    // The objects the file placed stay where the screen's preview kept
    // them for the round's placement.
    g_pPlacementLandData = g_ViewedChooser.bUserLandscape ? static_cast<const LandData*>(&g_ViewedLand) : g_LandData;
}
} // namespace

ScreenRandomLandscapeHandler::~ScreenRandomLandscapeHandler()
{
    if (!c_bAbort && !m_bAbandoned)
    {
        CommitLandscape();
        LogChooserOutcome(&LandRounds::Get().GetLiveRound(), false,
                          m_GeneratedLand.IsLoadedLandscape() ? &m_UserLandscape : nullptr, m_strUserLandscapeName);
    }
    else
        LogChooserOutcome(nullptr, c_bAbort, nullptr, std::string());
    // The generator and the object placement may still point at the
    // previews, which die with the screen: an abandoned screen leaves them
    // the round's own description too.
    if (g_LandData == &m_GeneratedLand || g_LandData == &m_EditLand)
        g_LandData = &g_LandGenData;
    if (g_pPlacementLandData == &m_GeneratedLand || g_pPlacementLandData == &m_EditLand)
        g_pPlacementLandData = &g_LandGenData;
    c_CallbackFunc = nullptr;
    c_ObserverContext = nullptr;
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    if (m_FileList.IsOpen())
        m_FileList.Close();
    if (c_pOpen == this)
    {
        c_pOpen = nullptr;
        InputScript::HoldMatchFeed(false);
    }
    if (m_Session)
        m_Session->SetRoam(true);
}

FeBaseScreenHandler* ScreenRandomLandscapeHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                          const FeScreenArgument&)
{
    return new ScreenRandomLandscapeHandler(parent, screenId);
}

ScreenRandomLandscapeHandler* ScreenRandomLandscapeHandler::Open()
{
    if (!Gui::IsInitialised())
        return nullptr;
    FeBaseScreenHandler* pHandler =
        FeCreateScreenHandler(Gui::Object(Gui::GetMainItem().Get()), Gui::Hash("ScreenRandomLandscapeGenerator"));
    auto* pChooser = dynamic_cast<ScreenRandomLandscapeHandler*>(pHandler);
    if (!pChooser || !pChooser->GetScreen().IsValid())
    {
        // A plain handler or none: nothing to wait for.
        delete pHandler;
        return nullptr;
    }
    // A run's front-end script walks the chooser, and its match's script
    // counts from the round's play.
    InputScript::HoldMatchFeed(true);
    return pChooser;
}

Gui::BaseItemImpl* ScreenRandomLandscapeHandler::Find(const char* pszName) const
{
    return m_Screen.IsValid() ? m_Screen->FindItem(pszName) : nullptr;
}

void ScreenRandomLandscapeHandler::SetObserver(ObserverFunc pfnObserver, void* pContext)
{
    QOR_CHECK(c_CallbackFunc == nullptr || pfnObserver == nullptr, "(c_CallbackFunc == 0) || (ObserverFunc == 0)");
    c_CallbackFunc = pfnObserver;
    c_ObserverContext = pContext;
}

bool ScreenRandomLandscapeHandler::IsGenerating()
{
    return RandomLandscape::IsGeneratorBusy();
}

void ScreenRandomLandscapeHandler::OnEnter()
{
    m_ChooseDeadline = kNoDeadline;
    m_bLandscapeChosen = false;
    // The theme entries show the themes' names: the data root ships no
    // front-end resources of the themes to load here.
    // In an online session only its host chooses, within 90 seconds; the
    // session stays put meanwhile.
    m_bIsHost = true;
    m_Session = g_pLinks->GetSession();
    const bool bOnline = m_Session && IsActive(*m_Session);
    if (bOnline)
    {
        m_bIsHost = m_Session->IsMaster();
        m_Session->SetRoam(false);
        if (m_bIsHost)
            m_ChooseDeadline = g_pLinks->Now() + kChooseMilliseconds;
    }
    // A loaded landscape's land travels with the host's pages, so the host
    // may load one; a member's menu is hidden and edits nothing.
    m_bOnline = bOnline;
    if (m_Screen.IsValid() && m_bIsHost)
    {
        if (Gui::BaseItemImpl* pLoad = Find("LoadButton"))
            pLoad->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
        const Gui::FormItem form(static_cast<Gui::FormItemImpl*>(m_Screen.Get()));
        form.SetNavRight(Gui::Hash("ObjectsButton"), Gui::Hash("LoadButton"));
        form.SetNavLeft(Gui::Hash("L_TuneButton"), Gui::Hash("LoadButton"));
        form.SetNavLeft(Gui::Hash("LoadButton"), Gui::Hash("ObjectsButton"));
        form.SetNavRight(Gui::Hash("LoadButton"), Gui::Hash("L_TuneButton"));
        form.SetNavDown(Gui::Hash("LoadButton"), Gui::Hash("Continue"));
    }
    else if (m_Screen.IsValid())
    {
        if (Gui::BaseItemImpl* pLoad = Find("LoadButton"))
            pLoad->ModifyFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable, 0);
        // Navigation steps over the list's button.
        const Gui::FormItem form(static_cast<Gui::FormItemImpl*>(m_Screen.Get()));
        form.SetNavRight(Gui::Hash("ObjectsButton"), Gui::Hash("L_TuneButton"));
        form.SetNavLeft(Gui::Hash("L_TuneButton"), Gui::Hash("ObjectsButton"));
    }
    m_bLoadPending = false;
    m_bLandChanged = false;
    if (m_Screen.IsValid())
        for (uint32_t u = 0; u < kNumGuiUsers; ++u)
            Gui::ListItem(m_Screen.Get()).SetSelectedItem(u, Find("RegenButton"));
    ClearPlacedObjects();
    BuildThemeList();
    StableScreens::SetChildActive(m_Screen, "Continue", false);
    if (MatchSpec::GetCurrentRoundIndex() > 0)
        StableScreens::SetChildActive(m_Screen, "Back", false);

    m_bChangePending = false;
    m_ObjectChangedMask = 0;
    m_GeneratedLand.SetFromRound();
    // The round's template may lie outside the mask table (a damaged match
    // file): it is generated as the single island, so shown as one.
    if (m_GeneratedLand.GetLandType() >= kMaskType_Count)
        m_GeneratedLand.SetLandType(kMaskType_SingleIsland);
    m_GeneratedLand.SetSolidOutside(IsCavernType(m_GeneratedLand.GetLandType()));
    m_EditLand = m_GeneratedLand;
    LandGen::CreateLandscape(&m_GeneratedLand, true, 0.0f, -40.0f, -25.0f);
    m_uTotalMaskVariants = CountMaskVariants(m_EditLand.GetLandType());

    RefreshBarrelsButton();
    RefreshWaterButton();
    RefreshPhysicsButton();
    RefreshMinesButton();
    m_bWasBusy = IsGenerating();
    m_ObjectChangedMask = kChanged_All;
    ShowBusy(true);
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
    SetSubMenu(kSubMenu_Main, false, nullptr);
    RefreshThemeTitle();
    m_bCustomLandscape = false;
    // The other members of a session see the preview only.
    if (bOnline && !m_bIsHost && m_Screen.IsValid())
        m_Screen->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    QorPrintf("Landscape chooser: open%s, theme 0x%08X, template %u\n",
              !bOnline ? "" : m_bIsHost ? " as the session's host" : " as a member of the session", m_EditLand.GetTheme(),
              m_EditLand.GetLandType());
}

bool ScreenRandomLandscapeHandler::IsThemeAllowed(uint32_t) const
{
    // Every installed theme is allowed in a local match.
    return true;
}

void ScreenRandomLandscapeHandler::BuildThemeList()
{
    Gui::BaseItemImpl* pBox = Find("Th_ScrollBox");
    if (!QOR_CHECK(pBox && pBox->IsKindOf(FeScrollParent::g_TypeId), "Item not found"))
        return;
    auto* pList = static_cast<FeScrollParent*>(pBox);
    pList->Reset();
    uint32_t uCreated = 0;
    for (uint32_t i = 0; i < ThemeMan::GetThemeCount(); ++i)
    {
        ThemeInfo info{};
        if (XFAILED(ThemeMan::GetThemeInfo(i, &info)) || !info.Name)
            continue;
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash("UniformControlSmall"));
        if (!QOR_CHECK(item.IsValid() && item->IsKindOf(FeScrollUniformItem::g_TypeId),
                       "The theme entry's layout item is missing"))
            return;
        char szName[32];
        std::snprintf(szName, sizeof(szName), "Theme%u", uCreated++);
        item->SetName(Gui::Hash(szName));
        item->SetHandler(&ScreenRandomLandscapeHandler::OnItemEvent);
        item->SetUserData(GetUserData());
        auto* pEntry = static_cast<FeScrollUniformItem*>(item.Get());
        pEntry->SetParameter(i);
        pEntry->SetControlType(5);
        pEntry->SetContents(static_cast<int32_t>(Dictionary::Lookup(info.Name)));
        if (!IsThemeAllowed(info.NameHash))
            pEntry->SetLocked();
        pList->AddChild(item.Get());
    }
    if (uCreated > 0)
        pList->SetFocusToItemWithParam(GetUser(), 0, true);
}

void ScreenRandomLandscapeHandler::SetSubMenu(eSubMenu eMenu, bool bFocus, const char* pszFocus)
{
    if (!QOR_CHECK(eMenu < kSubMenu_Max, "Sub menu does not exist"))
        return;
    if (eMenu == m_SubMenu)
        return;
    const char* pszDefault = nullptr;
    switch (eMenu)
    {
    case kSubMenu_Theme:
    {
        pszDefault = "Th_ScrollBox";
        ThemeInfo info{};
        Gui::BaseItemImpl* pBox = Find("Th_ScrollBox");
        if (pBox && pBox->IsKindOf(FeScrollParent::g_TypeId) &&
            XSUCCEEDED(ThemeMan::GetThemeInfoByHash(m_EditLand.GetTheme(), &info)))
            static_cast<FeScrollParent*>(pBox)->SetFocusToItemWithParam(GetUser(), info.Index, true);
        break;
    }
    case kSubMenu_Template:
    {
        uint32_t uType = m_EditLand.GetLandType();
        if (!QOR_CHECK(uType < kMaskType_Count, "Unknown mask type"))
            uType = 0;
        pszDefault = c_Masks[uType].pszButton;
        break;
    }
    case kSubMenu_Objects:
        pszDefault = "O_BarrelsButton";
        break;
    default:
        break;
    }
    for (const MenuItem& row : c_MenuItems)
    {
        if (row.uSubMenu >= kSubMenu_Max)
            break;
        const bool bOffered = IsLoadOffered() || std::strcmp(row.pszName, "LoadButton") != 0;
        StableScreens::ShowChild(m_Screen, row.pszName, bOffered && (row.uSubMenu == 0 || row.uSubMenu == eMenu));
    }
    const char* pszTarget = pszFocus ? pszFocus : pszDefault;
    if (bFocus && pszTarget && m_Screen.IsValid())
        Gui::ListItem(m_Screen.Get()).SetSelectedItem(GetUser(), Find(pszTarget));
    m_SubMenu = eMenu;
    StableScreens::ShowChild(m_Screen, "LoadButton", IsLoadOffered());
}

bool ScreenRandomLandscapeHandler::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenRandomLandscapeHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandleLandscapeEvent(pItem, pEvent);
}

bool ScreenRandomLandscapeHandler::HandleLandscapeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // Theme entries pass their own events (pump, focus) to their item.
    if (pItem != m_Screen.Get() && nType != kEvent_ButtonActivated)
        return false;
    switch (nType)
    {
    case Gui::kGuiEvent_FocusGained:
    {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        if (pFrom && m_Screen.IsValid())
            for (const MenuItem& row : c_MenuItems)
            {
                if (row.uSubMenu >= kSubMenu_Max)
                    break;
                if (pFrom->GetName() != Gui::Hash(row.pszName))
                    continue;
                if (row.bNavUpTarget)
                    Gui::FormItem(static_cast<Gui::FormItemImpl*>(m_Screen.Get()))
                        .SetNavUp(Gui::Hash("Continue"), Gui::Hash(row.pszName));
                if (row.bClosesSubMenus)
                    SetSubMenu(kSubMenu_Main, false, nullptr);
                break;
            }
        return true;
    }
    case Gui::kGuiEvent_Pump:
        Pump();
        return true;
    case Gui::kGuiEvent_NavigateUp:
    {
        Gui::BaseItemImpl* pBox = Find("Th_ScrollBox");
        if (m_SubMenu != kSubMenu_Main && pBox && pBox->IsKindOf(FeScrollParent::g_TypeId) &&
            static_cast<FeScrollParent*>(pBox)->IsFocusAtOrigin())
        {
            SetSubMenu(kSubMenu_Main, true, SubMenuOpener(m_SubMenu));
            return true;
        }
        break;
    }
    case kEvent_Right:
        if (m_SubMenu != kSubMenu_Main)
        {
            const char* apszTo[] = {nullptr, "L_TemplateButton", "ObjectsButton",
                                    IsLoadOffered() && StableScreens::IsChildActive(m_Screen, "LoadButton")
                                        ? "LoadButton"
                                        : "L_TuneButton"};
            SetSubMenu(kSubMenu_Main, true, apszTo[m_SubMenu]);
            return true;
        }
        break;
    case kEvent_Left:
        if (m_SubMenu != kSubMenu_Main)
        {
            const char* apszTo[] = {nullptr, "L_ThemeButton", "L_ThemeButton", "L_TemplateButton"};
            SetSubMenu(kSubMenu_Main, true, apszTo[m_SubMenu]);
            return true;
        }
        break;
    case kEvent_ButtonActivated:
    {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        // A member's preview follows the host's pages only: it edits nothing.
        if (!pFrom || m_bLandscapeChosen || IsGenerating() || m_FileList.IsOpen() || m_Dialog.IsActive() ||
            (m_bOnline && !m_bIsHost))
            return pFrom != nullptr;
        if (pFrom->IsKindOf(FeScrollUniformItem::g_TypeId) || pItem != m_Screen.Get())
        {
            const Gui::BaseItemImpl* pEntry = pFrom;
            while (pEntry && !pEntry->IsKindOf(FeScrollUniformItem::g_TypeId))
                pEntry = pEntry->GetParentImpl();
            if (pEntry)
                SelectTheme(static_cast<uint32_t>(static_cast<const FeScrollUniformItem*>(pEntry)->GetContents()));
            return true;
        }
        const Gui::Hash name = pFrom->GetName();
        auto toggle = [&](eSubMenu eMenu) {
            if (m_SubMenu == eMenu)
                SetSubMenu(kSubMenu_Main, false, nullptr);
            else
                SetSubMenu(eMenu, true, nullptr);
        };
        if (name == Gui::Hash("ObjectsButton"))
            toggle(kSubMenu_Objects);
        else if (name == Gui::Hash("L_ThemeButton"))
            toggle(kSubMenu_Theme);
        else if (name == Gui::Hash("L_TemplateButton"))
            toggle(kSubMenu_Template);
        else if (name == Gui::Hash("L_TuneButton"))
        {
            SetSubMenu(kSubMenu_Main, false, nullptr);
            Tune();
        }
        else if (name == Gui::Hash("LoadButton"))
            OpenLoadList();
        else if (name == Gui::Hash("O_BarrelsButton"))
            CycleBarrels();
        else if (name == Gui::Hash("O_MinesButton"))
            CycleMines();
        else if (name == Gui::Hash("O_PhysicsButton"))
            CyclePhysicsObjects();
        else if (name == Gui::Hash("O_WaterButton"))
            ToggleWater();
        else if (name == Gui::Hash("RegenButton"))
        {
            SetSubMenu(kSubMenu_Main, false, nullptr);
            Randomise();
            m_bCustomLandscape = false;
        }
        else if (name == Gui::Hash("Continue"))
            Continue();
        else
        {
            bool bTemplate = false;
            for (uint32_t t = 0; t < kMaskType_Count; ++t)
                if (name == Gui::Hash(c_Masks[t].pszButton))
                {
                    SelectTemplate(t);
                    bTemplate = true;
                }
            if (!bTemplate)
                break;
        }
        return true;
    }
    case kEvent_Back:
        // The screen is never left backwards: back only closes a sub-menu.
        if (m_SubMenu != kSubMenu_Main)
            SetSubMenu(kSubMenu_Main, true, SubMenuOpener(m_SubMenu));
        return true;
    default:
        break;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

void ScreenRandomLandscapeHandler::Continue()
{
    if (!m_bChangePending)
    {
        // Online the host's announcement closes every member's screen, its
        // own when the session hands the page back.
        if (const std::shared_ptr<const NetSession> session = ActiveSession())
            SendChosen(*session);
        else if (m_Screen.IsValid())
            m_Screen->QueueKill();
        QorPrintf("Landscape chooser: continue with %s landscape, theme 0x%08X\n",
                  m_bCustomLandscape ? "a user" : "a generated", m_GeneratedLand.GetTheme());
    }
    if (GameApp* pApp = GameApp::Get())
        if (IXAnalyticsManager* pAnalytics = pApp->GetAnalyticsManager())
            pAnalytics->LogCustom(m_bCustomLandscape ? "CustomLandscape" : "GeneratedLandscape",
                                  MatchSpec::GetIsNetworkGame() ? "Online" : "Offline", false);
}

std::shared_ptr<const NetSession> ScreenRandomLandscapeHandler::ActiveSession() const
{
    return m_Session && IsActive(*m_Session) ? m_Session : nullptr;
}

void ScreenRandomLandscapeHandler::SendPreview(const NetSession& session)
{
    XPlatform::Docket page = session.CreatePage("PreviewLandData");
    if (!QOR_CHECK(page.IsValid(), "the session knows the form \"PreviewLandData\""))
        return;
    std::vector<uint8_t> bytes;
    m_EditLand.Write(&bytes);
    XtsVector<char> data;
    if (!bytes.empty())
        std::memcpy(data.SetSize(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    page.SetBuffer("Data", data);
    // The land goes once for each load: later pages of the same landscape
    // change only its preview's parameters.
    const bool bLand = m_EditLand.IsLoadedLandscape() && m_bLandChanged;
    if (bLand)
    {
        PreviewLandPage::Land land;
        PreviewLandPage::ExportLand(m_UserLandscape, BaseLandscape::GetInstance(), &land);
        const auto setBuffer = [&page](const char* pszField, const std::vector<uint8_t>& rBytes) {
            XtsVector<char> buffer;
            if (!rBytes.empty())
                std::memcpy(buffer.SetSize(static_cast<uint32_t>(rBytes.size())), rBytes.data(), rBytes.size());
            page.SetBuffer(pszField, buffer);
        };
        setBuffer("LandDataBack", land.back);
        setBuffer("LandDataFront", land.front);
        setBuffer("WaterData", land.water);
        m_bLandChanged = false;
        QorPrintf("Landscape chooser: the host sends a user landscape's land (%u + %u bytes, water %u bytes)\n",
                  static_cast<uint32_t>(land.back.size()), static_cast<uint32_t>(land.front.size()),
                  static_cast<uint32_t>(land.water.size()));
    }
    page.SetUint8("CustomLandChanged", bLand ? 1 : 0);
    page.SetUint32("ObjectChangedMask", m_ObjectChangedMask);
    session.Send(page);
}

void ScreenRandomLandscapeHandler::SendChosen(const NetSession& session)
{
    XPlatform::Docket page = session.CreatePage("LandscapeChosen");
    if (!QOR_CHECK(page.IsValid(), "the session knows the form \"LandscapeChosen\""))
        return;
    m_bLandscapeChosen = true;
    session.Send(page);
    QorPrintf("Landscape chooser: the host has chosen\n");
}

bool ScreenRandomLandscapeHandler::TakeSessionPage(const NetSession& session)
{
    XPlatform::Docket page;
    uint64_t uFrom = 0;
    if (session.Receive("PreviewLandData", page, &uFrom))
    {
        // The host's own pages come back to it: it made the change already.
        if (m_bIsHost || uFrom != session.GetMasterDeviceCode())
            return false;
        // Every buffer is another machine's: the page is read and checked
        // whole before the preview or the land changes.
        XtsVector<char> data, back, front, water;
        PreviewLandPage::Bytes bytes;
        const auto take = [&page](const char* pszField, XtsVector<char>& rBuffer, const uint8_t** ppOut,
                                  uint32_t* puSize) {
            if (page.GetBuffer(pszField, rBuffer) && rBuffer.GetTailSize() > 0)
            {
                *ppOut = reinterpret_cast<const uint8_t*>(rBuffer.Begin());
                *puSize = rBuffer.GetTailSize();
            }
        };
        take("Data", data, &bytes.pData, &bytes.uData);
        page.GetUint8("CustomLandChanged", bytes.uCustomLandChanged);
        if (bytes.uCustomLandChanged != 0)
        {
            take("LandDataBack", back, &bytes.pBack, &bytes.uBack);
            take("LandDataFront", front, &bytes.pFront, &bytes.uFront);
            take("WaterData", water, &bytes.pWater, &bytes.uWater);
        }
        PreviewLandData received = m_EditLand;
        UserLandscapeFile landscape;
        bool bLand = false;
        std::string strReason;
        ThemeInfo theme{};
        bool bRead = PreviewLandPage::Read(bytes, &received, &landscape, &bLand, &strReason);
        if (bRead && XFAILED(ThemeMan::GetThemeInfoByHash(received.GetTheme(), &theme)))
        {
            bRead = false;
            strReason = "its theme is not installed here";
        }
        if (!bRead)
        {
            QorPrintf("Landscape chooser: a preview page of the host was refused: %s\n", strReason.c_str());
            return false;
        }
        if (bLand)
        {
            // The host's land, as the load put it into the host's landscape:
            // the backdrop and the land painted, the map rebuilt, the column
            // masks redone and the water poured again.
            m_UserLandscape.GetWater().Reset();
            m_UserLandscape.SetImages(landscape.GetBackdropImage(), landscape.GetLandImage());
            m_UserLandscape.GetWater() = std::move(landscape.GetWater());
            if (BaseLandscape* pLand = BaseLandscape::GetInstance())
                m_UserLandscape.ApplyToLandscape(*pLand);
            m_bCustomLandscape = true;
            QorPrintf("Landscape chooser: took the host's user landscape\n");
        }
        else if (m_EditLand.IsLoadedLandscape() && !received.IsLoadedLandscape())
        {
            // The host went back to a generated landscape, which took the
            // loaded one's water away there: it goes here too.
            m_UserLandscape.GetWater().Reset();
            m_UserLandscape.SetImages({}, {});
            m_bCustomLandscape = false;
        }
        m_EditLand = received;
        uint32_t uMask = kChanged_All;
        page.GetUint32("ObjectChangedMask", uMask);
        m_ObjectChangedMask = uMask & kChanged_All;
        ApplyChange();
        return false;
    }
    if (session.Receive("LandscapeChosen", page, &uFrom))
    {
        if (uFrom != session.GetMasterDeviceCode())
        {
            QorPrintf("Landscape chooser: a choice not from the host was refused\n");
            return false;
        }
        QorPrintf("Landscape chooser: the host's choice has come\n");
        if (m_Screen.IsValid())
            m_Screen->QueueKill();
        return true;
    }
    return false;
}

void ScreenRandomLandscapeHandler::RefreshObjectButton(const char* pszButton, const char* pszKind,
                                                       const char* pszImage, uint32_t uQuantity)
{
    if (uQuantity >= LandData::kQuantity_Num)
        return;
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "%s.Image", pszButton);
    Gui::BaseItemImpl* pImage = Find(szPath);
    if (!pImage)
        return;
    char szKey[64];
    std::snprintf(szKey, sizeof(szKey), "Gui.RLG.Objects.%s.%s", pszKind, c_apszQuantity[uQuantity]);
    std::snprintf(szPath, sizeof(szPath), "%s.TextDescriptive", pszButton);
    StableScreens::SetChildTextId(m_Screen, szPath, szKey);
    char szImage[32];
    std::snprintf(szImage, sizeof(szImage), "%s%s", pszImage, c_apszImageQuantity[uQuantity]);
    if (auto* pIcon = Gui::Cast<Gui::IconItemImpl>(pImage))
        pIcon->SetImageName(Gui::Text(szImage));
}

void ScreenRandomLandscapeHandler::RefreshMinesButton()
{
    RefreshObjectButton("O_MinesButton", "Mines", "Mine", m_EditLand.GetMinesQuantity());
}
void ScreenRandomLandscapeHandler::RefreshBarrelsButton()
{
    RefreshObjectButton("O_BarrelsButton", "Barrels", "Barrel", m_EditLand.GetBarrelsQuantity());
}
void ScreenRandomLandscapeHandler::RefreshPhysicsButton()
{
    RefreshObjectButton("O_PhysicsButton", "Physics", "Dynamic", m_EditLand.GetPhysicsObjectsQuantity());
}
void ScreenRandomLandscapeHandler::RefreshWaterButton()
{
    Gui::BaseItemImpl* pImage = Find("O_WaterButton.Image");
    if (!pImage)
        return;
    const bool bOn = m_EditLand.GetWaterOn();
    StableScreens::SetChildTextId(m_Screen, "O_WaterButton.TextDescriptive",
                                  bOn ? "Gui.RLG.Objects.Water.On" : "Gui.RLG.Objects.Water.Off");
    if (auto* pIcon = Gui::Cast<Gui::IconItemImpl>(pImage))
        pIcon->SetImageName(Gui::Text(bOn ? "WaterOn" : "WaterOff"));
}

void ScreenRandomLandscapeHandler::ClearPlacedObjects()
{
    m_UserLandscape.GetData().ClearObjects();
    m_UserLandscape.GetWater().Reset();
    m_EditLand.SetLoadedLandscape(false);
    m_EditLand.ClearAll();
    m_EditLand.SetHasPlacedObjects(false);
}

void ScreenRandomLandscapeHandler::CycleMines()
{
    m_EditLand.SetMinesQuantity((m_EditLand.GetMinesQuantity() + 1) % LandData::kQuantity_Num);
    m_ObjectChangedMask |= kChanged_Mines;
    RefreshMinesButton();
    ApplyChange();
}
void ScreenRandomLandscapeHandler::CycleBarrels()
{
    m_EditLand.SetBarrelsQuantity((m_EditLand.GetBarrelsQuantity() + 1) % LandData::kQuantity_Num);
    m_ObjectChangedMask |= kChanged_Barrels;
    RefreshBarrelsButton();
    ApplyChange();
}
void ScreenRandomLandscapeHandler::CyclePhysicsObjects()
{
    m_EditLand.SetPhysicsObjectsQuantity((m_EditLand.GetPhysicsObjectsQuantity() + 1) % LandData::kQuantity_Num);
    m_ObjectChangedMask |= kChanged_Physics;
    RefreshPhysicsButton();
    ApplyChange();
}
void ScreenRandomLandscapeHandler::CycleMagnets()
{
    m_EditLand.SetMagnetsQuantity((m_EditLand.GetMagnetsQuantity() + 1) % LandData::kQuantity_Num);
    m_ObjectChangedMask |= kChanged_Magnets;
    ApplyChange();
}
void ScreenRandomLandscapeHandler::ToggleWater()
{
    m_EditLand.SetWaterOn(!m_EditLand.GetWaterOn());
    RefreshWaterButton();
    m_ObjectChangedMask = kChanged_All;
    ApplyChange();
}

void ScreenRandomLandscapeHandler::Tune()
{
    m_EditLand.SetSolidOutside(IsCavernType(m_EditLand.GetLandType()));
    m_EditLand.SetSeed(QorGraphicRand());
    m_ObjectChangedMask = kChanged_All;
    ClearPlacedObjects();
    ApplyChange();
}

void ScreenRandomLandscapeHandler::SetMaskType(uint32_t uMaskType)
{
    m_EditLand.SetLandType(uMaskType);
    m_uTotalMaskVariants = CountMaskVariants(uMaskType);
    m_EditLand.SetMaskVariant(QorGraphicRandInt(static_cast<int32_t>(m_uTotalMaskVariants)));
}

void ScreenRandomLandscapeHandler::SelectTemplate(uint32_t uMaskType)
{
    if (!QOR_CHECK(uMaskType < kMaskType_Count, "Unknown mask type"))
        return;
    if (m_EditLand.IsLoadedLandscape())
    {
        ClearPlacedObjects();
        SetMaskType(uMaskType);
    }
    else if (uMaskType == m_EditLand.GetLandType())
    {
        // Pressed again: another variant of the same shape; a shape with a
        // single variant keeps it (no other exists to draw).
        m_uTotalMaskVariants = CountMaskVariants(uMaskType);
        if (m_uTotalMaskVariants > 1)
        {
            const int32_t nCurrent = m_EditLand.GetMaskVariant();
            const int32_t nCount = static_cast<int32_t>(m_uTotalMaskVariants);
            int32_t nNext = QorGraphicRandInt(nCount - 1);
            if (nCurrent >= 0 && nCurrent < nCount && nNext >= nCurrent)
                ++nNext;
            m_EditLand.SetMaskVariant(nNext);
        }
        else
            m_EditLand.SetMaskVariant(0);
    }
    else
        SetMaskType(uMaskType);
    m_EditLand.SetSolidOutside(IsCavernType(m_EditLand.GetLandType()));
    m_ObjectChangedMask = kChanged_All;
    ApplyChange();
}

void ScreenRandomLandscapeHandler::SelectTheme(uint32_t uDictionaryId)
{
    XString name;
    Dictionary::GetString(uDictionaryId, name);
    SelectThemeHash(Script::Token::CalcHash(static_cast<const char*>(name)));
}

void ScreenRandomLandscapeHandler::SelectThemeHash(uint32_t uHash)
{
    if (uHash == m_EditLand.GetTheme() && !m_EditLand.IsLoadedLandscape())
        return;
    if (!IsThemeAllowed(uHash))
        return;
    m_EditLand.SetSolidOutside(IsCavernType(m_EditLand.GetLandType()));
    m_EditLand.SetTheme(uHash);
    m_ObjectChangedMask = kChanged_All;
    ClearPlacedObjects();
    ApplyChange();
}

void ScreenRandomLandscapeHandler::SetParametersEnabled(bool bEnabled)
{
    for (const char* pszButton : {"ObjectsButton", "O_WaterButton", "L_ThemeButton", "L_TemplateButton", "L_TuneButton"})
        StableScreens::SetChildActive(m_Screen, pszButton, bEnabled);
}

void ScreenRandomLandscapeHandler::Randomise()
{
    SetParametersEnabled(true);
    ClearPlacedObjects();
    // Every draw is the graphical stream's: a GUI event is no place for the
    // logic stream, which only the simulation's step may draw from.
    m_EditLand.SetSeed(QorGraphicRand());
    const uint32_t uType = QorGraphicRand() & 3u;
    m_EditLand.SetLandType(uType);
    m_uTotalMaskVariants = CountMaskVariants(uType);
    m_EditLand.SetMaskVariant(static_cast<int32_t>(QorGraphicRand() % m_uTotalMaskVariants));
    m_EditLand.SetSolidOutside(IsCavernType(uType));
    // Each theme is tried once from a drawn start; with none allowed the
    // current theme stays.
    const uint32_t uThemes = ThemeMan::GetThemeCount();
    if (uThemes > 0)
    {
        const uint32_t uStart = QorGraphicRand() % uThemes;
        for (uint32_t i = 0; i < uThemes; ++i)
        {
            ThemeInfo info{};
            if (XFAILED(ThemeMan::GetThemeInfo((uStart + i) % uThemes, &info)) || !IsThemeAllowed(info.NameHash))
                continue;
            m_EditLand.SetTheme(info.NameHash);
            break;
        }
    }
    m_EditLand.SetWaterOn((QorGraphicRand() & 1u) == 0);
    m_EditLand.SetMagnetsQuantity(QorGraphicRand() & 3u);
    m_EditLand.SetMinesQuantity(QorGraphicRand() & 3u);
    m_EditLand.SetPhysicsObjectsQuantity(QorGraphicRand() & 3u);
    m_EditLand.SetBarrelsQuantity(QorGraphicRand() & 3u);
    m_ObjectChangedMask = kChanged_All;
    RefreshMinesButton();
    RefreshBarrelsButton();
    RefreshWaterButton();
    RefreshPhysicsButton();
    ApplyChange();
}

uint32_t ScreenRandomLandscapeHandler::CountMaskVariants(uint32_t uMaskType)
{
    if (!QOR_CHECK(uMaskType < kMaskType_Count, "Unrecognised landscape mask type in random landscape generation"))
        uMaskType = 0;
    if (c_auMaskVariants[uMaskType] == 0)
    {
        Script::Datum::Init();
        Script::Datum* pMasks = Script::Datum::Load(c_pszMaskFile);
        uint32_t uCount = 0;
        if (QOR_CHECK(pMasks != nullptr, "Unable to load master mask file, scripts:/scripts/masks/Masks.txt"))
        {
            const Script::Datum* pType = pMasks->Find(c_Masks[uMaskType].pszDatum);
            if (QOR_CHECK(pType != nullptr, "No landscape mask to choose from "))
                uCount = pType->GetCount() > 0 ? static_cast<uint32_t>(pType->GetCount()) : 0u;
            pMasks->Release();
        }
        Script::Datum::Term();
        // No variant listed still makes one shape (the generator's fallback):
        // counting it as one keeps every draw's divisor above 0.
        c_auMaskVariants[uMaskType] = uCount > 0 ? uCount : 1u;
    }
    return c_auMaskVariants[uMaskType];
}

void ScreenRandomLandscapeHandler::ForgetMaskVariants()
{
    for (uint32_t& u : c_auMaskVariants)
        u = 0;
}

void ScreenRandomLandscapeHandler::OpenLoadList()
{
    m_FileList.Open(Gui::ListItem(Gui::GetMainItem().Get()), GetUser(), FeLoadSaveList::kLoadSaveMode_Load,
                    1u << GetUser());
    m_bLoadPending = true;
    QorPrintf("Landscape chooser: the load list lists %u landscape(s)\n",
              static_cast<uint32_t>(m_FileList.GetNames().size()));
}

void ScreenRandomLandscapeHandler::FinishLoad()
{
    m_bLoadPending = false;
    const XString name = m_FileList.GetFileName();
    if (name.IsEmpty())
        return;
    const std::string strPath = UserLandscapeFile::MakePath(static_cast<const char*>(name));
    if (LoadUserLandscape(strPath.c_str()))
    {
        m_bCustomLandscape = true;
        return;
    }
    m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 1u << GetUser(), Gui::Text("Gui.Common.Error"),
                  Gui::Text("Gui.LandEd.LoadFailed"), Gui::Text("Gui.Common.Okay"), Gui::Text(), Gui::Text(), true, 0,
                  nullptr, nullptr);
}

bool ScreenRandomLandscapeHandler::LoadUserLandscape(const char* pszPath)
{
    // The file is read and checked whole before anything changes: a refused
    // file leaves the preview as it was.
    UserLandscapeFile loaded;
    if (!pszPath || !loaded.Load(pszPath))
        return false;
    // Online the land goes to the other members in one page, which the
    // session carries only up to a size: a landscape whose page could not
    // go is refused rather than leave the members on other land.
    if (ActiveSession() && PreviewLandPage::CountLandBytes(loaded) > PreviewLandPage::kMaxLandBytes)
    {
        QorPrintf("Landscape chooser: \"%s\" has too much land to send to the session (%u bytes)\n", pszPath,
                  PreviewLandPage::CountLandBytes(loaded));
        return false;
    }
    ClearPlacedObjects();
    m_UserLandscape = std::move(loaded);
    // The name a viewed match finds the file by again.
    m_strUserLandscapeName.clear();
    UserLandscapeFile::NameFromPath(pszPath, &m_strUserLandscapeName);
    m_UserLandscape.FillPreview(&m_EditLand);
    m_EditLand.SetSolidOutside(m_UserLandscape.IsCavern());
    m_EditLand.SetHasPlacedObjects(true);
    if (BaseLandscape* pLand = BaseLandscape::GetInstance())
        m_UserLandscape.ApplyToLandscape(*pLand);
    m_ObjectChangedMask = kChanged_All;
    RefreshMinesButton();
    RefreshBarrelsButton();
    RefreshWaterButton();
    RefreshPhysicsButton();
    m_bLandChanged = true;
    ApplyChange();
    const UserLandscapeData& data = m_UserLandscape.GetData();
    bool bEmpty = m_UserLandscape.GetWater().GetBoxes().empty();
    for (uint32_t uType = 0; uType < UserLandscapeData::kNumTypes; ++uType)
        bEmpty = bEmpty && data.GetNumObjects(uType) == 0;
    SetParametersEnabled(false);
    StableScreens::SetChildActive(m_Screen, "ObjectsButton", bEmpty);
    QorPrintf("Landscape chooser: loaded \"%s\"\n", pszPath);
    return true;
}

void ScreenRandomLandscapeHandler::Abandon()
{
    c_bAbort = true;
    m_bAbandoned = true;
    if (c_CallbackFunc)
    {
        const ObserverFunc pfn = c_CallbackFunc;
        void* pContext = c_ObserverContext;
        c_CallbackFunc = nullptr;
        c_ObserverContext = nullptr;
        pfn(pContext);
    }
    if (m_Screen.IsValid())
        m_Screen->QueueKill();
}

bool ScreenRandomLandscapeHandler::Shown(const char* pszName) const
{
    const Gui::BaseItemImpl* p = Find(pszName);
    return p && p->AreAnyFlags(Gui::kBaseFlag_Visible);
}

void ScreenRandomLandscapeHandler::ShowBusy(bool bBusy)
{
    StableScreens::ShowChild(m_Screen, "BuildingLandscape", bBusy);
    StableScreens::SetChildActive(m_Screen, "Continue", !bBusy);
}

void ScreenRandomLandscapeHandler::ApplyChange()
{
    m_bChangePending = true;
    if (const std::shared_ptr<const NetSession> session = ActiveSession(); session && m_bIsHost)
        SendPreview(*session);
    RefreshThemeTitle();
}

void ScreenRandomLandscapeHandler::Pump()
{
    // A network match whose session has ended has nothing to choose for.
    if (MatchSpec::GetIsNetworkGame() && !ActiveSession())
        c_bAbort = true;
    // Nor has a game asked to end (a close request, the program told to
    // stop): the round waits for this screen to go, and no turn runs yet to
    // see the request.
    if (g_pLinks->IsGameEnding())
        c_bAbort = true;
    if (c_bAbort && !IsGenerating())
    {
        if (c_CallbackFunc)
        {
            const ObserverFunc pfn = c_CallbackFunc;
            void* pContext = c_ObserverContext;
            c_CallbackFunc = nullptr;
            c_ObserverContext = nullptr;
            pfn(pContext);
        }
        m_bAbandoned = true;
        if (m_Screen.IsValid())
            m_Screen->QueueKill();
        return;
    }
    if (m_bLoadPending && !m_FileList.IsOpen())
        FinishLoad();
    if (m_bChangePending)
    {
        m_bChangePending = false;
        UpdatePreview();
        if (Landscape3D* pLand3D = Landscape3D::GetSelf())
            pLand3D->LoadPreviewTextures(ThemeMan::GetThemeName());
    }
    // A generation that ends within the step it started in is never seen
    // busy: the indicator still showing tells that it has not been finished.
    const bool bBusy = IsGenerating();
    if (bBusy && !m_bWasBusy)
        ShowBusy(true);
    else if (!bBusy && (m_bWasBusy || Shown("BuildingLandscape")))
    {
        ShowBusy(false);
        OnGenerationFinished();
    }
    const std::shared_ptr<const NetSession> session = ActiveSession();
    if (session && !bBusy && TakeSessionPage(*session))
        return;
    // The host's time is up: the landscape shown is the choice, once the
    // preview stands (the clock may wrap in between).
    if (session && m_bIsHost && !bBusy && m_ChooseDeadline != kNoDeadline &&
        static_cast<int32_t>(g_pLinks->Now() - m_ChooseDeadline) > 0)
    {
        m_ChooseDeadline = kNoDeadline;
        SendChosen(*session);
    }
    m_bWasBusy = bBusy;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenRandomLandscapeHandler::UpdatePreview()
{
    // The generator and the object placement keep a pointer to the landscape
    // they make: the kept copy, never the one the buttons go on editing.
    const PreviewLandData old = m_GeneratedLand;
    m_GeneratedLand = m_EditLand;
    LandGen::UpdateLandscape(&m_GeneratedLand, &old);
    if (!IsGenerating())
        SpawnPreviewObjects();
    else if (RandomLandObjectMan* pObjects = RandomLandObjectMan::GetInstance())
        pObjects->HidePreviews();
}

void ScreenRandomLandscapeHandler::SpawnPreviewObjects()
{
    if (m_ObjectChangedMask == 0)
        return;
    g_pPlacementLandData = &m_GeneratedLand;
    if (RandomLandObjectMan* pObjects = RandomLandObjectMan::GetInstance())
    {
        pObjects->GenerateObjectList();
        pObjects->UpdateMinePreviews();
        pObjects->UpdateBarrelPreviews();
        pObjects->UpdateMagnetPreviews();
        pObjects->UpdateSentryGunPreviews();
        pObjects->UpdatePlugHolePreviews();
        pObjects->UpdatePhysicsObjectPreviews();
    }
    m_ObjectChangedMask = 0;
}

void ScreenRandomLandscapeHandler::OnGenerationFinished()
{
    g_bLandscapeChanged = true;
    SpawnPreviewObjects();
    if (g_pLodLand)
        g_pLodLand->RebuildRegion(0, 0, 768, 384, nullptr);
}

void ScreenRandomLandscapeHandler::RefreshThemeTitle()
{
    ThemeInfo info{};
    std::string strTitle;
    if (XSUCCEEDED(ThemeMan::GetThemeInfoByHash(m_EditLand.GetTheme(), &info)) && info.Title)
    {
        const char* pszText = Gui::LookupText(info.Title);
        strTitle = pszText && *pszText ? pszText : info.Title;
        if (m_EditLand.IsLoadedLandscape())
            strTitle += std::string(" (") + Gui::LookupText("Gui.RMG.Custom") + ")";
    }
    StableScreens::SetChildText(m_Screen, "TextHeaderThemeRLG", strTitle.c_str());
}

void ScreenRandomLandscapeHandler::CommitLandscape()
{
    LandRoundSource& rSource = LandRounds::Get();
    LandRoundRecord& rLive = rSource.GetLiveRound();
    const LandRoundRecord& rCurrent = rSource.GetCurrentRound();
    const PreviewLandData& land = m_GeneratedLand;
    rLive.uSeed = land.GetSeed();
    rLive.uLandType = land.GetLandType();
    rLive.uMaskVariant = static_cast<uint8_t>(land.GetMaskVariant());
    rLive.uTheme = land.GetTheme();
    rLive.uForts = land.GetForts() ? 1 : 0;
    rLive.auOption[0] = land.GetLandFlag4() ? 1 : 0;
    rLive.auOption[1] = land.GetLandFlag5() ? 1 : 0;
    rLive.auOption[2] = land.GetLandFlag6() ? 1 : 0;
    rLive.uSolidOutside = land.GetSolidOutside() ? 1 : 0;
    rLive.strLandscapeName = rCurrent.strLandscapeName;
    rLive.fSetting = rCurrent.fSetting;
    rLive.uIndestructible = rCurrent.uIndestructible;
    // Whatever the match holds, the record carries 4 teams of 16 grubs.
    uint32_t uTeams = rCurrent.uNumTeams;
    if (!QOR_CHECK(uTeams <= kMaxTeams, "Teams <= 4"))
        uTeams = kMaxTeams;
    rLive.uNumTeams = uTeams;
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        const uint32_t uGrubs = rCurrent.auNumGrubs[t] < kMaxGrubs ? rCurrent.auNumGrubs[t] : kMaxGrubs;
        rLive.auNumGrubs[t] = uGrubs;
        for (uint32_t g = 0; g < uGrubs; ++g)
        {
            if (rCurrent.auPlacement[t][g] == 2)
            {
                rLive.auPlacement[t][g] = 2;
                rLive.abHasPosition[t][g] = false;
            }
            else if (g < land.GetNumGrubs(t))
            {
                rLive.auPlacement[t][g] = rCurrent.auPlacement[t][g];
                rLive.aPositions[t][g] = land.GetGrubPosition(t, g);
                rLive.abHasPosition[t][g] = true;
            }
            else
            {
                rLive.auPlacement[t][g] = 1;
                rLive.abHasPosition[t][g] = false;
            }
        }
    }
    rLive.uMines = MapValue(SchemeValueMapping::GetMinesMapping(), land.GetMinesQuantity());
    rLive.uBarrels = MapValue(SchemeValueMapping::GetBarrelsMapping(), land.GetBarrelsQuantity());
    rLive.uPhysicsObjects = MapValue(SchemeValueMapping::GetPhysicsObjectsMapping(), land.GetPhysicsObjectsQuantity());
    rLive.uMagnets = MapValue(SchemeValueMapping::GetMagnetsMapping(), land.GetMagnetsQuantity());
    rLive.uWaterOn = land.GetWaterOn() ? 1 : 0;
    if (MatchSpec::GetCurrentRoundIndex() >= 0)
        MatchSpec::StoreLandLiveRound();
    // The round goes on with the live round's description (the preview's
    // copy dies with the screen).
    g_LandData = &g_LandGenData;
    g_pPlacementLandData = g_LandData;
    QorPrintf("Landscape chooser: committed theme 0x%08X, template %u, seed %u, user landscape %s\n", rLive.uTheme,
              rLive.uLandType, rLive.uSeed, land.IsLoadedLandscape() ? "yes" : "no");
}

namespace
{
class ChooserRoundLink : public RoundLogicHooksChain
{
public:
    void OpenGeneratorScreen() override
    {
        // A view reads the choice its match made; the round waits for it as
        // it waited for the screen.
        g_ViewedChooser = ViewedChooser();
        g_pViewedFile.reset();
        if (IsViewingReplay())
        {
            g_ViewedChooser.bWaiting = !ReadChooserOutcome();
            if (g_ViewedChooser.bBuilding)
                FinishViewedLand();
            return;
        }
        if (!ScreenRandomLandscapeHandler::Open())
            RoundLogicHooksChain::OpenGeneratorScreen();
    }
    bool IsGeneratorScreenOpen() override
    {
        if (g_ViewedChooser.bWaiting)
            g_ViewedChooser.bWaiting = !ReadChooserOutcome();
        if (g_ViewedChooser.bBuilding)
            FinishViewedLand();
        return g_ViewedChooser.bWaiting || g_ViewedChooser.bBuilding ||
               ScreenRandomLandscapeHandler::GetOpen() != nullptr || RoundLogicHooksChain::IsGeneratorScreenOpen();
    }
    bool HasBackedOut() override
    {
        return g_ViewedChooser.bBackedOut || ScreenRandomLandscapeHandler::IsAbortSet() ||
               RoundLogicHooksChain::HasBackedOut();
    }
};
ChooserRoundLink g_RoundLink;
bool (*g_pfnPreviousScreenRound)() = nullptr;
bool IsChooserRound() { return MatchSpec::GetCurrentRoundIndex() >= 0 && MatchSpec::GetCurrentRoundChooseLandscape(); }
} // namespace

void ScreenRandomLandscapeLink::Install(bool bInstall)
{
    g_RoundLink.Install(bInstall);
    // The random objects make their preview meshes for a chooser's round.
    RandomLandObjectHooks& rHooks = RandomLandObjectMan::GetHooks();
    if (bInstall && rHooks.IsGeneratorScreenRound != &IsChooserRound)
    {
        g_pfnPreviousScreenRound = rHooks.IsGeneratorScreenRound;
        rHooks.IsGeneratorScreenRound = &IsChooserRound;
    }
    else if (!bInstall && rHooks.IsGeneratorScreenRound == &IsChooserRound && g_pfnPreviousScreenRound)
        rHooks.IsGeneratorScreenRound = g_pfnPreviousScreenRound;
}
RoundLogicHooksChain& ScreenRandomLandscapeLink::GetHooks() { return g_RoundLink; }
