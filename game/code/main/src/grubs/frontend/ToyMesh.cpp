/*
 * Makes a mesh available to the mood machinery of ToyMoody: it builds or borrows the mesh, hangs
 * it on a scene or another toy, and turns play, stop and idle questions into calls on it. Show
 * settles the kind, and that choice steers the other methods: an own mesh is handled through
 * m_pMesh, a scene mesh through the function pointers of ToyGetLinks. RemakeMesh runs the build
 * path, from the look through the mapped file and the render layers to Attach. Snapshots carry
 * ids, handles and flags but not the mesh, so PostLoad brings the attachment back in line with the
 * loaded flag.
 */
#include "grubs/frontend/ToyMesh.h"

#include <cstring>

#include "grubs/Grubs/GrubPoserCore.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/frontend/ToyIds.h"
#include "grubs/frontend/ToyMan.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

QOR_IMPLEMENT_TASK_CLASS(ToyMesh, ToyMoody, XEntityClass, &CLSID_ToyMesh, &g_GameUnit)

namespace
{
// RemakeMesh picks among these three by what the toy is attached to: BACKGROUND takes the match
// layers during a match and the front-end ones otherwise, FOREGROUND takes its own in both cases,
// and INTRO takes the front-end ones.
constexpr const char* kFrontEndLayers = "Main:GuiBackground,ForegroundShadow:Shadow";
constexpr const char* kMatchLayers = "MainBack:Background,BackgroundShadow:Shadow";
constexpr const char* kForegroundLayers = "MainBack:BackgroundSnow,BackgroundShadow:Shadow";
constexpr const char* kLocalOnly = "Only valid for local meshes";
constexpr float kQuarterTurn = 1.5707964f;

// Mapped files go through the graphical resource manager, with its loading
// progress switched off: a toy's file is no loading screen's business.
class GrmLoader final : public GrubResourceLoader
{
public:
    HRESULT Load(const char* pszFolder, const char* pszName) override
    {
        IXGraphicalResourceManager* pGrm = QorGetGraphicalResourceManager();
        // The old callback is kept and put back after the load, whether it succeeded or not, so
        // other loads go on reporting progress. Without a manager the load is still tried and its
        // result returned.
        const XGrmProgressCallback pfnOld = pGrm ? pGrm->SetProgressCallback(nullptr) : nullptr;
        const HRESULT hRes = QorHelp::GrmLoadResource(pszFolder, pszName);
        if (pGrm)
            pGrm->SetProgressCallback(pfnOld);
        return hRes;
    }
};
GrmLoader g_DefaultLoader;
// Shared by the mesh toys and never null, because SetResourceLoader puts the default back in place
// of a null argument. Callers can therefore use it unchecked.
GrubResourceLoader* g_pLoader = &g_DefaultLoader;

bool IsSceneName(const XString& name)
{
    return name == "BACKGROUND" || name == "FOREGROUND" || name == "INTRO";
}

// Without a toy manager the answer is false, so the front-end choices apply.
bool InGame()
{
    const ToyMan* pMan = ToyMan::GetInstance();
    return pMan && pMan->IsInGame();
}
} // namespace

// The default loader is reported as null, so handing the returned value back in restores whatever
// was set before. Only the pointer is kept: the caller's loader has to outlive its use here. A
// release goes to the loader set at that moment, even if another one did the load.
GrubResourceLoader* ToyMesh::SetResourceLoader(GrubResourceLoader* pLoader)
{
    GrubResourceLoader* pOld = g_pLoader == &g_DefaultLoader ? nullptr : g_pLoader;
    g_pLoader = pLoader ? pLoader : &g_DefaultLoader;
    return pOld;
}

// The result points into the cached stable, so callers read it at once and do not store it. It is
// null when there is no current player or when the cache still has no stable for him after the
// reload.
const UserTeamAppearance* ToyFindCurrentLook()
{
    const uint32_t uPeep = ToyGetCurrentPeep();
    if (uPeep == kInvalidPeep)
        return nullptr;
    const UserDataToken token(uPeep, UserDataToken::kNone);
    // A signed-in player whose stable no screen has asked for yet has it
    // read from his save data, as the stable screens do.
    if (!UserDataCache::PeekByToken(token) && UserMan::GetGamer(uPeep))
        UserDataCache::ReloadPeep(uPeep);
    // Peeked a second time because the reload above may just have filled the cache.
    const UserStableData* pStable = UserDataCache::PeekByToken(token);
    return pStable ? &pStable->GetAppearance() : nullptr;
}

