/*
 * Edits one game scheme on screen: its name, its game, object and weapon settings, and its
 * deletion or storage. The scheme and its observers are static, so an opener hands them over with
 * SetScheme or CreateNewScheme and AddObserver before going to the screen. Waiting for the
 * keyboard, a dialog, a save or an idle save manager is done by a member-function pointer,
 * m_pfnSub, that each pump event runs. The value pages are pushed over the editor and write
 * straight into the shared scheme, so their edits count before anything is stored. A changed
 * scheme leaves through the exit prompt, the store and the save; NotifyAndLeave then tells the
 * observers, resets the scheme and pops the screen.
 */
#include "grubs/matchsetup/ScreenSchemeHandler.h"

#include <cstdio>
#include <cstring>

#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Hud/HudDefs.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/Platform/Platform.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/SchemeMapView.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

// The working scheme that both the editor and its pages read and write. It outlives the screen
// object, which is how an opener can fill it before a handler exists; the destructor puts the
// default scheme back with an invalid ID.
Scheme ScreenSchemeHandler::c_Scheme;
bool ScreenSchemeHandler::c_bNewScheme = false;
// Set once a rename has passed the name checks. SaveAndLeave reads it to tell a deliberately
// chosen name from a built-in one the scheme merely came with.
bool ScreenSchemeHandler::c_bNameEdited = false;
std::vector<ScreenSchemeHandler::ObserverRecord> ScreenSchemeHandler::c_Observers;

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_EntryEnded = 43;
// Users 0 to 7 fit a mask of eight bits: user 7 gives 1 << 7 = 128, still below 256.
constexpr uint32_t kMaxUsers = 8;

// One option of a page: its title, its value map, the entry the scheme's
// value has, and the write of an entry's value back into the scheme.
struct OptionRow
{
    const char* pszTitle;
    // A function instead of a map pointer, so the constant tables below hold no map and the lookup
    // happens when a row is used.
    const ValueMapBase* (*pfnMap)();
    uint32_t (*pfnEntryOf)(const Scheme& rScheme);
    void (*pfnWrite)(Scheme& rScheme, uint32_t uEntry);
};

// Gives maps of different value types one function signature, so that rows of bool, uint8_t,
// uint32_t and enum options can stand in the same table.
template <class T, const ValueMap<T>* (*Map)()>
const ValueMapBase* MapOf()
{
    return Map();
}

// Turns the scheme's current value into its position in the map. Without a map the answer is entry
// 0.
template <class T, const ValueMap<T>* (*Map)(), T (Scheme::*Get)() const>
uint32_t EntryOf(const Scheme& rScheme)
{
    const ValueMap<T>* pMap = Map();
    return pMap ? pMap->GetEntry((rScheme.*Get)()) : 0u;
}

// The reverse of EntryOf. An entry past the end of the map, or a missing map, leaves the scheme as
// it was.
template <class T, const ValueMap<T>* (*Map)(), void (Scheme::*Set)(T)>
void WriteEntry(Scheme& rScheme, uint32_t uEntry)
{
    const ValueMap<T>* pMap = Map();
    if (pMap && uEntry < pMap->GetNumEntries())
        (rScheme.*Set)(pMap->GetValue(uEntry));
}

// T has to be the exact type of the map, the getter's result and the setter's parameter. Member
// function pointers used as template arguments are not converted, so a mismatch such as uint8_t
// for a uint32_t setting fails to compile.
#define OPTION(Title, T, Map, Getter, Setter)                                                                          \
    {                                                                                                                  \
        Title, &MapOf<T, &SchemeValueMapping::Map>, &EntryOf<T, &SchemeValueMapping::Map, &Scheme::Getter>,            \
            &WriteEntry<T, &SchemeValueMapping::Map, &Scheme::Setter>                                                  \
    }

// "GrubMove" is the artillery mode turned round: On lets grubs move.
uint32_t GrubMoveEntry(const Scheme& rScheme)
{
    // The negation has to stand here and in WriteGrubMove alike. With artillery mode on, the entry
    // looked up is the one for false; choosing the entry for true then writes artillery mode
    // false.
    const ValueMap<bool>* pMap = SchemeValueMapping::GetOnOffMapping();
    return pMap ? pMap->GetEntry(!rScheme.GetArtilleryMode()) : 0u;
}
void WriteGrubMove(Scheme& rScheme, uint32_t uEntry)
{
    const ValueMap<bool>* pMap = SchemeValueMapping::GetOnOffMapping();
    if (pMap && uEntry < pMap->GetNumEntries())
        rScheme.SetArtilleryMode(!pMap->GetValue(uEntry));
}

// The position of a row is its option number: RefreshOptions and SetOption both index the table
// with the first visible option plus the button number. A new row needs the count constant raised
// with it, since a count above the rows given would leave null function pointers at the end.
const OptionRow c_GameOptions[ScreenSchemeHandler::kNumGameOptions] = {
    OPTION("Gui.Versus.Wins", uint8_t, GetRoundsToWinMapping, GetRoundsToWin, SetRoundsToWin),
    OPTION("Gui.Versus.RoundTime", uint8_t, GetRoundTimeMapping, GetRoundTime, SetRoundTime),
    OPTION("Gui.Versus.TurnTime", uint8_t, GetTurnTimeMapping, GetTurnTime, SetTurnTime),
    OPTION("Gui.GameOptions.GrubHealth", uint32_t, GetGrubHealthMapping, GetGrubHealth, SetGrubHealth),
    OPTION("Gui.GameOptions.GrubRetreat", uint8_t, GetRetreatTimeMapping, GetRetreatTime, SetRetreatTime),
    {"Gui.GameOptions.GrubMove", &MapOf<bool, &SchemeValueMapping::GetOnOffMapping>, &GrubMoveEntry, &WriteGrubMove},
    OPTION("Gui.GameOptions.SuddenDeath", eSuddenDeathType, GetSuddenDeathTypeMapping, GetSuddenDeathType,
           SetSuddenDeathType),
    OPTION("Gui.GameOptions.FallDamage", bool, GetOnOffMapping, GetFallDamage, SetFallDamage),
    OPTION("Gui.GameOptions.RopeRetreat", uint8_t, GetRetreatTimeMapping, GetClimbingRopeRetreat,
           SetClimbingRopeRetreat),
    OPTION("Gui.GameOptions.RopeSwings", uint8_t, GetNumRopeSwingsMapping, GetNumRopeSwings, SetNumRopeSwings),
    OPTION("Gui.WeaponPanel.GrubSelect.Prompt", bool, GetSelectGrubMapping, GetSelectGrub, SetSelectGrub),
    OPTION("Gui.Versus.Teleport", bool, GetTeleportInMapping, GetTeleportIn, SetTeleportIn),
    OPTION("Gui.GameOptions.GirderRestrict", bool, GetRestrictedGirdersMapping, GetRestrictedGirders,
           SetRestrictedGirders),
};

