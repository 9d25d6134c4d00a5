// Player discovery on the title screen and the platform's pad bindings.
#include <cstdio>
#include <cstring>

#include "grubs/Input/InputMapXor.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Input/UserManState.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"

using namespace UserManState;
using XPlatform::DataPageImpl;
using XPlatform::GamerImpl;
using XPlatform::Handle;

namespace
{
// Runs the joining phase of the title screen over the shared slot table g_Peeps, and keeps g_Map,
// the list of pad bindings the platform sends. EnterDiscovery prepares the free slots and notes
// which keys are already down; DiscoverUser is then called repeatedly and turns at most one
// waiting slot into an active peep per call; LeaveDiscovery clears the slots that did not join.
// While nobody has a GUI user, a global binder built from the slots drives GUI user 0. Separately,
// HandlePadBinding drains the platform's pages into g_Map and then brings the active peeps' gamers
// and pads in line with it.
int32_t FindAction(InputSource* pSource, const char* pszAction)
{
    return pSource && pSource->GetDevice() ? pSource->GetDevice()->FindActionIndex(pszAction) : -1;
}

void ReleaseGlobalBinder()
{
    // The binder also marks that user 0 was enabled for discovery. A repeated call therefore does
    // nothing, and cannot switch user 0 off again after a joined peep has received that number.
    if (g_pGlobalBinder)
    {
        g_pGlobalBinder = nullptr;
        EnableGuiUser(0, false);
    }
}

// The press-and-release watch of one key on a waiting slot: a key held
// when discovery began must first be released; then a press followed by a
// release joins.
bool WatchKey(uint32_t& rFlags, uint32_t uHeld, uint32_t uPressed, float fValue)
{
    // Example: a key held at entry reads 1, 0, 1, 0 over four calls. The first changes nothing,
    // the second clears the held bit, the third sets the pressed bit and the fourth returns true.
    if (rFlags & uHeld)
    {
        if (fValue == 0.0f)
            rFlags &= ~uHeld;
        return false;
    }
    // Only the exact levels 0 and 1 count, so a half-pressed 0.4 neither presses nor releases.
    if (fValue == 1.0f)
        rFlags |= uPressed;
    else if (fValue == 0.0f && (rFlags & uPressed))
        return true;
    return false;
}

// The level of an action over the slot's sources (the highest), and
// whether any of them has it. The mouse's left button counts as the
// keyboard's Return: a click on the title joins the keyboard's player.
bool ActionLevel(InputBinder* pBinder, const char* pszAction, float* pfLevel)
{
    InputSourceList sources;
    pBinder->CollectSources(sources);
    bool bFound = false;
    // Starting from 0 means a negative value is reported as 0, and the caller gets a level even
    // when no source has the action.
    float fLevel = 0.0f;
    for (uint32_t s = 0; s < sources.GetCount(); ++s)
    {
        InputSource* pSource = sources.Get(s);
        const int32_t n = FindAction(pSource, pszAction);
        if (n < 0)
            continue;
        bFound = true;
        const float f = pSource->GetValue(static_cast<uint32_t>(n));
        if (f > fLevel)
            fLevel = f;
    }
    *pfLevel = fLevel;
    return bFound;
}

bool ReturnLevel(InputBinder* pBinder, float* pfLevel)
{
    float fReturn = 0.0f, fMouse = 0.0f;
    // Both levels are read before the results are joined; a short-circuiting || would skip the
    // mouse whenever a source has "return".
    const bool bReturn = ActionLevel(pBinder, "return", &fReturn);
    const bool bMouse = ActionLevel(pBinder, "MouseLeft", &fMouse);
    *pfLevel = fReturn > fMouse ? fReturn : fMouse;
    return bReturn || bMouse;
}

// Returns a handle by value, because the list from GetGamers is a temporary that is gone after the
// loop.
Handle<GamerImpl> FindPortalGamer(uint64_t uCode)
{
    for (Handle<GamerImpl>& gamer : g_pPlatform->GetGamers())
        if (gamer && gamer->GetGamerCode() == uCode)
            return gamer;
    return {};
}

// The pointer leads into the vector's storage and holds only until g_Map grows or shrinks. With
// two records of one code, the first is found.
UserMan::PadBinding* FindRecord(uint64_t uCode)
{
    for (UserMan::PadBinding& rRecord : g_Map)
        if (rRecord.uGamerCode == uCode)
            return &rRecord;
    return nullptr;
}
} // namespace

