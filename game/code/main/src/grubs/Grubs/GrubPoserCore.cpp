/*
 * Builds a grub's body mesh, its optional electrocuted twin and its worn attachments, and keeps
 * the pose state and animation slots that drive them. CreateMesh comes first: it resets the state,
 * makes the meshes, looks up clips and shader parameters, and fills the property defaults from the
 * class entry. PlaySlotAnim then claims a slot, and the slot methods pass its clip, time and
 * weight through Pose, which leaves the mesh alone during a simulated shot. SaveData and LoadData
 * copy the state block whole, so meshes, names and labels stay outside it. The emote table,
 * instance count, render group count, loader and hooks are shared by all posers.
 */
#include "grubs/Grubs/GrubPoserCore.h"

#include <cstring>
#include <vector>

#include "grubs/Grubs/GrubPoserHooks.h"
#include "grubs/Grubs/GrubsIds.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/MeshViewCreate.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xmath/XMath.h"
#include "xs/XS_Shaders.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(GrubPoserCore, BaseEntity, XEntityClass, &CLSID_GrubPoserCore, &g_GameUnit)

namespace
{
// The order must match ePoseClip, since FindPoseClips uses one index for both: entry 10 is "Base"
// and kClip_Base is 10. A list that is too short would still compile and leave null names at its
// end.
const char* const c_apszPoseClips[GrubPoserCore::kNumPoseClips] = {
    "HeadRotX",    "HeadRotY",     "EyesUD",       "EyesLR",    "LeftArmRotY",
    "LeftArmRotX", "RightArmRotY", "RightArmRotX", "PoseBlend", "EmoteBlend",
    "Base",        "Teeth",        "Blink",        "Abductee",  "A",
    "Cons",        "EI",           "FV",           "L",         "MBP",
    "O",           "QUW",          "NoEyebrows",
};

// Class-wide state.
uint32_t g_uInstanceCount = 0;
// Clip 4 owns floats 12 to 14. The table is filled by the first poser to get a mesh and freed with
// the last one.
std::vector<float> g_EmoteSettings; // three per clip index
uint32_t g_uRenderGroupSize = 0;

GrubResourceLoader g_DefaultLoader;
// Not owned and never null: SetResourceLoader turns null into the default, so callers use it
// unchecked.
GrubResourceLoader* g_pLoader = &g_DefaultLoader;

GrubPoserHooks g_DefaultHooks;
GrubPoserHooks* g_pHooks = &g_DefaultHooks;

float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

bool IsEmpty(const char* psz)
{
    return !psz || !*psz;
}
} // namespace

HRESULT GrubResourceLoader::Load(const char* pszFolder, const char* pszName)
{
    return QorHelp::GrmLoadResource(pszFolder, pszName);
}

HRESULT GrubResourceLoader::Release(const char* pszName)
{
    return QorHelp::GrmReleaseResource(pszName);
}