ToyMesh::ToyMesh()
{
    // Adds to the bits set by the base constructors instead of replacing them; IsType tests on
    // these bits come before the casts to derived toys.
    m_TypeMask |= kToyType_Mesh;
}

ToyMesh::~ToyMesh() = default;

BaseMesh* ToyMesh::GetMesh() const
{
    return m_pMesh.Get();
}

// --- Snapshots -------------------------------------------------------------------

uint32_t ToyMesh::SaveData(uint8_t* pDest)
{
    // The order and widths here have to match LoadData and kBlockSize. The block is 36 bytes:
    // seven 32-bit ids and handles, the 32-bit kind and four single-byte flags. A field added in
    // one place only would shift everything behind it, the base part included.
    ToySnapWriter w(pDest);
    // The attached flag as it is when the snapshot is taken.
    w(m_Attached);
    w(m_MeshResource);
    w(m_ResolvedResource);
    w(m_MappedResource);
    w(m_LayerName);
    w(m_MappedPath);
    w(m_UseLighting);
    w(m_AnimHandle);
    w(m_LoopHandle);
    w(m_Attached);
    w(m_Kind);
    w(m_DrawLast);
    // The base part follows directly after this block, and the sum of both sizes is returned so
    // that a caller can go on behind it.
    return w.Size() + ToyMoody::SaveData(w.Next());
}

uint32_t ToyMesh::LoadData(const uint8_t* pSource)
{
    // Reads in exactly the order SaveData writes. Only fields change here: no mesh is built, moved
    // or detached until PostLoad.
    ToySnapReader r(pSource);
    // The saved flag only repeats the attached flag; what PostLoad compares
    // with is the flag the live mesh had before the load (PreLoad).
    uint8_t uSavedAttached = 0;
    r(uSavedAttached);
    r(m_MeshResource);
    r(m_ResolvedResource);
    r(m_MappedResource);
    r(m_LayerName);
    r(m_MappedPath);
    r(m_UseLighting);
    r(m_AnimHandle);
    r(m_LoopHandle);
    r(m_Attached);
    r(m_Kind);
    r(m_DrawLast);
    return r.Size() + ToyMoody::LoadData(r.Next());
}

// Relies on PreLoad having run before LoadData, since that is where the live flag is remembered.
// With a live flag of 1 and a loaded one of 0 the mesh is detached; with 0 and 1 it is attached;
// equal flags leave it alone.
void ToyMesh::PostLoad()
{
    if (m_SavedAttached == m_Attached)
        return;
    // The mesh follows the flag the load brought back.
    if (m_Attached)
        Attach();
    else
        Detach();
}

// --- Reading and the look ----------------------------------------------------------

void ToyMesh::ReadMeshData(const ToyMeshData& data)
{
    // Texts become dictionary ids, with ~0u standing for none. The kind is not decided here but on
    // the first Show.
    m_MeshResource = Id(data.MeshResource);
    m_UseLighting = data.UseLighting ? 1 : 0;
    m_DrawLast = data.DrawLast ? 1 : 0;
    m_LayerName = Id(data.LayerName);
    m_MappedPath = Id(data.MappedPath);
    ReadMoodData(data);
}

// Decides once. A kind already settled, or brought back by a snapshot, stays even if the resource
// name is read anew. A name that is none of the three scene words, such as "FORT", gives an own
// mesh.
void ToyMesh::SettleKind()
{
    if (m_Kind != kKind_Unknown)
        return;
    const XString resource = Text(m_MeshResource);
    if (resource == "BACKGROUND")
        m_Kind = kKind_Background;
    else if (resource == "FOREGROUND")
        m_Kind = kKind_Foreground;
    else if (resource == "INTRO")
        m_Kind = kKind_Intro;
    else
        m_Kind = kKind_Own;
}

