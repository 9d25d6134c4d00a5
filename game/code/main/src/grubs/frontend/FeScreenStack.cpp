/*
 * Keeps the shared FeStackState, reached through FeStack(), and moves its screens in two stages. A
 * request first takes the interface lock, then changes or measures the stack, fills the in and out
 * slots, sends the change events and starts a transition script. FeFinishTransition later drops
 * the entries that were left, empties the slots and releases the lock. The kill, add, hide and
 * clear functions act on the stack directly, with no script. Creating screens, telling dialogs
 * apart and the background work go through the links, so those must be set before the first screen
 * is made. A separate table of input channel numbers closes the unit.
 */
#include "grubs/frontend/FeScreenStack.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/PropertyInput.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/frontend/FeStackState.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/FrontendUnit.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"

namespace
{
// Replaced whole by FeSetStackLinks. Each field may be null, so the code here tests a pointer
// before calling through it.
FeStackLinks g_Links;

const Gui::Hash c_ScreenTitle("ScreenTitle");
// The online hub (a neutral name) and the lobby the platform asks for.
const Gui::Hash c_ScreenOnline("ScreenOnline");
const Gui::Hash c_ScreenLobby("ScreenNetworkGameLobby");
// The lobby's transition has no length of its own: a back's.
constexpr float kLobbySeconds = 1.5f;

// A null item, or no link to ask, counts as an ordinary screen, so callers can pass a slot without
// testing it first.
bool IsDialog(const Gui::BaseItemImpl* pItem)
{
    return pItem && g_Links.pfnIsDialog && g_Links.pfnIsDialog(pItem);
}

// Gives null outside the live part of the stack. Callers rely on this to pass nDepth - 2 or nDepth
// - 3 unchecked: with one screen, ItemAt(-1) is simply null.
Gui::BaseItemImpl* ItemAt(int32_t nIndex)
{
    const FeStackState& s = FeStack();
    return nIndex >= 0 && nIndex < s.nDepth ? s.aStack[nIndex].pItem : nullptr;
}

// The slots only describe the change in progress. They are emptied whenever entries are killed or
// a change ends, so none keeps naming a screen that has left the stack.
void ClearSlots()
{
    FeStackState& s = FeStack();
    s.inScreen = nullptr;
    s.outScreen = nullptr;
    s.inDialog = nullptr;
    s.outDialog = nullptr;
}

// Locks the user interface for a transition (the lock is taken once: a
// transition started over a running one is reported and only records its
// user and time).
void LockInterface(float fSeconds, uint32_t uUser)
{
    FeStackState& s = FeStack();
    if (QOR_CHECK(s.pfnUpdate == nullptr, "(m_Update == 0) && \"starting a new transition before the last one is "
                                          "complete is problematic\""))
    {
        QOR_CHECK(!g_UiLock, "!g_UiLock");
        g_UiLock = 1;
        // Outside a network game, or with the match state dead, every user is locked out. During a
        // network game only the stack's items are masked. The choice is stored because
        // UnlockInterface must undo the same kind of lock, even if the match state has changed by
        // then.
        s.bLockedAll = MatchSpec::GetState() == MatchSpec::kState_Dead || !MatchSpec::GetIsNetworkGame();
        if (s.bLockedAll)
            Gui::LockInputAllUsers(true);
        else
            for (int32_t i = 0; i < s.nDepth; ++i)
                if (Gui::BaseItemImpl* pItem = s.aStack[i].pItem)
                {
                    s.uSavedUserMask = pItem->GetUserMask();
                    // Clears the acting user's bit within eight: user 2 gives 0xFB. The & 31 keeps
                    // the shift defined for ~0u, which is only checked further down; that value
                    // clears bit 31 and leaves 0xFF.
                    pItem->SetUserMask(~(1u << (uUser & 31)) & 0xFFu);
                }
    }
    QOR_CHECK(uUser != ~0u, "GuiUser != ~0u");
    s.nUser = static_cast<int32_t>(uUser);
    // Callers give seconds and the stack keeps milliseconds: 1.5 becomes 1500. A negative length
    // becomes zero.
    s.fTime = fSeconds < 0.0f ? 0.0f : fSeconds * 1000.0f;
}

// Whether the interface is held by something other than a transition of
// the stack's (the flow leaving the front end, the title's way out). A
// screen change asked for meanwhile, by a handler whose work finished only
// as the flow took the interface, starts nothing: its lock would be taken
// twice and its release would hand the interface back under the flow.
bool HeldElsewhere(const FeStackState& s)
{
    // A set pfnUpdate means the lock belongs to the stack's own transition, a case left for
    // LockInterface to report.
    if (!g_UiLock || s.pfnUpdate != nullptr)
        return false;
    if (XEventLogStream* pStream = Frontend::QorGetInfoStream())
        pStream->Printf("Front end: a screen change while the interface is held elsewhere starts nothing\n");
    return true;
}

// The lock's release: every user's input, or each item's saved mask.
void UnlockInterface()
{
    FeStackState& s = FeStack();
    // Follows the stored choice, not the present match state. The loop covers the entries on the
    // stack now, so entries already killed and popped are not touched.
    if (s.bLockedAll)
        Gui::LockInputAllUsers(false);
    else
        for (int32_t i = 0; i < s.nDepth; ++i)
            if (Gui::BaseItemImpl* pItem = s.aStack[i].pItem)
                if (QOR_CHECK(s.uSavedUserMask < 256, "UserMask < 256"))
                    pItem->SetUserMask(s.uSavedUserMask);
    QOR_CHECK(g_UiLock, "g_UiLock");
    g_UiLock = 0;
}

// A transition that could not start after the lock was taken (a screen
// that cannot be made, a return to a dialog with nothing below): the lock
// goes again, or nothing would ever release it.
void ReleaseUnusedLock(bool bWasIdle)
{
    FeStackState& s = FeStack();
    // bWasIdle must be read before LockInterface. When it is false the lock belongs to an earlier
    // transition, and when pfnUpdate is set a script is running whose end will release it; in both
    // cases the lock stays.
    if (!bWasIdle || s.pfnUpdate)
        return;
    ClearSlots();
    UnlockInterface();
    s.nUser = -1;
}

// The screen made through the factory and stored on top, hidden, after its
// event 44; null (nothing pushed) when it cannot be made.
FeBaseScreenHandler* CreateScreen(const Gui::Object& parent, Gui::Hash name)
{
    FeStackState& s = FeStack();
    // Without a factory or a valid parent nothing is made, and the depth is unchanged.
    if (!g_Links.pfnCreateHandler || !parent.IsValid())
        return nullptr;
    FeBaseScreenHandler* pHandler = g_Links.pfnCreateHandler(parent, name);
    if (!pHandler)
        return nullptr;
    // The handler's own item: a killed screen of the same name may still be
    // among the parent's children until the GUI's kill pass.
    Gui::BaseItemImpl* pItem = pHandler->GetScreen().Get();
    if (!pItem)
    {
        // The handler's item is missing: nothing would ever delete it.
        delete pHandler;
        return nullptr;
    }
    // The stack's own reference, given back by FeKillEntry or FeRemoveTopScreen.
    pItem->AddRef();
    // There is no room check here. FePushScreen tests the depth against kMaxScreenDepth first, and
    // FeSetBaseScreen accepts only an empty stack.
    FeScreenStackEntry& entry = s.aStack[s.nDepth];
    entry.pItem = pItem;
    entry.m_Handler = pHandler;
    // Sent before the depth grows, so a handler that asks for the top screen during event 44 still
    // sees the previous one. With no transition user set, nUser is -1 and the event carries
    // 0xFFFFFFFF.
    FeSendUserEvent(pItem, 44, static_cast<uint32_t>(s.nUser));
    // ModifyFlags takes the flags to clear first and the flags to set second, so this hides the
    // item.
    pItem->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    ++s.nDepth;
    return pHandler;
}

// The screens being left hear event 32 before the arriving ones hear event 31. Empty slots are
// skipped inside FeSendUserEvent. The slots must be filled before this runs.
void SendChangeEvents()
{
    FeStackState& s = FeStack();
    const uint32_t uUser = static_cast<uint32_t>(s.nUser);
    for (Gui::BaseItemImpl* pOut : {s.outScreen.Get(), s.outDialog.Get()})
        FeSendUserEvent(pOut, 32, uUser);
    for (Gui::BaseItemImpl* pIn : {s.inScreen.Get(), s.inDialog.Get()})
        FeSendUserEvent(pIn, 31, uUser);
}

int32_t Classify(const Gui::BaseItemImpl* pOut, const Gui::BaseItemImpl* pIn)
{
    // With no link the answer is 8, which selects the far scripts for both pushes and returns.
    return g_Links.pfnGetTransitionKind ? g_Links.pfnGetTransitionKind(pOut, pIn) : 8;
}

// The transition of a push (the new entry is on top).
void SetUpPush()
{
    FeStackState& s = FeStack();
    // A push leaves the old screens on the stack, so a count from an earlier return must not reach
    // FeFinishTransition.
    s.nScreensToKill = 0;
    s.inScreen = ItemAt(s.nDepth - 1);
    s.outScreen = ItemAt(s.nDepth - 2);
    s.outDialog = nullptr;
    // A dialog on top moves to its own slot, and the screen under it becomes the outgoing one. At
    // depth 3 with a dialog at index 1, outDialog is entry 1 and outScreen is entry 0.
    if (IsDialog(s.outScreen.Get()))
    {
        s.outDialog = s.outScreen;
        s.outScreen = ItemAt(s.nDepth - 3);
    }
    s.inDialog = nullptr;
    if (IsDialog(s.inScreen.Get()))
    {
        s.inDialog = s.inScreen;
        s.inScreen = nullptr;
    }
    SendChangeEvents();
    if (s.inDialog.IsValid())
    {
        if (!s.outDialog.IsValid())
            FeStartTransitionScript(kFeScript_DialogOpen);
        else
        {
            // The events have already been sent with the underlying screen in its slot. It is
            // emptied only now because a swap exchanges the two dialogs and leaves that screen
            // where it is. The flag makes FeFinishTransition remove the old dialog from beneath
            // the new one.
            s.outScreen = nullptr;
            s.bDialogToDialog = true;
            FeStartTransitionScript(kFeScript_DialogSwap);
        }
        return;
    }
    // Reached only when a full screen comes in; dialogs have returned above and leave nType as it
    // was.
    s.nType = Classify(s.outScreen.Get(), s.inScreen.Get());
    switch (s.nType)
    {
    case 8:
        FeStartTransitionScript(kFeScript_PushFar);
        break;
    case 9:
        FeStartTransitionScript(kFeScript_PushTitle);
        break;
    case 10:
        FeStartTransitionScript(kFeScript_PushScenery);
        break;
    default:
        FeStartTransitionScript(kFeScript_PushStandard);
        break;
    }
}
} // namespace

