// The plug hole: a drain thrown or placed like a projectile. It falls until
// it settles on land or reaches dynamic water, then asks the water each
// step to take away the particles around it, until it has drained a set
// number of times ("MaxDroplets" of its story); a label above it counts the
// drains left. It is damaged like the placed guns and pops when destroyed
// or finished; crossing the level's water barrier takes it out of play.
//
// Its state, drains left, pending drain request and swirl flag (13 bytes)
// stand in front of the base's block in the snapshot (162) and are its
// registered property range; the effects, the label and the sound are
// presentation and not saved.
#pragma once

#include <cstdint>

#include "grubs/Payloads/ProjectilePayload.h"

class PlugHolePayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(PlugHolePayload, XEntityClass)

public:
    enum : int32_t
    {
        kState_Idle = 1,
        kState_Falling = 2,
        kState_Draining = 3,
        kState_Finished = 4,
    };
    static constexpr uint32_t kOwnSize = 13;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kOwnSize;
    static constexpr uint32_t kNoLabel = ~0u;
    // A placed plug hole at rest is given this fall to start it.
    static constexpr float kStartFall = 0.05f;
    static constexpr float kLabelRaise = 10.0f;

    PlugHolePayload();
    ~PlugHolePayload() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void RegisterProperties() override;
    bool ApplyStory(StoryId Story) override;
    void UpdateAvatarData() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override { return S_OK; }
    void OnSettled() override;
    void Hook() override {}
    void EndLaunchGrace() override;
    void OnHardTimeOut() override;
    void OnEnterWater() override;

    void SetState(int32_t nState);
    // Shows the drains left above the plug hole; without a label it asks
    // for one (the world text may be full: it asks again next time).
    void UpdateLabel();

    int32_t GetPlugState() const { return m_Pd.m_State; }
    uint32_t GetDrainsLeft() const { return m_Pd.m_DrainsLeft; }
    int32_t GetDrainRequest() const { return m_Pd.m_DrainRequest; }
    bool IsSwirlOn() const { return m_Pd.m_SwirlOn != 0; }
    uint32_t GetLabel() const { return m_uLabel; }

private:
    void SwirlOff();
    void StopDrainSound();
    void DropRequest();
    void RemoveLabel();
    void StopEffect(int32_t& rId);
    void Pop();

    // The registered range: state to swirl flag.
    struct PlugData
    {
        int32_t m_State;
        uint32_t m_DrainsLeft;
        int32_t m_DrainRequest;
        uint8_t m_SwirlOn;
    } m_Pd;
    int32_t m_nSwirlEffect = -1;
    // The turn whose log last heard of a drain (presentation, not saved).
    uint32_t m_uDrainNotedTurn = ~0u;
    int32_t m_nGoldenSparkles = -1;
    uint32_t m_uLabel = kNoLabel;
    QorPtr<BaseSound> m_pDrainSound;
};