// Shown with the same layout and buttons as the game options; m_Page decides which of the two
// tables is used. Several rows share one map, as the crate chances do, and differ in the getter
// and setter.
const OptionRow c_ObjectOptions[ScreenSchemeHandler::kNumObjectOptions] = {
    OPTION("Gui.CrateOptions.WeaponDrop", uint8_t, GetChanceMapping, GetWeaponCrateChance, SetWeaponCrateChance),
    OPTION("Gui.CrateOptions.UtilityDrop", uint8_t, GetChanceMapping, GetUtilityCrateChance, SetUtilityCrateChance),
    OPTION("Gui.CrateOptions.HealthDrop", uint8_t, GetChanceMapping, GetHealthCrateChance, SetHealthCrateChance),
    OPTION("Gui.CrateOptions.HealthValue", uint8_t, GetHealthInCrateNumberMapping, GetHealthInCrate, SetHealthInCrate),
    OPTION("Gui.CrateOptions.Coins", uint8_t, GetChanceMapping, GetCoinChance, SetCoinChance),
    OPTION("Gui.CrateObjOptions.Mines", uint8_t, GetMinesMapping, GetMines, SetMines),
    OPTION("Gui.CrateObjOptions.MineFuse", uint8_t, GetMineFuseMapping, GetMineFuse, SetMineFuse),
    OPTION("Gui.CrateObjOptions.DudMines", bool, GetOnOffMapping, GetDudMines, SetDudMines),
    OPTION("Gui.CrateObjOptions.OilDrums", uint8_t, GetBarrelsMapping, GetBarrels, SetBarrels),
    OPTION("Gui.CrateObjOptions.Pobs", uint8_t, GetPhysicsObjectsMapping, GetPhysicsObjects, SetPhysicsObjects),
    OPTION("Gui.CrateObjOptions.DynamicWater", bool, GetDynamicWaterMapping, GetDynamicWater, SetDynamicWater),
};
#undef OPTION

// The views the option buttons hold while a page shows them.
SchemeMapView g_ButtonViews[ScreenSchemeHandler::kOptionButtons];

// Gives an empty string for a null text and for a lookup that yields null, so callers can hand the
// result on without a test. Scheme names pass through here too, so the name on screen may differ
// from the stored one.
const char* Translated(const char* pszText)
{
    const char* psz = pszText ? Gui::LookupText(pszText) : nullptr;
    return psz ? psz : "";
}

Gui::Colour MakeColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    Gui::Colour c;
    c.r = r, c.g = g, c.b = b, c.a = a;
    return c;
}

// The kind is tested before the cast because other events have no channel to read. The sign test
// keeps an event with a negative channel from matching a negative result of FindChannel.
bool IsChannel(const Gui::BaseEventImpl* pEvent, const char* pszChannel)
{
    if (!pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        return false;
    const int32_t nChannel = static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel();
    return nChannel >= 0 && nChannel == InputSystem::FindChannel(pszChannel);
}
} // namespace

// --- what the opener hands over ---

void ScreenSchemeHandler::SetScheme(const Scheme& rScheme, bool bNewScheme)
{
    // Neither the constructor nor OnEnter chooses a scheme, so this or CreateNewScheme has to run
    // before the screen opens. The flag later decides whether Delete is offered and whether the
    // limit of user schemes is checked.
    c_bNewScheme = bNewScheme;
    c_Scheme = rScheme;
}

void ScreenSchemeHandler::CreateNewScheme(eRoundType Type)
{
    c_bNewScheme = true;
    // The first scheme of the round type serves as the template; the steps below replace its ID,
    // some of its settings and its name.
    c_Scheme = SchemeMan::GetScheme(Type, 0);
    // A new scheme is stored as a new user scheme, whatever it came from.
    c_Scheme.SetID(Scheme::kDefaultID);
    // Both groups start with 2 rope swings and restricted girders and differ in dynamic water: on
    // for DeathMatch, off for Forts and Classic. Other round types keep the template's values.
    switch (Type)
    {
    case kRoundType_DeathMatch:
        c_Scheme.SetNumRopeSwings(2);
        c_Scheme.SetRestrictedGirders(true);
        c_Scheme.SetDynamicWater(true);
        break;
    case kRoundType_Forts:
    case kRoundType_Classic:
        c_Scheme.SetNumRopeSwings(2);
        c_Scheme.SetRestrictedGirders(true);
        c_Scheme.SetDynamicWater(false);
        break;
    default:
        break;
    }
    c_Scheme.SetName(MakeNewSchemeName().c_str());
}

void ScreenSchemeHandler::AddObserver(Observer pfnObserver, void* pContext)
{
    // The function and the context are compared as a pair: one function may be added twice with
    // two contexts, while the same pair again is reported and dropped, so it is not called twice
    // for one visit.
    for (const ObserverRecord& record : c_Observers)
        if (!QOR_CHECK((record.pfnCallback != pfnObserver) || (record.pContext != pContext),
                       "((it->m_Callback != Observer) || (it->m_Context != Context)) && \"Same observer function added "
                       "twice\""))
            return;
    c_Observers.push_back({pfnObserver, pContext});
}