// A plain resource name is returned as it is, with an empty record path. A look keyword is looked
// up through the current player's team instead. On false the resource is left untouched and the
// record path is empty, so callers must test the result before using either.
bool ToyMesh::FindLook(XString* pResource, XString* pRecordPath) const
{
    const XString keyword = Text(m_MeshResource);
    const bool bGravestone = keyword == "GRAVESTONE", bFort = keyword == "FORT", bTrinket = keyword == "TRINKET";
    *pRecordPath = "";
    if (!bGravestone && !bFort && !bTrinket)
    {
        *pResource = keyword;
        return true;
    }
    const UserTeamAppearance* pLook = ToyFindCurrentLook();
    if (!pLook)
        return false;
    if (bGravestone)
    {
        GravestoneEntry entry{};
        if (XFAILED(ResourceGroupGravestone::GetEntryByName(pLook->m_GravestoneGID, &entry)) || !entry.Resource)
            return false;
        *pResource = entry.Resource;
        *pRecordPath = entry.MappedPath ? entry.MappedPath : "";
        return true;
    }
    // A fort counts as found only if its record names a front-end resource; a record without one
    // fails like a missing record.
    if (bFort)
    {
        FortEntry entry{};
        if (XFAILED(ResourceGroupForts::GetEntryByName(pLook->m_FortGID, &entry)) || !entry.FrontendResource)
            return false;
        *pResource = entry.FrontendResource;
        *pRecordPath = entry.MappedPath ? entry.MappedPath : "";
        return true;
    }
    // The trinket is looked up in its "SD" variant and the same suffix is added to the resource
    // name: a record naming "Hat" yields "HatSD".
    GrubAttachment attachment{};
    if (XFAILED(ResourceGroupGrubAttachments::GetAttachmentByName(pLook->m_TrinketAttachmentGID, "SD", &attachment)) ||
        !attachment.Resource)
        return false;
    *pResource = XString(attachment.Resource) + "SD";
    *pRecordPath = attachment.MappedPath ? attachment.MappedPath : "";
    return true;
}

void ToyMesh::ResolveLook()
{
    XString resource, recordPath;
    if (!FindLook(&resource, &recordPath))
    {
        // The player's choice cannot be read: what was shown stays named.
        ReleaseMappedResource();
        // m_ResolvedResource keeps its former name, so RemakeMesh can still build the mesh shown
        // before. If nothing was ever resolved it is ~0u and no mesh is made.
        return;
    }
    m_ResolvedResource = Id(resource);
    // The toy's own folder, else the one its look's record names: a
    // gravestone or fort of the front end lies in the file its record maps.
    const XString path = m_MappedPath != ~0u ? Text(m_MappedPath) : recordPath;
    // May load nothing: with neither a folder of its own nor one from the record, the path is
    // empty and the call only releases a file held for another name.
    LoadMappedResource(path, resource);
}

// Holds at most one mapped file per toy. Holding A and asked for B, it releases A first, even when
// B's path is empty and nothing is loaded after it. Asked for A again, it returns without a second
// load, which keeps loads and releases paired.
void ToyMesh::LoadMappedResource(const char* pszPath, const char* pszName)
{
    const uint32_t uName = Id(pszName);
    if (m_MappedResource != ~0u && m_MappedResource != uName)
        ReleaseMappedResource();
    if (!pszPath || !*pszPath || m_MappedResource == uName || uName == ~0u)
        return;
    const HRESULT hRes = g_pLoader->Load(pszPath, pszName);
    if (!QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)"))
        return;
    // Set only after a successful load, so a failed one leaves nothing to release later.
    m_MappedResource = uName;
}

// Harmless to call when nothing is held. The id is cleared even if the loader reports a failure,
// so the same file is not released twice.
void ToyMesh::ReleaseMappedResource()
{
    if (m_MappedResource == ~0u)
        return;
    const XString name = Text(m_MappedResource);
    QOR_CHECK(XSUCCEEDED(g_pLoader->Release(name)), "XSUCCEEDED(hRes)");
    m_MappedResource = ~0u;
}

