/*
 * Flies the GUI camera between neighbouring front-end regions and shows the vignette and tunnel
 * meshes it passes. FeForegroundInit builds a root grid with three mesh pieces and saves the
 * resting camera, from which every flight is measured. FeTunnelEntry starts the clock and carries
 * the camera out until just over half the path; FeTunnelExit then brings it in from the opposite
 * side in the time that is left, so it must follow an entry. The current step is held in
 * g_pfnUpdate, run by FeRunForegroundUpdate, and the numbers it works on are in g_State. The speed
 * along the path comes from an animated locator, not from the clock alone.
 */
#include "grubs/frontend/FeForeground.h"

#include <algorithm>
#include <cmath>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/framework/GameApp.h"
#include "grubs/frontend/FeScreenStack.h"
#include "qorhelp/IXCamera.h"
#include "xrm/XResourceInstance.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"
#include "xrm/XMeshInstance.h"

namespace
{
constexpr const char* kIntroCameraMesh = "FlatTunnelCamera";
constexpr const char* kIntroLocator = "Loc_Intro_Cam";
constexpr const char* kMoveClip = "Intro_Cam_Move";
constexpr const char* kIntroClip = "Intro_Cam_Intro";
// The GUI camera the front-end layers are seen through.
constexpr uint32_t kGuiCamera = 2;

class EngineIntroCamera : public FeIntroCamera
{
public:
    explicit EngineIntroCamera(XMeshInstance* pInstance) : m_pInstance(pInstance) {}
    ~EngineIntroCamera() override { m_pInstance->Release(); }
    // -1 stands for a missing clip; the flights and CanFly test for a negative index.
    int32_t FindClip(const char* pszClip) override
    {
        uint32_t uIndex = 0;
        return XSUCCEEDED(m_pInstance->FindAnim(pszClip, &uIndex)) ? static_cast<int32_t>(uIndex) : -1;
    }
    float GetClipLength(int32_t nClip) override { return m_pInstance->GetAnimLength(static_cast<uint32_t>(nClip)); }
    void Pose(int32_t nClip, float fSeconds) override
    {
        m_pInstance->SetAnimPose(static_cast<uint32_t>(nClip), fSeconds, 1.0f);
        m_pInstance->ApplyAnimPose();
    }
    bool GetLocator(const char* pszLocator, XMatrix43f* pMatrix) override
    {
        return XSUCCEEDED(m_pInstance->GetLocatorTransform(pszLocator, pMatrix));
    }

private:
    XMeshInstance* m_pInstance; // one reference
};

// Hands the caller a reference, which Camera releases. A replacement set through
// FeSetForegroundLinks must do the same.
IXCamera* EngineCamera()
{
    GameApp* pApp = GameApp::Get();
    IXCamera* pCamera = pApp ? pApp->GetCamera(kGuiCamera) : nullptr;
    if (pCamera)
        pCamera->AddRef();
    return pCamera;
}

FeIntroCamera* EngineIntroCameraOf(const char* pszMesh)
{
    QorPtr<XMeshInstance> p;
    if (XFAILED(::GrmCreateInstance(pszMesh, p, "PostProcess:Gui1", false)) || !p)
        return nullptr;
    // This reference is the wrapper's own, given back in its destructor.
    p->AddRef();
    return new EngineIntroCamera(p.Get());
}

FeForegroundLinks g_Links{&EngineCamera, &EngineIntroCameraOf};
FeForegroundState g_State;
Gui::Vector2 g_Frame;
Gui::GridItem g_Root;
Gui::MeshItem g_Foreground, g_Tunnel, g_Other;
// Owned here: deleted by FeForegroundInit and FeForegroundShutdown.
FeIntroCamera* g_pIntro = nullptr;
// The one step that is running, or null. Starting another flight replaces it, so two never run
// together.
void (*g_pfnUpdate)(float fMs) = nullptr;
// The front end is entered while the GUI's bundle may still be loading:
// the vignette and the intro camera are made when first needed, and only a
// resource still missing then is reported.
const char* g_pszVignette = nullptr;
bool g_bVignetteSet = false;
bool g_bIntroTried = false;

bool SetMesh(const Gui::MeshItem& piece, const char* pszMesh, float fWidth, float fHeight, bool bReport);
void Show(const Gui::MeshItem& piece, bool bShow);

// The vignette is tried on every call until it is set. The intro camera gets one quiet try, and
// after that only calls with bReport look for it again.
void ResolveResources(bool bReport)
{
    if (!g_bVignetteSet && g_pszVignette && g_Foreground.IsValid())
    {
        g_bVignetteSet = SetMesh(g_Foreground, g_pszVignette, g_Frame.x, g_Frame.y, bReport);
        if (g_bVignetteSet)
            SetMesh(g_Other, "Cavern_Flat", g_Frame.x, g_Frame.y, bReport);
        // SetMesh makes a piece visible, so this one has to be hidden again until a tunnel needs
        // it.
        Show(g_Other, false);
    }
    if (!g_pIntro && (!g_bIntroTried || bReport))
    {
        g_bIntroTried = true;
        g_pIntro = g_Links.pfnCreateIntroCamera ? g_Links.pfnCreateIntroCamera(kIntroCameraMesh) : nullptr;
        if (bReport)
            QOR_CHECK(g_pIntro != nullptr, "camera track resource not found");
    }
}

// GUI units to the layer's: the camera moves in the layer's units.
XVector3f ToLayer(const XVector3f& v)
{
    const Gui::Vector2 scale = Gui::GetGlobalScale();
    return {v.x * scale.x, v.y * scale.y, v.z};
}

// Holds the camera for one scope. p may be null, so each user tests it. Copying is disabled
// because two holders would release the same reference twice.
struct Camera
{
    Camera() : p(g_Links.pfnGetCamera ? g_Links.pfnGetCamera() : nullptr) {}
    ~Camera()
    {
        if (p)
            p->Release();
    }
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    IXCamera* p;
};

void Show(const Gui::MeshItem& piece, bool bShow)
{
    // The first argument of ModifyFlags holds the flags to clear, the second those to set.
    if (piece.IsValid())
        piece->ModifyFlags(bShow ? 0u : uint32_t(Gui::kBaseFlag_Visible), bShow ? uint32_t(Gui::kBaseFlag_Visible) : 0u);
}

void SetOffset(const Gui::MeshItem& piece, float x, float y)
{
    if (!g_Root.IsValid() || !piece.IsValid())
        return;
    // A piece's position is kept by the grid under the child's index, so the index is looked up
    // first.
    const int32_t nIndex = g_Root->IndexOf(piece.Get());
    if (nIndex >= 0)
        g_Root->SetChildPosition(nIndex, x, y);
}

Gui::MeshItem MakePiece(const char* pszName)
{
    auto* pMesh = new Gui::MeshItemImpl();
    pMesh->SetName(Gui::Hash(pszName));
    pMesh->SetUserMask(255);
    g_Root->AddChild(pMesh);
    return Gui::MeshItem(pMesh);
}

// A flight needs a clip, a path to divide by and a duration. All flight starters check this after
// choosing the clip, since that is what measures the path.
bool CanFly()
{
    return g_pIntro && g_State.nClip >= 0 && g_State.fPathLength > 0.0f && g_State.fDuration > 0.0f;
}

XVector3f LocatorPosition(XMatrix43f* pMatrix = nullptr)
{
    XMatrix43f m{};
    // A missing camera or locator gives the zero vector and leaves pMatrix as it was. Both ends of
    // the path then measure as zero, its length is 0 and CanFly refuses the flight.
    if (!g_pIntro || !g_pIntro->GetLocator(kIntroLocator, &m))
        return {};
    if (pMatrix)
        *pMatrix = m;
    return {m.m41, m.m42, m.m43};
}

float FlightProgress()
{
    // With a duration of 500 and 125 remaining this is 0.75. The last step usually takes
    // fRemaining below zero, which the clamp turns into 1.
    return g_State.fDuration > 0.0f ? std::clamp(1.0f - g_State.fRemaining / g_State.fDuration, 0.0f, 1.0f) : 1.0f;
}

void SetScale(float fScale)
{
    g_State.fCurrentScale = fScale;
    if (g_Foreground.IsValid())
    {
        g_Foreground->SetSize({g_Frame.x * fScale, g_Frame.y * fScale});
        Gui::InvalidateLayout();
    }
}

// The travelled fraction m of the flight at its current time.
float FlightUpdate()
{
    const float p = FlightProgress();
    // Done before the test for the intro camera, so the vignette's scale still follows the time
    // without one.
    SetScale((1.0f - p) * g_State.fStartScale + p * g_State.fTargetScale);
    if (!g_pIntro || g_State.nClip < 0)
        return 1.0f;
    g_pIntro->Pose(g_State.nClip, p * g_State.fClipLength);
    const XVector3f locator = LocatorPosition();
    XVector3f d;
    XVector3f::Sub(d, locator, g_State.pathStart);
    // The share of the path the locator has covered: 30 units from the start of a path of 40 give
    // 0.75. It follows the clip's own motion, so it can differ from p.
    const float m = g_State.fPathLength > 0.0f ? d.Length() / g_State.fPathLength : 1.0f;
    Camera camera;
    if (camera.p)
    {
        const XVector3f entry = ToLayer(g_State.entry), exit = ToLayer(g_State.exit);
        const XVector3f& current = camera.p->GetPosition();
        // An entry has a zero exit vector and moves from the base towards entry as m grows. An
        // exit has a zero entry vector and moves from exit back to the base, reached when m is 1.
        const float x = g_State.basePosition.x + exit.x * (1.0f - m) + entry.x * m;
        const float y = g_State.basePosition.y + exit.y * (1.0f - m) + entry.y * m;
        const float z = current.z;
        camera.p->SetPosition(x, y, z);
        camera.p->SetTarget(x + g_State.lookOffset.x, y + g_State.lookOffset.y, z + g_State.lookOffset.z);
    }
    Gui::InvalidateLayout();
    return m;
}

// The intro variant: the camera follows the locator itself.
float IntroFlightUpdate()
{
    const float p = FlightProgress();
    SetScale((1.0f - p) * g_State.fStartScale + p * g_State.fTargetScale);
    if (!g_pIntro || g_State.nClip < 0)
        return 1.0f;
    g_pIntro->Pose(g_State.nClip, p * g_State.fClipLength);
    XMatrix43f m{};
    const XVector3f locator = LocatorPosition(&m);
    XVector3f d;
    XVector3f::Sub(d, locator, g_State.pathStart);
    const float fTravelled = g_State.fPathLength > 0.0f ? d.Length() / g_State.fPathLength : 1.0f;
    Camera camera;
    if (camera.p)
    {
        const float z = camera.p->GetPosition().z;
        // Only x and y follow the locator's travel; the camera keeps its depth. The saved look and
        // up vectors are turned by the locator's matrix, so the view rotates with it.
        const float x = g_State.basePosition.x + d.x, y = g_State.basePosition.y + d.y;
        XVector3f look, up;
        m.TransformVector(g_State.lookOffset, look);
        m.TransformVector(g_State.up, up);
        camera.p->SetPosition(x, y, z);
        camera.p->SetTarget(x + look.x, y + look.y, z + look.z);
        camera.p->SetUp(up.x, up.y, up.z);
    }
    Gui::InvalidateLayout();
    return fTravelled;
}

void EntryUpdate(float fMs)
{
    if (g_State.fRemaining > 0.0f)
    {
        g_State.fRemaining -= fMs;
        // Stops past the middle of the path but leaves fRemaining as it is, because FeTunnelExit
        // flies on with that time.
        if (FlightUpdate() > 0.5f)
            g_pfnUpdate = nullptr;
    }
    if (g_State.fRemaining <= 0.0f)
        g_pfnUpdate = nullptr;
}

void ExitUpdate(float fMs)
{
    // The step that uses up the time still draws the end of the path; the camera is reset on the
    // call after it, and FeIsForegroundUpdating stays true until then.
    if (g_State.fRemaining <= 0.0f)
    {
        FeResetForegroundCamera();
        return;
    }
    g_State.fRemaining -= fMs;
    FlightUpdate();
}

// Runs with entry and exit both zero, so the camera stays at its base and only the vignette's
// scale changes.
void ZoomUpdate(float fMs)
{
    if (g_State.fRemaining > 0.0f)
    {
        g_State.fRemaining -= fMs;
        FlightUpdate();
    }
    if (g_State.fRemaining <= 0.0f)
        g_pfnUpdate = nullptr;
}

void IntroEntryUpdate(float fMs)
{
    if (g_State.fRemaining > 0.0f)
    {
        g_State.fRemaining -= fMs;
        if (IntroFlightUpdate() > 0.5f)
            g_pfnUpdate = nullptr;
    }
    if (g_State.fRemaining <= 0.0f)
        g_pfnUpdate = nullptr;
}

void IntroExitUpdate(float fMs)
{
    if (g_State.fRemaining <= 0.0f)
    {
        FeResetForegroundCamera();
        return;
    }
    g_State.fRemaining -= fMs;
    IntroFlightUpdate();
}

// Waits, one call at a time, until the root's queued kill is no longer pending, and only then lets
// the root go. FeRunForegroundUpdate must therefore still be called after a shutdown.
void RootReleaseUpdate(float)
{
    if (g_Root.IsValid() && g_Root->AreAnyFlags(Gui::kBaseFlag_KillPending))
        return;
    Gui::BaseItem root(g_Root.Get());
    g_Root = nullptr;
    root.Kill();
    g_pfnUpdate = nullptr;
}

// One row of the tunnel table: the vector (in frame units) and the pieces'
// meshes at entry and exit.
struct TunnelRow
{
    float fx, fy;
    const char* pszEntryMesh;
    const char* pszExitMesh;
};
// Indexed by the numbers 0 to 7 of FeGetTransitionKind, so the order must match its table: 5 is dx
// 0 and dy -1, here {0, -1}. The exit mesh of a corner is the opposite corner, as the camera comes
// in from the other side.
const TunnelRow c_Tunnel[8] = {
    {0, 1, "Cavern_Flat", "Cavern_Flat"},
    {-1, 1, "Cavern_TopLeft", "Cavern_BottomRight"},
    {1, 1, "Cavern_TopRight", "Cavern_BottomLeft"},
    {-1, 0, "Cavern_Flat", "Cavern_Flat"},
    {1, 0, "Cavern_Flat", "Cavern_Flat"},
    {0, -1, "Cavern_Flat", "Cavern_Flat"},
    {-1, -1, "Cavern_BottomLeft", "Cavern_TopRight"},
    {1, -1, "Cavern_BottomRight", "Cavern_TopLeft"},
};

bool IsCorner(const char* pszMesh)
{
    return std::string_view(pszMesh) != "Cavern_Flat";
}

// The tunnel pieces for a vector (x, y) in frame units.
void PlaceTunnel(float fx, float fy, const char* pszMesh)
{
    // A corner mesh covers three frames each way. For (1, 1) the tunnel is placed one frame right
    // and up, and g_Other two frames.
    const float fSize = IsCorner(pszMesh) ? 3.0f : 1.0f;
    FeSetForegroundMesh(Gui::BaseItem(g_Tunnel.Get()), pszMesh, g_Frame.x * fSize, g_Frame.y * fSize);
    SetOffset(g_Tunnel, fx * g_Frame.x, fy * g_Frame.y);
    SetOffset(g_Other, 2.0f * fx * g_Frame.x, 2.0f * fy * g_Frame.y);
    Show(g_Other, true);
}

// No flight: a type without one, a missing intro camera or a path of no
// length (which the flight would divide by).
void NoFlight()
{
    // The vectors are cleared too, so a later step cannot move the camera along an old flight.
    g_State.entry = {};
    g_State.exit = {};
    g_pfnUpdate = nullptr;
}
} // namespace