HRESULT UserMan::EnterDiscovery()
{
    bool bKeyFound = false;
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
    {
        UserManPeep& rPeep = g_Peeps[i];
        // Slots in use keep their state and do not count towards bKeyFound, so a call that finds
        // no free slot ends in E_FAIL.
        if (rPeep.uFlags != 0)
            continue;
        // The number is drawn while uFlags is still 0, so this slot's old pad does not count as
        // held. At most kMaxPeeps - 1 other slots can hold one of the kMaxPeeps numbers, so one is
        // left.
        rPeep.nPad = AllocatePadNumber();
        rPeep.uFlags = kPeep_Used;
        for (QorPtr<InputBinder>& rBinder : rPeep.apBinders)
            rBinder = nullptr;
        rPeep.apBinders[0] = QorPtr<InputBinder>(new InputBinder);
        MakeAnyInputSource(rPeep);
        SetDefaultBindings(rPeep.nPad, rPeep.pAnyInput.Get(), rPeep.apBinders[0].Get());
        float fLevel = 0.0f;
        if (ActionLevel(rPeep.apBinders[0].Get(), "start", &fLevel))
        {
            rPeep.uFlags |= kPeep_HasStart;
            // Any level other than 0 counts as held, so the key press that opened this screen
            // cannot also join a player.
            if (fLevel != 0.0f)
                rPeep.uFlags |= kPeep_StartHeld;
        }
        if (ReturnLevel(rPeep.apBinders[0].Get(), &fLevel))
        {
            rPeep.uFlags |= kPeep_HasReturn;
            if (fLevel != 0.0f)
                rPeep.uFlags |= kPeep_ReturnHeld;
        }
        if (rPeep.uFlags & (kPeep_HasStart | kPeep_HasReturn))
            bKeyFound = true;
    }
    // The prepared slots stay marked as used on this path until LeaveDiscovery clears them.
    if (!bKeyFound)
        return E_FAIL;

    bool bAnyUser = false;
    for (const UserManPeep& rPeep : g_Peeps)
        if (rPeep.nGuiUser != -1)
            bAnyUser = true;
    if (!bAnyUser)
    {
        // Until someone joins, every prepared slot's devices drive GUI user 0.
        g_pGlobalBinder = QorPtr<InputBinder>(new InputBinder);
        const uint32_t uCount = InputSystem::GetChannelCount();
        for (uint32_t c = 0; c < uCount; ++c)
        {
            // The mappers of one channel are folded in slot order: A, B and C become Xor(Xor(A,
            // B), C). A single mapper is used unwrapped, and a channel without one stays unset.
            QorPtr<InputMapper> pChain;
            for (const UserManPeep& rPeep : g_Peeps)
            {
                InputMapper* pMapper = rPeep.apBinders[0] ? rPeep.apBinders[0]->GetMapper(c) : nullptr;
                if (!pMapper)
                    continue;
                pChain = pChain ? QorPtr<InputMapper>(new InputMapXor(pChain.Get(), pMapper)) : QorPtr<InputMapper>(pMapper);
            }
            if (pChain)
                g_pGlobalBinder->SetMapper(c, pChain.Get());
        }
        EnableGuiUser(0, true);
    }
    // With no main peep set, the next slot to join through DiscoverUser becomes it.
    g_nMainPeep = -1;
    return S_OK;
}