// Compares what the look names now with what was last resolved. A look that cannot be read counts
// as out of date too, and so lets "UpdateLook" rebuild. Scene meshes have no look and are not
// affected.
bool ToyMesh::IsLookOutOfDate()
{
    if (m_Kind != kKind_Own)
        return false;
    XString resource, recordPath;
    if (!FindLook(&resource, &recordPath))
        return true;
    return !(resource == Text(m_ResolvedResource));
}

// --- The mesh --------------------------------------------------------------------

void ToyMesh::RemakeMesh()
{
    // Scene meshes belong to the scene, so there is nothing to rebuild for them.
    if (m_Kind != kKind_Own)
        return;
    // The old mesh's running and visible states are carried over to the new one. A first mesh has
    // no predecessor and starts running and visible.
    bool bRunning = true, bVisible = true;
    if (m_pMesh)
    {
        bRunning = !m_pMesh->IsSuspended();
        bVisible = m_pMesh->GetData().m_Visible != 0;
        // Taking down goes from the outside in: detach while m_pMesh still points to the mesh,
        // remove it from the task tree, drop the pointer, and only then release the file it was
        // made from.
        if (m_Attached)
            Detach();
        if (TaskMan* pTaskMan = TaskMan::GetInstance(); pTaskMan && m_pMesh->GetParent())
            pTaskMan->RemoveChild(this, m_pMesh.Get());
        m_pMesh = nullptr;
        ReleaseMappedResource();
    }
    // The handles referred to clips of the old mesh. Left in place, they would make IsIdle and the
    // play methods ask the new mesh about clips it did not start.
    m_AnimHandle = m_LoopHandle = -1;
    ResolveLook();
    if (m_ResolvedResource == ~0u)
        return;
    BaseMesh* pMesh = static_cast<BaseMesh*>(BaseMesh::c_class.CreateInstance());
    if (!pMesh)
        return;
    m_pMesh = pMesh;
    pMesh->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(this, pMesh);
    const XString resource = Text(m_MappedResource != ~0u ? m_MappedResource : m_ResolvedResource);
    pMesh->SetResourceName(resource);
    pMesh->SetScale(m_Scale.x, m_Scale.y, m_Scale.z);

    const bool bInGame = InGame();
    // A layer name already set wins, so a remake keeps the layers chosen the first time. Otherwise
    // the order is the toy's own LayerName, the scene it hangs on, then the layers of the toy it
    // hangs on.
    if (GetRenderLayerName()[0] == '\0')
    {
        const XString attachTo = GetAttachToName();
        if (m_LayerName != ~0u)
            SetRenderLayerName(Text(m_LayerName));
        else if (attachTo == "BACKGROUND")
            SetRenderLayerName(bInGame ? kMatchLayers : kFrontEndLayers);
        else if (attachTo == "FOREGROUND")
            SetRenderLayerName(kForegroundLayers);
        else if (attachTo == "INTRO")
            SetRenderLayerName(kFrontEndLayers);
        else if (!attachTo.IsEmpty() && !(attachTo == "NOTHING"))
        {
            uint32_t uCursor = 0;
            ToyMan* pMan = ToyMan::GetInstance();
            // The cursor starts at 0 and only the first match is used. The false argument admits
            // inactive toys as well, so the target need not be shown yet.
            ToyBase* pTarget = pMan ? pMan->FindNextToy(&uCursor, attachTo, false) : nullptr;
            if (QOR_CHECK(pTarget != nullptr, "There is no toy with that GID") && pTarget->IsType(kToyType_Positioned))
                SetRenderLayerName(static_cast<ToyPositioned*>(pTarget)->GetRenderLayerName());
        }
    }
    if (GetRenderLayerName()[0] == '\0')
    {
        pMesh->CreateInstance(kFrontEndLayers);
        SetRenderLayerName(bInGame ? kMatchLayers : kFrontEndLayers);
    }
    else
        pMesh->CreateInstance(GetRenderLayerName());

    Attach();
    // The states saved from the old mesh are applied last, once the new one is created and
    // attached.
    pMesh->SetVisible(bVisible);
    if (bRunning)
        pMesh->Resume();
    else
        pMesh->Suspend();
}

// The kinds without a scene word of their own also yield "BACKGROUND". The animation methods avoid
// that case by handling own meshes first and leaving on an unknown kind.
const char* ToyMesh::SceneName() const
{
    switch (m_Kind)
    {
    case kKind_Foreground:
        return "FOREGROUND";
    case kKind_Intro:
        return "INTRO";
    default:
        return "BACKGROUND";
    }
}

