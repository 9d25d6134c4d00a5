// The puppet behind every visible grub: the grub mesh of its class with an
// electrocuted twin, up to four attachments on named locators, the face
// rig's pose clips found by name, and eight animation slots that the poser
// advances itself in the logical step. On top of the slots the grub blinks,
// looks at a focus, points at a gesture target, pulls faces, plays acting
// clips, wears a temporary head and shows damage on its skin, all driven by
// its actor properties.
//
// Everything the logic decides lives in one 480-byte pose state: the
// logical step (UpdatePose) is the only writer, and the graphical frame
// (CatchUpPose) only writes the mesh poses from the state reached. So a
// snapshot, a replay or a different frame rate shows the same grub doing
// the same thing.
//
// Meshes are made through the mesh entity's view factory (the engine's
// resource manager, or a test's stand-in).
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Grubs/ActorProperties.h"
#include "grubs/Grubs/AnimSlot.h"
#include "grubs/framework/BaseEntity.h"
#include "xbase/XString.h"

class MeshView;
class XUniformFloat;
class XUniformVector4f;

enum eGrubAttachment : uint32_t
{
    kGrubAttachment_Head = 0,
    kGrubAttachment_Eyes = 1,
    kGrubAttachment_Mouth = 2,
    kGrubAttachment_Trinket = 3,
    kGrubAttachment_Num = 4,
};

// Where attachment resource files are loaded and released. The default goes
// to the graphical resource manager; tests count the calls.
class GrubResourceLoader
{
public:
    virtual ~GrubResourceLoader() = default;
    virtual HRESULT Load(const char* pszFolder, const char* pszName);
    virtual HRESULT Release(const char* pszName);
};

class GrubPoserCore : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(GrubPoserCore, XEntityClass)

