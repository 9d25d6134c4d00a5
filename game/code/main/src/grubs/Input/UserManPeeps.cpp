// The local players: the table of seven slots and the operations on it.
#include <time.h>

#include <cstdio>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapGet.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/PCControlTextHelper.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Input/UserManState.h"
#include "script/ScriptDatum.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"

using XPlatform::GamerImpl;
using XPlatform::Handle;
using XPlatform::RivalImpl;

namespace UserManState
{
// Holds the state shared by the local players' code and the operations on it. A slot is free while
// its uFlags is 0; the add operations claim a free slot and GUI user, give it a binder and an
// AnyInput source, and run ApplyPadBindings, while RemovePeep takes this back. The GUI and the
// platform are reached through replaceable links, so the table also works without them. Init must
// come before the first peep, as it creates the device behind the AnyInput sources; Term removes
// the peeps before it lets that device go.
UserManPeep g_Peeps[UserMan::kMaxPeeps];
// -1 means no main peep; GetMainPeep turns it into kInvalidPeep for callers.
int32_t g_nMainPeep = -1;
QorPtr<InputDevice> g_pAnyInputDevice;
// One byte per registered channel, sized in Init once the channels exist.
std::vector<uint8_t> g_Blocked;
QorPtr<InputBinder> g_pGlobalBinder;
std::vector<UserMan::PadBinding> g_Map;
UserManGuiLink g_Gui;
UserManPlatform g_DefaultPlatform;
UserManPlatform* g_pPlatform = &g_DefaultPlatform;
uint32_t (*g_pfnSearchStart)() = nullptr;

// Reports a bad index and returns false, so that callers can leave with a neutral value instead of
// reading past the table.
bool CheckPeep(uint32_t uPeep)
{
    return QOR_CHECK(uPeep < UserMan::kMaxPeeps, "uPeepIndex < kMaxPeeps");
}

// 0 stands for no gamer, so a caller that compares codes must rule out empty handles itself.
uint64_t CodeOf(const GamerImpl* pGamer)
{
    return pGamer ? pGamer->GetGamerCode() : 0;
}

// A negative user or a missing callback is passed over silently, which spares callers the test.
void EnableGuiUser(int32_t nUser, bool bEnable)
{
    if (nUser >= 0 && g_Gui.pfnEnableUser)
        g_Gui.pfnEnableUser(static_cast<uint32_t>(nUser), bEnable);
}

void SetItemName(UserManPeep& rPeep, int32_t nPad)
{
    rPeep.itemName.Format("DigiMesh%d", nPad);
}

void MakeAnyInputSource(UserManPeep& rPeep)
{
    // Each slot gets its own source, so the values stay separate although the device is shared. It
    // must exist before SetDefaultBindings, which takes it as an argument.
    rPeep.pAnyInput = QorPtr<UserMan::LocalSource>(new UserMan::LocalSource("AnyInput", g_pAnyInputDevice.Get()));
}

void SendControllerConnection(uint64_t uCode, bool bConnected, bool bReassigned, int32_t nArg)
{
    Handle<XPlatform::DataPageImpl> page = g_pPlatform->CreatePage("ControllerConnection");
    // The default platform makes no page. The fields are then skipped and the empty handle still
    // goes to Send, which ignores it there.
    if (page)
    {
        page->SetUint64("GamerCode", uCode);
        page->SetBool("Connected", bConnected);
        page->SetBool("Reassigned", bReassigned);
        page->SetSint32("Arg", nArg);
    }
    g_pPlatform->Send(page);
}
} // namespace UserManState

using namespace UserManState;

// ---- The seams' defaults ------------------------------------------------

Handle<XPlatform::DataPageImpl> UserManPlatform::CreatePage(const char*)
{
    return {};
}
void UserManPlatform::Send(Handle<XPlatform::DataPageImpl>&) {}
bool UserManPlatform::Receive(const char*, Handle<XPlatform::DataPageImpl>&)
{
    // HandlePadBinding loops for as long as this returns true, so false is what ends it when no
    // platform is set.
    return false;
}
std::vector<Handle<GamerImpl>> UserManPlatform::GetGamers()
{
    return {};
}

void UserMan::SetGuiLink(const UserManGuiLink& link)
{
    g_Gui = link;
}
const UserManGuiLink& UserMan::GetGuiLink()
{
    return g_Gui;
}
void UserMan::SetPlatform(UserManPlatform* pPlatform)
{
    // Null brings back the default object, so g_pPlatform can be used without a test.
    g_pPlatform = pPlatform ? pPlatform : &g_DefaultPlatform;
}
void UserMan::SetSearchStartSource(uint32_t (*pfnStart)())
{
    g_pfnSearchStart = pfnStart;
}

// ---- Life ------------------------------------------------------------------

namespace
{
const char* const c_apszAnalog[] = {"PointerPosHudX", "PointerPosHudY", "PointerPosGuiX",
                                    "PointerPosGuiY", "PointerWorldX",  "PointerWorldY"};
} // namespace

// Looks up the names anew for each question; MarkAnalogChannels answers for a whole array in one
// pass.
bool UserMan::IsAnalogChannel(uint32_t uChannel)
{
    for (const char* pszChannel : c_apszAnalog)
        if (InputSystem::FindChannel(pszChannel) == static_cast<int32_t>(uChannel))
            return true;
    return false;
}

