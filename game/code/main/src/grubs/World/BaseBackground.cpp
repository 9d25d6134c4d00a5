/*
 * Runs a level's scenery: background, foreground, water and cavern meshes, items blown past by the
 * wind, the light set-up and the ambient and intro sounds. Initialise builds it all; LogicalUpdate
 * then spawns and moves wind items and sets the water height, while GraphicalUpdate turns the wave
 * phases handed to the water shader. Meshes are held as ids in m_Meshes, with -1 for none. State
 * that must survive a snapshot sits in m_Ld, which is copied as raw bytes, and PostLoad takes the
 * wind items' positions back from their meshes.
 */
#include "grubs/World/BaseBackground.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "grubs/Physics/Postmaster.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/ShadowMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "sound/IXAudioManager.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseBackground, BaseEntity, XEntityClass, &CLSID_BaseBackground, &g_GameUnit)

namespace
{
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kQuarterPi = 0.785398163397448f;
// Depths for wind items: SpawnWindItem picks one of them as the z position.
constexpr float kWindOffsets[BaseBackground::kNumWindOffsets] = {100.0f, 270.0f, 500.0f};
constexpr const char* kWindLayers = "PostProcess:WindEffects,ForegroundShadow:Shadow";
// Same order as the rows of aBoxes in CreateCavernBorders: left, top, right.
constexpr const char* kBorderTags[3] = {"<CavernBorderL>", "<CavernBorderT>", "<CavernBorderR>"};

BackgroundHooks& Hooks()
{
    return BackgroundMan::GetHooks();
}

float LandWidth()
{
    const BaseLandscape* p = BaseLandscape::GetInstance();
    return p ? p->GetWorldWidth() : 0.0f;
}

float LandHeight()
{
    const BaseLandscape* p = BaseLandscape::GetInstance();
    return p ? p->GetWorldHeight() : 0.0f;
}

// Only the current level is used, not the target; with no levels to read the water stands at 0.
float WaterLevel()
{
    float fLevel = 0.0f, fTarget = 0.0f;
    return Hooks().GetWaterLevels(&fLevel, &fTarget) ? fLevel : 0.0f;
}

// Takes the pointer by reference and nulls it, so releasing the same sound twice is harmless.
// Shutdown stops the sound first; the destructor only gives up its reference.
void ReleaseSound(IXSoundInstance*& p, bool bStop)
{
    if (!p)
        return;
    if (bStop)
        p->StopImmediate();
    p->Release();
    p = nullptr;
}

// The event named by a theme key; null when the theme has none.
const char* ThemeText(const char* pszKey)
{
    const char* psz = nullptr;
    const Script::Datum* pTheme = ThemeMan::GetTheme();
    if (!pTheme || XFAILED(Script::AsText(pTheme, pszKey, &psz)))
        return nullptr;
    return psz;
}
} // namespace

BaseBackground::BaseBackground()
{
    // The memset also clears the padding that SaveData copies out. It overwrites the border
    // handles too, so each gets its default value again straight after.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    for (AvatarHandle& h : m_Ld.CavernBorders)
        h = AvatarHandle{};
    m_Ld.BackgroundShown = 1;
    m_Ld.ForegroundShown = 1;
    for (int32_t& n : m_WindMeshes)
        n = -1;
    m_Meshes.SetOwner(this);
}

BaseBackground::~BaseBackground()
{
    // The border avatars go with their owning handles; the meshes leave a
    // task tree the background is no longer in.
    m_Meshes.SetOwner(nullptr);
    ReleaseSound(m_pAmbient, false);
    for (IXSoundInstance*& p : m_apPositional)
        ReleaseSound(p, false);
    ReleaseSound(m_pIntro, false);
    if (m_pDatum)
        m_pDatum->Release();
}

