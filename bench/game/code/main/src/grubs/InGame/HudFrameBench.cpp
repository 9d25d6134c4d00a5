// The in-game HUD's frame against plain references, each pair run side by
// side (the ratio is read from the two):
//  - a busy frame of the HUD manager (the weapon panel open, the power bar
//    charging, the reticle, the weapon icon, the number label and the
//    general arrow shown, their places following an aim that turns and a
//    grub that walks, the manager's tracker following 16 grubs that move
//    every frame) against a plain loop making the same projections (the
//    16 grubs' and the unit size's two) and the same instance calls with
//    the values the frame gave them, recorded from one frame of it; both
//    loops move the grubs, which is the match's work, not the HUD's;
//  - the same frame with the message elements busy too (50 damage numbers,
//    16 crate labels, 5 speech bubbles of 12 lines, the commentary and the
//    subtitles wrapping a new 60-word line every 20 frames) against the
//    same kind of reference with the elements' 71 projections added;
//  - the clock, wind, every grub's name, status and class labels, the grub
//    arrow and the fuse box with 16 grubs and the camera moving, against
//    the same kind of plain loop (the projections and the recorded instance
//    calls of one frame of it);
//  - the weapon panel's idle change check against reading its two change
//    counters.
// The instances are journal views: they keep what they are told, and while
// a frame is recorded they note each call, which the reference plays back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Camera/CameraProject.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Hud/HudComponent.h"
#include "grubs/Hud/HudFrame.h"
#include "grubs/Hud/HudViews.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/InGame/HudCrateCollect.h"
#include "grubs/InGame/HudEquipPanel.h"
#include "grubs/InGame/HudGameState.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/HudSpeechBubbles.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/EquipFilter.h"
#include "grubs/framework/StaticToken.h"
#include "grubs/framework/TaskMan.h"
#include "qorhelp/IXCamera.h"
#include "script/ScriptDatum.h"
#include "support/EngineStart.h"
#include "xbase/Rezur.h"

namespace
{
// ---- journal views ----

// One call an instance was given, with its values.
struct Call
{
    enum Kind : uint8_t
    {
        kMeshVisible,
        kMeshPosition,
        kMeshRotation,
        kMeshScale,
        kMeshFloat,
        kTextPosition,
        kTextScale,
        kTextVisible,
        kSpritePosition,
        kSpriteSize,
        kSpriteVisible,
    };
    Kind kind;
    void* pView;
    XVector3f v;
    int32_t n;
    float f;
};
std::vector<Call> g_Journal;
bool g_bRecording = false;

void Note(Call::Kind kind, void* pView, const XVector3f& v = {0, 0, 0}, int32_t n = 0, float f = 0.0f)
{
    if (g_bRecording)
        g_Journal.push_back({kind, pView, v, n, f});
}

class JournalMesh final : public HudMeshView
{
public:
    void SetVisible(bool b) override
    {
        m_bVisible = b;
        Note(Call::kMeshVisible, this, {0, 0, 0}, b ? 1 : 0);
    }
    void SetPosition(const XVector3f& v) override
    {
        m_Pos = v;
        Note(Call::kMeshPosition, this, v);
    }
    void SetRotation(const XVector3f& v) override
    {
        m_Rot = v;
        Note(Call::kMeshRotation, this, v);
    }
    void SetScale(const XVector3f& v) override
    {
        m_Scale = v;
        Note(Call::kMeshScale, this, v);
    }
    bool Attach(HudMeshView*, const char*) override { return true; }
    void Detach(HudMeshView*) override {}
    bool PlayClip(const char*, float) override { return true; }
    // Every mesh has the float parameters its elements look for.
    int32_t FindFloat(const char*, const char*) override { return m_nParameters < 4 ? m_nParameters++ : 3; }
    void SetFloat(int32_t n, float f) override
    {
        if (n >= 0 && n < 4)
            m_afFloats[n] = f;
        Note(Call::kMeshFloat, this, {0, 0, 0}, n, f);
    }

