/*
 * Lets a player change a grub team's look: its attachments, gravestone, fort, victory dance and
 * speech bank. The item screens share one handler that fills a scroll list from the resource
 * groups and, on a choice, writes the item's name straight into the user's live
 * UserTeamAppearance. The team screen copies that appearance in OnEnter and later compares against
 * the copy to decide whether to ask, save or restore. Both handlers are reached through static
 * event functions that find the object in the item's user data. The team screen does its waiting
 * in pump events, which it keeps requesting, so no call blocks.
 */
#include "grubs/matchsetup/UniformScreens.h"

#include <cstdio>
#include <cstring>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"
#include "grubs/matchsetup/StableScreens.h"
#include "sound/IXAudioManager.h"
#include "xapp/TaskManager.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xmath/XVector3.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_SwingOut = 34;
constexpr float kScreenSeconds = 1.5f;
// Play flag that BuildList puts on a speech bank's listen entry and OnEntryActivated tests to tell
// listening from choosing.
constexpr uint32_t kPlayEntry = 1;

void RefreshToys(const char* pszToys)
{
    BackgroundMan::GetHooks().RefreshToys(pszToys);
}

// What a screen of the family shows and where it writes.
struct KindRow
{
    const char* pszMetric;   // analytics and time on screen
    const char* pszEntry;    // the layout item of a list entry
    const char* pszFormat;   // the entries' names
    uint32_t uControlType;   // what a uniform entry shows
    bool bBlank;             // a first entry that clears the choice
};
// RowOf indexes this table with the numeric value of UniformKind, so the rows must stand in the
// enum's order. A new kind needs its row at the matching place, as well as a case in each switch
// over the kind.
const KindRow c_Kinds[] = {
    {"Accessories", "UniformControlLarge", "Accessory%u", 0, true},
    {"Trinket", "UniformControlLarge", "Accessory%u", 0, true},
    {"Gravestone", "UniformControlXLarge", "Gravestone%u", 2, false},
    {"Fort", "UniformControlXLarge", "Fort%u", 3, false},
    {"VictoryDance", "UniformControlXLarge", "VDance%u", 4, false},
    {"Soundbank", "SpeechbankControl", "Speech%u", 0, false},
};
// There is no range check: the kind must be one that has a row in c_Kinds.
const KindRow& RowOf(UniformKind kind)
{
    return c_Kinds[static_cast<int32_t>(kind)];
}

// One item of a kind as the lists need it. The uniform stores an item by
// its group's name, which is what the readers find an item by.
struct Item
{
    const char* pszName = nullptr;
    // Only attachments fill these flags; for other kinds they stay false.
    bool bHead = false, bEyes = false, bMouth = false;
    // Criterion that must be unlocked before the item is listed; null or empty means no condition.
    const char* pszProgress = nullptr;
};

// Gives the upper bound for the index passed to ReadItem. Helmets and trinkets share one
// attachment group, so both get the same count, taken before PassesFilter splits them.
uint32_t CountOf(UniformKind kind)
{
    switch (kind)
    {
    case UniformKind::Helmet:
    case UniformKind::Trinket:
        return ResourceGroupMan::GetGroupCount(kResourceType_GrubAttachments);
    case UniformKind::Gravestone:
        return ResourceGroupGravestone::GetGravestoneCount();
    case UniformKind::Fort:
        return ResourceGroupForts::GetFortCount();
    case UniformKind::VictoryDance:
        return ResourceGroupVictoryDance::GetVictoryDanceCount();
    case UniformKind::SpeechBank:
        return ResourceGroupSpeech::GetSpeechCount();
    }
    return 0;
}

// The entry types have no common base here; the template relies only on their GroupName and
// ProgressRequired members. An entry without a group name counts as a failure, since the name is
// what the appearance would store.
template <class Entry> bool Fill(HRESULT hRes, const Entry& entry, Item* pOut)
{
    if (XFAILED(hRes) || !entry.GroupName)
        return false;
    pOut->pszName = entry.GroupName;
    pOut->pszProgress = entry.ProgressRequired;
    return true;
}

// Resets the output first, so a failed read never leaves values of an earlier item in it. The
// pointers in the result come straight from the group's entry and are not copied.
bool ReadItem(UniformKind kind, uint32_t uIndex, Item* pOut)
{
    *pOut = Item();
    switch (kind)
    {
    case UniformKind::Helmet:
    case UniformKind::Trinket:
    {
        GrubAttachment entry{};
        if (!Fill(ResourceGroupGrubAttachments::GetAttachmentListing(uIndex, &entry), entry, pOut))
            return false;
        pOut->bHead = entry.CoversHead, pOut->bEyes = entry.CoversEyes, pOut->bMouth = entry.CoversMouth;
        return true;
    }
    case UniformKind::Gravestone:
    {
        GravestoneEntry entry{};
        return Fill(ResourceGroupGravestone::GetEntry(uIndex, &entry), entry, pOut);
    }
    case UniformKind::Fort:
    {
        FortEntry entry{};
        return Fill(ResourceGroupForts::GetEntry(uIndex, &entry), entry, pOut);
    }
    case UniformKind::VictoryDance:
    {
        VictoryDanceEntry entry{};
        return Fill(ResourceGroupVictoryDance::GetEntry(uIndex, &entry), entry, pOut);
    }
    case UniformKind::SpeechBank:
    {
        SpeechEntry entry{};
        return Fill(ResourceGroupSpeech::GetEntry(uIndex, &entry), entry, pOut);
    }
    }
    return false;
}

