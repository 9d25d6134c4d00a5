/*
 * Queues requests for water, turns them into drops when a step is prepared, and answers questions
 * about the water from a sample of the drops taken at that moment. Script, landscape, explosion,
 * flame and physics code reach it through hooks that the constructor installs and the destructor
 * takes back. PrepareStep drains the queues, copies the landscape, sorts the drops into grid
 * cells, applies the impulses gathered since the last step and refreshes the sample. The box
 * queries find sampled drops through the cell tables, so sample and tables must come from the same
 * sort. Drops live in water units, while the add, fill and remove queues keep world positions
 * until they are drained.
 */
#include "grubs/World/DynamicWaterMan.h"

#include <cstring>

#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/DynamicWaterGeometry.h"
#include "grubs/World/DynamicWaterRender.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/Flame.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "script/ScriptDatum.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"
#include "script/ScriptUtils.h"
#include "sound/IXAudioManager.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "xmath/XVector3.h"

namespace
{
constexpr GUID CLSID_DynamicWaterMan = {0x3D535F97, 0x7E58, 0x4B41, {0xA3, 0x80, 0x05, 0x56, 0xD4, 0xDB, 0x09, 0xCD}};
} // namespace

QOR_IMPLEMENT_TASK_CLASS(DynamicWaterMan, BaseManager, XEntityClass, &CLSID_DynamicWaterMan, &g_GameUnit)

DynamicWaterMan* DynamicWaterMan::c_pTheInstance = nullptr;

namespace
{
// The conversion constants, fixed by the constructor from "WaterScale".
float g_fScale = 1.0f;
// These starting values belong to a scale of 1. Scale, cell factor and offset depend on each
// other, so they must change together: at scale 2 a cell spans 6 world units and the offset is
// 384.
float g_fInvCell = 1.0f / 3.0f; // 1 / (3s): world units to cells
// Keeps world x 384 in place at any scale: with s = 2, (384 + 384) / 2 = 384. Heights have no
// offset and scale from 0.
float g_fOffset = 0.0f;         // o = 384 (s - 1)
float g_fPushScale = 0.2f;

// Limits in water units for the centre and the drops of an add request. Area fills are not held to
// them.
constexpr float kMinX = 10.0f, kMaxX = 758.0f, kMinY = 10.0f, kMaxY = 374.0f;

// A NaN fails both comparisons and comes back unchanged.
float Clamp(float f, float lo, float hi)
{
    return f < lo ? lo : (f > hi ? hi : f);
}

// Every sampled drop of the cells c0..c1 by r0..r1, in cell order.
template <class F>
void EachSampled(const DynamicWaterMan::World& w, int32_t c0, int32_t r0, int32_t c1, int32_t r1, F fn)
{
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
        {
            // Cells are stored row by row, so c and r must already lie inside the grid, as
            // CoveredCells guarantees.
            const uint32_t uCell = static_cast<uint32_t>(r) * DynamicWaterMan::kGridW + static_cast<uint32_t>(c);
            const uint32_t uStart = w.auSampledCellStarts[uCell], uCount = w.auSampledCellCounts[uCell];
            // The drops of one cell lie next to each other because the sample is taken right after
            // a sort. The second bound keeps the loop inside the sample table whatever the cell
            // tables say.
            for (uint32_t i = uStart; i < uStart + uCount && i < DynamicWaterMan::kMaxDrops; ++i)
                fn(i, w.aSampled[i]);
        }
}

// The mean of the summed drop velocities in world units per logical step.
void SetMeanFlow(DynamicWaterMan::Flow& f, float sx, float sy)
{
    // Without drops there is nothing to divide by, and the flow keeps the zeros its caller put
    // there.
    if (!f.uCount)
        return;
    // Example at scale 1: two drops with vx 1 and 3 sum to 4, k is 2 / 2 = 1, and the flow is 4.
    const float k = 2.0f * g_fScale / static_cast<float>(f.uCount);
    f.vx = sx * k;
    f.vy = sy * k;
}

// The hooks are plain functions that look the manager up on each call, so they answer "no water"
// when there is none.
uint32_t LandscapeParticleCount()
{
    const DynamicWaterMan* p = DynamicWaterMan::GetInstance();
    return p ? p->GetSampledDropCount() : 0;
}

// The result is a percentage from 0 to 100, not a fraction.
float LandscapeWaterInBox(float x0, float y0, float x1, float y1)
{
    const DynamicWaterMan* p = DynamicWaterMan::GetInstance();
    return p ? p->GetCoverage(x0, y0, x1, y1) : 0.0f;
}

// Serves both the explosion and the flame hooks. It counts through GetWaterFlow, so drops slightly
// outside the box are included.
uint32_t ExplosionDropCount(float x0, float y0, float x1, float y1)
{
    const DynamicWaterMan* p = DynamicWaterMan::GetInstance();
    return p ? p->GetWaterFlow(x0, y0, x1, y1).uCount : 0;
}

void ExplosionPush(float x, float y, float fStrength)
{
    if (DynamicWaterMan* p = DynamicWaterMan::GetInstance())
        p->RequestExplosionPush(x, y, fStrength);
}

// The physics manager's view of the water.
class PhysicsWaterLink : public PhysicsWater
{
public:
    void TouchWater(const XVector2f& vMin, const XVector2f& vMax, float fStrength, const XVector2f& vVel,
                    XVector2f& rFlow, float& rDepth, float& rSurface) override
    {
        DynamicWaterMan* p = DynamicWaterMan::GetInstance();
        // Without a manager the three results keep whatever the caller put in them.
        if (!p)
            return;
        const DynamicWaterMan::Flow f = p->TouchWater(fStrength, vMin.x, vMin.y, vMax.x, vMax.y, vVel.x, vVel.y);
        rFlow = {f.vx, f.vy};
        // The depth handed to physics is a number of drops, not a length.
        rDepth = static_cast<float>(f.uCount);
        rSurface = f.fSurface;
    }
};
PhysicsWaterLink g_PhysicsLink;

// The landscape generator's view of the water: its water entries reach the
// manager, every other entry goes to the hooks that were in place.
class GeneratorWaterLink : public RandomLandscapeHooks
{
public:
    // Must be set before this object becomes the current hooks, because the forwarding calls use
    // it directly.
    RandomLandscapeHooks* m_pNext = nullptr;
    bool IsInGameTimePaused() override { return m_pNext->IsInGameTimePaused(); }
    void GetThemeEdgeFiles(std::string* pstrFolder, std::string* pstrName) override
    {
        m_pNext->GetThemeEdgeFiles(pstrFolder, pstrName);
    }
    bool HasCameraMan() override { return m_pNext->HasCameraMan(); }
    int32_t RequestCameraTarget(uint32_t uValue) override { return m_pNext->RequestCameraTarget(uValue); }
    void WithdrawCameraRequest(int32_t nId) override { m_pNext->WithdrawCameraRequest(nId); }
    void UpdateCameraMan() override { m_pNext->UpdateCameraMan(); }
    bool HasWaterMan() override { return DynamicWaterMan::GetInstance() != nullptr; }
    void ResetWater() override
    {
        if (DynamicWaterMan* p = DynamicWaterMan::GetInstance())
            p->Reset();
    }
    void RequestFillArea(float fLeft, float fBottom, float fRight, float fTop, float vx, float vy) override
    {
        if (DynamicWaterMan* p = DynamicWaterMan::GetInstance())
            p->RequestFillArea(fLeft, fBottom, fRight, fTop, vx, vy);
    }
};
GeneratorWaterLink g_GeneratorLink;

// Script::SetWaterLink is given the address of this table, so it has static storage and outlives
// any one manager.
const Script::WaterLink g_ScriptLink = {&DynamicWaterMan::AddWater, &DynamicWaterMan::AddWaterVolume};

// The water's turn-statistics level, through the explosion manager's entry
// for it (the same turn statistics answer both).
bool GetTurnWaterLevel(float* pfLevel)
{
    return ExplosionMan::GetHooks().GetWaterLevel(pfLevel);
}
} // namespace