void GrubPoserHooks::Set(GrubPoserHooks* pHooks)
{
    // Null puts the default back, which lets Get dereference without a test. The pointer is not
    // owned, so the hooks object must live for as long as it is set.
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

GrubPoserHooks& GrubPoserHooks::Get()
{
    return *g_pHooks;
}

GrubResourceLoader* GrubPoserCore::SetResourceLoader(GrubResourceLoader* pLoader)
{
    // The previous loader is returned so that a caller can put it back afterwards.
    GrubResourceLoader* pOld = g_pLoader;
    g_pLoader = pLoader ? pLoader : &g_DefaultLoader;
    return pOld;
}

const char* GrubPoserCore::GetPoseClipName(uint32_t uClip)
{
    return uClip < kNumPoseClips ? c_apszPoseClips[uClip] : "";
}

GrubPoserCore::GrubPoserCore()
{
    // Every byte of the simulated block is defined, padding included.
    std::memset(static_cast<void*>(&m_State), 0, sizeof(m_State));
    ResetState();
}

GrubPoserCore::~GrubPoserCore()
{
    // Attachments go before ReleaseMeshes, because RemoveAttachment still needs the body mesh to
    // detach them from and the class GID to find their resources.
    for (uint32_t i = 0; i < kGrubAttachment_Num; ++i)
        if (m_apAttachments[i])
            RemoveAttachment(i);
    for (AnimSlot& slot : m_State.Slots)
        slot.Free();
    ReleaseMeshes();
    // Only a poser whose CreateMesh ran to its end was counted, so one that failed or never had a
    // mesh must not lower the count.
    if (m_bCounted)
    {
        m_bCounted = false;
        // Swapping with an empty vector gives the memory back, which clear() need not do. The next
        // first poser then starts from a freshly assigned table.
        if (--g_uInstanceCount == 0)
            std::vector<float>().swap(g_EmoteSettings);
    }
}

void GrubPoserCore::ReleaseMeshes()
{
    // Children are detached and destroyed while the body still exists. The body holds them as
    // children but does not own them, so freeing it first would leave nothing to detach them from.
    if (m_pTempHead)
    {
        if (m_pMesh)
            m_pMesh->RemoveChild(m_pTempHead.get());
        LeaveRenderGroup(m_pTempHead.get());
        m_pTempHead.reset();
    }
    if (m_pStoredHat)
    {
        if (m_pMesh)
            m_pMesh->RemoveChild(m_pStoredHat.get());
        LeaveRenderGroup(m_pStoredHat.get());
        m_pStoredHat.reset();
    }
    if (m_pElectrocuted)
    {
        // The electrocuted twin never joined the render group, so unlike the others it does not
        // leave it here.
        if (m_pMesh)
            m_pMesh->RemoveChild(m_pElectrocuted.get());
        m_pElectrocuted.reset();
    }
    if (m_pMesh)
    {
        LeaveRenderGroup(m_pMesh.get());
        m_pMesh.reset();
    }
    // The locator index and the parameter pointers were looked up on the mesh just released, so
    // they are cleared with it and no later write goes through them.
    m_nBlendLocator = -1;
    m_pMorphWeights0 = m_pMorphWeights1 = nullptr;
    m_pMorphQ = m_pDamageNum = m_pPoisonNum = m_pTeethframeNum = nullptr;
}

uint32_t GrubPoserCore::GetInstanceCount()
{
    return g_uInstanceCount;
}

uint32_t GrubPoserCore::GetEmoteSettingsCount()
{
    return static_cast<uint32_t>(g_EmoteSettings.size() / 3);
}

void GrubPoserCore::GetEmoteSettings(uint32_t uClip, float afOut[3])
{
    // An index past the table yields the neutral triple, so the output is filled on this path too.
    if (!QOR_CHECK(uClip < GetEmoteSettingsCount(), "uClip < GetEmoteSettingsCount()"))
    {
        afOut[0] = afOut[1] = afOut[2] = 1.0f;
        return;
    }
    for (int i = 0; i < 3; ++i)
        afOut[i] = g_EmoteSettings[uClip * 3 + i];
}

bool GrubPoserCore::SetEmoteSettings(MeshView* pMesh, const char* pszClip, float a, float b, float c)
{
    uint32_t uClip = 0;
    // Before any poser has built a mesh the table is empty and its count is 0, so this returns
    // false even for a clip the mesh has.
    if (!pMesh || !pMesh->FindAnim(pszClip, &uClip) || uClip >= GetEmoteSettingsCount())
        return false;
    g_EmoteSettings[uClip * 3 + 0] = a;
    g_EmoteSettings[uClip * 3 + 1] = b;
    g_EmoteSettings[uClip * 3 + 2] = c;
    return true;
}

uint32_t GrubPoserCore::GetRenderGroupSize()
{
    return g_uRenderGroupSize;
}

void GrubPoserCore::JoinRenderGroup(MeshView* pView)
{
    // The group is kept as a bare count, so each join must be paired with one leave by the same
    // view's owner.
    if (pView)
        ++g_uRenderGroupSize;
}

void GrubPoserCore::LeaveRenderGroup(MeshView* pView)
{
    // The test against zero keeps the unsigned count from wrapping round to 4294967295 on an
    // unmatched leave.
    if (pView && g_uRenderGroupSize > 0)
        --g_uRenderGroupSize;
}

bool GrubPoserCore::IsSimulating()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    // Without a task manager or hooks the answer is false, so meshes are posed normally.
    TaskManHooks* pHooks = pTaskMan ? pTaskMan->GetHooks() : nullptr;
    return pHooks && pHooks->IsSimulatingShot();
}

// ---------------------------------------------------------------------------
// Snapshots and properties

