// The climbing rope: the active grub shoots a grapple, hooks it to the
// landscape or an object, swings, reels in and out, lets go and shoots again
// while still in the air, and may chain another gadget while hanging.
//
// The rope is a chain of up to 48 small box bodies joined by physics links,
// the grapple (segment 0) hooked to the anchor body and the grub linked to
// the last segment; the swing is the physics' own, with the impulses the
// player steers. The gadget's files split by concern: this class and its
// states (ClimbingRopeGadget.cpp), the chain of bodies (ClimbingRopeChain),
// the swing (ClimbingRopeSwing) and the drawing and grub pose
// (ClimbingRopeDraw, with the ribbon's buffers in RopeRibbon).
//
// The tracked block m_Ld is the snapshot, written with zeroed padding. The
// segment handles are the owners of their bodies. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/Gadgets/RopeRibbon.h"
#include "grubs/framework/EquipFilter.h"

struct PhysicsInteraction;
class XCustomInstance;

class ClimbingRopeGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(ClimbingRopeGadget, XEntityClass)

public:
    static constexpr uint32_t kMaxSegments = 48;
    static constexpr uint32_t kGrappleSegmentIndex = 0;
    static constexpr uint32_t kFlightTime = 13000;
    static constexpr uint32_t kFail = 0x80004005u;

    enum eFlag : uint8_t
    {
        kAnchored = 0x01,
        kSnagged = 0x02,
        kPendulumAttached = 0x04,
        kDeployed = 0x08,
        kSwingInput = 0x10,
        kReleaseRequest = 0x20,
        kAutoHopped = 0x40,
        kFinishRequest = 0x80,
    };
    enum eState : int32_t
    {
        kState_Dead = 0,
        kState_Create,
        kState_Ready,
        kState_Extending,
        kState_Swinging,
        kState_Released,
        kState_Abandoned,
    };
    enum eInput : uint32_t
    {
        kIn_Fire = 0,
        kIn_AimUpDown = 1,
        kIn_WalkLeftRight = 2,
        kIn_EquipPanel = 3,
    };
    // The grub poser's poses the rope uses.
    static constexpr uint32_t kPose_Rope = 17;
    static constexpr uint32_t kPose_LetGo = 6;

    struct Data
    {
        uint8_t m_Flags;
        uint8_t m_Pad0[3];
        PropertyInput<5> m_Input;
        AvatarHandle m_Segments[kMaxSegments];
        AvatarHandle m_AnchorObj;
        AvatarHandle m_PendulumObj;
        AvatarHandle m_SpareObj;
        int32_t m_State;
        uint32_t m_uNumActive;
        uint32_t m_Timer;
        uint32_t m_TouchTime;
        float m_AnchorOffset[3];
        float m_FireDir[3];
        float m_SwingAngle;
        float m_PendulumVel[3];
        float m_BoostVel[3];
        uint32_t m_BoostTimer;
        float m_Origin[2];
        float m_AimDir[2];
        float m_HandOffset[2];
        float m_AimAngle;
        uint32_t m_SwingsLeft;
        uint8_t m_InfiniteSwings;
        uint8_t m_Pad1[3];
        int32_t m_ContactIndex;
        uint32_t m_SavedCategory;
    };

    static constexpr uint32_t kDataSize = 560;

    ClimbingRopeGadget();
    ~ClimbingRopeGadget() override;

    void Initialise() override;
    void Shutdown() override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    // For the computer player's trial shot: the base's block, the rope's
    // bodies (whose records the physics saves) and the rope's own block.
    void RegisterProperties() override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    // The grub's avatar configuration: both flags are false while anchored.
    void GetGadgetData(bool* pFlags) const;
    // Bit 0 of each rope body's gadget word follows kAnchored.
    void ConfigureAvatar();
    // A blow ("Shock-Damage" not 0) lets go of an anchored rope.
    bool OnStoryReceived(float fShockDamage, bool bHasShock);

    int32_t GetState() const { return m_Ld.m_State; }
    const Data& GetRopeData() const { return m_Ld; }
    PropertyInput<5>& GetRopeInput() { return m_Ld.m_Input; }
    EquipFilter& GetChainFilter() { return m_ChainFilter; }
    const RopeRibbon& GetRibbon() const { return m_Ribbon; }
    bool IsRibbonShown() const { return m_bRibbonShown; }

    // The chain (ClimbingRopeChain.cpp).
    void CreateSegments();
    void DestroySegments();
    uint32_t AddSegment();
    void RemoveSegment(uint32_t i);
    void RemoveLastSegment();
    void DetachGrapple();
    void SetPendulum(const AvatarHandle& Grub);
    void AttachPendulum(const AvatarHandle& Grub);
    void DetachPendulum();
    void ReleasePendulum();
    void ReleaseRope();
    void Fire(GadgetUpdate& rUpdate);
    void Extend(GadgetUpdate& rUpdate);
    void ProcessContacts();
    void AttachGrapple(uint32_t k, const PhysicsInteraction& rContact);
    void OnAnchored();

    // The swing (ClimbingRopeSwing.cpp).
    void Swing(GadgetUpdate& rUpdate);
    void ApplyInternalStiffness();
    void ApplySwingForce();
    void Reel(GadgetUpdate& rUpdate);
    uint32_t ReelIn();
    uint32_t ReelOut(GadgetUpdate& rUpdate);
    void ApplyGrubForces();
    void BounceBoost();
    void AirControl(GadgetUpdate& rUpdate);
    // The swing push's angle of the grub below the grapple, degrees.
    static float SwingTheta(float dx, float dy);

    // The drawing objects (ClimbingRopeRender.cpp): the geometry creator
    // "ClimbingRopeCreate" (registered at start-up) and the ribbon's shape
    // below an instance of "ClimbingRope"; built only where a graphical
    // resource manager runs.
    static constexpr const char* kRibbonLayer = "Main:3D";
    static HRESULT OnClimbingRopeCreate(XCustomInstance* pInstance);
    static int32_t StartCreator();
    static int32_t StopCreator();
    void CreateRopeGraphics();
    void ReleaseRopeGraphics();
    bool HasRopeGraphics() const { return m_pGraphics != nullptr; }

    // Drawing and pose (ClimbingRopeDraw.cpp).
    void UpdateRopeGraphics();
    void UpdateHookMesh();
    void UpdateGrubAndRopeMesh(GadgetUpdate& rUpdate);
    static float RopeAngle(int32_t Facing, float vx, float vy);

    // The states and the rest (ClimbingRopeGadget.cpp).
    void NextState(GadgetUpdate& rUpdate);
    void FinishRope(GadgetUpdate& rUpdate);