FeStackState& FeStack()
{
    // Built on the first call, so it can be used from any point of start-up. Every caller gets the
    // same object.
    static FeStackState s;
    return s;
}

void FeSetStackLinks(const FeStackLinks& links)
{
    g_Links = links;
}

const FeStackLinks& FeGetStackLinks()
{
    return g_Links;
}

void FeSendUserEvent(Gui::BaseItemImpl* pItem, int32_t nType, uint32_t uUser)
{
    if (!pItem)
        return;
    // The event lives on this call's stack and is handled before the function returns.
    Gui::UserEventImpl event(nType, pItem, uUser);
    pItem->HandleEvent(&event);
}

void FeSendItemEvent(Gui::BaseItemImpl* pItem, int32_t nType)
{
    if (!pItem)
        return;
    Gui::ItemEventImpl event(nType, pItem);
    pItem->HandleEvent(&event);
}

void FeSendDataEvent(Gui::BaseItemImpl* pItem, int32_t nType, float fValue)
{
    // The float travels as its raw bits, so 1.0f is carried as 0x3F800000. FeEventFloat turns the
    // bits back without rounding.
    Gui::DataEventImpl event(nType, pItem, std::bit_cast<uint32_t>(fValue));
    if (pItem)
        pItem->HandleEvent(&event);
}

