/*
 * Gives one editor object its physics avatar, mesh and label, and keeps them together as it moves.
 * What differs between kinds comes mostly from the c_aModes table, indexed by mode. Create makes a
 * disabled avatar; Activate enables it, or first makes a missing one, and builds the visuals;
 * Deactivate drops the visuals but keeps the avatar for the next use. Position and rotation are
 * fields that outlast this cycle, so they can be set before Activate. An avatar counts only while
 * the PhysicsMan it was made in is the current one.
 */
#include "grubs/LandscapeEditor/LandEditorObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "grubs/Hud/HudViews.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"

namespace
{
constexpr float kHalfPi = 1.5707963267948966f;
constexpr const char* kObjectLayers = "Main:Landscape,ForegroundShadow:Shadow";
constexpr const char* kSensor = "LandEditorSensor";

struct ModeInfo
{
    const char* pszDescriptor; // null: a circle of the radius below
    // null: no avatar at all, which is how the invalid-placement cursor goes without one
    const char* pszTags;
    const char* pszMesh;
    const char* pszLayers;
    float fRadius;
};
// Per mode: the avatar, its tags and the mesh. The circles are half the
// meshes' sizes in the data (mine 6, magnet 10, sentry gun 12, plug hole
// 10, grub 12); the probe is one unit across.
const ModeInfo c_aModes[kObjectMode_Num] = {
    {nullptr, "<Mine> <Obstacle> <Object>", "3DLandMine", kObjectLayers, 3.0f},
    {"Barrel", "<Barrel> <Obstacle> <Object>", "3DBarrel", kObjectLayers, 5.0f},
    {nullptr, "<Electromagnet> <Obstacle> <Object>", "3DElectroMagnet", kObjectLayers, 5.0f},
    {"", "<PhysicsObject> <Obstacle> <Object>", "", kObjectLayers, 5.0f},
    {nullptr, "<SentryGun> <Obstacle> <Object>", "FE_SentryGun", "Main:Landscape,Main:Grubs", 6.0f},
    {nullptr, "<PlugHole> <Obstacle> <Object>", "3DPlugholePayload", kObjectLayers, 5.0f},
    {nullptr, "<Grub> <Obstacle> <Object>", "Soldier", kObjectLayers, 6.0f},
    {nullptr, nullptr, "LEInvalidCursor", "PostProcess:3DCursors", 0.0f},
    {nullptr, "<Probe> <Object>", nullptr, nullptr, 0.5f},
};

// The theme's physics object of a mesh index: its descriptor name.
const char* PhysicsObjectName(int32_t nIndex)
{
    const Script::Datum* pObjects = ThemeMan::GetPhysicsObjects();
    const Script::Datum* pObject = pObjects && nIndex >= 0 && nIndex < pObjects->GetCount()
                                       ? pObjects->GetChild(nIndex)
                                       : nullptr;
    return pObject ? pObject->GetName().GetText() : nullptr;
}

// A descriptor already loaded, or loaded now; null when there is none.
const AvatarDescriptor* FindDescriptor(const char* pszName)
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!pMan || !pszName || !*pszName)
        return nullptr;
    for (int32_t i = 0; i < static_cast<int32_t>(DESCRIPTORS_MAX); ++i)
    {
        const AvatarDescriptor* d = pMan->GetDescriptorSlot(i);
        // The first empty slot ends the search, which relies on the loaded descriptors standing
        // without gaps.
        if (!d)
            break;
        if (d->m_Name == pszName)
            return d;
    }
    return pMan->LoadDescriptor(pszName);
}

void SetColour(HudMeshView* pView, float r, float g, float b, float a)
{
    const int32_t n = pView ? pView->FindVector("BlinnSentryGun", "TeamcolourColor") : -1;
    const float af[4] = {r, g, b, a};
    if (n >= 0)
        pView->SetVector(n, af);
}
} // namespace

LandEditorObject::LandEditorObject() = default;

LandEditorObject::~LandEditorObject()
{
    ReleaseMesh();
    DestroyAvatar();
}

float LandEditorObject::GetShapeRadius(int32_t nMode)
{
    return nMode >= 0 && nMode < kObjectMode_Num ? c_aModes[nMode].fRadius : 0.0f;
}

