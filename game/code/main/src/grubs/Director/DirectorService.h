// The scene director: plays the scenes of the scene library around game
// events. A request names a category (and the actor that triggered it);
// the director picks a scene of that category, casts registered actors into
// its tracks by the tracks' criteria and then, every logical step, fires
// each track's events at their times: emotes, looks, gestures, speech and
// animation through the actors' properties, camera moves through the camera
// manager, input locks through the user manager, texts through the HUD, and
// effects, sounds and fades through the world's managers. Up to ten scenes
// play at once; a scene of higher priority takes actors from lower ones.
//
// The director learns about actors only by peeking their properties and
// acts on them only by poking them. It is itself an actor (kind 9, the
// camera): its position is the render camera's, and whatever is poked into
// it is kept in its property overrides.
//
// Everything it changes happens in the logical step and is saved with
// snapshots (the scene slots, the actor list, the held camera requests and
// the overrides); while the computer player simulates a shot no scene
// starts. One instance ("c_pTheInstance == NULL"); main thread only.
#pragma once

#include <cstdint>

#include "grubs/Director/CameraRequest.h"
#include "grubs/Director/SceneLibrary.h"
#include "grubs/framework/TaskObject.h"
#include "grubs/framework/Trackable.h"

namespace Script
{
class Stack;
}

class DirectorService : public BaseManager, public Trackable
{
    QOR_DECLARE_TASK_CLASS(DirectorService, XEntityClass)

public:
    static constexpr uint32_t kActors_Max = 512;
    static constexpr uint32_t kScenes_Max = 10;
    static constexpr uint32_t kTracks_Max = SceneLibrary::kTracks_Max;
    static constexpr uint32_t kOverrides_Max = 16;
    static constexpr uint32_t kCutscenePriority = 1000000;
    // Scenes at or above this priority are never interrupted.
    static constexpr uint32_t kUninterruptible = 1000;
    static constexpr uint32_t kStepMs = 33;
    static constexpr float kCos70 = 0.34202f;
    static constexpr const char* kLibraryPath = "scripts:/Efmv/SceneLibrary.txt";

    // Actor kinds ("Type").
    enum eActorKind : int32_t
    {
        kKind_None = 0,
        kKind_ActiveGrub = 1,
        kKind_Grub = 2,
        kKind_Payload = 4,
        kKind_Threat = 6,
        kKind_Director = 9,
    };
    // "Flag" bits.
    static constexpr uint32_t kFlag_Blink = 0x1;
    static constexpr uint32_t kFlag_Targeted = 0x2;
    static constexpr uint32_t kFlag_Sick = 0x4;
    static constexpr uint32_t kFlag_Danger = 0x8;
    static constexpr uint32_t kFlag_Excluded = 0x80;
    static constexpr uint32_t kFlag_OnScreen = 0x100;
    static constexpr uint32_t kFlag_KnockedOut = 0x200;
    static constexpr uint32_t kFlag_Trinket1 = 0x400;
    static constexpr uint32_t kFlag_Trinket2 = 0x800;

    // One scene slot, as saved.
    struct Slot
    {
        int32_t m_nScene;
        uint32_t m_uCategory;
        uint32_t m_uPriority;
        uint32_t m_uTrackCount;
        TrackableHandle m_aCast[kTracks_Max];
        // The index of each track's next event within the track; -1 when
        // the track has played all.
        int32_t m_anNextEvent[kTracks_Max];
        uint32_t m_uTime;
        uint8_t m_bSkippable;
        uint8_t m_bSkipRequested;
        uint8_t m_bShakePlayed;
        uint8_t m_uPad;
    };
    static_assert(sizeof(Slot) == 152, "a scene slot");

    // A property poked into the director: the code, the value's kind and up
    // to three words of value.
    struct Override
    {
        uint32_t m_uCode;
        uint32_t m_uType;
        uint32_t m_auValue[3];
    };

    struct Data
    {
        Slot m_aSlots[kScenes_Max];
        TrackableHandle m_aActors[kActors_Max];
        uint32_t m_uActorCount;
        uint32_t m_uPlayCounter;
        TrackableHandle m_TriggerActor;
        TrackableHandle m_SecondActor;
        CameraRequestId m_LockRequest;
        CameraRequestId m_ZoomRequest;
        CameraRequestId m_ShakeRequest;
        uint8_t m_bPendingReload;
        uint8_t m_bPendingStop;
        uint8_t m_auPad[2];
        Override m_aOverrides[kOverrides_Max];
        uint32_t m_uOverrideCount;
    };
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    DirectorService();
    ~DirectorService() override;
    static DirectorService* GetInstance() { return c_pTheInstance; }

