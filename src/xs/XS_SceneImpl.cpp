// The scene object, the update action and the gather-scene action.
#include "xs/XS_Scene.h"

#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xs/XCamera.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"

// Keeps world matrices of cameras, lights and proxies available without another walk of their
// graph. The gather action walks a graph with a stack of transform cores and hands the scene a
// copy of that stack for each item it meets; the scene stores it under the graph's root address
// and the item. When a matrix is asked for, the scene runs its update action on each stored core
// and multiplies the results together. Entries hold counted references as raw pointers, so each
// way of dropping an entry has to go through ReleaseEntry.
QOR_IMPLEMENT_CLASS(XScene, XScene, &CLSID_XScene, &g_XSUnit)
QOR_IMPLEMENT_ACTION(XUpdateAction, XAction, &CLSID_XUpdateAction, &g_XSUnit)
QOR_IMPLEMENT_ACTION(XGatherSceneAction, XAction, &CLSID_XGatherSceneAction, &g_XSUnit)

// ---------------------------------------------------------------------------
// Scene

XScene::XScene() : m_pUpdateAction(XUpdateAction::Create())
{
}

// The lists hold raw pointers, and destroying the maps wouldn't release them, so Clear has to run
// first.
XScene::~XScene()
{
    Clear();
    if (m_pUpdateAction)
        m_pUpdateAction->Release();
}

XScene* XScene::Create()
{
    return QorCreateHeld<XScene>();
}

// Gives back the references of one entry and leaves it empty, but still in its map. The callers
// erase it afterwards.
void XScene::ReleaseEntry(Entry& entry)
{
    for (XMatrix* pCore : entry.Path)
        pCore->Release();
    entry.Path.clear();
    if (entry.pItem)
        entry.pItem->Release();
    entry.pItem = nullptr;
}

void XScene::ClearList(List& list)
{
    for (auto& item : list)
        ReleaseEntry(item.second);
    list.clear();
}

// Handles both a new entry and a new path for an existing one. Null cores in ppPath are dropped,
// so the stored path can be shorter than nLength. The array is copied and may change or go away
// after the call.
HRESULT XScene::Add(List& list, XContainer* pItem, uintptr_t uGraph, XMatrix* const* ppPath, uint32_t nLength)
{
    if (!QOR_CHECK(pItem != nullptr, "pItem") || !QOR_CHECK(ppPath || nLength == 0, "ppPath || nLength == 0"))
        return E_POINTER;
    // The new path's references first: it may share cores with the old.
    std::vector<XMatrix*> path;
    path.reserve(nLength);
    for (uint32_t i = 0; i < nLength; ++i)
        if (ppPath[i])
        {
            ppPath[i]->AddRef();
            path.push_back(ppPath[i]);
        }
    // try_emplace leaves an entry that is already there untouched. The item's reference is taken
    // only on insertion, since an existing entry already holds one; taking it again would leak the
    // item.
    auto [it, bInserted] = list.try_emplace(Key(uGraph, pItem));
    Entry& entry = it->second;
    if (bInserted)
    {
        pItem->AddRef();
        entry.pItem = pItem;
    }
    // Only the old path is given back here. World keeps its last value until GetMatrix computes it
    // from the new path.
    for (XMatrix* pCore : entry.Path)
        pCore->Release();
    entry.Path = std::move(path);
    return S_OK;
}

HRESULT XScene::Remove(List& list, XContainer* pItem, uintptr_t uGraph)
{
    if (pItem)
    {
        auto it = list.find(Key(uGraph, pItem));
        if (it == list.end())
            return E_FAIL;
        ReleaseEntry(it->second);
        list.erase(it);
        return S_OK;
    }
    // Starts at the graph's lowest key, relying on null sorting before the item pointers, and
    // stops at the next graph id. With keys (1, a), (2, b), (2, c) and (3, d), removing graph 2
    // takes b and c and ends at d. A graph without entries still gives S_OK.
    for (auto it = list.lower_bound(Key(uGraph, nullptr)); it != list.end() && it->first.first == uGraph;)
    {
        ReleaseEntry(it->second);
        it = list.erase(it);
    }
    return S_OK;
}

