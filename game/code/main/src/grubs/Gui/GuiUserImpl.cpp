#include "grubs/Gui/GuiUserImpl.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/framework/FrameHold.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
constexpr uint32_t kRepeatFirstMs = 500;
constexpr uint32_t kRepeatNextMs = 150;
// The GUI updates once per logical step. Key repeat counts those steps, not
// the wall clock: a frame that stalls (a load, a slow machine) must not turn
// one short press into several, and presses fed step by step repeat the
// same way on every machine.
constexpr uint32_t kGuiStepMs = 33;

struct User
{
    int32_t nDisable = 0;
    int32_t nInputLocks = 0;
    int32_t nPointerDisable = 0;
    uint8_t bPointerEnabled = 0;
    uint8_t uBank = 0; // the value and state banks flip together
    bool bLatched = false; // this update latched the current bank
    float afInput[2][kCoreInput_Limit] = {};
    int32_t anState[2][kCoreInput_Limit] = {};
    uint8_t abHeld[kCoreInput_Limit] = {};
    int32_t nRepeatChannel = -1;
    uint32_t uRepeatTime = 0; // on uStepClock
    uint32_t uStepClock = 0; // steps this user had input in, in milliseconds
    BaseItemImpl* pHover = nullptr; // one reference each
    BaseItemImpl* pFocus = nullptr;
    BaseItemImpl* pHelpText = nullptr;
    Vector2 pointer;
    // The last hit test: the same position in the same registry hits the
    // same item.
    Vector2 hitAt;
    uint32_t uHitGeneration = 0;
    BaseItemImpl* pLastHit = nullptr; // no reference
    bool bHitValid = false;

    float Value(int32_t i) const { return afInput[uBank][i]; }
    float LastValue(int32_t i) const { return afInput[uBank ^ 1][i]; }
    int32_t State(int32_t i) const { return anState[uBank][i]; }
    int32_t LastState(int32_t i) const { return anState[uBank ^ 1][i]; }
};

User g_Users[kMaxUsers];
uint8_t g_abAnalog[kCoreInput_Limit] = {};

bool CheckUser(uint32_t uUser)
{
    return QOR_CHECK(uUser < kMaxUsers, "(0 <= UserIndex) && (UserIndex < kMaxUsers)");
}

bool CheckChannel(int32_t nChannel)
{
    return QOR_CHECK((0 <= nChannel) && (nChannel < kCoreInput_Limit), "(0 <= Channel) && (Channel < kCoreInput_Limit)");
}

void Hold(BaseItemImpl*& rSlot, BaseItemImpl* pItem)
{
    if (pItem)
        pItem->AddRef();
    BaseItemImpl* pOld = rSlot;
    rSlot = pItem;
    if (pOld)
        pOld->Release();
}

uint32_t UserBit(uint32_t uUser)
{
    return 1u << uUser;
}

bool Shows(const BaseItemImpl* pItem, uint32_t uUser, uint32_t uFlags)
{
    return (pItem->GetUserMask() & UserBit(uUser)) && pItem->AreAllFlags(uFlags);
}

// Each event goes to an item held for the call: a handler may let the
// item's last other reference go.
bool Send(BaseItemImpl* pItem, BaseEventImpl& event)
{
    if (!pItem)
        return false;
    BaseItem hold(pItem);
    return pItem->HandleEvent(&event);
}

bool SendInput(uint32_t uUser, int32_t nType, int32_t nChannel, int32_t nState, float fValue)
{
    BaseItemImpl* pFocus = g_Users[uUser].pFocus;
    InputEventImpl event(nType, pFocus, uUser, nChannel, nState, fValue);
    return Send(pFocus, event);
}

bool SendPositional(BaseItemImpl* pTo, int32_t nType, BaseItemImpl* pItem, uint32_t uUser)
{
    PositionalEventImpl event(nType, pItem, uUser, g_Users[uUser].pointer);
    return Send(pTo, event);
}

bool HasPointer()
{
    const Config& config = GetConfig();
    return config.nPointerX >= 0 && config.nPointerY >= 0 && config.nPointerX < kCoreInput_Limit &&
           config.nPointerY < kCoreInput_Limit;
}

