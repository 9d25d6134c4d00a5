/*
 * Plays scripted scenes: it picks a scene by category or name, gives actors to its tracks and
 * steps the timed events of several scenes at once. PlayScene goes through FillCandidates,
 * CastScene and StartScene; LogicalUpdate then fires due events through PlayEvent and ends scenes
 * in FinishSlot. Events reach actors as property pokes, and the camera, HUD, sound and fades
 * through CameraMan and the two hook objects. The running state sits in m_Ld, which snapshots copy
 * whole; it names scenes by library index, so slots are stopped before the library changes.
 */
#include "grubs/Director/DirectorService.h"

#include <cmath>
#include <cstring>

#include "grubs/Director/CameraMan.h"
#include "grubs/Director/CameraManHooks.h"
#include "grubs/Director/DirectorHooks.h"
#include "grubs/Director/DirectorIds.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptDatum.h"
#include "script/ScriptNatives.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "script/ScriptValue.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

QOR_IMPLEMENT_TASK_CLASS(DirectorService, BaseManager, XEntityClass, &CLSID_DirectorService, &g_GameUnit)

DirectorService* DirectorService::c_pTheInstance = nullptr;

namespace
{
// How long the picture takes to fade back in after a skipped scene.
constexpr uint32_t kFadeInMs = 1000;

// Property reads that take whatever numeric kind the actor answers with,
// and the default when it declines or is gone.
int32_t PeekInt(TrackableHandle h, uint32_t uCode, int32_t nDefault)
{
    if (!h.IsValid())
        return nDefault;
    TrackableValue v;
    if (!v.Peek(h, uCode))
        return nDefault;
    // A bool counts as 1 or 0, so flags and numbers can be read the same way; a float, vector or
    // handle answer gives the default.
    switch (v.GetType())
    {
    case TrackableValue::kt_Int32:
        return v.GetInt32();
    case TrackableValue::kt_Uint32:
        return static_cast<int32_t>(v.GetUint32());
    case TrackableValue::kt_Bool:
        return v.GetBool() ? 1 : 0;
    default:
        return nDefault;
    }
}

// Accepts a 2-D or a 3-D answer and drops z. On false, x and y keep what the caller put there.
bool PeekPos2(TrackableHandle h, float& x, float& y)
{
    if (!h.IsValid())
        return false;
    TrackableValue v;
    if (!v.Peek(h, PropertyCode::Pos2))
        return false;
    if (v.GetType() == TrackableValue::kt_Vector2)
        v.GetVector2(x, y);
    else if (v.GetType() == TrackableValue::kt_Vector3)
    {
        float z = 0.0f;
        v.GetVector3(x, y, z);
    }
    else
        return false;
    return true;
}

// Only a three-component vector counts as a look direction. On false the outputs are untouched,
// and the view tests in Meets then refuse the candidate.
bool PeekLDir(TrackableHandle h, float& x, float& y, float& z)
{
    if (!h.IsValid())
        return false;
    TrackableValue v;
    if (!v.Peek(h, PropertyCode::LDir) || v.GetType() != TrackableValue::kt_Vector3)
        return false;
    v.GetVector3(x, y, z);
    return true;
}

// Unlike PeekInt this converts nothing: an integer answer gives the default too.
float PeekFloat(TrackableHandle h, uint32_t uCode, float fDefault)
{
    if (!h.IsValid())
        return fDefault;
    TrackableValue v;
    if (!v.Peek(h, uCode) || v.GetType() != TrackableValue::kt_Float32)
        return fDefault;
    return v.GetFloat32();
}

// Each poke helper builds a value of one exact kind and sends it under the property code. An
// invalid handle is ignored, so PlayEvent can address a track without an actor and need not test
// first.
void PokeInt(TrackableHandle h, uint32_t uCode, int32_t n)
{
    if (!h.IsValid())
        return;
    TrackableValue v;
    v.SetInt32(n);
    v.Poke(h, uCode);
}

void PokeUint(TrackableHandle h, uint32_t uCode, uint32_t u)
{
    if (!h.IsValid())
        return;
    TrackableValue v;
    v.SetUint32(u);
    v.Poke(h, uCode);
}

void PokeFloat(TrackableHandle h, uint32_t uCode, float f)
{
    if (!h.IsValid())
        return;
    TrackableValue v;
    v.SetFloat32(f);
    v.Poke(h, uCode);
}

void PokeBool(TrackableHandle h, uint32_t uCode, bool b)
{
    if (!h.IsValid())
        return;
    TrackableValue v;
    v.SetBool(b);
    v.Poke(h, uCode);
}

void PokeHandle(TrackableHandle h, uint32_t uCode, TrackableHandle hValue)
{
    if (!h.IsValid())
        return;
    TrackableValue v;
    v.SetTrackableHandle(hValue);
    v.Poke(h, uCode);
}

// Event parameters: optional, with the default when absent.
float ParamFloat(const Script::Datum* p, const char* pszKey, float fDefault = 0.0f)
{
    // A negative index means the key is absent, and the default set here is what comes back.
    float f = fDefault;
    const int32_t i = p->IndexOf(pszKey);
    if (i >= 0)
        Script::ToFloatValue(p->GetChild(i), &f);
    return f;
}

int32_t ParamInt(const Script::Datum* p, const char* pszKey, int32_t nDefault = 0)
{
    int32_t n = nDefault;
    const int32_t i = p->IndexOf(pszKey);
    if (i >= 0)
        Script::ToSignedValue(p->GetChild(i), &n);
    return n;
}

bool ParamBool(const Script::Datum* p, const char* pszKey, bool bDefault = false)
{
    bool b = bDefault;
    const int32_t i = p->IndexOf(pszKey);
    if (i >= 0)
        Script::ToBoolValue(p->GetChild(i), &b);
    return b;
}

// The value text of a parameter ("" when absent).
std::string ParamText(const Script::Datum* p, const char* pszKey)
{
    const int32_t i = p->IndexOf(pszKey);
    if (i < 0)
        return {};
    const Script::Token& value = p->GetChild(i)->GetValue();
    // Built with an explicit length, so the token's text does not have to end in a zero.
    return value.GetLength() ? std::string(value.GetText(), value.GetLength()) : std::string();
}

// Turns the text into its dictionary number, the form in which emotes, animations and speech ids
// are poked to actors.
uint32_t ParamToken(const Script::Datum* p, const char* pszKey)
{
    return Dictionary::Lookup(ParamText(p, pszKey).c_str());
}

// The input selections a camera lock may block, by their key suffix.
struct Selection
{
    // The suffix is joined to "DisableInput_" in LockCamera and to "EnableInput_" in UnlockCamera:
    // DisableInput_FuseTime blocks the selection "fuse_time".
    const char* pszKey;
    const char* pszSelection;
};
const Selection c_aSelections[] = {
    {"Walking", "walking"},       {"Jumping", "jumping"},   {"Aiming", "aiming"},
    {"Deployment", "deployment"}, {"FuseTime", "fuse_time"}, {"Camera", "camera"},
    {"EquipPanel", "equip_panel"}, {"HealthToggle", "health_toggle"},
};

// Categories in which the trigger actor is the lead candidate and the registered grubs supply the
// others; FillCandidates branches on this.
bool IsLeadTriggerCategory(uint32_t uCategory)
{
    switch (uCategory)
    {
    case kSC_BlastSplatFront:
    case kSC_BlastSplatBack:
    case kSC_BlastSplatBuried:
    case kSC_Collect:
    case kSC_DamageInflicted:
    case kSC_BigDamage:
    case kSC_FallSplat:
    case kSC_OneManBand:
        return true;
    default:
        return false;
    }
}

uint32_t Key(const char* pszName)
{
    return Script::Token::CalcHash(pszName);
}

// The two run functions below use GetInstance without a null check and rely on this test, which is
// paired with them in their hooks.
bool HasDirector()
{
    return DirectorService::GetInstance() != nullptr;
}
HRESULT RunPlayScene(Script::Stack& s)
{
    return DirectorService::GetInstance()->ScriptPlayScene(s, true);
}
HRESULT RunPlayUnskippableScene(Script::Stack& s)
{
    return DirectorService::GetInstance()->ScriptPlayScene(s, false);
}
const Script::NativeHook c_PlayScene = {&HasDirector, &RunPlayScene};
const Script::NativeHook c_PlayUnskippableScene = {&HasDirector, &RunPlayUnskippableScene};
} // namespace