// A link that has not been set counts as no title scene.
bool ToyMesh::HasTitleScene() const
{
    const ToyLinks& links = ToyGetLinks();
    return links.pfnHasTitle && links.pfnHasTitle();
}

// pbInGame is written even when the answer is false. During a match an intro mesh counts as shown
// without a title scene; outside one it needs it.
bool ToyMesh::IsSceneShown(bool* pbInGame) const
{
    *pbInGame = InGame();
    return m_Kind != kKind_Unknown && (m_Kind != kKind_Intro || *pbInGame || HasTitleScene());
}

void ToyMesh::Attach()
{
    // Cleared first, so each early return below leaves the toy marked as not attached. The flag
    // goes back to 1 only on the paths that reach a scene or a positioned toy.
    m_Attached = 0;
    if (!m_pMesh)
        return;
    const XString attachTo = GetAttachToName();
    if (attachTo.IsEmpty() || attachTo == "NOTHING")
        return;
    XString locator = GetLocatorName();
    if (locator == "TRINKET")
    {
        // The trinket hangs where the player's trinket is worn.
        GrubAttachment attachment{};
        // If the look, its record or the record's locator is missing, the word "TRINKET" itself
        // stays as the locator name.
        const UserTeamAppearance* pLook = ToyFindCurrentLook();
        if (pLook &&
            XSUCCEEDED(
                ResourceGroupGrubAttachments::GetAttachmentByName(pLook->m_TrinketAttachmentGID, "SD", &attachment)) &&
            attachment.Locator && *attachment.Locator)
            locator = attachment.Locator;
    }
    const bool bInGame = InGame();
    if (IsSceneName(attachTo))
    {
        // Outside a match the intro scene exists only with the title scene, so there is nothing to
        // hang on yet.
        if (!bInGame && attachTo == "INTRO" && !HasTitleScene())
            return;
        const ToyLinks& links = ToyGetLinks();
        MeshView* pScene = links.pfnGetSceneView ? links.pfnGetSceneView(bInGame, attachTo, locator) : nullptr;
        // For a scene the flag follows the result: no view or a refused attachment leaves it at 0,
        // and Reattach or the next Show can try again.
        if (pScene && XSUCCEEDED(m_pMesh->AttachToMesh(pScene, locator, m_UseLighting != 0)))
            m_Attached = 1;
        return;
    }
    // Not a scene word, so the name is taken as another toy's GID. Inactive toys are found too,
    // and a toy without a position is passed over silently.
    uint32_t uCursor = 0;
    ToyMan* pMan = ToyMan::GetInstance();
    ToyBase* pTarget = pMan ? pMan->FindNextToy(&uCursor, attachTo, false) : nullptr;
    if (!QOR_CHECK(pTarget != nullptr, "There is no toy with that GID"))
        return;
    if (pTarget->IsType(kToyType_Positioned))
    {
        AttachToToy(static_cast<ToyPositioned*>(pTarget), locator);
        m_Attached = 1;
    }
}

// Lets go of the old place before looking the target up again, so the mesh is not attached twice.
// Without an own mesh it does nothing.
void ToyMesh::Reattach()
{
    if (m_Kind != kKind_Own || !m_pMesh)
        return;
    if (m_Attached)
        Detach();
    Attach();
}

// Clears the flag even when there is no mesh, so flag and mesh agree afterwards.
void ToyMesh::Detach()
{
    if (m_pMesh)
        m_pMesh->Detach();
    m_Attached = 0;
}

// --- Showing and hiding --------------------------------------------------------------

void ToyMesh::Show(bool bRestart)
{
    // A second Show on an active toy is ignored, which also means that bRestart has no effect
    // then.
    if (IsToyActive())
        return;
    SettleKind();
    if (m_Kind == kKind_Own)
    {
        // Only the first Show builds the mesh. The position is set after RemakeMesh because
        // SetPosition does nothing without a mesh. Later Shows reuse the hidden mesh and attach it
        // again, as Hide had detached it.
        if (!m_pMesh)
        {
            RemakeMesh();
            SetPosition(m_BasePosition.x, m_BasePosition.y, m_BasePosition.z);
        }
        else
        {
            Attach();
            m_pMesh->SetVisible(true);
            m_pMesh->Resume();
        }
        // The mesh entity keeps no draw order of its own: a draw-last toy
        // is drawn in its layers' order like any other.
    }
    ToyMoody::Show(bRestart);
}