// Splits the shared attachment list into two screens without overlap: an attachment that covers
// head, eyes or mouth is a helmet, one that covers none of them is a trinket. An attachment
// covering only the eyes therefore shows under helmets.
bool PassesFilter(UniformKind kind, const Item& item)
{
    const bool bCovers = item.bHead || item.bEyes || item.bMouth;
    if (kind == UniformKind::Helmet)
        return bCovers;
    if (kind == UniformKind::Trinket)
        return !bCovers;
    return true;
}

// An item without a criterion is always there; a locked one is left out.
bool IsUnlockedFor(const XPlatform::Gamer& gamer, const char* pszCriterion)
{
    if (!pszCriterion || !*pszCriterion)
        return true;
    if (!gamer.IsValid())
        return false;
    // Starting from INVALID makes a criterion that the lookup doesn't find count as locked, so its
    // item stays out of the list.
    uint32_t uCriterion = ProgressTracking::INVALID;
    ProgressTracking::CriteriaIndexOf(pszCriterion, &uCriterion);
    return uCriterion != ProgressTracking::INVALID && ProgressTracking::IsUnlocked(gamer.GetCode(), uCriterion);
}

// Treats a null pointer as an empty string, so an unset choice equals a null name.
bool Equals(const XString& a, const char* pszB)
{
    return std::strcmp(static_cast<const char*>(a), pszB ? pszB : "") == 0;
}

// Whether the item is the team's current choice on the kind's screen.
bool IsWorn(UniformKind kind, const UserTeamAppearance& look, const Item& item)
{
    switch (kind)
    {
    case UniformKind::Helmet:
        // Only the slots the item covers are compared. An item covering head and eyes is worn if
        // its name stands in either slot, which matters because Select stores a name in just one
        // of them.
        return (item.bHead && Equals(look.m_HeadAttachmentGID, item.pszName)) ||
               (item.bEyes && Equals(look.m_EyesAttachmentGID, item.pszName)) ||
               (item.bMouth && Equals(look.m_MouthAttachmentGID, item.pszName));
    case UniformKind::Trinket:
        return Equals(look.m_TrinketAttachmentGID, item.pszName);
    case UniformKind::Gravestone:
        return Equals(look.m_GravestoneGID, item.pszName);
    case UniformKind::Fort:
        return Equals(look.m_FortGID, item.pszName);
    case UniformKind::VictoryDance:
        return Equals(look.m_VictoryDanceAnimGID, item.pszName);
    case UniformKind::SpeechBank:
        return Equals(look.m_SpeechBankGID, item.pszName);
    }
    return false;
}

// Meant for the kinds whose row has bBlank set. The helmet screen needs all three slots empty; the
// last line then answers for trinkets.
bool IsBlankWorn(UniformKind kind, const UserTeamAppearance& look)
{
    if (kind == UniformKind::Helmet)
        return look.m_HeadAttachmentGID.IsEmpty() && look.m_EyesAttachmentGID.IsEmpty() &&
               look.m_MouthAttachmentGID.IsEmpty();
    return look.m_TrinketAttachmentGID.IsEmpty();
}

// A list entry made from its layout item, named, before it joins the list.
Gui::BaseItemImpl* MakeEntry(const char* pszLayout, const char* pszName)
{
    Gui::BaseItem item;
    Gui::BaseItem::Create(item, Gui::Hash(pszLayout));
    if (!item.IsValid() || !item->IsKindOf(FeScrollChildImpl::g_TypeId))
    {
        QOR_CHECK(false, "A uniform list entry's layout item is missing or no scroll entry");
        return nullptr;
    }
    // The name is set per entry, because many entries are made from the same layout item.
    item->SetName(Gui::Hash(pszName));
    // The local handle drops its reference when the function returns. This extra one keeps the
    // entry alive and passes to the caller, who must release it; append in BuildList does so.
    item->AddRef();
    return item.Get();
}

// The scroll entry an activation came from: the item itself or the entry
// holding the pressed part.
FeScrollChildImpl* EntryOf(const Gui::BaseItemImpl* pFrom)
{
    for (const Gui::BaseItemImpl* p = pFrom; p; p = p->GetParentImpl())
        if (p->IsKindOf(FeScrollChildImpl::g_TypeId))
            return const_cast<FeScrollChildImpl*>(static_cast<const FeScrollChildImpl*>(p));
    return nullptr;
}

