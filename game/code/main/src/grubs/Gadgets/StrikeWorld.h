// The physics, landscape and presentation that the close-range gadgets
// (the melee family, the drill, the kamikaze) reach: their sensor avatars,
// the interactions those gather, story delivery, crater cuts and the
// sounds and effects of a strike.
//
// The gadgets' own headers name a grub's avatar with the base gadget's
// plain handle, so this file keeps the physics types out of them: avatars
// are held here as a plain slot and key (StrikeAvatar), and the calls below
// turn them into the physics handle inside StrikeWorld.cpp.
//
// StrikeHooks carries what belongs to subsystems that come later (grub
// class values and conditions, the turn statistics' water level and
// interruption, the live round) with neutral defaults, and the presentation
// and crater calls with defaults that reach the real managers; tests
// install a recording subclass. Main thread only.
#pragma once

#include <cstdint>

// An avatar of the physics table: the slot (0xFFFF none) and its validation
// key, 0 for the one handle that owns the avatar.
struct StrikeAvatar
{
    uint16_t m_Index = 0xFFFF;
    uint16_t m_Pad = 0;
    uint32_t m_Key = 0xFFFFFFFFu;

    bool IsEmpty() const { return m_Index == 0xFFFF; }
    bool Same(const StrikeAvatar& o) const { return m_Index == o.m_Index && m_Key == o.m_Key; }
};
static_assert(sizeof(StrikeAvatar) == 8, "a handle in a snapshot is slot, padding and key");

// One interaction popped from a sensor avatar: the contact point and
// normal, the sensor (A) and a reference to the other avatar (B).
struct StrikeContact
{
    float m_PointX = 0.0f, m_PointY = 0.0f;
    float m_NormalX = 0.0f, m_NormalY = 0.0f;
    StrikeAvatar m_Sensor;
    StrikeAvatar m_Other;
    // Both handles still name live avatars.
    bool m_bValid = false;
};

namespace StrikeWorld
{
bool HasPhysics();
// A disabled circle with no entity, immovable in rotation, elasticity and
// friction 0, the named sensor, the category bits it reports (intersect
// mask) and avatar flag 0x02, classified from the tags. The owning handle
// (key 0), or an empty one without physics or with a full table.
StrikeAvatar CreateSensor(const char* pszSensor, const char* pszTags, float fInverseMass, uint32_t uReportBits);
// Destroys an owned avatar; the handle becomes empty.
void Destroy(StrikeAvatar& rAvatar);
// Re-reads the categories from the tags, keeping the sensor and masks.
void Classify(const StrikeAvatar& Avatar, const char* pszTags);
// Moves the avatar under another sensor: both category masks emptied, the
// categories read from the tags, then the masks set.
void Resense(const StrikeAvatar& Avatar, const char* pszSensor, const char* pszTags, uint32_t uBitsA,
             uint32_t uBitsB);
bool IsValid(const StrikeAvatar& Avatar);
// A non-owning reference with the slot's current key.
StrikeAvatar Reference(const StrikeAvatar& Avatar);
void Enable(const StrikeAvatar& Avatar);
void Disable(const StrikeAvatar& Avatar);
bool IsEnabled(const StrikeAvatar& Avatar);
void SetRadius(const StrikeAvatar& Avatar, float fRadius);
float GetRadius(const StrikeAvatar& Avatar);
// Current and previous position, then the broadphase entry.
void Place(const StrikeAvatar& Avatar, float x, float y);
void GetPosition(const StrikeAvatar& Avatar, float* pX, float* pY);
void GetVelocity(const StrikeAvatar& Avatar, float* pX, float* pY);
void SetVelocity(const StrikeAvatar& Avatar, float x, float y);
void AddImpulse(const StrikeAvatar& Avatar, float x, float y);
float GetInverseMass(const StrikeAvatar& Avatar);
float GetElasticity(const StrikeAvatar& Avatar);
void SetElasticity(const StrikeAvatar& Avatar, float fElasticity);
float GetWaterPushCap(const StrikeAvatar& Avatar);
void SetWaterPushCap(const StrikeAvatar& Avatar, float fCap);
// The next interaction queued on the sensor; false when none is left.
bool PopInteraction(const StrikeAvatar& Sensor, StrikeContact& rOut);
// The other avatar's category under the sensor avatar's own sensor.
uint32_t GetCategory(const StrikeAvatar& Sensor, const StrikeAvatar& Other);
// The named category's index under the named sensor (-1: none).
int32_t FindCategory(const char* pszSensor, const char* pszCategory);
void DeliverStory(const StrikeAvatar& Target, uint32_t Story);
// The last popped interaction to the sound interaction bot, as a melee
// impact with the given sound name.
void PassToSoundBot(const char* pszImpactSound, bool bGrub);

// A number of the story as the grammar reads it; false (reported) when
// the story does not give it, the output left as it was.
bool ReadStoryNumber(uint32_t Story, const char* pszKey, float& rValue);
// Half the avatar's vertical extent (its radius for a circle).
float GetHalfHeight(const StrikeAvatar& Avatar);
// A segment cast through the world, testing the avatars whose category
// under the sensor avatar's own sensor is in the mask: the nearest hit
// fraction (-1 nothing) and a reference to the avatar hit (empty when none).
float RayCast(const StrikeAvatar& Sensor, float x0, float y0, float x1, float y1, uint32_t uMask, StrikeAvatar* pHit);

// The landscape: the element test at a point, whether it is solid outside
// the map, its top in world units; false / 0 without a landscape.
bool TestElementAt(float x, float y);
bool IsSolidOutside();
float GetMapTop();

// What the gadgets' seams share of the world by default: a one-shot sound
// and effect at a point (nothing for an empty name), the turn statistics'
// turn-interrupted mark (the current grub was hurt and lost its turn) and
// water level (false without turn statistics), and the grub whose avatar
// holds a slot (-1 none).
void PlaySoundAt(const char* pszName, float x, float y);
void PlayEffectAt(const char* pszName, float x, float y);
bool IsTurnInterrupted();
bool GetTurnWaterLevel(float* pfLevel);
int32_t FindGrubOfAvatar(uint16_t AvatarIndex);
} // namespace StrikeWorld

