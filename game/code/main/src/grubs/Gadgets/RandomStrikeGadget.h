// The meteor shower: on fire up to 40 real meteors (payloads through the
// payload drop seam) rain from above the world, in three slices across its
// width and at random, one after another at random delays; meanwhile up to
// 20 decorative meteors arc across the background and splash into the
// water. Both draw from the logic random stream, so they run identically
// with and without graphics. When all have landed the gadget rearms or
// completes the use. Main thread.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "xbase/QorPtr.h"

class BaseMesh;
class BaseParticleEffect;

class RandomStrikeGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(RandomStrikeGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Ready = 0,
        kState_Raining,
        kState_RearmWait,
        kState_FinishWait,
        kState_Done,
    };
    enum eFakeState : uint32_t
    {
        kFake_Waiting = 0,
        kFake_Flying,
        kFake_Done,
    };
    static constexpr uint32_t kMaxMeteors = 40;
    static constexpr uint32_t kMaxFakeMeteors = 20;
    // The single-precision value next to -200: a round gravity above it is
    // weak, and sliced meteors are launched faster and steeper.
    static constexpr float kWeakGravity = -199.99998f;

    struct Data
    {
        uint32_t m_State;
        uint32_t m_NextLaunch;
        uint32_t m_NumMeteors;
        uint32_t m_NumLaunched;
        float m_Position[kMaxMeteors][3];
        float m_Velocity[kMaxMeteors][3];
        uint32_t m_Order[kMaxMeteors];
        uint32_t m_NumFake;
        uint32_t m_NextFakeLaunch;
        float m_FakeStart[kMaxFakeMeteors][3];
        float m_FakeTarget[kMaxFakeMeteors][3];
        float m_FakeCurrent[kMaxFakeMeteors][3];
        uint32_t m_FakeStartTime[kMaxFakeMeteors];
        uint32_t m_FakeState[kMaxFakeMeteors];
        uint32_t m_FakeOrder[kMaxFakeMeteors];
        int32_t m_CamReqId;
    };
    static_assert(sizeof(Data) == 2108, "the random strike's snapshot block");

    RandomStrikeGadget();
    ~RandomStrikeGadget() override;

    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Process(GadgetUpdate& rUpdate) override;
    virtual void NextState(uint32_t Time);

    const Data& GetOwnData() const { return m_Rs; }
    // Swaps of a launch order: a, then b drawn until it differs. Fewer
    // than two entries have nothing to swap and draw nothing.
    static void Shuffle(uint32_t* pOrder, uint32_t Count);

    BaseMesh* GetFakeMesh(uint32_t i) const { return i < kMaxFakeMeteors ? m_FakeMesh[i].Get() : nullptr; }
    BaseParticleEffect* GetFakeTrail(uint32_t i) const { return i < kMaxFakeMeteors ? m_FakeTrail[i].Get() : nullptr; }
    BaseSound* GetRumble() const { return m_RumbleSFX.Get(); }

private:
    void PrepareMeteors();
    void Launch(uint32_t Time);
    void SlicePosition(uint32_t Slice, float* pOut);
    void SliceVelocity(uint32_t Slice, float x, uint32_t Counter, float* pOut);
    void RandomPosition(float* pOut);
    void RandomVelocity(float x, float* pOut);
    void SetupFakeMeteors();
    void SetupFakeMeteor(uint32_t i);
    void RainMeteors(uint32_t Time);
    void DropMeteor(uint32_t Time);
    void UpdateFakeMeteor(uint32_t i, uint32_t Time);
    void StartTrails();
    void KillTrails();
    // Shows and resumes, or hides and suspends, a decorative meteor's mesh.
    void ShowFakeMesh(uint32_t i, bool bShow);
    void EndStrike(uint32_t Time);
    void FinishWait(uint32_t Time);
    void WithdrawCamera();
    void StopRumble();
    float WorldWidth() const;

    Data m_Rs = {};
    QorPtr<BaseMesh> m_FakeMesh[kMaxFakeMeteors];
    QorPtr<BaseParticleEffect> m_FakeTrail[kMaxFakeMeteors];
    QorPtr<BaseSound> m_RumbleSFX;
};