float FeEventFloat(const Gui::BaseEventImpl* pEvent)
{
    // The type is tested before the cast, so a null event or one of another kind reads as 0.0f.
    const auto* pData = pEvent && pEvent->IsKindOf(Gui::DataEventImpl::g_TypeId)
                            ? static_cast<const Gui::DataEventImpl*>(pEvent)
                            : nullptr;
    return pData ? std::bit_cast<float>(pData->GetData()) : 0.0f;
}

void FeKillEntry(FeScreenStackEntry& entry)
{
    if (Gui::BaseItemImpl* pItem = entry.pItem)
    {
        // An item whose kill is already pending is not queued again, but the stack's reference is
        // still released below. Clearing both fields makes a second call on the same entry do
        // nothing.
        if (!pItem->AreAnyFlags(Gui::kBaseFlag_KillPending))
            pItem->QueueKill();
        pItem->Release();
    }
    entry.pItem = nullptr;
    entry.m_Handler = nullptr;
}

int32_t FeGetEnterTopIndex()
{
    const FeStackState& s = FeStack();
    // The index that will be on top once the counted screens are gone: depth 5 with 2 to kill
    // gives 2. It is -1 for an empty stack.
    return s.nDepth - s.nScreensToKill - 1;
}

FeBaseScreenHandler* FeGotoScreen(Gui::Hash name, float fSeconds, uint32_t uUser)
{
    FeStackState& s = FeStack();
    if (!QOR_CHECK(s.nDepth > 0, "(g_nScreenDepth > 0) && \"Something bad has happened\""))
        return nullptr;
    // Both tests come before the lock, so asking for the current top or asking while the flow
    // holds the interface changes nothing.
    if (FeGetTopScreenName() == name || HeldElsewhere(s))
        return nullptr;
    const bool bWasIdle = s.pfnUpdate == nullptr;
    LockInterface(fSeconds, uUser);
    FeBaseScreenHandler* pResult = nullptr;
    const int32_t nIndex = FeFindScreenIndex(name);
    // The count is the number of entries above the target: depth 4 and index 1 give 2. It is at
    // least 1 here, because a target already on top has returned earlier.
    if (nIndex >= 0)
        pResult = FeReturnToDepth(s.nDepth - 1 - nIndex);
    else
    {
        Gui::Object parent(s.aStack[s.nDepth - 1].pItem->GetParentImpl());
        pResult = FePushScreen(parent, name);
    }
    ReleaseUnusedLock(bWasIdle);
    return pResult;
}