const Scheme& ScreenSchemeHandler::GetEditedScheme()
{
    return c_Scheme;
}
bool ScreenSchemeHandler::IsNewScheme()
{
    return c_bNewScheme;
}
size_t ScreenSchemeHandler::GetObserverCount()
{
    return c_Observers.size();
}

bool ScreenSchemeHandler::GoOnceListHasGone(const Gui::GridItem& pumped, uint32_t uUser)
{
    // While the pick list is still the top screen nothing is opened; the given item is asked for
    // another pump and false tells the caller to try again then. True means the change to the
    // scheme screen has been requested, and the caller should stop calling.
    if (FeGetTopScreenName() == Gui::Hash("ScreenPickListLeft"))
    {
        if (pumped.IsValid())
            pumped->RequestPump();
        return false;
    }
    FeGotoScreen(Gui::Hash("ScreenScheme"), kScreenSeconds, uUser);
    return true;
}

void ScreenSchemeHandler::Reset()
{
    // The rename flag is left alone here, as the constructor clears it for each visit.
    c_Scheme.Clear();
    c_bNewScheme = false;
    c_Observers.clear();
}

// Puts the number in place of the first "%d" and turns "%%" into "%". "Scheme %d" with 3 gives
// "Scheme 3"; a second "%d" stays as text. The format comes from the text library, so it is read
// by hand instead of being passed to printf, where a stray specifier would read an argument that
// is not there.
std::string ScreenSchemeHandler::FormatNumberedName(const char* pszFormat, uint32_t uNumber)
{
    const std::string number = std::to_string(uNumber);
    std::string name;
    bool bNumbered = false;
    for (const char* p = pszFormat ? pszFormat : ""; *p; ++p)
    {
        // Looking at p[1] stays inside the string: p[0] is not the terminator here, so p[1] is at
        // worst the terminator itself.
        if (p[0] == '%' && p[1] == 'd' && !bNumbered)
        {
            name += number;
            bNumbered = true;
            ++p;
        }
        else if (p[0] == '%' && p[1] == '%')
        {
            name += '%';
            ++p;
        }
        else
            name += *p;
    }
    // A format without "%d" still gets its number, or the search for a free name would try the
    // same name again and again. "Scheme" and "Scheme " both give "Scheme 3", and an empty or null
    // format gives "3". The empty test comes first because back() needs at least one character.
    if (!bNumbered)
        name += name.empty() || name.back() == ' ' ? number : " " + number;
    return name;
}

std::string ScreenSchemeHandler::MakeNewSchemeName()
{
    const char* pszFormat = Gui::LookupText("Gui.Scheme.UserCreatedName");
    std::string name;
    // Takes the lowest free number, so gaps are filled: with 1 and 3 in use the new scheme gets 2.
    for (uint32_t n = 1; n <= kMaxNameNumber; ++n)
    {
        name = FormatNumberedName(pszFormat, n);
        if (!SchemeMan::IsSchemeNameUsed(name.c_str()))
            return name;
    }
    // Reached when no number up to kMaxNameNumber was free. The name returned is then the last one
    // tried, which is in use.
    QOR_CHECK(false, "every numbered name of a new scheme is taken");
    return name;
}

// Steps ammo round a ring. With a maximum of 2 it runs 0, 1, 2, 0. With a maximum of 10 it runs up
// to 9, and the step that would give 10 gives kUnlimited instead. A value at or above the maximum
// goes back to 0.
uint8_t ScreenSchemeHandler::NextAmmo(uint8_t uAmmo, uint8_t uMaximum)
{
    uint8_t uNew = static_cast<uint8_t>(uAmmo + 1u);
    if (uNew > uMaximum)
        uNew = 0;
    else if (uNew == 10)
        uNew = GadgetButton::kUnlimited;
    return uNew;
}

// Runs from 0 to 9 and back to 0; a stored value above 9 also returns to 0.
uint8_t ScreenSchemeHandler::NextDelay(uint8_t uDelay)
{
    return uDelay >= 9 ? 0 : static_cast<uint8_t>(uDelay + 1u);
}

// The result is the maximum that NextAmmo takes. Unlimited ammo can be reached only where it is
// 10, so equipment with a maximum of 2 or 4 stays limited, and with 0 the ammo stays at 0.
uint8_t ScreenSchemeHandler::GetMaxAmmo(int32_t EquipID)
{
    switch (EquipID)
    {
    case kEquip_Nothing:
        return 0;
    case kEquip_SentryGun:
    case kEquip_Electromagnet:
    case kEquip_PlugHole:
        return 2;
    case kEquip_Girder:
        return 4;
    default:
        return 10;
    }
}

// --- the editor screen ---

ScreenSchemeHandler::ScreenSchemeHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenSchemeHandler::OnSchemeItemEvent);
    // The flag is static and would otherwise carry a rename from the last visit into this one.
    c_bNameEdited = false;
    StableScreens::LogScreenOpened("EditGameSettings");
}

ScreenSchemeHandler::~ScreenSchemeHandler()
{
    ReportTimeOnScreen("EditGameSettings");
    // The unsaved work's coda goes back on every way out.
    SetSaveState(kSaveState_Done);
    // Nothing of this visit's edits stays in the static scheme, and the invalid ID marks that no
    // scheme has been handed over for the next one.
    c_Scheme = SchemeMan::GetDefaultScheme();
    c_Scheme.SetID(Scheme::kInvalidID);
    m_Keyboard.Close();
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    // The page was created under the GUI main item, so it does not go with the editor's own item
    // and has to be killed here. The member is emptied before the kill, while the local handle
    // keeps the item reachable; a Killed event arriving during the call then finds the page
    // already forgotten.
    if (m_SubMenu.IsValid())
    {
        Gui::BaseItem page(m_SubMenu.Get());
        m_SubMenu = nullptr;
        page.Kill();
    }
}

FeBaseScreenHandler* ScreenSchemeHandler::Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument&)
{
    return new ScreenSchemeHandler(parent, screenId);
}

// The static callback gets back to its object through the item's user data. An item without a
// handler of this class gives false, so the event counts as not handled.
bool ScreenSchemeHandler::OnSchemeItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenSchemeHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandleSchemeEvent(pItem, pEvent);
}