void FeSetForegroundLinks(const FeForegroundLinks& links)
{
    // A null entry means the engine's own function. An intro camera that already exists is kept;
    // the new function is used when the next one is made.
    g_Links.pfnGetCamera = links.pfnGetCamera ? links.pfnGetCamera : &EngineCamera;
    g_Links.pfnCreateIntroCamera = links.pfnCreateIntroCamera ? links.pfnCreateIntroCamera : &EngineIntroCameraOf;
}

void FeForegroundInit(const char* pszVignetteMesh)
{
    const Gui::Vector2 screen = Gui::GetConfig().guiExtent;
    // The frame is larger than the screen: an extent of 1024 by 768 gives 1088 by 816. Tunnel
    // offsets and flight vectors are counted in these frames.
    g_Frame = {screen.x + 64.0f, screen.y + 48.0f};
    g_State = FeForegroundState();
    if (g_Root.IsValid())
        FeForegroundShutdown();
    auto* pRoot = new Gui::GridItemImpl();
    pRoot->SetName(Gui::Hash("FeForeground"));
    pRoot->SetUserMask(255);
    pRoot->ModifyFlags(0, 0xC9);
    pRoot->SetSize(g_Frame);
    g_Root = pRoot;
    if (Gui::IsInitialised())
        Gui::GetMainItem()->AddChild(pRoot);
    g_Foreground = MakePiece("Foreground");
    g_Tunnel = MakePiece("Tunnel");
    g_Other = MakePiece("OtherForeground");
    // Only the pointer is kept, so the string must live until the shutdown, as the mesh may be
    // looked up later.
    g_pszVignette = pszVignetteMesh;
    g_bVignetteSet = false;
    g_bIntroTried = false;
    delete g_pIntro;
    g_pIntro = nullptr;
    ResolveResources(false);
    g_pfnUpdate = nullptr;
    Camera camera;
    if (camera.p)
    {
        // Taken as the resting view that all flights start from and FeResetForegroundCamera
        // restores, so the camera must be at rest here.
        g_State.basePosition = camera.p->GetPosition();
        XVector3f::Sub(g_State.lookOffset, camera.p->GetTarget(), g_State.basePosition);
        g_State.up = camera.p->GetUp();
    }
}