// Example at scale 2: world 400 becomes (400 + 384) / 2 = 392, and WaterToWorldX turns it back
// with 392 * 2 - 384 = 400.
float DynamicWaterMan::WorldToWaterX(float x)
{
    return (x + g_fOffset) / g_fScale;
}
float DynamicWaterMan::WaterToWorldX(float x)
{
    return x * g_fScale - g_fOffset;
}
// For lengths and heights, which carry no offset. Using it on an x position would shift the point
// whenever the scale is not 1.
float DynamicWaterMan::WorldToWaterLength(float f)
{
    return f / g_fScale;
}
float DynamicWaterMan::WaterToWorldLength(float f)
{
    return f * g_fScale;
}
float DynamicWaterMan::GetScale()
{
    return g_fScale;
}

DynamicWaterMan::DynamicWaterMan()
    : m_pWld(std::make_unique<World>()), m_pScratch(std::make_unique<Scratch>()),
      m_pLandCopy(std::make_unique<SpanArray>()), m_pGeometry(std::make_unique<DynamicWaterGeometry>())
{
    m_Section.Acquire("DynamicWater");
    // Clearing the raw bytes empties the pool and the queues, and frees the remove slots, since a
    // maximum of 0 marks a free slot.
    std::memset(static_cast<void*>(m_pWld.get()), 0, sizeof(World));
    std::memset(static_cast<void*>(m_pScratch.get()), 0, sizeof(Scratch));
    // A second manager trips the check and does not replace the first.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    float fScale = 1.0f, fPush = 0.2f;
    // Tweaks: a missing one keeps its default.
    if (const Script::Datum* pRoot = GameOptions::GetRoot())
    {
        // The scale is used as a divisor, so zero and negative values fall back to 1; the negated
        // comparison catches NaN as well.
        if (pRoot->Find("WaterScale") &&
            (XFAILED(Script::ToNumber(pRoot, "WaterScale", &fScale)) || !(fScale > 0.0f)))
            fScale = 1.0f;
        if (pRoot->Find("WaterExplosionPushScale") &&
            XFAILED(Script::ToNumber(pRoot, "WaterExplosionPushScale", &fPush)))
            fPush = 0.2f;
    }
    // The conversions are static and read these globals, so a new scale applies to every caller at
    // once.
    g_fScale = fScale;
    g_fInvCell = 1.0f / (3.0f * fScale);
    g_fOffset = 384.0f * (fScale - 1.0f);
    g_fPushScale = fPush;
    // Zero is not the resting value of this field, so it has to be set again after each clearing
    // of World; Reset does the same.
    m_pWld->fJitter = 0.75f;
    InstallHooks();
}

DynamicWaterMan::~DynamicWaterMan()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    RemoveHooks();
    // A manager that never became the instance must not clear the pointer of the one that did.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    // Either sound may be null if Initialise did not run or could not create it.
    for (IXSoundInstance** pp : {&m_pFlowSound, &m_pFillSound})
        if (*pp)
        {
            (*pp)->StopImmediate();
            (*pp)->Release();
            *pp = nullptr;
        }
    if (m_pDatum)
        m_pDatum->Release();
    m_pDatum = nullptr;
    m_Section.Release();
}

void DynamicWaterMan::InstallHooks()
{
    LandscapeManHooks& rLand = LandscapeMan::GetHooks();
    rLand.GetWaterParticleCount = &LandscapeParticleCount;
    rLand.GetWaterInBox = &LandscapeWaterInBox;
    ExplosionManHooks& rExp = ExplosionMan::GetHooks();
    rExp.GetWaterDropCount = &ExplosionDropCount;
    rExp.RequestWaterPush = &ExplosionPush;
    // Flames ask the same question as explosions, so they share the function.
    Flame::GetHooks().GetWaterDropCount = &ExplosionDropCount;
    // Physics may not exist yet at this point; PrepareStep sets the link again on each step it
    // prepares.
    if (PhysicsMan* p = PhysicsMan::GetInstance())
        p->SetWater(&g_PhysicsLink);
    Script::SetWaterLink(&g_ScriptLink);
    // Chaining the link to itself would make each forwarded call recurse without end.
    if (RandomLandscape::GetHooks() != &g_GeneratorLink)
    {
        g_GeneratorLink.m_pNext = RandomLandscape::GetHooks();
        RandomLandscape::SetHooks(&g_GeneratorLink);
    }
}

