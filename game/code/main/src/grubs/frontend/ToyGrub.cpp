/*
 * Acts out a front-end toy by passing its showing, moods, looks and placement on to a poser
 * borrowed from the static table c_ToyGrubData. m_uGrubDataIndex is the toy's link to that table,
 * and GetPoser turns it into a pointer or null on each call. Show runs SetupGrub, which borrows
 * and hangs the poser (AssignPoser, PlacePoser), dresses it (UpdateUniform), then scales and
 * positions it. Hide and Shutdown give it back through ReleaseGrubData. In between, the two update
 * methods step the poser, while gaze, gestures, clips and faces mostly reach it as Poke messages.
 */
#include "grubs/frontend/ToyGrub.h"

#include <cstring>

#include "grubs/PlayerData/UserTeamData.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/Trackable.h"
#include "grubs/frontend/ToyGrubPoser.h"
#include "grubs/frontend/ToyIds.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyMesh.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ToyGrub, ToyMoody, XEntityClass, &CLSID_ToyGrub, &g_GameUnit)

std::vector<ToyGrub::PoserEntry> ToyGrub::c_ToyGrubData;
// The limit on the table's size. It stays at the kNotCounted marker until the first toy's
// Initialise counts the classes, and ReleaseAll puts the marker back.
uint32_t ToyGrub::c_TotalGrubClasses = ToyGrub::kNotCounted;

namespace
{
constexpr const char* kGrubLayers = "Main:Grubs,ForegroundShadow:Shadow";
constexpr const char* kSceneLayers = "Main:GuiBackground,ForegroundShadow:Shadow";
constexpr const char* kNoGrub = "No grub yet";

bool InGame()
{
    const ToyMan* pMan = ToyMan::GetInstance();
    // Without a manager the answer is false, so callers take the front end's path.
    return pMan && pMan->IsInGame();
}

// The appearance's name of a slot's kind (0 head, 1 eyes, 2 mouth, 3
// trinket).
const XString& LookName(const UserTeamAppearance& look, uint32_t uSlot)
{
    // Returns a reference into the appearance, so it must not outlive it. The default case takes
    // the trinket and whatever else is passed.
    switch (uSlot)
    {
    case kGrubAttachment_Head:
        return look.m_HeadAttachmentGID;
    case kGrubAttachment_Eyes:
        return look.m_EyesAttachmentGID;
    case kGrubAttachment_Mouth:
        return look.m_MouthAttachmentGID;
    default:
        return look.m_TrinketAttachmentGID;
    }
}
} // namespace

ToyGrub::ToyGrub()
{
    m_TypeMask |= kToyType_Grub;
}

ToyGrub::~ToyGrub() = default;

ToyGrubPoser* ToyGrub::GetPoser() const
{
    // The range test covers both the ~0u of a toy without a grub and an index left over after
    // ReleaseAll emptied the table; either gives null.
    return m_uGrubDataIndex < c_ToyGrubData.size() ? c_ToyGrubData[m_uGrubDataIndex].Poser.Get() : nullptr;
}

const std::vector<ToyGrub::PoserEntry>& ToyGrub::GetPoserTable()
{
    return c_ToyGrubData;
}

// --- Task object -----------------------------------------------------------------

void ToyGrub::Initialise()
{
    // Marks the toy as holding no entry, which Hide and Shutdown test before they release
    // anything.
    m_uGrubDataIndex = ~0u;
    if (c_TotalGrubClasses == kNotCounted)
        c_TotalGrubClasses = ResourceGroupMan::GetGroupCount(kResourceType_GrubClasses);
    ToyMoody::Initialise();
}

int32_t ToyGrub::LogicalUpdate(uint32_t uClock)
{
    // The poser first: what the last step's moods asked of it shows now,
    // so a clip just started counts as playing when the mood asks.
    if (ToyGrubPoser* pPoser = GetPoser())
        pPoser->UpdateToyPose(uClock);
    return ToyMoody::LogicalUpdate(uClock);
}

int32_t ToyGrub::GraphicalUpdate(uint32_t)
{
    if (ToyGrubPoser* pPoser = GetPoser())
        pPoser->CatchUpToyPose();
    return 0;
}

void ToyGrub::Shutdown()
{
    // The base shuts down while the poser is still borrowed, so anything it asks of the grub still
    // finds one. After a Hide the index is already ~0u and nothing is released twice.
    ToyMoody::Shutdown();
    if (m_uGrubDataIndex != ~0u)
        ReleaseGrubData(m_uGrubDataIndex);
    m_uGrubDataIndex = ~0u;
}

