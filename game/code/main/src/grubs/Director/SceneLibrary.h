// The scene library: the short scripted scenes the director plays around
// game events, read from one datum text file. "CategoryList" says which
// scenes answer which game situation (categories holding groups of
// entries, each entry naming a scene); "SceneData" holds the scenes, each a
// set of parallel tracks of timed events. Loading numbers the categories and
// scenes and turns every track's casting rules into a small record and
// every event into one packed word (time in ms x 256 + type code), so the
// director never parses text while it plays.
//
// The library keeps the datum tree: the events' parameters are read from it
// when an event plays, so the tree lives until the next load.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Script
{
class Datum;
}

// Scene categories; the priority decides which scenes may interrupt others.
enum eSceneCategory : uint32_t
{
    kSC_None = 0,
    kSC_TestCategory,
    kSC_Cutscene,
    kSC_BlastSplatFront,
    kSC_BlastSplatBack,
    kSC_BlastSplatBuried,
    kSC_Bored,
    kSC_Collect,
    kSC_CrateDrop,
    kSC_DamageInflicted,
    kSC_BigDamage,
    kSC_FallSplat,
    kSC_FirstBlood,
    kSC_Idle,
    kSC_IdleSick,
    kSC_MaxDamage,
    kSC_Missed,
    kSC_Mistake,
    kSC_Poisoned,
    kSC_ShortOnTime,
    kSC_PassTurn,
    kSC_StartTurn,
    kSC_Targeted,
    kSC_TimedPayload1,
    kSC_TimedPayload2,
    kSC_TimedPayload3,
    kSC_TimedPayload4,
    kSC_TimedPayload5,
    kSC_HitLeft,
    kSC_HitTop,
    kSC_HitRight,
    kSC_BumpLeft,
    kSC_BumpTop,
    kSC_BumpRight,
    kSC_Victory,
    kSC_Waiting,
    kSC_Retreat,
    kSC_OneManBand,
    kSC_Greeting,
    kSC_Count
};

// Event types by code.
enum eSceneEvent : uint32_t
{
    kEvent_ChangeEmote = 0,
    kEvent_LookAt,
    kEvent_LookAtCamera,
    kEvent_GestureAt,
    kEvent_GestureAtCamera,
    kEvent_PlayAnim,
    kEvent_StopAnim,
    kEvent_TriggerSpeech,
    kEvent_SpawnAccessory,
    kEvent_ClearAccessory,
    kEvent_SpawnParticle,
    kEvent_Threaten,
    kEvent_Recast,
    kEvent_TriggerScene,
    kEvent_CameraLookAt,
    kEvent_LockCamera,
    kEvent_UnlockCamera,
    kEvent_CommentaryText,
    kEvent_CameraShake,
    kEvent_PlayNarration,
    kEvent_PlaySound,
    kEvent_CameraSnapTo,
    kEvent_CameraLookAtGrub,
    kEvent_CameraSnapToGrub,
    kEvent_ColourFade,
    kEvent_VolumeFade,
    kEvent_ColourAndVolumeFade,
    kEvent_StopFade,
    kEvent_SubtitleText,
    kEvent_Count
};

// The category names (index = category; entry 0 has no name) and their
// priorities, one per category.
extern const char* const g_apszSceneCategoryName[kSC_Count];
extern const uint32_t g_uSceneCategoryPriority[kSC_Count];
extern const char* const g_apszSceneEventName[kEvent_Count];

// Criteria flag bits of a track.
namespace SceneCriteria
{
constexpr uint32_t kCritical = 0x1;
constexpr uint32_t kFriend = 0x2;
constexpr uint32_t kFoe = 0x4;
constexpr uint32_t kSick = 0x8;
constexpr uint32_t kSee = 0x10;
constexpr uint32_t kBlind = 0x20;
constexpr uint32_t kNear = 0x40;
constexpr uint32_t kLead = 0x80;
constexpr uint32_t kPayload = 0x100;
constexpr uint32_t kInFront = 0x200;
constexpr uint32_t kBehind = 0x400;
constexpr uint32_t kActiveGrub = 0x800;
constexpr uint32_t kOnScreen = 0x1000;
constexpr uint32_t kTargeted = 0x4000;
constexpr uint32_t kSafe = 0x10000;
constexpr uint32_t kThreat = 0x20000;
constexpr uint32_t kNoHeavy = 0x200000;
constexpr uint32_t kNoSoldier = 0x400000;
constexpr uint32_t kNoScout = 0x800000;
constexpr uint32_t kNoScientist = 0x1000000;
constexpr uint32_t kDirector = 0x2000000;
constexpr uint32_t kForcedUnit = 0x4000000;
constexpr uint32_t kForcedTeam = 0x8000000;
constexpr uint32_t kKnockedOut = 0x10000000;
constexpr uint32_t kNoEvents = 0x20000000;
constexpr uint32_t kTrinket1 = 0x40000000;
constexpr uint32_t kTrinket2 = 0x80000000;
} // namespace SceneCriteria

