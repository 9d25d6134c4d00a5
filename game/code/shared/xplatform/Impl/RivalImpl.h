// Rivals and buddies: plain records of the players of a session and of the
// platform's friends. A rival has no pages of its own; its confab keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/Impl/ObjectImpl.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
class MethodImpl;

class RivalImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Rival;

    // The confab is not counted: it clears the link when the rival leaves.
    // The local gamer (empty for a rival on another machine) is the gamer
    // object of this machine's portal.
    RivalImpl(MethodImpl* pConfab, uint64_t uCode, const char* pszName, uint64_t uDeviceCode,
              const Handle<ObjectImpl>& localGamer);

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Only the first final result counts; it detaches the rival from its
    // confab.
    void SetResult(Result uResult);
    // Each reports "(m_UserID == ~0u) && (UserID != ~0u)" (and the head id
    // likewise) when set twice or to 0xFFFFFFFF, and stores the id all the
    // same; a rival of this machine never takes a head id.
    void SetUserID(uint32_t uId);
    void SetHeadID(uint32_t uId);
    void SetMicMode(MicModeEnum eMode);
    void SetTalking(bool bTalking);
    // The level with a ducking time of 500 ms.
    void SetDucking(float fLevel);
    void SetExtraValue(uint32_t uValue) { m_ExtraValue = uValue; }
    void SetExtraFlag(bool bFlag) { m_ExtraFlag = bFlag; }
    // The other rival's code joins (on) or leaves (off) this rival's list.
    void SetListed(const RivalImpl& other, bool bOn);
    bool IsListed(const RivalImpl& other) const;

    MethodImpl* GetConfab() const { return m_pConfab; }
    uint64_t GetCode() const { return m_Code; }
    const std::string& GetName() const { return m_Name; }
    uint64_t GetDeviceCode() const { return m_DeviceCode; }
    const Handle<ObjectImpl>& GetLocalGamer() const { return m_LocalGamer; }
    bool IsLocal() const { return bool(m_LocalGamer); }
    Result GetResult() const { return m_Result; }
    uint32_t GetUserID() const { return m_UserID; }
    uint32_t GetHeadID() const { return m_HeadID; }
    MicModeEnum GetMicMode() const { return m_MicMode; }
    uint32_t GetExtraValue() const { return m_ExtraValue; }
    bool GetExtraFlag() const { return m_ExtraFlag; }
    float GetDucking() const { return m_Ducking; }
    uint32_t GetDuckingTime() const { return m_DuckingTime; }
    bool IsTalking() const { return m_Talking; }

    // Plain fields the confab and the rival handle write.
    bool m_Muted = false;
    uint32_t m_TalkingUntil = 0xFFFFFFFFu;
    uint32_t m_UnduckTime = 0xFFFFFFFFu;
    bool m_MicOn = false;

private:
    MethodImpl* m_pConfab;
    uint64_t m_Code;
    std::string m_Name;
    uint64_t m_DeviceCode;
    Handle<ObjectImpl> m_LocalGamer;
    Result m_Result = kResult_Pending;
    uint32_t m_UserID = 0xFFFFFFFFu;
    uint32_t m_HeadID = 0xFFFFFFFFu;
    MicModeEnum m_MicMode = kMicMode_AlwaysOff;
    uint32_t m_ExtraValue = 0;
    bool m_Talking = false;
    bool m_ExtraFlag = false;
    std::vector<uint64_t> m_Codes;
    float m_Ducking = 1.0f;
    uint32_t m_DuckingTime = 0;
};

// A platform friend: its code and name.
class BuddyImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Buddy;

    BuddyImpl(uint64_t uCode, const char* pszName) : m_Code(uCode), m_Name(pszName ? pszName : "") {}

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    uint64_t GetCode() const { return m_Code; }
    const std::string& GetName() const { return m_Name; }
    const char* GetNameText() const { return m_Name.c_str(); }

private:
    uint64_t m_Code;
    std::string m_Name;
};
} // namespace XPlatform