public:
    static constexpr uint32_t kNumSlots = 8;
    static constexpr uint32_t kPoseStateSize = 480;
    static constexpr uint32_t kSnapshotSize = kPoseStateSize + 1;
    static constexpr uint32_t kMaxCatchUp = 10;
    static constexpr float kStepSeconds = 0.033f;
    // The layers of attachments and of the electrocuted mesh when the
    // caller's are not used.
    static constexpr const char* kAttachmentLayers = "MainBack:Accessories,ForegroundShadow:Shadow";
    static constexpr const char* kElectrocutedLayers = "MainBack:BackgroundSnow,BackgroundShadow:Shadow";

    // The pose clips found by name; a name the mesh lacks gives clip 0.
    enum ePoseClip : uint32_t
    {
        kClip_HeadRotX,
        kClip_HeadRotY,
        kClip_EyesUD,
        kClip_EyesLR,
        kClip_LeftArmRotY,
        kClip_LeftArmRotX,
        kClip_RightArmRotY,
        kClip_RightArmRotX,
        kClip_PoseBlend,
        kClip_EmoteBlend,
        kClip_Base,
        kClip_Teeth,
        kClip_Blink,
        kClip_Abductee,
        kClip_A,
        kClip_Cons,
        kClip_EI,
        kClip_FV,
        kClip_L,
        kClip_MBP,
        kClip_O,
        kClip_QUW,
        kClip_NoEyebrows,
        kNumPoseClips,
    };
    static const char* GetPoseClipName(uint32_t uClip);

    // The slots the face keeps in use (indices of SlotUse).
    enum eSlotUse : uint32_t
    {
        kUse_Acting,
        kUse_PrevActing,
        kUse_PoseBlend,
        kUse_EmoteBlend,
        kUse_Emote,
        kUse_Mouth,
        kUse_PrevEmote,
        kUse_PrevMouth,
        kNumUses,
    };

    // Bits of PoseState::Bits.
    static constexpr uint16_t kBit_BlinkEnabled = 0x1;
    static constexpr uint16_t kBit_BlinkRequest = 0x2;
    static constexpr uint16_t kBit_HoldActing = 0x4;
    static constexpr uint16_t kBit_FocusChanged = 0x8;
    static constexpr uint16_t kBit_PoseMixPending = 0x10;

    // The simulated state: what snapshots copy.
    struct PoseState
    {
        AnimSlot Slots[kNumSlots];
        int8_t SlotUse[kNumUses]; // slot index or -1
        uint32_t FocusHandle;     // the clear handle: none
        uint32_t GestureHandle;
        int16_t BlinkCountdown;
        int16_t BlinkMin;
        int16_t BlinkMax;
        uint16_t Bits;
        float HeadRange;
        float EyeRange;
        float CoyTurn;
        float ZoneNow;
        float ZonePrev;
        float PoseBlendTime;
        float ActingFadeOut;
        float HeadYaw; // radians
        float HeadPitch;
        float EyeLR;
        float EyeUD;
        float LookDir[3];
        float ArmFrom[4]; // arm angles at the start of the running pose blend
        float ArmTo[4];   // arm angles towards the gesture target
        float Relax[2];   // left and right arm
        float MouthOpen;
        uint32_t UpdateCount;
        uint32_t Reserved; // zero
        float EmoteNow[3];
        float EmotePrev[3];
        float PoseMix; // the blend value remembered when a pose blend starts
        ActorProperties Props;
    };
    static_assert(sizeof(PoseState) == kPoseStateSize, "the grub's pose state");

    GrubPoserCore();
    ~GrubPoserCore() override;

    // Snapshots: the pose state, then the suspended flag.
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;

    // Meshes and attachments.
    HRESULT CreateMesh(const char* pszGrubClassGID, const char* pszLayers, bool bElectrocutedUsesLayers);
    HRESULT PutOnAttachment(const char* pszName, const char* pszShortName, bool bAllowDefault);
    // The layers attachments put on from now are made on: the accessory
    // layer (kAttachmentLayers) until a poser names its own; null for that.
    void SetAttachmentLayers(const char* pszLayers) { m_AttachmentLayers = pszLayers ? pszLayers : kAttachmentLayers; }
    const XString& GetAttachmentLayers() const { return m_AttachmentLayers; }
    void RemoveAttachment(uint32_t eAttachment);
    MeshView* GetAttachment(uint32_t eAttachment) const;
    XString GetAttachmentName(uint32_t eAttachment) const;
    MeshView* GetMesh() const { return m_pMesh.get(); }
    MeshView* GetElectrocutedMesh() const { return m_pElectrocuted.get(); }
    MeshView* GetTempHead() const { return m_pTempHead.get(); }
    const XString& GetGrubClassGID() const { return m_GrubClassGID; }
    uint32_t GetPoseClip(uint32_t uClip) const { return m_auPoseClips[uClip]; }

    // Slots; every operation ignores slot -1.
    int32_t PlaySlotAnim(uint32_t uClip, float fDurationFactor, bool bLoop, float fWeight, const char* pszLabel);
    void StopSlot(int32_t nSlot);
    void ReapplySlot(int32_t nSlot);
    void SetSlotWeight(int32_t nSlot, float fWeight);
    bool IsSlotFinished(int32_t nSlot) const;
    float GetSlotTimeLeft(int32_t nSlot) const;
    // Every grub every step, mostly over free slots: inline and unrolled.
    void AdvanceSlots()
    {
#pragma GCC unroll 8
        for (AnimSlot& slot : m_State.Slots)
            slot.Advance(kStepSeconds);
    }
    const AnimSlot& GetSlot(uint32_t uSlot) const { return m_State.Slots[uSlot % kNumSlots]; }
    const char* GetSlotLabel(uint32_t uSlot) const { return m_apszSlotLabels[uSlot % kNumSlots]; }

    void ResetState();
    virtual void FindPoseClips();
    virtual void ResetPose();
    void SetMorphWeights(const float afWeights[4]);
    // The team's colour (red, green, blue, alpha bytes) on the part of the
    // grub every class wears in it, the body shader's "TeamcolourColor";
    // false when the mesh has no such parameter.
    bool SetTeamColour(const uint8_t aRgba[4]);
    void ClearPoses();

    // Face, gaze and acting.
    void UpdatePose();
    // Returns the number of logical updates the frame covered (at most 10).
    uint32_t CatchUpPose();
    void ShowEyebrows(bool bShow);
    void PlayEmote(const char* pszName);
    void PlayActingAnim(const char* pszName);
    void StartPoseBlend(float fTime);
    void UpdateTempHead();
    void SetDamageShading(int32_t nHealth, bool bPoisoned, bool bForce);
    void LookAtPoint(float x, float y, float z);
    void StopActing();
    // The owner places the grub: the mesh's origin and its heading (radians
    // about the up axis). Not part of the pose state: the owner keeps them.
    void SetPlacement(float x, float y, float z, float fHeading)
    {
        m_afPosition[0] = x;
        m_afPosition[1] = y;
        m_afPosition[2] = z;
        // Owners place their grub every step, mostly at the same heading.
        if (fHeading != m_fHeading)
            SetHeading(fHeading);
    }
    // The blink the face asks for (cleared by the read).
    bool TakeBlinkRequest();

    const PoseState& GetPoseState() const { return m_State; }
    ActorProperties& GetProperties() { return m_State.Props; }
    const ActorProperties& GetProperties() const { return m_State.Props; }
    float GetEyeLevel() const { return m_fEyeLevel; }

    // Class-wide: the live posers with a mesh, and the emote settings table
    // (three floats per clip index, sized to the largest clip count of the
    // meshes built). A clip index past the table gives (1, 1, 1), reported.
    static uint32_t GetInstanceCount();
    static uint32_t GetEmoteSettingsCount();
    static void GetEmoteSettings(uint32_t uClip, float afOut[3]);
    // Sets the triple of the clip of the name on the mesh; false when the
    // mesh lacks it.
    static bool SetEmoteSettings(MeshView* pMesh, const char* pszClip, float a, float b, float c);
    // Meshes of the shared grub render group.
    static uint32_t GetRenderGroupSize();

    static GrubResourceLoader* SetResourceLoader(GrubResourceLoader* pLoader);

    // The pose clip time of an angle: -90 degrees is 0, neutral 1, +90 2.
    static float AngleToClipTime(float fAngle) { return fAngle * 0.63661977f + 1.0f; }