void ChangeHover(uint32_t uUser, BaseItemImpl* pItem)
{
    User& user = g_Users[uUser];
    if (!HasPointer() || pItem == user.pHover)
        return;
    if (BaseItemImpl* pOld = user.pHover)
    {
        SendPositional(pOld, kGuiEvent_PointerLeave, pOld, uUser);
        Hold(user.pHover, nullptr);
    }
    if (pItem)
    {
        Hold(user.pHover, pItem);
        SendPositional(pItem, kGuiEvent_PointerEnter, pItem, uUser);
    }
}

bool IsNavigationChannel(int32_t nChannel)
{
    for (int32_t nNavigate : GetConfig().anNavigate)
        if (nNavigate >= 0 && nNavigate == nChannel)
            return true;
    return false;
}

void ArmRepeat(User& user, int32_t nChannel)
{
    if (!IsNavigationChannel(nChannel))
        return;
    user.uRepeatTime = user.uStepClock + (user.nRepeatChannel == nChannel ? kRepeatNextMs : kRepeatFirstMs);
    user.nRepeatChannel = nChannel;
}

void DisarmRepeat(User& user, int32_t nChannel)
{
    if (user.nRepeatChannel != nChannel)
        return;
    user.nRepeatChannel = -1;
    user.uRepeatTime = 0;
}

// A press may first move the focus to the hovered item, when the channel
// is one of the pointer's select channels.
void PointerSelect(uint32_t uUser, int32_t nChannel, int32_t nState, float fValue)
{
    User& user = g_Users[uUser];
    const uint32_t uMask = 1u << (static_cast<uint32_t>(nChannel) % 32u);
    if (!user.pHover || user.pHover == user.pFocus || !(GetConfig().uPointerSelectMask & uMask))
        return;
    BaseItem hover(user.pHover);
    if (user.pFocus)
    {
        if (!SendInput(uUser, kGuiEvent_PointerSelect, nChannel, nState, fValue))
        {
            SetUserFocus(uUser, hover.Get());
            user.abHeld[nChannel] = 0;
        }
    }
    else
        SetUserFocus(uUser, hover.Get());
}

// The screen (form) an item is on: its nearest form, itself included.
const BaseItemImpl* FormOf(const BaseItemImpl* pItem)
{
    while (pItem && !pItem->IsKindOf(FormItemImpl::g_TypeId))
        pItem = pItem->GetParentImpl();
    return pItem;
}

// An entry the pointer can give the focus to: a focusable item the user
// sees, not a screen's own body (a form), which holds the entries.
bool IsPointerEntry(const BaseItemImpl* pItem, uint32_t uUser)
{
    return pItem && !pItem->IsKindOf(FormItemImpl::g_TypeId) &&
           Shows(pItem, uUser, kBaseFlag_Visible | kBaseFlag_Active | kBaseFlag_Focusable);
}

// A press of the pointer's button over an entry that is not the focus
// moves the focus there before the step's presses are handed out, so that
// the click's press and release (carried by the accept channel too) reach
// the entry under the pointer. The focus may keep it, as with a press of
// the select mask.
void PointerButtonSelect(uint32_t uUser)
{
    User& user = g_Users[uUser];
    const int32_t nButton = GetConfig().nPointerButton;
    if (nButton < 0 || nButton >= kCoreInput_Limit || !HasPointer() || user.State(nButton) != 1 ||
        user.LastState(nButton) == 1 || !user.pHover || user.pHover == user.pFocus || user.nPointerDisable > 0)
        return;
    // A click off every entry (on a screen's body, a picture, a label)
    // leaves the focus where it is.
    if (!IsPointerEntry(user.pHover, uUser))
        return;
    // Only an entry of the focus's own screen takes it: a screen shown over
    // another (a tool's overlay, whose item keeps the focus while the
    // pointer paints) keeps the clicks its focus is given.
    if (user.pFocus && FormOf(user.pFocus) != FormOf(user.pHover))
        return;
    BaseItem hover(user.pHover);
    // A text being typed keeps the focus from the keys and from a moving
    // pointer, but a click on another entry of its screen (the dialog's
    // OK) ends the typing, as Return would, and goes to that entry.
    if (user.pFocus && user.pFocus->AreAnyFlags(kBaseFlag_HoldFocus))
    {
        auto* pEdit = user.pFocus->IsKindOf(TextEditItemImpl::g_TypeId) ? static_cast<TextEditItemImpl*>(user.pFocus)
                                                                         : nullptr;
        if (pEdit)
            pEdit->EndEditing();
        if (user.pFocus->AreAnyFlags(kBaseFlag_HoldFocus) || user.pHover != hover.Get())
            return;
    }
    // A focus that holds the pointer for itself (a tool that paints or
    // drags where the pointer goes) keeps the click, as it keeps the focus
    // when the pointer moves onto another item.
    if (user.pFocus && (SendPositional(user.pFocus, kGuiEvent_PointerTarget, hover.Get(), uUser) ||
                        SendInput(uUser, kGuiEvent_PointerSelect, nButton, 1, user.Value(nButton))))
        return;
    if (user.pHover != hover.Get())
        return;
    // The change of focus ends the input: it holds every active channel and
    // clears its states. The presses that began in this step belong to the
    // new focus, and are given back to it.
    int32_t anFresh[kCoreInput_Limit] = {};
    for (int32_t i = 0; i < kCoreInput_Limit; ++i)
        if (!g_abAnalog[i] && user.LastState(i) == 0)
            anFresh[i] = user.State(i);
    SetUserFocus(uUser, hover.Get());
    if (user.pFocus != hover.Get())
        return;
    for (int32_t i = 0; i < kCoreInput_Limit; ++i)
        if (anFresh[i] != 0)
        {
            user.abHeld[i] = 0;
            user.anState[user.uBank][i] = anFresh[i];
        }
}