uint32_t GrubPoserCore::SaveData(uint8_t* pDest)
{
    // Bytes 0 to 479 are the raw state and byte 480 is the suspended flag, so pDest needs room for
    // 481 bytes. A raw copy works because the state refers to other objects by handle value and to
    // slots by index.
    std::memcpy(pDest, &m_State, kPoseStateSize);
    pDest[kPoseStateSize] = IsSuspended() ? 1 : 0;
    return kSnapshotSize;
}

uint32_t GrubPoserCore::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_State), pSource, kPoseStateSize);
    // The mesh still shows the poses from before the load, so a fresh posing is asked for even if
    // the update count happens to match.
    m_bRepose = true;
    if (pSource[kPoseStateSize])
        Suspend();
    else
        Resume();
    return kSnapshotSize;
}

void GrubPoserCore::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    // The look direction is answered here only while rValue is not complete yet; otherwise the
    // request goes on to the property block like any other code.
    if (uCode == PropertyCode::LDir && !rValue.IsComplete())
    {
        rValue.SetVector3(m_State.LookDir[0], m_State.LookDir[1], m_State.LookDir[2]);
        return;
    }
    // The head: where others look and point at this grub.
    if (uCode == PropertyCode::GrP3)
    {
        // Only the up axis is raised: a grub placed at (2, 5, 1) with an eye level of 0.5 gives
        // (2, 5.5, 1).
        rValue.SetVector3(m_afPosition[0], m_afPosition[1] + m_fEyeLevel, m_afPosition[2]);
        return;
    }
    // The grub's own property block has first say, and BaseEntity sees just the codes it does not
    // take. Poke follows the same order.
    if (!m_State.Props.Get(uCode, rValue))
        BaseEntity::Peek(uCode, rValue, uPart);
}

void GrubPoserCore::Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    if (!m_State.Props.Set(uCode, rValue))
        BaseEntity::Poke(uCode, rValue, uPart);
}

// ---------------------------------------------------------------------------
// Meshes

void GrubPoserCore::ResetState()
{
    for (AnimSlot& slot : m_State.Slots)
        slot.Free();
    // Labels live outside m_State, so freeing the slots does not clear them.
    for (const char*& psz : m_apszSlotLabels)
        psz = nullptr;
    m_State.Props.Reset();
    m_State.UpdateCount = 0;
    m_State.Reserved = 0;
    m_uLastPosed = 0;
    m_bRepose = true;
    // The pose values proper, as ResetPose sets them, so the state is
    // defined without a mesh too.
    for (int8_t& n : m_State.SlotUse)
        n = -1;
    m_State.FocusHandle = TrackableHandle().m_uValue;
    m_State.GestureHandle = TrackableHandle().m_uValue;
    m_State.BlinkCountdown = 100;
    m_State.BlinkMin = 500;
    m_State.BlinkMax = 3500;
    m_State.Bits = kBit_BlinkEnabled;
    m_State.HeadRange = m_State.EyeRange = 1.0f;
    m_State.CoyTurn = 0.0f;
    m_State.ZoneNow = m_State.ZonePrev = 0.0f;
    m_State.PoseBlendTime = 1.0f;
    m_State.ActingFadeOut = 0.0f;
    m_State.HeadYaw = m_State.HeadPitch = m_State.EyeLR = m_State.EyeUD = 0.0f;
    // The resting look is the unit vector along the third axis, not zero, so readers of the look
    // direction get a usable direction from the start.
    m_State.LookDir[0] = m_State.LookDir[1] = 0.0f;
    m_State.LookDir[2] = 1.0f;
    for (int i = 0; i < 4; ++i)
        m_State.ArmFrom[i] = m_State.ArmTo[i] = 0.0f;
    m_State.Relax[0] = m_State.Relax[1] = 1.0f;
    m_State.MouthOpen = 0.0f;
    for (int i = 0; i < 3; ++i)
        m_State.EmoteNow[i] = m_State.EmotePrev[i] = 1.0f;
    m_State.PoseMix = 1.0f;
}