void ToyMesh::Hide(bool bRelease)
{
    if (!IsToyActive())
        return;
    if (m_pMesh)
    {
        // A null name means stop in both play methods. They run before the mesh is hidden and
        // suspended, and they leave both handles at -1, so a later Show starts with no clip
        // counted as playing.
        PlayLoopingAnim(nullptr);
        PlayAnim(nullptr);
        m_pMesh->SetVisible(false);
        m_pMesh->Suspend();
        if (m_Attached)
            Detach();
    }
    ToyMoody::Hide(bRelease);
}

void ToyMesh::Shutdown()
{
    // Takes the place of ToyMoody::Shutdown, which is not called, so the speech banks have to be
    // unloaded here along with the mapped file.
    UnloadSpeechBanks();
    ReleaseMappedResource();
}

// --- Attachments -------------------------------------------------------------------

HRESULT ToyMesh::AttachParticle(BaseParticleEffect* pEffect, const char* pszLocator, bool)
{
    // Attaching to this toy needs a mesh of its own; the scene kinds and a toy not yet shown are
    // refused with E_FAIL. The same checks guard the other attach methods below.
    if (!QOR_CHECK_TEXT(m_Kind == kKind_Own, kLocalOnly))
        return E_FAIL;
    if (!QOR_CHECK(m_pMesh && m_pMesh->GetView(), "No mesh yet") || !QOR_CHECK(pEffect != nullptr, "No Particle yet"))
        return E_FAIL;
    pEffect->AttachToMeshInstance(m_pMesh->GetView(), pszLocator, kQuarterTurn);
    return S_OK;
}

HRESULT ToyMesh::AttachMesh(BaseMesh* pMesh, const char* pszLocator, bool bFlag)
{
    if (!QOR_CHECK_TEXT(m_Kind == kKind_Own, kLocalOnly))
        return E_FAIL;
    if (!QOR_CHECK(m_pMesh && pMesh, "No mesh yet"))
        return E_FAIL;
    return m_pMesh->AttachBaseMesh(pMesh, pszLocator, bFlag);
}

HRESULT ToyMesh::AttachInstance(MeshView* pInstance, const char* pszNode, bool bFlag)
{
    if (!QOR_CHECK_TEXT(m_Kind == kKind_Own, kLocalOnly))
        return E_FAIL;
    if (!QOR_CHECK(m_pMesh && pInstance, "No mesh yet"))
        return E_FAIL;
    return m_pMesh->AttachMesh(pInstance, pszNode, bFlag);
}

HRESULT ToyMesh::AttachToToy(ToyPositioned* pTarget, const char* pszLocator)
{
    if (!QOR_CHECK_TEXT(m_Kind == kKind_Own, kLocalOnly))
        return E_FAIL;
    if (!QOR_CHECK(m_pMesh != nullptr, "No mesh yet to attach"))
        return E_FAIL;
    if (!QOR_CHECK(pTarget && pTarget->IsType(kToyType_Positioned), "Attaching to a toy that you can't attach to"))
        return E_FAIL;
    // The roles turn round here: the target receives this toy's mesh through its own AttachMesh.
    // If the target is a mesh toy too, it must therefore have an own mesh already.
    return pTarget->AttachMesh(m_pMesh.Get(), pszLocator, m_UseLighting != 0);
}

// --- Placement and looks ------------------------------------------------------------

void ToyMesh::SetPosition(float x, float y, float z)
{
    if (!m_pMesh)
        return;
    // The mesh takes the given position, is updated, and is then asked for its world position,
    // which is what the base class gets. Reading it before the update could hand on the old place.
    m_pMesh->SetPosition(x, y, z);
    m_pMesh->UpdateInstancePosition();
    XVector3f world;
    m_pMesh->GetWorldPosition(&world);
    ToyPositioned::SetPosition(world.x, world.y, world.z);
}