DirectorService::DirectorService()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    // Zero bytes are not an idle state: 0 is a valid scene index and a valid event index. Without
    // the -1 values each slot would count as playing scene 0.
    for (Slot& rSlot : m_Ld.m_aSlots)
    {
        rSlot.m_nScene = -1;
        for (TrackableHandle& h : rSlot.m_aCast)
            h = TrackableHandle();
        for (int32_t& n : rSlot.m_anNextEvent)
            n = -1;
    }
    for (TrackableHandle& h : m_Ld.m_aActors)
        h = TrackableHandle();
    m_Ld.m_TriggerActor = m_Ld.m_SecondActor = TrackableHandle();
    m_Ld.m_LockRequest = m_Ld.m_ZoomRequest = m_Ld.m_ShakeRequest = kInvalidCameraRequestId;
    // The director answers its kind like any actor.
    Override& rType = m_Ld.m_aOverrides[m_Ld.m_uOverrideCount++];
    rType.m_uCode = PropertyCode::Type;
    // Written in the layout that Poke uses, so Peek answers it like any other override, with the
    // number in the first word.
    rType.m_uType = TrackableValue::kt_Int32;
    rType.m_auValue[0] = kKind_Director;
    // Only the first instance becomes the global one and serves the script natives; a further one
    // fails the check and stays unregistered.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == NULL"))
    {
        c_pTheInstance = this;
        InstallNatives(true);
    }
}

DirectorService::~DirectorService()
{
    // An instance that was never registered must not remove the natives or the pointer of the one
    // that is.
    if (c_pTheInstance == this)
    {
        InstallNatives(false);
        c_pTheInstance = nullptr;
    }
}

void DirectorService::InstallNatives(bool bInstall)
{
    Script::SetNativeHook("PlayScene", bInstall ? &c_PlayScene : nullptr);
    Script::SetNativeHook("PlayUnskippableScene", bInstall ? &c_PlayUnskippableScene : nullptr);
}

void DirectorService::Initialise()
{
    m_Ld.m_LockRequest = m_Ld.m_ZoomRequest = m_Ld.m_ShakeRequest = kInvalidCameraRequestId;
    // PlayScene uses the counter to choose where its search begins, so the rotation of scenes
    // starts from the same point after each Initialise.
    m_Ld.m_uPlayCounter = 0;
    LoadSceneLibrary(kLibraryPath);
}

bool DirectorService::LoadSceneLibrary(const char* pszFile)
{
    // Slots hold indices into the library about to be replaced. A scene left running would go on
    // with the tracks of whatever scene now has its index.
    StopAll();
    return m_Library.Load(pszFile);
}

bool DirectorService::LoadSceneLibraryText(const char* pszText)
{
    StopAll();
    return m_Library.LoadText(pszText);
}

// Only notes the wish; CarryOutPending loads the file at the start of the next logical step, so
// the library is not swapped while events are being played. Null asks for the default library, a
// second call before that step replaces the first, and a path too long for the buffer is cut off.
void DirectorService::RequestReload(const char* pszFile)
{
    std::strncpy(m_szReloadFile, pszFile ? pszFile : kLibraryPath, sizeof(m_szReloadFile) - 1);
    // strncpy writes no terminator when the text fills its limit.
    m_szReloadFile[sizeof(m_szReloadFile) - 1] = 0;
    m_Ld.m_bPendingReload = 1;
}

// ---------------------------------------------------------------------------
// Actors

void DirectorService::AddActor(TrackableHandle hActor)
{
    // An actor beyond kActors_Max is reported and left out of the list. Add an actor only once:
    // RemoveActor takes out a single entry.
    if (!QOR_CHECK(m_Ld.m_uActorCount < kActors_Max, "m_Count < kActors_Max"))
        return;
    m_Ld.m_aActors[m_Ld.m_uActorCount++] = hActor;
}

void DirectorService::RemoveActor(TrackableHandle hActor)
{
    // Forced, so a scene below kUninterruptible stops even if the actor's track in it has no
    // events.
    InterruptActor(hActor, true);
    // A scene that cannot be interrupted plays on without the actor: no
    // event may reach an entity that has gone.
    for (Slot& rSlot : m_Ld.m_aSlots)
        if (rSlot.m_nScene >= 0)
            for (uint32_t t = 0; t < rSlot.m_uTrackCount; ++t)
                if (rSlot.m_aCast[t] == hActor)
                    rSlot.m_aCast[t] = TrackableHandle();
    // Removing entry 1 of 4 moves 4 - 1 - 1 = 2 handles down and leaves a count of 3.
    for (uint32_t i = 0; i < m_Ld.m_uActorCount; ++i)
        if (m_Ld.m_aActors[i] == hActor)
        {
            // The list keeps its order: casting takes the first fitting actor.
            std::memmove(&m_Ld.m_aActors[i], &m_Ld.m_aActors[i + 1],
                         (m_Ld.m_uActorCount - i - 1) * sizeof(TrackableHandle));
            m_Ld.m_aActors[--m_Ld.m_uActorCount] = TrackableHandle();
            return;
        }
}

