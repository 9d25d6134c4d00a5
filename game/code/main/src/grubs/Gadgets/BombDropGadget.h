// The targeted air strike: the player places a target, sets the drop angle
// and confirms; a line of payloads falls so that the first strikes the
// target after "TimeToImpact". With "DroppedByPlane" an aeroplane flies in
// over the world, releases each payload as it passes its release point and
// flies out; without it the payloads appear one per step. Afterwards the
// gadget rearms or completes the use. The crate strike derives from it.
// Main thread; the drops go through the payload drop seam.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetTargetCallback.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "xbase/QorPtr.h"

class BaseMesh;
struct PayloadDrop;

class BombDropGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(BombDropGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Start = 0,
        kState_Targeting,
        kState_PlaneArriving,
        kState_Dropping,
        kState_PlaneLeaving,
        kState_Resetting,
        kState_Idle,
    };
    static constexpr int32_t kInvalidActivityHandle = -1;
    // How far back the release search walks the flight time before it
    // gives up and drops from straight above the target.
    static constexpr float kReleaseSearchLimit = 60.0f;
    static constexpr float kReleaseSearchStep = 0.025f;

    struct Data
    {
        uint32_t m_State;
        uint32_t m_Time;
        uint32_t m_NumDropped;
        float m_ReleaseX, m_ReleaseY;
        uint8_t m_ForceTargetPositionValid;
        uint8_t m_DroppedByPlane;
        uint8_t m_Pad0[2];
        float m_PlaneTimer;
        int32_t m_ActivityHandle;
        uint8_t m_StartTrail;
        uint8_t m_Pad1[3];
    };
    static_assert(sizeof(Data) == 36, "the bomb drop's snapshot block");

    using TargetCallback = GadgetTargetCallback<BombDropGadget>;

    // What the release search needs, read from the tweaks and the world.
    struct ReleaseInput
    {
        float m_TargetX, m_TargetY;
        float m_WorldHeight;
        float m_TimeToImpact;
        uint32_t m_NumBombs;
        bool m_bPlane;
        float m_PlaneOffset;
        float m_BombGapX;
        float m_Gravity;
        float m_InitialSpeed;
        uint32_t m_Direction;
    };
    // The release point of the first payload. The search walks the flight
    // time back from "TimeToImpact" until the backward path rises above the
    // release altitude; when it has not within 60 s (gravity pointing up,
    // a drop angle at or beyond ±90) the point lies straight above the target.
    static void FindReleasePoint(const ReleaseInput& rIn, float fAngle, float* pX, float* pY);
    // The launch velocity of the drop angle (degrees): any direction other
    // than 0 counts as 1.
    static void LaunchVelocity(float fAngle, float fSpeed, uint32_t Direction, float* pVx, float* pVy);

    BombDropGadget();
    ~BombDropGadget() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnAllPayloadsFinished() override;
    void StartDeploymentSound() override;
    void StopDeploymentSound() override;

    void CalculateReleasePoint(float fAngle, float* pX, float* pY);
    virtual bool IsValidTarget(float x, float y);
    void SetState(uint32_t State) { m_Bd.m_State = State; }
    virtual void PrepareDrop(PayloadDrop& rDrop, GadgetUpdate& rUpdate) {}
    virtual void BeginStrike(uint32_t Time);

    const Data& GetOwnData() const { return m_Bd; }
    BaseMesh* GetPlane() const { return m_Plane.Get(); }
    BaseSound* GetWhistle() const { return m_pWhistleSFX.Get(); }
    float GetPlaneX() const;

protected:
    uint32_t GetDirection() const;
    bool DropBombs(GadgetUpdate& rUpdate);

private:
    void Targeting(GadgetUpdate& rUpdate);
    void StartPlane(uint32_t Time);
    void StartPlaneExit(uint32_t Time);
    bool MovePlane(uint32_t Time);
    void HidePlane();
    void BeginDrop();
    void FinishDeployment(uint32_t Time);
    void EndActivity();
    void DestroyTrail();
    float PlayAnimLength(const char* pszAnim);

    Data m_Bd = {};
    QorPtr<BaseMesh> m_Plane;
    // The falling whistle, played with the deployment sound.
    QorPtr<BaseSound> m_pWhistleSFX;
    int32_t m_TrailEffectId = -1;
    TargetCallback m_TargetCallback{this};
};