void FeForegroundShutdown()
{
    for (Gui::MeshItem* pPiece : {&g_Foreground, &g_Tunnel, &g_Other})
    {
        Gui::BaseItem piece(pPiece->Get());
        *pPiece = nullptr;
        piece.Kill();
    }
    if (g_Root.IsValid())
    {
        if (!g_Root->AreAnyFlags(Gui::kBaseFlag_KillPending))
            g_Root->QueueKill();
        // Also replaces any flight step, so none is left running once the intro camera is deleted
        // below.
        g_pfnUpdate = &RootReleaseUpdate;
    }
    delete g_pIntro;
    g_pIntro = nullptr;
    g_pszVignette = nullptr;
}

namespace
{
// Gives a piece its mesh, stretched from the mesh's box to the wanted size, and makes it visible.
// On failure it returns false and leaves the piece as it was. A mesh that is not found is reported
// only with bReport.
bool SetMesh(const Gui::MeshItem& piece, const char* pszMesh, float fWidth, float fHeight, bool bReport)
{
    float afBox[6] = {};
    if (!FeMeshBox(pszMesh, afBox))
    {
        if (bReport)
            QOR_CHECK(false, "pDescriptor");
        return false;
    }
    const float fMeshWidth = afBox[3] - afBox[0], fMeshHeight = afBox[4] - afBox[1];
    // A flat mesh cannot be stretched to a size.
    if (!QOR_CHECK(fMeshWidth > 0.0f && fMeshHeight > 0.0f, "the foreground mesh has no width or height"))
        return false;
    auto* pMesh = Gui::Cast<Gui::MeshItemImpl>(piece.Get());
    if (!pMesh)
        return false;
    pMesh->SetMeshName(pszMesh);
    pMesh->SetModelSize(fMeshWidth, fMeshHeight);
    pMesh->SetSize({fWidth, fHeight});
    pMesh->ModifyFlags(0, Gui::kBaseFlag_Visible);
    return true;
}
} // namespace