// SchemeMan's user scheme calls take this index. The user masks and the screen changes take the
// GUI user from GetUser instead; the two must not be mixed up.
uint32_t ScreenSchemeHandler::GetOwner() const
{
    return UserMan::FindPeepByGuiUser(m_GuiUser);
}

void ScreenSchemeHandler::OnEnter()
{
    // Limits the screen to the user who opened it: user 2 gives the mask 4. The range test comes
    // first because a shift by 32 or more is undefined.
    if (QOR_CHECK(GetUser() < kMaxUsers, "UserMask < 256") && m_Screen.IsValid())
        m_Screen->SetUserMask(1u << GetUser());
    m_bCanSave = true;
    ShowName();
    // A new scheme has no stored entry to delete, so the button is hidden. The links between
    // CrateObjectOptions and Back are then set by hand in both directions, so that navigation does
    // not lead to the hidden button.
    if (c_bNewScheme)
    {
        StableScreens::ShowChild(m_Screen, "DeleteScheme", false);
        const Gui::FormItem form(m_Screen.Get());
        if (form.IsValid())
        {
            form.SetNavDown(Gui::Hash("CrateObjectOptions"), Gui::Hash("Back"));
            form.SetNavUp(Gui::Hash("Back"), Gui::Hash("CrateObjectOptions"));
        }
        // A new scheme would need a free place in the owner's list. With none left the player may
        // still look and edit, but SetSaveState refuses the changed state, so Back leaves without
        // the exit prompt.
        if (SchemeMan::GetNumUserSchemes(GetOwner()) >= SchemeMan::kMaxUserSchemes)
            m_bCanSave = false;
    }
    // The warning is only noted here; HandleSchemeEvent shows it once the entry has ended.
    m_bShowLimitWarning = !m_bCanSave;
}

void ScreenSchemeHandler::ShowName()
{
    if (c_Scheme.IsValid())
        StableScreens::SetChildText(m_Screen, "TextSchemeName", Translated(c_Scheme.GetName()));
}

// The waiting states run on pump events alone, so each asks for the next pump while it waits. A
// state that forgot to would stall, and with m_pfnSub still set the buttons and Back would stay
// dead.
void ScreenSchemeHandler::Pump()
{
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

// Keeps BeginCoda and EndCoda in pairs: one begins on entering the changed state, one ends on
// leaving it. An edit that is saved goes Idle, Changed (begin), Saving (end), Done. All state
// changes have to come through here.
void ScreenSchemeHandler::SetSaveState(eSaveState state)
{
    if (state == kSaveState_Changed && !m_bCanSave)
        return;
    // A second edit asks for the changed state again; without this test it would begin another
    // coda that no later step ends.
    if (state == m_SaveState)
        return;
    if (state == kSaveState_Changed)
        Platform::BeginCoda();
    else if (m_SaveState == kSaveState_Changed)
        Platform::EndCoda();
    m_SaveState = state;
}

bool ScreenSchemeHandler::HandleSchemeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // The waiting state runs before the event is looked at further, so it goes on during a save,
    // when the next test swallows nearly everything.
    if (nType == Gui::kGuiEvent_Pump && m_pfnSub)
        (this->*m_pfnSub)();
    // The Killed event still has to get through to the base handler, even in the middle of a save.
    if (IsSaving() && nType != Gui::kGuiEvent_Killed)
        return true;
    switch (nType)
    {
    case kEvent_ButtonActivated:
    {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        if (!pFrom)
            break;
        // While a dialog or the keyboard waits the buttons do nothing.
        const Gui::Hash name = pFrom->GetName();
        struct Press
        {
            const char* pszButton;
            void (ScreenSchemeHandler::*pfnAct)();
        };
        static const Press c_Presses[] = {{"EditName", &ScreenSchemeHandler::OpenRenameKeyboard},
                                          {"CrateObjectOptions", &ScreenSchemeHandler::OpenCrateObjectOptions},
                                          {"GameOptions", &ScreenSchemeHandler::OpenGameOptions},
                                          {"WeaponOptions", &ScreenSchemeHandler::OpenWeaponOptions},
                                          {"DeleteScheme", &ScreenSchemeHandler::ShowConfirmDelete}};
        // A press on one of these buttons counts as handled even when a waiting state keeps it
        // from acting, so it does not go on to the base handler.
        for (const Press& press : c_Presses)
            if (name == Gui::Hash(press.pszButton))
            {
                if (!m_pfnSub)
                    (this->*press.pfnAct)();
                return true;
            }
        break;
    }
    case kEvent_EntryEnded:
        if (m_bShowLimitWarning)
        {
            StableScreens::ShowMessage(m_Dialog, "Gui.Common.Warning", "Gui.CreateScheme.Error");
            m_bShowLimitWarning = false;
        }
        return true;
    case kEvent_Back:
        // Back is swallowed while a question, the keyboard or a save is pending, so the visit
        // cannot end underneath it.
        if (m_pfnSub)
            return true;
        // The prompt appears only when there is something to store. A new scheme left without an
        // edit is therefore cancelled and not added to the list.
        if (m_SaveState == kSaveState_Changed && m_bCanSave)
            ShowExitPrompt();
        else
        {
            QOR_CHECK(m_SaveState == kSaveState_Idle, "m_SaveState == kSaveState_Idle");
            SetSaveState(kSaveState_Done);
            m_SchemeAction = kAction_Cancel;
            NotifyAndLeave();
        }
        return true;
    default:
        break;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

// --- renaming ---

void ScreenSchemeHandler::OpenRenameKeyboard()
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(m_GuiUser);
    // The local text entry takes no typing without the focus.
    m_Keyboard.Open(XPlatform::Gamer(gamer.Get()), "Gui.EditScheme.Rename", Translated(c_Scheme.GetName()),
                    "Gui.EditScheme.Rename.Prompt", "", true);
    // From here on each pump polls the keyboard, and the editor's buttons and Back are held off
    // until WaitRenameKeyboard clears the state.
    m_pfnSub = &ScreenSchemeHandler::WaitRenameKeyboard;
    Pump();
}

// Takes the typed name through three outcomes: an empty text ends the rename, a refused name shows
// a message and leads back to the keyboard, and an accepted one goes into the scheme.
void ScreenSchemeHandler::WaitRenameKeyboard()
{
    Pump();
    XString text;
    if (!m_Keyboard.Poll(text))
        return;
    QOR_CHECK(!m_Dialog.IsActive(), "!m_Dialog.IsActive()");
    m_pfnSub = nullptr;
    if (text.GetLength() == 0)
        return;
    const XString current = c_Scheme.GetName();
    // The keyboard was opened with the translated name, so confirming it unchanged returns that
    // text and not necessarily the stored one. Both count as the same name.
    const bool bSame = std::strcmp(text, current) == 0 || std::strcmp(text, Translated(current)) == 0;
    const char* pszRefusal = nullptr;
    // Validity is tested first, then use by another scheme. The scheme's own name is exempt from
    // the second test, since it may itself be among the names in use.
    if (!SchemeMan::IsValidSchemeName(text))
        pszRefusal = "Gui.EditScheme.InvalidName";
    else if (!bSame && SchemeMan::IsSchemeNameUsed(text))
        pszRefusal = "Gui.EditScheme.DuplicateName";
    if (pszRefusal)
    {
        StableScreens::ShowMessage(m_Dialog, "Gui.EditScheme.EditName", pszRefusal);
        m_pfnSub = &ScreenSchemeHandler::WaitNameDialog;
        return;
    }
    // The own name again changes nothing: not the scheme, and not the
    // record of a rename, so a built-in scheme's copy still cannot be saved
    // under the built-in name.
    if (bSame)
        return;
    MarkChanged();
    c_Scheme.SetName(text);
    c_bNameEdited = true;
    ShowName();
}

// Once the refusal has been closed the keyboard opens again, starting from the scheme's present
// name and not from the refused text. The loop ends with an accepted name, the old name or an
// empty one.
void ScreenSchemeHandler::WaitNameDialog()
{
    Pump();
    if (m_Dialog.IsActive())
        return;
    QOR_CHECK(!m_Keyboard.IsOpen(), "!m_Osk.IsValid()");
    OpenRenameKeyboard();
}

// --- deleting ---

void ScreenSchemeHandler::AskQuestion(const char* pszBody, const char* pszButtonA, const char* pszButtonB,
                                      SubState pfnWait)
{
    QOR_CHECK(!m_Dialog.IsActive(), "!m_Dialog.IsActive()");
    m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text("Gui.Common.Warning"), Gui::Text(pszBody),
                  Gui::Text(pszButtonA), Gui::Text(pszButtonB), Gui::Text(), true, FeStandardDialog::kHighlight_Default,
                  nullptr, nullptr);
    // The question is answered later: pfnWait runs on each pump and is expected to begin with
    // DialogClosed.
    m_pfnSub = pfnWait;
    Pump();
}

