// Calls in a helicopter whose soldier throws one grenade at a point. The
// chopper fades in over the target area and follows the point the player
// steers while the cursor drifts around it in a drunken wobble; the soldier
// sways and swings while the player aims; on confirmation the game slows
// down, the soldier throws and the grenade flies on an arc to the confirmed
// point and explodes there. The gadget then waits, fades the chopper out
// and rearms or ends the turn.
//
// The slow motion is the application's time scale: every path that leaves
// it (the end wait, the reset wait, an abort, unequipping) puts 1.0 back,
// so no way out of the gadget leaves the whole game slowed down.
//
// The tracked block is written ahead of the base gadget's; the soldier's
// four animation channels live in it and are posed on the soldier mesh,
// so a snapshot resumes the animation where it was. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/Gadgets/GadgetTargetCallback.h"

class BaseMesh;

class BomberBirdGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(BomberBirdGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Ready = 0,
        kState_FadingIn,
        kState_GettingReady,
        kState_Aiming,
        kState_Throwing,
        kState_Flying,
        kState_Exploding,
        kState_ResetWait,
        kState_EndWait,
        kState_Done,
    };
    enum eClip : uint32_t
    {
        kClip_Idle = 0,
        kClip_Swing,
        kClip_Fire,
        kClip_Start,
        kClip_None,
    };
    enum eInput : uint32_t
    {
        kInput_Fire = 0,
        kInput_EquipPanel = 2,
    };
    static constexpr uint32_t kChannels = 4;
    // Where the chopper may be.
    static constexpr float kMinX = -10.0f, kMaxX = 1000.0f;
    static constexpr float kMinY = 65.0f, kMaxY = 390.0f;
    static constexpr float kUnset = -999.9f;

    struct Data
    {
        uint32_t m_State;
        PropertyInput<3> m_Input;
        uint32_t m_EndTime;
        uint32_t m_ThrowTime;
        float m_GrenadeStart[3];
        float m_GrenadeTarget[3];
        float m_ChopperPos[3];
        float m_Offset[3];
        float m_LastWanted[2];
        uint32_t m_Clip[kChannels];
        float m_Time[kChannels];
        float m_Speed[kChannels];
        float m_Length[kChannels];
        uint32_t m_Mode[kChannels];
        uint32_t m_Direction[kChannels];
        uint8_t m_Playing[kChannels];
        int32_t m_BaseAnim;
        uint32_t m_LastAnimTime;
        float m_Fade;
        int32_t m_FadeParam;
        int32_t m_ActivityHandle;
        int32_t m_CamZoomReqId;
        int32_t m_CamTypeReqId;
        float m_ChopperDepth;
        uint32_t m_LastGraphicalTime;
    };
    static constexpr uint32_t kOwnDataSize = 224;

    using TargetCallback = GadgetTargetCallback<BomberBirdGadget>;

    BomberBirdGadget();
    ~BomberBirdGadget() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kOwnDataSize + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void Unequip() override;
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    virtual bool IsValidTarget(float x, float y) { return true; }
    virtual void NextState();

    // Moves the chopper toward the aim point by the factor (0: the factor
    // that falls with the height still to go).
    void Follow(float k);
    // The speed-dependent factor for a height difference still to go.
    static float FollowFactor(float fDeltaY);
    void Abort();

    const Data& GetOwnData() const { return m_Bb; }
    PropertyInput<3>& GetOwnInput() { return m_Bb.m_Input; }
    BaseMesh* GetSoldier() const { return m_pSoldier.Get(); }
    BaseMesh* GetGrenade() const { return m_pGrenade.Get(); }

private:
    static bool OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void ResetChannels();
    void PlayChannel(uint32_t Clip, uint32_t Channel, float fSpeed, uint32_t Mode, float fTime, uint32_t Direction);
    int32_t ClipIndex(uint32_t Clip);
    void Pose(uint32_t Clip, float fTime, float fWeight);
    void PlaceSoldier();
    void ShowPieces(bool bShow);
    void WithdrawCameras();
    void EndActivity();
    void BeginActivity();
    void FadeOut();
    void SetFade(float fFade);
    void RestoreTimeScale();
    void ChopperArrived();
    void DrunkSetup();
    void Aim(uint32_t Time);
    void Throw(uint32_t Time);
    void Flight(uint32_t Time);
    void Explode();
    void ResetWait(uint32_t Time);
    void EndWait(uint32_t Time);
    void Sway();
    void KillTrail();

    Data m_Bb;
    QorPtr<BaseMesh> m_pGrenade, m_pBelt, m_pHandle, m_pHelmet, m_pSoldier;
    QorPtr<BaseSound> m_pChopperSound;
    int32_t m_TrailEffectId = -1;
    HelperLink m_Link{"BomberBirdGadget", BaseGadget::kInputLink_Channel};
    uint32_t m_OwnLinkId = 0;
    TargetCallback m_TargetCallback{this};
};

static_assert(sizeof(BomberBirdGadget::Data) == BomberBirdGadget::kOwnDataSize, "the BomberBird's block");
static_assert(offsetof(BomberBirdGadget::Data, m_Clip) == 88, "the BomberBird's block layout");