// Returns the dictionary id the entry carries, or -1 if it is neither a uniform nor a speech bank
// entry. OnEntryActivated turns negative values into kNoName.
int32_t ContentsOf(const FeScrollChildImpl* pEntry)
{
    if (pEntry->IsKindOf(FeScrollUniformItem::g_TypeId))
        return static_cast<const FeScrollUniformItem*>(pEntry)->GetContents();
    if (pEntry->IsKindOf(FeScrollSpeechbankItem::g_TypeId))
        return static_cast<const FeScrollSpeechbankItem*>(pEntry)->GetSpeechbank();
    return -1;
}

XString NameOf(uint32_t uNameId)
{
    XString name;
    Dictionary::GetString(uNameId, name);
    return name;
}
} // namespace

namespace UniformScreens
{
// Returns null if no gamer belongs to the GUI user or no stable is found, so callers test the
// result before touching the appearance.
UserStableData* FindStableOfGuiUser(int32_t nGuiUser)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(nGuiUser);
    return gamer ? StableScreens::FindStable(XPlatform::Gamer(gamer.Get())) : nullptr;
}

// Switches the property mode to Logical for the scope's lifetime and remembers the mode it found.
// If that was already Logical, constructor and destructor both do nothing, which makes nested
// scopes cheap.
NameScope::NameScope() : m_uMode(Property::g_Mode)
{
    if (m_uMode == Property::kMode_Logical)
        return;
    // A change between two inner modes goes through Outside. From some other mode M the steps are
    // M, Outside, Logical, and the destructor walks them back: Logical, Outside, M. If the scope
    // began in Outside, one step each way is enough.
    if (m_uMode != Property::kMode_Outside)
        Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Logical);
}

NameScope::~NameScope()
{
    if (m_uMode == Property::kMode_Logical)
        return;
    Property::SetMode(Property::kMode_Outside);
    if (m_uMode != Property::kMode_Outside)
        Property::SetMode(m_uMode);
}

// The lookup runs in Logical mode whatever mode the caller is in.
uint32_t NameId(const char* pszName)
{
    const NameScope scope;
    return Dictionary::Lookup(pszName);
}

// Hands the dance's animation name to the background as a toy variable. An empty or unknown dance
// returns false and leaves the variable as it was, so callers can skip the toy refresh.
bool ShowDance(const char* pszDance)
{
    VictoryDanceEntry entry{};
    if (!pszDance || !*pszDance || XFAILED(ResourceGroupVictoryDance::GetEntryByName(pszDance, &entry)))
        return false;
    BackgroundMan::GetHooks().SetToyVariable(kDanceVariable, entry.AnimName ? entry.AnimName : "");
    return true;
}

const char* SpeechSampleName(uint32_t uIndex)
{
    return SoundResourceMan::GetSpeechSampleName(uIndex);
}
} // namespace UniformScreens

// --- ScreenTeamUniformHandler ---------------------------------------------

ScreenTeamUniformHandler::ScreenTeamUniformHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenTeamUniformHandler::OnUniformEvent);
    StableScreens::LogScreenOpened("Uniform");
}

ScreenTeamUniformHandler::~ScreenTeamUniformHandler()
{
    // Any way out but Yes loses the changes.
    if (HasUniformChanged())
        RestoreUniform();
    // Pairs with the BeginCoda made in the pump branch, for a handler that ends while the uniform
    // still differs.
    if (m_bCodaHeld)
        Platform::EndCoda();
    if (m_Dialog.IsActive())
        m_Dialog.Close();
}

FeBaseScreenHandler* ScreenTeamUniformHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                      const FeScreenArgument&)
{
    return new ScreenTeamUniformHandler(parent, screenId);
}

uint32_t ScreenTeamUniformHandler::GetUser() const
{
    // A negative user, meaning none, becomes 0 for calls that need an unsigned index. Stable and
    // gamer lookups use m_GuiUser itself, so there a missing user isn't mistaken for user 0.
    return static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser);
}

// Compares all names of the appearance with the backup. Without a stable or before the first
// backup it answers false, so nothing is asked or restored. Choosing another fort and then the
// first one again also counts as unchanged.
bool ScreenTeamUniformHandler::HasUniformChanged() const
{
    const UserStableData* pStable = UniformScreens::FindStableOfGuiUser(m_GuiUser);
    if (!pStable || !m_bBackedUp)
        return false;
    const UserTeamAppearance& look = pStable->GetAppearance();
    for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
        if (!(look.Name(u) == m_SavedUniform.Name(u)))
            return true;
    return false;
}

void ScreenTeamUniformHandler::BackupUniform()
{
    const UserStableData* pStable = UniformScreens::FindStableOfGuiUser(m_GuiUser);
    if (!pStable)
        return;
    const UserTeamAppearance& look = pStable->GetAppearance();
    for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
        m_SavedUniform.Name(u) = look.Name(u);
    // Set only after the copy is complete; restoring and comparing both rely on it.
    m_bBackedUp = true;
}

