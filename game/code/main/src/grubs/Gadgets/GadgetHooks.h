// What the gadgets need of the subsystems that come after them: the HUD
// (component flags, prompt slots, weapon panel, reticle, fuse-time and
// grub-select elements), the grub poser, the camera manager, the director,
// the grubs' speech, the turn statistics, turn ender
// and team logic, the grub manager, the per-grub user-interface settings,
// tallies and stats, the replay markers, the payload manager and the
// computer player's simulation snapshot.
//
// One object whose defaults reach the round's managers where the game has
// them (turn statistics, turn ender, team logic, grubs and tracker, their
// posers, the camera manager, physics avatars, landscape, UI settings,
// speech, director, tallies and turn counters), each answering safely
// without its manager; the rest (HUD, replays, payloads, logins, the
// computer player's simulation) still do nothing. Tests install a
// recording fake. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Hud/HudComponent.h"

class CameraMan;
class TaskObject;

// The five gadget prompt slots of the logical GUI input.
enum ePromptSlot : uint32_t
{
    kPrompt_Gadget = 0,
    kPrompt_Aim = 1,
    kPrompt_FuseTime = 2,
    kPrompt_Target = 3,
    kPrompt_GrubSelect = 4,
};

// The turn statistics' flags through which gadgets and the turn logic talk.
enum eTurnFlag : uint32_t
{
    kTurnFlag_ClockRunning = 0,
    kTurnFlag_PlayerActed,
    kTurnFlag_GadgetUsed,
    kTurnFlag_ItemChoice,
    kTurnFlag_GadgetSpent,
    kTurnFlag_RetreatRequest,
    kTurnFlag_ReplaySuggested,
    kTurnFlag_Max,
};

// The turn ender's signals.
enum eTurnSignal : uint32_t
{
    kSignal_None = 0,
    kSignal_Abort = 1,
    kSignal_EndPlay = 2,
    kSignal_Done = 3,
    kSignal_Exit = 4,
};

// The grub poser's animation phases.
enum eGadgetAnim : uint32_t
{
    kGadgetAnim_Hold = 0,
    kGadgetAnim_PreFire,
    kGadgetAnim_Fire,
    kGadgetAnim_Loop,
};

class GadgetHooks
{
public:
    virtual ~GadgetHooks() = default;

    // HUD.
    virtual void SetHudComponent(int32_t Component, bool bShow) {}
    virtual void ShowPrompt(uint32_t Slot, bool bShow) {}
    virtual void ShowEquippedItem(int32_t EquipID) {}
    virtual void PlaceReticle(const float* pOrigin, const float* pDirection) {}
    virtual bool HasFuseTimeElement() { return false; }
    // A text the HUD keeps over a point of the world (a placed payload's
    // count): its handle, ~0 when there is no room or no world-text
    // element; then its text and point, and its removal.
    virtual uint32_t AddWorldText(float x, float y, const char* pszText, uint32_t uColour) { return ~0u; }
    virtual void UpdateWorldText(uint32_t uHandle, float x, float y, const char* pszText) {}
    virtual void RemoveWorldText(uint32_t uHandle) {}
    virtual void ShowFuseTime(uint32_t FuseTime) {}
    // The number label over a payload (a fuse's seconds): its world point,
    // the screen offset and the number; nothing without the label element.
    virtual void ShowEquipNumbers(float x, float y, float fOffsetX, float fOffsetY, uint32_t uNumber) {}
    // The grub-select element: the highlighted grub and whether it may be
    // chosen (not knocked out); its display flag.
    virtual void ShowGrubSelect(int32_t GrubIdent, bool bSelectable) {}
    virtual void SetGrubSelectShown(bool bShown) {}

    // Grub poser, by the grub's global identifier: by default the poser the
    // round's grub draws with; a grub that is not the round's, or has none,
    // has no poser and every call does nothing.
    // - The pose reset clears the gadget from the pose: put away, and not
    //   drawn again at the grub's next idle until it is shown anew; a pose
    //   rotation ends. The face (acting, gaze, blinks) is the grub's own and
    //   stays.
    // - ShowGadget builds the item's display once: the aim pose repeats it
    //   every step, and the item already shown is left as it stands. A grub
    //   standing idle draws the new item at once.
    // - The phases: hold draws the gadget (draw, then hold), pre-fire and fire
    //   fire it (a fire asked while its pre-fire plays lets the pre-fire run
    //   into it), loop starts the pre-loop and loop.
    // - The aim blend (0 .. 1 over the aim wedge) poses the aim clips.
    // - The pose rotation turns the body (radians) until the pose reset.
    // - The held effects do nothing: the poser keeps no gadget effects, and
    //   the effects it would need (bound to the grub's avatar, turned, at
    //   the gadget mesh's locators) are more than its effect hooks offer.
    virtual bool HasPoser(int32_t GrubIdent);
    virtual void ResetPose(int32_t GrubIdent);
    virtual void ShowGadget(int32_t GrubIdent, int32_t EquipID);
    virtual void StopHeldEffects(int32_t GrubIdent) {}
    virtual void ShowHeldEffects(int32_t GrubIdent, int32_t EquipID) {}
    virtual void PlayAnim(int32_t GrubIdent, uint32_t Anim);
    virtual void SetAimBlend(int32_t GrubIdent, float fBlend);
    virtual void SetPoseRotation(int32_t GrubIdent, float x, float y, float z);