void FeSetForegroundMesh(const Gui::BaseItem& piece, const char* pszMesh, float fWidth, float fHeight)
{
    SetMesh(Gui::MeshItem(piece), pszMesh, fWidth, fHeight, true);
}

void FeSetIntroCamAnim(const char* pszClip)
{
    ResolveResources(true);
    const int32_t nClip = g_pIntro ? g_pIntro->FindClip(pszClip) : -1;
    // The same clip keeps its measured path and is not posed again, so FeTunnelExit can choose the
    // entry's clip in the middle of the flight.
    if (nClip == g_State.nClip)
        return;
    g_State.nClip = nClip;
    if (nClip < 0)
        return;
    g_State.fClipLength = g_pIntro->GetClipLength(nClip);
    // The path is measured by posing the clip at its end and then at its start, and reading the
    // locator each time.
    g_pIntro->Pose(nClip, g_State.fClipLength);
    g_State.pathEnd = LocatorPosition();
    g_pIntro->Pose(nClip, 0.0f);
    g_State.pathStart = LocatorPosition();
    XVector3f d;
    XVector3f::Sub(d, g_State.pathEnd, g_State.pathStart);
    g_State.fPathLength = d.Length();
}

void FeStartIntroCamMove(float fMs)
{
    g_State.fRemaining = g_State.fDuration = fMs;
    g_State.fStartScale = g_State.fCurrentScale;
    FeSetIntroCamAnim(kMoveClip);
    g_State.entry = {};
    g_State.exit = {};
    g_pfnUpdate = CanFly() ? &ZoomUpdate : nullptr;
    // Without a flight, for example with a time of 0, the scale jumps straight to its target.
    if (!g_pfnUpdate)
        SetScale(g_State.fTargetScale);
}