void ScreenTeamUniformHandler::RestoreUniform()
{
    UserStableData* pStable = UniformScreens::FindStableOfGuiUser(m_GuiUser);
    if (!pStable || !m_bBackedUp)
        return;
    UserTeamAppearance& look = pStable->GetAppearance();
    for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
        look.Name(u) = m_SavedUniform.Name(u);
    // The appearance alone doesn't change what is on view, so the toys are refreshed to show the
    // restored uniform.
    RefreshToys(UniformScreens::kUniformToys);
}

void ScreenTeamUniformHandler::Publish(const char* pszArea) const
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(m_GuiUser);
    if (!gamer)
        return;
    // The area is set before presence is published, so that the publication can carry the new
    // value.
    Platform::SetNamedValue("FrontEndArea", pszArea);
    PresenceHelper::Publish(XPlatform::Gamer(gamer.Get()));
}

// The backup comes before anything else on the screen, because it is the reference for every later
// comparison. The request at the end starts the chain of pumps that the screen's waiting depends
// on.
void ScreenTeamUniformHandler::OnEnter()
{
    BackupUniform();
    RefreshToys(UniformScreens::kUniformToys);
    Publish("FrontEndTeamUniform");
    if (const UserStableData* pStable = UniformScreens::FindStableOfGuiUser(m_GuiUser))
        UniformScreens::ShowDance(pStable->GetAppearance().m_VictoryDanceAnimGID);
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

bool ScreenTeamUniformHandler::OnUniformEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The user data may be absent or belong to another handler class; the cast then gives null and
    // the event is reported as not handled.
    auto* pHandler = pItem ? dynamic_cast<ScreenTeamUniformHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    if (!pHandler)
        return false;
    // The event may end the screen; the item outlives its handling.
    Gui::BaseItem hold(pItem);
    return pHandler->HandleUniformEvent(pItem, pEvent);
}

bool ScreenTeamUniformHandler::HandleUniformEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // This branch stands ahead of the busy test below because the prompt and save waits run from
    // here while m_bBusy is set.
    if (nType == Gui::kGuiEvent_Pump)
    {
        // The invite coda is held exactly while the uniform differs.
        const bool bChanged = HasUniformChanged();
        if (bChanged && !m_bCodaHeld)
            Platform::BeginCoda();
        else if (!bChanged && m_bCodaHeld)
            Platform::EndCoda();
        m_bCodaHeld = bChanged;
        // Runs the current waiting step, if there is one. A step may replace or clear m_UpdateSub
        // itself, so a change takes effect on the next pump.
        if (m_UpdateSub)
            (this->*m_UpdateSub)();
        // Each pump asks for the next one. Without this the coda would no longer follow the
        // uniform and an open prompt would never be evaluated.
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
    }
    else if (nType == kEvent_SwingOut)
    {
        // Dropping the step before closing the dialog keeps the closing from being read as an
        // answer by WaitAcceptPrompt.
        m_UpdateSub = nullptr;
        if (m_Dialog.IsActive())
            m_Dialog.Close();
        return true;
    }
    // Busy refuses input, never the screen's end: a screen removed while
    // it asks or saves must still end its handler (which restores an
    // unaccepted uniform and gives the coda back).
    if (m_bBusy && nType != Gui::kGuiEvent_KillQuery && nType != Gui::kGuiEvent_Killed)
        return true;
    if (nType == kEvent_Back)
    {
        // Presence moves to the general area before the question is asked; WaitAcceptPrompt sets
        // it back if the player stays.
        Publish("FrontEndGeneral");
        if (OnBack())
            return true;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

// Returns true if it has taken the event to ask about the changes. False lets the base handler
// treat Back in its usual way.
bool ScreenTeamUniformHandler::OnBack()
{
    if (!HasUniformChanged())
        return false;
    ShowAcceptPrompt();
    return true;
}

// Only opens the question and returns. Input is refused from here on, and later pumps call
// WaitAcceptPrompt until the dialog has closed.
void ScreenTeamUniformHandler::ShowAcceptPrompt()
{
    m_bBusy = true;
    StableScreens::ShowQuestion(m_Dialog, "Gui.SaveGame.Header", "Gui.Customisation.Accept.Prompt");
    m_UpdateSub = &ScreenTeamUniformHandler::WaitAcceptPrompt;
}

void ScreenTeamUniformHandler::WaitAcceptPrompt()
{
    if (m_Dialog.IsActive())
        return;
    // Cleared before the switch, because the accepting case installs the next step, while the
    // other two end the waiting.
    m_UpdateSub = nullptr;
    switch (m_Dialog.GetResult())
    {
    case FeStandardDialog::kResult_ButtonA:
    {
        QorPrintf("Team uniform: the changes are kept\n");
        m_UpdateSub = &ScreenTeamUniformHandler::WaitSaveThenLeave;
        const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(m_GuiUser);
        // The stable is written for its gamer before the save is triggered, so the save that
        // follows can include the accepted uniform. m_bBusy stays set until WaitSaveThenLeave has
        // finished.
        if (const UserStableData* pStable = UniformScreens::FindStableOfGuiUser(m_GuiUser); pStable && gamer)
            SaveGameHelper::WriteStable(XPlatform::Gamer(gamer.Get()).GetCode(), *pStable);
        if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
            pSaves->TriggerSaveGame();
        break;
    }
    case FeStandardDialog::kResult_ButtonB:
        // Restoring before the pop puts the names back to the backup, so the destructor then finds
        // no difference and does nothing more.
        RestoreUniform();
        FePopScreen(kScreenSeconds, GetUser());
        m_bBusy = false;
        break;
    default:
        // Closed without an answer: back to browsing with the changes.
        Publish("FrontEndTeamUniform");
        m_bBusy = false;
        break;
    }
}

// Runs on each pump until the save manager is idle. If there is no save manager, there is nothing
// to wait for and the screen leaves at once.
void ScreenTeamUniformHandler::WaitSaveThenLeave()
{
    if (const SaveGameMan* pSaves = SaveGameMan::GetInstance(); pSaves && !pSaves->IsIdle())
        return;
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    // The accepted uniform is the new reference: leaving restores nothing.
    BackupUniform();
    FePopScreen(kScreenSeconds, GetUser());
    m_bBusy = false;
    m_UpdateSub = nullptr;
}

// --- The item screens ------------------------------------------------------

ScreenUniformItemHandler::ScreenUniformItemHandler(const Gui::Object& parent, Gui::Hash screenId, UniformKind kind)
    : FeBaseScreenHandler(parent, screenId), m_Kind(kind)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenUniformItemHandler::OnUniformItemEvent);
    StableScreens::LogScreenOpened(RowOf(kind).pszMetric);
}