    bool m_bVisible = false;
    XVector3f m_Pos = {0, 0, 0}, m_Rot = {0, 0, 0}, m_Scale = {1, 1, 1};
    float m_afFloats[4] = {};
    int32_t m_nParameters = 0;
};

class JournalText final : public HudTextView
{
public:
    bool NeedsLayout() override { return false; }
    void UpdateLayout() override {}
    void SetScale(const XVector3f& v) override
    {
        m_Scale = v;
        Note(Call::kTextScale, this, v);
    }
    void SetPosition(const XVector3f& v) override
    {
        m_Pos = v;
        Note(Call::kTextPosition, this, v);
    }
    void SetText(const char* psz) override { m_Text = psz; }
    void SetColour(uint32_t u) override { m_uColour = u; }
    void SetVisible(bool b) override
    {
        m_bVisible = b;
        Note(Call::kTextVisible, this, {0, 0, 0}, b ? 1 : 0);
    }
    float GetScaledWidth() override { return 8.0f * static_cast<float>(m_Text.size()); }

    std::string m_Text;
    uint32_t m_uColour = 0;
    bool m_bVisible = false;
    XVector3f m_Pos = {0, 0, 0}, m_Scale = {1, 1, 1};
};

class JournalSprites final : public HudSpriteView
{
public:
    void SetSpriteCount(uint32_t) override {}
    void SetVisible(bool b) override
    {
        m_bVisible = b;
        Note(Call::kSpriteVisible, this, {0, 0, 0}, b ? 1 : 0);
    }
    void SetColour(uint32_t, uint32_t u) override { m_uColour = u; }
    void SetFrame(uint32_t, uint8_t) override {}
    void SetEnabled(uint32_t, bool) override {}
    void SetPosition(uint32_t u, const XVector3f& v) override
    {
        m_Pos = v;
        Note(Call::kSpritePosition, this, v, int32_t(u));
    }
    void SetSize(uint32_t u, const XVector2f& v) override
    {
        m_Size = v;
        Note(Call::kSpriteSize, this, {v.x, v.y, 0}, int32_t(u));
    }

