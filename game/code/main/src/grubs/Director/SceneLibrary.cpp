/*
 * Reads a scene script into flat arrays of scenes, tracks and events, plus category blocks whose
 * groups list scene indices. Load and LoadText both clear the library and hand the parsed tree to
 * Prepare, which reads scene names first, then categories, then each scene's tracks with their
 * criteria and events. A scene finds its tracks, and a track its events, by first index and count,
 * so each run must stay contiguous. Scenes and events also point into the tree, which the library
 * therefore keeps until Clear. Bad entries are mostly reported and skipped rather than failing the
 * load.
 */
#include "grubs/Director/SceneLibrary.h"

#include <cstring>

#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

// The position of a name is the category value that FindCategory returns, so the order matters. A
// list that is too short would leave null pointers at the end, which strcmp cannot take.
const char* const g_apszSceneCategoryName[kSC_Count] = {
    "",              "TestCategory",  "Cutscene",      "BlastSplatFront", "BlastSplatBack", "BlastSplatBuried",
    "Bored",         "Collect",       "CrateDrop",     "DamageInflicted", "BigDamage",      "FallSplat",
    "FirstBlood",    "Idle",          "IdleSick",      "MaxDamage",       "Missed",         "Mistake",
    "Poisoned",      "ShortOnTime",   "PassTurn",      "StartTurn",       "Targeted",       "TimedPayload1",
    "TimedPayload2", "TimedPayload3", "TimedPayload4", "TimedPayload5",   "HitLeft",        "HitTop",
    "HitRight",      "BumpLeft",      "BumpTop",       "BumpRight",       "Victory",        "Waiting",
    "Retreat",       "OneManBand",    "Greeting"};

// Indexed by the same category value as the names above, so both tables must change together:
// entry 2, "Cutscene", has 1000, and entry 6, "Bored", has 1.
const uint32_t g_uSceneCategoryPriority[kSC_Count] = {0, 0, 1000, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2, 2,
                                                      2, 2, 2,    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2};

// The position of a name is the event type, which ReadEvents stores in the low 8 bits of the
// packed word. The table can therefore hold at most 256 names.
const char* const g_apszSceneEventName[kEvent_Count] = {
    "ChangeEmote",      "LookAt",           "LookAtCamera",  "GestureAt",    "GestureAtCamera", "PlayAnim",
    "StopAnim",         "TriggerSpeech",    "SpawnAccessory", "ClearAccessory", "SpawnParticle", "Threaten",
    "Recast",           "TriggerScene",     "CameraLookAt",  "LockCamera",   "UnlockCamera",    "CommentaryText",
    "CameraShake",      "PlayNarration",    "PlaySound",     "CameraSnapTo", "CameraLookAtGrub", "CameraSnapToGrub",
    "ColourFade",       "VolumeFade",       "ColourAndVolumeFade", "StopFade", "SubtitleText"};