private:
    static bool OnRopeInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void UpdateOrigin(GadgetUpdate& rUpdate);
    void ReadySwings(bool bEquip);
    void ReadyStep(GadgetUpdate& rUpdate);
    void AimReRope(GadgetUpdate& rUpdate);
    void ReleaseStep(GadgetUpdate& rUpdate);
    void TakeChainSelection();
    void OpenEquipPanel();
    void CloseTally();
    bool IsHeld(uint32_t Input, uint8_t Bit) const;
    float ReadTweak(const char* pszKey) const { return ReadFloat(pszKey); }
    float RestDistance() const;
    uint32_t MaxLength() const;
    float GrubValue(const char* pszName, float fDefault = 0.0f) const;
    XVector2f SegmentPos(uint32_t i) const;
    XVector2f GrubPos() const;
    void PlaceSegment(uint32_t i, const XVector2f& p);
    void LinkSegments(uint32_t a, uint32_t b);
    void LinkPendulum();
    XVector2f HookPoint() const;
    void ZeroPadding();
    void PushRibbon();

    struct RopeGraphics;
    RopeGraphics* m_pGraphics = nullptr;
    Data m_Ld;
    EquipFilter m_ChainFilter;
    RopeRibbon m_Ribbon;
    bool m_bRibbonShown = false;
    HelperLink m_OwnLink{"ClimbingRopeGadget", kInputLink_Channel};
};

static_assert(sizeof(ClimbingRopeGadget::Data) == ClimbingRopeGadget::kDataSize, "the rope's tracked block");
