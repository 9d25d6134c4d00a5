/*
 * Keeps the 3D scene behind the menus: a background mesh and an optional contents mesh, chosen by
 * name from a table and placed together by one rotation and position. Setting a background
 * releases the old meshes, loads the row's sound, reverb, textures and meshes, and ends in
 * PlaceScene, which also fits the shadow box. Moves, camera tracking and fades share one update
 * slot and one countdown, and advance when FeRunBackgroundUpdate is called. The state holds three
 * placements: the current one, the home one that moves end at, and a saved one that home can be
 * restored from. Engine calls go through a table of function pointers that can be replaced, and
 * FeCamera fits the GUI cameras to the window.
 */
#include "grubs/frontend/FeBackground.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/DofSettings.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/MeshViewCreate.h"
#include "grubs/World/ShadowMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/ToyMan.h"
#include "qorhelp/IXCamera.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "sound/IXAudioManager.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xmath/XVector4.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
// MoveStep and TrackStep take this much off the countdown per call, whatever time they are passed.
// A 1000 ms move therefore lasts at most 31 calls: 30 leave 10 ms and the 31st goes below zero.
constexpr float kStepMs = 33.0f;
constexpr const char* kSceneLayers = "Main:GuiBackground,ForegroundShadow:Shadow";

// Each row gives the lookup name, background mesh, contents mesh, ambience event, light map, sky
// light and two opposite corners of the shadow box. The corners are in the scene's own space,
// before placement. A null contents mesh loads none, and a null ambience leaves the playing sound
// alone but passes a null reverb preset.
const FeBackgroundRow c_Table[] = {
    {"ContentsMainMenu", "BackgroundGeneric", "ContentsMainMenu", "Fendle/Frontend/FE_Ambience", "LM_MainMenu",
     "Skylight_MainMenu", {-46.0f, 2.0f, -18.1f}, {-15.0f, 1.0f, -17.9f}},
    {"ContentsAudio", "BackgroundGeneric", "ContentsAudio", "Fendle/Frontend/FE_Ambience", "LM_Audio",
     "Skylight_Audio", {6.8f, -30.0f, -28.0f}, {8.8f, 0.0f, -26.0f}},
    {"ContentsLeaderboards", "BackgroundGeneric", "ContentsLeaderboards", "Fendle/Frontend/FE_Ambience",
     "LM_Leaderboard", "Skylight_Leaderboard", {-25.0f, -28.0f, -28.0f}, {-23.0f, -10.0f, -28.0f}},
    {"ContentsManageGrubs", "BackgroundGeneric", "ContentsManageGrubs", "Fendle/Frontend/FE_Ambience",
     "LM_ManageGrubs", "Skylight_Manage", {-29.0f, -35.0f, -40.0f}, {30.0f, 32.0f, 0.0f}},
    {"ContentsCustomisation", "BackgroundGeneric", "ContentsCustomisation", "Fendle/Frontend/FE_Ambience",
     "LM_Custom", "Skylight_Custom", {-80.0f, 0.0f, -34.0f}, {-40.0f, 4.0f, -10.0f}},
    {"ContentsOnline", "BackgroundOnline", "ContentsOnline", "Fendle/Frontend/FE_Ambience", "LM_Online",
     "Skylight_Online", {-24.0f, -4.0f, -96.0f}, {4.0f, 17.0f, -38.0f}},
    {"ContentsCampaign", "BackgroundGeneric", "ContentsCampaign", "Fendle/Frontend/FE_Ambience", "LM_Campaign",
     "Skylight_Campaign", {-13.0f, -30.0f, -55.0f}, {17.0f, 0.0f, -15.0f}},
    {"ContentsCredits", "BackgroundGeneric", "ContentsCredits", "Fendle/Frontend/FE_Ambience", "LM_Credits",
     "Skylight_Credits", {-49.0f, -47.0f, -32.0f}, {7.0f, -20.0f, -10.0f}},
    {"BackgroundGeneric", "BackgroundGeneric", nullptr, "Fendle/Frontend/FE_Ambience", "LM_MainMenu",
     "Skylight_MainMenu", {-72.0f, -49.0f, -175.0f}, {103.0f, 41.0f, 10.0f}},
    {"RandomBacking", "BackgroundGeneric", "RandomBacking", nullptr, nullptr, "Skylight_RandomLandscape",
     {-72.0f, -49.0f, -175.0f}, {103.0f, 41.0f, 10.0f}},
};
constexpr uint32_t kRows = sizeof(c_Table) / sizeof(c_Table[0]);

// --- The engine's side -----------------------------------------------------