// The common first step of the states that wait for an answer. It asks for the next pump while the
// dialog is up, and clears m_pfnSub once it has closed, so the caller can set a new state
// afterwards without having it wiped.
bool ScreenSchemeHandler::DialogClosed()
{
    Pump();
    if (m_Dialog.IsActive())
        return false;
    m_pfnSub = nullptr;
    return true;
}

void ScreenSchemeHandler::ShowConfirmDelete()
{
    AskQuestion("Gui.EditScheme.ConfirmDelete", "Gui.Common.Continue", "Gui.Common.Cancel",
                &ScreenSchemeHandler::WaitConfirmDelete);
}

void ScreenSchemeHandler::WaitConfirmDelete()
{
    // The result is read only after the dialog has closed. Any answer but Continue returns to the
    // editor with the edits and the save state untouched.
    if (!DialogClosed() || m_Dialog.GetResult() != FeStandardDialog::kResult_ButtonA)
        return;
    WhenSaveIdle(&ScreenSchemeHandler::DeleteAndSave);
}

// The entry leaves the list before the save is asked for, so the save writes the list without it.
// Entering the saving state also ends the coda of any unsaved edits, which go with the scheme.
void ScreenSchemeHandler::DeleteAndSave()
{
    SchemeMan::DeleteUserScheme(GetOwner(), c_Scheme);
    SchemeMan::SaveUserSchemes(GetOwner());
    m_pfnSub = &ScreenSchemeHandler::WaitSave;
    SetSaveState(kSaveState_Saving);
    m_SchemeAction = kAction_Delete;
    Pump();
}

// A save asked for while another runs would be refused and the change
// would never reach the player's data: the store waits for the save
// manager first (no input is taken meanwhile).
void ScreenSchemeHandler::WhenSaveIdle(SubState pfnThen)
{
    // When the save manager is idle the step runs at once, inside this call, so callers must not
    // rely on work placed after it.
    if (SchemeMan::IsSaveIdle())
    {
        (this->*pfnThen)();
        return;
    }
    // The step is kept in a member of its own because m_pfnSub is taken up by the wait itself.
    m_pfnWhenIdle = pfnThen;
    m_pfnSub = &ScreenSchemeHandler::WaitSaveIdle;
    Pump();
}

void ScreenSchemeHandler::WaitSaveIdle()
{
    Pump();
    if (!SchemeMan::IsSaveIdle())
        return;
    // Both members are cleared before the step is called, not after: the step sets m_pfnSub to
    // WaitSave, and clearing it later would lose that wait and leave the editor in the saving
    // state.
    const SubState pfnThen = m_pfnWhenIdle;
    m_pfnWhenIdle = nullptr;
    m_pfnSub = nullptr;
    if (pfnThen)
        (this->*pfnThen)();
}

// --- leaving ---

void ScreenSchemeHandler::ShowExitPrompt()
{
    AskQuestion("Gui.Customisation.Accept.Prompt", "Gui.Common.Yes", "Gui.Common.No",
                &ScreenSchemeHandler::WaitConfirmExit);
}