ScreenUniformItemHandler::~ScreenUniformItemHandler()
{
    // Uses the same name as the opening log in the constructor, so both reports refer to one
    // screen.
    ReportTimeOnScreen(RowOf(m_Kind).pszMetric);
}

uint32_t ScreenUniformItemHandler::GetUser() const
{
    return static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser);
}

// Returns null if the screen is gone or its ScrollBox is missing or of another type; the type test
// is what makes the static cast valid.
FeScrollParent* ScreenUniformItemHandler::GetList() const
{
    Gui::BaseItemImpl* p = m_Screen.IsValid() ? m_Screen->FindItem("ScrollBox") : nullptr;
    return p && p->IsKindOf(FeScrollParent::g_TypeId) ? static_cast<FeScrollParent*>(p) : nullptr;
}

void ScreenUniformItemHandler::OnEnter()
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamerHandle = UserMan::GetGamerByGuiUser(m_GuiUser);
    const XPlatform::Gamer gamer(gamerHandle.Get());
    BuildList(gamerHandle ? StableScreens::FindStable(gamer) : nullptr, gamer);
}

// Walks the kind's resource group, drops items that are unreadable, filtered out or locked, and
// adds an entry for each of the rest. The entry carries the dictionary id of the item's name,
// which Select later turns back into the name.
void ScreenUniformItemHandler::BuildList(const UserStableData* pStable, const XPlatform::Gamer& gamer)
{
    FeScrollParent* pList = GetList();
    if (!QOR_CHECK(pList != nullptr, "pScrollControl!=0 && \"Item not found\""))
        return;
    // Emptied before the stable is tested, so a user without a stable gets an empty list and not
    // the entries of an earlier build.
    pList->Reset();
    if (!pStable)
        return;
    const UserTeamAppearance& look = pStable->GetAppearance();
    const KindRow& row = RowOf(m_Kind);
    bool bAnyMarked = false;
    // Takes over the reference that MakeEntry returned and releases it once the list has the
    // entry; pEntry must not be used by the caller afterwards. It also notes whether any entry was
    // marked, which decides the focus at the end.
    auto append = [&](Gui::BaseItemImpl* pEntry, bool bMarked) {
        auto* pChild = static_cast<FeScrollChildImpl*>(pEntry);
        pChild->SetMarked(bMarked);
        bAnyMarked = bAnyMarked || bMarked;
        pList->AddChild(pEntry);
        pEntry->Release();
    };
    // May return null when the layout item is missing, so callers test it before append. Contents
    // are set only if the entry really is a uniform item.
    auto uniformEntry = [&](const char* pszName, uint32_t uContents) -> Gui::BaseItemImpl* {
        Gui::BaseItemImpl* pEntry = MakeEntry(row.pszEntry, pszName);
        if (pEntry && pEntry->IsKindOf(FeScrollUniformItem::g_TypeId))
        {
            auto* pCell = static_cast<FeScrollUniformItem*>(pEntry);
            pCell->SetControlType(row.uControlType);
            pCell->SetContents(static_cast<int32_t>(uContents));
        }
        return pEntry;
    };
    // The blank entry carries kNoName and comes first, ahead of the counted items. It is marked
    // when nothing is worn.
    if (row.bBlank)
        if (Gui::BaseItemImpl* pBlank = uniformEntry("BlankEntry", Dictionary::kNoName))
            append(pBlank, IsBlankWorn(m_Kind, look));
    const uint32_t uCount = CountOf(m_Kind);
    // Held over the whole loop, so the scope inside each NameId call finds Logical mode already
    // set and switches nothing.
    const UniformScreens::NameScope names;
    // Numbers the listed items, not the group's indices. If forts 0 and 1 are locked and fort 2 is
    // open, fort 2 becomes the entry "Fort0", so entry names run on without gaps for skipped
    // items.
    uint32_t uListed = 0;
    for (uint32_t u = 0; u < uCount; ++u)
    {
        Item item;
        if (!ReadItem(m_Kind, u, &item) || !PassesFilter(m_Kind, item) || !IsUnlockedFor(gamer, item.pszProgress))
            continue;
        const uint32_t uId = UniformScreens::NameId(item.pszName);
        const bool bWorn = IsWorn(m_Kind, look, item);
        // The longest format, "Gravestone%u", needs at most 10 letters, 10 digits and the
        // terminator, 21 characters in all, so 32 are enough.
        char szName[32];
        std::snprintf(szName, sizeof(szName), row.pszFormat, uListed);
        if (m_Kind == UniformKind::SpeechBank)
        {
            // Each speech bank gets two neighbouring entries with the same id: "Speech0" chooses
            // the bank and "Play0" plays a sample of it. Only the choosing entry can be marked as
            // worn.
            if (Gui::BaseItemImpl* pChoose = MakeEntry("SpeechbankControl", szName))
            {
                if (pChoose->IsKindOf(FeScrollSpeechbankItem::g_TypeId))
                    static_cast<FeScrollSpeechbankItem*>(pChoose)->SetSpeechbank(static_cast<int32_t>(uId));
                append(pChoose, bWorn);
            }
            std::snprintf(szName, sizeof(szName), "Play%u", uListed);
            if (Gui::BaseItemImpl* pListen = MakeEntry("SpeechbankPlayControl", szName))
            {
                if (pListen->IsKindOf(FeScrollSpeechbankItem::g_TypeId))
                {
                    auto* pSpeech = static_cast<FeScrollSpeechbankItem*>(pListen);
                    pSpeech->SetSpeechbank(static_cast<int32_t>(uId));
                    pSpeech->SetPlayFlag(kPlayEntry);
                }
                append(pListen, false);
            }
        }
        else if (Gui::BaseItemImpl* pEntry = uniformEntry(szName, uId))
        {
            append(pEntry, bWorn);
            // Shows the dance already chosen when the list is built, without waiting for a click.
            if (bWorn && m_Kind == UniformKind::VictoryDance)
                UniformScreens::ShowDance(item.pszName);
        }
        ++uListed;
    }
    pList->Refresh();
    // Focus goes to the current choice if it is listed. Otherwise, for example when the worn item
    // is locked, the first entry is selected, provided the list isn't empty.
    if (bAnyMarked)
        pList->RequestMarkedFocus(GetUser());
    else if (pList->GetCount() > 0)
        pList->SetSelectedIndex(GetUser(), 0);
}