uint32_t ToyGrub::SaveData(uint8_t* pDest)
{
    // Six 4-byte values, the lighting byte and three fill bytes make 24 + 1 + 3 = 28, which must
    // stay equal to kBlockSize. The base's block follows directly.
    ToySnapWriter w(pDest);
    w(m_uGrubDataIndex);
    w(m_GrubGid);
    w(m_HeadGid);
    w(m_EyesGid);
    w(m_MouthGid);
    w(m_TrinketGid);
    w(m_UseLighting);
    const uint8_t auFill[3] = {};
    w.Bytes(auFill, sizeof(auFill));
    return w.Size() + ToyMoody::SaveData(w.Next());
}

uint32_t ToyGrub::LoadData(const uint8_t* pSource)
{
    // Must read in exactly the order SaveData writes, fill bytes included, or the base's block
    // starts at the wrong place. The index comes back as saved, without looking at the table;
    // GetPoser does the range test.
    ToySnapReader r(pSource);
    r(m_uGrubDataIndex);
    r(m_GrubGid);
    r(m_HeadGid);
    r(m_EyesGid);
    r(m_MouthGid);
    r(m_TrinketGid);
    r(m_UseLighting);
    uint8_t auFill[3];
    r.Bytes(auFill, sizeof(auFill));
    return r.Size() + ToyMoody::LoadData(r.Next());
}

void ToyGrub::ReadGrubData(const ToyGrubData& data)
{
    // The names are kept as ids, and Text turns them back where they are needed. Nothing shown
    // changes here: the values take effect when the grub is next set up or dressed.
    ReadMoodData(data);
    m_GrubGid = Id(data.GrubGID);
    m_HeadGid = Id(data.HeadGID);
    m_EyesGid = Id(data.EyesGID);
    m_MouthGid = Id(data.MouthGID);
    m_TrinketGid = Id(data.TrinketGID);
    m_UseLighting = data.UseLighting ? 1 : 0;
}

// --- Showing and hiding ----------------------------------------------------------

void ToyGrub::Show(bool bRestart)
{
    // An active toy is left alone even when bRestart is set, because SetupGrub expects to find no
    // poser.
    if (IsToyActive())
        return;
    SetupGrub();
    ToyMoody::Show(bRestart);
}

void ToyGrub::Hide(bool bRelease)
{
    if (!IsToyActive())
        return;
    // The poser keeps its mesh for the next toy of its class, so loop, clip, electrocution, face,
    // gaze and gesture are reset before it is given back. These calls go through GetPoser and
    // would do nothing after the release.
    if (GetPoser())
    {
        PlayLoopingAnim(nullptr);
        PlayAnim(nullptr);
        PlayEmote("Normal");
        LookAt("NOTHING");
        GestureAt("NOTHING");
    }
    ToyMoody::Hide(bRelease);
    if (m_uGrubDataIndex != ~0u)
        ReleaseGrubData(m_uGrubDataIndex);
    // ReleaseGrubData is static and cannot clear the toy's own index. Left in place, it would let
    // this toy drive a poser that another toy has since borrowed.
    m_uGrubDataIndex = ~0u;
}

void ToyGrub::SetupGrub()
{
    if (!QOR_CHECK(GetPoser() == nullptr, "Grub is already setup"))
        return;
    AssignPoser();
    ToyGrubPoser* pPoser = GetPoser();
    if (!QOR_CHECK(pPoser != nullptr, "No grub was found"))
        return;
    // Needs the poser and the render layer name, both settled by AssignPoser.
    UpdateUniform();
    // Scale goes before position: SetPosition reads the place back at eye level, and that height
    // depends on the scale.
    pPoser->SetScale(m_Scale.x, m_Scale.y, m_Scale.z);
    SetPosition(m_BasePosition.x, m_BasePosition.y, m_BasePosition.z);
}