// Called from ToyMoody::LogicalUpdate for movable toys. It moves nothing itself but copies the
// mesh's present world position to the base class, so the toy's position keeps up with the mesh.
void ToyMesh::UpdateMovement()
{
    if (!m_pMesh)
        return;
    XVector3f world;
    m_pMesh->GetWorldPosition(&world);
    ToyPositioned::SetPosition(world.x, world.y, world.z);
}

HRESULT ToyMesh::SetVisibility(bool bVisible)
{
    // A scene mesh cannot be hidden by a toy: the request is accepted and ignored, and IsVisible
    // answers true for it.
    if (m_Kind != kKind_Own)
        return S_OK;
    if (!m_pMesh)
        return E_FAIL;
    m_pMesh->SetVisible(bVisible);
    return S_OK;
}

bool ToyMesh::IsVisible()
{
    if (m_Kind != kKind_Own)
        return true;
    return m_pMesh && m_pMesh->GetData().m_Visible != 0;
}

HRESULT ToyMesh::CustomCommand(const char* pszCommand, const char*)
{
    if (!pszCommand)
        return E_FAIL;
    if (std::strcmp(pszCommand, "UpdateLook") == 0)
    {
        // Rebuilds only when needed and puts the mesh back at its base position, since RemakeMesh
        // sets none. S_OK is returned in either case.
        if (IsLookOutOfDate())
        {
            RemakeMesh();
            SetPosition(m_BasePosition.x, m_BasePosition.y, m_BasePosition.z);
        }
        return S_OK;
    }
    if (std::strcmp(pszCommand, "RESETANIMS") == 0)
    {
        if (m_Kind == kKind_Own && m_pMesh)
        {
            // Sets time and weight of every clip in the view to 0 before the mesh resets its own
            // animation state.
            if (MeshView* pView = m_pMesh->GetView())
                for (uint32_t u = 0, n = pView->GetAnimCount(); u < n; ++u)
                    pView->SetAnimPose(u, 0.0f, 0.0f);
            m_pMesh->ResetAnims();
        }
        return S_OK;
    }
    if (std::strcmp(pszCommand, "REMAKEMESH") == 0)
        RemakeMesh();
    return E_FAIL;
}

// --- Animations ----------------------------------------------------------------------

bool ToyMesh::IsIdle()
{
    // RunMood asks this when a toy waits without a wake time. An unknown kind, or an intro scene
    // not there yet, answers false and so holds the mood back until the mesh can be animated.
    if (m_Kind == kKind_Unknown)
        return false;
    const bool bInGame = InGame();
    if (m_Kind == kKind_Intro && !bInGame && !HasTitleScene())
        return false;
    // No single animation is under way. The looping handle is not consulted, so a running loop
    // does not keep a mood waiting.
    if (m_AnimHandle == -1)
        return true;
    switch (m_Kind)
    {
    case kKind_Own:
        return !m_pMesh || !m_pMesh->IsAnimRunning(m_AnimHandle);
    case kKind_Background:
    case kKind_Foreground:
    case kKind_Intro:
    {
        const ToyLinks& links = ToyGetLinks();
        // Without the link nobody could report the end of the clip, so it counts as done and the
        // mood goes on.
        return !links.pfnIsSceneClipDone || links.pfnIsSceneClipDone(bInGame, SceneName(), m_AnimHandle);
    }
    default:
        QOR_CHECK(false, "WHAT!!! How did it get here");
        return false;
    }
}

