// The walking animals' common base: one walking machine every animal kind
// shares. A step along the ground climbs small steps and follows slopes
// (the avatar is placed, not pushed: places are tried with the location
// explorer and the landscape's rays), a wall is hopped when the hurdle ray
// is clear and turned from otherwise (with a lock-out), a cliff edge is
// treated as a wall unless the animal may neither jump nor turn; landing
// stops the animal; a fuse counts down a step at a time and blows it up;
// water sinks it. Each kind owns a small state machine over these blocks
// and differs from the others mostly in its tweak data.
//
// The animal's 40 bytes follow the base's block in the snapshot (189) and
// are registered with the base's property ranges; each kind names its own
// block (and its input link) once, and the animal saves, loads and
// registers it after its own and holds the link while it is in play.
// While the computer player simulates, the walking itself runs unchanged
// (it is part of the outcome) but nothing is shown or heard.
#pragma once

#include <cstddef>
#include <cstdint>

#include <cstring>
#include <type_traits>

#include "grubs/Gadgets/UtilityGadgetInput.h"
#include "grubs/Payloads/AnimalInputLink.h"
#include "grubs/Payloads/BasePayload.h"
#include "xbase/XString.h"
#include "xmath/XVector2.h"

class AnimalPayload : public BasePayload
{
    QOR_DECLARE_TASK_CLASS(AnimalPayload, XEntityClass)

public:
    enum : uint8_t
    {
        kAnimalFlag_Sinking = 0x01,
        kAnimalFlag_Landed = 0x02,
    };
    static constexpr uint32_t kNoFuse = 0xFFFFFFFFu;
    // Categories of the location explorer that stop an animal: all but
    // crates (9), triggers (12) and crate-less triggers (13).
    static constexpr uint32_t kAnimalMoveMask = 0x4DFF;
    // The location explorer's landscape category alone.
    static constexpr uint32_t kLandscapeMask = 1u << 2;
    // Back within this of where it jumped from, a blocked animal turns.
    static constexpr float kJumpOriginRadius = 5.0f;
    // The fuse shows its warning from this many seconds down.
    static constexpr uint32_t kWarningSeconds = 5;
    static constexpr float kFuseRaise = 10.0f;

    struct AnimalData
    {
        uint8_t m_Flags;
        uint8_t m_Pad[3];
        uint32_t m_Fuse;
        uint32_t m_InitialFuse;
        uint32_t m_Reserved0;
        uint32_t m_TurnLockOut;
        uint32_t m_Reserved1;
        uint32_t m_Reserved2;
        float m_JumpOrigin[2];
        uint32_t m_NextDustTime;
    };
    static constexpr uint32_t kAnimalDataSize = 40;
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + kAnimalDataSize;

    AnimalPayload();