// Landscape, explosion and flame hooks are put back only where they still point at this file's
// functions, so a hook that someone else has set since then survives.
void DynamicWaterMan::RemoveHooks()
{
    // A default-constructed table supplies the values the hooks had before anyone set them.
    const LandscapeManHooks landDefaults;
    LandscapeManHooks& rLand = LandscapeMan::GetHooks();
    if (rLand.GetWaterParticleCount == &LandscapeParticleCount)
        rLand.GetWaterParticleCount = landDefaults.GetWaterParticleCount;
    if (rLand.GetWaterInBox == &LandscapeWaterInBox)
        rLand.GetWaterInBox = landDefaults.GetWaterInBox;
    const ExplosionManHooks expDefaults;
    ExplosionManHooks& rExp = ExplosionMan::GetHooks();
    if (rExp.GetWaterDropCount == &ExplosionDropCount)
        rExp.GetWaterDropCount = expDefaults.GetWaterDropCount;
    if (rExp.RequestWaterPush == &ExplosionPush)
        rExp.RequestWaterPush = expDefaults.RequestWaterPush;
    if (Flame::GetHooks().GetWaterDropCount == &ExplosionDropCount)
        Flame::GetHooks().GetWaterDropCount = FlameHooks{}.GetWaterDropCount;
    if (PhysicsMan* p = PhysicsMan::GetInstance())
        p->SetWater(nullptr);
    Script::SetWaterLink(nullptr);
    // If other hooks have been laid over this link, it stays in the chain. It has static storage
    // and still forwards to m_pNext, so that chain keeps working.
    if (RandomLandscape::GetHooks() == &g_GeneratorLink)
        RandomLandscape::SetHooks(g_GeneratorLink.m_pNext);
}

// Can be called again: renderer, datum and sounds are made only if absent, while the water is
// emptied each time.
void DynamicWaterMan::Initialise()
{
    // Drawing: the meshes, programs and blur quads, their streams the
    // geometry's.
    if (!m_pRender)
    {
        m_pRender = std::make_unique<DynamicWaterRender>();
        m_pRender->Create(*m_pGeometry, g_fScale, g_fOffset);
        // Needs the renderer to exist, since the drop size is worked out from its camera height.
        SetRenderInputs();
    }
    // Held for the match; nothing reads its values yet.
    if (!m_pDatum)
        m_pDatum = Script::Datum::Load("scripts:/scripts/Water.txt");
    Reset();
    SortDrops(SortMode::Main);
    // A sound that cannot be created is no error, because UpdateSounds skips null instances.
    for (auto [pp, pszPath] : {std::pair{&m_pFlowSound, "Fendle/Water/WaterFlow"},
                               std::pair{&m_pFillSound, "Fendle/Water/WaterFill"}})
        if (!*pp && XSUCCEEDED(SoundResourceMan::CreateSoundInstance(pszPath, pp)) && *pp)
            (*pp)->Start();
}

// Writes the bytes of World followed by the base class data, so pDest must have room for kDataSize
// bytes. World must stay plain data without pointers, or a loaded image would bring back dead
// addresses.
uint32_t DynamicWaterMan::SaveData(uint8_t* pDest)
{
    // Lets a running step finish, so that the image does not mix drops from before and after it.
    WaitForStep();
    m_Section.Enter();
    std::memcpy(pDest, m_pWld.get(), sizeof(World));
    m_Section.Leave();
    TaskObject::SaveData(pDest + sizeof(World));
    return kDataSize;
}

uint32_t DynamicWaterMan::LoadData(const uint8_t* pSource)
{
    WaitForStep();
    m_Section.Enter();
    // Only World comes from the image. The scratch forces and masks are not part of it and keep
    // their present content.
    std::memcpy(static_cast<void*>(m_pWld.get()), pSource, sizeof(World));
    World& w = *m_pWld;
    // Counts and indices outside their tables would let the step read past
    // them: a damaged image empties the water.
    const bool bOk = w.m_nNumDrops <= kMaxDrops && w.m_nNumCells <= kMaxDrops &&
                     w.m_nNumAddWaterRequests <= kMaxAddWater && w.m_nNumFillAreaRequests <= kMaxFillAreaWater &&
                     w.uCurrentBuffer <= 1;
    if (!QOR_CHECK(bOk, "the water image's counts are in range"))
    {
        w.m_nNumDrops = w.m_nNumCells = w.m_nNumAddWaterRequests = w.m_nNumFillAreaRequests = 0;
        w.uCurrentBuffer = 0;
        // With zero counts the queries visit no drop, whatever starts the image held.
        std::memset(w.auSampledCellCounts, 0, sizeof(w.auSampledCellCounts));
        std::memset(w.auCellCounts, 0, sizeof(w.auCellCounts));
    }
    // This count lives outside World, so it has to be derived again after a load.
    m_uSampledDrops = w.m_nNumDrops;
    m_Section.Leave();
    TaskObject::LoadData(pSource + sizeof(World));
    return kDataSize;
}