// The order matters: the offset places the meshes, the theme settings limit the wind items, and
// SetUpLight needs both the loaded data and the background mesh with its locator.
void BaseBackground::Initialise()
{
    // 1.
    if (m_pDatum)
        m_pDatum->Release();
    m_pDatum = Script::Datum::Load(kDataPath);

    // 2.
    m_Offset[0] = LandWidth() * 0.5f;
    m_Offset[1] = 0.0f;
    m_Offset[2] = 0.0f;
    CreateMeshes();

    // 3.
    ReadThemeSettings();

    // 4.
    if (m_BackgroundMesh != -1 && m_Meshes.HasInstance(m_BackgroundMesh))
        m_Meshes.PlayAnim(m_BackgroundMesh, "Idle", true);

    // 5, 6.
    CreateWindItems();
    SetUpLight();
}

void BaseBackground::CreateMeshes()
{
    BackgroundMeshes& meshes = m_Meshes;
    m_BackgroundMesh = meshes.Create("ThemeBackground", "MainBack:Background,BackgroundShadow:Shadow");
    m_ForegroundMesh = meshes.Create("ThemeForeground", "MainBack2:Foreground");
    // The foreground keeps the place it was created with; only the background and water meshes are
    // moved to the offset below.
    m_WaterMesh = meshes.Create("Background_Water", "MainBackWater:WaterBack,BackgroundShadow:Shadow");
    // The water mesh's shader draws the waves with the values this turns.
    meshes.SetUniformTarget(m_WaterMesh, "WaterReflect");
    UpdateScreenSize();
    for (int32_t nMesh : {m_BackgroundMesh, m_WaterMesh})
    {
        if (nMesh == -1)
            continue;
        meshes.SetPosition(nMesh, m_Offset[0], m_Offset[1], m_Offset[2]);
        meshes.SetScale(nMesh, 1.0f, 1.0f, 1.0f);
    }
    // The box is centred on the land in x. For a land 1920 wide the offset is 960 and the box runs
    // from -2395 to 4315.
    const float aMin[3] = {m_Offset[0] - 3355.0f, -406.0f, -2000.0f};
    const float aMax[3] = {m_Offset[0] + 3355.0f, 2803.0f, 100.0f};
    if (ShadowMan* pShadows = ShadowMan::GetInstance())
    {
        // One box covers the landscape and the background behind it: both
        // light cameras fit to it.
        for (ShadowBox* pBox : {&pShadows->GetPrimaryBox(), &pShadows->GetSecondaryBox()})
            for (uint32_t i = 0; i < 3; ++i)
            {
                pBox->afMin[i] = aMin[i];
                pBox->afMax[i] = aMax[i];
            }
    }

    if (Hooks().IsCavern())
    {
        m_CavernMesh = meshes.Create("Cavern", "MainBack:Background,BackgroundShadow:Shadow");
        if (m_CavernMesh != -1)
        {
            meshes.SetPosition(m_CavernMesh, m_Offset[0], m_Offset[1], m_Offset[2]);
            meshes.SetScale(m_CavernMesh, 0.995f, 1.0f, 1.0f);
        }
        CreateCavernBorders(LandWidth(), LandHeight());
    }
}

// Each row holds x and y for the position, then the two extents. A border that can't be created is
// skipped and the others are still made.
void BaseBackground::CreateCavernBorders(float w, float h)
{
    const float aBoxes[3][4] = {
        {-44.0f, h * 0.5f, 50.0f, h},
        {0.0f, h + 44.0f, w, 50.0f},
        {w + 44.0f, h * 0.5f, 50.0f, h},
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        AvatarHandle& rBorder = m_Ld.CavernBorders[i];
        rBorder.Create(kAS_Box, -1);
        if (!rBorder.IsValid())
            continue;
        rBorder.SetExtents(aBoxes[i][2], aBoxes[i][3]);
        rBorder.SetPosition(XVector2f{aBoxes[i][0], aBoxes[i][1]});
        rBorder.SetElasticity(1.0f);
        rBorder.SetFlags(kAF_Flag2);
        // Enabled only once shape, place and flags are set, so it doesn't take part half set up.
        rBorder.Enable();
        Postmaster::ClassifyAvatar(kBorderTags[i], rBorder);
    }
}

