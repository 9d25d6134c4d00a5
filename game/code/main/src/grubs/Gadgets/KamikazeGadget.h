// The kamikaze: the grub itself flies in a straight line along the aim for
// "ShotTimer" milliseconds at "ShotPower", tunnelling through destructible
// land, pushing and shocking what it meets ahead of it, and explodes at the
// end with the story "Payload KamikazeRound"; the grub dies in the blast
// (the record's kill request). A sensor avatar travels with it.
//
// The tracked block (160 bytes) is written ahead of the base gadget's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/StrikeWorld.h"

class KamikazeGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(KamikazeGadget, XEntityClass)

public:
    enum eKamikazeState : uint32_t
    {
        kKamikaze_Aiming = 0,
        kKamikaze_Flying = 1,
        kKamikaze_BlastWait = 2,
        kKamikaze_Done = 3,
    };
    static constexpr uint32_t kMaxHits = 15;
    struct KamikazeData
    {
        StrikeAvatar m_Sensor;
        StrikeAvatar m_Hit[kMaxHits];
        uint32_t m_State = kKamikaze_Aiming;
        float m_Angle = 0.0f;
        float m_Speed = 0.0f;
        uint32_t m_EndTime = 0;
        float m_Position[2] = {0.0f, 0.0f};
        float m_Start[2] = {0.0f, 0.0f};
    };
    static constexpr uint32_t kKamikazeDataSize = 160;

    KamikazeGadget();
    ~KamikazeGadget() override;

    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    const KamikazeData& GetKamikazeData() const { return m_Kd; }
    // The sensor's radius for the flight angle.
    float SensorRadius() const;

private:
    StrikeAvatar GetOwnerAvatar() const;
    void Launch(GadgetUpdate& rUpdate);
    void FlyStep(GadgetUpdate& rUpdate);
    void Tunnel(GadgetUpdate& rUpdate);
    void Strike();
    void FinishFlight(GadgetUpdate& rUpdate);
    void Explode();
    void StopEffect(int32_t& rId);

    KamikazeData m_Kd;
    QorPtr<BaseSound> m_pReleaseSound;
    int32_t m_BlastEffectId = -1;
    int32_t m_TrailEffectId = -1;
};

static_assert(sizeof(KamikazeGadget::KamikazeData) == KamikazeGadget::kKamikazeDataSize, "the kamikaze's block");
static_assert(offsetof(KamikazeGadget::KamikazeData, m_State) == 128, "the kamikaze's block layout");