uint32_t UserMan::DiscoverUser()
{
    uint32_t uActive = 0;
    for (const UserManPeep& rPeep : g_Peeps)
        if (rPeep.uFlags & kPeep_Active)
            ++uActive;
    // Tested before the keys are watched, so presses made while the game is full leave no pressed
    // bit behind.
    if (uActive >= kMaxGuiUsers)
        return kInvalidPeep;

    uint32_t uFound = kInvalidPeep;
    bool bByReturn = false;
    // The scan stops at the first slot that joins. A later slot released in the same step keeps
    // its pressed bit and can join on the next call, while its level is still 0.
    for (uint32_t i = 0; i < kMaxPeeps && uFound == kInvalidPeep; ++i)
    {
        UserManPeep& rPeep = g_Peeps[i];
        if (!(rPeep.uFlags & (kPeep_HasStart | kPeep_HasReturn)) || !rPeep.apBinders[0])
            continue;
        float fLevel = 0.0f;
        if ((rPeep.uFlags & kPeep_HasStart) && ActionLevel(rPeep.apBinders[0].Get(), "start", &fLevel) &&
            WatchKey(rPeep.uFlags, kPeep_StartHeld, kPeep_StartPressed, fLevel))
        {
            uFound = i;
            break;
        }
        if ((rPeep.uFlags & kPeep_HasReturn) && ReturnLevel(rPeep.apBinders[0].Get(), &fLevel) &&
            WatchKey(rPeep.uFlags, kPeep_ReturnHeld, kPeep_ReturnPressed, fLevel))
        {
            uFound = i;
            bByReturn = true;
        }
        // A pending invitation for the slot's pad joins it without a key press.
        if (uFound == kInvalidPeep)
            for (const PadBinding& rRecord : g_Map)
                if (rRecord.nPad == rPeep.nPad && rRecord.bInvitePending)
                {
                    uFound = i;
                    break;
                }
    }
    if (uFound == kInvalidPeep)
        return kInvalidPeep;

    // The keyboard's Return joins the keyboard player, who waits on pad 2.
    if (bByReturn && g_Peeps[uFound].nPad != 2)
        for (uint32_t i = 0; i < kMaxPeeps; ++i)
            if ((g_Peeps[i].uFlags & kPeep_Used) && !(g_Peeps[i].uFlags & kPeep_Active) && g_Peeps[i].nPad == 2)
            {
                // When no waiting slot has pad 2, the slot where the key was seen joins instead.
                uFound = i;
                break;
            }

    // Drawn before the slot or the global binder is touched, so a refusal leaves both as they
    // were.
    const int32_t nUser = AllocateGuiUser();
    // Five GUI users taken: nobody more can join.
    if (nUser < 0)
        return kInvalidPeep;
    ReleaseGlobalBinder();

    UserManPeep& rPeep = g_Peeps[uFound];
    // Plain assignment drops the key bits too, which takes the slot out of the watch above.
    rPeep.uFlags = kPeep_Used | kPeep_Active;
    rPeep.nGuiUser = nUser;
    SetItemName(rPeep, rPeep.nPad);
    rPeep.nHost = -1;

    const PadBinding* pRecord = nullptr;
    // A record without a pad (-1) fits any slot, and list order decides: with {A, -1} before {B,
    // 3}, a slot on pad 3 takes A.
    for (const PadBinding& rRecord : g_Map)
        if (rRecord.nPad == -1 || rRecord.nPad == rPeep.nPad)
        {
            pRecord = &rRecord;
            break;
        }
    if (!pRecord)
        QorPrintf(" **** DiscoverUser   no match in g_Map  \n");
    else
    {
        if (Handle<GamerImpl> gamer = FindPortalGamer(pRecord->uGamerCode))
        {
            rPeep.gamer = gamer;
            // Only the low 32 bits of the code are printed, to fit %d.
            QorPrintf("  **********    DiscoverUser   did set Gamer  %d \n",
                      static_cast<int32_t>(static_cast<uint32_t>(pRecord->uGamerCode)));
            rPeep.gamer->InsertInvolved(XPlatform::kInvolvedType_Active);
        }
        else
            QorPrintf(" **** DiscoverUser   no match in vGamers  \n");
        rPeep.itemName = "DigiMeshPC";
    }
    EnableGuiUser(nUser, true);
    if (g_nMainPeep == -1)
        g_nMainPeep = static_cast<int32_t>(uFound);
    return uFound;
}

void UserMan::LeaveDiscovery()
{
    for (UserManPeep& rPeep : g_Peeps)
    {
        // Only waiting and free slots are reset; those who joined keep their binder, pad and GUI
        // user.
        if (rPeep.uFlags & kPeep_Active)
            continue;
        rPeep.uFlags = 0;
        rPeep.nGuiUser = -1;
        rPeep.nPad = -1;
        rPeep.nHost = -1;
        rPeep.apBinders[0] = nullptr;
    }
    ReleaseGlobalBinder();
}

void UserMan::HandlePadBinding()
{
    Handle<DataPageImpl> page;
    while (g_pPlatform->Receive("TEMPORARY_PadBinding", page))
    {
        HandlePadBindingPage(page.Get());
        page = nullptr;
    }
    // Applied once after the queue is empty, so an update to pad 1 followed by one to pad 3 moves
    // the peep once. It also runs when no page came, which retries a pad that could not be found
    // before.
    ApplyPadBindings();
}