// Yes stores and leaves, No drops the edits and leaves, and a cancelled dialog returns to the
// editor, still in the changed state, so the next Back asks again.
void ScreenSchemeHandler::WaitConfirmExit()
{
    if (!DialogClosed())
        return;
    switch (m_Dialog.GetResult())
    {
    case FeStandardDialog::kResult_ButtonA:
        m_SchemeAction = kAction_Accept;
        SaveAndLeave();
        break;
    case FeStandardDialog::kResult_ButtonB:
        // The state has to be Done before NotifyAndLeave, which checks for it; this step also ends
        // the coda of the dropped edits.
        SetSaveState(kSaveState_Done);
        m_SchemeAction = kAction_Cancel;
        NotifyAndLeave();
        break;
    case FeStandardDialog::kResult_Cancelled:
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled response in ScreenSchemeHandler::WaitConfirmExit()\"");
        break;
    }
}

void ScreenSchemeHandler::SaveAndLeave()
{
    // A scheme still carrying a built-in name may not be stored under it. The message returns the
    // player to the editor with the edits kept, where a rename lets the save through. After a
    // rename the test is not needed, as WaitRenameKeyboard has already refused names in use.
    if (!c_bNameEdited && SchemeMan::IsBuiltInSchemeName(c_Scheme.GetName()))
    {
        StableScreens::ShowMessage(m_Dialog, "Gui.EditScheme.EditName", "Gui.EditScheme.DuplicateOfDefaultName");
        return;
    }
    WhenSaveIdle(&ScreenSchemeHandler::StoreAndSave);
}

void ScreenSchemeHandler::StoreAndSave()
{
    // A scheme that never was a user scheme is added, one that was replaces
    // its entry.
    SchemeMan::UpdateUserScheme(GetOwner(), c_Scheme);
    SchemeMan::SaveUserSchemes(GetOwner());
    SetSaveState(kSaveState_Saving);
    m_pfnSub = &ScreenSchemeHandler::WaitSave;
    Pump();
}

// Shared by storing and deleting: m_SchemeAction, set before the save began, tells the two apart
// when the observers are called.
void ScreenSchemeHandler::WaitSave()
{
    QOR_CHECK(m_SaveState == kSaveState_Saving, "m_SaveState == kSaveState_Saving");
    Pump();
    if (!SchemeMan::IsSaveIdle())
        return;
    SetSaveState(kSaveState_Done);
    m_pfnSub = nullptr;
    NotifyAndLeave();
}

void ScreenSchemeHandler::NotifyAndLeave()
{
    QOR_CHECK(m_SaveState == kSaveState_Done, "m_SaveState == kSaveState_Done");
    // Fixed before the scheme is reset below. Observers get the edited scheme only after an
    // accepted save; after a cancel or a delete they get the default scheme, so they have to look
    // at the action as well.
    const Scheme heard = m_SchemeAction == kAction_Accept ? c_Scheme : SchemeMan::GetDefaultScheme();
    QorPrintf("Scheme editor: left (%s), scheme \"%s\"\n",
              m_SchemeAction == kAction_Accept   ? "saved"
              : m_SchemeAction == kAction_Delete ? "deleted"
                                                 : "cancelled",
              static_cast<const char*>(c_Scheme.GetName()));
    // An observer hears one visit only; the list is emptied first so that
    // an observer may open the editor again.
    const std::vector<ObserverRecord> observers = c_Observers;
    c_Observers.clear();
    for (const ObserverRecord& record : observers)
        record.pfnCallback(heard, m_SchemeAction, record.pContext);
    c_Scheme = SchemeMan::GetDefaultScheme();
    FePopScreen(kScreenSeconds, GetUser());
}

// --- the value pages ---

bool ScreenSchemeHandler::OnPageItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The page carries the same user data as the editor's screen but has its own callback, so one
    // object serves both while their events take separate paths.
    auto* pHandler = pItem ? dynamic_cast<ScreenSchemeHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandlePageEvent(pItem, pEvent);
}

// Creates a page under the GUI main item and pushes it with this object as its handler. Only one
// page may be open; on false the callers leave m_Page and the options as they were.
bool ScreenSchemeHandler::PushPage(const char* pszLayout)
{
    if (!QOR_CHECK(!m_SubMenu.IsValid(), "!m_SubMenu.IsValid()"))
        return false;
    Gui::ListItem main(Gui::GetMainItem().Get());
    m_SubMenu = Gui::GridItem(
        main.CreateChild(Gui::Hash(pszLayout), &ScreenSchemeHandler::OnPageItemEvent, GetUserData()).Get());
    if (!m_SubMenu.IsValid())
        return false;
    // The remainder keeps the shift within the eight user bits.
    m_SubMenu->SetUserMask(1u << (GetUser() % kMaxUsers));
    FePushScreenWithHandler(m_SubMenu.Get(), this, kScreenSeconds, GetUser());
    return true;
}

void ScreenSchemeHandler::OpenOptionPage(ePage page)
{
    if (!PushPage("ScreenSchemeGameOptions"))
        return;
    // The page kind has to be set before the refresh, which does nothing for other kinds and picks
    // its table by it. Both option pages use the one layout, so the kind is what tells them apart.
    m_Page = page;
    m_FirstOption = 0;
    RefreshOptions();
}

void ScreenSchemeHandler::OpenWeaponOptions()
{
    if (!PushPage("ScreenSchemeWeaponOptions"))
        return;
    m_Page = kPage_Weapon;
    // The flags are cleared first because the next step sets only the slots that hold equipment.
    // An empty slot thus stays disabled and ignores clicks.
    for (bool& bEnabled : m_WeaponEnabled)
        bEnabled = false;
    ShowAllWeaponButtons();
}

