// Public handles of the objects that stand for people and things: local
// signed-in gamers, logins, buddies, awards, the rivals of a session, found
// matches and stored-file items. The services create and update them; the
// handles read them and forward the few commands they offer. Gamers,
// rivals and logins compare by their 64-bit codes (an empty handle equals
// nothing, itself included).
#pragma once

#include <cstdint>

#include "xplatform/Impl/PlatformEnums.h"
#include "xplatform/XPlatformHandle.h"

namespace XPlatform
{
class LoginImpl;
class GamerImpl;
class BuddyImpl;
class AwarderImpl;
class RivalImpl;
class MatchImpl;
class FileDataImpl;

class Login : public PublicHandle<LoginImpl>
{
public:
    Login() = default;
    explicit Login(LoginImpl* p);
    Login& operator=(const Object& object)
    {
        AssignKind(object.Get(), kClassId_Login);
        return *this;
    }
    using PublicHandle::operator=;
    uint64_t GetCode() const;
    XString GetName() const;
    friend bool operator==(const Login& a, const Login& b) { return a.m_p && b.m_p && a.GetCode() == b.GetCode(); }
    friend bool operator!=(const Login& a, const Login& b) { return !(a == b); }
};

class Buddy : public PublicHandle<BuddyImpl>
{
public:
    Buddy() = default;
    explicit Buddy(BuddyImpl* p);
        Buddy& operator=(const Object& object)
    {
        AssignKind(object.Get(), kClassId_Buddy);
        return *this;
    }
    using PublicHandle::operator=;
    uint64_t GetCode() const;
    XString GetName() const;
};

class Awarder : public PublicHandle<AwarderImpl>
{
public:
    Awarder() = default;
    explicit Awarder(AwarderImpl* p);
    Awarder& operator=(const Object& object)
    {
        AssignKind(object.Get(), kClassId_Awarder);
        return *this;
    }
    using PublicHandle::operator=;
    uint64_t GetCode() const;
    XString GetName() const;
    // Adds the award unless one of that name is listed, and arms sending.
    void Award(const char* pszName) const;
    void ResendAll() const;
};

class Gamer : public PublicHandle<GamerImpl>
{
public:
    Gamer() = default;
    explicit Gamer(GamerImpl* p);
    Gamer& operator=(const Object& object)
    {
        AssignKind(object.Get(), kClassId_Gamer);
        return *this;
    }
    using PublicHandle::operator=;
    uint64_t GetCode() const;
    XString GetName() const;
    Login GetLogin() const;
    Awarder GetAwarder() const;
    // The gamer's buddies, and its blocked players (as objects).
    XtsVector<Buddy> GetFirstCodeList() const;
    XtsVector<Object> GetSecondCodeList() const;
    uint32_t GetChangeCount() const;
    // The sign-in result; kResult_Failure for an empty handle.
    Result GetResult() const;
    bool IsPartyMember() const;
    bool HasBanType6() const;
    void InsertInvolved(uint32_t uType) const;
    void RemoveInvolved(uint32_t uType) const;
    // Publishes the presence mode (its number as text) unless the mode is
    // 0 or the gamer has no portal.
    void SetOnlinePresence(uint32_t uMode) const;
    // Publishes the presence mode's name, every mode alike, unless the
    // gamer has no portal.
    void SetOnlinePresence(const char* pszMode) const;
    // Queues the achievement for this gamer with the platform.
    void AwardAchievement(const char* pszName) const;
    friend bool operator==(const Gamer& a, const Gamer& b) { return a.m_p && b.m_p && a.GetCode() == b.GetCode(); }
    friend bool operator!=(const Gamer& a, const Gamer& b) { return !(a == b); }
};

// A player of a session, local or remote. The voice and kick commands go
// through the rival's session; a rival without one drops them.
class Rival : public PublicHandle<RivalImpl>
{
public:
    Rival() = default;
    explicit Rival(RivalImpl* p);
    uint64_t GetCode() const;
    XString GetName() const;
    // The device (machine) of the session the rival plays on; 0 for an
    // empty handle.
    uint64_t GetDeviceCode() const;
    // The local gamer the rival stands for; empty for a remote rival.
    Gamer GetGamer() const;
    // True for an empty handle.
    bool IsLocal() const;
    // kResult_Success for an empty handle.
    Result GetResult() const;
    bool IsBusy() const;
    // kMicMode_AlwaysOff for an empty handle.
    MicModeEnum GetMicMode() const;
    void SetMuted(bool bMuted) const;
    bool IsMuted() const;
    bool IsTalking() const;
    void SetDucking(float fLevel) const;
    void GetDebugText(XString& text) const;
    void ActivateMicrophone(bool bOn) const;
    void UseHeadset(const Rival& target, bool bYesNo) const;
    void UseSpeakers(bool bYesNo) const;
    void SetOffDelay(uint32_t uMs) const;
    void SetMicMode(MicModeEnum eMode) const;
    void EnableVoice(uint32_t uUserId, uint32_t uHeadId) const;
    // Asks the session to kick this rival, the other being the kicker.
    void Kick(const Rival& kicker) const;
    friend bool operator==(const Rival& a, const Rival& b) { return a.m_p && b.m_p && a.GetCode() == b.GetCode(); }
    friend bool operator!=(const Rival& a, const Rival& b) { return !(a == b); }
};

class Match : public PublicHandle<MatchImpl>
{
public:
    Match() = default;
    explicit Match(MatchImpl* p);
    Match& operator=(const Object& object)
    {
        AssignKind(object.Get(), kClassId_Match);
        return *this;
    }
    using PublicHandle::operator=;
    // The match's "AppletMatchData" page (cast it to a Docket).
    Object GetAppletMatchData() const;
};

class FileData : public PublicHandle<FileDataImpl>
{
public:
    FileData() = default;
    explicit FileData(FileDataImpl* p);
};
} // namespace XPlatform