void ToyMesh::PlayAnim(const char* pszAnim)
{
    const bool bName = pszAnim && *pszAnim;
    if (m_Kind == kKind_Own)
    {
        if (!m_pMesh)
            return;
        // A clip still running is paused and stopped before its handle is dropped; afterwards no
        // one could address it any more.
        if (m_AnimHandle != -1 && m_pMesh->IsAnimRunning(m_AnimHandle))
        {
            m_pMesh->PauseAnim(m_AnimHandle);
            m_pMesh->StopAnim(m_AnimHandle, false);
        }
        m_AnimHandle = -1;
        if (!bName)
            return;
        // On failure the handle is -1, which IsIdle reads as nothing playing, so a misspelt clip
        // name does not block the mood.
        m_AnimHandle = m_pMesh->PlayAnim(pszAnim, 1.0f, false, false, 0.0f, BaseMesh::kAnimOnce, 1);
        if (m_AnimHandle != -1)
            m_pMesh->ResumeAnim(m_AnimHandle);
        return;
    }
    bool bInGame = false;
    if (!IsSceneShown(&bInGame))
        return;
    const ToyLinks& links = ToyGetLinks();
    // Scene clips follow the same order as own ones: stop by the old handle, forget it, then start
    // the new clip if there is a name.
    if (m_AnimHandle != -1 && links.pfnStopSceneClip)
        links.pfnStopSceneClip(bInGame, SceneName(), m_AnimHandle);
    m_AnimHandle = -1;
    if (bName && links.pfnPlaySceneClip)
        m_AnimHandle = links.pfnPlaySceneClip(bInGame, SceneName(), pszAnim, false);
}

void ToyMesh::SetAnimTimeWeight(const char* pszAnim, float fTime, float fWeight)
{
    if (!pszAnim || !*pszAnim)
        return;
    if (m_Kind == kKind_Own)
    {
        if (m_pMesh)
        {
            // Poses a clip directly at a time and weight without starting it, so neither stored
            // handle changes. An unknown clip name is ignored.
            const int32_t nClip = m_pMesh->FindAnim(pszAnim);
            if (nClip != -1)
                m_pMesh->SetPose(nClip, fTime, fWeight);
        }
        return;
    }
    bool bInGame = false;
    if (!IsSceneShown(&bInGame))
        return;
    const ToyLinks& links = ToyGetLinks();
    MeshView* pScene = links.pfnGetSceneView ? links.pfnGetSceneView(bInGame, SceneName(), "") : nullptr;
    uint32_t uClip = 0;
    if (pScene && pScene->FindAnim(pszAnim, &uClip))
        pScene->SetAnimPose(uClip, fTime, fWeight);
}

void ToyMesh::PlayLoopingAnim(const char* pszAnim)
{
    // Null, an empty name and "NONE" all mean stop.
    const bool bStop = !pszAnim || !*pszAnim || std::strcmp(pszAnim, "NONE") == 0;
    if (m_Kind == kKind_Own)
    {
        if (!m_pMesh)
            return;
        // Asking for the loop that is already playing changes nothing, so a mood may repeat the
        // step without the clip jumping back to its start. An own mesh's handle can be compared
        // with the clip index from FindAnim.
        if (!bStop && m_LoopHandle != -1 && m_pMesh->FindAnim(pszAnim) == m_LoopHandle &&
            m_pMesh->IsAnimPlaying(m_LoopHandle))
            return;
        if (m_LoopHandle != -1)
            m_pMesh->StopAnim(m_LoopHandle, false);
        m_LoopHandle = -1;
        if (bStop)
            return;
        m_LoopHandle = m_pMesh->PlayAnim(pszAnim, 1.0f, true, false, 0.0f, BaseMesh::kAnimLoop, 1);
        if (m_LoopHandle != -1)
            m_pMesh->ResumeAnim(m_LoopHandle);
        return;
    }
    bool bInGame = false;
    if (!IsSceneShown(&bInGame))
        return;
    // A scene handle cannot be matched to a clip index, so the name remembered at the last start
    // is compared instead.
    if (!bStop && m_LoopHandle != -1 && std::strcmp(Text(m_SceneLoopName), pszAnim) == 0)
        return;
    const ToyLinks& links = ToyGetLinks();
    if (m_LoopHandle != -1 && links.pfnStopSceneClip)
        links.pfnStopSceneClip(bInGame, SceneName(), m_LoopHandle);
    m_LoopHandle = -1;
    // Name and handle are cleared together and the name is set again only after a successful
    // start. A stale name would make the check above skip a loop that is not playing.
    m_SceneLoopName = ~0u;
    if (bStop || !links.pfnPlaySceneClip)
        return;
    m_LoopHandle = links.pfnPlaySceneClip(bInGame, SceneName(), pszAnim, true);
    if (m_LoopHandle != -1)
        m_SceneLoopName = Id(pszAnim);
}