    // Camera: the target helper's lock on the camera while it targets, by
    // default a target-camera request of the camera manager. The hooks keep
    // the request's id (one target helper targets at a time): a second
    // request withdraws the first; the release withdraws it. Until the
    // manager grants it, it is not granted. Without a camera manager, with
    // its table full, or once the manager that gave it is gone (a new
    // round), nothing is kept and the camera counts as granted, so targeting
    // never waits for a camera that cannot come.
    virtual void RequestCamera(float x, float y);
    virtual bool IsCameraGranted();
    virtual void ReleaseCamera();

    // The target helper's cursor: the looks (0 chosen, 1 invalid, 2 valid,
    // 3 direction arrow) shown or hidden, placed at the cursor.
    virtual void ShowTargetLook(uint32_t Look, bool bShow) {}
    virtual void PlaceTargetLooks(float x, float y, uint32_t StrikeDirection) {}
    // Each look's angle clip ("AngleAnim") is set to this fraction of its
    // length.
    virtual void SetTargetLookAngle(float fFraction) {}
    // The kept request follows the point, held within the dead zone (screen
    // fractions) at the speed, while it is the camera in control.
    virtual void SetCameraTarget(float x, float y, float fDeadzoneWidth, float fDeadzoneHeight, float fSpeed);
    // The landscape's usable width and height: by default the landscape's
    // world size; false (nothing written) with no landscape.
    virtual bool GetLandscapeSize(float* pWidth, float* pHeight);
    // The landscape's vertical scale factor (1 without a landscape). The
    // landscape keeps one world scale for both axes and its manager none of
    // its own: 1.
    virtual float GetLandscapeVerticalScale() { return 1.0f; }
    // The current grub's target position in the round's UI settings
    // (nothing kept, none answered, without them).
    virtual void ClearTargetPosition();
    virtual void SetTargetPosition(float x, float y);
    // The current grub's remembered target position; false when none is set.
    virtual bool GetTargetPosition(float* pX, float* pY);

    // Director and speech.
    // By default the scene director, for the grub whose turn it is (the
    // gadget's user).
    virtual void PlayScene(const char* pszScene, int32_t ActorGrubIdent);
    // By default the teams' speech manager: the firing gadget's lines are
    // kept (and its weapon-swap count starts again); a line that names a
    // speech bucket is said as that bucket.
    virtual void SetPendingSpeech(int32_t GrubIdent, const char* pszDeploy, const char* pszNoDamage);
    virtual void GrubSays(int32_t GrubIdent, const char* pszLine);

    // Turn statistics and turn ender: by default the round's turn
    // statistics (each flag on the field the turn logic reads for it) and
    // turn ender. Without them: no flag set, nothing written, the turn's
    // time used up (1.0), no current team (-1), no signal.
    virtual bool GetTurnFlag(uint32_t Flag);
    virtual void SetTurnFlag(uint32_t Flag, bool bSet);
    virtual void SetRetreatTime(float fSeconds);
    // Unsigned milliseconds left / 1000 + 1.0.
    virtual float GetTurnTimeLeft();
    virtual int32_t GetCurrentTeam();
    virtual uint32_t GetTurnSignal();
    // A 4 (quit) is never overwritten.
    virtual void SetTurnSignal(uint32_t Signal);

    // Team logic: by default the round's team logic; without it, or for a
    // team or slot outside the round's: no grub (-1), not alive, playable,
    // nothing spent or surrendered.
    virtual bool HasTeamLogic();
    virtual int32_t GetGrubIdent(int32_t Team, int32_t Grub);
    virtual bool IsGrubAlive(int32_t Team, int32_t Slot);
    virtual bool IsGrubPlayable(int32_t Team, int32_t Slot);
    // One unit of the item (unlimited stocks stay unlimited).
    virtual void SubtractAmmo(int32_t Team, int32_t EquipID);
    virtual void SurrenderTeam(int32_t Team);