// Sets entries to true but clears none, so the caller must hand in an array that is already
// initialised.
void UserMan::MarkAnalogChannels(bool* pbAnalog, uint32_t uCount)
{
    for (const char* pszChannel : c_apszAnalog)
    {
        const int32_t nChannel = InputSystem::FindChannel(pszChannel);
        if (nChannel >= 0 && static_cast<uint32_t>(nChannel) < uCount)
            pbAnalog[nChannel] = true;
    }
}

void UserMan::Init()
{
    // Comes first because both the name lookups and the channel count below depend on the
    // registered channels.
    RegisterChannels();
    for (const char* pszChannel : c_apszAnalog)
    {
        const int32_t nChannel = InputSystem::FindChannel(pszChannel);
        if (QOR_CHECK(nChannel >= 0 && static_cast<uint32_t>(nChannel) < InputSystem::kChannelLimit,
                      "Channel < kCoreInput_Limit") &&
            g_Gui.pfnSetAnalogChannel)
            g_Gui.pfnSetAnalogChannel(static_cast<uint32_t>(nChannel));
    }
    g_Blocked.assign(InputSystem::GetChannelCount(), 0);
    // The slots are overwritten, not removed: no GUI user is switched off and no gamer is told.
    // Term does that work.
    for (UserManPeep& rPeep : g_Peeps)
        rPeep = UserManPeep();
    static const InputDevice::ActionDef c_AnyInput[] = {{"AnyInput", 0}};
    g_pAnyInputDevice = InputDevices::MakeFromTable("AnyInput", c_AnyInput, 1);
    g_pGlobalBinder = nullptr;
    g_nMainPeep = -1;
}

void UserMan::Term()
{
    // RemovePeep runs first because it still needs the slot's GUI user and gamer to sign them off.
    // The loop after it clears what RemovePeep leaves, such as the targets, the pad number and the
    // item name.
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
        RemovePeep(i);
    for (UserManPeep& rPeep : g_Peeps)
        rPeep = UserManPeep();
    g_pGlobalBinder = nullptr;
    g_Blocked.clear();
    // clear() alone keeps the capacity; this asks for the memory back as well.
    g_Blocked.shrink_to_fit();
    g_pAnyInputDevice = nullptr;
    g_nMainPeep = -1;
    PCControlTextHelper::Reset();
}

// ---- Searches --------------------------------------------------------------