namespace
{
std::string NameOf(const Script::Datum* pDatum)
{
    const Script::Token& name = pDatum->GetName();
    // The string is built from the token's stated length, not up to a terminator, and the text
    // pointer is not used when the length is zero.
    return name.GetLength() ? std::string(name.GetText(), name.GetLength()) : std::string();
}

std::string ValueOf(const Script::Datum* pDatum)
{
    const Script::Token& value = pDatum->GetValue();
    return value.GetLength() ? std::string(value.GetText(), value.GetLength()) : std::string();
}

// The boolean criteria keys and the bit each sets when true.
struct FlagKey
{
    const char* pszKey;
    uint32_t uFlag;
};
// For these keys an explicit false has the same effect as leaving the key out.
const FlagKey c_aTrueKeys[] = {
    {"Critical", SceneCriteria::kCritical},   {"Lead", SceneCriteria::kLead},
    {"ActiveGrub", SceneCriteria::kActiveGrub}, {"Director", SceneCriteria::kDirector},
    {"Payload", SceneCriteria::kPayload},     {"OnScreen", SceneCriteria::kOnScreen},
    {"Targeted", SceneCriteria::kTargeted},   {"Safe", SceneCriteria::kSafe},
    {"Threat", SceneCriteria::kThreat},       {"Trinket1Locator", SceneCriteria::kTrinket1},
    {"Trinket2Locator", SceneCriteria::kTrinket2},
};
// The class keys: false refuses that class.
const FlagKey c_aClassKeys[] = {
    {"Heavy", SceneCriteria::kNoHeavy},
    {"Soldier", SceneCriteria::kNoSoldier},
    {"Scout", SceneCriteria::kNoScout},
    {"Scientist", SceneCriteria::kNoScientist},
};
// The value-compared keys: the bit holds the value.
const FlagKey c_aValueKeys[] = {
    {"Sick", SceneCriteria::kSick},
    {"KnockedOut", SceneCriteria::kKnockedOut},
};

const Script::Datum* FindKey(const Script::Datum* pParent, const char* pszName)
{
    // Keys are looked up as the datum does (without regard to case); only
    // category and event type names are exact.
    const int32_t i = pParent->IndexOf(pszName);
    // A negative index means the key is absent. Unlike GetChild by name, this lookup suits
    // optional keys because it reports nothing.
    return i >= 0 ? pParent->GetChild(i) : nullptr;
}
} // namespace

SceneLibrary::SceneLibrary() = default;

SceneLibrary::~SceneLibrary()
{
    Clear();
}

void SceneLibrary::Clear()
{
    // The records that point into the tree are dropped before the tree is released, so no scene or
    // event is left with a dangling datum. Track and scene pointers handed out earlier become
    // invalid here.
    m_Scenes.clear();
    m_SceneByName.clear();
    m_Tracks.clear();
    m_Events.clear();
    m_Categories.clear();
    if (m_pRoot)
        m_pRoot->Release();
    m_pRoot = nullptr;
}

uint32_t SceneLibrary::FindCategory(const char* pszName)
{
    if (!pszName || !*pszName)
        return kSC_None;
    // Starts at 1 because entry 0 is the empty name, which stands for no category.
    for (uint32_t i = 1; i < kSC_Count; ++i)
        if (std::strcmp(g_apszSceneCategoryName[i], pszName) == 0)
            return i;
    return kSC_None;
}

uint32_t SceneLibrary::FindEventType(const char* pszName)
{
    for (uint32_t i = 0; i < kEvent_Count; ++i)
        if (std::strcmp(g_apszSceneEventName[i], pszName) == 0)
            return i;
    // One past the last type means not found, so callers must compare with kEvent_Count before
    // using the result. The name itself must not be null.
    return kEvent_Count;
}

bool SceneLibrary::CheckPriorityTable(uint32_t uEntries)
{
    return QOR_CHECK(uEntries == kSC_Count, "Scene category priority list out of date!");
}

bool SceneLibrary::Load(const char* pszPath)
{
    // The old content goes first, so a failed load leaves an empty library, not the previous one.
    Clear();
    Script::Datum* pRoot = Script::Datum::Load(pszPath);
    return Prepare(pRoot);
}

bool SceneLibrary::LoadText(const char* pszText, const char* pszName)
{
    Clear();
    // Null text skips the parser and reaches Prepare as a null root, which is reported like a
    // failed parse.
    Script::Datum* pRoot =
        pszText ? Script::Datum::LoadText(pszText, static_cast<uint32_t>(std::strlen(pszText)), pszName) : nullptr;
    return Prepare(pRoot);
}