    // Grub manager and grubs. By default the round's grub manager and
    // tracker answer (without them: no current grub, no neighbour, facing
    // right, not knocked out, no position written, nothing selected or
    // stopped).
    virtual int32_t GetCurrentGrubIdent();
    virtual int32_t FindNearestOtherGrub(int32_t GrubIdent);
    virtual int32_t GetGrubFacing(int32_t GrubIdent);
    virtual bool IsGrubKnockedOut(int32_t GrubIdent);
    // Surrendered and surrender-pending flags; the grub's Surrendering
    // state.
    virtual void SetGrubSurrender(int32_t GrubIdent, bool bSurrendered, bool bPending);
    virtual void SetGrubSurrendering(int32_t GrubIdent);
    // The turn statistics take the slot and grub as current, and the grub
    // manager makes the grub the current one.
    virtual void SelectGrub(int32_t Team, int32_t Slot, int32_t GrubIdent);
    virtual void GetGrubPosition(int32_t GrubIdent, float* pX, float* pY);
    // The grub takes the item as its pending equipment when it is the
    // active grub and its team has the item.
    virtual void RequestReequip(int32_t GrubIdent, int32_t EquipID);
    // The physics avatar's position (nothing written for a slot not in use
    // or without physics).
    virtual void GetAvatarPosition(uint16_t AvatarIndex, float* pX, float* pY);
    // The team logic's team and slot of a grub (-1 when it has none, or
    // without a team logic).
    virtual int32_t GetGrubTeam(int32_t GrubIdent);
    virtual int32_t GetGrubSlot(int32_t GrubIdent);
    // The grub's visible bit; its position set without height offset
    // (current and previous avatar position, broadphase, velocity zero);
    // its avatar's velocity zeroed.
    virtual void SetGrubVisible(int32_t GrubIdent, bool bVisible);
    virtual void SetGrubPosition(int32_t GrubIdent, float x, float y);
    virtual void StopGrub(int32_t GrubIdent);
    // The HUD's grub marker element: the grub it points at.
    virtual void SetMarkedGrub(int32_t GrubIdent) {}

    // Per-grub user-interface settings: the round's UISettings, which keep
    // each grub's fuse and aim for its next turn (nothing kept, 0 answered,
    // without one). They are the current grub's, the gadget's user.
    virtual uint32_t GetFuseIndex(int32_t Team, int32_t Grub);
    virtual void SetFuseIndex(int32_t Team, int32_t Grub, uint32_t Index);
    virtual float GetAimAngle(int32_t Team, int32_t Grub);
    virtual void SetAimAngle(int32_t Team, int32_t Grub, float fValue);
    virtual void SetFuseTime(uint32_t FuseTime);
    virtual void SetAimFacing(int32_t Facing);

    // Tallies and stats: by default the tally manager and the statistics
    // manager's turn record.
    virtual void CountUse(int32_t GrubIdent, int32_t EquipID);
    virtual void AddStatsCounter(uint32_t Counter, uint32_t Value);

    // Replays: by default the replay manager's (nothing while there is
    // none). Whether a turn is being recorded; a marker for the replay
    // cameras in the recording (kind, game time, world position, camera
    // kind or -1), written even while the recording's opening snapshot is
    // still queued, so a shot's marker is not lost to its own start.
    virtual bool IsReplayRecording();
    virtual void AddReplayMarker(uint32_t Type, uint32_t Time, float x, float y, int32_t Camera);
    // A gadget suggests a replay of the turn: unless one is playing back or
    // the turn's team is the computer's, the turn is recorded from here on
    // (a recording already running is ended first). The camera's name is
    // the gadget's; the gadget adds its own marker.
    virtual void StartSuggestedReplay(const char* pszCamera);

    // Payloads: the payload under the player's control clears the
    // permissions it forbids (walk, jump, move, poison); false when there
    // is none. Drops with no pool for the kind are refused (false).
    virtual bool FilterByPayload(uint32_t Time, bool* pFlags) { return false; }
    virtual bool HasPayloadPool(int32_t ePayload) { return false; }

    // The login of a match player slot: whether one exists and its result
    // is still pending (no login manager in the game yet: none).
    virtual bool IsSlotLoginPending(int32_t Slot) { return false; }

    // The computer player's simulation snapshot (not in the game yet).
    virtual void AddSimulationEntity(TaskObject* pEntity) {}

private:
    // The manager of the kept camera request (the id and the manager's
    // serial are kept), or null when none is kept.
    CameraMan* OwnCamera();

    uint32_t m_CameraSerial = 0;
    uint32_t m_CameraRequest = ~0u;
};

// Null restores the defaults; the hooks are not owned. Returns the previous.
GadgetHooks* SetGadgetHooks(GadgetHooks* pHooks);
GadgetHooks& GetGadgetHooks();
// The computer player's shot simulation (the task manager's seam).
bool IsSimulating();
// The logic clock: the game time, or the simulation's own while simulating.
uint32_t GetGadgetTime();