// The list L holding c selects c for the user.
void SelectInParent(ListItemImpl* pList, BaseItemImpl* pChild, uint32_t uUser)
{
    const int32_t nIndex = pList->IndexOf(pChild);
    if (nIndex >= 0 && pList->GetSelectedIndex(uUser) != nIndex)
        pList->SetSelectedIndex(uUser, nIndex);
}

BaseItemImpl* FindHelpText(ListItemImpl* pList, const char* pszName)
{
    if (GridItemImpl* pGrid = Cast<GridItemImpl>(pList->IsKindOf(GridItemImpl::g_TypeId) ? pList : nullptr))
        return pGrid->FindItem(pszName);
    return pList->FindChild(Hash(pszName));
}

// Item paths of the snapshot: the item's name, its parent's, ... up to the
// top root's.
HRESULT WritePath(StreamWriter& rWriter, BaseItemImpl* pItem)
{
    BaseItemImpl* pRoot = GetRootItem().Get();
    std::vector<uint32_t> names;
    for (BaseItemImpl* p = pItem; p; p = p->GetParentImpl())
    {
        names.push_back(p->GetName().Value());
        if (p == pRoot)
            break;
        if (!p->GetParentImpl())
            names.clear(); // not in the tree: saved as none
    }
    uint8_t uMark = 0;
    if (names.empty())
        return rWriter.SaveEndian8(&uMark);
    uMark = 1;
    for (uint32_t uName : names)
    {
        HRESULT hr = rWriter.SaveEndian8(&uMark);
        if (XSUCCEEDED(hr))
            hr = rWriter.SaveEndian32(&uName);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

int32_t TreeDepth(const BaseItemImpl* pItem)
{
    const auto* pList = pItem->IsKindOf(ListItemImpl::g_TypeId) ? static_cast<const ListItemImpl*>(pItem) : nullptr;
    int32_t nDeepest = 0;
    for (int32_t i = 0; pList && i < pList->GetCount(); ++i)
    {
        const int32_t n = TreeDepth(pList->GetChild(i));
        nDeepest = n > nDeepest ? n : nDeepest;
    }
    return nDeepest + 1;
}

// The names are read up to the top root's, no more of them than the tree
// is deep, then looked up from the root down (first match among each
// list's children).
HRESULT ReadPath(StreamReader& rReader, BaseItemImpl** ppItem)
{
    *ppItem = nullptr;
    BaseItemImpl* pRoot = GetRootItem().Get();
    const int32_t nMaxDepth = pRoot ? TreeDepth(pRoot) : 0;
    std::vector<uint32_t> names;
    for (;;)
    {
        uint8_t uMark = 0;
        HRESULT hr = rReader.LoadEndian8(&uMark);
        if (XFAILED(hr))
            return hr;
        if (uMark == 0)
        {
            if (names.empty())
                return S_OK;
            return E_FAIL; // a parent cannot be none
        }
        uint32_t uName = 0;
        hr = rReader.LoadEndian32(&uName);
        if (XFAILED(hr))
            return hr;
        if (!pRoot || static_cast<int32_t>(names.size()) >= nMaxDepth)
            return E_FAIL;
        names.push_back(uName);
        if (uName == pRoot->GetName().Value())
            break;
    }
    BaseItemImpl* pItem = pRoot;
    for (size_t i = names.size() - 1; i-- > 0;)
    {
        auto* pList = pItem->IsKindOf(ListItemImpl::g_TypeId) ? static_cast<ListItemImpl*>(pItem) : nullptr;
        pItem = pList ? pList->FindChild(Hash(names[i])) : nullptr;
        if (!pItem)
            return E_FAIL;
    }
    *ppItem = pItem;
    return S_OK;
}

template <class T> HRESULT Save(StreamWriter& rWriter, const T& value)
{
    return rWriter.WriteValue(&value, sizeof(T));
}

template <class T> HRESULT Load(StreamReader& rReader, T& value)
{
    return rReader.ReadValue(&value, sizeof(T));
}
} // namespace

void SetInput(uint32_t uUser, int32_t nChannel, float fValue)
{
    if (CheckUser(uUser) && CheckChannel(nChannel))
        g_Users[uUser].afInput[g_Users[uUser].uBank][nChannel] = fValue;
}

float GetInput(uint32_t uUser, int32_t nChannel)
{
    return CheckUser(uUser) && CheckChannel(nChannel) ? g_Users[uUser].Value(nChannel) : 0.0f;
}

int32_t GetInputState(uint32_t uUser, int32_t nChannel)
{
    if (!CheckUser(uUser) || !CheckChannel(nChannel))
        return 0;
    const User& user = g_Users[uUser];
    return user.bLatched ? user.State(nChannel) : user.LastState(nChannel);
}

bool IsInputHeld(uint32_t uUser, int32_t nChannel)
{
    return CheckUser(uUser) && CheckChannel(nChannel) && g_Users[uUser].abHeld[nChannel] != 0;
}

void SetAnalogChannel(int32_t nChannel)
{
    if (CheckChannel(nChannel))
        g_abAnalog[nChannel] = 1;
}

void LockUserInput(uint32_t uUser, bool bLock)
{
    if (!CheckUser(uUser))
        return;
    User& user = g_Users[uUser];
    if (bLock)
    {
        if (user.nInputLocks++ == 0)
            CoreImplEndInput(uUser);
    }
    else
        --user.nInputLocks;
    QOR_CHECK(user.nInputLocks >= 0, "g_Users[UserIndex].m_InputLocks >= 0");
}

void LockInputAllUsers(bool bLock)
{
    for (uint32_t u = kMaxUsers; u-- > 0;)
        LockUserInput(u, bLock);
}

bool IsUserInputLocked(uint32_t uUser)
{
    return CheckUser(uUser) && g_Users[uUser].nInputLocks > 0;
}

void EnableUser(uint32_t uUser, bool bEnable)
{
    if (!CheckUser(uUser))
        return;
    User& user = g_Users[uUser];
    if (bEnable)
    {
        if (--user.nDisable == 0)
        {
            --user.nInputLocks;
            QOR_CHECK(user.nInputLocks >= 0, "g_Users[UserIndex].m_InputLocks >= 0");
        }
    }
    else if (user.nDisable++ == 0)
        LockUserInput(uUser, true);
    QOR_CHECK(user.nDisable >= 0, "g_Users[UserIndex].m_Disable >= 0");
}

bool IsUserEnabled(uint32_t uUser)
{
    return CheckUser(uUser) && g_Users[uUser].nDisable <= 0;
}

void EnableUserPointer(uint32_t uUser, bool bEnable)
{
    if (CheckUser(uUser))
        g_Users[uUser].nPointerDisable += bEnable ? -1 : 1;
}

bool IsUserPointerActive(uint32_t uUser)
{
    return CheckUser(uUser) && g_Users[uUser].nPointerDisable <= 0;
}

void SetUserPointerEnabled(uint32_t uUser, bool bEnabled)
{
    if (CheckUser(uUser))
        g_Users[uUser].bPointerEnabled = bEnabled ? 1 : 0;
}

bool IsUserPointerEnabled(uint32_t uUser)
{
    return CheckUser(uUser) && g_Users[uUser].bPointerEnabled != 0;
}

BaseItemImpl* FocusCandidate(BaseItemImpl* pItem, uint32_t uUser)
{
    if (!pItem || !Shows(pItem, uUser, kBaseFlag_Visible | kBaseFlag_Active))
        return nullptr;
    auto* pList = pItem->IsKindOf(ListItemImpl::g_TypeId) ? static_cast<ListItemImpl*>(pItem) : nullptr;
    if (pList && pList->AreAnyFlags(kBaseFlag_FocusChildren) && pList->GetCount() > 0)
    {
        const int32_t nCount = pList->GetCount();
        // A list that has selected nothing for the user starts at its first
        // entry, where a player reads a menu from; the roots, whose last
        // child is the top screen, ask for the last.
        int32_t nStart = pList->GetSelectedIndex(uUser);
        if (pList->AreAnyFlags(kBaseFlag_FocusLast))
            nStart = nCount - 1;
        else if (nStart < 0)
            nStart = 0;
        auto Try = [&](int32_t i) -> BaseItemImpl* {
            BaseItemImpl* pChild = pList->GetChild(i);
            if (pChild->IsKindOf(ListItemImpl::g_TypeId))
                return FocusCandidate(pChild, uUser);
            return Shows(pChild, uUser, kBaseFlag_Visible | kBaseFlag_Active | kBaseFlag_Focusable) ? pChild
                                                                                                      : nullptr;
        };
        for (int32_t i = nStart; i < nCount; ++i)
            if (BaseItemImpl* pFound = Try(i))
                return pFound;
        for (int32_t i = nStart - 1; i >= 0; --i)
            if (BaseItemImpl* pFound = Try(i))
                return pFound;
    }
    return pItem->AreAnyFlags(kBaseFlag_Focusable) ? pItem : nullptr;
}

void SetUserFocus(uint32_t uUser, BaseItemImpl* pItem)
{
    if (!CheckUser(uUser))
        return;
    User& user = g_Users[uUser];
    if (user.pFocus && user.pFocus->AreAnyFlags(kBaseFlag_HoldFocus))
        return;
    if (pItem)
    {
        if (!Shows(pItem, uUser, kBaseFlag_Visible | kBaseFlag_Active | kBaseFlag_Focusable))
            return;
        for (ListItemImpl* pList = pItem->GetParentImpl(); pList; pList = pList->GetParentImpl())
            if (!Shows(pList, uUser, kBaseFlag_Visible | kBaseFlag_Active))
                return;
    }
    if (pItem == user.pFocus)
        return;
    BaseItem hold(pItem);
    CoreImplEndInput(uUser);
    if (BaseItemImpl* pOld = user.pFocus)
    {
        BaseItem old(pOld);
        Hold(user.pFocus, nullptr);
        UserEventImpl lost(kGuiEvent_FocusLost, pOld, uUser);
        Send(pOld, lost);
        if (user.pHelpText)
        {
            user.pHelpText->SetHelpText(user.pHelpText->AreAnyFlags(kBaseFlag_HelpText), Text());
            Hold(user.pHelpText, nullptr);
        }
    }
    if (!pItem)
        return;
    Hold(user.pFocus, pItem);
    UserEventImpl gained(kGuiEvent_FocusGained, pItem, uUser);
    Send(pItem, gained);
    const char* pszHelp = GetConfig().pszHelpTextItem;
    BaseItemImpl* pHelp = nullptr;
    for (BaseItemImpl* pChild = pItem; ListItemImpl* pList = pChild->GetParentImpl(); pChild = pList)
    {
        SelectInParent(pList, pChild, uUser);
        if (!pHelp && !user.pHelpText && pszHelp)
            pHelp = FindHelpText(pList, pszHelp);
    }
    if (pHelp && !user.pHelpText)
        Hold(user.pHelpText, pHelp);
}

BaseItemImpl* GetUserFocusImpl(uint32_t uUser)
{
    return CheckUser(uUser) ? g_Users[uUser].pFocus : nullptr;
}

BaseItemImpl* GetUserHoverImpl(uint32_t uUser)
{
    return CheckUser(uUser) ? g_Users[uUser].pHover : nullptr;
}

BaseItem GetUserFocus(uint32_t uUser)
{
    return BaseItem(GetUserFocusImpl(uUser));
}

BaseItem GetUserHover(uint32_t uUser)
{
    return BaseItem(GetUserHoverImpl(uUser));
}

BaseItemImpl* GetUserHelpTextItem(uint32_t uUser)
{
    return CheckUser(uUser) ? g_Users[uUser].pHelpText : nullptr;
}

Vector2 GetUserPointer(uint32_t uUser)
{
    return CheckUser(uUser) ? g_Users[uUser].pointer : Vector2();
}

void CoreImplEndInput(uint32_t uUser)
{
    if (!CheckUser(uUser))
        return;
    User& user = g_Users[uUser];
    for (int32_t i = kCoreInput_Limit - 1; i >= 0; --i)
    {
        const bool bActive = user.State(i) != 0 || user.LastState(i) != 0 || std::fabs(user.Value(i)) > 0.00001f ||
                             std::fabs(user.LastValue(i)) > 0.00001f;
        if (user.pFocus && bActive && !g_abAnalog[i])
            SendInput(uUser, kGuiEvent_InputEnd, i, 0, 0.0f);
        if (!g_abAnalog[i])
            user.abHeld[i] = 1;
        user.anState[0][i] = user.anState[1][i] = 0;
    }
}

void UsersInit()
{
    for (User& user : g_Users)
    {
        for (BaseItemImpl** ppItem : {&user.pHover, &user.pFocus, &user.pHelpText})
            Hold(*ppItem, nullptr);
        user = User();
        user.nDisable = 1;
        user.nInputLocks = 1;
        user.bPointerEnabled = 1;
    }
    std::memset(g_abAnalog, 0, sizeof(g_abAnalog));
}

void UsersDone()
{
    for (uint32_t u = kMaxUsers; u-- > 0;)
    {
        EnableUser(u, false);
        User& user = g_Users[u];
        for (BaseItemImpl** ppItem : {&user.pHover, &user.pFocus, &user.pHelpText})
            Hold(*ppItem, nullptr);
    }
    CursorsDone();
}

void UserLatchInput(uint32_t uUser)
{
    User& user = g_Users[uUser];
    for (int32_t i = kCoreInput_Limit - 1; i >= 0; --i)
    {
        const float v = user.Value(i);
        const int32_t p = user.LastState(i);
        int32_t s = 0;
        if (user.nInputLocks <= 0 && !user.abHeld[i])
        {
            // Press at 0.9 either way; a +1 state lasts while v > 0.1 and a
            // -1 state while v <= -0.1, both compared as floats, so that
            // 0.1 releases +1 and -0.1 keeps -1.
            if (v <= -0.9f && p != -1)
                s = -1;
            else if (v >= 0.9f && p != 1)
                s = 1;
            else if (p == 1)
                s = v > 0.1f ? 1 : 0;
            else if (p == -1)
                s = v <= -0.1f ? -1 : 0;
        }
        user.anState[user.uBank][i] = s;
        // A press, a hold or a release: the screens answer it.
        if (s != p)
            FrameHold::MarkChanged();
    }
    user.bLatched = true;
    if (!HasPointer())
        return;
    const Rect rect = GetGuiRect();
    const Config& config = GetConfig();
    float x = rect.x0 + user.Value(config.nPointerX) * (rect.x1 - rect.x0);
    float y = rect.y0 + user.Value(config.nPointerY) * (rect.y1 - rect.y0);
    x = x < rect.x0 ? rect.x0 : (x >= rect.x1 ? rect.x1 - 1.0f : x);
    y = y < rect.y0 ? rect.y0 : (y >= rect.y1 ? rect.y1 - 1.0f : y);
    // The pointer drawn where it moved.
    if (user.pointer.x != x || user.pointer.y != y)
        FrameHold::MarkChanged();
    user.pointer = {x, y};
}

void UserPointerPass(uint32_t uUser)
{
    if (!HasPointer())
        return;
    User& user = g_Users[uUser];
    BaseItemImpl* pHit = nullptr;
    if (user.nInputLocks <= 0 && user.nDisable <= 0 && user.nPointerDisable <= 0)
    {
        if (!user.bHitValid || user.uHitGeneration != GetHitGeneration() || !(user.hitAt == user.pointer))
        {
            user.pLastHit = HitTest(user.pointer);
            user.hitAt = user.pointer;
            user.uHitGeneration = GetHitGeneration();
            user.bHitValid = true;
        }
        pHit = user.pLastHit;
    }
    const Config& config = GetConfig();
    const float dx = (user.Value(config.nPointerX) - user.LastValue(config.nPointerX)) * config.guiExtent.x;
    const float dy = (user.Value(config.nPointerY) - user.LastValue(config.nPointerY)) * config.guiExtent.y;
    const bool bMoved = dx != 0.0f || dy != 0.0f;
    if (pHit != user.pHover)
    {
        BaseItem hit(pHit);
        // Only a moving pointer takes the focus: a screen that opens under
        // a resting pointer, or one that leaves it over nothing, keeps the
        // focus the keyboard gave it, so that a keyboard player is never
        // left without a focused entry by where the mouse happens to lie.
        if (!bMoved)
        {
            ChangeHover(uUser, pHit);
            return;
        }
        if (!user.pFocus || !SendPositional(user.pFocus, kGuiEvent_PointerTarget, pHit, uUser))
        {
            ChangeHover(uUser, pHit);
            if (pHit && !SendPositional(pHit, kGuiEvent_PointerOver, pHit, uUser))
                SetUserFocus(uUser, pHit);
        }
        return;
    }
    if (!user.pHover)
        return;
    if (dx * dx + dy * dy >= 4.0f)
    {
        BaseItem hover(user.pHover);
        SendPositional(user.pHover, kGuiEvent_PointerMove, user.pHover, uUser);
        // A pointer moving over an entry that the keyboard moved the focus
        // away from (or that opened under it) offers it the focus again,
        // as moving onto it does.
        BaseItemImpl* pOver = hover.Get();
        if (user.pHover != pOver || pOver == user.pFocus || !IsPointerEntry(pOver, uUser))
            return;
        if ((!user.pFocus || !SendPositional(user.pFocus, kGuiEvent_PointerTarget, pOver, uUser)) &&
            !SendPositional(pOver, kGuiEvent_PointerOver, pOver, uUser))
            SetUserFocus(uUser, pOver);
    }
}

void UserFocusPass(uint32_t uUser)
{
    const User& user = g_Users[uUser];
    if (user.nDisable > 0 || user.nInputLocks > 0)
        SetUserFocus(uUser, nullptr);
    else
        SetUserFocus(uUser, FocusCandidate(GetRootItem().Get(), uUser));
}

void UserHelpTextPass(uint32_t uUser)
{
    const User& user = g_Users[uUser];
    if (!user.pHelpText)
        return;
    Text text;
    if (user.nDisable <= 0 && user.pFocus && user.pFocus->AreAnyFlags(kBaseFlag_HelpText))
        text = user.pFocus->GetText();
    if (user.pHelpText->GetText() != text)
    {
        user.pHelpText->SetHelpText(user.pHelpText->AreAnyFlags(kBaseFlag_HelpText), text);
        InvalidateLayout();
    }
}

namespace
{
// True when every byte of the array is 0 (a value of 0.0f, a state of 0,
// nothing held).
template <class T, size_t N>
bool AllZeroBytes(const T (&a)[N])
{
    static constexpr T c_Zero[N] = {};
    return std::memcmp(a, c_Zero, sizeof(a)) == 0;
}
} // namespace

void UserDispatchPass(uint32_t uUser)
{
    User& user = g_Users[uUser];
    // A user with no input in either bank and nothing held has nothing to
    // send (no value moved, no state changed, no repeat armed): most users
    // most frames, and the loop below is the pass's whole cost.
    if (AllZeroBytes(user.abHeld) && AllZeroBytes(user.afInput[0]) && AllZeroBytes(user.afInput[1]) &&
        AllZeroBytes(user.anState[0]) && AllZeroBytes(user.anState[1]))
        return;
    user.uStepClock += kGuiStepMs;
    // A key let go in this pass is not repeated: the held branch below sees
    // the release and disarms, or the next press would start on the short
    // delay.
    const int32_t nRepeat = user.nRepeatChannel;
    if (nRepeat >= 0 && nRepeat < kCoreInput_Limit && user.abHeld[nRepeat] &&
        std::fabs(user.Value(nRepeat)) >= 0.1f && static_cast<int32_t>(user.uStepClock - user.uRepeatTime) > 0)
        user.abHeld[nRepeat] = 0;
    PointerButtonSelect(uUser);
    for (int32_t i = 0; i < kCoreInput_Limit; ++i)
    {
        const float v = user.Value(i), vLast = user.LastValue(i);
        const int32_t s = user.State(i), sLast = user.LastState(i);
        const bool bMoved = (v - vLast) * (v - vLast) >= 0.00000001f;
        if (g_abAnalog[i])
        {
            if (user.pFocus && bMoved)
                SendInput(uUser, kGuiEvent_InputChange, i, s, v);
        }
        else if (user.abHeld[i])
        {
            if (-0.1f < v && v < 0.1f)
            {
                DisarmRepeat(user, i);
                user.abHeld[i] = 0;
            }
        }
        else if (s != sLast)
        {
            if (s == -1)
            {
                PointerSelect(uUser, i, s, v);
                SendInput(uUser, kGuiEvent_InputPressNegative, i, -1, v);
            }
            else if (s == 0)
            {
                DisarmRepeat(user, i);
                SendInput(uUser, kGuiEvent_InputEnd, i, 0, v);
                if (user.nInputLocks <= 0 && sLast != 0)
                    SendInput(uUser, sLast > 0 ? kGuiEvent_InputClick : kGuiEvent_InputClickNegative, i, 0, v);
            }
            else
            {
                PointerSelect(uUser, i, s, v);
                ArmRepeat(user, i);
                SendInput(uUser, kGuiEvent_InputPress, i, 1, v);
            }
        }
        else if (user.pFocus && bMoved)
            SendInput(uUser, kGuiEvent_InputChange, i, s, v);
    }
}

void UsersFlipBanks()
{
    for (User& user : g_Users)
    {
        user.uBank ^= 1;
        user.bLatched = false;
    }
    for (uint32_t u = kMaxUsers; u-- > 0;)
        std::memset(g_Users[u].afInput[g_Users[u].uBank], 0, sizeof(g_Users[u].afInput[0]));
}

void UserFlipBanks(uint32_t uUser)
{
    if (!CheckUser(uUser))
        return;
    User& user = g_Users[uUser];
    user.uBank ^= 1;
    user.bLatched = false;
    std::memset(user.afInput[user.uBank], 0, sizeof(user.afInput[0]));
}

HRESULT SaveUserState(uint32_t uUser, StreamWriter& rWriter)
{
    if (!CheckUser(uUser))
        return E_INVALIDARG;
    const User& user = g_Users[uUser];
    HRESULT hr = S_OK;
    for (int32_t n : {user.nDisable, user.nInputLocks, user.nPointerDisable})
        if (XSUCCEEDED(hr))
            hr = Save(rWriter, n);
    if (XSUCCEEDED(hr))
        hr = Save(rWriter, user.bPointerEnabled);
    for (int32_t i = 0; i < kCoreInput_Limit && XSUCCEEDED(hr); ++i)
    {
        hr = Save(rWriter, user.afInput[0][i]);
        if (XSUCCEEDED(hr))
            hr = Save(rWriter, user.anState[0][i]);
        if (XSUCCEEDED(hr))
            hr = Save(rWriter, user.afInput[1][i]);
        if (XSUCCEEDED(hr))
            hr = Save(rWriter, user.anState[1][i]);
        if (XSUCCEEDED(hr))
            hr = Save(rWriter, user.abHeld[i]);
    }
    if (XSUCCEEDED(hr))
        hr = WritePath(rWriter, user.pHover);
    if (XSUCCEEDED(hr))
        hr = WritePath(rWriter, user.pFocus);
    return hr;
}

HRESULT LoadUserState(uint32_t uUser, StreamReader& rReader)
{
    if (!CheckUser(uUser))
        return E_INVALIDARG;
    User& user = g_Users[uUser];
    HRESULT hr = S_OK;
    for (int32_t* pn : {&user.nDisable, &user.nInputLocks, &user.nPointerDisable})
        if (XSUCCEEDED(hr))
            hr = Load(rReader, *pn);
    if (XSUCCEEDED(hr))
        hr = Load(rReader, user.bPointerEnabled);
    for (int32_t i = 0; i < kCoreInput_Limit && XSUCCEEDED(hr); ++i)
    {
        hr = Load(rReader, user.afInput[0][i]);
        if (XSUCCEEDED(hr))
            hr = Load(rReader, user.anState[0][i]);
        if (XSUCCEEDED(hr))
            hr = Load(rReader, user.afInput[1][i]);
        if (XSUCCEEDED(hr))
            hr = Load(rReader, user.anState[1][i]);
        if (XSUCCEEDED(hr))
            hr = Load(rReader, user.abHeld[i]);
    }
    BaseItemImpl* pHover = nullptr;
    BaseItemImpl* pFocus = nullptr;
    if (XSUCCEEDED(hr))
        hr = ReadPath(rReader, &pHover);
    if (XSUCCEEDED(hr))
        hr = ReadPath(rReader, &pFocus);
    if (XFAILED(hr))
        return hr;
    Hold(user.pHover, pHover);
    Hold(user.pFocus, pFocus);
    return S_OK;
}
} // namespace Gui