void FeTunnelEntry(float fMs)
{
    g_State.fRemaining = g_State.fDuration = fMs;
    g_State.exit = {};
    g_State.fStartScale = g_State.fCurrentScale;
    const int32_t nType = FeGetTransitionType();
    if (nType == 9)
    {
        FeShowForeground();
        // Must come after FeShowForeground, which may set the vignette's mesh and so make this
        // piece visible.
        Show(g_Foreground, false);
        FeSetForegroundMesh(Gui::BaseItem(g_Tunnel.Get()), "Cavern_TopMiddle", g_Frame.x, g_Frame.y);
        SetOffset(g_Tunnel, 0.0f, -g_Frame.y);
        FeSetIntroCamAnim(kIntroClip);
        g_pfnUpdate = CanFly() ? &IntroEntryUpdate : nullptr;
        return;
    }
    // Types such as 8 and 10 have no neighbouring region to fly to.
    if (nType < 0 || nType > 7)
        return NoFlight();
    const TunnelRow& row = c_Tunnel[nType];
    g_State.entry = {row.fx * g_Frame.x, row.fy * g_Frame.y, 0.0f};
    PlaceTunnel(row.fx, row.fy, row.pszEntryMesh);
    FeSetIntroCamAnim(kMoveClip);
    if (!CanFly())
    {
        // PlaceTunnel has already shown the tunnel pieces; the reset hides them again.
        FeResetForegroundCamera();
        return NoFlight();
    }
    g_pfnUpdate = &EntryUpdate;
}