bool SceneLibrary::Prepare(Script::Datum* pRoot)
{
    if (!QOR_CHECK(pRoot != nullptr, "m_Library && \"failed to load scene library (check for syntax errors)\""))
        return false;
    CheckPriorityTable(sizeof(g_uSceneCategoryPriority) / sizeof(g_uSceneCategoryPriority[0]));
    // From here the library holds the root, and Clear gives it back with Release.
    m_pRoot = pRoot;

    const Script::Datum* pScenes = FindKey(m_pRoot, "SceneData");
    if (pScenes)
        for (int32_t i = 0; i < pScenes->GetCount(); ++i)
        {
            const Script::Datum* pScene = pScenes->GetChild(i);
            Scene scene;
            scene.m_strName = NameOf(pScene);
            scene.m_pDatum = pScene;
            // emplace does not overwrite. When two scenes share a name, FindScene returns the
            // first, while the second can still be reached by index.
            m_SceneByName.emplace(scene.m_strName, static_cast<int32_t>(m_Scenes.size()));
            m_Scenes.push_back(scene);
        }

    // Categories, then their groups' entries by scene name.
    if (const Script::Datum* pList = FindKey(m_pRoot, "CategoryList"))
        for (int32_t i = 0; i < pList->GetCount(); ++i)
        {
            const Script::Datum* pCategory = pList->GetChild(i);
            Category category;
            // An unknown name gives kSC_None. The block is still stored, but FindCategoryBlock
            // will not return it.
            category.m_uCategory = FindCategory(NameOf(pCategory).c_str());
            for (int32_t g = 0; g < pCategory->GetCount(); ++g)
            {
                const Script::Datum* pGroup = pCategory->GetChild(g);
                std::vector<int32_t> entries;
                // This needs the name map filled above. An entry naming an unknown scene is kept
                // as -1, so users of the groups must check for it before indexing.
                for (int32_t e = 0; e < pGroup->GetCount(); ++e)
                    entries.push_back(FindScene(ValueOf(pGroup->GetChild(e)).c_str()));
                category.m_Groups.push_back(std::move(entries));
            }
            m_Categories.push_back(std::move(category));
        }

    for (Scene& rScene : m_Scenes)
    {
        uint32_t uCount = 0;
        // The datum lookup reports a missing "TrackCount" ("Child != 0").
        const Script::Datum* pCount = rScene.m_pDatum->GetChild("TrackCount");
        if (pCount)
            Script::ToUnsignedValue(pCount, &uCount);
        // More tracks than the arrays hold is reported and clamped, so no
        // track or cast entry past the sixteenth is ever written.
        if (!QOR_CHECK(uCount <= kTracks_Max, "uTrackCount <= kTracks_Max"))
            uCount = kTracks_Max;
        // Scenes take consecutive runs of m_Tracks: counts of 3 and 2 give first tracks 0 and 3.
        // Indices are stored because the resize may move the array.
        rScene.m_uFirstTrack = static_cast<uint32_t>(m_Tracks.size());
        rScene.m_uTrackCount = uCount;
        m_Tracks.resize(m_Tracks.size() + uCount);
        uint32_t uCursor = 0;
        uint32_t uTrack = 0;
        while (const Script::Datum* pTrack = rScene.m_pDatum->FindNext("Track", &uCursor))
        {
            // Blocks beyond the count are dropped, since they have no record and would run into
            // the next scene's tracks.
            if (!QOR_CHECK(uTrack < uCount, "a scene holds more Track blocks than its TrackCount"))
                break;
            // Tracks are read in script order. ReadTrack resets its record, so a critical mark set
            // by a later track's relation survives only because the earlier track has already been
            // read.
            ReadTrack(pTrack, rScene.m_uFirstTrack, uTrack++);
        }
        // Done after all the blocks are read, so it also marks records for which the scene had
        // fewer Track blocks than its count.
        for (uint32_t t = 0; t < uCount; ++t)
            if (!m_Tracks[rScene.m_uFirstTrack + t].HasEvents())
                m_Tracks[rScene.m_uFirstTrack + t].m_uFlags |= SceneCriteria::kNoEvents;
    }
    return true;
}