HRESULT GrubPoserCore::CreateMesh(const char* pszGrubClassGID, const char* pszLayers, bool bElectrocutedUsesLayers)
{
    // The reset comes before the checks, so a call that fails has still cleared the slots, pose
    // and properties.
    ResetState();
    if (!QOR_CHECK(!IsEmpty(pszGrubClassGID),
                   "pGrubClassGID!=0 && QorStrlen(pGrubClassGID)>0 && \"There needs to be a GrubClassGID\""))
        return E_FAIL;
    m_GrubClassGID = pszGrubClassGID;
    // A poser builds its meshes once. A further call resets the state and keeps the mesh it has,
    // and the instance is not counted twice.
    if (m_pMesh)
        return S_OK;

    GrubClassEntry entry;
    if (!QOR_CHECK(XSUCCEEDED(ResourceGroupGrubClass::GetEntryByName(pszGrubClassGID, &entry)),
                   "0 && \"Can't find the grubclass group resource in GrubClass.txt\""))
        return E_FAIL;

    m_Layers = pszLayers ? pszLayers : "";
    m_pMesh = CreateMeshView(entry.MeshResource, m_Layers);
    if (!QOR_CHECK(m_pMesh != nullptr, "((HRESULT)(hRes) >= 0)"))
        return E_FAIL;
    m_pMesh->SetVisible(false);
    // The render state starts in its second mode; the owner switches it
    // at each update.
    m_nRenderMode = 2;
    JoinRenderGroup(m_pMesh.get());

    // The twin is optional: if it can't be made, the grub goes on without it and CreateMesh still
    // succeeds.
    m_pElectrocuted =
        CreateMeshView(entry.ElectrocutedMeshResource,
                       bElectrocutedUsesLayers ? static_cast<const char*>(m_Layers) : kElectrocutedLayers);
    if (m_pElectrocuted)
    {
        m_pElectrocuted->SetVisible(false);
        // The twin hangs on the body without a named locator, unlike attachments, and starts
        // hidden as the body does.
        m_pMesh->AttachChild(m_pElectrocuted.get(), nullptr);
    }

    // Read every update: found once.
    m_nBlendLocator = m_pMesh->FindLocator("Blend");
    // A mesh without the locator is reported but accepted; the index then stays negative.
    QOR_CHECK(m_nBlendLocator >= 0, "0");

    // These parameters are kept as plain pointers owned by the mesh's side. One that is not found
    // stays null, so code that writes them tests first, as SetMorphWeights does.
    m_pMorphWeights0 =
        QorDynamicCast<XUniformVector4f>(m_pMesh->FindShaderParameter("GrubShaderMorph", "morphWeights0"));
    m_pMorphWeights1 =
        QorDynamicCast<XUniformVector4f>(m_pMesh->FindShaderParameter("GrubShaderMorph", "morphWeights1"));
    m_pMorphQ = QorDynamicCast<XUniformFloat>(m_pMesh->FindShaderParameter("GrubShaderMorph", "q"));
    m_pDamageNum = QorDynamicCast<XUniformFloat>(m_pMesh->FindShaderParameter("GrubShader", "DamageNum"));
    m_pPoisonNum = QorDynamicCast<XUniformFloat>(m_pMesh->FindShaderParameter("GrubShader", "PoisonNum"));
    m_pTeethframeNum = QorDynamicCast<XUniformFloat>(m_pMesh->FindShaderParameter("GrubShader", "TeethframeNum"));

    // Both calls need the mesh and are virtual, so a derived poser can add its own clips or pose
    // values at this point.
    FindPoseClips();
    ResetPose();

    // The class defaults must follow ResetState, which resets the whole property block; ResetPose
    // does not touch it.
    m_State.Props.NBln = entry.DefaultNeckBlend;
    m_State.Props.Neck = entry.DefaultNeckInertia;
    m_State.Props.Coyn = entry.DefaultCoyness;
    m_State.Props.IZon = entry.DefaultEyeZone;
    m_fEyeLevel = entry.EyeLevel;

    // The emote settings table covers every clip index of every grub mesh
    // built: a mesh with more clips than the ones before grows it.
    const uint32_t uClips = m_pMesh->GetAnimCount();
    // The first counted poser sets up the table: a mesh with 40 clips gives 120 floats of 1.
    // "Happy" and "Terror" then get their own triples if this mesh has those clips; the results
    // are ignored because a mesh may lack them.
    if (g_uInstanceCount == 0)
    {
        g_EmoteSettings.assign(static_cast<size_t>(uClips) * 3, 1.0f);
        SetEmoteSettings(m_pMesh.get(), "Happy", 1.0f, 0.0f, 0.8f);
        SetEmoteSettings(m_pMesh.get(), "Terror", 0.1f, 1.0f, 0.8f);
    }
    else if (uClips > GetEmoteSettingsCount())
        g_EmoteSettings.resize(static_cast<size_t>(uClips) * 3, 1.0f);
    ++g_uInstanceCount;
    m_bCounted = true;
    return S_OK;
}