void BaseBackground::ReadThemeSettings()
{
    m_MaxWindParticles = ThemeMan::GetMaxWindParticles();
    m_WindGap = ThemeMan::GetWindParticleGap();
    m_WindTilt = ThemeMan::GetWindParticleTilt();
    m_bWindSolid = ThemeMan::IsWindParticleSolid();
}

// Collects the numbers of the WindItem resources that exist, gaps allowed, and deals them out to
// the item slots. With only WindItem1 and WindItem3 present and a limit of 3, the slots get 1, 3,
// 1.
void BaseBackground::CreateWindItems()
{
    uint32_t aFound[kMaxWindItems];
    uint32_t uFound = 0;
    char szName[16];
    for (uint32_t i = 1; i <= kMaxWindItems; ++i)
    {
        std::snprintf(szName, sizeof(szName), "WindItem%u", i);
        if (m_Meshes.HasResource(szName))
            aFound[uFound++] = i;
    }
    m_NumWindItems = 0;
    if (uFound == 0)
        return;
    // More resources than items: a shuffled pick.
    if (uFound > m_MaxWindParticles)
    {
        // 32 random swaps mix the list so that the first m_MaxWindParticles entries are a random
        // choice; a swap of an entry with itself does no harm.
        for (uint32_t k = 0; k < 32; ++k)
        {
            const uint32_t a = static_cast<uint32_t>(QorLogicRandInt(static_cast<int32_t>(uFound)));
            const uint32_t b = static_cast<uint32_t>(QorLogicRandInt(static_cast<int32_t>(uFound)));
            const uint32_t t = aFound[a];
            aFound[a] = aFound[b];
            aFound[b] = t;
        }
    }
    // Both limits are needed: the theme's number may be larger than the arrays.
    for (uint32_t k = 0; k < m_MaxWindParticles && k < kMaxWindItems; ++k)
    {
        std::snprintf(m_WindNames[k], sizeof(m_WindNames[k]), "WindItem%u", aFound[k % uFound]);
        m_WindMeshes[k] = m_Meshes.Create(m_WindNames[k], kWindLayers);
        m_WindPos[k][0] = -999.0f;
        m_WindPos[k][1] = -999.0f;
        m_WindPos[k][2] = 0.0f;
        // Items wait far off the land and suspended until SpawnWindItem takes them. A slot whose
        // mesh failed still counts as an item; it is moved and freed like the rest, with nothing
        // to show.
        if (m_WindMeshes[k] != -1)
        {
            m_Meshes.SetPosition(m_WindMeshes[k], -999.0f, -999.0f, 0.0f);
            m_Meshes.SetSuspended(m_WindMeshes[k], true);
        }
        m_Ld.WindInUse[k] = 0;
        ++m_NumWindItems;
    }
}