void ToyGrub::AssignPoser()
{
    if (!QOR_CHECK(GetPoser() == nullptr, "This toy already has a grub assigned to it"))
        return;
    const XString grubClass = Text(m_GrubGid);
    uint32_t uEntry = ~0u;
    // Looks for a free entry of the same class first, since its poser already has the right mesh.
    // A free entry of another class is not taken over.
    for (uint32_t u = 0; u < c_ToyGrubData.size() && uEntry == ~0u; ++u)
        if (!c_ToyGrubData[u].InUse && c_ToyGrubData[u].ClassName == grubClass)
            uEntry = u;
    if (uEntry == ~0u)
    {
        // kNotCounted is the largest 32-bit value and would lift the limit altogether, so an
        // uncounted total is treated as 0 and no entry can be added.
        const uint32_t uClasses = c_TotalGrubClasses == kNotCounted ? 0u : c_TotalGrubClasses;
        // The limit counts entries, not entries per class. With 4 classes and a single entry,
        // already in use for this class, a second toy of the class gets entry 1; with 4 entries in
        // the table it gets none.
        if (QOR_CHECK(c_ToyGrubData.size() < uClasses, "We are trying to create more grubs than there are classes"))
        {
            c_ToyGrubData.emplace_back();
            uEntry = static_cast<uint32_t>(c_ToyGrubData.size() - 1);
        }
    }
    if (!QOR_CHECK(uEntry != ~0u, "No Grubs were available"))
        return;
    // Taken only after emplace_back, which may move the entries and leave an earlier reference
    // dangling.
    PoserEntry& rEntry = c_ToyGrubData[uEntry];
    // A reused entry skips this and keeps its poser, which was initialised and added to the task
    // tree when it was made.
    if (!rEntry.Poser)
    {
        ToyGrubPoser* pNew = static_cast<ToyGrubPoser*>(ToyGrubPoser::c_class.CreateInstance());
        if (!QOR_CHECK(pNew != nullptr, "Didn't create the poser class"))
            return;
        rEntry.Poser = pNew;
        pNew->Initialise();
        if (TaskMan* pTaskMan = TaskMan::GetInstance())
            pTaskMan->AddChild(this, pNew);
    }
    // From here on GetPoser finds the poser, which PlacePoser below relies on.
    m_uGrubDataIndex = uEntry;
    ToyGrubPoser* pPoser = rEntry.Poser.Get();

    // The layers: the scene's own for a grub standing in it, the target
    // toy's for one hanging on a toy, the grubs' otherwise.
    const XString attachTo = GetAttachToName();
    const bool bScene = attachTo == "BACKGROUND" || attachTo == "FOREGROUND" || attachTo == "INTRO";
    const bool bNothing = attachTo.IsEmpty() || attachTo == "NOTHING";
    // Set first as the fallback: it stays when the toy hangs on nothing, or when the target toy is
    // missing or has no layers to offer.
    SetRenderLayerName(kGrubLayers);
    if (bScene)
        SetRenderLayerName(kSceneLayers);
    else if (!bNothing)
    {
        uint32_t uCursor = 0;
        ToyMan* pMan = ToyMan::GetInstance();
        ToyBase* pTarget = pMan ? pMan->FindNextToy(&uCursor, attachTo, false) : nullptr;
        if (QOR_CHECK(pTarget != nullptr, "There is no toy with that GID") && pTarget->IsType(kToyType_Positioned))
            SetRenderLayerName(static_cast<ToyPositioned*>(pTarget)->GetRenderLayerName());
    }

    // The layer name has to be settled by now, because a mesh made here is created with it.
    pPoser->CreateGrubMesh(grubClass, GetRenderLayerName());
    pPoser->SetVisibility(true);
    // Undoes the Suspend that ReleaseGrubData gave a reused poser.
    pPoser->Resume();
    rEntry.ClassName = grubClass;
    rEntry.InUse = 1;

    // Remembered so that Reattach and ReleaseGrubData detach only a grub that was really hung up.
    rEntry.Attached = PlacePoser() ? 1 : 0;
}