class EngineSceneMesh : public FeSceneMesh
{
public:
    // Takes over one reference from the caller, which the destructor releases.
    explicit EngineSceneMesh(XMeshInstance* p) : m_p(p), m_pView(WrapMeshView(p)) {}
    ~EngineSceneMesh() override { m_p->Release(); }
    void SetLayers(const char* pszLayers) override { m_p->SetLayerOrder(pszLayers, 0); }
    void Show(bool bShow) override { m_p->SetVisible(bShow); }
    void Place(const XMatrix43f& matrix) override { m_p->SetMatrix(matrix); }
    void SetColour(const float afRgba[4]) override
    {
        // Only a mesh made to take a colour of its own has one to set; the
        // others keep the colours they were made with (setting one would
        // be reported as a fault on every placement).
        XMeshDescriptor* pMesh = m_p->GetMeshDescriptor();
        if (pMesh && (pMesh->GetFlags() & kMeshFlag_ColorSet))
            m_p->SetColour(XColor4f{afRgba[0], afRgba[1], afRgba[2], afRgba[3]});
    }
    // Looks the clip up by name and starts it looping. False means that the name was not found or
    // the clip did not start.
    bool PlayClip(const char* pszClip) override
    {
        uint32_t uIndex = 0;
        if (XFAILED(m_p->FindAnim(pszClip, &uIndex)))
            return false;
        int32_t nHandle = -1;
        return XSUCCEEDED(m_p->PlayAnim(uIndex, true, 1.0f, 0.0f, 0.0f, &nHandle));
    }
    bool GetLocator(const char* pszNode, XMatrix43f* pMatrix) override
    {
        return XSUCCEEDED(m_p->GetLocatorTransform(pszNode, pMatrix));
    }
    MeshView* GetView() override { return m_pView.get(); }

private:
    XMeshInstance* m_p; // one reference
    std::unique_ptr<MeshView> m_pView;
};

FeSceneMesh* EngineMesh(const char* pszMesh, const char* pszLayers)
{
    QorPtr<XMeshInstance> p;
    if (XFAILED(::GrmCreateInstance(pszMesh, p, pszLayers, false)) || !p)
        return nullptr;
    // This added reference is the one that the wrapper's destructor gives back; p still holds its
    // own until the function returns.
    p->AddRef();
    return new EngineSceneMesh(p.Get());
}

// The one ambience that is playing, or null. The reference is owned here.
IXSoundInstance* g_pAmbience = nullptr;

void EngineStopAmbience()
{
    if (!g_pAmbience)
        return;
    g_pAmbience->StopImmediate();
    g_pAmbience->Release();
    // Cleared so that a second stop finds nothing to release.
    g_pAmbience = nullptr;
}

void EnginePlayAmbience(const char* pszEvent)
{
    // The old sound has to go first, because creating the new one overwrites the only pointer to
    // it.
    EngineStopAmbience();
    if (XSUCCEEDED(SoundResourceMan::CreateSoundInstance(pszEvent, &g_pAmbience)) && g_pAmbience)
        g_pAmbience->Start();
}

bool EngineSetReverb(const char* pszPreset)
{
    SoundResourceMan* pRes = SoundResourceMan::GetInstance();
    IXAudioManager* pAudio = pRes ? pRes->GetAudioManager() : nullptr;
    if (!pAudio)
        return false;
    pAudio->SetAmbientReverb(pszPreset);
    return true;
}

bool EngineSetThemeTexture(const char* pszBitmap, const char* pszName)
{
    ThemeMan::BindThemeImage(pszBitmap, pszName);
    return true;
}

// Sets up the shadow layers, then writes the primary box from two opposite corners given in any
// order.
void EngineSetShadowBox(const char* pszPrimary, const char* pszSecondary, const float afA[3], const float afB[3])
{
    ShadowMan* pShadows = ShadowMan::GetInstance();
    if (!pShadows)
        return;
    pShadows->SetupFromLayers(pszPrimary, pszSecondary);
    ShadowBox& box = pShadows->GetPrimaryBox();
    for (int i = 0; i < 3; ++i)
    {
        // Sorted per axis, since a rotated placement can swap the corners: x values of 5 and -3
        // give a minimum of -3 and a maximum of 5.
        box.afMin[i] = std::min(afA[i], afB[i]);
        box.afMax[i] = std::max(afA[i], afB[i]);
    }
}

void EngineFade(const float afEnd[4], const float afStart[4], uint32_t uMs)
{
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->FadeColour(afEnd, afStart, uMs, "PostProcess:GuiBackFade");
}

const FeBackgroundLinks c_Engine{&EngineMesh,       &EnginePlayAmbience, &EngineStopAmbience, &EngineSetReverb,
                                 &EngineSetThemeTexture, &EngineSetShadowBox, &EngineFade};
FeBackgroundLinks g_Links = c_Engine;

// --- The background's state ------------------------------------------------

FeBackgroundState g_State;
FeSceneMesh* g_pBackground = nullptr;
FeSceneMesh* g_pContents = nullptr;
Script::Datum* g_pTitleDof = nullptr;
Script::Datum* g_pMenuDof = nullptr;
// The running step, or null when idle. There is a single slot, so starting a fade or a track
// replaces whatever was running, while FeBackgroundMoveCamera refuses to start when it is taken.
void (*g_pfnUpdate)(float fMs) = nullptr;
// The move's cubics: a + b t + c t^2 + d t^3 per value (3 rotations, then
// 3 positions).
float g_aafCubic[6][4] = {};
// The last user the toys were set for.
uint32_t g_uLastPeep = ~0u;