void BaseBackground::SetUpLight()
{
    BackgroundMan* pMan = BackgroundMan::GetInstance();
    if (!pMan)
        return;
    // The shadow-map camera takes the locator's whole transform, or the
    // position and Euler angles of Background.txt.
    XMatrix43f locator;
    // GetLocator also refuses an identity transform, so a locator left at identity falls through
    // to the values from the data file.
    if (m_BackgroundMesh != -1 && m_Meshes.GetLocator(m_BackgroundMesh, "LightLocator", &locator))
        pMan->SetShadowCameraTransform(locator);
    else
    {
        static constexpr const char* kPosKeys[3] = {"LightPositionX", "LightPositionY", "LightPositionZ"};
        static constexpr const char* kDirKeys[3] = {"LightDirectionX", "LightDirectionY", "LightDirectionZ"};
        float aPos[3] = {}, aDir[3] = {};
        for (uint32_t i = 0; i < 3; ++i)
        {
            HRESULT Result = Script::ToNumber(m_pDatum, kPosKeys[i], &aPos[i]);
            QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)");
            Result = Script::ToNumber(m_pDatum, kDirKeys[i], &aDir[i]);
            QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)");
        }
        pMan->SetShadowCamera(aPos, aDir);
    }
    // Colour and brightness start at 1, and a failed read is not reported here, unlike the
    // position and direction keys above.
    float aColour[3] = {1.0f, 1.0f, 1.0f};
    float fBrightness = 1.0f;
    if (m_pDatum)
    {
        Script::ToNumber(m_pDatum, "?LightColourR", &aColour[0]);
        Script::ToNumber(m_pDatum, "?LightColourG", &aColour[1]);
        Script::ToNumber(m_pDatum, "?LightColourB", &aColour[2]);
        Script::ToNumber(m_pDatum, "?LightBrightness", &fBrightness);
    }
    // Brightness is multiplied into the colour: 0.5 at brightness 2 is stored as 1.0.
    // ApplyLightColours has to follow the change.
    BackgroundMan::Light& rLight = pMan->GetLight();
    for (uint32_t i = 0; i < 3; ++i)
        rLight.Colours[0][i] = aColour[i] * fBrightness;
    pMan->ApplyLightColours();
}

void BaseBackground::UpdateScreenSize()
{
    float w = 0.0f, h = 0.0f;
    Hooks().GetScreenSize(&w, &h);
    const float aSize[4] = {w, h, 0.0f, 1.0f};
    m_Meshes.SetUniform("WatershaderscreenSize", aSize);
    // The shadow-map camera's group and the shadow manager follow the
    // current scene script's layers.
    if (BackgroundMan* pMan = BackgroundMan::GetInstance())
        pMan->AttachShadowMapGroup();
    if (ShadowMan* pShadows = ShadowMan::GetInstance())
        pShadows->SetupFromLayers(BackgroundMan::kShadowMapLayer, "MainBack:Background");
}

const char* BaseBackground::GetWindItemName(uint32_t i) const
{
    return i < m_NumWindItems ? m_WindNames[i] : "";
}

// The first call only sets the spawn time, somewhere within one gap; the started flag is in m_Ld,
// so a restored game doesn't draw it again. While the background is hidden the wind items stand
// still, but spawning and water placement go on.
int32_t BaseBackground::LogicalUpdate(uint32_t uNow)
{
    // 1. Spawning.
    if (!m_Ld.WindStarted)
    {
        m_Ld.WindStarted = 1;
        m_Ld.NextWindSpawn = uNow + static_cast<uint32_t>(static_cast<float>(m_WindGap) * QorLogicRandFloat());
    }
    else if (uNow > m_Ld.NextWindSpawn)
        SpawnWindItem(uNow);

    // 2.
    if (m_Ld.BackgroundShown)
        MoveWindItems();

    // 3.
    PlaceWaterMeshes();
    return 33;
}