// Lays a window of kOptionButtons rows over the current table, starting at m_FirstOption: with a
// first option of 2, button 0 shows row 2 and button 1 shows row 3. It runs again after each
// scroll step.
void ScreenSchemeHandler::RefreshOptions()
{
    if (!m_SubMenu.IsValid() || (m_Page != kPage_Game && m_Page != kPage_Object))
        return;
    const bool bGame = m_Page == kPage_Game;
    const OptionRow* pRows = bGame ? c_GameOptions : c_ObjectOptions;
    const uint32_t uCount = bGame ? kNumGameOptions : kNumObjectOptions;
    Gui::TextItem header(m_SubMenu.FindItem("TextHeader"));
    if (header.IsValid())
        header.SetFontSize(static_cast<uint8_t>(bGame ? 44 : 33));
    StableScreens::SetChildTextId(m_SubMenu, "TextHeader",
                                  bGame ? "Gui.GameOptions.Header" : "Gui.CrateObjOptions.Header");
    for (uint32_t i = 0; i < kOptionButtons; ++i)
    {
        char szButton[32];
        std::snprintf(szButton, sizeof(szButton), "GameOpButton%u", i);
        const uint32_t k = m_FirstOption + i;
        // A button with no row left for it is hidden, and the loop goes on before the table is
        // read past its end.
        StableScreens::ShowChild(m_SubMenu, szButton, k < uCount);
        if (k >= uCount)
            continue;
        auto* pButton = Gui::Cast<FeMultiStateButton>(m_SubMenu->FindItem(szButton));
        if (!QOR_CHECK(pButton != nullptr, "Button.IsValid()"))
            continue;
        Gui::TextItem title(m_SubMenu.FindItem((std::string(szButton) + ".TextDescriptive").c_str()));
        if (QOR_CHECK(title.IsValid(), "Title.IsValid()"))
            title.SetText(Translated(pRows[k].pszTitle));
        // The view is replaced in place before the button gets its address and the entry that
        // matches the scheme's present value.
        g_ButtonViews[i] = SchemeMapView(pRows[k].pfnMap());
        pButton->SetValueMap(&g_ButtonViews[i], pRows[k].pfnEntryOf(c_Scheme));
    }
    // An arrow is active only while a row lies hidden on its side, the same limits that Scroll
    // tests.
    StableScreens::SetChildActive(m_SubMenu, "ArrowUp", m_FirstOption > 0);
    StableScreens::SetChildActive(m_SubMenu, "ArrowDown", m_FirstOption + kOptionButtons < uCount);
}

// Moves the window by one row; only the sign of nStep counts. The limits are tested before the
// step because m_FirstOption is unsigned in effect: going below 0 would index far outside the
// table. At either end it plays the reject sound and gives false.
bool ScreenSchemeHandler::Scroll(int32_t nStep)
{
    const uint32_t uCount = m_Page == kPage_Game ? kNumGameOptions : kNumObjectOptions;
    const bool bCan = nStep < 0 ? m_FirstOption > 0 : m_FirstOption + kOptionButtons < uCount;
    if (!bCan)
    {
        FePlaySound("Fendle/Frontend/FE_Reject");
        return false;
    }
    m_FirstOption = nStep < 0 ? m_FirstOption - 1 : m_FirstOption + 1;
    RefreshOptions();
    return true;
}

// Takes the entry the button now holds and writes it into the row that the button shows, found
// with the same sum as in RefreshOptions. The scheme changes at once; a later cancel works by
// dropping the whole working scheme.
void ScreenSchemeHandler::SetOption(uint32_t uButton)
{
    const bool bGame = m_Page == kPage_Game;
    const uint32_t k = m_FirstOption + uButton;
    if (k >= (bGame ? kNumGameOptions : kNumObjectOptions))
    {
        QOR_CHECK_TEXT(false, bGame ? "false && \"unhandled game option\"" : "false && \"unhandled object option\"");
        return;
    }
    char szButton[32];
    std::snprintf(szButton, sizeof(szButton), "GameOpButton%u", uButton);
    const auto* pButton = Gui::Cast<FeMultiStateButton>(m_SubMenu.IsValid() ? m_SubMenu->FindItem(szButton) : nullptr);
    if (!pButton)
        return;
    (bGame ? c_GameOptions : c_ObjectOptions)[k].pfnWrite(c_Scheme, pButton->GetEntry());
    MarkChanged();
}

void ScreenSchemeHandler::ShowAllWeaponButtons()
{
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        // The mapping leads from equipment to slot. Equipment with a negative slot, or one beyond
        // the page's buttons, has no button here and is passed over.
        const int32_t nSlot = HudDefs::GetEquipMapping(EquipID).nPanelSlot;
        if (nSlot >= 0 && nSlot < static_cast<int32_t>(kWeaponButtons))
            ShowWeaponButton(EquipID, static_cast<uint32_t>(nSlot));
    }
}

// Redraws one button from the scheme, where each weapon is a child under its equipment name with
// the numbers "ammo" and "delay". A key that is missing reads as 0.
void ScreenSchemeHandler::ShowWeaponButton(int32_t EquipID, uint32_t uSlot)
{
    const char* pszName = EquipEnum::GetEquipName(EquipID);
    const Script::Datum* pWeapon = c_Scheme.FindChild(pszName);
    if (!QOR_CHECK(pWeapon != nullptr, "pWeapon"))
        return;
    uint8_t uAmmo = 0, uDelay = 0;
    if (pWeapon->Find("ammo"))
        QOR_CHECK(XSUCCEEDED(Script::ToNumber(pWeapon, "ammo", &uAmmo)), "((HRESULT)(Result) >= 0)");
    if (pWeapon->Find("delay"))
        QOR_CHECK(XSUCCEEDED(Script::ToNumber(pWeapon, "delay", &uDelay)), "((HRESULT)(Result) >= 0)");
    // Whether a weapon is enabled comes from EquipEnum and not from the scheme. A disabled one is
    // drawn with ammo 0 while the number in the scheme stays as it is.
    const bool bEnabled = EquipEnum::IsEquipEnabled(pszName);
    m_WeaponEnabled[uSlot] = bEnabled;
    char szButton[32];
    std::snprintf(szButton, sizeof(szButton), "WeaponButton%02u", uSlot);
    auto* pButton = Gui::Cast<GadgetButton>(m_SubMenu.IsValid() ? m_SubMenu->FindItem(szButton) : nullptr);
    if (!pButton)
        return;
    pButton->SetEquipment(static_cast<uint32_t>(EquipID), bEnabled ? uAmmo : 0u, uDelay);
    pButton->SetViewMode(bEnabled ? 5 : 0, false);
}