// Sets no time of its own: it uses what FeTunnelEntry left in fRemaining and fDuration.
void FeTunnelExit()
{
    if (g_Tunnel.IsValid())
        g_Tunnel->SetSize(g_Frame);
    g_State.entry = {};
    g_State.fStartScale = g_State.fCurrentScale;
    const int32_t nType = FeGetTransitionType();
    if (nType == 9)
    {
        Show(g_Foreground, true);
        FeSetForegroundMesh(Gui::BaseItem(g_Tunnel.Get()), "Cavern_BottomMiddle", g_Frame.x, g_Frame.y);
        SetOffset(g_Tunnel, 0.0f, g_Frame.y);
        FeSetIntroCamAnim(kIntroClip);
        Camera camera;
        if (camera.p)
            XVector3f::Sub(g_State.exit, camera.p->GetPosition(), g_State.pathEnd);
        g_pfnUpdate = CanFly() ? &IntroExitUpdate : nullptr;
        if (g_pfnUpdate)
            g_pfnUpdate(0.0f);
        return;
    }
    if (nType < 0 || nType > 7)
        return NoFlight();
    const TunnelRow& row = c_Tunnel[nType];
    // The reverse of the entry's vector. For type 4, a frame 1000 wide and a global scale of 1,
    // the entry ends near +500 and the exit takes over near -500, then moves to 0.
    g_State.exit = {-row.fx * g_Frame.x, -row.fy * g_Frame.y, 0.0f};
    PlaceTunnel(-row.fx, -row.fy, row.pszExitMesh);
    FeSetIntroCamAnim(kMoveClip);
    if (!CanFly())
    {
        FeResetForegroundCamera();
        return NoFlight();
    }
    g_pfnUpdate = &ExitUpdate;
    // Moves the camera to the far side now instead of on the next update.
    FlightUpdate();
}