    // TaskObject.
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // Trackable: "Pos3" is the render camera's position, "Pos2" answers
    // nothing, everything else comes from the overrides.
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;

    // Reads the library (stopping every scene first); false when it cannot.
    bool LoadSceneLibrary(const char* pszFile);
    // The same from a library's text (tools and tests).
    bool LoadSceneLibraryText(const char* pszText);
    // Queues a reload (for the next logical update).
    void RequestReload(const char* pszFile);
    // Queues stopping every scene (for the next logical update).
    void RequestStopAll() { m_Ld.m_bPendingStop = 1; }
    const SceneLibrary& GetLibrary() const { return m_Library; }

    // The slot started (0..9) or -1.
    int32_t PlayScene(const char* pszCategory, TrackableHandle hTrigger, const char* pszScene = nullptr);
    int32_t PlaySceneWithSecond(const char* pszCategory, TrackableHandle hTrigger, TrackableHandle hSecond);
    int32_t PlayCutscene(const char* pszScene);
    void AddActor(TrackableHandle hActor);
    void RemoveActor(TrackableHandle hActor);
    void InterruptActor(TrackableHandle hActor, bool bForce);
    void StopAll();
    bool IsScenePlaying(const char* pszScene) const;
    void SkipCutscenes();
    // The actor answering kind 1 (the grub whose turn it is), or the clear
    // handle.
    TrackableHandle FindActiveGrub();
    // A scene triggered by the grub whose turn it is, as the turn flow and
    // the gadgets ask for them; -1 without a director.
    static int32_t PlayForActiveGrub(const char* pszCategory);
    // Marks skippable cut-scenes as skipped; nothing without a director.
    static void SkipPlayingCutscenes();

    // The script functions "PlayScene" and "PlayUnskippableScene".
    HRESULT ScriptPlayScene(Script::Stack& rStack, bool bSkippable);
    static void InstallNatives(bool bInstall);

    const Data& GetData() const { return m_Ld; }
    const Slot& GetSlot(uint32_t uSlot) const { return m_Ld.m_aSlots[uSlot < kScenes_Max ? uSlot : 0]; }
    uint32_t GetActorCount() const { return m_Ld.m_uActorCount; }

private:
    struct Candidates
    {
        TrackableHandle m_a[kActors_Max];
        uint32_t m_uCount = 0;
        void Clear() { m_uCount = 0; }
        void Add(TrackableHandle h)
        {
            if (m_uCount < kActors_Max)
                m_a[m_uCount++] = h;
        }
    };

    void FillCandidates(uint32_t uCategory, TrackableHandle hTrigger);
    bool CastScene(uint32_t uScene, uint32_t uPriority, TrackableHandle* pCast);
    TrackableHandle CastTrack(uint32_t uScene, uint32_t uTrack, uint32_t uPriority, const TrackableHandle* pCast);
    bool Meets(TrackableHandle hActor, const SceneTrack& rTrack, uint32_t uPriority, const TrackableHandle* pCast);
    bool IsCast(TrackableHandle hActor, const TrackableHandle* pCast, uint32_t uCount) const;
    int32_t StartScene(uint32_t uScene, uint32_t uCategory, uint32_t uPriority, const TrackableHandle* pCast,
                       bool bSkippable);
    void StopSlot(uint32_t uSlot);
    void FinishSlot(uint32_t uSlot);
    void PlayEvent(uint32_t uSlot, uint32_t uTrack, const SceneEvent& rEvent);
    void CarryOutPending();
    void WithdrawHeld(CameraRequestId& rId);
    TrackableHandle FindGrub(const Script::Datum* pEvent);
    void LockCamera(const Script::Datum* pEvent);
    void UnlockCamera(const Script::Datum* pEvent);

    static DirectorService* c_pTheInstance;

    Data m_Ld;
    SceneLibrary m_Library;
    char m_szReloadFile[128] = {};
    // The casting's working lists (not state: filled per request).
    Candidates m_Lead;
    Candidates m_Others;
};