// Finds the slot by comparing names: a button named "WeaponButton07" gives 7. A null item or
// another name gives kWeaponButtons, which callers must test before using the result as an index.
uint32_t ScreenSchemeHandler::FindSlot(const Gui::BaseItemImpl* pItem) const
{
    for (uint32_t u = 0; pItem && u < kWeaponButtons; ++u)
    {
        char szButton[32];
        std::snprintf(szButton, sizeof(szButton), "WeaponButton%02u", u);
        if (pItem->GetName() == Gui::Hash(szButton))
            return u;
    }
    return kWeaponButtons;
}

void ScreenSchemeHandler::Flash(const char* pszText, uint32_t uSlot)
{
    // The same text name is used twice: once on the page itself and once inside the pressed
    // button, as in "WeaponButton07.TextAmmo". Both flash, each with its own colour and length.
    Gui::TextItem page(m_SubMenu.FindItem(pszText));
    page.Flash(MakeColour(255, 255, 0, 120), 700);
    char szPath[48];
    std::snprintf(szPath, sizeof(szPath), "WeaponButton%02u.%s", uSlot, pszText);
    Gui::TextItem own(m_SubMenu.FindItem(szPath));
    own.Flash(MakeColour(255, 120, 100, 255), 350);
}

void ScreenSchemeHandler::IncreaseAmmo(uint32_t uSlot)
{
    StepWeapon(uSlot, true);
}

void ScreenSchemeHandler::IncreaseDelay(uint32_t uSlot)
{
    StepWeapon(uSlot, false);
}

void ScreenSchemeHandler::StepWeapon(uint32_t uSlot, bool bAmmo)
{
    // Passing the turn and surrendering cannot be given ammo or a delay, and a disabled weapon
    // cannot be changed, so these leave the scheme unmarked.
    const int32_t EquipID = HudDefs::GetEquipOnButton(static_cast<int32_t>(uSlot));
    if (EquipID == kEquip_PassTurn || EquipID == kEquip_Surrender || EquipID >= kEquip_Max || !IsWeaponEnabled(uSlot))
        return;
    Script::Datum* pWeapon = c_Scheme.FindChild(EquipEnum::GetEquipName(EquipID));
    if (!QOR_CHECK(pWeapon != nullptr, "pWeapon"))
        return;
    const char* pszKey = bAmmo ? "ammo" : "delay";
    uint8_t uOld = 0;
    if (pWeapon->Find(pszKey))
        QOR_CHECK(XSUCCEEDED(Script::ToNumber(pWeapon, pszKey, &uOld)), "((HRESULT)(Result) >= 0)");
    // For equipment with a maximum of 2, ammo 2 steps to 0; a delay of 9 steps to 0 whatever the
    // equipment.
    const uint32_t uNew = bAmmo ? NextAmmo(uOld, GetMaxAmmo(EquipID)) : NextDelay(uOld);
    // AddNumber runs only when SetNumber fails. The record may lack the key, as the Find test
    // above allows for.
    if (XFAILED(Script::SetNumber(pWeapon, pszKey, uNew)))
        Script::AddNumber(pWeapon, pszKey, uNew);
    // The scheme is written before this call, which reads the numbers back from it to redraw the
    // button.
    ShowWeaponButton(EquipID, uSlot);
    Flash(bAmmo ? "TextAmmo" : "TextDelay", uSlot);
    MarkChanged();
}

bool ScreenSchemeHandler::HandlePageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // Forgetting the page here is what lets PushPage open another one. The event stops at this
    // point and does not reach the base handler.
    if (nType == Gui::kGuiEvent_Killed)
    {
        // The page goes; the editor's handler lives on with its screen.
        m_SubMenu = nullptr;
        m_Page = kPage_None;
        return true;
    }
    const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
    if (m_Page == kPage_Weapon)
    {
        // Remembers the weapon button last focused as the one above Back, so that going down to
        // Back and up again returns to it. Back's own focus is left out, or it would become its
        // own neighbour.
        if (nType == Gui::kGuiEvent_FocusGained && pFrom && pFrom->GetName() != Gui::Hash("Back"))
        {
            const Gui::FormItem form(m_SubMenu.Get());
            if (form.IsValid())
                form.SetNavUp(Gui::Hash("Back"), pFrom->GetName());
        }
        else if (nType == Gui::kGuiEvent_InputClick)
        {
            const bool bAmmo = IsChannel(pEvent, "IncreaseAmmo");
            if (bAmmo || IsChannel(pEvent, "IncreaseDelay"))
            {
                // The slot is tested against the button count before it indexes the flags. A click
                // on a disabled or unknown button is still taken, without an effect.
                const uint32_t uSlot = FindSlot(pFrom);
                if (uSlot < kWeaponButtons && m_WeaponEnabled[uSlot])
                    bAmmo ? IncreaseAmmo(uSlot) : IncreaseDelay(uSlot);
                return true;
            }
        }
        return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
    }
    if (nType == Gui::kGuiEvent_InputPress)
    {
        // The event is taken even when Scroll refuses the step, so reaching an end does not pass
        // the press on to the base handler.
        if (IsChannel(pEvent, "NavigateScrollUp"))
            return Scroll(-1), true;
        if (IsChannel(pEvent, "NavigateScrollDown"))
            return Scroll(+1), true;
    }
    if (nType == kEvent_ButtonActivated && pFrom)
    {
        if (pFrom->GetName() == Gui::Hash("ArrowUp"))
            return Scroll(-1), true;
        if (pFrom->GetName() == Gui::Hash("ArrowDown"))
            return Scroll(+1), true;
        // The number in the button's name is its place in the visible window; SetOption adds the
        // first visible option to get the row.
        for (uint32_t i = 0; i < kOptionButtons; ++i)
        {
            char szButton[32];
            std::snprintf(szButton, sizeof(szButton), "GameOpButton%u", i);
            if (pFrom->GetName() == Gui::Hash(szButton))
            {
                SetOption(i);
                return true;
            }
        }
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}