void FePopScreen(float fSeconds, uint32_t uUser)
{
    FeStackState& s = FeStack();
    // The bottom screen can't be popped, since there would be nothing to return to.
    if (s.nDepth < 2 || HeldElsewhere(s))
        return;
    const bool bWasIdle = s.pfnUpdate == nullptr;
    LockInterface(fSeconds, uUser);
    FeReturnToDepth(1);
    ReleaseUnusedLock(bWasIdle);
}

void FePushScreenWithHandler(Gui::BaseItemImpl* pItem, FeBaseScreenHandler* pHandler, float fSeconds,
                             uint32_t uUser)
{
    FeStackState& s = FeStack();
    if (!QOR_CHECK(s.nDepth < kMaxScreenDepth,
                   "(g_nScreenDepth < kMaxScreenDepth) && \"Screen stack is full - cannot add any more screens\"") ||
        !pItem || HeldElsewhere(s))
        return;
    const bool bWasIdle = s.pfnUpdate == nullptr;
    LockInterface(fSeconds, uUser);
    // The stack takes a reference of its own, as CreateScreen does, so FeKillEntry can treat both
    // kinds of entry alike.
    pItem->AddRef();
    s.aStack[s.nDepth].pItem = pItem;
    s.aStack[s.nDepth].m_Handler = pHandler;
    pItem->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    ++s.nDepth;
    SetUpPush();
    ReleaseUnusedLock(bWasIdle);
}

void FeGotoOnlineLobby(uint32_t uUser)
{
    FeStackState& s = FeStack();
    if (!QOR_CHECK(s.pfnUpdate == nullptr, "Make sure FeIsTransitioning() == false before calling this function") ||
        s.nDepth == 0 || HeldElsewhere(s))
        return;
    // Keeps FeFinishTransition from killing entries by count, since FeRebuildLobby kills the old
    // ones itself and puts new ones in their place.
    s.nScreensToKill = 0;
    LockInterface(kLobbySeconds, uUser);
    s.outScreen = ItemAt(s.nDepth - 1);
    s.outDialog = nullptr;
    if (IsDialog(s.outScreen.Get()))
    {
        s.outDialog = s.outScreen;
        s.outScreen = ItemAt(s.nDepth - 2);
    }
    FeStartTransitionScript(kFeScript_Lobby);
}

void FeRebuildLobby()
{
    FeStackState& s = FeStack();
    // Leaves only the entry at index 0. It also empties the slots, so inScreen has to be filled
    // after the new screens are made.
    FeKillScreens(s.nDepth - 1);
    const Gui::Object main(Gui::GetMainItem().Get());
    // The order sets the stack order: the hub goes in first and the lobby ends above it. If one
    // can't be made the other is still tried.
    for (Gui::Hash name : {c_ScreenOnline, c_ScreenLobby})
    {
        if (s.nDepth >= kMaxScreenDepth || !g_Links.pfnCreateHandler)
            break;
        FeBaseScreenHandler* pHandler = g_Links.pfnCreateHandler(main, name);
        QOR_CHECK(pHandler != nullptr, "g_ScreenStack[g_nScreenDepth].m_Handler");
        Gui::BaseItemImpl* pItem = pHandler ? pHandler->GetScreen().Get() : nullptr;
        // Only what was made goes on the stack.
        if (!pItem)
        {
            if (pHandler)
                delete pHandler;
            continue;
        }
        pItem->AddRef();
        pItem->ModifyFlags(Gui::kBaseFlag_Visible, 0);
        s.aStack[s.nDepth].pItem = pItem;
        s.aStack[s.nDepth].m_Handler = pHandler;
        ++s.nDepth;
    }
    s.inScreen = ItemAt(s.nDepth - 1);
    // Only the final top gets event 44, and only after the stack is complete, unlike CreateScreen,
    // which sends it before the entry counts.
    FeSendUserEvent(s.inScreen.Get(), 44, static_cast<uint32_t>(s.nUser));
}