uint32_t GrubPoserCore::FindClip(const char* pszName) const
{
    uint32_t u = 0;
    // Clip 0 is also a valid index, so a caller can't tell a missing name from the mesh's first
    // clip.
    if (!m_pMesh || !m_pMesh->FindAnim(pszName, &u))
        return 0;
    return u;
}

void GrubPoserCore::FindPoseClips()
{
    if (!QOR_CHECK(m_pMesh != nullptr, "m_InstanceId!=0 && \"The Mesh should have been created\""))
        return;
    m_HopLeftClip = FindClip("HopLeft");
    m_HopRightClip = FindClip("HopRight");
    for (uint32_t i = 0; i < kNumPoseClips; ++i)
        m_auPoseClips[i] = FindClip(c_apszPoseClips[i]);
}

void GrubPoserCore::ResetPose()
{
    if (!QOR_CHECK(m_pMesh != nullptr, "m_InstanceId!=0 && \"The Mesh should have been created\""))
        return;
    for (int8_t& n : m_State.SlotUse)
        n = -1;
    m_State.HeadRange = m_State.EyeRange = 1.0f;
    // Clears four bits and sets the blink bit, leaving any others as they were: 0x16 becomes 0x01.
    // The cast is needed because the bit operations work in int.
    m_State.Bits = static_cast<uint16_t>(
        (m_State.Bits & ~(kBit_BlinkRequest | kBit_HoldActing | kBit_FocusChanged | kBit_PoseMixPending)) |
        kBit_BlinkEnabled);
    m_State.BlinkCountdown = 100;
    m_State.BlinkMin = 500;
    m_State.BlinkMax = 3500;
    for (int i = 0; i < 3; ++i)
        m_State.EmoteNow[i] = m_State.EmotePrev[i] = 1.0f;
    m_State.HeadYaw = m_State.HeadPitch = m_State.EyeLR = m_State.EyeUD = 0.0f;
    m_State.FocusHandle = TrackableHandle().m_uValue;
    m_State.GestureHandle = TrackableHandle().m_uValue;
    m_State.ActingFadeOut = 0.0f;
    m_State.Relax[0] = m_State.Relax[1] = 1.0f;
}

void GrubPoserCore::SetMorphWeights(const float afWeights[4])
{
    // Both vectors get the same four weights, so afWeights must point to four floats.
    if (m_pMorphWeights0)
        m_pMorphWeights0->SetValue(afWeights);
    if (m_pMorphWeights1)
        m_pMorphWeights1->SetValue(afWeights);
}

bool GrubPoserCore::SetTeamColour(const uint8_t aRgba[4])
{
    // Looked up at each call rather than kept, so there is no pointer to clear when the mesh is
    // released.
    auto* pColour = m_pMesh ? QorDynamicCast<XUniformVector4f>(m_pMesh->FindShaderParameter("GrubShader", "TeamcolourColor"))
                            : nullptr;
    if (!pColour)
        return false;
    // Bytes map to 0..1: 255 gives 1.0 and 51 gives 0.2.
    const float afColour[4] = {aRgba[0] / 255.0f, aRgba[1] / 255.0f, aRgba[2] / 255.0f, aRgba[3] / 255.0f};
    pColour->SetValue(afColour);
    return true;
}

