// The base of every game entity that owns a physics avatar: its name, the
// owning handle, health with an optional maximum, pending damage, a facing
// and an enabled flag, saved as one 40-byte block; it turns event stories
// into damage and pushes.
#pragma once

#include <cstdint>
#include <string>

#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/framework/BaseEntity.h"

class PhysicalEntity : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(PhysicalEntity, XEntityClass)

public:
    // The simulated state, saved and restored as one unit.
    struct State
    {
        AvatarHandle m_Avatar;
        int32_t m_nHealth;
        int32_t m_nMaxHealth;
        int32_t m_nPendingA;
        int32_t m_nPendingB;
        int32_t m_nSubclass;
        int32_t m_nSpare;
        int32_t m_nFacing;
        uint8_t m_uFlags;
        uint8_t m_auPad[3];
    };
    static_assert(sizeof(State) == 40, "the physical state block");
    static constexpr uint32_t kDataSize = sizeof(State) + 1;

    PhysicalEntity();
    ~PhysicalEntity() override;

    uint32_t GetDataSize() override { return kDataSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;

    void PreviewStory(StoryHelper* pHelper, StoryPreview& rPreview) override;
    void ReceiveStory(StoryId Story) override;
    bool ApplyStory(StoryId Story) override;

    virtual void GetPosition(float& x, float& y, float& z);
    virtual void SetPosition(float x, float y, float z);
    virtual void SetHealth(int32_t nHealth) { m_State.m_nHealth = nHealth; }
    virtual const std::string& GetName() const { return m_Name; }
    virtual int32_t GetFacing() const { return m_State.m_nFacing; }
    virtual void SetEnabled(bool b);
    virtual void SetPendingDamage(int32_t nValue, bool bA);
    virtual int32_t GetPendingDamage(bool bA) const { return bA ? m_State.m_nPendingA : m_State.m_nPendingB; }
    virtual void ApplyPendingDamage();
    virtual void ApplyImpulse(const XVector2f& v, float fTorqueFactor);

    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;

    int32_t GetHealth() const { return m_State.m_nHealth; }
    int32_t GetMaxHealth() const { return m_State.m_nMaxHealth; }
    void SetMaxHealth(int32_t n) { m_State.m_nMaxHealth = n; }
    void SetFacing(int32_t n) { m_State.m_nFacing = n; }
    void SetName(const char* psz) { m_Name = psz ? psz : ""; }
    void AddPendingDamage(int32_t nValue, bool bA);
    int32_t GetTotalPendingDamage() const { return m_State.m_nPendingA + m_State.m_nPendingB; }
    void ClearPendingDamage();
    void CreateAvatar(uint32_t eShape);
    AvatarHandle& GetAvatar() { return m_State.m_Avatar; }
    State& GetState() { return m_State; }
    const State& GetState() const { return m_State; }
    int32_t GetEntityIndex() const { return m_nEntityIndex; }

    // Story numbers truncated toward zero, clamped to the 32-bit range.
    static int32_t StoryInt(float f);

private:
    std::string m_Name;
    State m_State;
    int32_t m_nEntityIndex = -1;
};