bool FeIsTransitioning()
{
    return FeStack().pfnUpdate != nullptr;
}

void FeUpdateTransition(float fMs)
{
    // The pointer is read once and then called, so an update that ends the transition may clear
    // the field during its own call.
    if (void (*pfnUpdate)(float) = FeStack().pfnUpdate)
        pfnUpdate(fMs);
}

void FeSetBaseScreen(const Gui::Object& parent, Gui::Hash name)
{
    FeStackState& s = FeStack();
    // An unknown name returns before any check or creation, leaving the stack as it was.
    if (!Gui::DataLibImplFindRecord(name))
        return;
    if (!QOR_CHECK(s.nDepth == 0, "(g_nScreenDepth == 0) && \"Transition base screen already set\""))
        return;
    if (!CreateScreen(parent, name))
        return;
    Gui::BaseItemImpl* pItem = s.aStack[0].pItem;
    // CreateScreen leaves its item hidden. The first screen has nothing to change from, so it is
    // shown at once with no lock or script.
    pItem->ModifyFlags(0, Gui::kBaseFlag_Visible);
    if (g_Links.pfnApplyBackground)
        g_Links.pfnApplyBackground(pItem, static_cast<uint32_t>(s.nUser));
}

// Takes no lock itself. FeGotoScreen locks first and afterwards releases a lock that no transition
// took over; a direct caller has to arrange the same.
FeBaseScreenHandler* FePushScreen(const Gui::Object& parent, Gui::Hash name)
{
    FeStackState& s = FeStack();
    if (!QOR_CHECK(s.nDepth < kMaxScreenDepth,
                   "(g_nScreenDepth < kMaxScreenDepth) && \"Screen stack is full - cannot add any more screens\""))
        return nullptr;
    if (!CreateScreen(parent, name))
        return nullptr;
    SetUpPush();
    return s.aStack[s.nDepth - 1].m_Handler;
}

FeBaseScreenHandler* FeReturnToDepth(int32_t nDepth)
{
    FeStackState& s = FeStack();
    QOR_CHECK((nDepth > 0) && (nDepth < s.nDepth), "(nDepth > 0) && (nDepth < g_nScreenDepth)");
    if (s.nDepth < 2)
        return nullptr;
    // Keeps at least one screen below the ones being left: at depth 4 a request for 9 becomes 3,
    // and one for 0 becomes 1.
    nDepth = std::clamp(nDepth, 1, s.nDepth - 1);
    s.nScreensToKill = nDepth;
    // Depth 4 and a return of 1 give index 2, the entry directly below the top.
    int32_t nIn = s.nDepth - nDepth - 1;
    s.inScreen = ItemAt(nIn);
    FeBaseScreenHandler* pResult = s.aStack[nIn].m_Handler;
    s.outScreen = ItemAt(s.nDepth - 1);
    s.outDialog = nullptr;
    if (IsDialog(s.outScreen.Get()))
    {
        s.outDialog = s.outScreen;
        // When the dialog lies directly on the target, no full screen leaves and the slot stays
        // empty, which selects the dialog-close script below. At depth 4, a return of 1 takes that
        // path, while a return of 2 has entry 2 leaving together with the dialog at 3.
        s.outScreen = s.nDepth - 2 == nIn ? nullptr : ItemAt(s.nDepth - 2);
    }
    s.inDialog = nullptr;
    if (IsDialog(s.inScreen.Get()))
    {
        s.inDialog = s.inScreen;
        // The target is itself a dialog, so the screen beneath it comes back too. At depth 4 with
        // a return of 1, the dialog is entry 2 and the screen is entry 1. The returned handler is
        // then the screen's, not the dialog's.
        nIn = s.nDepth - nDepth - 2;
        if (!QOR_CHECK(nIn >= 0, "trying to return to a non-existent screen"))
        {
            // A dialog at the very bottom has no screen under it, so no script starts. The callers
            // that locked see pfnUpdate still null and release the lock.
            ClearSlots();
            return nullptr;
        }
        s.inScreen = ItemAt(nIn);
        pResult = s.aStack[nIn].m_Handler;
    }
    SendChangeEvents();
    if (!s.outScreen.IsValid())
    {
        FeStartTransitionScript(kFeScript_DialogClose);
        return pResult;
    }
    s.nType = Classify(s.outScreen.Get(), s.inScreen.Get());
    if (s.nType == 10)
        FeStartTransitionScript(kFeScript_ReturnScenery);
    else if (s.nType == 8)
        FeStartTransitionScript(kFeScript_ReturnFar);
    else
        FeStartTransitionScript(kFeScript_ReturnStandard);
    return pResult;
}