// Sets the next spawn time first, so a calm or a full table costs just this one turn.
void BaseBackground::SpawnWindItem(uint32_t uNow)
{
    const float r1 = QorLogicRandFloat();
    const float r2 = QorLogicRandFloat();
    // With a gap of 2000, r1 = 0.25 and r2 = 0.5 the next try comes 500 + 500 + 250 = 1250 later.
    // The constant 500 keeps spawns apart even when both draws are 0.
    m_Ld.NextWindSpawn = uNow + static_cast<uint32_t>(static_cast<float>(m_WindGap) * r1 + 500.0f + 500.0f * r2);
    if (Hooks().GetWind() == 0.0f)
        return;
    const float h = LandHeight();
    // The lanes share the heights from 15% to 95% of the land: for a height of 1000, from 150 to
    // 950.
    const float fBand = (0.95f * h - 0.15f * h) / static_cast<float>(kNumLanes);
    // Moves on by 2 to 5 lanes, wrapping round, so that items in a row spread over the height.
    m_Ld.WindLane = (m_Ld.WindLane + 2u + static_cast<uint32_t>(QorLogicRandInt(4))) % kNumLanes;
    uint32_t i = 0;
    while (i < m_NumWindItems && m_Ld.WindInUse[i])
        ++i;
    if (i == m_NumWindItems)
        return;
    m_Ld.WindInUse[i] = 1;
    // The side comes from the smoothed velocity, not the raw wind, because that velocity moves the
    // item: when it is negative the item enters at the right. It starts exactly on the margin,
    // which MoveWindItems still counts as inside.
    m_WindPos[i][0] = m_WindVelocity < 0.0f ? LandWidth() + kLeaveMargin : -kLeaveMargin;
    m_WindPos[i][1] = 0.15f * h + static_cast<float>(m_Ld.WindLane) * fBand + QorLogicRandFloat() * fBand;
    const uint32_t uRand = static_cast<uint32_t>(QorLogicRandInt(static_cast<int32_t>(kNumWindOffsets)));
    if (!QOR_CHECK(uRand < kNumWindOffsets, "uRand < kuNumWindOffsets"))
        return;
    m_WindPos[i][2] = kWindOffsets[uRand];
    const int32_t nMesh = m_WindMeshes[i];
    if (nMesh == -1)
        return;
    // Placed before it is shown, so it doesn't appear at its old spot. "Base" must be playing, or
    // SetChannelValues would ignore the speed MoveWindItems sets.
    m_Meshes.SetPosition(nMesh, m_WindPos[i][0], m_WindPos[i][1], m_WindPos[i][2]);
    m_Meshes.SetSuspended(nMesh, false);
    m_Meshes.SetVisible(nMesh, true);
    m_Meshes.PlayAnim(nMesh, "Base", true);
}

// Makes the slot free for the next spawn and puts its mesh to sleep; -1 stops all its clips.
void BaseBackground::FreeWindItem(uint32_t i)
{
    m_Ld.WindInUse[i] = 0;
    const int32_t nMesh = m_WindMeshes[i];
    if (nMesh == -1)
        return;
    m_Meshes.SetVisible(nMesh, false);
    m_Meshes.SetSuspended(nMesh, true);
    m_Meshes.StopAnim(nMesh, -1);
}

// All items share one velocity and one drift, worked out once per call, so they move, tilt and
// animate alike.
void BaseBackground::MoveWindItems()
{
    const float fWind = Hooks().GetWind();
    // From rest, a wind of 1 gives 0.2 * 0.97 = 0.194 after one call. The 0.97 below damps the
    // velocity, so items coast to a halt when the wind drops.
    if (std::fabs(fWind * fWind - m_WindVelocity * m_WindVelocity) > 0.00001f)
        m_WindVelocity += 0.2f * fWind;
    // In a calm the items sink, faster up to about 0.65 a call, where the 0.02 added equals what
    // the damping takes. They then leave through the lower limit instead of hanging in the air.
    if (fWind == 0.0f)
        m_DriftY -= 0.02f;
    m_WindVelocity *= 0.97f;
    m_DriftY *= 0.97f;
    m_DriftZ *= 0.97f;
    // k is the strength from 0.3 to 1, full at a speed of 5.5, and serves as both tilt and clip
    // speed. A velocity of -2.75 gives k = 0.5 and a tilt of 0.5 * 0.785 = 0.39 times m_WindTilt.
    // At velocity 0 the sign is 0, so there is no tilt despite the lower bound of k.
    float k = std::fabs(m_WindVelocity) / 5.5f;
    k = k < 0.3f ? 0.3f : (k > 1.0f ? 1.0f : k);
    const float fSign = m_WindVelocity > 0.0f ? 1.0f : (m_WindVelocity < 0.0f ? -1.0f : 0.0f);
    const float fTilt = -fSign * k * kQuarterPi * m_WindTilt;
    const float fRight = LandWidth() + kLeaveMargin;
    for (uint32_t i = 0; i < m_NumWindItems; ++i)
    {
        if (!m_Ld.WindInUse[i])
            continue;
        float* p = m_WindPos[i];
        p[0] += m_WindVelocity;
        p[1] += m_DriftY;
        p[2] += m_DriftZ;
        // There is no upper limit on y; items leave by the sides or below -100.
        if (p[0] > fRight || p[0] < -kLeaveMargin || p[1] < -100.0f)
        {
            FreeWindItem(i);
            continue;
        }
        const int32_t nMesh = m_WindMeshes[i];
        if (nMesh == -1)
            continue;
        m_Meshes.SetPosition(nMesh, p[0], p[1], p[2]);
        m_Meshes.SetRotationZ(nMesh, fTilt);
        m_Meshes.SetChannelValues(nMesh, "Base", k, m_WindVelocity < 0.0f);
    }
}