class StrikeHooks
{
public:
    virtual ~StrikeHooks() = default;

    // Presentation (callers skip these while the computer player
    // simulates). A sound at a point; a one-shot effect at a point; a kept
    // effect started at a point and attached to an avatar when one is
    // given (its id, -1 when none is free); stopping a kept effect kills,
    // detaches and frees it.
    virtual void PlaySound(const char* pszName, float x, float y);
    virtual void PlayEffect(const char* pszName, float x, float y);
    virtual int32_t StartEffect(const char* pszName, float x, float y, const StrikeAvatar* pAttach);
    virtual void StopEffect(int32_t Id);
    // A crater in the landscape.
    virtual void CutCrater(float x, float y, float fRadius);
    // An explosion at the point with the story and effect.
    virtual void Explode(float x, float y, uint32_t Story, const char* pszEffect);

    // Grubs: a class value of the grub by its global identifier, its
    // shield flag, the knock-out (the team logic's slot mark and the grub's
    // own condition), the grub whose avatar holds the slot (-1 none).
    virtual float GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault);
    virtual bool IsGrubShielded(int32_t GrubIdent);
    // Sets the grub's shield flag (it takes no damage) and starts its
    // looping shield effect where it stands.
    virtual void ShieldGrub(int32_t GrubIdent);
    virtual void KnockOutGrub(int32_t GrubIdent);
    virtual int32_t GetGrubOfAvatar(uint16_t AvatarIndex);
    // The current grub of the turn enters its falling state.
    virtual void SetGrubFalling(int32_t GrubIdent);
    // The length in seconds of the grub's named animation through its
    // poser (its own mesh's clip, else its held gadget's); 0 without a
    // poser or such a clip.
    virtual float GetAnimLength(int32_t GrubIdent, const char* pszAnim);

    // Told of every sound a strike has just played, after the sound itself
    // went to the sound manager or the gadget's sound entity: a watch, not
    // a way to play it. The game has nothing that listens, so the default
    // does nothing; tests record what a strike sounded.
    virtual void OnSoundPlayed(const char* pszPath, float x, float y) {}
    // Camera: a request to follow the gadget at an interest value (an id,
    // -1 when refused) and its withdrawal; a zoom goes to a request
    // (StepCameraZoom below).
    // The defaults reach the camera manager (StrikeCamera.cpp).
    virtual int32_t RequestCameraTarget(uint32_t OwnerHandle, int32_t Value);
    virtual void WithdrawCameraRequest(int32_t RequestId);
    // A request that locks the camera (an id, -1 when refused), the one
    // point it follows or the two points it keeps in view, and a zoom step
    // for a target request.
    virtual int32_t RequestCameraLock(uint32_t OwnerHandle);
    virtual void SetCameraTargetPosition(int32_t RequestId, float x, float y, float z);
    virtual void SetCameraLockPositions(int32_t RequestId, float x0, float y0, float x1, float y1);
    virtual void StepCameraZoom(int32_t RequestId, float fStep);
    // The application's time scale (the rate of the game's clock).
    virtual void SetTimeScale(float fScale);

    // Turn statistics and live round. The water level is the turn
    // statistics' own (far below everything when there are none).
    virtual float GetWaterLevel();
    virtual bool IsTurnInterrupted();
    virtual bool IsTerrainIndestructible();

    // The stick-up's robbery: a grub's team and slot (false when unknown),
    // the alliance test, the team count and a team's grub count from the
    // match, the team logic's stock of an item and the round's, one unit
    // moved from one team to another, the item's "CanHoldInCave", whether
    // the weapon panel is shown, and the commentary line naming the robber
    // and the robbed grub (nothing until the HUD's comments exist).
    virtual bool GetGrubTeamSlot(int32_t GrubIdent, int32_t* pTeam, int32_t* pSlot);
    virtual bool AreTeamsAllied(int32_t TeamA, int32_t TeamB);
    virtual uint32_t GetNumTeams();
    virtual uint32_t GetNumTeamGrubs(int32_t Team);
    virtual uint32_t GetTeamAmmo(int32_t Team, int32_t EquipID);
    virtual uint32_t GetRoundTeamAmmo(int32_t Team, int32_t EquipID);
    virtual void MoveAmmo(int32_t FromTeam, int32_t ToTeam, int32_t EquipID);
    virtual bool CanHoldInCave(int32_t EquipID);
    virtual bool IsEquipPanelShown() { return false; }
    virtual void ShowRobberyComment(int32_t RobberGrub, int32_t RobbedGrub) {}
};

// Null restores the defaults; the hooks are not owned. Returns the previous.
StrikeHooks* SetStrikeHooks(StrikeHooks* pHooks);
StrikeHooks& GetStrikeHooks();

namespace StrikeWorld
{
// The computer player's simulation saves the avatar's records.
void BeginSimulating(const StrikeAvatar& Avatar);
} // namespace StrikeWorld