    bool m_bVisible = false;
    uint32_t m_uColour = 0;
    XVector3f m_Pos = {0, 0, 0};
    XVector2f m_Size = {0, 0};
};

// The reference's playback: the same virtual calls on the same views.
void Play(const std::vector<Call>& journal)
{
    for (const Call& c : journal)
        switch (c.kind)
        {
        case Call::kMeshVisible: static_cast<HudMeshView*>(c.pView)->SetVisible(c.n != 0); break;
        case Call::kMeshPosition: static_cast<HudMeshView*>(c.pView)->SetPosition(c.v); break;
        case Call::kMeshRotation: static_cast<HudMeshView*>(c.pView)->SetRotation(c.v); break;
        case Call::kMeshScale: static_cast<HudMeshView*>(c.pView)->SetScale(c.v); break;
        case Call::kMeshFloat: static_cast<HudMeshView*>(c.pView)->SetFloat(c.n, c.f); break;
        case Call::kTextPosition: static_cast<HudTextView*>(c.pView)->SetPosition(c.v); break;
        case Call::kTextScale: static_cast<HudTextView*>(c.pView)->SetScale(c.v); break;
        case Call::kTextVisible: static_cast<HudTextView*>(c.pView)->SetVisible(c.n != 0); break;
        case Call::kSpritePosition: static_cast<HudSpriteView*>(c.pView)->SetPosition(uint32_t(c.n), c.v); break;
        case Call::kSpriteSize: static_cast<HudSpriteView*>(c.pView)->SetSize(uint32_t(c.n), {c.v.x, c.v.y}); break;
        case Call::kSpriteVisible: static_cast<HudSpriteView*>(c.pView)->SetVisible(c.n != 0); break;
        }
}

// ---- the match around the HUD ----

// The current grub, its aim and the shot's power.
class BenchState : public HudGameState
{
public:
    int32_t GetCurrentGrub() override { return 0; }
    int32_t GetCurrentTeam() override { return 0; }
    uint32_t GetCurrentTeamColourNum() override { return 1; }
    uint32_t GetTeamColourLight(int32_t) override { return 0xFFFF6060u; }
    uint32_t GetTeamColourDark(int32_t) override { return 0xFF802020u; }
    float GetShotPower() override { return m_fPower; }
    int32_t GetAimFacing() override { return 1; }
    bool ProbeSegment(const XVector2f&, const XVector2f&, uint32_t) override { return false; }
    float m_fPower = 0.0f;
};

// A 1280 by 720 screen seen by a camera 600 units in front of the match.
class BenchCamera : public CameraWorldHooks
{
public:
    bool GetScreenSize(float* pfWidth, float* pfHeight) override
    {
        *pfWidth = 1280.0f;
        *pfHeight = 720.0f;
        return true;
    }
    IXCamera* GetAppCamera() override
    {
        if (m_pCamera)
            m_pCamera->AddRef();
        return m_pCamera;
    }
    IXCamera* m_pCamera = nullptr;
};

constexpr int32_t kGrubs = 16;

// The HUD manager of a match with its views journalled, a camera and the
// aiming elements shown, the panel open on a grub's filter, and 16 grubs
// with bodies in the round's tracker.
struct HudMatch
{
    // With bLabels the clock, wind, names, arrow and fuse box are shown
    // instead of the aiming elements, and the camera moves every frame.
    explicit HudMatch(bool bLabels = false) : m_bLabels(bLabels)
    {
        QorStartEngineOnce();
        Script::Datum::Init();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pTaskMan->SetGameClock(1000);
        StaticToken::ClearAll();
        Postmaster_ClearTables();
        m_pPost = new Postmaster();
        m_pPost->AddRef();
        m_pPost->Initialise();
        m_pPhysics = new PhysicsMan();
        m_pPhysics->AddRef();
        m_pPhysics->Initialise();
        m_pTracker = QorNewTask<GrubTracker>();
        m_pTracker->AddRef();
        m_pTracker->Initialise();
        for (int32_t i = 0; i < kGrubs; ++i)
        {
            Grub* pGrub = QorNewTask<Grub>();
            pGrub->AddRef();
            pGrub->GetData().m_GrubIndex = i;
            pGrub->GetState().m_uFlags |= 1;
            // Alive, so that its labels show.
            pGrub->GetState().m_nHealth = 100;
            pGrub->CreateAvatar(kAS_Circle);
            pGrub->GetAvatar().Enable();
            m_pTracker->AddGrub(pGrub);
            m_Grubs.push_back(pGrub);
        }
        MoveGrubs();
        QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&m_Camera.m_pCamera));
        m_Camera.m_pCamera->SetFrustum({-0.5f, 0.5f, -0.28f, 0.28f, 30.0f, 4200.0f, 0});
        m_Camera.m_pCamera->SetPosition(300.0f, 200.0f, 600.0f);
        m_Camera.m_pCamera->SetTarget(300.0f, 200.0f, 0.0f);
        m_Camera.m_pCamera->SetUp(0.0f, 1.0f, 0.0f);
        m_pOldCamera = SetCameraWorldHooks(&m_Camera);
        m_pOldState = HudGameState::Set(&m_State);
        m_OldViews = HudViews::Set({[](const char*, const char*) -> std::unique_ptr<HudTextView> {
                                        return std::make_unique<JournalText>();
                                    },
                                    [](const char*, const char*) -> std::unique_ptr<HudSpriteView> {
                                        return std::make_unique<JournalSprites>();
                                    },
                                    [](const char*, const char*) -> std::unique_ptr<HudMeshView> {
                                        return std::make_unique<JournalMesh>();
                                    }});
        m_pHud = QorNewTask<HudMan>();
        m_pHud->AddRef();
        m_pHud->Initialise();
        m_pHud->SetEquipPanelFilter(&m_Filter);
        m_pHud->SetCurrentEquip(kEquip_Bazooka);
        if (m_bLabels)
        {
            for (int32_t c : {kHudComponent_Timer, kHudComponent_Wind, kHudComponent_GrubName, kHudComponent_GrubArrow,
                              kHudComponent_FuseTime})
                m_pHud->SetComponentShown(c, true, true);
            for (uint32_t g = 0; g < uint32_t(kGrubs); ++g)
                m_pHud->ShowGrubName(g, true, 0);
        }
        else
            for (int32_t c : {kHudComponent_EquipPanel, kHudComponent_Power, kHudComponent_Reticle,
                              kHudComponent_GadgetIcon, kHudComponent_EquipNumbers, kHudComponent_GeneralArrow})
                m_pHud->SetComponentShown(c, true, true);
        // The slides and intros run their course before anything is timed.
        for (int i = 0; i < 60; ++i)
            Frame();
    }
    ~HudMatch()
    {
        m_pHud->Shutdown();
        m_pHud->Release();
        HudViews::Set(m_OldViews);
        HudGameState::Set(m_pOldState);
        SetCameraWorldHooks(m_pOldCamera);
        m_Camera.m_pCamera->Release();
        for (Grub* pGrub : m_Grubs)
            pGrub->Release();
        m_pTracker->Release();
        m_pPhysics->Shutdown();
        m_pPhysics->Release();
        m_pPost->Release();
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
        Script::Datum::Term();
    }

    // The grubs' bodies step along the ground, each its own way.
    void MoveGrubs()
    {
        const float t = static_cast<float>(m_uFrame % 600);
        for (int32_t i = 0; i < kGrubs; ++i)
        {
            const float fSide = (i & 1) ? 1.0f : -1.0f;
            m_Grubs[i]->GetAvatar().SetPosition(
                XVector2f{40.0f + 45.0f * static_cast<float>(i) + fSide * 0.1f * t, 150.0f + 2.0f * (i % 5)});
        }
    }

    // One frame: the grubs move, the current one turns its aim, the charge
    // grows; the number label and the arrow follow the grub.
    void Frame()
    {
        ++m_uFrame;
        MoveGrubs();
        const float t = static_cast<float>(m_uFrame % 600);
        if (m_bLabels)
        {
            // The camera pans and pulls back; the fuse changes now and then.
            MoveCamera();
            if (m_uFrame % 40 == 0)
                m_pHud->ShowFuseTime();
            m_pHud->GraphicalUpdate(1000u + 33u * m_uFrame);
            return;
        }
        const float fAngle = 0.01f * t;
        const XVector3f vGrub = {250.0f + 0.2f * t, 180.0f, 0.0f};
        m_State.m_fPower = static_cast<float>(m_uFrame % 60) / 60.0f;
        m_pHud->SetAimIndicator(vGrub, {std::cos(fAngle), std::sin(fAngle), 0.0f});
        m_pHud->ShowEquipNumbers({vGrub.x, vGrub.y}, {0.0f, 12.0f}, 3);
        m_pHud->SetGeneralArrowPosition(16.0f, 12.0f);
        m_pHud->GraphicalUpdate(1000u + 33u * m_uFrame);
    }

    void MoveCamera()
    {
        const float t = static_cast<float>(m_uFrame % 600);
        m_Camera.m_pCamera->SetPosition(300.0f + 0.4f * t, 200.0f, 600.0f + 0.5f * t);
        m_Camera.m_pCamera->SetTarget(300.0f + 0.4f * t, 200.0f, 0.0f);
    }

    bool m_bLabels = false;
    TaskMan* m_pTaskMan = nullptr;
    Postmaster* m_pPost = nullptr;
    PhysicsMan* m_pPhysics = nullptr;
    GrubTracker* m_pTracker = nullptr;
    std::vector<Grub*> m_Grubs;
    BenchCamera m_Camera;
    CameraWorldHooks* m_pOldCamera = nullptr;
    BenchState m_State;
    HudGameState* m_pOldState = nullptr;
    HudViewMakers m_OldViews;
    HudMan* m_pHud = nullptr;
    EquipFilter m_Filter;
    uint32_t m_uFrame = 0;
};