namespace
{
uint32_t SearchStart()
{
    // A source set through SetSearchStartSource makes the numbers handed out repeatable.
    if (g_pfnSearchStart)
        return g_pfnSearchStart();
    timespec ts = {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Any value will do, since the caller reduces it mod n. With 5 microseconds and 3 seconds it
    // is 5 ^ 3 = 6, which for n = 5 starts at 1.
    return static_cast<uint32_t>(ts.tv_nsec / 1000) ^ static_cast<uint32_t>(ts.tv_sec);
}

// The first of s + 1, s + 2, ... (mod n) that no used slot holds in the
// field; -1 when every value is held. At most n tries: it never spins.
template <class Field> int32_t CyclicSearch(uint32_t n, Field field)
{
    const uint32_t s = SearchStart() % n;
    // k begins at 1, so s itself is tried last. With n = 5 and s = 3 the order is 4, 0, 1, 2, 3;
    // if 4 and 0 are held, the result is 1.
    for (uint32_t k = 1; k <= n; ++k)
    {
        const int32_t nCandidate = static_cast<int32_t>((s + k) % n);
        bool bHeld = false;
        // Slots without flags are skipped, so a pad number left in a removed slot does not block
        // it.
        for (const UserManPeep& rPeep : g_Peeps)
            if (rPeep.uFlags != 0 && field(rPeep) == nCandidate)
                bHeld = true;
        if (!bHeld)
            return nCandidate;
    }
    return -1;
}

// The mask decides what makes a slot taken: all bits ask for a slot with no flag at all,
// kPeep_Used looks at that bit alone.
uint32_t FirstSlot(uint32_t uMask)
{
    for (uint32_t i = 0; i < UserMan::kMaxPeeps; ++i)
        if ((g_Peeps[i].uFlags & uMask) == 0)
            return i;
    return UserMan::kInvalidPeep;
}

// Fills a slot as an active peep over pad 0 (the three add operations).
void ActivateSlot(UserManPeep& rPeep, int32_t nGuiUser, int32_t nHost)
{
    // Assignment also drops bits left from an earlier use. The caller must still bind the new
    // binder and enable the GUI user.
    rPeep.uFlags = UserMan::kPeep_Used | UserMan::kPeep_Active;
    rPeep.nGuiUser = nGuiUser;
    rPeep.nPad = 0;
    SetItemName(rPeep, 0);
    for (QorPtr<InputBinder>& rBinder : rPeep.apBinders)
        rBinder = nullptr;
    rPeep.apBinders[0] = QorPtr<InputBinder>(new InputBinder);
    MakeAnyInputSource(rPeep);
    rPeep.nHost = nHost;
}
} // namespace

// The number is only found, not reserved: it counts as held once a used slot stores it in
// nGuiUser. Two calls without a store between them may return the same one.
int32_t UserMan::AllocateGuiUser()
{
    return CyclicSearch(kMaxGuiUsers, [](const UserManPeep& r) { return r.nGuiUser; });
}

// Slots waiting in discovery count as well, since they are marked as used and carry a pad number.
int32_t UserMan::AllocatePadNumber()
{
    return CyclicSearch(kMaxPeeps, [](const UserManPeep& r) { return r.nPad; });
}

// ---- Adding and removing ---------------------------------------------------

uint32_t UserMan::AddPeep()
{
    const uint32_t uPeep = FirstSlot(0xFFFFFFFFu);
    if (uPeep == kInvalidPeep)
        return kInvalidPeep;
    const int32_t nUser = AllocateGuiUser();
    // Both refusals come before the slot is changed, so a failed add leaves the table as it was.
    if (nUser < 0)
        return kInvalidPeep;
    UserManPeep& rPeep = g_Peeps[uPeep];
    ActivateSlot(rPeep, nUser, -1);
    SetDefaultBindings(0, rPeep.pAnyInput.Get(), rPeep.apBinders[0].Get());
    EnableGuiUser(nUser, true);
    // The default bindings were made for pad 0, but the peep claims no pad. With -1 and no gamer,
    // ApplyPadBindings matches it only to a record that has no pad either, whose gamer it may
    // take.
    rPeep.nPad = -1;
    ApplyPadBindings();
    if (rPeep.nPad != -1)
        SetItemName(rPeep, rPeep.nPad);
    return uPeep;
}

bool UserMan::SetPeepGamer(uint32_t uPeep, const Handle<GamerImpl>& gamer)
{
    // A bad index or an inactive slot is refused without a report. An empty gamer is accepted and
    // leaves the peep without one.
    if (uPeep >= kMaxPeeps || !(g_Peeps[uPeep].uFlags & kPeep_Active))
        return false;
    UserManPeep& rPeep = g_Peeps[uPeep];
    rPeep.gamer = gamer;
    if (rPeep.gamer)
        rPeep.gamer->InsertInvolved(XPlatform::kInvolvedType_Active);
    return true;
}

uint32_t UserMan::AddPeepWithGamer(const Handle<GamerImpl>& gamer)
{
    const uint32_t uPeep = FirstSlot(0xFFFFFFFFu);
    if (uPeep == kInvalidPeep)
        return kInvalidPeep;
    const int32_t nUser = AllocateGuiUser();
    if (nUser < 0)
        return kInvalidPeep;
    UserManPeep& rPeep = g_Peeps[uPeep];
    ActivateSlot(rPeep, nUser, -1);
    rPeep.gamer = gamer;
    if (rPeep.gamer)
        rPeep.gamer->InsertInvolved(XPlatform::kInvolvedType_Active);
    SetDefaultBindings(0, rPeep.pAnyInput.Get(), rPeep.apBinders[0].Get());
    EnableGuiUser(nUser, true);
    // The gamer is stored by now, so the record is found by its code. If that record says pad 3
    // and GamePad3 exists, the peep moves from pad 0 to 3 and is named DigiMesh3 below; without a
    // record it stays on pad 0.
    ApplyPadBindings();
    SetItemName(rPeep, rPeep.nPad);
    return uPeep;
}

uint32_t UserMan::AddGuestPeep(const Handle<GamerImpl>& hostGamer)
{
    uint32_t uHost = kInvalidPeep;
    // Both handles must be set, so an empty hostGamer finds no host and the call fails at the
    // check below.
    for (uint32_t i = 0; i < kMaxPeeps && uHost == kInvalidPeep; ++i)
        if ((g_Peeps[i].uFlags & kPeep_Used) && g_Peeps[i].gamer && hostGamer &&
            g_Peeps[i].gamer->GetGamerCode() == hostGamer->GetGamerCode())
            uHost = i;
    // A guest needs a host on this machine.
    if (!QOR_CHECK(uHost != kInvalidPeep, "uHostIndex != kInvalidPeep"))
        return kInvalidPeep;
    const uint32_t uPeep = FirstSlot(kPeep_Used);
    if (uPeep == kInvalidPeep)
        return kInvalidPeep;
    const int32_t nUser = AllocateGuiUser();
    if (nUser < 0)
        return kInvalidPeep;
    UserManPeep& rPeep = g_Peeps[uPeep];
    ActivateSlot(rPeep, nUser, static_cast<int32_t>(uHost));
    SetItemName(rPeep, g_Peeps[uHost].nPad);
    SetDefaultBindings(0, rPeep.pAnyInput.Get(), rPeep.apBinders[0].Get());
    EnableGuiUser(nUser, true);
    // nHost is already set, so ApplyPadBindings will not seat a gamer on the guest even when a
    // record without a pad matches.
    rPeep.nPad = -1;
    ApplyPadBindings();
    rPeep.itemName = "DigiMeshPC";
    return uPeep;
}

// May be called on a free slot too: each step tests first or writes an empty value, which lets
// Term run it over the whole table. The index comes back unchanged, valid or not.
uint32_t UserMan::RemovePeep(uint32_t uPeep)
{
    if (!CheckPeep(uPeep))
        return uPeep;
    UserManPeep& rPeep = g_Peeps[uPeep];
    // A signed-in player whose pad is gone leaves: the platform hears that
    // the controller question is settled.
    if (rPeep.nHost == -1 && (rPeep.uFlags & kPeep_Active) && !(rPeep.uFlags & kPeep_Connected) && rPeep.gamer)
        SendControllerConnection(rPeep.gamer->GetGamerCode(), true, false, -1);
    // Cleared only after the message above, whose condition reads these flags and the gamer.
    rPeep.uFlags = 0;
    if (rPeep.nGuiUser != -1)
    {
        EnableGuiUser(rPeep.nGuiUser, false);
        rPeep.nGuiUser = -1;
    }
    for (QorPtr<InputBinder>& rBinder : rPeep.apBinders)
        rBinder = nullptr;
    if (rPeep.gamer)
    {
        // Undoes the InsertInvolved made when the gamer was seated, and needs the handle that the
        // next line empties.
        rPeep.gamer->RemoveInvolved(XPlatform::kInvolvedType_Active);
        rPeep.gamer = nullptr;
    }
    rPeep.login = nullptr;
    rPeep.nSlot = -1;
    rPeep.pAnyInput = nullptr;
    rPeep.nHost = -1;
    // Guests of the removed peep stay but lose their host. Otherwise their nHost would point at
    // whichever player fills this slot next.
    for (UserManPeep& rOther : g_Peeps)
        if (rOther.nHost == static_cast<int32_t>(uPeep))
            rOther.nHost = -1;
    return uPeep;
}

// ---- Session logins --------------------------------------------------------

namespace
{
// A peep without a gamer has code 0 here, so uCode must belong to a real gamer or such a peep
// could match.
uint32_t FindActiveByGamerCode(uint64_t uCode)
{
    for (uint32_t i = 0; i < UserMan::kMaxPeeps; ++i)
        if ((g_Peeps[i].uFlags & UserMan::kPeep_Active) && CodeOf(g_Peeps[i].gamer.Get()) == uCode)
            return i;
    return UserMan::kInvalidPeep;
}

// The result is empty both for an empty rival and for one without a local gamer; callers that must
// tell these apart test the rival first.
Handle<GamerImpl> LocalGamerOf(const Handle<RivalImpl>& rival)
{
    return rival ? Handle<GamerImpl>(rival->GetLocalGamer()) : Handle<GamerImpl>();
}

void StoreLocalLogin(const Handle<RivalImpl>& rival, const Handle<GamerImpl>& local)
{
    const uint32_t uPeep = FindActiveByGamerCode(local->GetGamerCode());
    if (!QOR_CHECK(uPeep != UserMan::kInvalidPeep, "uPeepIndex != kMaxPeeps"))
        return;
    // The first login stays. A new one is taken only after ReleaseLogins or RemovePeep has emptied
    // the field.
    if (!g_Peeps[uPeep].login)
        g_Peeps[uPeep].login = rival;
}
} // namespace

// Rivals without a local gamer are passed over here; SyncLogins is the one that gives them slots.
void UserMan::StoreLogins(const std::vector<Handle<RivalImpl>>& rivals)
{
    for (const Handle<RivalImpl>& rival : rivals)
        if (Handle<GamerImpl> local = LocalGamerOf(rival))
            StoreLocalLogin(rival, local);
}

void UserMan::SyncLogins(const std::vector<Handle<RivalImpl>>& rivals)
{
    for (const Handle<RivalImpl>& rival : rivals)
    {
        // Without this test an empty handle would pass for a guest, as LocalGamerOf returns
        // nothing for both.
        if (!rival)
            continue;
        if (Handle<GamerImpl> local = LocalGamerOf(rival))
        {
            StoreLocalLogin(rival, local);
            continue;
        }
        // A guest of this machine in the session: it gets a slot of its own.
        bool bKnown = false;
        // Compared by login code, so a repeated call with the same rivals does not add the same
        // guest again.
        for (const UserManPeep& rPeep : g_Peeps)
            if ((rPeep.uFlags & kPeep_Active) && rPeep.login && rPeep.login->GetCode() == rival->GetCode())
                bKnown = true;
        if (bKnown)
            continue;
        const uint32_t uPeep = AddPeep();
        // AddPeep fails when the slots or GUI users run out; that guest is reported and the rest
        // of the list still gets its turn.
        if (!QOR_CHECK(uPeep < kMaxPeeps, "uPeepIndex < kMaxPeeps"))
            continue;
        g_Peeps[uPeep].login = rival;
        g_Peeps[uPeep].itemName = "DigiMeshPC";
    }
}

void UserMan::ReleaseLogins()
{
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
    {
        if (!(g_Peeps[i].uFlags & kPeep_Active))
            continue;
        // A player with a gamer outlives the session and loses only the login. One without, such
        // as a guest added by SyncLogins, leaves with it.
        if (g_Peeps[i].gamer)
            g_Peeps[i].login = nullptr;
        else
            RemovePeep(i);
    }
}

void UserMan::RemoveGamerlessPeeps()
{
    // Slots waiting in discovery have no gamer either, but they are not active and stay.
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
        if ((g_Peeps[i].uFlags & kPeep_Active) && !g_Peeps[i].gamer)
            RemovePeep(i);
}

// ---- Binders ---------------------------------------------------------------

InputBinder* UserMan::GetBinder(uint32_t uPeep)
{
    // Entry 0 is the top of the binder stack, the one the binding methods below change.
    return CheckPeep(uPeep) ? g_Peeps[uPeep].apBinders[0].Get() : nullptr;
}

InputBinder* UserMan::GetBinderAt(uint32_t uPeep, uint32_t uEntry)
{
    return CheckPeep(uPeep) && uEntry < kMaxBinders ? g_Peeps[uPeep].apBinders[uEntry].Get() : nullptr;
}

// Saves the current bindings by putting a copy on top, which can be changed until PopBinder brings
// the old ones back.
void UserMan::PushBinder(uint32_t uPeep)
{
    if (!CheckPeep(uPeep))
        return;
    UserManPeep& rPeep = g_Peeps[uPeep];
    if (!rPeep.apBinders[0])
        return;
    // A full stack drops its bottom binder.
    QOR_CHECK(!rPeep.apBinders[kMaxBinders - 1], "g_Peeps[uPeepIndex].m_Binders[kMaxBinders - 1] == 0");
    // Moves from the end down so that no entry is overwritten before it has been copied. With
    // three entries, [A, B, -] becomes [A, A, B], and the line below replaces the first A with its
    // copy.
    for (uint32_t i = kMaxBinders - 1; i > 0; --i)
        rPeep.apBinders[i] = rPeep.apBinders[i - 1];
    rPeep.apBinders[0] = QorPtr<InputBinder>(new InputBinder(*rPeep.apBinders[1]));
}

void UserMan::PopBinder(uint32_t uPeep)
{
    if (!CheckPeep(uPeep))
        return;
    UserManPeep& rPeep = g_Peeps[uPeep];
    // The last binder stays: an active peep always has a top.
    if (!QOR_CHECK(rPeep.apBinders[1], "g_Peeps[uPeepIndex].m_Binders[0] != 0"))
        return;
    // With three entries, [C, A, B] becomes [A, B, B], and clearing the last leaves [A, B, -].
    for (uint32_t i = 0; i + 1 < kMaxBinders; ++i)
        rPeep.apBinders[i] = rPeep.apBinders[i + 1];
    rPeep.apBinders[kMaxBinders - 1] = nullptr;
}

void UserMan::ShareBinderWithGuest(uint32_t uHost, uint32_t uGuest)
{
    if (!QOR_CHECK(uHost < kMaxPeeps, "uSourcePeepIndex < kMaxPeeps") ||
        !QOR_CHECK(uGuest < kMaxPeeps, "uGuestPeepIndex < kMaxPeeps"))
        return;
    if (!g_Peeps[uHost].apBinders[0] || !g_Peeps[uGuest].apBinders[0])
        return;
    // Pushing first keeps the guest's own binder one level down, so PopBinder restores it. The
    // copy it puts on top is replaced at once by one of the host's.
    PushBinder(uGuest);
    g_Peeps[uGuest].apBinders[0] = QorPtr<InputBinder>(new InputBinder(*g_Peeps[uHost].apBinders[0]));
}

InputBinder* UserMan::CreateBinder(uint32_t uPeep)
{
    if (!CheckPeep(uPeep))
        return nullptr;
    InputBinder* pBinder = new InputBinder;
    // This reference goes to the caller, who must release it; the binder is not entered in the
    // slot.
    pBinder->AddRef();
    SetDefaultBindings(g_Peeps[uPeep].nPad, g_Peeps[uPeep].pAnyInput.Get(), pBinder);
    return pBinder;
}

void UserMan::ResetBinder(uint32_t uPeep)
{
    if (!CheckPeep(uPeep) || !g_Peeps[uPeep].apBinders[0])
        return;
    // Clearing first removes bindings on channels that the defaults do not set. Only the top
    // binder is reset; pushed-down ones keep theirs.
    g_Peeps[uPeep].apBinders[0]->Clear();
    SetDefaultBindings(g_Peeps[uPeep].nPad, g_Peeps[uPeep].pAnyInput.Get(), g_Peeps[uPeep].apBinders[0].Get());
}

void UserMan::ResetAllBinders()
{
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
        if (g_Peeps[i].apBinders[0])
            ResetBinder(i);
}

void UserMan::ClearBinder(uint32_t uPeep)
{
    if (CheckPeep(uPeep) && g_Peeps[uPeep].apBinders[0])
        g_Peeps[uPeep].apBinders[0]->Clear();
}

void UserMan::ClearAllBinders()
{
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
        ClearBinder(i);
}

void UserMan::UnbindChannel(uint32_t uPeep, const char* pszChannel)
{
    if (!CheckPeep(uPeep) || !g_Peeps[uPeep].apBinders[0])
        return;
    // An unknown channel name gives a negative index and is ignored without a report.
    const int32_t nChannel = InputSystem::FindChannel(pszChannel);
    if (nChannel >= 0)
        g_Peeps[uPeep].apBinders[0]->SetMapper(static_cast<uint32_t>(nChannel), nullptr);
}

void UserMan::BindDeviceAction(uint32_t uPeep, const char* pszChannel, const char* pszSource, const char* pszAction)
{
    if (!CheckPeep(uPeep) || !g_Peeps[uPeep].apBinders[0])
        return;
    InputSource* pSource = InputSystem::FindSource(pszSource);
    // E_FAIL is negative, so a missing source and an unknown action both end at the same check.
    const int32_t nAction = pSource ? pSource->GetDevice()->FindActionIndex(pszAction) : E_FAIL;
    if (!QOR_CHECK(nAction >= 0, "XSUCCEEDED(hResult)"))
        return;
    const int32_t nChannel = InputSystem::FindChannel(pszChannel);
    if (nChannel >= 0)
    {
        QorPtr<InputMapper> pGet(new InputMapGet(pSource, pszAction));
        g_Peeps[uPeep].apBinders[0]->SetMapper(static_cast<uint32_t>(nChannel), pGet.Get());
    }
}

void UserMan::BindOwnAnyInput(uint32_t uPeep)
{
    if (!CheckPeep(uPeep) || !g_Peeps[uPeep].apBinders[0] || !g_Peeps[uPeep].pAnyInput)
        return;
    const int32_t nChannel = InputSystem::FindChannel("AnyInput");
    if (nChannel < 0)
        return;
    // Binds the channel to the slot's own source, the one whose value SavePeepInput and
    // LoadPeepInput carry.
    QorPtr<InputMapper> pGet(new InputMapGet(g_Peeps[uPeep].pAnyInput.Get(), "AnyInput"));
    g_Peeps[uPeep].apBinders[0]->SetMapper(static_cast<uint32_t>(nChannel), pGet.Get());
}

void UserMan::ReplacePeepSource(uint32_t uPeep, InputSource* pSource)
{
    if (!CheckPeep(uPeep))
        return;
    // Covers the pushed-down binders as well, so that a later PopBinder does not bring the old
    // source back.
    for (QorPtr<InputBinder>& rBinder : g_Peeps[uPeep].apBinders)
        if (rBinder)
            rBinder->ReplaceSource(pSource);
}

Script::Datum* UserMan::SaveMainBinder()
{
    // Without a main peep there is nothing to save.
    const uint32_t uPeep = g_nMainPeep < 0 ? kInvalidPeep : static_cast<uint32_t>(g_nMainPeep);
    // kInvalidPeep fails CheckPeep, so a missing main peep is reported as well as answered with
    // null.
    if (!CheckPeep(uPeep) || !g_Peeps[uPeep].apBinders[0])
        return nullptr;
    return g_Peeps[uPeep].apBinders[0]->Save();
}

// ---- Targets ---------------------------------------------------------------

void UserMan::AddTarget(InputTarget* pTarget, uint32_t uPeep)
{
    if (!CheckPeep(uPeep))
        return;
    // Takes the first empty entry and does not look for duplicates: a target added twice fills two
    // entries and needs two removals. A full table is reported and the target left out.
    for (QorPtr<InputTarget>& rTarget : g_Peeps[uPeep].apTargets)
        if (!rTarget)
        {
            rTarget = pTarget;
            return;
        }
    QOR_CHECK(false, "false");
}

void UserMan::RemoveTarget(InputTarget* pTarget, uint32_t uPeep)
{
    if (!CheckPeep(uPeep))
        return;
    for (QorPtr<InputTarget>& rTarget : g_Peeps[uPeep].apTargets)
        if (rTarget && rTarget.Get() == pTarget)
        {
            // The entry is emptied in place, so the other targets keep their indices and the gap
            // is reused by AddTarget.
            rTarget = nullptr;
            return;
        }
    QOR_CHECK(false, "false");
}

InputTarget* UserMan::GetTarget(uint32_t uPeep, uint32_t uEntry)
{
    return CheckPeep(uPeep) && uEntry < kMaxTargets ? g_Peeps[uPeep].apTargets[uEntry].Get() : nullptr;
}

// ---- Queries ---------------------------------------------------------------

uint32_t UserMan::GetPeepFlags(uint32_t uPeep)
{
    return CheckPeep(uPeep) ? g_Peeps[uPeep].uFlags : 0;
}
int32_t UserMan::GetHostPeep(uint32_t uPeep)
{
    return CheckPeep(uPeep) ? g_Peeps[uPeep].nHost : -1;
}
int32_t UserMan::GetGuiUser(uint32_t uPeep)
{
    return CheckPeep(uPeep) ? g_Peeps[uPeep].nGuiUser : -1;
}
XString UserMan::GetItemName(uint32_t uPeep)
{
    return CheckPeep(uPeep) ? g_Peeps[uPeep].itemName : XString();
}
InputSource* UserMan::GetAnyInputSource(uint32_t uPeep)
{
    return CheckPeep(uPeep) ? g_Peeps[uPeep].pAnyInput.Get() : nullptr;
}
Handle<GamerImpl> UserMan::GetGamer(uint32_t uPeep)
{
    return CheckPeep(uPeep) ? g_Peeps[uPeep].gamer : Handle<GamerImpl>();
}
Handle<RivalImpl> UserMan::GetLogin(uint32_t uPeep)
{
    return CheckPeep(uPeep) ? g_Peeps[uPeep].login : Handle<RivalImpl>();
}
int32_t UserMan::GetPeepSlot(uint32_t uPeep)
{
    return CheckPeep(uPeep) ? g_Peeps[uPeep].nSlot : -1;
}
void UserMan::SetPeepSlot(uint32_t uPeep, int32_t nSlot)
{
    // kInvalidPeep is tested first and ignored silently, while any other bad index is reported by
    // CheckPeep.
    if (uPeep != kInvalidPeep && CheckPeep(uPeep))
        g_Peeps[uPeep].nSlot = nSlot;
}
int32_t UserMan::GetPadNumber(uint32_t uPeep)
{
    return CheckPeep(uPeep) ? g_Peeps[uPeep].nPad : -1;
}
int32_t UserMan::MapUserToGui(uint32_t uPeep)
{
    const int32_t nUser = GetGuiUser(uPeep);
    QorPrintf("   *********   MapUserToGui   %d  %d  \n", static_cast<int32_t>(uPeep), nUser);
    return nUser;
}
void UserMan::CreatePeepItem(uint32_t uPeep, Gui::BaseItem& rOut)
{
    if (!QOR_CHECK(uPeep != kInvalidPeep, "uPeepIndex != kInvalidPeep") || !CheckPeep(uPeep))
        return;
    // Without a callback, or after a failed check, rOut stays as the caller passed it.
    if (g_Gui.pfnCreateItem)
        g_Gui.pfnCreateItem(rOut, g_Peeps[uPeep].itemName);
}

namespace
{
// Returns the first match in table order and does not look at the flags. A removed peep stays out
// of the results because RemovePeep empties its gamer, login, slot and GUI user.
template <class Match> uint32_t FindPeep(Match match)
{
    for (uint32_t i = 0; i < UserMan::kMaxPeeps; ++i)
        if (match(g_Peeps[i]))
            return i;
    return UserMan::kInvalidPeep;
}
uint64_t LoginCode(const UserManPeep& r)
{
    return r.login ? r.login->GetCode() : 0;
}
// Lookups by gamer or login look at every slot whose handle is set.
uint32_t ByLogin(const Handle<RivalImpl>& login)
{
    const uint64_t uCode = login ? login->GetCode() : 0;
    // Logins are compared by code, not by object. The test of r.login keeps an empty login, whose
    // code is 0, from matching slots that have none.
    return FindPeep([&](const UserManPeep& r) { return r.login && LoginCode(r) == uCode; });
}
uint32_t ByGamer(const Handle<GamerImpl>& gamer)
{
    const uint64_t uCode = CodeOf(gamer.Get());
    return FindPeep([&](const UserManPeep& r) { return r.gamer && CodeOf(r.gamer.Get()) == uCode; });
}
uint32_t ByGuiUser(int32_t nUser)
{
    // -1 marks a slot without a GUI user, so searching for it would otherwise return the first
    // such slot.
    return FindPeep([&](const UserManPeep& r) { return r.nGuiUser == nUser && nUser != -1; });
}
uint32_t BySlot(int32_t nSlot)
{
    // The same guard as for GUI users: -1 means that no slot number has been given.
    return FindPeep([&](const UserManPeep& r) { return r.nSlot == nSlot && nSlot != -1; });
}
// This and the three readers below take kInvalidPeep without a report, unlike the getters that use
// CheckPeep, because a search without a match is an ordinary case. GetGamerBySlot(-1), for
// example, finds no peep and gives an empty handle.
Handle<GamerImpl> GamerOf(uint32_t uPeep)
{
    return uPeep < UserMan::kMaxPeeps ? g_Peeps[uPeep].gamer : Handle<GamerImpl>();
}
Handle<RivalImpl> LoginOf(uint32_t uPeep)
{
    return uPeep < UserMan::kMaxPeeps ? g_Peeps[uPeep].login : Handle<RivalImpl>();
}
int32_t SlotOf(uint32_t uPeep)
{
    return uPeep < UserMan::kMaxPeeps ? g_Peeps[uPeep].nSlot : -1;
}
int32_t UserOf(uint32_t uPeep)
{
    return uPeep < UserMan::kMaxPeeps ? g_Peeps[uPeep].nGuiUser : -1;
}
} // namespace

uint32_t UserMan::FindPeepByLogin(const Handle<RivalImpl>& login)
{
    return ByLogin(login);
}
uint32_t UserMan::FindPeepByGamer(const Handle<GamerImpl>& gamer)
{
    return ByGamer(gamer);
}
uint32_t UserMan::FindPeepByGuiUser(int32_t nUser)
{
    return ByGuiUser(nUser);
}
uint32_t UserMan::FindPeepBySlot(int32_t nSlot)
{
    return BySlot(nSlot);
}
// From here on, each lookup feeds the result of one search into one of the readers, so no match
// gives an empty handle or -1.
Handle<GamerImpl> UserMan::GetGamerByLogin(const Handle<RivalImpl>& login)
{
    return GamerOf(ByLogin(login));
}
Handle<GamerImpl> UserMan::GetGamerByGuiUser(int32_t nUser)
{
    return GamerOf(ByGuiUser(nUser));
}
Handle<GamerImpl> UserMan::GetGamerBySlot(int32_t nSlot)
{
    return GamerOf(BySlot(nSlot));
}
Handle<RivalImpl> UserMan::GetLoginByGamer(const Handle<GamerImpl>& gamer)
{
    return LoginOf(ByGamer(gamer));
}
Handle<RivalImpl> UserMan::GetLoginByGuiUser(int32_t nUser)
{
    return LoginOf(ByGuiUser(nUser));
}
Handle<RivalImpl> UserMan::GetLoginBySlot(int32_t nSlot)
{
    return LoginOf(BySlot(nSlot));
}
int32_t UserMan::GetSlotByLogin(const Handle<RivalImpl>& login)
{
    return SlotOf(ByLogin(login));
}
int32_t UserMan::GetSlotByGamer(const Handle<GamerImpl>& gamer)
{
    return SlotOf(ByGamer(gamer));
}
int32_t UserMan::GetSlotByGuiUser(int32_t nUser)
{
    return SlotOf(ByGuiUser(nUser));
}
int32_t UserMan::GetGuiUserByLogin(const Handle<RivalImpl>& login)
{
    return UserOf(ByLogin(login));
}
int32_t UserMan::FindGuiUserByGamer(const Handle<GamerImpl>& gamer)
{
    return UserOf(ByGamer(gamer));
}

uint32_t UserMan::GetActivePeeps(uint32_t (&auPeeps)[kMaxGuiUsers])
{
    uint32_t uCount = 0;
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
    {
        if (!(g_Peeps[i].uFlags & kPeep_Active))
            continue;
        // The array holds one entry per GUI user; a sixth is reported and
        // left out.
        if (!QOR_CHECK(uCount < kMaxGuiUsers, "*Count < Gui::kMaxUsers"))
            break;
        // Peeps are listed in slot order; entries past the returned count are not written.
        auPeeps[uCount++] = i;
    }
    return uCount;
}

void UserMan::SetMainPeep(uint32_t uPeep)
{
    // Any index outside the table, kInvalidPeep included, clears the main peep. Whether the slot
    // is active is not tested.
    g_nMainPeep = uPeep < kMaxPeeps ? static_cast<int32_t>(uPeep) : -1;
}

uint32_t UserMan::GetMainPeep()
{
    return g_nMainPeep < 0 ? kInvalidPeep : static_cast<uint32_t>(g_nMainPeep);
}

bool UserMan::IsAnyPadConnected()
{
    for (uint32_t i = 0; i < 8; ++i)
    {
        char szName[24];
        std::snprintf(szName, sizeof(szName), "GamePad%u", i);
        InputSource* pSource = InputSystem::FindSource(szName);
        // Asks only for the connection, whether or not a peep holds the pad; IsAnyGamePadFree adds
        // that question.
        if (pSource && pSource->GetStatus() == InputSource::kStatus_Connected)
            return true;
    }
    return false;
}

bool UserMan::IsAnyGamePadFree()
{
    for (uint32_t i = 0; i < 8; ++i)
    {
        char szName[24];
        std::snprintf(szName, sizeof(szName), "GamePad%u", i);
        const InputSource* pSource = InputSystem::FindSource(szName);
        if (!pSource || pSource->GetStatus() != InputSource::kStatus_Connected)
            continue;
        bool bHeld = false;
        // Waiting slots hold their pad too, as they are marked as used. With GamePad0 and GamePad3
        // connected and one used slot on pad 0, pad 3 makes the result true.
        for (uint32_t p = 0; p < kMaxPeeps && !bHeld; ++p)
            bHeld = (g_Peeps[p].uFlags & kPeep_Used) && g_Peeps[p].nPad == static_cast<int32_t>(i);
        if (!bHeld)
            return true;
    }
    return false;
}

bool UserMan::AreDifferentPlayers(int32_t nSlot1, int32_t nSlot2)
{
    // ~0u means not found yet. It lies outside the table, so it cannot be mistaken for a slot.
    uint32_t uPeep1 = ~0u, uPeep2 = ~0u;
    for (uint32_t i = 0; i < kMaxPeeps; ++i)
    {
        if (g_Peeps[i].nSlot == nSlot1)
        {
            // A second slot with the same number is reported, and the later one is then used.
            QOR_CHECK(uPeep1 == ~0u, "Peep1 == ~0u");
            uPeep1 = i;
        }
        if (g_Peeps[i].nSlot == nSlot2)
        {
            QOR_CHECK(uPeep2 == ~0u, "Peep2 == ~0u");
            uPeep2 = i;
        }
    }
    // If either number belongs to no peep, the two count as different players.
    if (!QOR_CHECK(uPeep1 != ~0u, "Peep1 != ~0u") || !QOR_CHECK(uPeep2 != ~0u, "Peep2 != ~0u"))
        return true;
    // A guest plays for its host.
    if (g_Peeps[uPeep1].nHost >= 0)
        uPeep1 = static_cast<uint32_t>(g_Peeps[uPeep1].nHost);
    if (g_Peeps[uPeep2].nHost >= 0)
        uPeep2 = static_cast<uint32_t>(g_Peeps[uPeep2].nHost);
    // With a host in slot 1 and its guest in slot 4, both indices are 1 by now and the result is
    // false. The host is looked up one step only.
    return uPeep1 != uPeep2;
}
