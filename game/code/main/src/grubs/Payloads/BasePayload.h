// The base of every payload: shells, grenades, animals, strikes, mines,
// crates, barrels and bare explosions. Each payload object is made once,
// when the payload manager builds the fixed pool of its kind, lies suspended
// in the game task tree until a drop record activates it, lives with one
// physics avatar while it is in play and goes back to its pool when it
// leaves play.
//
// The base supplies what the kinds share: activation from the drop record
// and the payload's tweak entry, the update cycle (barrier, hard time-out,
// wind and gravity, orientation, mesh, launch grace, contacts), the contact
// reaction (bounce, stick, settle, explode on impact, vertical bounce, the
// grub-hit scenes), the explosion (a story handed to the explosion manager,
// fire, chained payloads), snapshots and the watcher's notifications.
//
// The logical record m_Ld is the 108-byte snapshot image, written field by
// field with zeroed padding; the snapshot is that record and the physical
// entity's 41 bytes (149). While the computer player simulates a shot the
// payload changes nothing the players see or hear. Main thread only.
#pragma once

#include <functional>

#include <cstddef>
#include <cstdint>

#include "grubs/Physics/PhysicalEntity.h"
#include "script/ScriptDatum.h"
#include "xbase/QorPtr.h"
#include "xbase/XRandom.h"
#include "xbase/XString.h"
#include "xmath/XColor.h"
#include "xmath/XVector3.h"

class BaseMesh;
class BaseSound;
class PayloadWatcher;
struct PayloadDrop;
struct PhysicsInteraction;

// What the firing gadget hands its focused payload each step: its input
// record and four permissions that start granted (walk, jump, move,
// poison); the payload clears those it forbids.
struct PayloadGadgetStatus
{
    uint32_t m_Time;
    bool m_abFlags[4];
};

class BasePayload : public PhysicalEntity
{
    QOR_DECLARE_TASK_CLASS(BasePayload, XEntityClass)

public:
    // First flag byte.
    enum : uint8_t
    {
        kFlag_InPlay = 0x01,
        kFlag_Facing = 0x02,
        kFlag_Tumbling = 0x04,
        kFlag_ExplodeOnImpact = 0x08,
        kFlag_Sticky = 0x10,
        kFlag_StickyWithGravity = 0x20,
        kFlag_VerticalBounce = 0x40,
        kFlag_BelowWater = 0x80,
    };
    // Second flag byte (bits 8 .. 15 of the flag word).
    enum : uint8_t
    {
        kFlag2_BelowCloud = 0x01,
        kFlag2_Upright = 0x02,
        kFlag2_Settled = 0x04,
        kFlag2_LaunchGrace = 0x08,
        kFlag2_RoundShape = 0x10,
    };
    // The avatar's physics flag that keeps it through the simulation's
    // restore (the electromagnet sets it).
    static constexpr uint32_t kAvatarFlag_KeptInSimulation = 0x200;
    // Handle bits: the low 16 the place (kind * 38 + index), the high 16 the
    // generation. Bits 14 and 15 of the place are never set by a pool; the
    // computer player's pools may use them to mark simulated payloads.
    static constexpr uint32_t kGeneration = 0x10000;

    struct Data
    {
        uint8_t m_Flags;
        uint8_t m_Flags2;
        uint8_t m_Pad0[2];
        int32_t m_PayloadID;
        uint32_t m_StoryID;
        uint32_t m_TweakHandle;
        int32_t m_OwnerGrub;
        int32_t m_OwnerTeam;
        uint32_t m_DropTime;
        uint32_t m_PayloadIndex;
        XRandom m_Random;
        int32_t m_Activity;
        uint32_t m_HardTimeOut;
        uint32_t m_GraceSteps;
        // The word the payload code leaves alone but for the shot search's
        // bounce counting.
        uint8_t m_CountBounces;
        uint8_t m_Pad1[3];
        float m_LastPosition[2];
        float m_WindFactor;
        float m_GravityFactor;
        float m_MagnetFactor;
        uint32_t m_Handle;
        float m_BounceAttenuation;
        int32_t m_SceneValue;
        uint32_t m_WatcherHandle;
        uint8_t m_Reserved;
        uint8_t m_Wet;
        uint8_t m_Pad2[2];
    };
    static constexpr uint32_t kDataSize = 108;
    static constexpr uint32_t kSnapshotSize = kDataSize + PhysicalEntity::kDataSize;