void GrubPoserCore::ClearPoses()
{
    if (IsSimulating())
        return;
    // Only the mesh weights go to zero. The slots keep their clip, time and weight, so ReapplySlot
    // can bring a pose back.
    for (MeshView* p : {m_pMesh.get(), m_pElectrocuted.get()})
        if (p)
            for (uint32_t i = 0, n = p->GetAnimCount(); i < n; ++i)
                p->SetAnimPose(i, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Attachments

bool GrubPoserCore::FindAttachment(const char* pszName, const char* pszShortName, bool bAllowDefault,
                                   GrubAttachment* pOut)
{
    // The record for this name and class short name wins; the plain fallback is tried only when
    // that lookup fails.
    if (XSUCCEEDED(ResourceGroupGrubAttachments::GetAttachmentByName(pszName, pszShortName, pOut)))
        return true;
    // Names of four characters or fewer get no fallback, so the bare prefix "Tall" does not count
    // as a tall attachment. strlen means pszName must not be null, which both callers check.
    if (!bAllowDefault || std::strlen(pszName) <= 4)
        return false;
    const bool bTall = std::strncmp(pszName, "Tall", 4) == 0;
    return XSUCCEEDED(ResourceGroupGrubAttachments::FindPlainAttachment(pOut, pszShortName, bTall));
}

HRESULT GrubPoserCore::PutOnAttachment(const char* pszName, const char* pszShortName, bool bAllowDefault)
{
    if (IsEmpty(pszName))
        return E_FAIL;
    GrubAttachment rec;
    if (!FindAttachment(pszName, pszShortName ? pszShortName : "", bAllowDefault, &rec))
        return E_FAIL;

    // One slot is chosen, in the order head, eyes, mouth: an item that covers both head and eyes
    // goes to the head slot. What covers none of them is a trinket.
    uint32_t eSlot = kGrubAttachment_Trinket;
    if (rec.CoversHead)
        eSlot = kGrubAttachment_Head;
    else if (rec.CoversEyes)
        eSlot = kGrubAttachment_Eyes;
    else if (rec.CoversMouth)
        eSlot = kGrubAttachment_Mouth;
    else
    {
        const char* pszLocator = rec.Locator ? rec.Locator : "";
        TrackableValue v;
        // The two flags tell which trinket locator is in use, and both become false for any other
        // locator. They are written before the check for the same name, so putting on a trinket
        // already worn refreshes them too.
        v.SetBool(std::strcmp(pszLocator, "Trinket1Locator") == 0);
        Poke(PropertyCode::Trn1, v, 0);
        v.SetBool(std::strcmp(pszLocator, "Trinket2Locator") == 0);
        Poke(PropertyCode::Trn2, v, 0);
    }

    // The comparison is by name alone, so asking again for a worn item neither reloads nor
    // rebuilds it.
    if (m_AttachmentNames[eSlot] == pszName)
        return S_OK;
    // A slot can hold a name without a view, when the record has no resource or the view could not
    // be made, so both are tested.
    if (!m_AttachmentNames[eSlot].IsEmpty() || m_apAttachments[eSlot])
        RemoveAttachment(eSlot);

    // The name is set before the view is made and stays if that fails, so the slot counts as taken
    // and RemoveAttachment can still find the resource to release.
    m_AttachmentNames[eSlot] = pszName;
    m_AttachmentLocators[eSlot] = rec.Locator ? rec.Locator : "";

    if (!IsEmpty(rec.Resource) && !IsEmpty(rec.Locator) && m_pMesh)
    {
        // The resource is requested before a view is made from it. The result is not used: whether
        // the view can be created decides.
        LoadAttachmentResource(pszName);
        XString strInstance;
        // The short name is appended to pick the class's variant: "Hat" with "Big" asks for
        // "HatBig".
        strInstance.Format("%s%s", rec.Resource, pszShortName ? pszShortName : "");
        std::unique_ptr<MeshView> pView = CreateMeshView(strInstance, m_AttachmentLayers);
        if (!QOR_CHECK(pView != nullptr, "XSUCCEEDED(hRes)"))
            return S_OK;
        if (!QOR_CHECK(m_pMesh->AttachChild(pView.get(), rec.Locator), "XSUCCEEDED(hRes)"))
            return S_OK;
        // Joining waits until the child is attached. On the failed paths above, the view is
        // destroyed without having been counted, so no leave is due.
        JoinRenderGroup(pView.get());
        if (pView->IsLit())
            pView->ShareLightsFrom(m_pMesh.get());
        // The slot now owns the view while the body only has it as a child, so it must be detached
        // before it is reset.
        m_apAttachments[eSlot] = std::move(pView);
    }
    return S_OK;
}

void GrubPoserCore::RemoveAttachment(uint32_t eAttachment)
{
    if (!QOR_CHECK(eAttachment < kGrubAttachment_Num, "eAttachment<kGrubAttachment_Num && \"No such attachment\""))
        return;
    if (m_apAttachments[eAttachment])
    {
        if (m_pMesh)
            m_pMesh->RemoveChild(m_apAttachments[eAttachment].get());
        LeaveRenderGroup(m_apAttachments[eAttachment].get());
        m_apAttachments[eAttachment].reset();
    }
    const XString strOld = m_AttachmentNames[eAttachment];
    // The record is looked up again from the stored name, so this must run before the name is
    // cleared. Only the trinket slot may fall back to the plain record, and an empty name releases
    // nothing.
    ReleaseAttachmentResource(strOld, eAttachment == kGrubAttachment_Trinket);
    m_AttachmentNames[eAttachment] = "";
    m_AttachmentLocators[eAttachment] = "";
}

MeshView* GrubPoserCore::GetAttachment(uint32_t eAttachment) const
{
    if (!QOR_CHECK(eAttachment < kGrubAttachment_Num,
                   "eAttachment<kGrubAttachment_Num && \"Attachment does not exist\""))
        return nullptr;
    return m_apAttachments[eAttachment].get();
}

XString GrubPoserCore::GetAttachmentName(uint32_t eAttachment) const
{
    if (!QOR_CHECK(eAttachment < kGrubAttachment_Num,
                   "eAttachment<kGrubAttachment_Num && \"Attachment does not exist\""))
        return XString();
    return m_AttachmentNames[eAttachment];
}

HRESULT GrubPoserCore::LoadAttachmentResource(const char* pszName)
{
    if (IsEmpty(pszName) || m_GrubClassGID.IsEmpty())
        return S_OK;
    GrubClassEntry entry;
    GrubAttachment rec;
    // The short name comes from the grub's class entry, not from the caller.
    if (XFAILED(ResourceGroupGrubClass::GetEntryByName(m_GrubClassGID, &entry)) ||
        XFAILED(
            ResourceGroupGrubAttachments::GetAttachmentByName(pszName, entry.ShortName ? entry.ShortName : "", &rec)))
        return E_FAIL;
    const HRESULT hRes = g_pLoader->Load(rec.MappedPath ? rec.MappedPath : "", rec.Resource ? rec.Resource : "");
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
    return hRes;
}

HRESULT GrubPoserCore::ReleaseAttachmentResource(const char* pszName, bool bAllowTallDefault)
{
    if (IsEmpty(pszName) || m_GrubClassGID.IsEmpty())
        return S_OK;
    GrubClassEntry entry;
    GrubAttachment rec;
    if (XFAILED(ResourceGroupGrubClass::GetEntryByName(m_GrubClassGID, &entry)) ||
        !FindAttachment(pszName, entry.ShortName ? entry.ShortName : "", bAllowTallDefault, &rec))
        return E_FAIL;
    const HRESULT hRes = g_pLoader->Release(rec.Resource ? rec.Resource : "");
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
    return hRes;
}

// ---------------------------------------------------------------------------
// Slots

void GrubPoserCore::Pose(uint32_t uClip, float fTime, float fWeight)
{
    // Slot changes made while a shot is simulated still reach the state, just not the mesh.
    if (m_pMesh && !IsSimulating())
        m_pMesh->SetAnimPose(uClip, fTime, fWeight);
}

int32_t GrubPoserCore::PlaySlotAnim(uint32_t uClip, float fDurationFactor, bool bLoop, float fWeight,
                                    const char* pszLabel)
{
    // The lowest free slot is taken, so the returned index says nothing about the order in which
    // clips were started.
    for (uint32_t i = 0; i < kNumSlots; ++i)
    {
        AnimSlot& slot = m_State.Slots[i];
        if (!slot.IsFree())
            continue;
        slot.Clip = uClip;
        slot.Time = 0.0f;
        // Without a mesh the length is 0, so the slot can be claimed but has no clip duration.
        slot.Length = m_pMesh ? m_pMesh->GetAnimLength(uClip) : 0.0f;
        // The factor stretches the duration: 2 gives speed 0.5 and 0.5 gives speed 2. Zero or a
        // negative factor plays at normal speed, which also avoids a division by zero.
        slot.Speed = fDurationFactor > 0.0f ? 1.0f / fDurationFactor : 1.0f;
        slot.Flags = bLoop ? AnimSlot::kFlag_Loop : 0;
        slot.Weight = fWeight;
        Pose(uClip, 0.0f, fWeight);
        // Only the pointer is kept, so the label must outlive its use in the slot; a string
        // literal does.
        m_apszSlotLabels[i] = pszLabel;
        return static_cast<int32_t>(i);
    }
    QOR_CHECK(false, "0 && \"Not enough concurrent anims in the grub poser!\\n\"");
    // The slot methods below ignore -1, so callers may store it and pass it on unchecked.
    return -1;
}

void GrubPoserCore::StopSlot(int32_t nSlot)
{
    if (nSlot < 0 || nSlot >= static_cast<int32_t>(kNumSlots) || m_State.Slots[nSlot].IsFree())
        return;
    // The mesh weight is zeroed while the slot still knows its clip. Freeing the slot first would
    // lose the clip and leave its last pose on the mesh.
    Pose(m_State.Slots[nSlot].Clip, 0.0f, 0.0f);
    m_State.Slots[nSlot].Free();
    m_apszSlotLabels[nSlot] = nullptr;
}

void GrubPoserCore::ReapplySlot(int32_t nSlot)
{
    if (nSlot < 0 || nSlot >= static_cast<int32_t>(kNumSlots) || m_State.Slots[nSlot].IsFree())
        return;
    const AnimSlot& slot = m_State.Slots[nSlot];
    // Writes the stored values again without moving the time on.
    Pose(slot.Clip, slot.Time, slot.Weight);
}

void GrubPoserCore::SetSlotWeight(int32_t nSlot, float fWeight)
{
    if (nSlot < 0 || nSlot >= static_cast<int32_t>(kNumSlots) || m_State.Slots[nSlot].IsFree())
        return;
    // The weight goes to the mesh pose and slot.Weight is not changed, so a later ReapplySlot
    // shows the stored weight again.
    Pose(m_State.Slots[nSlot].Clip, m_State.Slots[nSlot].Time, fWeight);
}

void GrubPoserCore::AddSlotWeight(int32_t nSlot, float fDelta)
{
    if (nSlot < 0 || nSlot >= static_cast<int32_t>(kNumSlots) || m_State.Slots[nSlot].IsFree())
        return;
    AnimSlot& slot = m_State.Slots[nSlot];
    // The reverse of SetSlotWeight: the stored weight changes and the mesh is not written. A
    // weight of 0.9 plus 0.25 stops at 1.
    slot.Weight = Clamp01(slot.Weight + fDelta);
}

bool GrubPoserCore::IsSlotFinished(int32_t nSlot) const
{
    // A free slot reports false, so a stopped animation does not look like one that has run out.
    if (nSlot < 0 || nSlot >= static_cast<int32_t>(kNumSlots) || m_State.Slots[nSlot].IsFree())
        return false;
    return m_State.Slots[nSlot].IsFinished();
}

float GrubPoserCore::GetSlotTimeLeft(int32_t nSlot) const
{
    if (nSlot < 0 || nSlot >= static_cast<int32_t>(kNumSlots) || m_State.Slots[nSlot].IsFree())
        return 0.0f;
    // Measured in clip time, with Speed not applied: length 2 at time 1.5 leaves 0.5, and a time
    // past the end gives 0.
    const float f = m_State.Slots[nSlot].Length - m_State.Slots[nSlot].Time;
    return f > 0.0f ? f : 0.0f;
}

void GrubPoserCore::SetHeading(float fHeading)
{
    m_fHeading = fHeading;
    // The sine and cosine must change together with the heading, because SetPlacement skips this
    // call when the heading is the same. Their initial 0 and 1 fit the initial heading of 0.
    XMath::SinCos(fHeading, &m_fSinHeading, &m_fCosHeading);
}

bool GrubPoserCore::TakeBlinkRequest()
{
    const bool b = (m_State.Bits & kBit_BlinkRequest) != 0;
    // The read uses the request up, so a second call returns false until the bit is set again. The
    // bit is part of the pose state, so a pending request survives a snapshot.
    m_State.Bits = static_cast<uint16_t>(m_State.Bits & ~kBit_BlinkRequest);
    return b;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GrubPoserHooks", g_pHooks != &g_DefaultHooks)