// The background mesh rises and falls with the water. The shader gets 1.5 times the height: a
// level of 100 with no y offset sends 150.
void BaseBackground::PlaceWaterMeshes()
{
    const float fLevel = WaterLevel();
    for (int32_t nMesh : {m_BackgroundMesh, m_WaterMesh})
        if (nMesh != -1)
            m_Meshes.SetPosition(nMesh, m_Offset[0], fLevel + m_Offset[1], m_Offset[2]);
    const float aOffset[4] = {1.5f * (fLevel + m_Offset[1]), 0.0f, 0.0f, 0.0f};
    m_Meshes.SetUniform("ReflectuvsWaterYOffset", aOffset);
}

// The phases step by a fixed amount per call, whatever the time passed. Only elements 1 and 3 of
// each vector turn; the others go to the shader unchanged.
int32_t BaseBackground::GraphicalUpdate(uint32_t)
{
    // Phases count down and wrap at zero: 0.05 less 0.15 is negative, so it restarts at 2 pi and
    // the remainder is dropped.
    auto step = [](float& f, float fDelta) {
        f -= fDelta;
        if (f > kTwoPi)
            f = 0.0f;
        else if (f < 0.0f)
            f = kTwoPi;
    };
    step(m_WaveX[1], 0.15f);
    step(m_WaveX[3], 0.08f);
    step(m_WaveZ[1], 0.1f);
    step(m_WaveZ[3], 0.04f);
    m_Meshes.SetUniform("WatershaderwaveinfoX", m_WaveX);
    m_Meshes.SetUniform("WatershaderwaveinfoZ", m_WaveZ);
    float aCam[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // With no camera to ask, the shader keeps the last position sent.
    if (Hooks().GetCameraPosition(aCam))
    {
        aCam[3] = 1.0f;
        m_Meshes.SetUniform("Watershadercampos", aCam);
    }
    return 0;
}

// Runs while this object is still the meshes' owner, so Release can take them out of the task
// tree. Setting the ids to -1 turns later calls on them into no-ops.
void BaseBackground::Shutdown()
{
    BackgroundMeshes& meshes = m_Meshes;
    for (int32_t* pMesh : {&m_BackgroundMesh, &m_SecondMesh, &m_ForegroundMesh, &m_WaterMesh, &m_CavernMesh})
    {
        if (*pMesh != -1)
            meshes.Release(*pMesh);
        *pMesh = -1;
    }
    for (uint32_t i = 0; i < m_NumWindItems; ++i)
    {
        if (m_WindMeshes[i] != -1)
            meshes.Release(m_WindMeshes[i]);
        m_WindMeshes[i] = -1;
    }
    m_NumWindItems = 0;
    ReleaseSound(m_pAmbient, true);
    for (IXSoundInstance*& p : m_apPositional)
        ReleaseSound(p, true);
    ReleaseSound(m_pIntro, true);
}

// The flag also decides whether LogicalUpdate moves the wind items.
void BaseBackground::SetVisible(bool bVisible)
{
    m_Ld.BackgroundShown = bVisible ? 1 : 0;
    for (int32_t nMesh : {m_BackgroundMesh, m_WaterMesh})
        if (nMesh != -1)
            m_Meshes.SetVisible(nMesh, bVisible);
}

void BaseBackground::SetSecondVisible(bool bVisible)
{
    if (m_SecondMesh != -1)
        m_Meshes.SetVisible(m_SecondMesh, bVisible);
    // One way only: showing the mesh again doesn't bring the toys back.
    if (!bVisible)
        Hooks().HideForegroundToys();
}

void BaseBackground::SetForegroundVisible(bool bVisible)
{
    m_Ld.ForegroundShown = bVisible ? 1 : 0;
    if (m_ForegroundMesh != -1)
        m_Meshes.SetVisible(m_ForegroundMesh, bVisible);
}

// The main event must yield an instance before its extra elements are tried. For an event "Wind"
// these are WindElement_01 to WindElement_03; those that don't exist are passed over.
void BaseBackground::StartAmbientSound()
{
    const char* pszEvent = ThemeText("Theme.AmbientTrack");
    if (!pszEvent || !*pszEvent)
        return;
    if (!m_pAmbient)
        SoundResourceMan::CreateSoundInstance(pszEvent, &m_pAmbient);
    if (!m_pAmbient)
        return;
    const XVector3f vPos{m_Offset[0], LandHeight() * 0.5f, m_Offset[2]};
    for (uint32_t i = 0; i < 3; ++i)
    {
        char szName[160];
        std::snprintf(szName, sizeof(szName), "%s%s%u", pszEvent, "Element_0", i + 1);
        // An element that already has an instance is left alone, so a second call starts only the
        // main track again.
        if (m_apPositional[i] || !SoundResourceMan::EventExists(szName))
            continue;
        SoundResourceMan::CreateSoundInstance(szName, &m_apPositional[i]);
        if (!QOR_CHECK(m_apPositional[i] != nullptr, "m_PositionalAmbientSounds[i] != 0"))
            continue;
        m_apPositional[i]->SetPosition(&vPos);
        m_apPositional[i]->Start();
    }
    m_pAmbient->Start();
}

void BaseBackground::StartIntroTrack()
{
    const char* pszEvent = ThemeText("Theme.IntroTrack");
    if (!pszEvent || !*pszEvent)
        return;
    if (!m_pIntro)
        SoundResourceMan::CreateSoundInstance(pszEvent, &m_pIntro);
    if (m_pIntro)
        m_pIntro->Start();
}

// Types 0 to 4 are accepted, but only 3 changes anything; a higher one is reported and ignored.
void BaseBackground::OnEvent(uint32_t uType)
{
    if (!QOR_CHECK(uType <= 4, "No Event of this type catered for"))
        return;
    if (uType == 3)
        m_Ld.SuddenDeath = 1;
}

// Writes m_Ld first and the task's own data right behind it; pDest needs room for kSnapshotSize
// bytes. LoadData reads the same layout, so the two must change together.
uint32_t BaseBackground::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, static_cast<const void*>(&m_Ld), sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t BaseBackground::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    // A lane past the table would place items outside the sky's bands.
    m_Ld.WindLane %= kNumLanes;
    return kSnapshotSize;
}

// m_WindPos is not part of m_Ld, so it is read back from the meshes once they have been restored.
// Without this the next move would throw items back to where they were before the load.
void BaseBackground::PostLoad()
{
    for (uint32_t i = 0; i < m_NumWindItems; ++i)
        if (m_WindMeshes[i] != -1)
            m_Meshes.GetPosition(m_WindMeshes[i], m_WindPos[i]);
}