HRESULT XScene::Get(List& list, const char* pszCheck, uint32_t n, XContainer** ppItem, uintptr_t* puGraph)
{
    // Both outputs are optional and are cleared before the check, so a failed call leaves null and
    // 0 behind.
    if (ppItem)
        *ppItem = nullptr;
    if (puGraph)
        *puGraph = 0;
    if (!QorCheck(n < list.size(), __FILE__, __LINE__, pszCheck))
        return E_INVALIDARG;
    auto it = list.begin();
    // The map has no random access: this steps n entries from the start, so reading a whole list
    // by index takes quadratic time.
    std::advance(it, n);
    // No reference is added for the caller; the pointer is the one the entry holds.
    if (ppItem)
        *ppItem = it->second.pItem;
    if (puGraph)
        *puGraph = it->first.first;
    return S_OK;
}

// Multiplies the stored path together on each call, so a transform changed since the gather is
// taken into account. A change in the graph's structure is not: the path stays as it was added. An
// empty path gives the identity.
HRESULT XScene::GetMatrix(List& list, XContainer* pItem, uintptr_t uGraph, const XMatrix43f** ppMatrix)
{
    if (!QOR_CHECK(ppMatrix != nullptr, "ppMatrix"))
        return E_POINTER;
    *ppMatrix = nullptr;
    auto it = list.find(Key(uGraph, pItem));
    if (it == list.end())
        return E_FAIL;
    Entry& entry = it->second;
    // Root first; each core nearer the item applies before those above it.
    XMatrix43f world = c_IdentityMatrix43f;
    bool bFirst = true;
    for (XMatrix* pCore : entry.Path)
    {
        // Must come before m_Matrix is read, or a transform with a pending change would contribute
        // its old matrix.
        if (m_pUpdateAction)
            m_pUpdateAction->Apply(pCore);
        if (bFirst)
            world = pCore->m_Matrix;
        else
        {
            XMatrix43f product;
            // For a path A, B, C, world is A, then Multiply(B, A), then Multiply(C, that result).
            // The separate product keeps world from being overwritten while it is still an input.
            XMatrix43f::Multiply(product, pCore->m_Matrix, world);
            world = product;
        }
        bFirst = false;
    }
    // The caller gets a pointer into the map's node. Adding or removing other entries doesn't move
    // it, but the next GetMatrix for this entry overwrites it in place.
    entry.World = world;
    *ppMatrix = &entry.World;
    return S_OK;
}

HRESULT XScene::Clear()
{
    ClearList(m_CameraList);
    ClearList(m_LightList);
    ClearList(m_ProxyList);
    return S_OK;
}

// Writes the public methods of one kind as calls to the shared helpers, so the kinds differ only
// in their list. Check is the text Get reports for a bad index.
#define XS_SCENE_LIST_OPERATIONS(Kind, List, Check)                                                           \
    HRESULT XScene::Add##Kind(XContainer* pItem, uintptr_t uGraph, XMatrix* const* ppPath, uint32_t nLength)  \
    {                                                                                                         \
        return Add(List, pItem, uGraph, ppPath, nLength);                                                     \
    }                                                                                                         \
    HRESULT XScene::Remove##Kind(XContainer* pItem, uintptr_t uGraph)                                         \
    {                                                                                                         \
        return Remove(List, pItem, uGraph);                                                                   \
    }                                                                                                         \
    uint32_t XScene::Get##Kind##Count()                                                                       \
    {                                                                                                         \
        return static_cast<uint32_t>(List.size());                                                            \
    }                                                                                                         \
    HRESULT XScene::Get##Kind(uint32_t n, XContainer** ppItem, uintptr_t* puGraph)                            \
    {                                                                                                         \
        return Get(List, Check, n, ppItem, puGraph);                                                          \
    }                                                                                                         \
    HRESULT XScene::Get##Kind##Matrix(XContainer* pItem, uintptr_t uGraph, const XMatrix43f** ppMatrix)       \
    {                                                                                                         \
        return GetMatrix(List, pItem, uGraph, ppMatrix);                                                      \
    }

XS_SCENE_LIST_OPERATIONS(Camera, m_CameraList, "n < m_CameraList.size()")
XS_SCENE_LIST_OPERATIONS(Light, m_LightList, "n < m_LightList.size()")
XS_SCENE_LIST_OPERATIONS(Proxy, m_ProxyList, "n < m_ProxyList.size()")

// ---------------------------------------------------------------------------
// Update action: binding XContainer replaces every inherited method except
// the transforms' sticky ones, whose rebuild then finds nothing to call.

XUpdateAction* XUpdateAction::Create()
{
    return QorCreateHeld<XUpdateAction>();
}