// Stops the scenes in which the actor is cast, except those at kUninterruptible or above. Without
// bForce a scene stops only if the actor's track has events; a track without events merely refers
// to the actor, and such a scene can go on.
void DirectorService::InterruptActor(TrackableHandle hActor, bool bForce)
{
    if (!hActor.IsValid())
        return;
    for (uint32_t s = 0; s < kScenes_Max; ++s)
    {
        const Slot& rSlot = m_Ld.m_aSlots[s];
        if (rSlot.m_nScene < 0 || rSlot.m_uPriority >= kUninterruptible)
            continue;
        for (uint32_t t = 0; t < rSlot.m_uTrackCount; ++t)
        {
            if (rSlot.m_aCast[t] != hActor)
                continue;
            const SceneTrack* pTrack = m_Library.GetTrack(static_cast<uint32_t>(rSlot.m_nScene), t);
            if (bForce || (pTrack && pTrack->HasEvents()))
            {
                StopSlot(s);
                // The slot is free now, so its remaining tracks need no look.
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Playing

int32_t DirectorService::PlaySceneWithSecond(const char* pszCategory, TrackableHandle hTrigger,
                                             TrackableHandle hSecond)
{
    // FillCandidates reads the second actor from m_Ld because PlayScene has no parameter for it.
    // Clearing it afterwards keeps it out of the next, unrelated call.
    m_Ld.m_SecondActor = hSecond;
    const int32_t nSlot = PlayScene(pszCategory, hTrigger);
    m_Ld.m_SecondActor = TrackableHandle();
    return nSlot;
}

// Sorts the possible actors into m_Lead and m_Others, from which CastTrack serves lead tracks and
// the rest. Order matters: without a distance criterion the first fitting entry wins, so the
// trigger and the second actor go in ahead of the registered grubs. An actor may appear in both
// lists; IsCast keeps it from getting two tracks.
void DirectorService::FillCandidates(uint32_t uCategory, TrackableHandle hTrigger)
{
    m_Lead.Clear();
    m_Others.Clear();
    const uint32_t n = m_Ld.m_uActorCount;
    const TrackableHandle* a = m_Ld.m_aActors;
    // Takes kKind_Grub only. The active grub has a kind of its own, so in the branches using this
    // it can enter the lists only as trigger or second actor.
    auto addKind2 = [&] {
        for (uint32_t i = 0; i < n; ++i)
            if (PeekInt(a[i], PropertyCode::Type, kKind_None) == kKind_Grub)
                m_Others.Add(a[i]);
    };
    auto addTrigger = [&](Candidates& rList, TrackableHandle h) {
        if (h.IsValid())
            rList.Add(h);
    };
    if (uCategory == kSC_Cutscene)
    {
        for (uint32_t i = 0; i < n; ++i)
            m_Others.Add(a[i]);
    }
    else if (IsLeadTriggerCategory(uCategory))
    {
        addTrigger(m_Lead, hTrigger);
        addKind2();
    }
    else if (uCategory == kSC_Idle || uCategory == kSC_IdleSick)
        addKind2();
    else if (uCategory >= kSC_TimedPayload1 && uCategory <= kSC_TimedPayload5)
    {
        // The trigger goes into the others because CastTrack searches only that list for payload
        // tracks.
        addTrigger(m_Others, hTrigger);
        float tx = 0.0f, ty = 0.0f;
        const bool bPos = PeekPos2(hTrigger, tx, ty);
        const float fRadius = PeekFloat(hTrigger, PropertyCode::TRad, 0.0f);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (PeekInt(a[i], PropertyCode::Type, kKind_None) != kKind_Grub)
                continue;
            float x = 0.0f, y = 0.0f;
            // Grubs strictly inside the trigger's radius become leads, the rest others. Squares
            // are compared: with radius 10, an offset of (6, 7) gives 36 + 49 = 85 < 100 and is
            // near, while (6, 8) gives 100 and is not. A trigger without a position or a radius
            // has nobody near it.
            const bool bNear = bPos && PeekPos2(a[i], x, y) &&
                               (x - tx) * (x - tx) + (y - ty) * (y - ty) < fRadius * fRadius;
            (bNear ? m_Lead : m_Others).Add(a[i]);
        }
    }
    else if (uCategory >= kSC_HitLeft && uCategory <= kSC_BumpRight)
    {
        addTrigger(m_Lead, hTrigger);
        addTrigger(m_Others, m_Ld.m_SecondActor);
        addKind2();
    }
    else if (uCategory == kSC_Greeting)
    {
        addTrigger(m_Lead, hTrigger);
        addTrigger(m_Others, m_Ld.m_SecondActor);
    }
    else
    {
        // The remaining categories draw on the registered actors other than the active grub; the
        // trigger itself is not added.
        for (uint32_t i = 0; i < n; ++i)
            if (PeekInt(a[i], PropertyCode::Type, kKind_None) != kKind_ActiveGrub)
                m_Others.Add(a[i]);
    }
}

// Searches the category's scenes group by group, starts the first one whose critical tracks can be
// filled, and answers its slot or -1. While a shot is simulated nothing starts and the counter
// stays put, so a simulation does not shift the choice of later scenes.
int32_t DirectorService::PlayScene(const char* pszCategory, TrackableHandle hTrigger, const char* pszScene)
{
    if (GetDirectorHooks().IsSimulating())
        return -1;
    const uint32_t uCounter = m_Ld.m_uPlayCounter++;
    const uint32_t uCategory = SceneLibrary::FindCategory(pszCategory);
    const SceneLibrary::Category* pBlock = m_Library.FindCategoryBlock(uCategory);
    if (!pBlock)
        return -1;
    m_Ld.m_TriggerActor = hTrigger;
    int32_t nWanted = -1;
    // A name narrows the search to that one scene but does not widen it: a scene that is in the
    // library but not in this category's groups is not started.
    if (pszScene && *pszScene)
    {
        nWanted = m_Library.FindScene(pszScene);
        if (nWanted < 0)
            return -1;
    }
    // A full table is detected before any casting is done. No running scene is ended to make room.
    bool bFree = false;
    for (const Slot& rSlot : m_Ld.m_aSlots)
        bFree = bFree || rSlot.m_nScene < 0;
    if (!bFree)
        return -1;

    FillCandidates(uCategory, hTrigger);
    const uint32_t uPriority = g_uSceneCategoryPriority[uCategory];
    TrackableHandle aCast[kTracks_Max];
    for (const std::vector<int32_t>& rGroup : pBlock->m_Groups)
    {
        const uint32_t uEntries = static_cast<uint32_t>(rGroup.size());
        // An empty group skips this loop, so the modulo below never divides by zero.
        for (uint32_t j = 0; j < uEntries; ++j)
        {
            // The counter rotates the starting point: at 7 with 3 entries the order is 1, 2, 0,
            // and the next request begins at 2. The counter also moves on for requests that find
            // nothing.
            const int32_t nScene = rGroup[(uCounter + j) % uEntries];
            if (nScene < 0 || (nWanted >= 0 && nScene != nWanted))
                continue;
            if (CastScene(static_cast<uint32_t>(nScene), uPriority, aCast))
                return StartScene(static_cast<uint32_t>(nScene), uCategory, uPriority, aCast, true);
        }
    }
    return -1;
}

// Starts a named scene without looking at category groups, casting criteria or critical tracks.
// Director tracks get the director; the others get registered grubs, active or not, in list order.
// Tracks left over when the list runs out stay empty, and the scene starts all the same.
int32_t DirectorService::PlayCutscene(const char* pszScene)
{
    if (GetDirectorHooks().IsSimulating())
        return -1;
    ++m_Ld.m_uPlayCounter;
    const int32_t nScene = m_Library.FindScene(pszScene);
    if (nScene < 0)
        return -1;
    const SceneLibrary::Scene* pScene = m_Library.GetScene(static_cast<uint32_t>(nScene));
    TrackableHandle aCast[kTracks_Max];
    uint32_t uNext = 0;
    for (uint32_t t = 0; t < pScene->m_uTrackCount; ++t)
    {
        const SceneTrack* pTrack = m_Library.GetTrack(static_cast<uint32_t>(nScene), t);
        aCast[t] = TrackableHandle();
        if (pTrack->m_uFlags & SceneCriteria::kDirector)
        {
            aCast[t] = GetHandle();
            continue;
        }
        // uNext is kept from track to track and only moves forward, so no list entry serves two
        // tracks.
        while (uNext < m_Ld.m_uActorCount)
        {
            const TrackableHandle h = m_Ld.m_aActors[uNext++];
            const int32_t nKind = PeekInt(h, PropertyCode::Type, kKind_None);
            if (nKind == kKind_ActiveGrub || nKind == kKind_Grub)
            {
                aCast[t] = h;
                break;
            }
        }
    }
    return StartScene(static_cast<uint32_t>(nScene), kSC_Cutscene, kCutscenePriority, aCast, true);
}

// Looks at the first uCount places only. While track 3 is being cast, places 0 to 2 are decided,
// and later ones may still hold handles from a scene that was tried before.
bool DirectorService::IsCast(TrackableHandle hActor, const TrackableHandle* pCast, uint32_t uCount) const
{
    for (uint32_t i = 0; i < uCount; ++i)
        if (pCast[i] == hActor)
            return true;
    return false;
}

// Fills the tracks in order, since each choice depends on those already made. A track may stay
// empty unless it is critical; then the scene is refused and pCast is left partly filled, to be
// overwritten by the next attempt.
bool DirectorService::CastScene(uint32_t uScene, uint32_t uPriority, TrackableHandle* pCast)
{
    const SceneLibrary::Scene* pScene = m_Library.GetScene(uScene);
    for (uint32_t t = 0; t < pScene->m_uTrackCount; ++t)
    {
        pCast[t] = CastTrack(uScene, t, uPriority, pCast);
        const SceneTrack* pTrack = m_Library.GetTrack(uScene, t);
        if (!pCast[t].IsValid() && (pTrack->m_uFlags & SceneCriteria::kCritical))
            return false;
    }
    return true;
}

// Chooses the actor for one track, or answers an invalid handle. The special flags are tested in a
// fixed order (director, payload, active grub, forced team) and the first one set decides alone; a
// track with none of them goes on to the list search at the end.
TrackableHandle DirectorService::CastTrack(uint32_t uScene, uint32_t uTrack, uint32_t uPriority,
                                           const TrackableHandle* pCast)
{
    const SceneTrack& rTrack = *m_Library.GetTrack(uScene, uTrack);
    const uint32_t f = rTrack.m_uFlags;
    if (f & SceneCriteria::kDirector)
        return GetHandle();
    if (f & SceneCriteria::kPayload)
    {
        for (uint32_t i = 0; i < m_Others.m_uCount; ++i)
        {
            const TrackableHandle h = m_Others.m_a[i];
            // Picked by kind alone: Meets refuses payloads, so it cannot be asked here.
            if (!IsCast(h, pCast, uTrack) && PeekInt(h, PropertyCode::Type, kKind_None) == kKind_Payload)
                return h;
        }
        return TrackableHandle();
    }
    if (f & SceneCriteria::kActiveGrub)
    {
        for (uint32_t i = 0; i < m_Ld.m_uActorCount; ++i)
        {
            const TrackableHandle h = m_Ld.m_aActors[i];
            // The first active grub decides. If it is already cast or does not fit, the track
            // stays empty and the search does not go on.
            if (PeekInt(h, PropertyCode::Type, kKind_None) == kKind_ActiveGrub)
                return !IsCast(h, pCast, uTrack) && Meets(h, rTrack, uPriority, pCast) ? h : TrackableHandle();
        }
        return TrackableHandle();
    }
    if (f & SceneCriteria::kForcedTeam)
    {
        for (uint32_t i = 0; i < m_Lead.m_uCount; ++i)
        {
            const TrackableHandle h = m_Lead.m_a[i];
            const int32_t nKind = PeekInt(h, PropertyCode::Type, kKind_None);
            if ((nKind != kKind_ActiveGrub && nKind != kKind_Grub) || IsCast(h, pCast, uTrack))
                continue;
            // Team must match, and unit only when kForcedUnit is set. Meets is not asked, so
            // flags, views or a more important scene do not rule out a forced grub.
            if (PeekInt(h, PropertyCode::Team, -1) != rTrack.m_nForcedTeam)
                continue;
            if ((f & SceneCriteria::kForcedUnit) && PeekInt(h, PropertyCode::Unit, -1) != rTrack.m_nForcedUnit)
                continue;
            return h;
        }
        return TrackableHandle();
    }
    const Candidates& rList = (f & SceneCriteria::kLead) ? m_Lead : m_Others;
    const bool bNear = (f & SceneCriteria::kNear) != 0;
    float nx = 0.0f, ny = 0.0f;
    // A near track measures from another cast actor; if that one has no position, nobody is
    // chosen.
    if (bNear && !PeekPos2(pCast[rTrack.m_uNear], nx, ny))
        return TrackableHandle();
    // The starting value doubles as a limit: a candidate 1000000 units away or further is not
    // taken.
    float fBest = 1000000.0f;
    TrackableHandle hBest;
    for (uint32_t i = 0; i < rList.m_uCount; ++i)
    {
        const TrackableHandle h = rList.m_a[i];
        if (IsCast(h, pCast, uTrack) || !Meets(h, rTrack, uPriority, pCast))
            continue;
        if (!bNear)
            return h;
        float x = 0.0f, y = 0.0f;
        if (!PeekPos2(h, x, y))
            continue;
        const float fDistance = std::sqrt((x - nx) * (x - nx) + (y - ny) * (y - ny));
        // Strictly less, so of two candidates at the same distance the earlier one in the list
        // stays.
        if (fDistance < fBest)
        {
            fBest = fDistance;
            hBest = h;
        }
    }
    return hBest;
}

// Tests one actor against a track's criteria; the first failure refuses it. Loyalty and view
// criteria name another track by number, and pCast supplies that track's actor. Properties the
// actor does not answer read as defaults: no flags, alliance -1, and kind none, which refuses it.
bool DirectorService::Meets(TrackableHandle hActor, const SceneTrack& rTrack, uint32_t uPriority,
                            const TrackableHandle* pCast)
{
    if (!hActor.IsValid())
        return false;
    const uint32_t f = rTrack.m_uFlags;
    // An actor busy in a more important scene is not taken for a track that
    // would make it act.
    if (rTrack.HasEvents())
    {
        // Scen holds the slot the actor is performing in; it is range-checked and the slot must be
        // running before its priority counts. Equal priority does not refuse: the actor is taken,
        // and StartScene interrupts the older scene unless that one is uninterruptible.
        const int32_t nScene = PeekInt(hActor, PropertyCode::Scen, -1);
        if (nScene >= 0 && nScene < int32_t(kScenes_Max) && m_Ld.m_aSlots[nScene].m_nScene >= 0 &&
            m_Ld.m_aSlots[nScene].m_uPriority > uPriority)
            return false;
    }
    const int32_t nKind = PeekInt(hActor, PropertyCode::Type, kKind_None);
    if (nKind == kKind_None || nKind == kKind_Payload || nKind == kKind_Director)
        return false;
    const uint32_t uFlags = static_cast<uint32_t>(PeekInt(hActor, PropertyCode::Flag, 0));
    if ((f & SceneCriteria::kSafe) && (uFlags & kFlag_Danger))
        return false;
    // Works both ways: a threat track takes only threats, and any other track refuses them.
    if (((f & SceneCriteria::kThreat) != 0) != (nKind == kKind_Threat))
        return false;
    if (uFlags & kFlag_Excluded)
        return false;
    if (f & (SceneCriteria::kFriend | SceneCriteria::kFoe))
    {
        // The comparison is with the cast actor that m_uLoyalty names or, when that place is
        // empty, with the team whose turn it is. If both flags are set, kFriend decides. Two
        // unknown alliances, -1 and -1, count as the same.
        const TrackableHandle hLoyal = pCast[rTrack.m_uLoyalty];
        const int32_t nOther =
            hLoyal.IsValid() ? PeekInt(hLoyal, PropertyCode::Alli, -1) : GetDirectorHooks().GetCurrentAlliance();
        const bool bSame = PeekInt(hActor, PropertyCode::Alli, -1) == nOther;
        if ((f & SceneCriteria::kFriend) ? !bSame : bSame)
            return false;
    }
    if ((f & SceneCriteria::kOnScreen) && !(uFlags & kFlag_OnScreen))
        return false;
    if ((f & SceneCriteria::kTargeted) && !(uFlags & kFlag_Targeted))
        return false;
    // m_uTested says whether the criterion was given at all, and the bit in f says which way. A
    // track can therefore demand a sick actor, demand one that is not sick, or accept either;
    // kKnockedOut below works alike.
    if ((rTrack.m_uTested & SceneCriteria::kSick) &&
        ((f & SceneCriteria::kSick) != 0) != ((uFlags & kFlag_Sick) != 0))
        return false;
    if ((rTrack.m_uTested & SceneCriteria::kKnockedOut) &&
        ((f & SceneCriteria::kKnockedOut) != 0) != ((uFlags & kFlag_KnockedOut) != 0))
        return false;

    // Views: the cosine between a look direction and the way to the other
    // actor, against cos 70 degrees.
    auto facing = [](TrackableHandle hLooker, TrackableHandle hFrom, TrackableHandle hTo, float& rDot) {
        float fx = 0.0f, fy = 0.0f, tx = 0.0f, ty = 0.0f, lx = 0.0f, ly = 0.0f, lz = 0.0f;
        if (!PeekPos2(hFrom, fx, fy) || !PeekPos2(hTo, tx, ty) || !PeekLDir(hLooker, lx, ly, lz))
            return false;
        const float dx = tx - fx, dy = ty - fy;
        const float fLength = std::sqrt(dx * dx + dy * dy);
        // Only x and y count. A look of (1, 0) towards an offset of (3, 4) gives 3 / 5 = 0.6,
        // above cos 70 degrees (about 0.34), so the other is in view. Two actors on one spot give
        // 0, which fails kSee and kInFront but passes kBlind and kBehind.
        rDot = fLength > 0.0f ? (lx * dx + ly * dy) / fLength : 0.0f;
        return true;
    };
    float fDot = 0.0f;
    if (f & SceneCriteria::kSee)
        if (!facing(hActor, hActor, pCast[rTrack.m_uSee], fDot) || fDot < kCos70)
            return false;
    if (f & SceneCriteria::kBlind)
        if (!facing(hActor, hActor, pCast[rTrack.m_uBlind], fDot) || fDot > kCos70)
            return false;
    if (f & (SceneCriteria::kInFront | SceneCriteria::kBehind))
    {
        // The roles turn round here: the reference actor does the looking and the candidate is
        // what it looks at.
        const TrackableHandle hRelative = pCast[rTrack.m_uRelative];
        if (!facing(hRelative, hRelative, hActor, fDot))
            return false;
        if ((f & SceneCriteria::kInFront) ? fDot < kCos70 : fDot > kCos70)
            return false;
    }
    constexpr uint32_t kClassFlags =
        SceneCriteria::kNoHeavy | SceneCriteria::kNoSoldier | SceneCriteria::kNoScout | SceneCriteria::kNoScientist;
    if ((f & kClassFlags) && (nKind == kKind_ActiveGrub || nKind == kKind_Grub))
    {
        const int32_t nClass = GetDirectorHooks().GetGrubClass(PeekInt(hActor, PropertyCode::Team, -1),
                                                               PeekInt(hActor, PropertyCode::Unit, -1));
        static const uint32_t c_auRefused[4] = {SceneCriteria::kNoHeavy, SceneCriteria::kNoSoldier,
                                                SceneCriteria::kNoScout, SceneCriteria::kNoScientist};
        // The class picks its refusing bit, so class 2 is turned away by kNoScout. An unknown
        // class (-1) is refused by none of them.
        if (nClass >= 0 && nClass < 4 && (f & c_auRefused[nClass]))
            return false;
    }
    if ((f & SceneCriteria::kTrinket1) && !(uFlags & kFlag_Trinket1))
        return false;
    if ((f & SceneCriteria::kTrinket2) && !(uFlags & kFlag_Trinket2))
        return false;
    return true;
}

int32_t DirectorService::StartScene(uint32_t uScene, uint32_t uCategory, uint32_t uPriority,
                                    const TrackableHandle* pCast, bool bSkippable)
{
    int32_t nSlot = -1;
    for (uint32_t s = 0; s < kScenes_Max && nSlot < 0; ++s)
        if (m_Ld.m_aSlots[s].m_nScene < 0)
            nSlot = static_cast<int32_t>(s);
    if (nSlot < 0)
        return -1;
    const SceneLibrary::Scene* pScene = m_Library.GetScene(uScene);
    const uint32_t uTracks = pScene->m_uTrackCount;
    // Actors with something to do are first released from other scenes. The free slot chosen above
    // stays free meanwhile, since interrupting only ends scenes.
    for (uint32_t t = 0; t < uTracks; ++t)
        if (pCast[t].IsValid() && m_Library.GetTrack(uScene, t)->HasEvents())
            InterruptActor(pCast[t], false);

    Slot& rSlot = m_Ld.m_aSlots[nSlot];
    // Puts the scene time back to 0 and clears a skip request left by the slot's previous scene.
    std::memset(static_cast<void*>(&rSlot), 0, sizeof(rSlot));
    rSlot.m_nScene = static_cast<int32_t>(uScene);
    rSlot.m_uCategory = uCategory;
    rSlot.m_uPriority = uPriority;
    rSlot.m_uTrackCount = uTracks;
    rSlot.m_bSkippable = bSkippable ? 1 : 0;
    for (uint32_t t = 0; t < kTracks_Max; ++t)
    {
        const SceneTrack* pTrack = t < uTracks ? m_Library.GetTrack(uScene, t) : nullptr;
        rSlot.m_aCast[t] = pTrack ? pCast[t] : TrackableHandle();
        // 0 is the first event and -1 means nothing left to play, so a track without events never
        // keeps the scene running. A track with events but no actor still runs, because camera,
        // sound and HUD events need none.
        rSlot.m_anNextEvent[t] = pTrack && pTrack->HasEvents() ? 0 : -1;
    }
    // The slot number written into Scen is what Meets reads later to find the priority of the
    // scene holding the actor. Actors on tracks without events are not marked and stay available.
    for (uint32_t t = 0; t < uTracks; ++t)
        if (rSlot.m_anNextEvent[t] == 0)
            PokeInt(rSlot.m_aCast[t], PropertyCode::Scen, nSlot);
    return nSlot;
}

void DirectorService::StopSlot(uint32_t uSlot)
{
    Slot& rSlot = m_Ld.m_aSlots[uSlot];
    if (rSlot.m_nScene < 0)
        return;
    // The slot is freed before the actors are told, so the cast has to be read from a copy.
    const Slot copy = rSlot;
    rSlot.m_nScene = -1;
    // An actor taken over by a newer scene already carries that scene's slot number; resetting it
    // would hide the newer scene from Meets.
    for (uint32_t t = 0; t < copy.m_uTrackCount; ++t)
        if (copy.m_aCast[t].IsValid() && PeekInt(copy.m_aCast[t], PropertyCode::Scen, -1) == int32_t(uSlot))
            PokeInt(copy.m_aCast[t], PropertyCode::Scen, -1);
}

void DirectorService::StopAll()
{
    for (uint32_t s = 0; s < kScenes_Max; ++s)
        StopSlot(s);
}

bool DirectorService::IsScenePlaying(const char* pszScene) const
{
    const int32_t nScene = m_Library.FindScene(pszScene);
    if (nScene < 0)
        return false;
    for (const Slot& rSlot : m_Ld.m_aSlots)
        if (rSlot.m_nScene == nScene)
            return true;
    return false;
}

// Only marks the scenes; the next logical step plays no more of their events and sends them to
// FinishSlot. Unskippable cut-scenes and scenes of other categories play on.
void DirectorService::SkipCutscenes()
{
    for (Slot& rSlot : m_Ld.m_aSlots)
        if (rSlot.m_nScene >= 0 && rSlot.m_uCategory == kSC_Cutscene && rSlot.m_bSkippable)
            rSlot.m_bSkipRequested = 1;
}

TrackableHandle DirectorService::FindActiveGrub()
{
    for (uint32_t i = 0; i < m_Ld.m_uActorCount; ++i)
        if (PeekInt(m_Ld.m_aActors[i], PropertyCode::Type, kKind_None) == kKind_ActiveGrub)
            return m_Ld.m_aActors[i];
    return TrackableHandle();
}

// Can be called when there is no director and then answers -1. Without an active grub the scene is
// requested with an empty trigger.
int32_t DirectorService::PlayForActiveGrub(const char* pszCategory)
{
    DirectorService* pDirector = GetInstance();
    return pDirector ? pDirector->PlayScene(pszCategory, pDirector->FindActiveGrub()) : -1;
}

void DirectorService::SkipPlayingCutscenes()
{
    if (DirectorService* pDirector = GetInstance())
        pDirector->SkipCutscenes();
}

// ---------------------------------------------------------------------------
// The logical step

void DirectorService::WithdrawHeld(CameraRequestId& rId)
{
    // The id is cleared even when there is no camera manager, so the same request is not withdrawn
    // twice, and a call with nothing held does nothing.
    if (rId != kInvalidCameraRequestId)
        if (CameraMan* pCamera = CameraMan::GetInstance())
            pCamera->WithdrawRequest(rId);
    rId = kInvalidCameraRequestId;
}

// Reloads and stops are asked for by flags and done here, before any slot is walked, because both
// end scenes that the walk would otherwise be in the middle of.
void DirectorService::CarryOutPending()
{
    if (m_Ld.m_bPendingReload)
    {
        m_Ld.m_bPendingReload = 0;
        // An empty name falls back to the default library.
        LoadSceneLibrary(m_szReloadFile[0] ? m_szReloadFile : kLibraryPath);
    }
    if (m_Ld.m_bPendingStop)
    {
        m_Ld.m_bPendingStop = 0;
        // Scenes ended this way do not pass through FinishSlot, so the HUD lock, the screen colour
        // and the held camera requests are reset here. Fading from clear to clear in 0 ms removes
        // a tint at once.
        StopAll();
        GetCameraManHooks().SetHudCameraLock(false);
        const float afClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        GetDirectorHooks().ColourFade(afClear, afClear, 0);
        WithdrawHeld(m_Ld.m_ZoomRequest);
        WithdrawHeld(m_Ld.m_LockRequest);
        WithdrawHeld(m_Ld.m_ShakeRequest);
    }
}

int32_t DirectorService::LogicalUpdate(uint32_t)
{
    CarryOutPending();
    // Slots are walked in order: a scene started during the walk takes its first step in this pass
    // if it landed in a higher slot, and otherwise in the next.
    for (uint32_t s = 0; s < kScenes_Max; ++s)
    {
        Slot& rSlot = m_Ld.m_aSlots[s];
        if (rSlot.m_nScene < 0)
            continue;
        const int32_t nScene = rSlot.m_nScene;
        rSlot.m_bShakePlayed = 0;
        bool bRunning = false;
        // A scene marked for skipping plays nothing and falls through to FinishSlot, with
        // m_anNextEvent still showing where each track was broken off.
        if (!rSlot.m_bSkipRequested)
            for (uint32_t t = 0; t < rSlot.m_uTrackCount && rSlot.m_nScene == nScene; ++t)
            {
                if (rSlot.m_anNextEvent[t] < 0)
                    continue;
                const SceneTrack* pTrack = m_Library.GetTrack(static_cast<uint32_t>(nScene), t);
                const SceneEvent* pEvent =
                    m_Library.GetEvent(pTrack->m_uFirstEvent + static_cast<uint32_t>(rSlot.m_anNextEvent[t]));
                // At most one event per track is played in a step, so events that share a time on
                // one track come out on consecutive steps, while different tracks can fire
                // together.
                if (rSlot.m_uTime >= pEvent->GetTime())
                {
                    // The cursor moves before the event plays, because PlayEvent may end this
                    // scene and let another take the slot; moving it afterwards would alter the
                    // wrong scene.
                    if (++rSlot.m_anNextEvent[t] >= int32_t(pTrack->m_uEventCount))
                        rSlot.m_anNextEvent[t] = -1;
                    PlayEvent(s, t, *pEvent);
                }
                bRunning = bRunning || rSlot.m_anNextEvent[t] >= 0;
            }
        // An event may have stopped this very scene (a scene it triggered
        // took the actor).
        if (rSlot.m_nScene != nScene)
            continue;
        if (bRunning)
        {
            // Time advances after the tracks have been looked at, so events at time 0 fire in the
            // scene's first step.
            rSlot.m_uTime += kStepMs;
            continue;
        }
        // Reached in the same step in which the last event was played.
        FinishSlot(s);
    }
    return kStepMs;
}

// Ends a scene that ran out of events or was skipped. The order is: hand back what it held, report
// the end of a cut-scene, free the slot, and only then offer the grubs of the cast a follow-up
// scene.
void DirectorService::FinishSlot(uint32_t uSlot)
{
    // Taken as a copy because the script event and StopSlot can change the slot while the cast and
    // cursors are still needed below.
    const Slot copy = m_Ld.m_aSlots[uSlot];
    const uint32_t uScene = static_cast<uint32_t>(copy.m_nScene);
    if (copy.m_bShakePlayed)
        WithdrawHeld(m_Ld.m_ShakeRequest);
    if (copy.m_bSkipRequested)
    {
        // Whatever the skipped part would have handed back is handed back.
        for (uint32_t t = 0; t < copy.m_uTrackCount; ++t)
        {
            if (copy.m_anNextEvent[t] < 0)
                continue;
            const SceneTrack* pTrack = m_Library.GetTrack(uScene, t);
            // Starts at the first unplayed event: with 5 events and the cursor at 3, events 3 and
            // 4 are examined. Only camera unlocks are carried out, as they give input back to the
            // player; other skipped events are dropped.
            for (uint32_t e = static_cast<uint32_t>(copy.m_anNextEvent[t]); e < pTrack->m_uEventCount; ++e)
            {
                const SceneEvent* pEvent = m_Library.GetEvent(pTrack->m_uFirstEvent + e);
                if (pEvent->GetType() == kEvent_UnlockCamera)
                    UnlockCamera(pEvent->m_pDatum);
            }
        }
        GetCameraManHooks().SetHudCameraLock(false);
        GetCameraManHooks().ClearCommentary();
        GetDirectorHooks().RestoreAfterSkip(kFadeInMs);
    }
    if (copy.m_uCategory == kSC_Cutscene)
        if (const SceneLibrary::Scene* pScene = m_Library.GetScene(uScene))
            GetDirectorHooks().CutsceneFinished(pScene->m_strName.c_str());
    StopSlot(uSlot);
    // Comes after StopSlot, so the slot is free for the new scene and the actors no longer carry
    // its number. Empty places read as kKind_None and are passed over, and so is the active grub.
    for (uint32_t t = 0; t < copy.m_uTrackCount; ++t)
        if (PeekInt(copy.m_aCast[t], PropertyCode::Type, kKind_None) == kKind_Grub)
            PlayScene(g_apszSceneCategoryName[kSC_OneManBand], copy.m_aCast[t]);
}

// With UseCurrentGrub the team and unit are ignored; otherwise both must match, and the active
// grub can be found by its numbers as well. If nobody fits, the handle is invalid, PeekPos2 fails
// on it and the camera event does nothing.
TrackableHandle DirectorService::FindGrub(const Script::Datum* pEvent)
{
    const bool bCurrent = ParamBool(pEvent, "UseCurrentGrub");
    const int32_t nTeam = ParamInt(pEvent, "TeamIndex", -1);
    const int32_t nUnit = ParamInt(pEvent, "UnitIndex", -1);
    for (uint32_t i = 0; i < m_Ld.m_uActorCount; ++i)
    {
        const TrackableHandle h = m_Ld.m_aActors[i];
        const int32_t nKind = PeekInt(h, PropertyCode::Type, kKind_None);
        if (bCurrent ? nKind == kKind_ActiveGrub
                     : (nKind == kKind_ActiveGrub || nKind == kKind_Grub) &&
                           PeekInt(h, PropertyCode::Team, -1) == nTeam && PeekInt(h, PropertyCode::Unit, -1) == nUnit)
            return h;
    }
    return TrackableHandle();
}

void DirectorService::LockCamera(const Script::Datum* pEvent)
{
    for (const Selection& s : c_aSelections)
        if (ParamBool(pEvent, (std::string("DisableInput_") + s.pszKey).c_str()))
            GetDirectorHooks().SetSelection(s.pszSelection, true);
    GetCameraManHooks().SetHudCameraLock(true);
    // One lock request serves all running scenes. An id already held is kept; a second request
    // would overwrite the only record of the first, which could then no longer be withdrawn.
    if (m_Ld.m_LockRequest == kInvalidCameraRequestId)
        if (CameraMan* pCamera = CameraMan::GetInstance())
            m_Ld.m_LockRequest = pCamera->RequestCamera(kRequestTypeCamera_Target);
}

void DirectorService::UnlockCamera(const Script::Datum* pEvent)
{
    // Only the selections named by this event are freed, so scene data must list under
    // EnableInput_ each input that its lock blocked under DisableInput_.
    for (const Selection& s : c_aSelections)
        if (ParamBool(pEvent, (std::string("EnableInput_") + s.pszKey).c_str()))
            GetDirectorHooks().SetSelection(s.pszSelection, false);
    GetCameraManHooks().SetHudCameraLock(false);
    // The zoom goes with the lock, since CameraLookAt events ask for a zoom only while the lock is
    // held.
    WithdrawHeld(m_Ld.m_ZoomRequest);
    WithdrawHeld(m_Ld.m_LockRequest);
}

// Carries out one event for the actor of its track. For an actor in the water the event is
// dropped, camera and sound events included. A track with no actor still plays those, and its
// pokes have no effect.
void DirectorService::PlayEvent(uint32_t uSlot, uint32_t uTrack, const SceneEvent& rEvent)
{
    Slot& rSlot = m_Ld.m_aSlots[uSlot];
    const TrackableHandle hActor = rSlot.m_aCast[uTrack];
    const Script::Datum* p = rEvent.m_pDatum;
    DirectorHooks& rHooks = GetDirectorHooks();
    if (hActor.IsValid() && rHooks.IsInWater(hActor))
        return;
    CameraMan* pCamera = CameraMan::GetInstance();
    // Pokes only the keys present in the event; an absent key leaves the actor's current value
    // alone and does not reset it to a default.
    auto pokeEmote = [&] {
        if (p->IndexOf("Emote") >= 0)
            PokeUint(hActor, PropertyCode::Emot, ParamToken(p, "Emote"));
        if (p->IndexOf("Coyness") >= 0)
            PokeFloat(hActor, PropertyCode::Coyn, ParamFloat(p, "Coyness"));
        if (p->IndexOf("EyeZone") >= 0)
            PokeFloat(hActor, PropertyCode::IZon, ParamFloat(p, "EyeZone"));
        if (p->IndexOf("BlendRate") >= 0)
            PokeFloat(hActor, PropertyCode::PBln, ParamFloat(p, "BlendRate"));
        if (p->IndexOf("AllowBlinking") >= 0)
            PokeBool(hActor, PropertyCode::Blin, ParamBool(p, "AllowBlinking"));
    };
    // A target names a track of this scene; anything else is nobody, never
    // a cast entry past this scene's tracks.
    auto target = [&] {
        const int32_t n = ParamInt(p, "Target", -1);
        return n >= 0 && uint32_t(n) < rSlot.m_uTrackCount ? rSlot.m_aCast[n] : TrackableHandle();
    };
    // The target is set on the request made by LockCamera, so without that lock the event does
    // nothing, zoom included.
    auto lookAt = [&](float x, float y) {
        if (!pCamera || m_Ld.m_LockRequest == kInvalidCameraRequestId)
            return;
        const bool bIn = ParamBool(p, "CamSmoothingEaseIn");
        const bool bOut = ParamBool(p, "CamSmoothingEaseOut");
        // Bit 0 eases in and bit 1 eases out, so both together give 3.
        const int32_t nFlag = (bIn ? 1 : 0) | (bOut ? 2 : 0);
        pCamera->SetTargetPositionWithOffset(TargetPoint{x, y},
                                             TargetPoint{ParamFloat(p, "XLookAtOffset"), ParamFloat(p, "YLookAtOffset")},
                                             m_Ld.m_LockRequest, ParamFloat(p, "Duration"), nFlag);
        const int32_t nZoom = ParamInt(p, "Zoom", -1);
        if (nZoom >= 0)
        {
            // The old zoom is withdrawn first because only one id can be held. An absent or
            // negative Zoom keeps the current request, and values above 2 count as 2: a Zoom of 5
            // asks for the far level.
            WithdrawHeld(m_Ld.m_ZoomRequest);
            m_Ld.m_ZoomRequest = pCamera->RequestZoom(static_cast<uint32_t>(nZoom < 2 ? nZoom : 2));
        }
    };
    // Needs the lock as lookAt does, but takes a Z from the event and leaves the zoom request
    // alone.
    auto snapTo = [&](float x, float y) {
        if (!pCamera || m_Ld.m_LockRequest == kInvalidCameraRequestId)
            return;
        pCamera->PlaceTargetCamera(x, y, ParamFloat(p, "Z"),
                                   TargetPoint{ParamFloat(p, "XLookAtOffset"), ParamFloat(p, "YLookAtOffset")},
                                   m_Ld.m_LockRequest);
    };
    auto colours = [&](float afStart[4], float afEnd[4]) {
        static const char* const c_aszStart[4] = {"Start_R", "Start_G", "Start_B", "Start_A"};
        static const char* const c_aszEnd[4] = {"End_R", "End_G", "End_B", "End_A"};
        for (uint32_t i = 0; i < 4; ++i)
        {
            afStart[i] = ParamFloat(p, c_aszStart[i]);
            afEnd[i] = ParamFloat(p, c_aszEnd[i]);
        }
    };
    auto fadeMs = [&] {
        const float f = ParamFloat(p, "FadeTime");
        // Converting a negative float to unsigned is undefined, so zero and below become 0 ms.
        return f > 0.0f ? static_cast<uint32_t>(f) : 0u;
    };

    switch (rEvent.GetType())
    {
    case kEvent_ChangeEmote:
        pokeEmote();
        break;
    case kEvent_LookAt:
        // A missing or out-of-range target is sent as an empty handle; the poke is not left out.
        PokeHandle(hActor, PropertyCode::Focu, target());
        break;
    case kEvent_LookAtCamera:
        // The director stands in for the camera: actors are given its handle, and its Peek answers
        // Pos3 with the camera vector.
        PokeHandle(hActor, PropertyCode::Focu, GetHandle());
        break;
    case kEvent_GestureAt:
        PokeHandle(hActor, PropertyCode::Gest, target());
        break;
    case kEvent_GestureAtCamera:
        PokeHandle(hActor, PropertyCode::Gest, GetHandle());
        break;
    case kEvent_PlayAnim:
        PokeUint(hActor, PropertyCode::Anim, ParamToken(p, "Anim"));
        pokeEmote();
        break;
    case kEvent_StopAnim:
        PokeFloat(hActor, PropertyCode::Stop, ParamFloat(p, "Time"));
        break;
    case kEvent_TriggerSpeech:
        PokeUint(hActor, ParamBool(p, "FullVolume") ? PropertyCode::FVSp : PropertyCode::Spee,
                 ParamToken(p, "SpeechId"));
        break;
    case kEvent_SpawnParticle:
        rHooks.SpawnParticle(ParamText(p, "Particle").c_str(), ParamFloat(p, "X"), ParamFloat(p, "Y"));
        break;
    case kEvent_Threaten:
        PokeBool(hActor, PropertyCode::Thre, ParamBool(p, "Value"));
        break;
    case kEvent_TriggerScene:
        // May stop the scene being played and reuse its slot, so nothing after this call may rely
        // on rSlot.
        PlayScene(ParamText(p, "Category").c_str(), TrackableHandle());
        break;
    case kEvent_CameraLookAt:
        lookAt(ParamFloat(p, "X"), ParamFloat(p, "Y"));
        break;
    case kEvent_LockCamera:
        LockCamera(p);
        break;
    case kEvent_UnlockCamera:
        UnlockCamera(p);
        break;
    case kEvent_CommentaryText:
        GetCameraManHooks().ShowCommentary(ParamText(p, "Text").c_str(), static_cast<uint32_t>(ParamInt(p, "DisplayTime")),
                                           ParamBool(p, "Flush"), ParamBool(p, "QuickDisplay"));
        break;
    case kEvent_CameraShake:
        if (pCamera)
        {
            // Only one shake id can be held, so the earlier one is withdrawn before it is
            // overwritten.
            WithdrawHeld(m_Ld.m_ShakeRequest);
            m_Ld.m_ShakeRequest = pCamera->RequestShake(ParamFloat(p, "Power"));
        }
        rSlot.m_bShakePlayed = 1;
        break;
    case kEvent_PlayNarration:
        rHooks.PlayNarration(ParamText(p, "SoundName").c_str());
        break;
    case kEvent_PlaySound:
        rHooks.PlaySound(ParamText(p, "SoundName").c_str());
        break;
    case kEvent_CameraSnapTo:
        snapTo(ParamFloat(p, "X"), ParamFloat(p, "Y"));
        break;
    case kEvent_CameraLookAtGrub:
    case kEvent_CameraSnapToGrub:
    {
        float x = 0.0f, y = 0.0f;
        if (!PeekPos2(FindGrub(p), x, y))
            break;
        if (rEvent.GetType() == kEvent_CameraLookAtGrub)
            lookAt(x, y);
        else
            snapTo(x, y);
        break;
    }
    case kEvent_ColourFade:
    {
        float afStart[4], afEnd[4];
        colours(afStart, afEnd);
        rHooks.ColourFade(afStart, afEnd, fadeMs());
        break;
    }
    case kEvent_VolumeFade:
        rHooks.VolumeFade(ParamFloat(p, "StartVolume"), ParamFloat(p, "EndVolume"), fadeMs());
        break;
    case kEvent_ColourAndVolumeFade:
    {
        float afStart[4], afEnd[4];
        colours(afStart, afEnd);
        rHooks.ColourAndVolumeFade(afStart, afEnd, ParamFloat(p, "StartVolume"), ParamFloat(p, "EndVolume"), fadeMs());
        break;
    }
    case kEvent_StopFade:
        rHooks.StopFade();
        break;
    case kEvent_SubtitleText:
        GetCameraManHooks().ShowSubtitle(ParamText(p, "Text").c_str(), static_cast<uint32_t>(ParamInt(p, "DisplayTime")),
                                         ParamBool(p, "Top"), ParamBool(p, "Flush"), ParamBool(p, "QuickDisplay"));
        break;
    default: // SpawnAccessory, ClearAccessory, Recast: nothing.
        break;
    }
}

// ---------------------------------------------------------------------------
// The director as an actor

void DirectorService::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t)
{
    // Answered ahead of the overrides, so a Pos3 poked into the director is never read back.
    // Without turn statistics or a camera vector the position is the origin.
    if (uCode == PropertyCode::Pos3)
    {
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        const float* af = pTurn ? pTurn->GetCameraVector() : nullptr;
        rValue.SetVector3(af ? af[0] : 0.0f, af ? af[1] : 0.0f, af ? af[2] : 0.0f);
        return;
    }
    // Pos2 is kept out of the search, so PeekPos2 fails for the director even if that property was
    // poked.
    for (uint32_t i = 0; i < m_Ld.m_uOverrideCount && uCode != PropertyCode::Pos2; ++i)
    {
        const Override& o = m_Ld.m_aOverrides[i];
        if (o.m_uCode != uCode)
            continue;
        float af[3];
        // Copies the bits, because floats are kept in integer words; reading them through a cast
        // pointer would break the aliasing rules. The integer kinds below ignore af.
        std::memcpy(af, o.m_auValue, sizeof(af));
        switch (o.m_uType)
        {
        case TrackableValue::kt_Vector3:
            rValue.SetVector3(af[0], af[1], af[2]);
            return;
        case TrackableValue::kt_Vector2:
            rValue.SetVector2(af[0], af[1]);
            return;
        case TrackableValue::kt_Float32:
            rValue.SetFloat32(af[0]);
            return;
        case TrackableValue::kt_Int32:
            rValue.SetInt32(static_cast<int32_t>(o.m_auValue[0]));
            return;
        case TrackableValue::kt_Uint32:
            rValue.SetUint32(o.m_auValue[0]);
            return;
        case TrackableValue::kt_Bool:
            rValue.SetBool(o.m_auValue[0] != 0);
            return;
        case TrackableValue::kt_TrackableHandle:
            rValue.SetTrackableHandle(TrackableHandle(o.m_auValue[0]));
            return;
        default:
            break;
        }
    }
    rValue.SetNoComment();
}

// Keeps the value as an override that Peek answers later. Each code has one entry, and a later
// poke replaces both its value and its kind. An unsupported kind, or a new code when the table is
// full, changes nothing and is answered with SetNoComment.
void DirectorService::Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t)
{
    // Three words hold any supported kind: vectors and floats as their bits, the others as a
    // number in the first word.
    Override value = {uCode, static_cast<uint32_t>(rValue.GetType()), {0, 0, 0}};
    float af[3] = {0.0f, 0.0f, 0.0f};
    switch (rValue.GetType())
    {
    case TrackableValue::kt_Vector3:
        rValue.GetVector3(af[0], af[1], af[2]);
        std::memcpy(value.m_auValue, af, sizeof(af));
        break;
    case TrackableValue::kt_Vector2:
        rValue.GetVector2(af[0], af[1]);
        std::memcpy(value.m_auValue, af, sizeof(af));
        break;
    case TrackableValue::kt_Float32:
        af[0] = rValue.GetFloat32();
        std::memcpy(value.m_auValue, af, sizeof(af));
        break;
    case TrackableValue::kt_Int32:
        value.m_auValue[0] = static_cast<uint32_t>(rValue.GetInt32());
        break;
    case TrackableValue::kt_Uint32:
        value.m_auValue[0] = rValue.GetUint32();
        break;
    case TrackableValue::kt_Bool:
        value.m_auValue[0] = rValue.GetBool() ? 1 : 0;
        break;
    case TrackableValue::kt_TrackableHandle:
        value.m_auValue[0] = rValue.GetTrackableHandle().m_uValue;
        break;
    default:
        rValue.SetNoComment();
        return;
    }
    for (uint32_t i = 0; i < m_Ld.m_uOverrideCount; ++i)
        if (m_Ld.m_aOverrides[i].m_uCode == uCode)
        {
            m_Ld.m_aOverrides[i] = value;
            return;
        }
    if (!QOR_CHECK(m_Ld.m_uOverrideCount < kOverrides_Max, "m_OverrideCount < kOverrides_Max"))
    {
        rValue.SetNoComment();
        return;
    }
    m_Ld.m_aOverrides[m_Ld.m_uOverrideCount++] = value;
}

// ---------------------------------------------------------------------------
// Snapshots

uint32_t DirectorService::SaveData(uint8_t* pDest)
{
    // Copied as raw bytes, so m_Ld may hold only plain numbers, indices and handles, never
    // pointers or owning members. The base data follow directly, and LoadData must read the two in
    // the same order.
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseManager::SaveData(pDest + sizeof(m_Ld));
}

uint32_t DirectorService::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Ld, pSource, sizeof(m_Ld));
    // A snapshot only comes back into the tree that wrote it, but its
    // counts still index arrays: keep them inside.
    if (m_Ld.m_uActorCount > kActors_Max)
        m_Ld.m_uActorCount = kActors_Max;
    if (m_Ld.m_uOverrideCount > kOverrides_Max)
        m_Ld.m_uOverrideCount = kOverrides_Max;
    // A slot whose scene index or track count does not fit is freed outright; trimming it would
    // leave a cast that no longer matches the scene's tracks.
    for (Slot& rSlot : m_Ld.m_aSlots)
        if (rSlot.m_nScene >= int32_t(m_Library.GetSceneCount()) || rSlot.m_uTrackCount > kTracks_Max)
            rSlot.m_nScene = -1;
    return sizeof(m_Ld) + BaseManager::LoadData(pSource + sizeof(m_Ld));
}

// ---------------------------------------------------------------------------
// Script

HRESULT DirectorService::ScriptPlayScene(Script::Stack& rStack, bool bSkippable)
{
    // Reads the category only if the name could be read, and returns the first failure to the
    // script system. An empty scene name means any scene of the category. The trigger is empty, so
    // casting relies on the registered actors.
    const char* pszName = nullptr;
    const char* pszCategory = nullptr;
    HRESULT hr = rStack[Key("SceneName")].GetText(&pszName);
    if (XSUCCEEDED(hr))
        hr = rStack[Key("SceneCategory")].GetText(&pszCategory);
    if (XFAILED(hr))
        return hr;
    const int32_t nSlot = PlayScene(pszCategory, TrackableHandle(), pszName);
    // PlayScene starts its scenes skippable, so the flag is cleared here, in the same call and
    // before the scene has taken a step.
    if (nSlot >= 0 && !bSkippable)
        m_Ld.m_aSlots[nSlot].m_bSkippable = 0;
    // A scene that could not be started is not a script error; the script learns of it from
    // SceneFound.
    return rStack[Key("SceneFound")].SetBool(nSlot >= 0);
}