void FeFinishTransition()
{
    FeStackState& s = FeStack();
    if (s.nScreensToKill > 0)
    {
        QOR_CHECK(!s.bDialogToDialog, "!g_DialogToDialog");
        const int32_t nCount = std::min(s.nScreensToKill, s.nDepth);
        // Kills from the lowest left screen upwards and lowers the depth afterwards: depth 5 with
        // 2 to kill removes entries 3 and 4.
        for (int32_t i = s.nDepth - nCount; i < s.nDepth; ++i)
            FeKillEntry(s.aStack[i]);
        s.nDepth -= nCount;
    }
    else if (s.bDialogToDialog && s.nDepth >= 2)
    {
        FeKillEntry(s.aStack[s.nDepth - 2]);
        // The new dialog's reference moves down with the copied entry, so the old place is blanked
        // without a Release. At depth 3 the old dialog at 1 is killed, the new one moves from 2 to
        // 1, and the depth becomes 2.
        s.aStack[s.nDepth - 2] = s.aStack[s.nDepth - 1];
        s.aStack[s.nDepth - 1] = FeScreenStackEntry();
        --s.nDepth;
        s.bDialogToDialog = false;
    }
    ClearSlots();
    s.nUser = -1;
    UnlockInterface();
    // Cleared after the unlock, so FeIsTransitioning stays true until the entries, slots and lock
    // have all been settled.
    s.pfnUpdate = nullptr;
}

void FeAddScreen(const Gui::ListItem& parent, Gui::Hash name, FeBaseScreenHandler* pHandler)
{
    FeStackState& s = FeStack();
    if (!QOR_CHECK(s.nDepth < kMaxScreenDepth,
                   "(g_nScreenDepth < kMaxScreenDepth) && \"out of space in the screen stack\""))
        return;
    // A missing child still takes a place on the stack, with a null item. Lookups by name pass
    // over such an entry, and its handler can still be reached by index.
    Gui::BaseItemImpl* pItem = parent.IsValid() ? parent->FindChild(name) : nullptr;
    if (pItem)
        pItem->AddRef();
    s.aStack[s.nDepth].pItem = pItem;
    s.aStack[s.nDepth].m_Handler = pHandler;
    ++s.nDepth;
}

void FeRemoveTopScreen(Gui::Hash name)
{
    FeStackState& s = FeStack();
    if (!QOR_CHECK(s.nDepth > 0, "(g_nScreenDepth > 0) && \"Something bad has happened\""))
        return;
    FeScreenStackEntry& top = s.aStack[s.nDepth - 1];
    // A different screen on top, or an entry without an item, leaves the stack unchanged.
    if (!top.pItem || top.pItem->GetName() != name)
        return;
    // Only the stack's reference is given up; no kill is queued, unlike in FeKillEntry.
    top.pItem->Release();
    top = FeScreenStackEntry();
    --s.nDepth;
}

void FeKillScreensAbove(Gui::Hash name)
{
    FeStackState& s = FeStack();
    if (!QOR_CHECK(s.nDepth > 0, "(g_nScreenDepth > 0) && \"Something bad has happened\""))
        return;
    const int32_t nIndex = FeFindScreenIndex(name);
    // A name already on top gives a count of 0, which kills nothing but still empties the slots. A
    // name not on the stack changes nothing at all.
    if (nIndex >= 0)
        FeKillScreens(s.nDepth - 1 - nIndex);
}

void FeKillScreens(int32_t nCount)
{
    FeStackState& s = FeStack();
    QOR_CHECK((nCount >= 0) && (nCount <= s.nDepth), "(nScreensToKill >= 0) && (nScreensToKill <= g_nScreenDepth)");
    // Counts outside the stack are reported, then limited: -1 becomes 0, and 7 at depth 3 becomes
    // 3.
    nCount = std::clamp(nCount, 0, s.nDepth);
    for (int32_t i = s.nDepth - nCount; i < s.nDepth; ++i)
        FeKillEntry(s.aStack[i]);
    s.nDepth -= nCount;
    ClearSlots();
}