void LandEditorObject::GetMeshName(int32_t nMode, int32_t nSetting, char* pszOut, uint32_t uSize)
{
    if (!uSize)
        return;
    // Emptied first, so a mode out of range or without a mesh (the probe) yields an empty string,
    // which CreateMesh takes as nothing to show.
    pszOut[0] = 0;
    if (nMode == kObjectMode_PhysicsObject)
    {
        const char* pszTheme = ThemeMan::GetThemeName();
        std::snprintf(pszOut, uSize, "%sPhysObj%d", pszTheme ? pszTheme : "", static_cast<int>(nSetting));
    }
    else if (nMode >= 0 && nMode < kObjectMode_Num && c_aModes[nMode].pszMesh)
        std::snprintf(pszOut, uSize, "%s", c_aModes[nMode].pszMesh);
}

void LandEditorObject::Create(int32_t nSetting, int32_t nMode)
{
    // The mode indexes c_aModes without further tests in CreateAvatar and CreateMesh, so a bad one
    // is turned away here and the object stays as it was. Position, rotation and the active flag
    // are not touched.
    if (!QOR_CHECK(nMode >= 0 && nMode < kObjectMode_Num, "false && \"invalid eObjectMode in LandEditorObject::Create()\""))
        return;
    m_nSetting = nSetting;
    m_ObjectMode = nMode;
    CreateAvatar();
}

void LandEditorObject::CreateAvatar()
{
    const ModeInfo& info = c_aModes[m_ObjectMode];
    // The old avatar goes first, as the handle is used again below. The early returns after this
    // leave m_pAvatarMan null, so HasAvatar says no and the next Activate tries again.
    DestroyAvatar();
    if (!info.pszTags || !PhysicsMan::GetInstance())
        return;
    // A physics object's shape depends on its setting, so its name comes from the theme and not
    // from the table. A name that cannot be found ends in the circle below.
    const char* pszDescriptor =
        m_ObjectMode == kObjectMode_PhysicsObject ? PhysicsObjectName(m_nSetting) : info.pszDescriptor;
    const AvatarDescriptor* pDescriptor = pszDescriptor ? FindDescriptor(pszDescriptor) : nullptr;
    m_Avatar.Create(pDescriptor ? kAS_Descriptor : kAS_Circle, -1);
    if (m_Avatar.GetIdent() == kPAI_Invalid)
        return;
    m_pAvatarMan = PhysicsMan::GetInstance();
    if (pDescriptor)
        m_Avatar.SetDescriptor(pDescriptor->m_Name.c_str());
    else
    {
        // No descriptor (a barrel or physics object whose shape did not
        // load): a circle of the mesh's half size stands in.
        m_Avatar.SetRadius(info.fRadius);
        m_Avatar.SetExtents(info.fRadius, info.fRadius);
    }
    // Nothing moves the editor's objects: they only sense.
    m_Avatar.SetMass(-1.0f);
    m_Avatar.SetMomentOfInertia(-1.0f);
    m_Avatar.SetElasticity(0.0f);
    m_Avatar.SetFriction(0.0f);
    m_Avatar.SetSensor(kSensor);
    Postmaster::ClassifyAvatar(info.pszTags, m_Avatar);
    // What the sensor records (its intersections, which push nothing): the
    // objects in the way and, for all but the probe, the land.
    m_Avatar.SetCategoryBitB("Obstacle");
    if (m_ObjectMode != kObjectMode_Probe)
        m_Avatar.SetCategoryBitB("Landscape");
    // Taken from the fields, so an avatar made again after a change of physics stands where the
    // object was.
    m_Avatar.SetAngle(m_fRotation);
    m_Avatar.SetPosition(m_vPosition);
    m_Avatar.Disable();
}