void FeHideForeground()
{
    // Hides are counted: from a count of 0, two hides need two shows before the root appears
    // again. The entry of type 9 makes one such show itself.
    if (++g_State.nHideCount >= 1 && g_Root.IsValid())
        g_Root->ModifyFlags(Gui::kBaseFlag_Visible, 0);
}

void FeShowForeground()
{
    if (--g_State.nHideCount <= 0 && g_Root.IsValid())
    {
        g_Root->ModifyFlags(0, Gui::kBaseFlag_Visible);
        ResolveResources(true);
    }
}

void FeResetForegroundCamera()
{
    // Ends any flight as well, since its next step would move the camera away again. The
    // vignette's scale is not touched.
    g_pfnUpdate = nullptr;
    Camera camera;
    if (camera.p)
    {
        const XVector3f& b = g_State.basePosition;
        camera.p->SetPosition(b.x, b.y, b.z);
        camera.p->SetTarget(b.x + g_State.lookOffset.x, b.y + g_State.lookOffset.y, b.z + g_State.lookOffset.z);
        camera.p->SetUp(g_State.up.x, g_State.up.y, g_State.up.z);
    }
    Show(g_Tunnel, false);
    Show(g_Other, false);
    Gui::InvalidateLayout();
}

bool FeIsForegroundUpdating()
{
    // Also true after a shutdown while the root waits to be released.
    return g_pfnUpdate != nullptr;
}

void FeRunForegroundUpdate(float fMs)
{
    // The step may clear g_pfnUpdate while it runs. Time is in milliseconds, the unit of
    // fRemaining.
    if (g_pfnUpdate)
        g_pfnUpdate(fMs);
}

void FeStopForegroundUpdate()
{
    // Leaves the camera and the tunnel pieces where they are; FeResetForegroundCamera puts them
    // back.
    g_pfnUpdate = nullptr;
}

void FeSetForegroundTargetScale(float fScale)
{
    // Only stored here. A running flight blends towards the new value from its next step on.
    g_State.fTargetScale = fScale;
}

void FeRefreshForegroundCamera()
{
    Camera camera;
    if (camera.p)
        camera.p->GetTarget();
    Gui::InvalidateLayout();
}

XVector3f FeProjectCameraOffset(float fDepth)
{
    Camera camera;
    const float fBaseZ = g_State.basePosition.z;
    if (!camera.p || fBaseZ == 0.0f)
        return {};
    // With a base z of 1000, a depth of 500 gives k 0.5. For a frustum 1 wide, a scale of 1 and a
    // target 200 from the base, x is 200 * (1 - 0.5) = 100; at depth 0, k is 1 and x is 0.
    const float k = (fBaseZ - fDepth) / fBaseZ;
    const Gui::Vector2 scale = Gui::GetGlobalScale();
    const XVector3f& t = camera.p->GetTarget();
    const XCameraFrustum& f = camera.p->GetFrustum();
    return {scale.x * (t.x - g_State.basePosition.x) * (1.0f - k * (f.fRight - f.fLeft)),
            scale.y * (t.y - g_State.basePosition.y) * (1.0f - k * (f.fTop - f.fBottom)), 0.0f};
}

const FeForegroundState& FeGetForegroundState()
{
    return g_State;
}

Gui::GridItemImpl* FeGetForegroundRoot()
{
    // After a shutdown this still gives the old root until RootReleaseUpdate has let it go, then
    // null.
    return g_Root.Get();
}

Gui::Vector2 FeGetForegroundFrame()
{
    return g_Frame;
}