void FeClearScreens()
{
    FeStackState& s = FeStack();
    // A transition still running has nothing left to move: it ends here
    // with its lock (before the kills, while the stack's items can have
    // their masks back), or no user's input would come back and the front
    // end's next transition could not start.
    if (s.pfnUpdate)
    {
        if (g_UiLock)
            UnlockInterface();
        ClearSlots();
        FeClearTransitionWait();
        s.pfnUpdate = nullptr;
        s.nUser = -1;
        s.nScreensToKill = 0;
        s.bDialogToDialog = false;
    }
    FeKillScreens(s.nDepth);
    // Goes over the whole array, beyond the depth too. Blank entries pass through FeKillEntry
    // without effect.
    for (FeScreenStackEntry& entry : s.aStack)
        FeKillEntry(entry);
    s.nDepth = 0;
    // No screen is left to bring back.
    s.nHideDepth = 0;
    std::fill(std::begin(s.aSavedVisible), std::end(s.aSavedVisible), uint8_t{0});
}

void FeResetScreens()
{
    FeStackState& s = FeStack();
    if (!QOR_CHECK(s.nDepth > 0, "(g_nScreenDepth > 0) && \"Something bad has happened\"") ||
        !QOR_CHECK(s.pfnUpdate == nullptr, "Please don't reset Gui while screens are transitioning"))
        return;
    // If the title's handler can restore its scenery, the present stack is kept and nothing is
    // rebuilt.
    if (g_Links.pfnRestoreTitleScenery && g_Links.pfnRestoreTitleScenery())
        return;
    // The parent has to be read before the kills, which blank the entry it comes from.
    Gui::Object parent(s.aStack[0].pItem ? s.aStack[0].pItem->GetParentImpl() : nullptr);
    if (!parent.IsValid())
        parent = Gui::GetMainItem().Get();
    FeKillScreens(s.nDepth);
    FeSetBaseScreen(parent, c_ScreenTitle);
    // The first attempt found no title handler. The title has just been created, so the request is
    // made again.
    if (g_Links.pfnRestoreTitleScenery)
        g_Links.pfnRestoreTitleScenery();
}

void FeHideScreens(const Gui::BaseItemImpl* pParent)
{
    FeStackState& s = FeStack();
    // Hides nest: the flow leaves the front end for a match while the
    // landscape editor holds the screens hidden for its firing range. A
    // second hide would find every screen hidden and mark them so, and the
    // editor's way out would bring back none of them.
    if (s.nHideDepth++ > 0)
        return;
    for (int32_t i = 0; i < s.nDepth; ++i)
    {
        Gui::BaseItemImpl* pItem = s.aStack[i].pItem;
        if (!pItem || pItem->GetParentImpl() != pParent)
            continue;
        // Saved by stack index, not by name, so entries must keep their places between the hide
        // and the matching restore.
        s.aSavedVisible[i] = pItem->AreAnyFlags(Gui::kBaseFlag_Visible) ? 1 : 0;
        pItem->ModifyFlags(Gui::kBaseFlag_Visible, 0);
        // The foreground and background go with the bottom screen, so hiding under another parent
        // leaves them alone.
        if (i == 0)
        {
            FeHideForeground();
            if (g_Links.pfnReleaseBackground)
                g_Links.pfnReleaseBackground();
        }
    }
}

void FeRestoreScreens(const Gui::BaseItemImpl* pParent)
{
    FeStackState& s = FeStack();
    // The main local player's GUI user (peep 100 is none: user 0).
    const uint32_t uMainPeep = UserMan::GetMainPeep();
    const int32_t nGuiUser = uMainPeep == 100 ? 0 : UserMan::MapUserToGui(uMainPeep);
    const uint32_t uUser = nGuiUser >= 0 ? static_cast<uint32_t>(nGuiUser) : 0u;
    // Only the restore that pairs with the outermost hide shows anything;
    // one with no hide before it shows what the last one saved.
    if (s.nHideDepth > 0 && --s.nHideDepth > 0)
        return;
    for (int32_t i = 0; i < s.nDepth; ++i)
    {
        Gui::BaseItemImpl* pItem = s.aStack[i].pItem;
        if (!pItem || pItem->GetParentImpl() != pParent)
            continue;
        if (i == 0)
        {
            // The bottom entry is visited first, so the background is rebuilt before any screen
            // below applies its own to it. This happens even when the bottom screen was hidden
            // before and stays so.
            FeShowForeground();
            if (g_Links.pfnRebuildBackground)
                g_Links.pfnRebuildBackground();
        }
        if (!s.aSavedVisible[i])
            continue;
        pItem->ModifyFlags(0, Gui::kBaseFlag_Visible);
        if (g_Links.pfnHasBackground && g_Links.pfnHasBackground(pItem) && g_Links.pfnApplyBackground)
            g_Links.pfnApplyBackground(pItem, uUser);
        // Sent only to screens that become visible again, after their background has been applied.
        FeSendUserEvent(pItem, 50, uUser);
    }
}

