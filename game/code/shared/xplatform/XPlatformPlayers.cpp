/*
 * Gives game code its view of gamers, buddies, rivals and the like by testing the handle and
 * forwarding to the object behind it, with a fixed answer when there is none. The voice and kick
 * commands of a rival take a longer path: SessionOf finds the rival's session, which then receives
 * the command with the rival as an argument, and without a session nothing happens. Where an
 * object arrives as the root class, it passes through Object and the typed assignment, which tests
 * its kind before a typed handle may hold it.
 */
#include "xplatform/XPlatformPlayers.h"

#include <cstdio>

#include "xplatform/Impl/AwarderImpl.h"
#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/ConfabImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatchImpl.h"
#include "xplatform/Impl/RivalImpl.h"
#include "xplatform/Targ/Local/PortalAchievements.h"

namespace XPlatform
{
// The constructors are defined here because turning an implementation pointer into the root
// pointer needs the full class, which the header only declares.
Login::Login(LoginImpl* p) : PublicHandle(p) {}
Buddy::Buddy(BuddyImpl* p) : PublicHandle(p) {}
Awarder::Awarder(AwarderImpl* p) : PublicHandle(p) {}
Gamer::Gamer(GamerImpl* p) : PublicHandle(p) {}
Rival::Rival(RivalImpl* p) : PublicHandle(p) {}
Match::Match(MatchImpl* p) : PublicHandle(p) {}
FileData::FileData(FileDataImpl* p) : PublicHandle(p) {}

uint64_t Login::GetCode() const
{
    return m_p ? Get()->GetCode() : 0;
}

XString Login::GetName() const
{
    // The bracketed text is a placeholder for display; IsValid is the test for an empty handle.
    return m_p ? XString(Get()->GetName().c_str()) : XString("[Invalid Login]");
}

uint64_t Buddy::GetCode() const
{
    return m_p ? Get()->GetCode() : 0;
}

XString Buddy::GetName() const
{
    return m_p ? XString(Get()->GetNameText()) : XString("[Invalid Buddy]");
}

uint64_t Awarder::GetCode() const
{
    return m_p ? Get()->GetGamerCode() : 0;
}

XString Awarder::GetName() const
{
    return m_p ? XString(Get()->GetName().c_str()) : XString("[Invalid Awarder]");
}

void Awarder::Award(const char* pszName) const
{
    if (m_p)
        Get()->AddAward(pszName);
}

void Awarder::ResendAll() const
{
    if (m_p)
        Get()->ResendAll();
}

uint64_t Gamer::GetCode() const
{
    return m_p ? Get()->GetGamerCode() : 0;
}

XString Gamer::GetName() const
{
    return m_p ? XString(Get()->GetNameText()) : XString("[Invalid Gamer]");
}

Login Gamer::GetLogin() const
{
    // The returned handle holds its own reference, so it stays usable after the gamer's handle is
    // dropped.
    return m_p ? Login(Get()->GetLogin().Get()) : Login();
}

Awarder Gamer::GetAwarder() const
{
    return m_p ? Awarder(Get()->GetAwarder().Get()) : Awarder();
}

XtsVector<Buddy> Gamer::GetFirstCodeList() const
{
    XtsVector<Buddy> list;
    if (m_p)
        for (const Handle<ObjectImpl>& buddy : Get()->GetBuddies())
        {
            Buddy handle;
            // Going through Object runs the kind test. An element that is not a buddy becomes an
            // empty handle, so the list is as long as the source and callers must expect empty
            // entries.
            handle = Object(buddy.Get());
            list.PushBack(handle);
        }
    return list;
}

XtsVector<Object> Gamer::GetSecondCodeList() const
{
    XtsVector<Object> list;
    // No kind test is needed, as the elements stay root-class objects; null ones become empty
    // handles.
    if (m_p)
        CopyHandles(Get()->GetBlocks(), list);
    return list;
}

uint32_t Gamer::GetChangeCount() const
{
    return m_p ? Get()->GetChangeCount() : 0;
}

Result Gamer::GetResult() const
{
    return m_p ? Get()->GetResult() : kResult_Failure;
}

bool Gamer::IsPartyMember() const
{
    return m_p && Get()->IsInParty();
}

bool Gamer::HasBanType6() const
{
    // Only bit 6 counts: a mask of 0x41 gives true, 0x3F gives false.
    return m_p && (Get()->GetBanMask() & (1u << 6)) != 0;
}

void Gamer::InsertInvolved(uint32_t uType) const
{
    if (m_p)
        Get()->InsertInvolved(uType);
}

void Gamer::RemoveInvolved(uint32_t uType) const
{
    if (m_p)
        Get()->RemoveInvolved(uType);
}

void Gamer::SetOnlinePresence(uint32_t uMode) const
{
    if (!m_p || uMode == 0 || !Get()->GetPortal())
        return;
    // Room for any 32-bit value: 4294967295 takes ten digits and the terminator.
    char szMode[16];
    std::snprintf(szMode, sizeof(szMode), "%u", uMode);
    Get()->SetOnlinePresence(szMode);
}

void Gamer::SetOnlinePresence(const char* pszMode) const
{
    // Only null text is dropped here; an empty string is still published.
    if (m_p && pszMode && Get()->GetPortal())
        Get()->SetOnlinePresence(pszMode);
}

void Gamer::AwardAchievement(const char* pszName) const
{
    // An empty name is dropped as well as a null one. The queue gets the gamer's code, not the
    // handle.
    if (m_p && Get()->GetPortal() && pszName && *pszName)
        QueueGamerAchievement(Get()->GetGamerCode(), pszName);
}

uint64_t Rival::GetCode() const
{
    return m_p ? Get()->GetCode() : 0;
}

uint64_t Rival::GetDeviceCode() const
{
    return m_p ? Get()->GetDeviceCode() : 0;
}

XString Rival::GetName() const
{
    // An empty handle gives empty text here, not a bracketed placeholder as the other names do.
    return m_p ? XString(Get()->GetName().c_str()) : XString();
}

Gamer Rival::GetGamer() const
{
    Gamer gamer;
    // With no local gamer the assignment receives null, and the result is an empty handle.
    if (m_p)
        gamer = Object(Get()->GetLocalGamer().Get());
    return gamer;
}

bool Rival::IsLocal() const
{
    // Since an empty handle counts as local, a false answer also proves that the handle is valid.
    return !m_p || Get()->IsLocal();
}

Result Rival::GetResult() const
{
    // Success for an empty handle, where Gamer::GetResult gives failure. IsBusy relies on this and
    // is then false.
    return m_p ? Get()->GetResult() : kResult_Success;
}

bool Rival::IsBusy() const
{
    const Result uResult = GetResult();
    return uResult == kResult_Pending || uResult == kResult_Running;
}

MicModeEnum Rival::GetMicMode() const
{
    return m_p ? Get()->GetMicMode() : kMicMode_AlwaysOff;
}

void Rival::SetMuted(bool bMuted) const
{
    // Set on the shared object itself, so every handle to this rival sees it, and no session is
    // needed.
    if (m_p)
        Get()->m_Muted = bMuted;
}

bool Rival::IsMuted() const
{
    return m_p && Get()->m_Muted;
}

bool Rival::IsTalking() const
{
    return m_p && Get()->IsTalking();
}

void Rival::SetDucking(float fLevel) const
{
    if (m_p)
        Get()->SetDucking(fLevel);
}

void Rival::GetDebugText(XString& text) const
{
    text = m_p ? ObjectImpl::GetDebugName() : "";
}

namespace
{
// The session the rival belongs to; null for an empty handle or a rival
// that has left.
ConfabImpl* SessionOf(RivalImpl* pRival)
{
    MethodImpl* pMethod = pRival ? pRival->GetConfab() : nullptr;
    // The kind test must come before the cast, because the rival's method is only known as a
    // MethodImpl. One of another kind counts as no session.
    return pMethod && pMethod->IsKindOf(kClassId_Confab) ? static_cast<ConfabImpl*>(pMethod) : nullptr;
}
} // namespace

void Rival::ActivateMicrophone(bool bOn) const
{
    // SessionOf accepts null, so these commands need no pointer test of their own: a session found
    // proves that Get() is not null.
    if (ConfabImpl* pConfab = SessionOf(Get()))
        pConfab->VoiceActivateMicrophone(Get(), bOn);
}

void Rival::UseHeadset(const Rival& target, bool bYesNo) const
{
    // The session is looked up from this rival alone; an empty target reaches it as null.
    if (ConfabImpl* pConfab = SessionOf(Get()))
        pConfab->VoiceUseHeadset(Get(), target.Get(), bYesNo);
}

void Rival::UseSpeakers(bool bYesNo) const
{
    if (ConfabImpl* pConfab = SessionOf(Get()))
        pConfab->VoiceUseSpeakers(Get(), bYesNo);
}

void Rival::SetOffDelay(uint32_t uMs) const
{
    if (ConfabImpl* pConfab = SessionOf(Get()))
        pConfab->VoiceSetOffDelay(Get(), uMs);
}

void Rival::SetMicMode(MicModeEnum eMode) const
{
    if (ConfabImpl* pConfab = SessionOf(Get()))
        pConfab->VoiceSetMicMode(Get(), eMode);
}

void Rival::EnableVoice(uint32_t uUserId, uint32_t uHeadId) const
{
    if (ConfabImpl* pConfab = SessionOf(Get()))
        pConfab->VoiceEnable(Get(), uUserId, uHeadId);
}

void Rival::Kick(const Rival& kicker) const
{
    ConfabImpl* pConfab = SessionOf(Get());
    if (!pConfab)
        return;
    // A kicker the session does not know is reported by the session.
    const RivalImpl* pKicker = kicker.IsValid() ? pConfab->FindRival(kicker.GetCode()) : nullptr;
    // The kicker was looked up by code, so the session gets its own rival object even if the
    // caller's handle holds another with that code. Null stands for both an empty and an unknown
    // kicker.
    pConfab->Kick(pKicker, Get());
}

Object Match::GetAppletMatchData() const
{
    // Returned untyped; assigning it to a Docket makes the kind test.
    return m_p ? Object(Get()->GetAppletMatchData()) : Object();
}
} // namespace XPlatform