// Writes the choice into the live appearance at once; nothing is saved here. pEntry serves only to
// move the mark, and without a stable the call changes nothing.
void ScreenUniformItemHandler::Select(uint32_t uNameId, FeScrollChildImpl* pEntry)
{
    UserStableData* pStable = UniformScreens::FindStableOfGuiUser(m_GuiUser);
    if (!pStable)
        return;
    const XString name = NameOf(uNameId);
    UserTeamAppearance& look = pStable->GetAppearance();
    switch (m_Kind)
    {
    case UniformKind::Helmet:
    {
        // One helmet at a time: it replaces any eyes or mouth attachment.
        look.m_HeadAttachmentGID = "";
        look.m_EyesAttachmentGID = "";
        look.m_MouthAttachmentGID = "";
        GrubAttachment entry{};
        if (!name.IsEmpty() && XSUCCEEDED(ResourceGroupGrubAttachments::GetAttachmentByName(name, "SD", &entry)))
        {
            // The name goes into one slot only, with head before eyes before mouth. An item
            // covering head and mouth lands in the head slot, and the mouth slot stays empty after
            // the clearing above.
            if (entry.CoversHead)
                look.m_HeadAttachmentGID = name;
            else if (entry.CoversEyes)
                look.m_EyesAttachmentGID = name;
            else if (entry.CoversMouth)
                look.m_MouthAttachmentGID = name;
        }
        break;
    }
    case UniformKind::Trinket:
    {
        GrubAttachment entry{};
        // A blank choice or a name the group doesn't know clears the trinket, so no unknown
        // attachment name is stored.
        const bool bFound =
            !name.IsEmpty() && XSUCCEEDED(ResourceGroupGrubAttachments::GetAttachmentByName(name, "SD", &entry));
        look.m_TrinketAttachmentGID = bFound ? name : XString();
        break;
    }
    case UniformKind::Gravestone:
        look.m_GravestoneGID = name;
        break;
    case UniformKind::Fort:
        look.m_FortGID = name;
        break;
    case UniformKind::SpeechBank:
        look.m_SpeechBankGID = name;
        break;
    case UniformKind::VictoryDance:
        look.m_VictoryDanceAnimGID = name;
        // The toy variable must hold the new animation before the dance toys are refreshed. The
        // general refresh below is skipped for this kind, since it has its own set of toys.
        if (UniformScreens::ShowDance(name))
            RefreshToys(UniformScreens::kDanceToys);
        break;
    }
    QorPrintf("Team uniform: %s \"%s\" chosen\n", RowOf(m_Kind).pszMetric, static_cast<const char*>(name));
    if (m_Kind != UniformKind::VictoryDance)
        RefreshToys(UniformScreens::kUniformToys);
    if (FeScrollParent* pList = GetList())
        for (int32_t i = 0; i < pList->GetCount(); ++i)
        {
            Gui::BaseItemImpl* pChild = pList->GetChild(i);
            // Compares by pointer, so exactly the activated entry ends up marked and the previous
            // choice loses its mark. A speech bank's listen entry is unmarked here too.
            if (pChild->IsKindOf(FeScrollChildImpl::g_TypeId))
                static_cast<FeScrollChildImpl*>(pChild)->SetMarked(pChild == pEntry);
        }
}