int32_t SceneLibrary::FindScene(const char* pszName) const
{
    const auto it = m_SceneByName.find(pszName ? pszName : "");
    return it == m_SceneByName.end() ? -1 : it->second;
}

const SceneTrack* SceneLibrary::GetTrack(uint32_t uScene, uint32_t uTrack) const
{
    const Scene* pScene = GetScene(uScene);
    // The track index is relative to the scene and is checked against its count, so a caller
    // cannot reach a neighbouring scene's tracks.
    return pScene && uTrack < pScene->m_uTrackCount ? &m_Tracks[pScene->m_uFirstTrack + uTrack] : nullptr;
}

const SceneLibrary::Category* SceneLibrary::FindCategoryBlock(uint32_t uCategory) const
{
    // Blocks with unknown names are stored under kSC_None, so that value must not match them. If a
    // category has several blocks, the first one wins.
    if (uCategory == kSC_None)
        return nullptr;
    for (const Category& rCategory : m_Categories)
        if (rCategory.m_uCategory == uCategory)
            return &rCategory;
    return nullptr;
}

void SceneLibrary::ReadTrack(const Script::Datum* pTrack, uint32_t uFirst, uint32_t uIndex)
{
    SceneTrack& rTrack = m_Tracks[uFirst + uIndex];
    rTrack = SceneTrack{};
    if (const Script::Datum* pCriteria = FindKey(pTrack, "Criteria"))
        ReadCriteria(pCriteria, uFirst, uIndex);
    ReadEvents(pTrack, m_Tracks[uFirst + uIndex]);
}

void SceneLibrary::ReadCriteria(const Script::Datum* pCriteria, uint32_t uFirst, uint32_t uIndex)
{
    SceneTrack& rTrack = m_Tracks[uFirst + uIndex];
    auto readBool = [&](const char* pszKey, bool* pb) {
        const Script::Datum* p = FindKey(pCriteria, pszKey);
        // True only when the key exists and converts. The loops test this before they look at b,
        // so a value left from an earlier key is never used.
        return p && XSUCCEEDED(Script::ToBoolValue(p, pb));
    };
    bool b = false;
    for (const FlagKey& k : c_aTrueKeys)
        if (readBool(k.pszKey, &b) && b)
            rTrack.m_uFlags |= k.uFlag;
    // Here it is false that sets a bit: "Heavy" false sets kNoHeavy, while true or no key leaves
    // the class allowed.
    for (const FlagKey& k : c_aClassKeys)
        if (readBool(k.pszKey, &b) && !b)
            rTrack.m_uFlags |= k.uFlag;
    for (const FlagKey& k : c_aValueKeys)
        if (readBool(k.pszKey, &b))
        {
            // The tested bit tells an explicit false from a missing key. "Sick" false sets only
            // the tested bit, "Sick" true sets both, and no key sets neither.
            rTrack.m_uTested |= k.uFlag;
            if (b)
                rTrack.m_uFlags |= k.uFlag;
        }

    // Relations name an earlier track, which must then find an actor. One
    // naming this track or a later one is reported and dropped: its
    // condition could never be met, and marking a track past the scene's
    // end critical would write outside the scene's records.
    struct Relation
    {
        const char* pszKey;
        uint32_t uFlag;
        // Friend and Foe share one field, as do InFront and Behind. If a track gives both of a
        // pair, both flags are set but the field holds the track of the later table row.
        uint8_t SceneTrack::*pField;
    };
    static const Relation c_aRelations[] = {
        {"Friend", SceneCriteria::kFriend, &SceneTrack::m_uLoyalty},
        {"Foe", SceneCriteria::kFoe, &SceneTrack::m_uLoyalty},
        {"See", SceneCriteria::kSee, &SceneTrack::m_uSee},
        {"Blind", SceneCriteria::kBlind, &SceneTrack::m_uBlind},
        {"Near", SceneCriteria::kNear, &SceneTrack::m_uNear},
        {"InFront", SceneCriteria::kInFront, &SceneTrack::m_uRelative},
        {"Behind", SceneCriteria::kBehind, &SceneTrack::m_uRelative},
    };
    for (const Relation& r : c_aRelations)
    {
        const Script::Datum* p = FindKey(pCriteria, r.pszKey);
        int32_t nTrack = -1;
        if (!p || XFAILED(Script::ToSignedValue(p, &nTrack)))
            continue;
        // The sign is tested before the cast, since -1 would turn into a huge unsigned number. The
        // first track of a scene has no earlier one, so it can hold no relation.
        if (!QOR_CHECK(nTrack >= 0 && static_cast<uint32_t>(nTrack) < uIndex, "Relative track MUST be before this one!"))
            continue;
        rTrack.m_uFlags |= r.uFlag;
        // The narrowing loses nothing, because the index is below uIndex, which stays under
        // kTracks_Max.
        rTrack.*(r.pField) = static_cast<uint8_t>(nTrack);
        // The named track becomes critical even if its own criteria do not say so. nTrack counts
        // within the scene, hence the added uFirst.
        m_Tracks[uFirst + static_cast<uint32_t>(nTrack)].m_uFlags |= SceneCriteria::kCritical;
    }

    int32_t nTeam = -1;
    if (const Script::Datum* p = FindKey(pCriteria, "ForceTeamIndex"); p && XSUCCEEDED(Script::ToSignedValue(p, &nTeam)))
    {
        rTrack.m_uFlags |= SceneCriteria::kForcedTeam;
        rTrack.m_nForcedTeam = nTeam;
        int32_t nUnit = -1;
        // A unit index is read only alongside a valid team index; on its own it has no effect.
        if (const Script::Datum* q = FindKey(pCriteria, "ForceUnitIndex"); q && XSUCCEEDED(Script::ToSignedValue(q, &nUnit)))
        {
            rTrack.m_uFlags |= SceneCriteria::kForcedUnit;
            rTrack.m_nForcedUnit = nUnit;
        }
    }
}