// One track's casting rules.
struct SceneTrack
{
    static constexpr uint8_t kNone = 255;

    uint32_t m_uFlags = 0;
    // Which of the value-compared keys ("Sick", "KnockedOut") the track
    // names: their flag bit then holds the value to match, and a key the
    // track leaves out sets no condition.
    uint32_t m_uTested = 0;
    uint8_t m_uLoyalty = kNone;
    uint8_t m_uSee = kNone;
    uint8_t m_uNear = kNone;
    uint8_t m_uBlind = kNone;
    uint8_t m_uRelative = kNone;
    int32_t m_nForcedUnit = -1;
    int32_t m_nForcedTeam = -1;
    // The track's events: [m_uFirstEvent, m_uFirstEvent + m_uEventCount) of
    // the library's event list.
    uint32_t m_uFirstEvent = 0;
    uint32_t m_uEventCount = 0;

    bool HasEvents() const { return m_uEventCount != 0; }
};

struct SceneEvent
{
    uint32_t m_uPacked = 0; // time in ms x 256 + type code
    const Script::Datum* m_pDatum = nullptr;

    uint32_t GetTime() const { return m_uPacked >> 8; }
    uint32_t GetType() const { return m_uPacked & 0xFF; }
};

class SceneLibrary
{
public:
    static constexpr uint32_t kTracks_Max = 16;
    // Times from 2^24 ms on do not fit beside the type code.
    static constexpr int32_t kMaxEventTime = (1 << 24) - 1;

    struct Scene
    {
        std::string m_strName;
        const Script::Datum* m_pDatum = nullptr;
        uint32_t m_uFirstTrack = 0;
        uint32_t m_uTrackCount = 0;
    };
    // One category block of "CategoryList": its groups, each the scene
    // indices of its entries (-1 for an entry naming no scene).
    struct Category
    {
        uint32_t m_uCategory = kSC_None;
        std::vector<std::vector<int32_t>> m_Groups;
    };

    SceneLibrary();
    ~SceneLibrary();
    SceneLibrary(const SceneLibrary&) = delete;
    SceneLibrary& operator=(const SceneLibrary&) = delete;

    // Reads the file (or text) and prepares it; on failure the library is
    // empty and "m_Library && "failed to load scene library (check for
    // syntax errors)"" is reported.
    bool Load(const char* pszPath);
    bool LoadText(const char* pszText, const char* pszName = "SceneLibrary");
    void Clear();
    bool IsLoaded() const { return m_pRoot != nullptr; }

    // The category of a name (exact, letter case counts); kSC_None for none.
    static uint32_t FindCategory(const char* pszName);
    // The event type code of a name (exact), or kEvent_Count.
    static uint32_t FindEventType(const char* pszName);
    // Checks that a priority table has one entry per category; reports
    // "Scene category priority list out of date!" otherwise.
    static bool CheckPriorityTable(uint32_t uEntries);

    uint32_t GetSceneCount() const { return static_cast<uint32_t>(m_Scenes.size()); }
    const Scene* GetScene(uint32_t uScene) const { return uScene < m_Scenes.size() ? &m_Scenes[uScene] : nullptr; }
    int32_t FindScene(const char* pszName) const;
    const SceneTrack* GetTrack(uint32_t uScene, uint32_t uTrack) const;
    const SceneEvent* GetEvent(uint32_t uIndex) const { return uIndex < m_Events.size() ? &m_Events[uIndex] : nullptr; }
    // The first block of "CategoryList" with the category, or null.
    const Category* FindCategoryBlock(uint32_t uCategory) const;
    const std::vector<Category>& GetCategories() const { return m_Categories; }

private:
    bool Prepare(Script::Datum* pRoot);
    void ReadTrack(const Script::Datum* pTrack, uint32_t uFirst, uint32_t uIndex);
    void ReadCriteria(const Script::Datum* pCriteria, uint32_t uFirst, uint32_t uIndex);
    void ReadEvents(const Script::Datum* pTrack, SceneTrack& rTrack);

    Script::Datum* m_pRoot = nullptr;
    std::vector<Scene> m_Scenes;
    std::map<std::string, int32_t> m_SceneByName;
    std::vector<SceneTrack> m_Tracks;
    std::vector<SceneEvent> m_Events;
    std::vector<Category> m_Categories;
};