    BasePayload();
    ~BasePayload() override;

    // Task object.
    void Initialise() override;
    int32_t Reserved() override { return 3; }
    int32_t LogicalUpdate(uint32_t uTime) override;
    // Lets go of the drop's datum as the payload leaves the tree, before
    // the payload data it may belong to is freed.
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void RegisterProperties() override;

    // Entity.
    void DescribeAsSource(StoryHelper* pHelper) override;
    void DescribeAsTarget(StoryHelper* pHelper) override;
    void ApplyImpulse(const XVector2f& v, float fTorqueFactor) override;
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;

    // The payload's own operations, in the order the kinds override them.
    // The physics contact record and collision sound of the avatar.
    virtual void UpdateAvatarData();
    // The payload manager calls these on every pooled payload, in play or
    // not, as the round passes its preparation and a step later.
    virtual void OnRoundReady() {}
    virtual void OnRoundIntro() {}
    // Puts the payload into play from the drop record; E_FAIL when refused
    // (the payload is then out of play and its watcher heard nothing).
    virtual HRESULT Activate(const PayloadDrop& rDrop);
    virtual void GetGadgetStatus(PayloadGadgetStatus& rStatus) {}
    virtual void RemoveFromPlay();
    // A random drop completes its own record (crates, barrel and the
    // landscape's objects); the base has nothing to add.
    virtual HRESULT CompleteRandomDrop(PayloadDrop& rDrop) { return E_FAIL; }
    virtual void Explode();
    virtual void OnSettled();
    virtual int32_t Query() { return 0; }
    virtual const char* GetStoryName();
    virtual void Hook() {}
    virtual const char* GetPayloadMesh();
    virtual void UpdateBarrier();
    virtual void UpdateHardTimeOut(uint32_t uTime);
    virtual void UpdateOrientation();
    virtual void UpdateMesh();
    virtual void UpdateStage() {}
    virtual void UpdateLaunchGrace();
    virtual void ProcessContacts();
    virtual void StorePosition();
    virtual void ApplyWindAndGravity();
    virtual void OnContact(const PhysicsInteraction& rContact);
    virtual void EndLaunchGrace() { m_Ld.m_Flags2 &= uint8_t(~kFlag2_LaunchGrace); }
    virtual void OnHardTimeOut() { RemoveFromPlay(); }
    virtual void OnEnterWater();
    // The water entry with a splash of the kind given, its sound at the
    // speed given (below 0: the payload's own), then the skim test.
    void EnterWater(uint32_t uSplash, float fSoundSpeed);
    virtual void OnEnterCloud() {}
    virtual void SpawnFire();
    // The fan of flames the tweaks describe, at the avatar, carrying that
    // energy (-1: the flames' own).
    void SpawnFireFan(int32_t nEnergy);

    // Stamping, once, by the pool.
    void SetPayloadID(int32_t PayloadID);
    void SetHandle(uint32_t Handle);