void SceneLibrary::ReadEvents(const Script::Datum* pTrack, SceneTrack& rTrack)
{
    // The events of one track are appended without a break, so this start and the count describe
    // them fully. A track with no valid events keeps a count of 0.
    rTrack.m_uFirstEvent = static_cast<uint32_t>(m_Events.size());
    uint32_t uCursor = 0;
    while (const Script::Datum* pEvent = pTrack->FindNext("Event", &uCursor))
    {
        // The datum lookups report a missing "Type" or "Time".
        const Script::Datum* pType = pEvent->GetChild("Type");
        const Script::Datum* pTime = pEvent->GetChild("Time");
        // A skipped event adds nothing to the array or the count, so the track's run has no gaps.
        if (!pType || !pTime)
            continue;
        const uint32_t uType = FindEventType(ValueOf(pType).c_str());
        if (!QOR_CHECK(uType < kEvent_Count, "a scene event's Type names no event type"))
            continue;
        int32_t nTime = -1;
        const bool bTime = XSUCCEEDED(Script::ToSignedValue(pTime, &nTime));
        // The packed word holds 24 bits of time: a negative time or one of
        // 2^24 ms or more would wrap into another time or type.
        if (!QOR_CHECK(bTime && nTime >= 0 && nTime <= kMaxEventTime, "a scene event's Time lies outside 0 to 2^24 - 1 ms"))
            continue;
        SceneEvent event;
        // The time fills the upper 24 bits and the type the lower 8. PlayAnim, type 5, at 1500 ms
        // gives 1500 * 256 + 5 = 384005. Comparing two packed words therefore orders them by time
        // first, then by type.
        event.m_uPacked = static_cast<uint32_t>(nTime) * 256u + uType;
        // The event's other values stay in the tree, so this pointer is valid only until the
        // library is cleared.
        event.m_pDatum = pEvent;
        m_Events.push_back(event);
        ++rTrack.m_uEventCount;
    }
}