// The projections one frame makes: the 16 grubs' bodies, the aim point and
// the grub for the label and the arrow, and the manager's unit size.
// The manager's tracker: the 16 grubs' bodies.
void ProjectGrubs(const HudMatch& match)
{
    XVector3f v;
    for (const Grub* pGrub : match.m_Grubs)
    {
        const XVector2f vBody = const_cast<Grub*>(pGrub)->GetAvatar().GetPosition();
        HudFrame::ProjectWorld({vBody.x, vBody.y, 0.0f}, &v);
        benchmark::DoNotOptimize(v);
    }
}

void ReferenceProjections(const HudMatch& match, const XVector3f& vGrub)
{
    ProjectGrubs(match);
    XVector3f v;
    for (const XVector3f& p : {vGrub, XVector3f{vGrub.x + 40.0f, vGrub.y, 0.0f}, XVector3f{0.0f, 0.0f, 0.0f},
                               XVector3f{1.0f, 1.0f, 0.0f}})
    {
        HudFrame::ProjectWorld(p, &v);
        benchmark::DoNotOptimize(v);
    }
}

void BM_HudBusyFrame(benchmark::State& state)
{
    HudMatch match;
    for (auto _ : state)
        match.Frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudBusyFrame);

void BM_HudBusyFrameReference(benchmark::State& state)
{
    HudMatch match;
    g_Journal.clear();
    g_bRecording = true;
    match.Frame();
    g_bRecording = false;
    const std::vector<Call> journal = g_Journal;
    state.counters["InstanceCalls"] = static_cast<double>(journal.size());
    const XVector3f vGrub = {260.0f, 180.0f, 0.0f};
    for (auto _ : state)
    {
        ++match.m_uFrame;
        match.MoveGrubs();
        ReferenceProjections(match, vGrub);
        Play(journal);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudBusyFrameReference);

void BM_HudLabelsFrame(benchmark::State& state)
{
    HudMatch match(true);
    for (auto _ : state)
        match.Frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudLabelsFrame);

// The labels' frame against the grubs' and the unit size's projections
// and the instance calls of one recorded frame; both move the grubs and
// the camera.
void BM_HudLabelsFrameReference(benchmark::State& state)
{
    HudMatch match(true);
    g_Journal.clear();
    g_bRecording = true;
    match.Frame();
    g_bRecording = false;
    const std::vector<Call> journal = g_Journal;
    state.counters["InstanceCalls"] = static_cast<double>(journal.size());
    XVector3f v;
    for (auto _ : state)
    {
        ++match.m_uFrame;
        match.MoveGrubs();
        match.MoveCamera();
        ProjectGrubs(match);
        for (const XVector3f& p : {XVector3f{0.0f, 0.0f, 0.0f}, XVector3f{1.0f, 1.0f, 0.0f}})
        {
            HudFrame::ProjectWorld(p, &v);
            benchmark::DoNotOptimize(v);
        }
        Play(journal);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudLabelsFrameReference);

// ---- the messages' busy frame ----

// The match above with the message elements busy as well: 50 damage
// numbers, 16 crate labels and 5 speech bubbles of 12 lines at world
// points, and the commentary and the subtitles wrapping a new line every
// 20 frames (each a 60-word line). Numbers and labels that end are added
// again, so every frame holds all of them.
struct MessagesMatch : HudMatch
{
    MessagesMatch()
    {
        std::string strLong;
        for (int i = 0; i < 12; ++i)
            strLong += "a line of the bubble\\n";
        m_Table = Gui::WriteLanguageTable({{Gui::Hash::Of("Bench.Bubble"), strLong}}, false);
        Gui::TextLibImplLoadFrom(0, m_Table.data(), uint32_t(m_Table.size()), "bench");
        for (int32_t c : {kHudComponent_DamageNumbers, kHudComponent_CrateCollect, kHudComponent_SpeechBubbles,
                          kHudComponent_Commentary, kHudComponent_Subtitle})
            m_pHud->SetComponentShown(c, true, true);
        for (uint32_t i = 0; i < HudSpeechBubbles::kMaxNumBubbles; ++i)
            m_pHud->ShowSpeechBubble("Bench.Bubble", 80.0f + 90.0f * float(i), 260.0f, HudSpeechBubbles::kFlag_Stem,
                                     HudSpeechBubbles::kSide_Above, 200.0f);
        for (int i = 0; i < 60; ++i)
            m_strLine += (i ? " " : "") + std::string(i % 3 ? "word" : "longerword");
        for (int i = 0; i < 60; ++i)
            MessagesFrame();
    }
    ~MessagesMatch() { Gui::TextLibImplFree(); }

    void MessagesFrame()
    {
        HudCrateCollect* pLabels = m_pHud->GetCrateCollect();
        for (uint32_t i = 0; pLabels && i < HudCrateCollect::kSlots; ++i)
            if (pLabels->GetFramesLeft(i) == 0)
                m_pHud->ShowCrateContents({40.0f + 40.0f * float(i), 120.0f + float(i % 3) * 30.0f}, "Bazooka x2");
        for (int i = 0; i < 2; ++i)
            m_pHud->AddDamageNumber(-int32_t(m_uFrame % 90),
                                    {60.0f + float((m_uFrame * 7 + uint32_t(i)) % 600), 170.0f}, 0);
        if (m_uFrame % 20 == 0)
        {
            m_pHud->ShowCommentary(m_strLine.c_str(), true, true);
            m_pHud->ShowSubtitle(m_strLine.c_str(), 500, false, true, true);
        }
        Frame();
    }

    std::vector<uint8_t> m_Table;
    std::string m_strLine;
};

// The projections the messages' frame adds: 50 numbers, 16 labels, 5
// bubbles.
void ReferenceMessageProjections(const XVector3f& vGrub)
{
    XVector3f v;
    for (int i = 0; i < 71; ++i)
    {
        HudFrame::ProjectWorld({vGrub.x + float(i), vGrub.y, 0.0f}, &v);
        benchmark::DoNotOptimize(v);
    }
}

void BM_HudMessagesBusyFrame(benchmark::State& state)
{
    MessagesMatch match;
    for (auto _ : state)
        match.MessagesFrame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudMessagesBusyFrame);

void BM_HudMessagesBusyFrameReference(benchmark::State& state)
{
    MessagesMatch match;
    g_Journal.clear();
    g_bRecording = true;
    match.MessagesFrame();
    g_bRecording = false;
    const std::vector<Call> journal = g_Journal;
    state.counters["InstanceCalls"] = static_cast<double>(journal.size());
    const XVector3f vGrub = {260.0f, 180.0f, 0.0f};
    for (auto _ : state)
    {
        ++match.m_uFrame;
        match.MoveGrubs();
        ReferenceProjections(match, vGrub);
        ReferenceMessageProjections(vGrub);
        Play(journal);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudMessagesBusyFrameReference);

// The panel open on a grub's filter, nothing changing: its frame's check
// against reading the two counters it compares.
void BM_PanelIdleCheck(benchmark::State& state)
{
    HudMatch match;
    HudEquipPanel* pPanel = match.m_pHud->GetEquipPanel();
    for (auto _ : state)
    {
        pPanel->Update(0.033f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanelIdleCheck);

void BM_PanelIdleCheckReference(benchmark::State& state)
{
    HudMatch match;
    const EquipPanelList* pStock = match.m_pHud->GetEquipStock();
    const EquipFilter& rFilter = match.m_Filter;
    const uint32_t uStock = pStock->m_ChangeCounter, uFilter = rFilter.GetChangeCount();
    bool bDirty = false;
    for (auto _ : state)
    {
        bDirty = bDirty || pStock->m_ChangeCounter != uStock || rFilter.GetChangeCount() != uFilter;
        benchmark::DoNotOptimize(bDirty);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanelIdleCheckReference);
} // namespace