protected:
    // Mesh writes are presentation: none while the computer player
    // simulates a shot.
    static bool IsSimulating();
    void Pose(uint32_t uClip, float fTime, float fWeight);
    int32_t GetUse(eSlotUse e) const { return m_State.SlotUse[e]; }
    void SetUse(eSlotUse e, int32_t nSlot) { m_State.SlotUse[e] = static_cast<int8_t>(nSlot); }
    // Adds a delta to a slot's weight, clamped to 0..1.
    void AddSlotWeight(int32_t nSlot, float fDelta);

private:
    HRESULT LoadAttachmentResource(const char* pszName);
    HRESULT ReleaseAttachmentResource(const char* pszName, bool bAllowTallDefault);
    // The attachment record of the name for the class short name, with the
    // default fallback when allowed.
    bool FindAttachment(const char* pszName, const char* pszShortName, bool bAllowDefault, struct GrubAttachment* pOut);
    void ReleaseMeshes();
    void JoinRenderGroup(MeshView* pView);
    void LeaveRenderGroup(MeshView* pView);
    uint32_t FindClip(const char* pszName) const;
    // Reads the Blend node's channels (head and eye range, mouth, teeth)
    // into m_afBlend.
    void ReadBlendChannels();
    // Blend-in of the running pose blend and emote blend (1 when none).
    float SlotProgress(int32_t nSlot) const;
    void DrainProperties();
    // The state half of a caught-up update: gaze, arms, pose mix, coy turn.
    void AdvancePoseState();
    // The mesh half: writes the poses of the state reached.
    void WritePose();
    // The arm angles of the running pose blend's mix.
    void GetArmAngles(float afOut[4]) const;
    void StopUse(eSlotUse e);
    // Turns the head towards a look of that yaw and pitch (radians, in the
    // mesh's frame); the eyes take the rest.
    void TurnHead(float fYaw, float fPitch);
    // Keeps the heading's sine and cosine with it.
    void SetHeading(float fHeading);
    void SaySpeech(uint32_t uLine);

    PoseState m_State;
    const char* m_apszSlotLabels[kNumSlots] = {};
    uint32_t m_HopLeftClip = 0;
    uint32_t m_HopRightClip = 0;
    uint32_t m_auPoseClips[kNumPoseClips] = {};
    std::unique_ptr<MeshView> m_pMesh;
    std::unique_ptr<MeshView> m_pElectrocuted;
    std::unique_ptr<MeshView> m_apAttachments[kGrubAttachment_Num];
    XString m_AttachmentNames[kGrubAttachment_Num];
    XString m_AttachmentLocators[kGrubAttachment_Num];
    XString m_AttachmentLayers = kAttachmentLayers;
    XString m_GrubClassGID;
    XString m_Layers;
    std::unique_ptr<MeshView> m_pTempHead;
    std::unique_ptr<MeshView> m_pStoredHat;
    XString m_StoredHatName;
    XUniformVector4f* m_pMorphWeights0 = nullptr;
    XUniformVector4f* m_pMorphWeights1 = nullptr;
    XUniformFloat* m_pMorphQ = nullptr;
    XUniformFloat* m_pDamageNum = nullptr;
    XUniformFloat* m_pPoisonNum = nullptr;
    XUniformFloat* m_pTeethframeNum = nullptr;
    int32_t m_nRenderMode = 0;
    // The mesh's "Blend" locator (MeshView::FindLocator), -1 when none.
    int32_t m_nBlendLocator = -1;
    bool m_bCounted = false;
    float m_fEyeLevel = 0.0f;
    float m_afPosition[3] = {};
    float m_fHeading = 0.0f;
    float m_fSinHeading = 0.0f;
    float m_fCosHeading = 1.0f;
    // The update count the mesh was last posed at: presentation, outside
    // the pose state.
    uint32_t m_uLastPosed = 0;
    bool m_bRepose = true;
    // The Blend node's channels (range, mouth, teeth) as the last logical
    // update read them.
    float m_afBlend[3] = {};
};