namespace
{
const XMethodBinding c_XUpdateActionMethods[] = {
    {&CLSID_XContainer, &DefaultActionMethod, 1, 0},
    {&XCore::c_clsid, &DefaultActionMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XUpdateAction, &CLSID_XUpdateAction, c_XUpdateActionMethods)

// ---------------------------------------------------------------------------
// Gather-scene action

XGatherSceneAction::~XGatherSceneAction()
{
    if (m_pScene)
        m_pScene->Release();
}

XGatherSceneAction* XGatherSceneAction::Create()
{
    return QorCreateHeld<XGatherSceneAction>();
}

// Since the id is the root's address, gathering the same root again replaces the paths of items
// still there. Entries of items no longer in the graph stay until they are removed.
HRESULT XGatherSceneAction::Begin(XContainer* pRoot)
{
    m_MatrixPath.clear();
    m_uGraph = reinterpret_cast<uintptr_t>(pRoot);
    return S_OK;
}

HRESULT XGatherSceneAction::SetScene(IXScene* pScene)
{
    // AddRef comes before Release so that setting the scene already held can't destroy it in
    // between. Null just lets go of the current one.
    if (pScene)
        pScene->AddRef();
    if (m_pScene)
        m_pScene->Release();
    m_pScene = pScene;
    return S_OK;
}

namespace
{
XGatherSceneAction* Gather(XActionBase* pAction)
{
    return static_cast<XGatherSceneAction*>(pAction);
}

// An empty path is passed as null with length 0, which XScene::Add accepts. The pointer leads into
// the live stack and is good only for the call it is passed to.
XMatrix* const* PathOf(const XGatherSceneAction* p)
{
    return p->m_MatrixPath.empty() ? nullptr : p->m_MatrixPath.data();
}

uint32_t PathLength(const XGatherSceneAction* p)
{
    return static_cast<uint32_t>(p->m_MatrixPath.size());
}

// Visits the group's children itself, because the core must be on the stack exactly while they are
// visited. With T1 above T2 and a light under T2, the light is added with {T1, T2}; once T2 is
// done the stack is back to {T1}. The pop also happens when the dispatch fails.
HRESULT GatherMatrixMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGatherSceneAction* p = Gather(pAction);
    XInteriorNode* pGroup = QorDynamicCast<XInteriorNode>(QorCurrentGroup(pAction));
    if (!pGroup)
        return S_OK;
    p->m_MatrixPath.push_back(static_cast<XMatrix*>(pCtr));
    HRESULT hr = QorDispatchChildren(pGroup, pAction);
    p->m_MatrixPath.pop_back();
    return hr;
}

// A camera with no transform above it is still added, with an empty path. The result of the add
// isn't passed on, so a failed one doesn't stop the walk.
HRESULT GatherCameraMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGatherSceneAction* p = Gather(pAction);
    if (p->m_pScene)
        p->m_pScene->AddCamera(pCtr, p->m_uGraph, PathOf(p), PathLength(p));
    return S_OK;
}

HRESULT GatherProxyMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGatherSceneAction* p = Gather(pAction);
    // The path test sets proxies apart from cameras and lights, which are added at any depth.
    if (p->m_pScene && !p->m_MatrixPath.empty())
        p->m_pScene->AddProxy(pCtr, p->m_uGraph, PathOf(p), PathLength(p));
    return S_OK;
}

HRESULT GatherLightMethod(XActionBase* pAction, XContainer* pCtr)
{
    XGatherSceneAction* p = Gather(pAction);
    if (p->m_pScene)
        p->m_pScene->AddLight(pCtr, p->m_uGraph, PathOf(p), PathLength(p));
    return S_OK;
}

// Only the XMatrix method pushes onto the path, so the rows for items can read it as it stands.
// XShape gets the default method, which keeps the walk out of shapes.
const XMethodBinding c_XGatherSceneActionMethods[] = {
    {&XMatrix::c_clsid, &GatherMatrixMethod, 1, 0},
    {&XSceneCamera::c_clsid, &GatherCameraMethod, 1, 0},
    {&XProxy::c_clsid, &GatherProxyMethod, 1, 0},
    {&XShape::c_clsid, &DefaultActionMethod, 1, 0},
    {&XLight::c_clsid, &GatherLightMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XGatherSceneAction, &CLSID_XGatherSceneAction, c_XGatherSceneActionMethods)