bool ToyGrub::PlacePoser()
{
    ToyGrubPoser* pPoser = GetPoser();
    const XString attachTo = GetAttachToName();
    // A toy that names no target stands free, which is reported as false just like a failed
    // attachment.
    if (!pPoser || attachTo.IsEmpty() || attachTo == "NOTHING")
        return false;
    const XString locator = GetLocatorName();
    const bool bLighting = m_UseLighting != 0;
    // Must come before the general scene test below, which also accepts "FOREGROUND" and would
    // send it to AttachToScene.
    if (attachTo == "FOREGROUND" && !InGame())
    {
        // The front end's foreground is the title screen's scene.
        const ToyLinks& links = ToyGetLinks();
        MeshView* pTitle = links.pfnGetSceneView ? links.pfnGetSceneView(false, "INTRO", locator) : nullptr;
        return pTitle && XSUCCEEDED(pPoser->AttachMeshTo(pTitle, locator, bLighting));
    }
    // Only "FOREGROUND" sets the last flag, and it gets here only during a match; "INTRO" and
    // "BACKGROUND" both pass false.
    if (attachTo == "BACKGROUND" || attachTo == "FOREGROUND" || attachTo == "INTRO")
        return XSUCCEEDED(pPoser->AttachToScene(locator, bLighting, attachTo == "FOREGROUND"));
    uint32_t uCursor = 0;
    ToyMan* pMan = ToyMan::GetInstance();
    ToyBase* pTarget = pMan ? pMan->FindNextToy(&uCursor, attachTo, false) : nullptr;
    // A missing manager, an unknown name and a toy that is not positioned all end as false, and
    // the grub stays unattached.
    return pTarget && pTarget->IsType(kToyType_Positioned) &&
           XSUCCEEDED(AttachToToy(static_cast<ToyPositioned*>(pTarget), locator));
}

void ToyGrub::Reattach()
{
    if (m_uGrubDataIndex >= c_ToyGrubData.size() || !GetPoser())
        return;
    PoserEntry& rEntry = c_ToyGrubData[m_uGrubDataIndex];
    // The old parent is let go before the new one is looked up. If placing then fails, the grub
    // stands free and Attached becomes 0.
    if (rEntry.Attached)
        GetPoser()->Detach();
    rEntry.Attached = PlacePoser() ? 1 : 0;
}

void ToyGrub::ReleaseGrubData(uint32_t uIndex)
{
    // Callers pass only an index they hold: ~0u would fail this check, which is why Hide and
    // Shutdown test for it first.
    if (!QOR_CHECK(uIndex < c_ToyGrubData.size(), "Index too high"))
        return;
    // The entry keeps its poser and class name; only the loan ends. That is how AssignPoser can
    // find it again for the next toy of the class.
    PoserEntry& rEntry = c_ToyGrubData[uIndex];
    if (ToyGrubPoser* pPoser = rEntry.Poser.Get())
    {
        if (rEntry.Attached)
        {
            pPoser->Detach();
            rEntry.Attached = 0;
        }
        // A poser lent to nobody must neither show nor run, so it is hidden and suspended until
        // AssignPoser reverses both.
        pPoser->SetVisibility(false);
        pPoser->Suspend();
    }
    rEntry.InUse = 0;
}

void ToyGrub::ReleaseAll()
{
    // Each poser is detached, hidden and suspended before clear() drops the table's pointers to
    // it.
    for (uint32_t u = 0; u < c_ToyGrubData.size(); ++u)
        ReleaseGrubData(u);
    c_ToyGrubData.clear();
    // The next manager counts the classes of its own data.
    c_TotalGrubClasses = kNotCounted;
}

// --- The uniform -------------------------------------------------------------------

void ToyGrub::UpdateUniform()
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!pPoser)
        return;
    // May be null. A "DEFAULT" slot then stays "DEFAULT" and is treated as bare further down.
    const UserTeamAppearance* pLook = ToyFindCurrentLook();
    const char* pszShort = nullptr;
    const XString grubClass = Text(m_GrubGid);
    // On failure a valid string replaces the pointer, so PutOnAttachment is not handed null.
    if (XFAILED(ResourceGroupMan::GetGrubClassShortName(grubClass, &pszShort)))
        pszShort = "";
    // The order must match the kGrubAttachment values, because the same index picks the id here,
    // the look's name in LookName and the poser's attachment.
    const uint32_t auGids[kGrubAttachment_Num] = {m_HeadGid, m_EyesGid, m_MouthGid, m_TrinketGid};
    for (uint32_t u = 0; u < kGrubAttachment_Num; ++u)
    {
        XString name;
        if (auGids[u] != ~0u)
        {
            name = Text(auGids[u]);
            if (name == "DEFAULT" && pLook)
                name = LookName(*pLook, u);
        }
        // Reached by an unset id, an empty name, and a "DEFAULT" that no look resolved. All three
        // mean the slot is worn bare.
        if (name.IsEmpty() || name == "DEFAULT")
        {
            // Either a name or a mesh is enough to call for removal; a slot with neither is left
            // alone.
            if (!pPoser->GetAttachmentName(u).IsEmpty() || pPoser->GetAttachment(u))
                pPoser->RemoveAttachment(u);
            continue;
        }
        pPoser->PutOnAttachment(name, pszShort, false);
    }
    // Attachments are made in the match's accessory layers: the toy's
    // grub draws them with its own camera.
    for (uint32_t u = 0; u < kGrubAttachment_Num; ++u)
        if (MeshView* pAttachment = pPoser->GetAttachment(u))
            pAttachment->ChangeLayers(GetRenderLayerName());
}