int32_t FeGetStackDepth()
{
    return FeStack().nDepth;
}

int32_t FeFindScreenIndex(Gui::Hash name)
{
    const FeStackState& s = FeStack();
    QOR_CHECK(s.nDepth > 0, "(g_nScreenDepth > 0) && \"Something bad has happened\"");
    // Searches from the bottom, so of two screens with the same name the lower one is found.
    for (int32_t i = 0; i < s.nDepth; ++i)
        if (s.aStack[i].pItem && s.aStack[i].pItem->GetName() == name)
            return i;
    return -1;
}

Gui::BaseItem FeFindScreen(Gui::Hash name)
{
    // An empty stack is a normal answer here, so it returns before FeFindScreenIndex would report
    // it.
    if (FeStack().nDepth == 0)
        return Gui::BaseItem();
    const int32_t nIndex = FeFindScreenIndex(name);
    return Gui::BaseItem(nIndex >= 0 ? FeStack().aStack[nIndex].pItem : nullptr);
}

Gui::Hash FeGetTopScreenName()
{
    const Gui::BaseItemImpl* pTop = ItemAt(FeStack().nDepth - 1);
    return pTop ? pTop->GetName() : Gui::Hash(0u);
}

bool FeIsScreenAt(int32_t nIndex, Gui::Hash name)
{
    const Gui::BaseItemImpl* pItem = ItemAt(nIndex);
    return pItem && pItem->GetName() == name;
}

Gui::BaseItemImpl* FeGetScreenItem(int32_t nIndex)
{
    return ItemAt(nIndex);
}

FeBaseScreenHandler* FeGetScreenHandler(int32_t nIndex)
{
    const FeStackState& s = FeStack();
    return nIndex >= 0 && nIndex < s.nDepth ? s.aStack[nIndex].m_Handler : nullptr;
}

int32_t FeGetTransitionType()
{
    return FeStack().nType;
}

int32_t FeGetTransitionUser()
{
    return FeStack().nUser;
}

float FeGetTransitionTime()
{
    return FeStack().fTime;
}

// --- Navigation channels --------------------------------------------------

namespace
{
// The order is fixed by the accessors below, which use the positions 0 to 12. Inserting a name in
// the middle would shift every later channel.
const char* const c_apszChannels[] = {"NavigateUp",       "NavigateDown",       "NavigateLeft",   "NavigateRight",
                                      "Next",             "Prior",              "NavigatePageUp", "NavigatePageDown",
                                      "NavigateScrollUp", "NavigateScrollDown", "Fire",           "Select",
                                      "Cancel"};
constexpr int32_t kChannelCount = static_cast<int32_t>(sizeof(c_apszChannels) / sizeof(c_apszChannels[0]));
// Needs one -1 for each name: an entry left out would start at 0 and read as a real channel
// instead of an absent one.
int32_t g_anChannels[kChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int32_t Channel(int32_t nIndex)
{
    // No range check, so the index must lie within the table; the accessors pass constants.
    return g_anChannels[nIndex];
}
} // namespace

void FeInitNavigationChannels()
{
    FeInitNavigationChannels(&FindInputChannel);
}

void FeInitNavigationChannels(int32_t (*pfnFind)(const char* pszChannel))
{
    for (int32_t i = 0; i < kChannelCount; ++i)
        g_anChannels[i] = pfnFind ? pfnFind(c_apszChannels[i]) : -1;
}

// Like the accessors after it, this reads the stored number and does no lookup, so it gives -1
// until FeInitNavigationChannels has run.
int32_t FeNavigateUpChannel()
{
    return Channel(0);
}
int32_t FeNavigateDownChannel()
{
    return Channel(1);
}
int32_t FeNavigateLeftChannel()
{
    return Channel(2);
}
int32_t FeNavigateRightChannel()
{
    return Channel(3);
}
int32_t FeNextChannel()
{
    return Channel(4);
}
int32_t FePriorChannel()
{
    return Channel(5);
}
int32_t FeNavigatePageUpChannel()
{
    return Channel(6);
}
int32_t FeNavigatePageDownChannel()
{
    return Channel(7);
}
int32_t FeNavigateScrollUpChannel()
{
    return Channel(8);
}
int32_t FeNavigateScrollDownChannel()
{
    return Channel(9);
}
int32_t FeFireChannel()
{
    return Channel(10);
}
int32_t FeSelectChannel()
{
    return Channel(11);
}
int32_t FeCancelChannel()
{
    return Channel(12);
}