    // Queries.
    bool IsInPlay() const { return (m_Ld.m_Flags & kFlag_InPlay) != 0; }
    int32_t GetPayloadID() const { return m_Ld.m_PayloadID; }
    uint32_t GetPayloadHandle() const { return m_Ld.m_Handle; }
    int32_t GetOwnerGrub() const { return m_Ld.m_OwnerGrub; }
    int32_t GetOwnerTeam() const { return m_Ld.m_OwnerTeam; }
    uint32_t GetDropTime() const { return m_Ld.m_DropTime; }
    uint32_t GetStoryID() const { return m_Ld.m_StoryID; }
    uint32_t GetPayloadIndex() const { return m_Ld.m_PayloadIndex; }
    const Script::Datum* GetDropDatum() const { return m_pDropDatum.Get(); }
    const Script::Datum* GetEntry() const { return m_pEntry; }
    PayloadWatcher* GetWatcher() const { return m_pWatcher; }
    uint32_t GetWatcherHandle() const { return m_Ld.m_WatcherHandle; }
    uint32_t GetHardTimeOut() const { return m_Ld.m_HardTimeOut; }
    uint32_t GetGraceSteps() const { return m_Ld.m_GraceSteps; }
    XVector2f GetLastPosition() const { return {m_Ld.m_LastPosition[0], m_Ld.m_LastPosition[1]}; }
    const float* GetOrientation() const { return m_afOrientation; }
    // The avatar's position; (0, 0) without an avatar.
    XVector2f GetAvatarPosition();
    float GetWindFactor() const { return m_Ld.m_WindFactor; }
    void SetWindFactor(float f) { m_Ld.m_WindFactor = f; }
    float GetGravityFactor() const { return m_Ld.m_GravityFactor; }
    void SetGravityFactor(float f) { m_Ld.m_GravityFactor = f; }
    float GetMagnetFactor() const { return m_Ld.m_MagnetFactor; }
    bool IsFacing() const { return (m_Ld.m_Flags & kFlag_Facing) != 0; }
    bool IsTumbling() const { return (m_Ld.m_Flags & kFlag_Tumbling) != 0; }
    bool IsExplodeOnImpact() const { return (m_Ld.m_Flags & kFlag_ExplodeOnImpact) != 0; }
    bool IsSticky() const { return (m_Ld.m_Flags & kFlag_Sticky) != 0; }
    bool IsStickyWithGravity() const { return (m_Ld.m_Flags & kFlag_StickyWithGravity) != 0; }
    bool IsVerticalBounce() const { return (m_Ld.m_Flags & kFlag_VerticalBounce) != 0; }
    bool IsBelowWater() const { return (m_Ld.m_Flags & kFlag_BelowWater) != 0; }
    bool IsBelowCloud() const { return (m_Ld.m_Flags2 & kFlag2_BelowCloud) != 0; }
    bool IsSettled() const { return (m_Ld.m_Flags2 & kFlag2_Settled) != 0; }
    bool IsLaunchGrace() const { return (m_Ld.m_Flags2 & kFlag2_LaunchGrace) != 0; }
    bool HasRoundShape() const { return (m_Ld.m_Flags2 & kFlag2_RoundShape) != 0; }
    bool IsWet() const { return m_Ld.m_Wet != 0; }
    // The shot search counts this payload's bounces.
    bool CountsBounces() const { return m_Ld.m_CountBounces != 0; }
    uint16_t GetFlagWord() const { return static_cast<uint16_t>(m_Ld.m_Flags | (m_Ld.m_Flags2 << 8)); }
    void SetFlightFixed() { m_Ld.m_Flags &= uint8_t(~(kFlag_Facing | kFlag_Tumbling)); }
    void SetFlightFacing() { m_Ld.m_Flags = uint8_t((m_Ld.m_Flags & ~kFlag_Tumbling) | kFlag_Facing); }
    void SetFlightTumbling() { m_Ld.m_Flags = uint8_t((m_Ld.m_Flags & ~kFlag_Facing) | kFlag_Tumbling); }
    void SetVerticalBounce(bool b);
    // The owner becomes the team; no grub owns the payload any more.
    void SetOwnerTeamOnly(int32_t nTeam);
    void CancelHardTimeOut() { m_Ld.m_HardTimeOut = ~0u; }
    const Data& GetData() const { return m_Ld; }
    BaseMesh* GetMesh() const { return m_pMesh.Get(); }
    BaseSound* GetSound() const { return m_pSound.Get(); }

    // The wind's push of one step for a mass of 1: wind * 150 * factor *
    // 0.033², passed through the wind floor of a match that sets it.
    static float WindImpulse(float fWind, float fFactor, bool bFloor);

    // The payload's own random generator.
    uint32_t NextRandom() { return m_Ld.m_Random.GetUInt(); }
    float NextRandomUnit() { return m_Ld.m_Random.GetFloat(); }

