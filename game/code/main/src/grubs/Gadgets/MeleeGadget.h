// The family base of the close-range weapons. The strike avatar, a small
// sensor circle in the physics world, follows the grub on its facing side;
// a fire press starts a launch delay, then the strike collects every avatar
// the circle overlaps, keeps grubs, valid targets and objects on the right
// side that this use has not struck yet, and delivers each an event story
// with the weapon's words and a push direction. A reset delay follows, then
// another ready phase while deployments are left, else the weapon finishes
// and completes. Members change the story, the push, the hit and miss
// reactions and what happens to a struck grub; some replace the strike.
//
// The tracked block (140 bytes) is written ahead of the base gadget's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/StrikeWorld.h"

class MeleeGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(MeleeGadget, XEntityClass)

public:
    enum eMeleeState : uint32_t
    {
        kMeleeState_Ready = 0,
        kMeleeState_Launching,
        kMeleeState_Resetting,
        kMeleeState_Finishing,
        kMeleeState_Done,
    };
    static constexpr uint32_t kMaxStruckTargets = 15;
    // The MeleeSensor categories the strike accepts, and the ones the
    // flame fist's ceiling test reads.
    enum : uint32_t
    {
        kCategory_Grub = 0,
        kCategory_ValidTarget = 1,
        kCategory_Landscape = 3,
        kCategory_CavernBorderT = 6,
        kCategory_Object = 7,
    };

    struct MeleeData
    {
        StrikeAvatar m_StrikeAvatar;
        StrikeAvatar m_StruckTargets[kMaxStruckTargets];
        uint32_t m_State = 0;
        uint32_t m_Timer = 0;
        uint8_t m_HitThisStrike = 0;
        uint8_t m_GrubStruck = 0;
        uint8_t m_Pad[2] = {0, 0};
    };
    static constexpr uint32_t kMeleeDataSize = 140;

    MeleeGadget();
    ~MeleeGadget() override;

    void Initialise() override;
    void Shutdown() override;
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    // The family's steps.
    virtual void UpdateReady(GadgetUpdate& rUpdate);
    virtual void UpdateLaunching(GadgetUpdate& rUpdate);
    virtual void UpdateResetting(GadgetUpdate& rUpdate);
    virtual void UpdateFinishing(GadgetUpdate& rUpdate);
    virtual void Trigger(GadgetUpdate& rUpdate);
    virtual void Strike(GadgetUpdate& rUpdate);
    virtual void StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY);
    virtual void Launch(GadgetUpdate& rUpdate);
    virtual void EndStrike(GadgetUpdate& rUpdate);
    virtual void GetPushDelta(const GadgetUpdate& rUpdate, float* pPush) {}
    // The story a strike delivers, holding one reference; ~0 for none.
    virtual uint32_t GetStrikeStory() { return ~0u; }
    virtual const char* GetStrikeAvatarAspects() const { return ReadText("StaticAspects"); }
    virtual void OnStrikeHit() {}
    virtual void OnStrikeMissed() {}
    virtual void OnGrubStruck(float fContactX, float fContactY, StrikeAvatar Grub) {}
    virtual void PlaceStrikeAvatar(const GadgetUpdate& rUpdate, float fGrubX, float fGrubY);

    // A non-owning reference to the strike avatar.
    StrikeAvatar GetStrikeAvatarHandle() const { return StrikeWorld::Reference(m_Md.m_StrikeAvatar); }
    const MeleeData& GetMeleeData() const { return m_Md; }
    uint32_t GetState() const { return m_Md.m_State; }
    uint32_t GetTimer() const { return m_Md.m_Timer; }

    // The owner grub's avatar as a physics reference.
    StrikeAvatar GetOwnerAvatar() const { return OwnerAvatarOf(*this); }
    static StrikeAvatar OwnerAvatarOf(const BaseGadget& rGadget);
    // The source story followed by the words; one reference held.
    uint32_t MakeStory(const char* pszWords) const { return MakeStoryOn(m_Ld.m_SourceStory, pszWords); }
    static uint32_t MakeStoryOn(uint32_t Base, const char* pszWords);
    // Opens the story, adds the four strike values, closes it into a new
    // story, delivers that to the target and releases it.
    static void DeliverStrike(const StrikeAvatar& Target, uint32_t Story, float fShockRange, float fPushRange,
                              float fPushX, float fPushY);
    // The seven movement permissions (second to eighth flags) cleared.
    static void ClearMovement(GadgetUpdate& rUpdate);
    // Sine and cosine of the aim angle of the gadget's aim helper.
    void AimSinCos(int32_t Facing, float* pSin, float* pCos) const;
    // Outside the simulation: the reticle from the grub along (sin a, cos a).
    void PlaceAimReticle(int32_t Facing) const;
    // Outside the simulation: the reticle and the power bar hidden.
    static void HideReticleAndPower();
    // Facing 0 is left, 1 right, any other neither: -1, +1 or 0.
    static float FacingSign(int32_t Facing) { return Facing == 0 ? -1.0f : (Facing == 1 ? 1.0f : 0.0f); }

protected:
    // Stores the target in the struck list; false when it is already there
    // or every slot holds another live target.
    bool AddStruckTarget(const StrikeAvatar& Target);
    void ClearStruckTargets();

    MeleeData m_Md;
};

static_assert(sizeof(MeleeGadget::MeleeData) == MeleeGadget::kMeleeDataSize, "the melee block");
static_assert(offsetof(MeleeGadget::MeleeData, m_State) == 128, "the melee block's layout");

// Presentation runs outside the computer player's simulation only.
bool MeleePresenting();