void LandEditorObject::CreateMesh()
{
    char szMesh[128];
    GetMeshName(m_ObjectMode, m_nSetting, szMesh, sizeof(szMesh));
    const ModeInfo& info = c_aModes[m_ObjectMode];
    if (!szMesh[0])
        return;
    m_Mesh = HudViews::MakeMesh(szMesh, info.pszLayers ? info.pszLayers : kObjectLayers);
    if (!QOR_CHECK(m_Mesh != nullptr, "((HRESULT)(hRes) >= 0) && \"Failed to create mesh instance\""))
        return;
    switch (m_ObjectMode)
    {
    case kObjectMode_Magnet:
        m_Mesh->SetRotation({0.0f, -kHalfPi, 0.0f});
        if (m_nSetting == 0)
            SetColour(m_Mesh.get(), 1.0f, 0.0f, 0.0f, 1.0f);
        else if (m_nSetting == 1)
            SetColour(m_Mesh.get(), 0.0f, 0.0f, 1.0f, 1.0f);
        else
        {
            QOR_CHECK(false, "false && \"invalid magnet state\"");
            SetColour(m_Mesh.get(), 0.0f, 1.0f, 0.0f, 1.0f);
        }
        break;
    case kObjectMode_PhysicsObject:
        m_Mesh->SetRotation({0.0f, 0.0f, m_fRotation});
        break;
    case kObjectMode_SentryGun:
    {
        // The setting holds two values: setting / 5 is the facing and setting % 5 the colour.
        // Setting 7 gives 1 and 2, so the gun turns by plus half pi and is blue.
        m_Mesh->SetRotation({0.0f, m_nSetting / 5 == 1 ? kHalfPi : -kHalfPi, 0.0f});
        static const float c_afColours[5][4] = {
            {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f},
            {0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}};
        // Adding 5 before the second remainder keeps the index within 0 to 4 for a negative
        // setting too: -1 becomes 4.
        const float* c = c_afColours[((m_nSetting % 5) + 5) % 5];
        SetColour(m_Mesh.get(), c[0], c[1], c[2], c[3]);
        break;
    }
    case kObjectMode_Plughole:
        m_Mesh->SetRotation({0.0f, -kHalfPi, 0.0f});
        break;
    case kObjectMode_InvalidCursor:
        m_Mesh->SetScale({0.2f, 0.2f, 1.0f});
        break;
    default:
        break;
    }
    m_Mesh->SetPosition({m_vPosition.x, m_vPosition.y, 0.0f});
    m_Mesh->SetVisible(true);
}

void LandEditorObject::ReleaseMesh()
{
    m_Mesh.reset();
    m_Text.reset();
}

void LandEditorObject::Activate()
{
    // Refusing a second activation keeps the mesh and label from being built twice; callers
    // deactivate first or test IsActive.
    if (!QOR_CHECK(!m_Active, "!m_Active && \"trying to activate an already active LandEditorObject\""))
        return;
    // The avatar is made when the object is first used, or again when the
    // physics it lived in went (a theme's physics is made anew, a test
    // match released the editor's).
    if (!HasAvatar())
        CreateAvatar();
    if (HasAvatar())
    {
        // SetPosition only stores while the object is inactive, so the avatar may still be where
        // it was last and has to be moved here.
        m_Avatar.Enable();
        m_Avatar.SetPosition(m_vPosition);
    }
    if (m_ObjectMode == kObjectMode_Grub)
    {
        m_Text = HudViews::MakeText("Font", "Main:FrontGrubs");
        if (m_Text)
        {
            char sz[8];
            // Setting 6 is slot 6 % 4 = 2, shown as 3, of team 6 / 4 = 1.
            std::snprintf(sz, sizeof(sz), "%d", static_cast<int>(m_nSetting % 4) + 1);
            m_Text->SetText(sz);
            const uint8_t* c = TeamColours::GetColour(static_cast<uint32_t>(m_nSetting / 4));
            // Packs alpha into the top byte, then the first three bytes in order: 255, 128, 0 with
            // alpha 255 gives 0xFFFF8000.
            m_Text->SetColour((uint32_t(c[3]) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2]);
            // SetPosition uses the same offset of 12; change both together or the label jumps at
            // the first move.
            m_Text->SetPosition({m_vPosition.x, m_vPosition.y + 12.0f, 0.0f});
            if (m_Text->NeedsLayout())
                m_Text->UpdateLayout();
            m_Text->SetVisible(true);
        }
    }
    if (m_ObjectMode != kObjectMode_Probe)
        CreateMesh();
    m_Active = true;
}

// Does nothing on an inactive object, so the tool can call it on a whole pool. The placement flag
// returns to true so that the next use does not start with the last one's verdict.
void LandEditorObject::Deactivate()
{
    if (!m_Active)
        return;
    ReleaseMesh();
    if (HasAvatar())
        m_Avatar.Disable();
    m_Active = false;
    m_bPlacementValid = true;
}

// Activate refuses an active object, so this one is shut down, created anew and started again.
// Since Create picks the avatar from the setting, a physics object gets the new shape as well as
// the new mesh.
void LandEditorObject::SetSetting(int32_t nSetting)
{
    if (!QOR_CHECK(m_Active, "m_Active"))
        return;
    const XVector2f vPosition = m_vPosition;
    const float fRotation = m_fRotation;
    Deactivate();
    DestroyAvatar();
    Create(nSetting, m_ObjectMode);
    m_vPosition = vPosition;
    m_fRotation = fRotation;
    Activate();
    SetRotation(fRotation);
    SetPosition(vPosition);
}