// A match that has asked for the front end is over for the scene: the flow
// shows the front end's screens again (which set and rebuild this scene)
// before it applies the change, and a scene skipped then would stay
// missing, black behind the menus, until some screen loaded another.
bool InMatch()
{
    const GameState* pState = GameState::GetInstance();
    return pState && pState->GetCurrent() == kGameState_InMatch && pState->GetGoal() != kGameState_FrontEnd;
}

// Exact, case-sensitive match; -1 when no row has the name.
int32_t FindRow(const char* pszName)
{
    for (uint32_t i = 0; i < kRows; ++i)
        if (std::strcmp(c_Table[i].pszName, pszName) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

void ReleaseMeshes()
{
    delete g_pBackground;
    g_pBackground = nullptr;
    delete g_pContents;
    g_pContents = nullptr;
}

void CopyName(char (&szOut)[128], const char* pszName)
{
    // A null name becomes an empty one, and a long name is cut to 127 characters. strncpy adds no
    // terminator when it fills its count, so the last byte is written separately.
    std::strncpy(szOut, pszName ? pszName : "", sizeof(szOut) - 1);
    szOut[sizeof(szOut) - 1] = '\0';
}

// The placement's matrix (row vectors: v' = v M): the rotation about x,
// then y, then z, the position, then the GUI's map into its layer.
XMatrix43f PlacementMatrix(const float afRotation[3], const float afPosition[3])
{
    const float cx = std::cos(afRotation[0]), sx = std::sin(afRotation[0]);
    const float cy = std::cos(afRotation[1]), sy = std::sin(afRotation[1]);
    const float cz = std::cos(afRotation[2]), sz = std::sin(afRotation[2]);
    // Column-vector rotation R = Rz Ry Rx.
    const float r[3][3] = {{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
                           {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
                           {-sy, cy * sx, cy * cx}};
    // With no screen mode registered, a default-constructed one stands in.
    const Gui::ScreenMode& mode = Gui::GetScreenModeCount() > 0 ? Gui::GetScreenMode() : Gui::ScreenMode();
    float m[3][3], t[3];
    for (int i = 0; i < 3; ++i)
    {
        // Applies the screen mode after the rotation, as the product of mode and r for column
        // vectors. The position goes through the same map and then gets the mode's offset.
        for (int k = 0; k < 3; ++k)
            m[i][k] = mode.m[i][0] * r[0][k] + mode.m[i][1] * r[1][k] + mode.m[i][2] * r[2][k];
        t[i] = mode.m[i][0] * afPosition[0] + mode.m[i][1] * afPosition[1] + mode.m[i][2] * afPosition[2] +
               mode.t[i];
    }
    // Transposed on the way out, because the result is used with row vectors. With a plain mode
    // and a quarter turn about z, r[1][0] is 1 and lands in m12, so Transform takes (1, 0, 0) to
    // (0, 1, 0) plus the position.
    XMatrix43f out{};
    out.m11 = m[0][0], out.m12 = m[1][0], out.m13 = m[2][0];
    out.m21 = m[0][1], out.m22 = m[1][1], out.m23 = m[2][1];
    out.m31 = m[0][2], out.m32 = m[1][2], out.m33 = m[2][2];
    out.m41 = t[0], out.m42 = t[1], out.m43 = t[2];
    return out;
}

void Transform(const XMatrix43f& m, const float afIn[3], float afOut[3])
{
    afOut[0] = afIn[0] * m.m11 + afIn[1] * m.m21 + afIn[2] * m.m31 + m.m41;
    afOut[1] = afIn[0] * m.m12 + afIn[1] * m.m22 + afIn[2] * m.m32 + m.m42;
    afOut[2] = afIn[0] * m.m13 + afIn[1] * m.m23 + afIn[2] * m.m33 + m.m43;
}

// Pushes the current placement and colour to both meshes. Code that changes afRotation or
// afPosition has to call this before the change shows.
void PlaceScene()
{
    const XMatrix43f matrix = PlacementMatrix(g_State.afRotation, g_State.afPosition);
    for (FeSceneMesh* pMesh : {g_pBackground, g_pContents})
        if (pMesh)
        {
            pMesh->Place(matrix);
            pMesh->SetColour(g_State.afColour);
        }
    // Without a table row there are no corners to place, so the shadow box stays as it was.
    if (g_State.nRecord < 0 || !g_Links.pfnSetShadowBox)
        return;
    const FeBackgroundRow& row = c_Table[g_State.nRecord];
    float afA[3], afB[3];
    // The corners go through the same matrix as the meshes, which keeps the shadow box with the
    // scene while it moves.
    Transform(matrix, row.afCornerA, afA);
    Transform(matrix, row.afCornerB, afB);
    g_Links.pfnSetShadowBox("Main:GuiBackground", "MainBack:Background", afA, afB);
}

FeSceneMesh* CreateSceneMesh(const char* pszMesh)
{
    FeSceneMesh* pMesh = g_Links.pfnCreateMesh ? g_Links.pfnCreateMesh(pszMesh, kSceneLayers) : nullptr;
    // A failed creation is reported and passed on as null; LoadBackground and PlaceScene skip null
    // meshes.
    QOR_CHECK(pMesh != nullptr, "((HRESULT)(Result) >= 0)");
    return pMesh;
}

// Builds the scene named in g_State at the current placement. An empty or unknown name leaves
// nRecord at -1 and changes nothing else, so earlier ambience, reverb and textures carry on.
// Callers release the old meshes first: a row without contents does not touch g_pContents here.
void LoadBackground()
{
    g_State.nRecord = g_State.szName[0] ? FindRow(g_State.szName) : -1;
    if (g_State.nRecord < 0)
        return;
    const FeBackgroundRow& row = c_Table[g_State.nRecord];
    // The event is started only when it differs from the remembered one, so going between screens
    // that share an ambience does not restart it. Code that stops the sound must therefore also
    // empty szAmbience, or the same event would stay silent.
    if (row.pszAmbience && std::strcmp(row.pszAmbience, g_State.szAmbience) != 0)
    {
        if (g_Links.pfnPlayAmbience)
            g_Links.pfnPlayAmbience(row.pszAmbience);
        CopyName(g_State.szAmbience, row.pszAmbience);
    }
    if (g_Links.pfnSetReverb)
        g_Links.pfnSetReverb(row.pszAmbience ? "Frontend" : nullptr);
    delete g_pBackground;
    g_pBackground = CreateSceneMesh(row.pszBackground);
    if (g_pBackground)
        g_pBackground->Show(true);
    if (row.pszContents)
    {
        delete g_pContents;
        g_pContents = CreateSceneMesh(row.pszContents);
        for (FeSceneMesh* pMesh : {g_pBackground, g_pContents})
            if (pMesh)
                pMesh->SetLayers(kSceneLayers);
        if (g_pContents)
        {
            g_pContents->Show(true);
            // The result is ignored: contents without an "Idle" clip are still shown.
            g_pContents->PlayClip("Idle");
        }
    }
    if (g_Links.pfnSetThemeTexture)
    {
        if (row.pszLightMap)
            QOR_CHECK(g_Links.pfnSetThemeTexture(row.pszLightMap, "ThemeLightmap"), "pTexture");
        if (row.pszSkyLight)
            QOR_CHECK(g_Links.pfnSetThemeTexture(row.pszSkyLight, "ThemeSkylight"), "pTexture");
    }
    PlaceScene();
}

float Evaluate(const float (&c)[4], float t)
{
    return c[0] + c[1] * t + c[2] * t * t + c[3] * t * t * t;
}

// The derivative of Evaluate, in units per millisecond because t is in milliseconds.
float Velocity(const float (&c)[4], float t)
{
    return c[1] + 2.0f * c[2] * t + 3.0f * c[3] * t * t;
}

// Snaps to the exact home placement, which removes both the last step's overshoot and any full
// turn that the short way round left in an angle.
void EndMove()
{
    std::copy(g_State.afHomeRotation, g_State.afHomeRotation + 3, g_State.afRotation);
    std::copy(g_State.afHomePosition, g_State.afHomePosition + 3, g_State.afPosition);
    PlaceScene();
    g_State.fRemaining = 0.0f;
    g_State.bMoving = false;
    g_pfnUpdate = nullptr;
}

void MoveStep(float)
{
    if (g_State.fRemaining > 0.0f)
    {
        g_State.fRemaining -= kStepMs;
        // Elapsed time, which can pass the total on the last step: a 100 ms move samples 33, 66,
        // 99 and 132. EndMove then replaces that last sample within the same call.
        const float t = g_State.fTotal - g_State.fRemaining;
        for (int i = 0; i < 3; ++i)
        {
            g_State.afRotation[i] = Evaluate(g_aafCubic[i], t);
            g_State.afPosition[i] = Evaluate(g_aafCubic[3 + i], t);
        }
        PlaceScene();
    }
    float fDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
        fDistance += (g_State.afPosition[i] - g_State.afHomePosition[i]) *
                     (g_State.afPosition[i] - g_State.afHomePosition[i]);
    // fDistance is squared, so the move also ends once the position is within about 0.32 units of
    // home.
    if (g_State.fRemaining <= 0.0f || fDistance < 0.1f)
        EndMove();
}

// Shifts x and y from home by the projected camera offset for the current depth. The offset is
// added to home rather than to the last position, so it does not build up from call to call. The
// call after the countdown runs out puts the scene back at home and frees the update slot.
void TrackStep(float)
{
    if (g_State.fRemaining > 0.0f)
    {
        g_State.fRemaining -= kStepMs;
        const XVector3f offset = FeProjectCameraOffset(g_State.afPosition[2]);
        g_State.afPosition[0] = g_State.afHomePosition[0] + offset.x;
        g_State.afPosition[1] = g_State.afHomePosition[1] + offset.y;
        PlaceScene();
        return;
    }
    std::copy(g_State.afHomePosition, g_State.afHomePosition + 3, g_State.afPosition);
    PlaceScene();
    g_pfnUpdate = nullptr;
}

// The fades' countdown.
void FadeStep(float fMs)
{
    if (g_State.fRemaining > 0.0f)
        g_State.fRemaining -= fMs;
    else
        g_pfnUpdate = nullptr;
}

void Fade(float fMs, bool bOut)
{
    g_State.fRemaining = g_State.fTotal = fMs;
    static const float c_Clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const float c_Black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The end colour comes first, then the start colour: fading out goes from clear to black. A
    // negative time is passed as 0, since converting a negative float to unsigned is undefined.
    if (g_Links.pfnFade)
        g_Links.pfnFade(bOut ? c_Black : c_Clear, bOut ? c_Clear : c_Black, fMs > 0.0f ? static_cast<uint32_t>(fMs) : 0u);
    g_pfnUpdate = &FadeStep;
}

// Copies a depth-of-field block's nine entries into the post-processing
// settings; a missing entry is reported by name and leaves its settings.
void ApplyDof(const Script::Datum* pBlock)
{
    // The order matters: each name's index is also the number of the setting it is written to, so
    // "DofVal" goes to setting 2.
    static const char* const c_apszNumbers[4] = {"SharpOffset", "DivScale", "DofVal", "CamOff"};
    static const char* const c_apszVectors[5] = {"RearSaturation", "FrontSaturation", "FBCRBC", "WaterColA",
                                                 "WaterColB"};
    // Targets for x, y, z and w of each vector above, in the same order. "FBCRBC", for example,
    // spreads over front brightness, front contrast, rear brightness and rear contrast. A target
    // of -1 drops that component.
    static const int32_t c_anVectorTargets[5][4] = {
        {DofSettings::kRearSatColR, DofSettings::kRearSatColG, DofSettings::kRearSatColB, DofSettings::kRearSatAmount},
        {DofSettings::kFrontSatColR, DofSettings::kFrontSatColG, DofSettings::kFrontSatColB,
         DofSettings::kFrontSatAmount},
        {DofSettings::kFrontBright, DofSettings::kFrontContrast, DofSettings::kRearBright, DofSettings::kRearContrast},
        {DofSettings::kWaterColAR, DofSettings::kWaterColAG, DofSettings::kWaterColAB, DofSettings::kWaterColAW},
        {DofSettings::kWaterColBR, DofSettings::kWaterColBG, DofSettings::kWaterColBB, -1}};
    auto missing = [](const char* pszKey) {
        XString text;
        text.Format("((HRESULT)(hRes) >= 0) && \"%s not found in DOF tweaks\"", pszKey);
        QOR_CHECK_TEXT(false, text);
    };
    for (int32_t i = 0; i < 4; ++i)
    {
        float f = 0.0f;
        // With a null block each of the nine entries is reported and no setting changes.
        if (pBlock && XSUCCEEDED(Script::ToNumber(pBlock, c_apszNumbers[i], &f)))
            DofSettings::Set(i, f);
        else
            missing(c_apszNumbers[i]);
    }
    for (int32_t v = 0; v < 5; ++v)
    {
        XVector4f vector = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!pBlock || XFAILED(Script::ToVector(pBlock, c_apszVectors[v], &vector)))
        {
            missing(c_apszVectors[v]);
            continue;
        }
        const float af[4] = {vector.x, vector.y, vector.z, vector.w};
        for (int k = 0; k < 4; ++k)
            if (c_anVectorTargets[v][k] >= 0)
                DofSettings::Set(c_anVectorTargets[v][k], af[k]);
    }
}

void ReleaseDof()
{
    for (Script::Datum** pp : {&g_pTitleDof, &g_pMenuDof})
        if (*pp)
        {
            (*pp)->Release();
            *pp = nullptr;
        }
}
} // namespace

// Replaces the links one by one; a null member selects the engine's function, so a struct of nulls
// restores them all.
void FeSetBackgroundLinks(const FeBackgroundLinks& links)
{
    g_Links.pfnCreateMesh = links.pfnCreateMesh ? links.pfnCreateMesh : c_Engine.pfnCreateMesh;
    g_Links.pfnPlayAmbience = links.pfnPlayAmbience ? links.pfnPlayAmbience : c_Engine.pfnPlayAmbience;
    g_Links.pfnStopAmbience = links.pfnStopAmbience ? links.pfnStopAmbience : c_Engine.pfnStopAmbience;
    g_Links.pfnSetReverb = links.pfnSetReverb ? links.pfnSetReverb : c_Engine.pfnSetReverb;
    g_Links.pfnSetThemeTexture = links.pfnSetThemeTexture ? links.pfnSetThemeTexture : c_Engine.pfnSetThemeTexture;
    g_Links.pfnSetShadowBox = links.pfnSetShadowBox ? links.pfnSetShadowBox : c_Engine.pfnSetShadowBox;
    g_Links.pfnFade = links.pfnFade ? links.pfnFade : c_Engine.pfnFade;
}

// Resets the state, the update slot and the remembered user, then loads the depth-of-field blocks.
// The meshes are not released here; FeBackgroundLeave does that.
void FeBackgroundEnter()
{
    g_State = FeBackgroundState();
    g_pfnUpdate = nullptr;
    g_uLastPeep = ~0u;
    Script::Datum* pDof = Script::Datum::Load("scripts:/Scripts/FrontendDof.txt");
    QOR_CHECK(pDof != nullptr, "pDofDatum != 0");
    FeSetBackgroundDof(pDof);
    // The two blocks hold references of their own by now, so the file's root can go.
    if (pDof)
        pDof->Release();
}

// Replaces both blocks and takes a reference on each one found. A null datum just drops the old
// ones, and a missing child is reported and stays null.
void FeSetBackgroundDof(Script::Datum* pDof)
{
    ReleaseDof();
    if (!pDof)
        return;
    g_pTitleDof = pDof->GetChild("Title");
    QOR_CHECK(g_pTitleDof != nullptr, "g_pTitleScreenDof != 0");
    g_pMenuDof = pDof->GetChild("Menu");
    QOR_CHECK(g_pMenuDof != nullptr, "g_pMenuScreenDof != 0");
    for (Script::Datum* pBlock : {g_pTitleDof, g_pMenuDof})
        if (pBlock)
            pBlock->AddRef();
}

void FeBackgroundLeave()
{
    ReleaseMeshes();
    ReleaseDof();
    if (g_Links.pfnStopAmbience)
        g_Links.pfnStopAmbience();
    // Forgets the stopped event so that the next scene starts it again.
    g_State.szAmbience[0] = '\0';
    g_pfnUpdate = nullptr;
}

void FeSetBackground(const Gui::Text& name, uint32_t uGuiUser, const float afRotation[3], const float afPosition[3])
{
    // Tests the name of the previous scene, so it has to run before CopyName: no user (~0) is
    // accepted only while no scene has been named.
    QOR_CHECK(g_State.szName[0] == '\0' || uGuiUser != ~0u,
              "(QorStrlen(g_CurrentBackground) == 0) || (GuiToken != ~0u)");
    CopyName(g_State.szName, name.Get());
    std::copy(afRotation, afRotation + 3, g_State.afRotation);
    std::copy(afPosition, afPosition + 3, g_State.afPosition);
    // During a match only the name and the current placement are recorded; meshes, home, saved
    // placement and the running update are left alone.
    if (InMatch())
        return;
    ReleaseMeshes();
    for (float* pf : {g_State.afHomeRotation, g_State.afSavedRotation})
        std::copy(afRotation, afRotation + 3, pf);
    for (float* pf : {g_State.afHomePosition, g_State.afSavedPosition})
        std::copy(afPosition, afPosition + 3, pf);
    g_State.bMoving = false;
    LoadBackground();
    // A call without a user keeps the last one, which the toys' lookup below then uses.
    if (uGuiUser != ~0u)
        g_uLastPeep = uGuiUser;
    // The scene's toys follow: the background's layer, for its user's
    // local player (a GUI user no player has leaves the toys' player as he
    // is: the one whose settings were loaded last).
    if (ToyMan* pToys = ToyMan::GetInstance())
    {
        pToys->SetLayer(g_State.szName);
        // g_uLastPeep holds a GUI user in spite of its name, and is turned into a player here.
        const uint32_t uPeep =
            g_uLastPeep != ~0u ? UserMan::FindPeepByGuiUser(static_cast<int32_t>(g_uLastPeep)) : UserMan::kInvalidPeep;
        if (uPeep != UserMan::kInvalidPeep)
            pToys->SetCurrentPeep(uPeep);
    }
    g_pfnUpdate = nullptr;
}

// Sets all three placements and loads at once, without the match test or the toys' update of
// FeSetBackground.
void FeSetBackgroundAt(const float afRotation[3], const float afPosition[3], const Gui::Text& name, float fDepth)
{
    CopyName(g_State.szName, name.Get());
    for (float* pf : {g_State.afRotation, g_State.afHomeRotation, g_State.afSavedRotation})
        std::copy(afRotation, afRotation + 3, pf);
    for (float* pf : {g_State.afPosition, g_State.afHomePosition, g_State.afSavedPosition})
        std::copy(afPosition, afPosition + 3, pf);
    ReleaseMeshes();
    g_State.bMoving = false;
    LoadBackground();
    // Has to follow LoadBackground, whose PlaceScene sets the box from the table row. This fixed
    // box lasts until the next PlaceScene. An fDepth of 10 gives a z range from -123 to 26.
    if (g_Links.pfnSetShadowBox)
    {
        const float afA[3] = {0.0f, 0.0f, -123.0f}, afB[3] = {768.0f, 384.0f, fDepth + 16.0f};
        g_Links.pfnSetShadowBox("Main:GuiBackground", "MainBack:Background", afA, afB);
    }
    g_pfnUpdate = nullptr;
}

// Starts a cubic move from the current placement to a new home. The request is dropped, with home
// unchanged, while any update is running, fades included.
void FeBackgroundMoveCamera(const float afPosition[3], const float afRotation[3], float fMs)
{
    if (g_pfnUpdate)
        return;
    float afStartVelocity[6] = {};
    // Reached with bMoving still set when a move was halted by FeStopBackgroundUpdate. The new
    // curve then starts at the old one's speed, so the motion has no jerk.
    if (g_State.bMoving)
    {
        const float t = g_State.fTotal - g_State.fRemaining;
        for (int i = 0; i < 6; ++i)
            afStartVelocity[i] = Velocity(g_aafCubic[i], t);
    }
    std::copy(afRotation, afRotation + 3, g_State.afHomeRotation);
    std::copy(afPosition, afPosition + 3, g_State.afHomePosition);
    const float T = fMs;
    for (int i = 0; i < 6; ++i)
    {
        const float a = i < 3 ? g_State.afRotation[i] : g_State.afPosition[i - 3];
        const float fTarget = i < 3 ? afRotation[i] : afPosition[i - 3];
        // The difference start - target; a turn goes the short way.
        float D = a - fTarget;
        if (i < 3)
        {
            // Brings the difference into (-pi, pi]. Turning from 3.0 to -3.0 gives D = 6.0, which
            // becomes about -0.283: the angle runs on to 3.283, the same direction as -3.0.
            while (D > kPi)
                D -= 2.0f * kPi;
            while (D <= -kPi)
                D += 2.0f * kPi;
        }
        const float b = afStartVelocity[i];
        float (&c)[4] = g_aafCubic[i];
        c[0] = a;
        c[1] = b;
        // c[2] and c[3] are solved so that the curve reaches a - D at T with no speed left.
        // Starting at rest with a = 10, a target of 0 and T = 100, they are -0.003 and 0.00002,
        // which gives 5 at t = 50 and 0 at t = 100. With T = 0 both are 0 and the next MoveStep
        // goes straight to home.
        c[2] = T > 0.0f ? -(3.0f * D + 2.0f * T * b) / (T * T) : 0.0f;
        c[3] = T > 0.0f ? (2.0f * D + T * b) / (T * T * T) : 0.0f;
    }
    g_State.bMoving = true;
    g_State.fRemaining = g_State.fTotal = T;
    g_pfnUpdate = &MoveStep;
}

// Takes the update slot even when something else is running.
void FeBackgroundTrackCamera(float fMs)
{
    g_State.fRemaining = g_State.fTotal = fMs;
    g_pfnUpdate = &TrackStep;
}

void FeBackgroundFadeOut(float fMs)
{
    Fade(fMs, true);
}

void FeBackgroundFadeIn(float fMs)
{
    Fade(fMs, false);
}

void FeApplyMenuDof()
{
    ApplyDof(g_pMenuDof);
}

// Also silences the ambience and forgets its name, so the next scene that has one starts it
// afresh.
void FeApplyTitleDof()
{
    ApplyDof(g_pTitleDof);
    if (g_Links.pfnStopAmbience)
        g_Links.pfnStopAmbience();
    g_State.szAmbience[0] = '\0';
}

bool FeIsBackgroundUpdating()
{
    return g_pfnUpdate != nullptr;
}

void FeRunBackgroundUpdate(float fMs)
{
    if (g_pfnUpdate)
        g_pfnUpdate(fMs);
}

// Leaves bMoving and the countdown as they are, so a following FeBackgroundMoveCamera carries on
// from the halted move's speed. FeResetBackgroundUpdate clears them, and the next move starts from
// rest.
void FeStopBackgroundUpdate()
{
    g_pfnUpdate = nullptr;
}

void FeResetBackgroundUpdate()
{
    g_State.fRemaining = 0.0f;
    g_State.bMoving = false;
    g_pfnUpdate = nullptr;
}

// Changes only the home values and does not place the scene; the meshes stay where they are until
// a later step or rebuild uses home.
void FeRestoreBackgroundTarget()
{
    std::copy(g_State.afSavedRotation, g_State.afSavedRotation + 3, g_State.afHomeRotation);
    std::copy(g_State.afSavedPosition, g_State.afSavedPosition + 3, g_State.afHomePosition);
    g_pfnUpdate = nullptr;
}

bool FeIsBackgroundSavedTarget(const XVector3f& v)
{
    // Exact comparison, meant for a value kept from FeGetBackgroundSavedTarget; one worked out
    // again may differ by rounding.
    return v.x == g_State.afSavedPosition[0] && v.y == g_State.afSavedPosition[1] && v.z == g_State.afSavedPosition[2];
}

XVector3f FeGetBackgroundSavedTarget()
{
    return {g_State.afSavedPosition[0], g_State.afSavedPosition[1], g_State.afSavedPosition[2]};
}

// The name and home placement are kept, which is what FeRebuildBackgroundObjects builds from.
void FeReleaseBackgroundObjects()
{
    ReleaseMeshes();
    if (ToyMan* pToys = ToyMan::GetInstance())
        pToys->HideLayer();
}

void FeRebuildBackgroundObjects()
{
    // Nothing to build during a match or before a scene has been named.
    if (InMatch() || !g_State.szName[0])
        return;
    ReleaseMeshes();
    // The scene as it was: at its home placement.
    std::copy(g_State.afHomeRotation, g_State.afHomeRotation + 3, g_State.afRotation);
    std::copy(g_State.afHomePosition, g_State.afHomePosition + 3, g_State.afPosition);
    LoadBackground();
}

// The mesh stays owned here and is deleted when the scene is released or loaded again, so callers
// should not keep the pointer. It may be null.
FeSceneMesh* FeGetBackgroundMesh()
{
    return g_pBackground;
}

FeSceneMesh* FeGetContentsMesh()
{
    return g_pContents;
}

const FeBackgroundState& FeGetBackgroundState()
{
    return g_State;
}

const FeBackgroundRow* FeGetBackgroundTable(uint32_t* puCount)
{
    *puCount = kRows;
    return c_Table;
}

// --- The GUI camera ----------------------------------------------------------

namespace FeCamera
{
// Works out the GUI cameras' half extents at a distance of 1, and the screen rectangle's. False
// leaves the outputs untouched.
bool Compute(float W, float H, float fWindowWidth, float fWindowHeight, float* pfHalfWidth, float* pfHalfHeight,
             float* pfRectHalfWidth, float* pfRectHalfHeight)
{
    // A minimised window has no height to divide by.
    if (fWindowWidth <= 0.0f || fWindowHeight <= 0.0f || W <= 0.0f || H <= 0.0f)
        return false;
    constexpr float kMinAspect = 1.333f;
    float fGuiAspect = W / H;
    // Narrower layouts are not handled: they are taken just wider.
    if (!QOR_CHECK(fGuiAspect > kMinAspect,
                   "(fGuiAspect > fMinAspect) && \"this case isn't handled below - someone needs to implement it\""))
        fGuiAspect = std::nextafter(kMinAspect, 2.0f);
    const float fWindowAspect = fWindowWidth / fWindowHeight;
    // The factor is 1/750, the inverse of the camera's distance from the GUI plane in Setup. A
    // layout 720 high gives 360 / 750 = 0.48 at the near plane, which covers exactly 720 units at
    // z = 0.
    const float fHalfHeight = (H / 2.0f) * 0.0013333333f;
    float fHalfWidth;
    // The width follows the window between the two limits. For a 1280 by 720 layout, a 2560 by
    // 1080 window is held at the layout's 1.778, giving 0.853; a window of aspect 1.6 gives 0.768;
    // and a 1280 by 1024 one takes the last branch, 640 / 750 / 1.333, or about 0.64.
    if (fWindowAspect > fGuiAspect)
        fHalfWidth = fGuiAspect * fHalfHeight;
    else if (fWindowAspect > kMinAspect)
        fHalfWidth = fWindowAspect * fHalfHeight;
    else
        fHalfWidth = (W / 2.0f) * 0.0013333333f / kMinAspect;
    *pfHalfWidth = fHalfWidth;
    *pfHalfHeight = fHalfHeight;
    const float a = fHalfWidth / fHalfHeight;
    *pfRectHalfWidth = H * a;
    *pfRectHalfHeight = H;
    return true;
}

// Aims cameras 2 and 3 at the middle of the GUI layer. When the application, the GUI or a usable
// window size is absent it returns early, leaving the cameras and screen rectangle as they were.
void Setup()
{
    GameApp* pApp = GameApp::Get();
    if (!pApp || !Gui::IsInitialised())
        return;
    const Gui::Vector2 layer = Gui::GetLayerExtent();
    const XDisplaySettings display = pApp->GetDisplaySettings();
    float fHalfWidth = 0.0f, fHalfHeight = 0.0f, fRectWidth = 0.0f, fRectHeight = 0.0f;
    if (!Compute(layer.x, layer.y, static_cast<float>(display.uWidth), static_cast<float>(display.uHeight),
                 &fHalfWidth, &fHalfHeight, &fRectWidth, &fRectHeight))
        return;
    const float W = layer.x, H = layer.y;
    for (uint32_t uCamera : {2u, 3u})
        if (IXCamera* pCamera = pApp->GetCamera(uCamera))
        {
            // The distance of 750 and the near plane of 1 below belong with the factor in Compute;
            // changing one alone would scale the GUI.
            pCamera->SetPosition(W / 2.0f, H / 2.0f, 750.0f);
            pCamera->SetTarget(W / 2.0f, H / 2.0f, 0.0f);
            pCamera->SetUp(0.0f, 1.0f, 0.0f);
            pCamera->SetFrustum({-fHalfWidth, fHalfWidth, -fHalfHeight, fHalfHeight, 1.0f, 5000.0f, 0});
        }
    Gui::SetScreenRect(2.0f * fRectWidth, 2.0f * fRectHeight, 0.0f, 0.0f);
    // Comes after SetScreenRect so that the transforms are applied with the new rectangle.
    Gui::ReapplyTransforms();
}
} // namespace FeCamera
