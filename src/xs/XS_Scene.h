// Where the cameras, lights and proxies of scene graphs are.
//
// XScene keeps, for each camera, light and proxy, the chain of transform
// cores from its graph's root down to it, and computes its world matrix
// from that chain on request, without walking the graph again. The
// gather-scene action fills it by walking a graph; the update action brings
// one transform's matrix up to date and nothing else.
//
//     XScene* pScene = XScene::Create();
//     XGatherSceneAction* pGather = XGatherSceneAction::Create();
//     pGather->SetScene(pScene);
//     pGather->Apply(pRoot);                  // entries keyed by pRoot
//     const XMatrix43f* pWorld = nullptr;
//     pScene->GetLightMatrix(pLight, reinterpret_cast<uintptr_t>(pRoot), &pWorld);
//
// Entries are keyed by (graph id, item); the graph id identifies the graph
// an item was gathered from (the gather-scene action uses its root). The
// scene holds references to items and path cores.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "xbase/QorObject.h"
#include "xctr/XAction.h"
#include "xmath/XMatrix.h"

class XMatrix;
class XUpdateAction;

inline constexpr GUID CLSID_XScene = {0xE0842F1F, 0x1E3E, 0x42DE, {0xA3, 0x08, 0x67, 0x69, 0x50, 0x67, 0x2F, 0xB2}};
inline constexpr GUID IID_IXScene = {0x7A13C6E2, 0x95F0, 0x4B8D, {0xB6, 0x2C, 0x0E, 0x41, 0xD7, 0x88, 0x35, 0x6A}};
inline constexpr GUID CLSID_XUpdateAction = {0x4FA3D4D6, 0xE7C0, 0x4B40, {0xBF, 0xCB, 0xF2, 0x02, 0x2C, 0x51, 0x1B, 0x18}};
inline constexpr GUID IID_IXUpdateAction = {0x0B95E4A7, 0x3D62, 0x4C1F, {0x8E, 0x70, 0xA4, 0x1B, 0x5F, 0x29, 0xC3, 0xD6}};
inline constexpr GUID CLSID_XGatherSceneAction = {0x5257C76E, 0xE6E7, 0x42F0, {0xA1, 0x8D, 0xEF, 0xED, 0xDE, 0xEB, 0x3A, 0xDF}};
inline constexpr GUID IID_IXGatherSceneAction = {0xC4D2086B, 0x71AE, 0x4F39, {0x92, 0x5B, 0x3E, 0x80, 0x6D, 0x14, 0xFA, 0x27}};

class IXScene : public IXUnknown
{
public:
    // Each kind of item has the same five operations:
    // Add: inserts the entry, or replaces the path of the one present. The
    //   path is the transform cores from the root down (null for none).
    // Remove: that entry (E_FAIL when absent), or with a null item every
    //   entry of the graph.
    // GetCount, Get: the n-th entry in (graph id, item) order; an index at or
    //   past the count is reported and fails with E_INVALIDARG.
    // GetMatrix: the entry's world matrix, recomputed now (valid until the
    //   entry changes); absent: null and E_FAIL.
    virtual HRESULT AddCamera(XContainer* pItem, uintptr_t uGraph, XMatrix* const* ppPath, uint32_t nLength) = 0;
    virtual HRESULT RemoveCamera(XContainer* pItem, uintptr_t uGraph) = 0;
    virtual uint32_t GetCameraCount() = 0;
    virtual HRESULT GetCamera(uint32_t n, XContainer** ppItem, uintptr_t* puGraph) = 0;
    virtual HRESULT GetCameraMatrix(XContainer* pItem, uintptr_t uGraph, const XMatrix43f** ppMatrix) = 0;
    virtual HRESULT AddLight(XContainer* pItem, uintptr_t uGraph, XMatrix* const* ppPath, uint32_t nLength) = 0;
    virtual HRESULT RemoveLight(XContainer* pItem, uintptr_t uGraph) = 0;
    virtual uint32_t GetLightCount() = 0;
    virtual HRESULT GetLight(uint32_t n, XContainer** ppItem, uintptr_t* puGraph) = 0;
    virtual HRESULT GetLightMatrix(XContainer* pItem, uintptr_t uGraph, const XMatrix43f** ppMatrix) = 0;
    virtual HRESULT AddProxy(XContainer* pItem, uintptr_t uGraph, XMatrix* const* ppPath, uint32_t nLength) = 0;
    virtual HRESULT RemoveProxy(XContainer* pItem, uintptr_t uGraph) = 0;
    virtual uint32_t GetProxyCount() = 0;
    virtual HRESULT GetProxy(uint32_t n, XContainer** ppItem, uintptr_t* puGraph) = 0;
    virtual HRESULT GetProxyMatrix(XContainer* pItem, uintptr_t uGraph, const XMatrix43f** ppMatrix) = 0;
    // Empties all three lists.
    virtual HRESULT Clear() = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXScene, IID_IXScene);