int32_t LandEditorObject::GetSetting() const
{
    QOR_CHECK(m_ObjectMode == kObjectMode_Grub || m_ObjectMode == kObjectMode_SentryGun ||
                  m_ObjectMode == kObjectMode_Magnet || m_ObjectMode == kObjectMode_PhysicsObject,
              "(m_ObjectMode == kObjectMode_Grub) || (m_ObjectMode == kObjectMode_SentryGun) || (m_ObjectMode == "
              "kObjectMode_Magnet) || (m_ObjectMode == kObjectMode_PhysicsObject)");
    return m_nSetting;
}

void LandEditorObject::SetPosition(const XVector2f& v)
{
    m_vPosition = v;
    if (!m_Active)
        return;
    if (HasAvatar())
        m_Avatar.SetPosition(v);
    if (m_Mesh)
        m_Mesh->SetPosition({v.x, v.y, 0.0f});
    if (m_Text)
        m_Text->SetPosition({v.x, v.y + 12.0f, 0.0f});
}

XVector2f LandEditorObject::GetPosition() const
{
    QOR_CHECK(m_Active, "m_Active");
    return m_vPosition;
}

void LandEditorObject::SetRotation(float fRadians)
{
    // The meshes of some other modes carry a fixed turn about y from CreateMesh, which the
    // rotation set here would overwrite.
    if (m_ObjectMode != kObjectMode_PhysicsObject)
        return;
    m_fRotation = fRadians;
    if (HasAvatar())
        m_Avatar.SetAngle(fRadians);
    if (m_Mesh)
        m_Mesh->SetRotation({0.0f, 0.0f, fRadians});
}

void LandEditorObject::SetVisible(bool bVisible)
{
    // Hides the mesh and label only. The avatar goes on sensing, so a held object hidden behind
    // the invalid cursor can become valid again.
    if (m_Mesh)
        m_Mesh->SetVisible(bVisible);
    if (m_Text)
        m_Text->SetVisible(bVisible);
}

bool LandEditorObject::TouchesLandscape() const
{
    return HasAvatar() && m_Avatar.TouchesLandscape();
}

float LandEditorObject::GetRadius() const
{
    const AvatarDescriptor* pDescriptor = HasAvatar() ? m_Avatar.GetDescriptor() : nullptr;
    return pDescriptor ? pDescriptor->m_fRadius : GetShapeRadius(m_ObjectMode);
}

bool LandEditorObject::Overlaps(const LandEditorObject& rOther) const
{
    // Compares squares to spare a root. Two mines have r = 6: 4 apart on both axes gives 32 < 36,
    // an overlap, while exactly 6 apart gives 36 and does not count.
    const float dx = m_vPosition.x - rOther.m_vPosition.x, dy = m_vPosition.y - rOther.m_vPosition.y;
    const float r = GetRadius() + rOther.GetRadius();
    return dx * dx + dy * dy < r * r;
}

void LandEditorObject::CheckPlacement(bool bOverlapsObject)
{
    // Without an avatar there is no land contact to read: a physics object, which must touch the
    // land, is then invalid, while the other modes are judged by overlap and edges alone.
    bool bValid = !bOverlapsObject;
    if (HasAvatar())
    {
        const bool bTouches = m_Avatar.TouchesLandscape();
        bValid = bValid && (m_ObjectMode == kObjectMode_PhysicsObject ? bTouches : !bTouches);
    }
    else if (m_ObjectMode == kObjectMode_PhysicsObject)
        bValid = false;
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float W = pLand ? pLand->GetWorldWidth() : 768.0f, H = pLand ? pLand->GetWorldHeight() : 384.0f;
    const float r = 1.1f * GetRadius();
    const XVector2f& p = m_vPosition;
    // A mine has r = 3.3, so in a world 768 wide x must lie between 3.3 and 764.7. Testing for
    // inside and negating makes a NaN position invalid as well.
    if (!(p.x > r && p.x < W - r && p.y > r && p.y < H - r))
        bValid = false;
    m_bPlacementValid = bValid;
}

bool LandEditorObject::HasAvatar() const
{
    // An avatar of a physics that has gone is no longer this object's.
    return m_Avatar.GetIdent() != kPAI_Invalid && m_pAvatarMan && m_pAvatarMan == PhysicsMan::GetInstance();
}

void LandEditorObject::DestroyAvatar()
{
    // Destroy is called only while the physics that made the avatar is current. If that one has
    // gone, the handle is just blanked, without a call into the new physics.
    if (HasAvatar())
        m_Avatar.Destroy();
    else
        m_Avatar = AvatarHandle();
    m_pAvatarMan = nullptr;
}