void UserMan::HandlePadBindingPage(const DataPageImpl* pPage)
{
    if (!pPage)
        return;
    uint64_t uCode = 0;
    uint32_t uPad = 0;
    bool bInvite = false;
    XtsVector<char> operation;
    pPage->GetUint64("GamerCode", uCode);
    pPage->GetUint32("PadIndex", uPad);
    pPage->GetBool("InvitePending", bInvite);
    pPage->GetString("Operation", operation);
    // The text up to its terminator, never past the block.
    char szOperation[8] = {};
    const uint32_t uSize = operation.GetTailSize();
    // At most seven characters are copied, so the zeroed eighth ends the text.
    for (uint32_t i = 0; i < uSize && i + 1 < sizeof(szOperation); ++i)
    {
        const char c = static_cast<const XtsVector<char>&>(operation)[i];
        if (c == '\0')
            break;
        szOperation[i] = c;
    }
    // Operations compare exactly: a longer text is none of them.
    const bool bExact = uSize > 0 && uSize <= sizeof(szOperation);
    // A pad index beyond any signed pad number counts as none.
    const int32_t nPad = uPad > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(uPad);
    // uSize covers the whole block: "Insert" with its terminator has 7 and passes, while the same
    // text in a block of 12 is refused.
    if (bExact && std::strcmp(szOperation, "Insert") == 0)
        g_Map.push_back({uCode, nPad, bInvite, -1, -1});
    else if (bExact && std::strcmp(szOperation, "Remove") == 0)
    {
        // A page about a gamer the map does not hold is ignored.
        PadBinding* pRecord = FindRecord(uCode);
        if (QOR_CHECK(pRecord, "pIter != g_Map.GetTail()"))
            g_Map.erase(g_Map.begin() + (pRecord - g_Map.data()));
    }
    else if (bExact && std::strcmp(szOperation, "Update") == 0)
    {
        PadBinding* pRecord = FindRecord(uCode);
        if (QOR_CHECK(pRecord, "pIter != g_Map.GetTail()"))
        {
            pRecord->nPad = nPad;
            pRecord->bInvitePending = bInvite;
        }
    }
    else
        QOR_CHECK(false, "false");
}

// A peep with a gamer is matched to its record by gamer code, one without by pad number; the first
// matching record counts. The record may then supply a missing gamer and a new pad.
void UserMan::ApplyPadBindings()
{
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
    {
        UserManPeep& rPeep = g_Peeps[i];
        if (!(rPeep.uFlags & kPeep_Active))
            continue;
        const PadBinding* pRecord = nullptr;
        for (const PadBinding& rRecord : g_Map)
            if (rPeep.gamer ? rRecord.uGamerCode == rPeep.gamer->GetGamerCode() : rRecord.nPad == rPeep.nPad)
            {
                pRecord = &rRecord;
                break;
            }
        if (!pRecord)
            continue;
        // Guests are left out here, since they play under their host and get no gamer of their
        // own.
        if (!rPeep.gamer && rPeep.nHost == -1)
        {
            bool bTaken = false;
            // One gamer must not end up on two active peeps, so a gamer already seated is not
            // given out again.
            for (const UserManPeep& rOther : g_Peeps)
                if ((rOther.uFlags & kPeep_Active) && rOther.gamer &&
                    rOther.gamer->GetGamerCode() == pRecord->uGamerCode)
                    bTaken = true;
            if (!bTaken)
                if (Handle<GamerImpl> gamer = FindPortalGamer(pRecord->uGamerCode))
                {
                    rPeep.gamer = gamer;
                    rPeep.gamer->InsertInvolved(XPlatform::kInvolvedType_Active);
                }
        }
        // A peep matched by pad number has equal numbers here, so only one matched by its gamer
        // can move.
        if (pRecord->nPad != -1 && pRecord->nPad != rPeep.nPad)
        {
            char szName[24];
            std::snprintf(szName, sizeof(szName), "GamePad%u", static_cast<uint32_t>(pRecord->nPad));
            // If the pad's source does not exist, the peep keeps its old number, and the
            // difference makes the next call try again.
            if (InputSource* pPad = InputSystem::FindSource(szName))
            {
                rPeep.nPad = pRecord->nPad;
                SetItemName(rPeep, rPeep.nPad);
                for (QorPtr<InputBinder>& rBinder : rPeep.apBinders)
                    if (rBinder)
                        rBinder->ReplaceSource(pPad);
            }
        }
    }
}

// Refers to the live list, which later pages change.
const std::vector<UserMan::PadBinding>& UserMan::GetPadBindings()
{
    return g_Map;
}

void UserMan::ClearPadBindings()
{
    g_Map.clear();
}

// Null except between an EnterDiscovery that found no GUI user and the first join or
// LeaveDiscovery.
InputBinder* UserMan::GetGlobalBinder()
{
    return g_pGlobalBinder.Get();
}