class XScene : public QorObject<IXScene, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XScene)
    QOR_BEGIN_INTERFACE_MAP(XScene)
        QOR_INTERFACE_ENTRY(IXScene)
    QOR_END_INTERFACE_MAP()

public:
    XScene();
    ~XScene() override;
    XScene(const XScene&) = delete;
    XScene& operator=(const XScene&) = delete;

    // A new scene made through the central registry (one reference), or
    // null.
    static XScene* Create();

    HRESULT AddCamera(XContainer* pItem, uintptr_t uGraph, XMatrix* const* ppPath, uint32_t nLength) override;
    HRESULT RemoveCamera(XContainer* pItem, uintptr_t uGraph) override;
    uint32_t GetCameraCount() override;
    HRESULT GetCamera(uint32_t n, XContainer** ppItem, uintptr_t* puGraph) override;
    HRESULT GetCameraMatrix(XContainer* pItem, uintptr_t uGraph, const XMatrix43f** ppMatrix) override;
    HRESULT AddLight(XContainer* pItem, uintptr_t uGraph, XMatrix* const* ppPath, uint32_t nLength) override;
    HRESULT RemoveLight(XContainer* pItem, uintptr_t uGraph) override;
    uint32_t GetLightCount() override;
    HRESULT GetLight(uint32_t n, XContainer** ppItem, uintptr_t* puGraph) override;
    HRESULT GetLightMatrix(XContainer* pItem, uintptr_t uGraph, const XMatrix43f** ppMatrix) override;
    HRESULT AddProxy(XContainer* pItem, uintptr_t uGraph, XMatrix* const* ppPath, uint32_t nLength) override;
    HRESULT RemoveProxy(XContainer* pItem, uintptr_t uGraph) override;
    uint32_t GetProxyCount() override;
    HRESULT GetProxy(uint32_t n, XContainer** ppItem, uintptr_t* puGraph) override;
    HRESULT GetProxyMatrix(XContainer* pItem, uintptr_t uGraph, const XMatrix43f** ppMatrix) override;
    HRESULT Clear() override;

    // One entry: the item, the cores above it (root first), its world
    // matrix as last computed. Holds a reference to each.
    struct Entry
    {
        XContainer* pItem = nullptr;
        std::vector<XMatrix*> Path;
        XMatrix43f World{};
    };
    typedef std::pair<uintptr_t, XContainer*> Key;
    typedef std::map<Key, Entry> List;

private:
    HRESULT Add(List& list, XContainer* pItem, uintptr_t uGraph, XMatrix* const* ppPath, uint32_t nLength);
    HRESULT Remove(List& list, XContainer* pItem, uintptr_t uGraph);
    HRESULT Get(List& list, const char* pszCheck, uint32_t n, XContainer** ppItem, uintptr_t* puGraph);
    HRESULT GetMatrix(List& list, XContainer* pItem, uintptr_t uGraph, const XMatrix43f** ppMatrix);
    static void ReleaseEntry(Entry& entry);
    static void ClearList(List& list);

    List m_CameraList;
    List m_LightList;
    List m_ProxyList;
    XUpdateAction* m_pUpdateAction = nullptr;
};

// Applied to a transform, brings its matrix up to date (when its changed
// bit is set); applied to anything else, does nothing and visits nothing.
class IXUpdateAction : public IXAction
{
};
QOR_DECLARE_IID(IXUpdateAction, IID_IXUpdateAction);

class XUpdateAction : public QorActionImpl<IXUpdateAction>
{
    QOR_DECLARE_CLASS_KIND(XUpdateAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XUpdateAction)
        QOR_INTERFACE_ENTRY(IXUpdateAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static XUpdateAction* Create();
};

// Registers every camera, light and proxy a traversal reaches in a scene,
// each with the transform cores above it. Proxies directly under the root
// (no transform above) are not registered; shapes are not walked into.
class IXGatherSceneAction : public IXAction
{
public:
    virtual HRESULT SetScene(IXScene* pScene) = 0;
    virtual IXScene* GetScene() = 0;
};
QOR_DECLARE_IID(IXGatherSceneAction, IID_IXGatherSceneAction);

class XGatherSceneAction : public QorActionImpl<IXGatherSceneAction>
{
    QOR_DECLARE_CLASS_KIND(XGatherSceneAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XGatherSceneAction)
        QOR_INTERFACE_ENTRY(IXGatherSceneAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    ~XGatherSceneAction() override;
    static XGatherSceneAction* Create();

    // Empties the matrix path; the root becomes the graph id.
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT SetScene(IXScene* pScene) override;
    IXScene* GetScene() override { return m_pScene; }

    // The traversal's state, for the methods.
    IXScene* m_pScene = nullptr;
    uintptr_t m_uGraph = 0;
    std::vector<XMatrix*> m_MatrixPath;
};