    void Initialise() override;
    void Shutdown() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetDataSize() override { return kSnapshotSize + m_uKindSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void RegisterProperties() override;
    void GetGadgetStatus(PayloadGadgetStatus& rStatus) override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void Explode() override;
    void UpdateOrientation() override;
    void OnContact(const PhysicsInteraction& rContact) override;
    void OnEnterWater() override;
    void OnEnterCloud() override { StartSinking(); }

    // The walking machine, in the order the kinds override it.
    virtual void UpdateDust(uint32_t uTime);
    virtual void EmitDust();
    virtual float GetHeading() { return 0.0f; }
    virtual void AttachTrailEffect();
    virtual void StopTrailEffect();
    virtual void PlayBlastEffect();
    virtual void StartSinking();
    virtual void UpdateBehaviour(uint32_t uTime) {}
    virtual void UpdateWalk(uint32_t uTime);
    virtual void UpdateAirborne(uint32_t uTime);
    virtual void ExplodeAndRemove();
    virtual void CountDownFuse();
    virtual void Jump();
    virtual void Land();
    virtual void StartWalking();
    virtual void TurnAround();
    virtual float GetMotionValue() { return 0.0f; }
    virtual void IsHurdleClear(float dx, float fLowHeight, float fHeight, bool& rbClear);

    // One walking step of dx: the lowest free place above a blocked one
    // within the step heights (found), and whether the animal moved there.
    void StepAlongGround(float dx, float fStepDown, float fStepUp, bool& rbFound, bool& rbMoved);
    void RestartFuse() { m_Ad.m_Fuse = m_Ad.m_InitialFuse; }
    // A sinking animal drifts down until the barrier takes it: its
    // delayed sunk clip never comes, as the water sets the fuse back to
    // none every step below the line.
    void UpdateSunk(uint32_t uTime) {}

    bool IsLanded() const { return (m_Ad.m_Flags & kAnimalFlag_Landed) != 0; }
    bool IsSinking() const { return (m_Ad.m_Flags & kAnimalFlag_Sinking) != 0; }
    uint32_t GetFuse() const { return m_Ad.m_Fuse; }
    uint32_t GetTurnLockOut() const { return m_Ad.m_TurnLockOut; }
    XVector2f GetJumpOrigin() const { return {m_Ad.m_JumpOrigin[0], m_Ad.m_JumpOrigin[1]}; }
    const AnimalData& GetAnimalData() const { return m_Ad; }
    int32_t GetTrailEffect() const { return m_nTrailEffect; }

protected:
    // +1 right, -1 left, 0 neither.
    float FacingSign() const { return GetFacing() == 0 ? -1.0f : (GetFacing() == 1 ? 1.0f : 0.0f); }
    // Whether the avatar fits at the point (the location explorer finds
    // nothing of the move mask there).
    bool IsPlaceFree(float x, float y);
    // A landscape-only ray: the hit fraction, or 0 and below for none.
    float LandRay(const XVector2f& vFrom, const XVector2f& vTo);
    // Puts the avatar at the point, turned to the ground's slope below it.
    void SettleAt(const XVector2f& v);
    void PlaceAvatar(const XVector2f& v);
    void ShowFuse(bool bShow);
    void SetLanded(bool b)
    {
        if (b)
            m_Ad.m_Flags |= kAnimalFlag_Landed;
        else
            m_Ad.m_Flags &= uint8_t(~kAnimalFlag_Landed);
    }
    // Sounds, outside the computer player's simulation only: a one-shot at
    // the animal, and a loop started (when it does not play) or stopped.
    void PlayAtAnimal(const char* pszEvent);
    void StartLoop(BaseSound* pLoop);
    void StopLoop(BaseSound* pLoop);
    // Whether the mesh plays the clip the tweak names (false without one).
    bool IsClipPlaying(const char* pszKey);
    // A heading turned by delta, kept within [-pi, pi].
    static void TurnHeading(float& rHeading, float fDelta);
    // Holds the "TurnAnim" clip at that fraction of its length (a steered
    // animal's turn shows as a still pose), when the mesh has the clip.
    void SetTurnClip(float fPhase);
    // The kind's own block follows the animal's in the snapshot, its input
    // record's padding (and a pad array's) zeroed first. The link, if any,
    // is defined as the animal is made and attached while it is in play.
    template <class TData>
    void SetKindBlock(TData& rData, AnimalInputLink* pLink)
    {
        static_assert(std::is_standard_layout_v<TData>, "a kind's block is copied as bytes");
        m_pKind = &rData;
        m_uKindSize = sizeof(TData);
        m_pLink = pLink;
        m_pfnTidyKind = [](void* pBlock) {
            TData& rBlock = *static_cast<TData*>(pBlock);
            if constexpr (requires { rBlock.m_Input; })
                ZeroInputPadding(rBlock.m_Input);
            if constexpr (requires { rBlock.m_Pad; })
                std::memset(rBlock.m_Pad, 0, sizeof(rBlock.m_Pad));
        };
    }

    AnimalData m_Ad;
    XString m_WalkAnim;
    int32_t m_nTrailEffect = -1;
    // The lean of the ground it last settled on (radians), shown by the mesh
    // only: presentation, not saved.
    float m_fGroundTilt = 0.0f;

private:
    // The walk's tweaks, which every walking step needs: read from the entry
    // when it is set (activation, a load), not through a named look-up each
    // step. Data, not state: never saved.
    struct WalkTweaks
    {
        float fStepUp = 0.0f, fStepDown = 0.0f, fHurdle = 0.0f, fWalkSpeed = 0.0f;
        float fScaleOnX = 0.0f, fJumpRayScale = 0.0f;
        bool bCanJump = false, bCanTurn = false;
    };
    void ReadWalkTweaks();
    WalkTweaks m_Walk;

    void* m_pKind = nullptr;
    uint32_t m_uKindSize = 0;
    void (*m_pfnTidyKind)(void*) = nullptr;
    AnimalInputLink* m_pLink = nullptr;
};

static_assert(sizeof(AnimalPayload::AnimalData) == AnimalPayload::kAnimalDataSize, "the animal's own block");
static_assert(offsetof(AnimalPayload::AnimalData, m_Fuse) == 4 &&
                  offsetof(AnimalPayload::AnimalData, m_JumpOrigin) == 28 &&
                  offsetof(AnimalPayload::AnimalData, m_NextDustTime) == 36,
              "the animal's snapshot layout");