bool ToyGrub::IsUniformChanged()
{
    ToyGrubPoser* pPoser = GetPoser();
    const UserTeamAppearance* pLook = ToyFindCurrentLook();
    // With no poser or no look there is nothing to compare, so no change is reported.
    if (!pPoser || !pLook)
        return false;
    const uint32_t auGids[kGrubAttachment_Num] = {m_HeadGid, m_EyesGid, m_MouthGid, m_TrinketGid};
    // Only "DEFAULT" slots can go out of date, since the others are fixed by the toy's data. If
    // the head is "DEFAULT", the poser wears A and the look now names B, the answer is true at
    // once.
    for (uint32_t u = 0; u < kGrubAttachment_Num; ++u)
        if (auGids[u] != ~0u && Text(auGids[u]) == "DEFAULT" && !(pPoser->GetAttachmentName(u) == LookName(*pLook, u)))
            return true;
    return false;
}

// --- Attachments and placement --------------------------------------------------------

HRESULT ToyGrub::AttachToToy(ToyPositioned* pTarget, const char* pszLocator)
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!QOR_CHECK_TEXT(pPoser != nullptr, kNoGrub))
        return E_FAIL;
    if (!QOR_CHECK(pTarget && pTarget->IsType(kToyType_Positioned), "Attaching to a toy that you can't attach to"))
        return E_FAIL;
    // Here the grub is the one being hung up. In the three methods below it is the other way
    // round: the object is hung on the grub's own node.
    return pPoser->AttachToToy(pszLocator, m_UseLighting != 0, pTarget);
}

HRESULT ToyGrub::AttachInstance(MeshView* pInstance, const char* pszNode, bool bFlag)
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!QOR_CHECK_TEXT(pPoser != nullptr, kNoGrub) || !QOR_CHECK(pInstance != nullptr, "No mesh yet"))
        return E_FAIL;
    return pPoser->AttachInstance(pInstance, pszNode, bFlag);
}

HRESULT ToyGrub::AttachMesh(BaseMesh* pMesh, const char* pszLocator, bool bFlag)
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!QOR_CHECK_TEXT(pPoser != nullptr, kNoGrub) || !QOR_CHECK(pMesh != nullptr, "No mesh yet"))
        return E_FAIL;
    return pPoser->AttachMesh(pMesh, pszLocator, bFlag);
}

HRESULT ToyGrub::AttachParticle(BaseParticleEffect* pEffect, const char* pszLocator, bool bFlag)
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!QOR_CHECK_TEXT(pPoser != nullptr, kNoGrub) || !QOR_CHECK(pEffect != nullptr, "No mesh yet"))
        return E_FAIL;
    return pPoser->AttachParticle(pEffect, pszLocator, bFlag);
}

void ToyGrub::SetPosition(float x, float y, float z)
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!QOR_CHECK(pPoser != nullptr, "The grub has not been assigned"))
        return;
    // The base class is given the position read back from the poser, not the arguments. For a grub
    // without a parent placed at y = 2 with scale 1.5 and eye level 0.4, the base receives y = 2 +
    // 1.5 * 0.4 = 2.6.
    pPoser->SetPosition(x, y, z);
    XVector3f position;
    if (XSUCCEEDED(pPoser->GetPosition(&position)))
        ToyPositioned::SetPosition(position.x, position.y, position.z);
}

// --- Looks and messages -----------------------------------------------------------------

void ToyGrub::SendHandle(uint32_t uCode, int32_t nIndex)
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!pPoser)
        return;
    TrackableHandle handle;
    // An index of -1 sends the default handle, meaning no target. Any other negative index, or one
    // the manager cannot resolve, sends nothing, so the present target stays.
    if (nIndex != -1)
    {
        ToyMan* pMan = ToyMan::GetInstance();
        uint32_t uHandle = 0;
        if (!pMan || nIndex < 0 || XFAILED(pMan->GetToyHandle(static_cast<uint32_t>(nIndex), &uHandle)))
            return;
        handle = TrackableHandle(uHandle);
    }
    TrackableValue value;
    value.SetTrackableHandle(handle);
    pPoser->Poke(uCode, value, 0);
}