bool ScreenUniformItemHandler::OnUniformItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenUniformItemHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    if (!pHandler)
        return false;
    // Keeps the item alive in case handling the event removes the screen.
    Gui::BaseItem hold(pItem);
    return pHandler->HandleItemEvent(pItem, pEvent);
}

void ScreenUniformItemHandler::OnEntryActivated(FeScrollChildImpl* pEntry)
{
    const int32_t nContents = ContentsOf(pEntry);
    // An entry without contents, or with a negative value, is treated as the blank choice.
    Select(nContents < 0 ? Dictionary::kNoName : static_cast<uint32_t>(nContents), pEntry);
}

bool ScreenUniformItemHandler::HandleItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // The list's focus is on an entry, which takes no press itself: a
    // select click on it reaches the screen and chooses as a click on the
    // entry's button does.
    const bool bSelectClick = nType == Gui::kGuiEvent_InputClick && pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) &&
                              FeSelectChannel() >= 0 &&
                              static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel() == FeSelectChannel();
    if (nType == Gui::kGuiEvent_ButtonActivated || bSelectClick)
    {
        FeScrollParent* pList = GetList();
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        // A click its button took comes again as the button's activation.
        FeScrollChildImpl* pEntry =
            bSelectClick ? (pFrom && pFrom->IsKindOf(FeScrollChildImpl::g_TypeId)
                                ? const_cast<FeScrollChildImpl*>(static_cast<const FeScrollChildImpl*>(pFrom))
                                : nullptr)
                         : EntryOf(pFrom);
        // Accepts only direct children of this screen's list. Activations from other buttons, or
        // from entries of another list, go on to the base handler.
        if (pEntry && pList && pEntry->GetParentImpl() == pList)
        {
            OnEntryActivated(pEntry);
            return true;
        }
    }
    else if (nType == Gui::kGuiEvent_InputPress && pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
    {
        const int32_t nChannel = static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel();
        // Directions 0 to 3 are the values given to ScrollPage, and 4 means that the channel isn't
        // for paging. Speech banks page with the up and down channels as 0 and 1; the other kinds
        // page with prior and next as 2 and 3. On a speech bank screen the next channel thus
        // leaves 4 and reaches the base handler.
        uint32_t uDirection = 4;
        // A negative channel is left out before the comparisons, so it can't match a navigation
        // channel that is itself negative.
        if (nChannel >= 0)
        {
            if (m_Kind == UniformKind::SpeechBank)
            {
                if (nChannel == FeNavigatePageUpChannel() || nChannel == FeNavigateScrollUpChannel())
                    uDirection = 0;
                else if (nChannel == FeNavigatePageDownChannel() || nChannel == FeNavigateScrollDownChannel())
                    uDirection = 1;
            }
            else if (nChannel == FeNextChannel())
                uDirection = 3;
            else if (nChannel == FePriorChannel())
                uDirection = 2;
        }
        if (uDirection < 4)
        {
            FeScrollParent* pList = GetList();
            if (QOR_CHECK(pList != nullptr, "pScrollControl!=0 && \"Item not found\""))
                pList->ScrollPage(FeEventUser(pEvent, GetUser()), uDirection);
            // A paging press counts as handled even if the list is missing.
            return true;
        }
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

// Defines the static Create function for each concrete screen. The classes need a constructor
// taking the parent and screen id; the screen argument is ignored.
#define QOR_UNIFORM_CREATOR(Class)                                                                                     \
    FeBaseScreenHandler* Class::Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument&)       \
    {                                                                                                                  \
        return new Class(parent, screenId);                                                                            \
    }
QOR_UNIFORM_CREATOR(ScreenTeamUniformHelmetHandler)
QOR_UNIFORM_CREATOR(ScreenTeamUniformTrinketHandler)
QOR_UNIFORM_CREATOR(ScreenTeamUniformGravestoneHandler)
QOR_UNIFORM_CREATOR(ScreenTeamUniformFortHandler)
QOR_UNIFORM_CREATOR(ScreenTeamUniformVDanceHandler)
QOR_UNIFORM_CREATOR(ScreenSpeechbankHandler)
#undef QOR_UNIFORM_CREATOR

// --- The speech banks ------------------------------------------------------

ScreenSpeechbankHandler::ScreenSpeechbankHandler(const Gui::Object& parent, Gui::Hash screenId)
    : ScreenUniformItemHandler(parent, screenId, UniformKind::SpeechBank)
{
}

// Gives back what PlaySample leaves behind: the one loaded bank and the last sound event. The
// sound manager may already be gone, so it is tested first.
ScreenSpeechbankHandler::~ScreenSpeechbankHandler()
{
    if (!m_LoadedBank.IsEmpty())
        if (SoundResourceMan* pSounds = SoundResourceMan::GetInstance())
            pSounds->UnloadSpeechBank(m_LoadedBank);
    if (m_pSpeechEvent)
        m_pSpeechEvent->Release();
}

// A listen entry plays a sample and leaves the appearance and the marks alone; any other entry is
// chosen as on the other item screens.
void ScreenSpeechbankHandler::OnEntryActivated(FeScrollChildImpl* pEntry)
{
    const int32_t nContents = ContentsOf(pEntry);
    if (pEntry->IsKindOf(FeScrollSpeechbankItem::g_TypeId) &&
        static_cast<const FeScrollSpeechbankItem*>(pEntry)->GetPlayFlag() == kPlayEntry)
    {
        PlaySample(nContents < 0 ? Dictionary::kNoName : static_cast<uint32_t>(nContents));
        return;
    }
    ScreenUniformItemHandler::OnEntryActivated(pEntry);
}

// Keeps at most one speech bank loaded and one sound event held, both replaced from call to call.
// With no sound manager, no name or an unknown bank it returns before changing either.
void ScreenSpeechbankHandler::PlaySample(uint32_t uNameId)
{
    SoundResourceMan* pSounds = SoundResourceMan::GetInstance();
    if (!pSounds || uNameId == Dictionary::kNoName)
        return;
    SpeechEntry entry{};
    if (XFAILED(ResourceGroupSpeech::GetEntryByName(NameOf(uNameId), &entry)))
        return;
    // A sample to listen to is presentation only: the graphical stream
    // draws it, never the match's logic stream.
    m_uLastSample = QorGraphicRand() % UniformScreens::kNumSpeechSamples;
    const char* pszBank = entry.SpeechBankName ? entry.SpeechBankName : "";
    // Listening to the same bank again skips the unload and load. Going from bank A to bank B
    // unloads A first, then loads B and remembers it for the next call and for the destructor.
    if (!Equals(m_LoadedBank, pszBank))
    {
        if (!m_LoadedBank.IsEmpty())
            pSounds->UnloadSpeechBank(m_LoadedBank);
        // Cleared separately because the new bank's name may be empty; then nothing is loaded and
        // nothing must be unloaded later.
        m_LoadedBank = "";
        if (*pszBank)
        {
            pSounds->LoadSpeechBank(pszBank);
            m_LoadedBank = pszBank;
        }
    }
    XString path;
    path.Format("%s/%s", static_cast<const char*>(SoundResourceMan::GetSpeechSoundGroup(pszBank)),
                UniformScreens::SpeechSampleName(m_uLastSample));
    // The old event is released before its pointer is overwritten, as the creation below writes
    // into the same member and the reference would be lost.
    if (m_pSpeechEvent)
    {
        m_pSpeechEvent->Release();
        m_pSpeechEvent = nullptr;
    }
    if (XFAILED(SoundResourceMan::CreateSoundInstance(path, &m_pSpeechEvent)) || !m_pSpeechEvent)
    {
        // Leaves the member null on failure, so neither the next call nor the destructor releases
        // an invalid event.
        m_pSpeechEvent = nullptr;
        return;
    }
    float afCamera[3] = {};
    XVector3f position{0.0f, 0.0f, 0.0f};
    // Places the sound 10 units from the camera along z: a camera at (1, 2, 3) gives (1, 2, 13).
    // If the hook reports no camera position, the sound stays at the origin. The position is set
    // before the start, so the sound begins in its place.
    if (BackgroundMan::GetHooks().GetCameraPosition(afCamera))
        position = XVector3f{afCamera[0], afCamera[1], afCamera[2] + 10.0f};
    m_pSpeechEvent->SetPosition(&position);
    m_pSpeechEvent->Start();
}
