// Calls a lightning bolt down on a point the player picks with the target
// cursor. A vertical ray from high above the point finds where the bolt
// lands (the land, or a body that catches it on the way down), a sensor
// circle of "StrikeRadius" is put there, and two seconds later everything
// it overlaps is struck: payloads go off, physical objects lose
// "DamageToPhysicsObjects" health, bodies in range are shocked and pushed
// and a fallen ally's gravestone is given the bolt's story. The gadget then
// winds down through fixed waits and ends the turn.
//
// The tracked block (32 bytes) is written ahead of the base gadget's; its
// waits are absolute game times, so a snapshot resumes them unchanged.
// Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetTargetCallback.h"
#include "grubs/Gadgets/StrikeWorld.h"

class BaseParticleEffect;

class LightningStrikeGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(LightningStrikeGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Ready = 0,
        kState_Targeting,
        kState_BoltComing,
        kState_AfterStrike,
        kState_WindDown,
        kState_Finishing,
        kState_Done,
    };
    // The waits after confirmation, in milliseconds.
    static constexpr uint32_t kBoltDelay = 2000;
    static constexpr uint32_t kAfterStrikeWait = 10;
    static constexpr uint32_t kWindDownWait = 500;
    static constexpr uint32_t kFinishWait = 750;
    // The ray's categories (under the location explorer): the land it
    // stops on and the bodies that catch the bolt.
    static constexpr uint32_t kLandMask = 4;
    static constexpr uint32_t kCatchMask = 2048;
    // The sensor's categories for what it overlaps.
    enum eTarget : uint32_t
    {
        kTarget_Payload = 0,
        kTarget_Object = 1,
        kTarget_Grub = 2,
        kTarget_InRange = 3,
    };
    // What a remembered grub must not overlap to be given the story.
    static constexpr uint32_t kGrubClearMask = 19443;

    struct Data
    {
        StrikeAvatar m_Sensor;
        uint32_t m_State;
        uint32_t m_Timer;
        int32_t m_ActivityHandle;
        float m_StrikeX, m_StrikeY;
        uint8_t m_StartFire;
        uint8_t m_BoltCaught;
        uint8_t m_Pad[2];
    };
    static constexpr uint32_t kOwnDataSize = 32;

    using TargetCallback = GadgetTargetCallback<LightningStrikeGadget>;

    LightningStrikeGadget();
    ~LightningStrikeGadget() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kOwnDataSize + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    // A computer-played team may strike anywhere; a human team needs a
    // 4 x 4 clear rectangle around the point.
    virtual bool IsValidTarget(float x, float y);
    virtual void NextState();

    // Where a bolt aimed at the point lands, and whether a body caught it.
    static void FindStrikePoint(float x, float y, float* pX, float* pY, bool* pbCaught);

    const Data& GetOwnData() const { return m_Ls; }
    BaseParticleEffect* GetFireEffect() const { return m_pFireFX.Get(); }
    BaseParticleEffect* GetExplosionEffect() const { return m_pExplosionFX.Get(); }

private:
    void Fire();
    void PlaceStrike();
    void StrikeWait();
    void Strike();
    void Finish();
    void EndActivity();

    Data m_Ls = {};
    QorPtr<BaseParticleEffect> m_pExplosionFX;
    QorPtr<BaseParticleEffect> m_pFireFX;
    QorPtr<BaseSound> m_pStrikeSound;
    TargetCallback m_TargetCallback{this};
};

static_assert(sizeof(LightningStrikeGadget::Data) == LightningStrikeGadget::kOwnDataSize, "the lightning's block");
static_assert(offsetof(LightningStrikeGadget::Data, m_StrikeX) == 20, "the lightning's block layout");