    // Typed reads of the payload's entry. Each output starts from the
    // caller's value (the default given); a failed read is reported
    // ("XSUCCEEDED(Result)") and leaves it.
    HRESULT GetTweak(const char* pszName, XString& rOut);
    HRESULT GetTweak(const char* pszName, float& rOut);
    HRESULT GetTweak(const char* pszName, uint32_t& rOut);
    HRESULT GetTweak(const char* pszName, int32_t& rOut);
    HRESULT GetTweak(const char* pszName, bool& rOut);
    HRESULT GetTweak(const char* pszName, XVector3f& rOut);
    HRESULT GetTweak(const char* pszName, XColor4ub& rOut);
    HRESULT GetTweakIndex(const char* pszName, uint32_t& rOut, const char* const* ppNames, uint32_t uCount);
    float ReadFloat(const char* pszName, float fDefault = 0.0f);
    uint32_t ReadUnsigned(const char* pszName, uint32_t uDefault = 0);
    bool ReadBool(const char* pszName, bool bDefault = false);
    // The text, or "" when it does not read (kept until the next read).
    const char* ReadText(const char* pszName);

    // Mesh and sound helpers: nothing without a mesh or a sound, or for an
    // empty name, and nothing while the computer player simulates.
    void PlayAnim(const char* pszName, bool bLoop);
    void StopAllAnims();
    void SetMeshVisible(bool bVisible);
    void SetSound(const char* pszEvent, TrackableHandle Owner);
    void MoveSoundToAvatar();
    bool IsSoundPlaying();
    void StopSound();

    // The payload's activity (a busy entry of the activity table).
    void RegisterActivity(int32_t nValue);
    void EndActivity();

    // The explosion's chained payloads, and the grub-hit scenes.
    void DropChainedPayloads();
    void PlayGrubHitScene(const PhysicsInteraction& rContact);

protected:
    // The reaction every contact but a passing one shares.
    void CommonContactReaction(const PhysicsInteraction& rContact);
    // The other avatar's category for the payload sensor (PayloadCommon's
    // kCat_ values; others beyond them).
    uint32_t ContactCategory(const PhysicsInteraction& rContact);
    // A payload whose entry or avatar is missing leaves play at its next
    // update rather than reading through them.
    bool IsUsable() const { return m_pEntry != nullptr && GetState().m_Avatar.IsValid(); }
    // The story "<the payload's story> Payload <name>" (a new reference).
    uint32_t MakePayloadStory(const char* pszName);
    // An explosion at the point with the payload's story and the words
    // "Payload <name>", of its "ExplosionEffect"; the call given runs before
    // the story is let go.
    void BlastAt(const XVector2f& vPoint, const char* pszStoryName, const std::function<void()>& fnBeforeRelease = {});
    // Gets the drop datum and the entry from the handles (after a load).
    void Rebind();
    // The (index + 1)-th "Payload" child of the datum.
    static const Script::Datum* FindEntry(const Script::Datum* pDatum, uint32_t uIndex);

    Data m_Ld;
    float m_afOrientation[3] = {0.0f, 0.0f, 0.0f};
    QorPtr<BaseMesh> m_pMesh;
    QorPtr<BaseSound> m_pSound;
    // The drop's datum, referenced while the payload may read it.
    QorPtr<const Script::Datum> m_pDropDatum;
    const Script::Datum* m_pEntry = nullptr;
    PayloadWatcher* m_pWatcher = nullptr;
    // The collision sounds named by the entry: the avatar's sound-name slot
    // points into them.
    XString m_BounceSound;
    XString m_ImpactSound;
    XString m_ReadText;

private:
    void CreateShape();
    void ReadFlags();
};

static_assert(sizeof(BasePayload::Data) == BasePayload::kDataSize, "the payload's logical record");
static_assert(offsetof(BasePayload::Data, m_PayloadID) == 4 && offsetof(BasePayload::Data, m_Random) == 32 &&
                  offsetof(BasePayload::Data, m_Activity) == 52 && offsetof(BasePayload::Data, m_CountBounces) == 64 &&
                  offsetof(BasePayload::Data, m_LastPosition) == 68 && offsetof(BasePayload::Data, m_Handle) == 88 &&
                  offsetof(BasePayload::Data, m_WatcherHandle) == 100 && offsetof(BasePayload::Data, m_Wet) == 105,
              "the payload's snapshot layout");