void ToyGrub::SendName(uint32_t uCode, const char* pszName)
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!pPoser)
        return;
    TrackableValue value;
    // The name travels as its id, so the message holds a plain number and no pointer to the
    // caller's text.
    value.SetUint32(Id(pszName));
    pPoser->Poke(uCode, value, 0);
}

HRESULT ToyGrub::AimAt(const char* pszId, HRESULT (ToyGrub::*pfnAt)(int32_t))
{
    // The outcomes differ: no name is an error, "NOTHING" clears the target through index -1, and
    // an unknown toy returns S_OK with the target unchanged.
    if (!pszId || !*pszId)
        return E_FAIL;
    if (std::strcmp(pszId, "NOTHING") == 0)
        return (this->*pfnAt)(-1);
    ToyMan* pMan = ToyMan::GetInstance();
    const int32_t nIndex = pMan ? pMan->FindToyIndex(pszId, 1) : -1;
    // A grub never looks at itself.
    if (nIndex < 0 || nIndex == GetTableIndex())
        return S_OK;
    // Calls LookAtToy or GestureAtToy through a member pointer. Both are virtual, so a derived
    // class's override is the one that runs.
    return (this->*pfnAt)(nIndex);
}

HRESULT ToyGrub::LookAt(const char* pszId)
{
    return AimAt(pszId, &ToyGrub::LookAtToy);
}

HRESULT ToyGrub::GestureAt(const char* pszId)
{
    return AimAt(pszId, &ToyGrub::GestureAtToy);
}

HRESULT ToyGrub::LookAtToy(int32_t nIndex)
{
    SendHandle(PropertyCode::Focu, nIndex);
    // S_OK even when there is no poser, because SendHandle reports nothing back.
    return S_OK;
}

HRESULT ToyGrub::GestureAtToy(int32_t nIndex)
{
    SendHandle(PropertyCode::Gest, nIndex);
    return S_OK;
}

void ToyGrub::PlayAnim(const char* pszAnim)
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!pPoser)
        return;
    if (!pszAnim || !*pszAnim || std::strcmp(pszAnim, "NOTHING") == 0)
    {
        // Electrocution is not an ordinary clip of the pose core, so the Stop message is not
        // relied on to end it.
        pPoser->StopElectrocution();
        TrackableValue value;
        value.SetFloat32(0.01f);
        pPoser->Poke(PropertyCode::Stop, value, 0);
        return;
    }
    if (std::strcmp(pszAnim, "Electrocuted") == 0)
    {
        // Only a request: the next UpdateToyPose starts it. IsIdle is false from this moment,
        // because a pending request already counts as busy.
        pPoser->RequestElectrocution();
        return;
    }
    SendName(PropertyCode::Anim, pszAnim);
}

void ToyGrub::PlayLoopingAnim(const char* pszAnim)
{
    if (ToyGrubPoser* pPoser = GetPoser())
        pPoser->PlayLoopingAnim(pszAnim);
}

void ToyGrub::PlayEmote(const char* pszEmote)
{
    // A missing name leaves the face as it is; going back to the plain face takes an explicit
    // "Normal", as in Hide.
    if (pszEmote && *pszEmote)
        SendName(PropertyCode::Emot, pszEmote);
}

HRESULT ToyGrub::SetVisibility(bool bVisible)
{
    ToyGrubPoser* pPoser = GetPoser();
    if (!pPoser)
        return E_FAIL;
    pPoser->SetVisibility(bVisible);
    return S_OK;
}

bool ToyGrub::IsIdle()
{
    const ToyGrubPoser* pPoser = GetPoser();
    // A toy without a grub counts as idle, so nothing waits for a clip that can never end.
    return !pPoser || !pPoser->IsBusy();
}

HRESULT ToyGrub::CustomCommand(const char* pszCommand, const char*)
{
    // Unknown commands are ignored and still return S_OK.
    if (!pszCommand || std::strcmp(pszCommand, "UpdateLook") != 0)
        return S_OK;
    // Compared first so that a look that has not changed does not dress the grub all over again.
    if (IsUniformChanged())
        UpdateUniform();
    return S_OK;
}