// Folds in each byte of World in order, including any padding, so two states with equal fields but
// different padding bytes give different results.
uint64_t DynamicWaterMan::HashState()
{
    WaitForStep();
    m_Section.Enter();
    uint64_t h = 0xCBF29CE484222325ull;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(m_pWld.get());
    for (size_t i = 0; i < sizeof(World); ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    m_Section.Leave();
    return h;
}

// Empties the pool and also drops queued requests and remove slots, so a handle from
// RequestRemoveWater is no longer active afterwards.
void DynamicWaterMan::Reset()
{
    WaitForStep();
    m_Section.Enter();
    std::memset(static_cast<void*>(m_pWld.get()), 0, sizeof(World));
    std::memset(static_cast<void*>(m_pScratch.get()), 0, sizeof(Scratch));
    m_pWld->fJitter = 0.75f;
    m_fRamp = 0.0f;
    m_fW1 = m_fW2 = 0.0f;
    for (float* p : {m_afFlowSum, m_afSplashSum, m_afFlowPos, m_afSplashPos})
        p[0] = p[1] = 0.0f;
    for (float& f : m_afSmoothed)
        f = 0.0f;
    float fLevel = 0.0f;
    // The clearing above wiped the sea level, so it is asked for again and stored in water units;
    // with no answer it is 0.
    m_pWld->fSeaLevel = GetTurnWaterLevel(&fLevel) ? fLevel / g_fScale : 0.0f;
    m_uSampledDrops = 0;
    // Otherwise the quads of the removed drops would stay until the next rebuild.
    m_pGeometry->Clear();
    m_Section.Leave();
}

int32_t DynamicWaterMan::GraphicalUpdate(uint32_t)
{
    if (!m_pGeometry->HasTables())
        m_pGeometry->BuildTables();
    // Drawing waits for a step that is running.
    m_Section.Enter();
    // The masks are matched to the drops by index, so both must be read under the same lock.
    m_pGeometry->Rebuild(GetDrops(), m_pScratch->auMask, m_pWld->m_nNumDrops);
    m_Section.Leave();
    // Runs outside the lock, since it is handed the finished geometry and not the drops.
    if (m_pRender)
        m_pRender->Commit(*m_pGeometry);
    return 0;
}

// Before the renderer exists, a camera height of 0 stands in.
float DynamicWaterMan::GetDropSize() const
{
    return DynamicWaterGeometry::DropSizeForCameraZ(m_pRender ? m_pRender->GetCameraZ() : 0.0f);
}

void DynamicWaterMan::SetRenderInputs()
{
    if (m_pRender)
        m_pRender->SetRenderInputs(GetDropSize());
}

// Requests --------------------------------------------------------------

HRESULT DynamicWaterMan::RequestAddWater(float x, float y, int32_t nAmount, float fSpreadX, float fSpreadY, float vx,
                                         float vy)
{
    World& w = *m_pWld;
    // A full queue refuses the request and leaves those already waiting untouched.
    if (!QOR_CHECK(w.m_nNumAddWaterRequests < kMaxAddWater, "m_Wld.m_nNumAddWaterRequests < kMaxAddWater"))
        return E_FAIL;
    // No drop is made here; PrepareStep does that later. An amount of 0 asks for the whole spread
    // box to be filled instead.
    w.aAdd[w.m_nNumAddWaterRequests++] = {x, y, nAmount, fSpreadX, fSpreadY, vx, vy};
    return S_OK;
}

HRESULT DynamicWaterMan::RequestFillArea(float fLeft, float fBottom, float fRight, float fTop, float vx, float vy)
{
    World& w = *m_pWld;
    // Starts the settle countdown unless one is running, even if the queue then refuses the
    // request. While it runs, PrepareStep goes ahead although the time has not changed.
    if (w.uSettleCountdown == 0)
        w.uSettleCountdown = kSettleSteps;
    if (!QOR_CHECK(w.m_nNumFillAreaRequests < kMaxFillAreaWater, "m_Wld.m_nNumFillAreaRequests < kMaxFillAreaWater"))
        return E_FAIL;
    w.aFill[w.m_nNumFillAreaRequests++] = {fLeft, fBottom, fRight, fTop, vx, vy};
    return S_OK;
}

// There is one slot for a push, so a second explosion before the next prepared step replaces the
// first.
void DynamicWaterMan::RequestExplosionPush(float x, float y, float fStrength)
{
    float* p = m_pWld->afPendingPush;
    p[0] = WorldToWaterX(x);
    p[1] = y / g_fScale;
    p[2] = g_fPushScale * fStrength;
}

// Returns the slot index as a handle, or ~0u on failure. The slot stays taken until
// CollectRemovedWater frees it, so each successful request needs a matching collect.
uint32_t DynamicWaterMan::RequestRemoveWater(uint32_t uMaxCount, float fRadius, float x, float y)
{
    // A request for no drops would take a slot that still reads as free.
    if (!QOR_CHECK(uMaxCount != 0, "Not an active request"))
        return ~0u;
    for (uint32_t i = 0; i < kMaxRemoveWater; ++i)
    {
        RemoveRequest& r = m_pWld->aRemove[i];
        if (r.uMaxNumParticlesToRemove != 0)
            continue;
        r = {x, y, fRadius, uMaxCount, 0};
        return i;
    }
    QOR_CHECK(false, "Failed to find an empty slot for the remove water request!");
    return ~0u;
}

uint32_t DynamicWaterMan::CollectRemovedWater(uint32_t uHandle)
{
    if (!QOR_CHECK((uHandle != ~0u) && (uHandle < kMaxRemoveWater), "(uHandle != ~0) && (uHandle < kMaxRemoveWater)"))
        return 0;
    RemoveRequest& r = m_pWld->aRemove[uHandle];
    if (!QOR_CHECK(r.uMaxNumParticlesToRemove != 0, "Not an active request"))
        return 0;
    // Read before the slot is cleared. A second collect on the same handle fails the check above
    // and returns 0.
    const uint32_t uRemoved = r.uRemoved;
    r.uMaxNumParticlesToRemove = 0;
    r.uRemoved = 0;
    return uRemoved;
}

// Script hooks ------------------------------------------------------------

HRESULT DynamicWaterMan::AddWater(Script::Stack& s)
{
    float x = 0.0f, y = 0.0f, sx = 0.0f, sy = 0.0f;
    int32_t nAmount = 0;
    // The first argument that cannot be read stops the chain, and its error goes back to the
    // script.
    HRESULT hr = s[Script::Token::CalcHash("x")].GetFloat(&x);
    if (XSUCCEEDED(hr))
        hr = s[Script::Token::CalcHash("y")].GetFloat(&y);
    if (XSUCCEEDED(hr))
        hr = s[Script::Token::CalcHash("amount")].GetSint(&nAmount);
    if (XSUCCEEDED(hr))
        hr = s[Script::Token::CalcHash("spread_x")].GetFloat(&sx);
    if (XSUCCEEDED(hr))
        hr = s[Script::Token::CalcHash("spread_y")].GetFloat(&sy);
    if (XFAILED(hr))
        return hr;
    DynamicWaterMan* p = GetInstance();
    // A missing manager and a full queue end in the same report and an error result.
    if (!p || XFAILED(p->RequestAddWater(x, y, nAmount, sx, sy, 0.0f, 0.0f)))
    {
        Script::Report(Script::kReport_Failure,
                       "DynamicWaterMan::AddWater : *** FAILURE ***\n\t...out of water particles\n");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT DynamicWaterMan::AddWaterVolume(Script::Stack& s)
{
    float af[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The order must match the first four parameters of RequestFillArea, because the values are
    // passed on by position.
    static const char* const kNames[4] = {"left", "bottom", "right", "top"};
    for (uint32_t i = 0; i < 4; ++i)
        if (HRESULT hr = s[Script::Token::CalcHash(kNames[i])].GetFloat(&af[i]); XFAILED(hr))
            return hr;
    DynamicWaterMan* p = GetInstance();
    // Unlike AddWater, a refused volume is only a warning and the script call still succeeds.
    if (!p || XFAILED(p->RequestFillArea(af[0], af[1], af[2], af[3], 0.0f, 0.0f)))
        Script::Report(Script::kReport_Warning,
                       "DynamicWaterMan::AddWaterVolume : *** WARNING ***\n\t...out of water particles\n");
    return S_OK;
}

// Drops -------------------------------------------------------------------

bool DynamicWaterMan::IsSolid(float x, float y) const
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // Takes water units and asks the live landscape in world units, whereas IsBlockedPixel reads
    // the copy made for the step. With no landscape nothing is solid.
    return pLand && pLand->IsPointSolid(WaterToWorldX(x), y * g_fScale);
}

bool DynamicWaterMan::CreateDrop(float x, float y, float vx, float vy, uint8_t uSpawn)
{
    World& w = *m_pWld;
    // Counts attempts, not successes, and so decides which drops get the 0x80 bit below: if
    // attempt 8 lands in solid ground, the next candidate is attempt 16.
    ++m_uSpawnCounter;
    if (IsSolid(x, y) || w.m_nNumDrops >= kMaxDrops)
        return false;
    WaterDrop& d = w.aDrops[w.uCurrentBuffer & 1][w.m_nNumDrops];
    d = WaterDrop{};
    d.x = x;
    d.y = y;
    d.vx = vx;
    d.vy = vy;
    // PrepareStep finds a drop's impulse by this index after sorting has moved the drop.
    d.uIndex = static_cast<uint16_t>(w.m_nNumDrops);
    d.uSpawnCountdown = uSpawn;
    // Only the top bit is set; PrepareStep masks it off and reads the low seven bits as a counter.
    if (m_uSpawnCounter % 8 == 0)
        d.uContact = 0x80;
    // Mask and force run parallel to the drops, so values left by a drop that used this slot
    // before must go.
    m_pScratch->auMask[w.m_nNumDrops] = 0;
    m_pScratch->afForce[w.m_nNumDrops][0] = m_pScratch->afForce[w.m_nNumDrops][1] = 0.0f;
    ++w.m_nNumDrops;
    return true;
}

void DynamicWaterMan::RemoveDrop(uint32_t i)
{
    World& w = *m_pWld;
    // Also covers the empty pool, where uLast would wrap around.
    if (i >= w.m_nNumDrops)
        return;
    const uint32_t uLast = w.m_nNumDrops - 1;
    WaterDrop* pDrops = w.aDrops[w.uCurrentBuffer & 1];
    // The last drop fills the gap, so the order changes and a loop that removes drop i must look
    // at slot i again. Force and mask have to move with it.
    pDrops[i] = pDrops[uLast];
    m_pScratch->afForce[i][0] = m_pScratch->afForce[uLast][0];
    m_pScratch->afForce[i][1] = m_pScratch->afForce[uLast][1];
    m_pScratch->auMask[i] = m_pScratch->auMask[uLast];
    w.m_nNumDrops = uLast;
}

void DynamicWaterMan::ProcessAddRequests()
{
    World& w = *m_pWld;
    for (uint32_t r = 0; r < w.m_nNumAddWaterRequests; ++r)
    {
        AddRequest& a = w.aAdd[r];
        if (a.nAmount == 0)
        {
            // A plain volume: the rest of the queue waits for the next step.
            RequestFillArea(a.x - a.fSpreadX * 0.5f, a.y - a.fSpreadY * 0.5f, a.x + a.fSpreadX * 0.5f,
                            a.y + a.fSpreadY * 0.5f, a.vx, a.vy);
            a = w.aAdd[--w.m_nNumAddWaterRequests];
            return;
        }
        int32_t nAmount = a.nAmount;
        const int32_t nRoom = static_cast<int32_t>(kMaxDrops - w.m_nNumDrops);
        // Takes what still fits: with room for 5 drops, a request for 20 makes 5.
        if (nAmount > nRoom)
            nAmount = nRoom;
        // Once the pool is full, later requests cannot be met either, so the queue is dropped.
        if (nAmount <= 0)
        {
            w.m_nNumAddWaterRequests = 0;
            return;
        }
        // The centre is clamped first and each drop again below, because the spread can carry a
        // drop past the limits.
        const float cx = Clamp(WorldToWaterX(a.x), kMinX, kMaxX);
        const float cy = Clamp(a.y / g_fScale, kMinY, kMaxY);
        for (int32_t k = 0; k < nAmount; ++k)
        {
            // Two statements fix the order of the random draws. Inside one call's arguments the
            // compiler could choose either order, and x and y might swap their numbers.
            const float r0 = QorLogicRandFloat();
            const float r1 = QorLogicRandFloat();
            const float x = Clamp(cx + (r0 - 0.5f) * a.fSpreadX, kMinX, kMaxX);
            const float y = Clamp(cy + (r1 - 0.5f) * a.fSpreadY, kMinY, kMaxY);
            // Added drops start their spawn countdown at 255, filled drops at 0.
            CreateDrop(x, y, a.vx, a.vy, 255);
        }
    }
    w.m_nNumAddWaterRequests = 0;
}

void DynamicWaterMan::ProcessFillRequests()
{
    World& w = *m_pWld;
    for (uint32_t r = 0; r < w.m_nNumFillAreaRequests; ++r)
    {
        // With the pool already full, the remaining requests are discarded by the reset at the
        // end.
        if (w.m_nNumDrops >= kMaxDrops)
            break;
        const FillRequest f = w.aFill[r];
        const float fLeft = WorldToWaterX(f.fLeft), fRight = WorldToWaterX(f.fRight);
        const float fBottom = f.fBottom / g_fScale, fTop = f.fTop / g_fScale;
        const uint32_t uBefore = w.m_nNumDrops;
        bool bFull = false;
        uint32_t uRow = 0;
        for (float y = fBottom; y < fTop && !bFull; y += kFillRowSpacing, ++uRow)
        {
            // Odd rows start half a spacing further right, which staggers the drops. The right and
            // top edges are exclusive, so a box of zero width or height makes none.
            for (float x = fLeft + ((uRow & 1) ? kFillSpacing * 0.5f : 0.0f); x < fRight; x += kFillSpacing)
            {
                // Tested before the pool limit, so points inside ground cannot make a fill count
                // as too big. The counter advances as CreateDrop would have done, which keeps the
                // 0x80 pattern the same.
                if (IsSolid(x, y))
                {
                    ++m_uSpawnCounter;
                    continue;
                }
                if (w.m_nNumDrops >= kMaxDrops)
                {
                    bFull = true;
                    break;
                }
                CreateDrop(x, y, f.vx, f.vy, 0);
            }
        }
        if (bFull)
        {
            // A fill that does not fit keeps none of its drops.
            w.m_nNumDrops = uBefore;
            break;
        }
    }
    w.m_nNumFillAreaRequests = 0;
}

void DynamicWaterMan::ProcessRemoveRequests()
{
    World& w = *m_pWld;
    WaterDrop* pDrops = w.aDrops[w.uCurrentBuffer & 1];
    for (RemoveRequest& r : w.aRemove)
    {
        if (r.uMaxNumParticlesToRemove == 0)
            continue;
        const float cx = WorldToWaterX(r.x), cy = r.y / g_fScale, fR = r.fRadius / g_fScale;
        uint32_t uRemovedNow = 0;
        // The index stays put after a removal, because the former last drop now sits in that slot
        // and has not been tested.
        for (uint32_t i = 0; i < w.m_nNumDrops && uRemovedNow < r.uMaxNumParticlesToRemove;)
        {
            const float dx = pDrops[i].x - cx, dy = pDrops[i].y - cy;
            if (dx * dx + dy * dy <= fR)
            {
                RemoveDrop(i);
                ++uRemovedNow;
                // Adds up over the steps until CollectRemovedWater reads it.
                ++r.uRemoved;
            }
            else
                ++i;
        }
    }
}

// Lays one row of drops in water units, with x1 included. It changes the pool directly instead of
// queueing, hence the wait and the lock.
void DynamicWaterMan::FillLine(float x0, float x1, float y)
{
    WaitForStep();
    m_Section.Enter();
    World& w = *m_pWld;
    const uint32_t uBefore = w.m_nNumDrops;
    for (float x = x0; x <= x1; x += kFillSpacing)
    {
        if (IsSolid(x, y))
            continue;
        // Applies the editor's own limit. A row that does not fit is taken back whole, like an
        // area fill.
        if (w.m_nNumDrops >= kEditorMaxDrops)
        {
            w.m_nNumDrops = uBefore;
            w.m_nNumFillAreaRequests = 0;
            break;
        }
        CreateDrop(x, y, 0.0f, 0.0f, 0);
    }
    m_Section.Leave();
}

void DynamicWaterMan::RemoveWaterInRow(float x0, float x1, float y)
{
    WaitForStep();
    m_Section.Enter();
    World& w = *m_pWld;
    // Half a row spacing up and down catches this row, while rows a full spacing away are left
    // alone.
    const float h = kFillRowSpacing * 0.5f;
    WaterDrop* pDrops = w.aDrops[w.uCurrentBuffer & 1];
    for (uint32_t i = 0; i < w.m_nNumDrops;)
    {
        const WaterDrop& d = pDrops[i];
        if (d.x >= x0 - h && d.x <= x1 + h && d.y >= y - h && d.y <= y + h)
            RemoveDrop(i);
        else
            ++i;
    }
    m_Section.Leave();
}

// Queries -----------------------------------------------------------------

void DynamicWaterMan::CoveredCells(float fLeft, float fBottom, float fRight, float fTop, float fWiden, int32_t* pc0,
                                   int32_t* pr0, int32_t* pc1, int32_t* pr1) const
{
    // Clamps to the grid before converting, as casting NaN or a value too large for an integer is
    // undefined. Example at scale 1 with widening 0.84: left 30 gives 29.16 / 3 = 9.72, column 9,
    // and right 36 gives 36.84 / 3 = 12.28, column 12. A box outside the grid yields edge cells,
    // not an empty range.
    auto cell = [](float f, int32_t nMax) {
        if (!(f > 0.0f))
            return 0;
        return f >= static_cast<float>(nMax) ? nMax : static_cast<int32_t>(f);
    };
    *pc0 = cell((fLeft - fWiden + g_fOffset) * g_fInvCell, kGridW - 1);
    *pc1 = cell((fRight + fWiden + g_fOffset) * g_fInvCell, kGridW - 1);
    *pr0 = cell((fBottom - fWiden) * g_fInvCell, kGridH - 1);
    *pr1 = cell((fTop + fWiden) * g_fInvCell, kGridH - 1);
}

// Measures touched cells, not area: one drop makes its whole cell wet.
float DynamicWaterMan::GetCoverage(float fLeft, float fBottom, float fRight, float fTop) const
{
    if (!QOR_CHECK((fLeft <= fRight) && (fBottom <= fTop), "(vBL.x <= vTR.x) && (vBL.y <= vTR.y)"))
        return 0.0f;
    int32_t c0, r0, c1, r1;
    CoveredCells(fLeft, fBottom, fRight, fTop, 0.84f * g_fScale, &c0, &r0, &c1, &r1);
    uint32_t uWet = 0, uAll = 0;
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c, ++uAll)
            uWet += m_pWld->auSampledCellCounts[r * kGridW + c] != 0 ? 1 : 0;
    // Example: 2 wet cells of 8 give 25. A wet cell implies uAll is at least 1, so the division is
    // never by zero.
    return uWet ? 100.0f * static_cast<float>(uWet) / static_cast<float>(uAll) : 0.0f;
}

void DynamicWaterMan::GetWaterTop(float fLeft, float fBottom, float fRight, float fTop, float* pfTop,
                                  uint32_t* puCount) const
{
    *pfTop = -1000.0f;
    *puCount = 0;
    // A box with swapped corners leaves the "no water" answer, -1000 and 0.
    if (!QOR_CHECK((fLeft <= fRight) && (fBottom <= fTop), "(vBL.x <= vTR.x) && (vBL.y <= vTR.y)"))
        return;
    const float e = 0.84f * g_fScale;
    int32_t c0, r0, c1, r1;
    CoveredCells(fLeft, fBottom, fRight, fTop, e, &c0, &r0, &c1, &r1);
    const World& w = *m_pWld;
    EachSampled(w, c0, r0, c1, r1, [&](uint32_t, const Sample& d) {
        const float X = WaterToWorldX(d.x), Y = d.y * g_fScale;
        // The cells only narrow the search and reach past the box, so each drop is tested against
        // the widened box itself.
        if (Y > *pfTop && X >= fLeft - e && X <= fRight + e && Y >= fBottom - e && Y <= fTop + e)
        {
            *pfTop = Y;
            ++*puCount;
        }
    });
}

DynamicWaterMan::Flow DynamicWaterMan::GetWaterFlow(float fLeft, float fBottom, float fRight, float fTop) const
{
    Flow f = {0.0f, 0.0f, 0, 0.0f};
    if (!QOR_CHECK((fLeft <= fRight) && (fBottom <= fTop), "(vBL.x <= vTR.x) && (vBL.y <= vTR.y)"))
        return f;
    const float e = 0.84f * g_fScale;
    int32_t c0, r0, c1, r1;
    CoveredCells(fLeft, fBottom, fRight, fTop, e, &c0, &r0, &c1, &r1);
    const World& w = *m_pWld;
    float sx = 0.0f, sy = 0.0f;
    EachSampled(w, c0, r0, c1, r1, [&](uint32_t, const Sample& d) {
        // The height is used as sampled. A drop whose contact counter was running is stored with
        // its y negated, so it misses a box whose bottom is higher than e.
        const float X = WaterToWorldX(d.x), Y = d.y * g_fScale;
        if (X >= fLeft - e && X <= fRight + e && Y >= fBottom - e && Y <= fTop + e)
        {
            sx += d.vx;
            sy += d.vy;
            ++f.uCount;
        }
    });
    SetMeanFlow(f, sx, sy);
    return f;
}

DynamicWaterMan::Flow DynamicWaterMan::TouchWater(float fStrength, float fLeft, float fBottom, float fRight,
                                                  float fTop, float vx, float vy)
{
    Flow out = {0.0f, 0.0f, 0, 0.0f};
    const float e = 1.4f * g_fScale;
    // Turns strength into a share that approaches 1: 100 gives 0.5 and 300 gives 0.75. Zero or
    // less gives 0, and no drag is applied.
    const float f = fStrength > 0.0f ? 1.0f - 100.0f / (fStrength + 100.0f) : 0.0f;
    const float tx = vx * 2.0f / g_fScale, ty = vy * 2.0f / g_fScale;
    const float fMid = (fBottom + fTop) * 0.5f;
    int32_t c0, r0, c1, r1;
    CoveredCells(fLeft, fBottom, fRight, fTop, e, &c0, &r0, &c1, &r1);
    World& w = *m_pWld;
    float sx = 0.0f, sy = 0.0f;
    EachSampled(w, c0, r0, c1, r1, [&](uint32_t i, const Sample& d) {
        const float X = WaterToWorldX(d.x);
        float Y = d.y * g_fScale;
        // A negative height marks a drop whose contact counter was running. Such a drop is counted
        // only if its true height is above the middle of the box, though it is still pushed.
        const bool bCounted = Y > 0.0f || -Y > fMid;
        Y = Y < 0.0f ? -Y : Y;
        if (!(X >= fLeft - e && X <= fRight + e && Y >= fBottom - e && Y <= fTop + e))
            return;
        // Closes part of the gap to the body's velocity: with f = 0.5, a target of 4 and a drop at
        // 0, the impulse is 2. Impulses are gathered apart from the sample, so several bodies add
        // up and each sees the same drop velocities.
        w.aImpulses[i].dvx += f * (tx - d.vx);
        // The tiny extra keeps dvy from being zero when there is no drag or no gap, because
        // PrepareStep reads a non-zero dvy as "touched" and raises the wobble.
        w.aImpulses[i].dvy += f * (ty - d.vy) + 0.00001f;
        if (!bCounted)
            return;
        sx += d.vx;
        sy += d.vy;
        ++out.uCount;
        // The surface lies 2.1 scaled units above the centre of the highest counted drop, and
        // stays 0 if none is counted.
        const float fSurface = Y + 1.5f * 1.4f * g_fScale;
        if (fSurface > out.fSurface)
            out.fSurface = fSurface;
    });
    SetMeanFlow(out, sx, sy);
    return out;
}

// The main-thread half of the step -------------------------------------------

bool DynamicWaterMan::PrepareStep(uint32_t uTime)
{
    World& w = *m_pWld;
    m_Section.Enter();
    // A repeated time means this step is already prepared, unless water is still settling.
    if (uTime == w.uLastStepTime && w.uSettleCountdown == 0)
    {
        m_Section.Leave();
        return false;
    }
    w.uLastStepTime = uTime;
    float fLevel = 0.0f;
    // With no answer the previous sea level stays.
    if (GetTurnWaterLevel(&fLevel))
        w.fSeaLevel = fLevel / g_fScale;
    if (w.uSettleCountdown)
        --w.uSettleCountdown;

    // Adds come before fills because an add with amount 0 queues a fill, which is then handled in
    // this same step.
    ProcessAddRequests();
    ProcessFillRequests();
    ProcessRemoveRequests();

    // The landscape as the step will see it: the main thread may cut craters
    // while the step runs.
    if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
    {
        pLand->GetCollisionMap().CopyTo(m_pLandCopy.get());
        m_nLandW = pLand->GetWidth();
        m_nLandH = pLand->GetHeight();
        m_bSolidOutside = pLand->IsSolidOutside();
        m_bLandCopy = true;
    }
    else
        m_bLandCopy = false;

    // Borrowed for a moment as the grid into which physics draws its obstacles. The copy after the
    // sort puts real cell starts back, so no query may run in between.
    std::memset(w.auSampledCellStarts, 0, sizeof(w.auSampledCellStarts));
    if (PhysicsMan* p = PhysicsMan::GetInstance())
    {
        // A physics manager made after the water couples with it too.
        p->SetWater(&g_PhysicsLink);
        p->RasterizeWaterObstacles(w.auSampledCellStarts, g_fInvCell, g_fOffset);
    }
    // Has to come before the sample is taken, since the cell starts and counts refer to the sorted
    // order.
    SortDrops(SortMode::Main);
    std::memcpy(w.auSampledCellStarts, w.auCellStarts, sizeof(w.auCellStarts));
    std::memcpy(w.auSampledCellCounts, w.auCellCounts, sizeof(w.auCellCounts));

    // Both tables give the next wobble for the present one, so the value must stay within 0 to 15.
    static const uint8_t kRise[16] = {4, 5, 6, 7, 8, 8, 9, 10, 10, 11, 12, 13, 13, 14, 15, 15};
    static const uint8_t kFall[16] = {0, 0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 7, 8, 9, 10, 11};
    WaterDrop* pDrops = w.aDrops[w.uCurrentBuffer & 1];
    float fMaxSpeed2 = 0.0f;
    for (uint32_t i = 0; i < w.m_nNumDrops; ++i)
    {
        WaterDrop& d = pDrops[i];
        const uint32_t uCounter = d.uContact & 0x7F;
        // A drop with little foam and a running contact counter heads for -30; otherwise the foam
        // value, capped at 19.8, is the target.
        float fTarget = (d.nFoam < 15 && uCounter != 0) ? -30.0f : Clamp(static_cast<float>(d.nFoam), 0.0f, 19.8f);
        // Fading towards a target of 0 or more halves the gap; other changes cover a twentieth of
        // it. From 10 towards 0 gives 5, from 0 towards 10 gives 0.5, and from 10 towards -30
        // gives 8.
        if (d.fWhiteness > fTarget && fTarget >= 0.0f)
            d.fWhiteness = 0.5f * d.fWhiteness + 0.5f * fTarget;
        else
            d.fWhiteness = 0.95f * d.fWhiteness + 0.05f * fTarget;
        // uIndex still holds the slot from the previous sample, which is where TouchWater stored
        // the impulse.
        const Impulse imp = d.uIndex < kMaxDrops ? w.aImpulses[d.uIndex] : Impulse{0.0f, 0.0f};
        d.vx += imp.dvx;
        d.vy += imp.dvy;
        const float s2 = d.vx * d.vx + d.vy * d.vy;
        if (s2 > fMaxSpeed2)
            fMaxSpeed2 = s2;
        if (imp.dvy != 0.0f && d.uWobble < 15)
            d.uWobble = kRise[d.uWobble];
        else if (imp.dvy == 0.0f && d.uWobble != 0)
            d.uWobble = kFall[d.uWobble & 15];
        // Renumbered only after the old index has been used, so that new impulses find the drop
        // after the next sort.
        d.uIndex = static_cast<uint16_t>(i);
        // The sign of y carries the contact state, which saves a field; TouchWater undoes it.
        w.aSampled[i] = {d.x, uCounter ? -d.y : d.y, d.vx, d.vy};
    }
    // Cleared once all drops have taken theirs, or the same touch would act again in the next
    // step.
    std::memset(w.aImpulses, 0, sizeof(w.aImpulses));
    // Hands the waiting push to this step and empties the slot, so a push acts for one prepared
    // step and later requests wait for the next.
    std::memcpy(w.afActivePush, w.afPendingPush, sizeof(w.afActivePush));
    std::memset(w.afPendingPush, 0, sizeof(w.afPendingPush));
    if (ActivityMan* pAct = ActivityMan::GetInstance(); pAct && w.m_nNumDrops > 0)
        pAct->SetWaterActivity(fMaxSpeed2);
    m_uSampledDrops = w.m_nNumDrops;
    m_Section.Leave();
    return true;
}

void DynamicWaterMan::UpdateSounds()
{
    auto update = [](IXSoundInstance* p, const float* pfPos, float fIntensity, float fVolume) {
        if (!p)
            return;
        const XVector3f v{WaterToWorldX(pfPos[0]), pfPos[1] * g_fScale, 0.0f};
        p->SetPosition(&v);
        // Both parameters are held at 0.99 or below, so neither reaches 1.
        p->SetParameter("Intensity", Clamp(fIntensity, 0.0f, 0.99f));
        p->SetParameter("Volume", Clamp(fVolume, 0.0f, 0.99f));
    };
    update(m_pFlowSound, m_afFlowPos, m_afSmoothed[0], m_afSmoothed[2]);
    update(m_pFillSound, m_afSplashPos, m_afSmoothed[1], m_afSmoothed[3]);
}

bool DynamicWaterMan::IsBlockedPixel(int32_t px, int32_t py) const
{
    // No copy means there was no landscape when the step was prepared, so nothing blocks.
    if (!m_bLandCopy)
        return false;
    // Must come before the casts below, which would turn a pixel of -1 into a huge unsigned index.
    if (px < 0 || py < 0 || px >= m_nLandW || py >= m_nLandH)
        return m_bSolidOutside;
    return m_pLandCopy->IsSolidAt(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
}
