// A small container hierarchy with a field of every kind, shared by the
// container and archive tests, and helpers to save and load graphs.
//
// TestNode (version 3) declares, in order: Name, Flags, Enabled, Mode,
// Scale, Big, Position, Colour, Transform, Parent, Children, Weights, Tags,
// Bytes, Points, Handle, Cache (transient), NewField (stored from version
// 3), OldField (obsolete from version 2). TestLeaf (version 1) derives from
// it and adds Weight, Other (an interface) and Priority.
#pragma once

#include <vector>

#include "xbase/XString.h"
#include "xctr/XContainer.h"
#include "xctr/XMFDescriptor.h"
#include "xmath/XColor.h"
#include "xmath/XMatrix.h"
#include "xmath/XVector3.h"

inline constexpr GUID CLSID_TestNode = {0x6F1D0E57, 0x1B44, 0x4C47, {0x9E, 0x30, 0x52, 0x11, 0x7A, 0x0C, 0x3D, 0x91}};
inline constexpr GUID CLSID_TestLeaf = {0x0D8E2A71, 0x9C5B, 0x4E02, {0xA4, 0x6F, 0x13, 0x88, 0xB2, 0x57, 0xE0, 0x2C}};

class TestNode : public XContainer
{
    QOR_DECLARE_CLASS_KIND(TestNode, XContainerClass)
public:
    TestNode() = default;
    ~TestNode() override;

    XString m_strName;
    uint32_t m_uFlags = 0;
    bool m_bEnabled = false;
    uint32_t m_eMode = 0;
    float m_fScale = 0;
    int64_t m_nBig = 0;
    XVector3f m_vPosition = {};
    XColor4ub m_Colour = {};
    XMatrix4f m_Transform = {};
    XContainer* m_pParent = nullptr;
    QorMFMember m_Children{kArrayContainer};
    QorMFMember m_Weights{kArrayPlain};
    QorMFMember m_Tags{kArrayString};
    QorMFMember m_Bytes{kArrayPlain};
    QorMFMember m_Points{kArrayPlain};
    void* m_pHandle = nullptr;
    uint32_t m_uCache = 0;
    int32_t m_nNewField = 0;
    int32_t m_nOldField = 0;

    // Field positions in TestNode's flat list.
    enum Field
    {
        kName, kFlags, kEnabled, kMode, kScale, kBig, kPosition, kColour, kTransform, kParent, kChildren,
        kWeights, kTags, kBytes, kPoints, kHandle, kCache, kNewField, kOldField, kFieldCount
    };
    XFieldDescriptor* Field(uint32_t nPosition) { return GetContainerClass()->GetFieldList()[nPosition]; }

    void AddChild(XContainer* pChild);
    template <class T>
    void SetArray(uint32_t nField, const std::vector<T>& values)
    {
        auto* pFD = static_cast<XMFDescriptor*>(Field(nField));
        T* p = reinterpret_cast<T*>(pFD->GetElementsForWrite(this, static_cast<uint32_t>(values.size()), 0, nullptr));
        for (size_t i = 0; i < values.size(); ++i)
            p[i] = values[i];
    }
    template <class T>
    std::vector<T> GetArray(uint32_t nField)
    {
        uint32_t n = 0;
        const T* p = reinterpret_cast<const T*>(static_cast<XMFDescriptor*>(Field(nField))->GetElements(this, &n));
        return std::vector<T>(p, p + n);
    }
};

// Registers a post-load callback with its priority when that is not 0.
class TestLeaf : public TestNode
{
    QOR_DECLARE_CLASS_KIND(TestLeaf, XContainerClass)
public:
    ~TestLeaf() override;
    HRESULT Read(IXObjectInputStream* pStream) override;

    double m_dWeight = 0;
    IXUnknown* m_pOther = nullptr;
    int32_t m_nPriority = 0;

    enum LeafField
    {
        kWeight = TestNode::kFieldCount, kOther, kPriority
    };
};

// Post-load callbacks append their leaf's priority here; each also checks
// that reading a reference is refused while callbacks run.
extern std::vector<int32_t> g_PostLoadOrder;
extern std::vector<HRESULT> g_PostLoadReadResults;

// Created through the test classes, with the first reference held.
// A new container of the class registered under the GUID, with one
// reference; null when nothing is registered under it or it is not a
// container.
XContainer* NewContainerOfClass(const GUID& clsid);

TestNode* NewTestNode();
TestLeaf* NewTestLeaf();

// Registers XContainer, TestNode and TestLeaf with the registry for the
// fixture's lifetime.
class TestClassRegistration
{
public:
    TestClassRegistration();
    ~TestClassRegistration();
};

// Live instances of both test classes.
uint32_t LiveTestObjects();

// Saves the graph below pRoot; *phr receives the writer's result.
std::vector<uint8_t> SaveGraph(IXSerializable* pRoot, HRESULT* phr = nullptr);
// Loads an archive image; the root (one reference) goes to *ppRoot.
HRESULT LoadGraph(const std::vector<uint8_t>& bytes, IXSerializable** ppRoot);
// Binary archive bytes of a container written as if its class pDeclaring
// (the container's class or a base of it) were stored at uVersion: fields of
// later versions are left out, fields obsolete since then are written, and
// the archive's type table gives that version. Empty when writing failed.
std::vector<uint8_t> SaveOlderGraph(XContainer* pCtr, QorClass* pDeclaring, uint32_t uVersion);
// Breaks every reference among the containers reachable from pRoot (so
// cycles can go), then releases pRoot.
void ReleaseGraph(IXSerializable* pRoot);
// Breaks every reference held by the objects reachable from the roots,
// except the objects pfnKeep (when given) answers true for.
void BreakReferences(const std::vector<IXSerializable*>& roots, bool (*pfnKeep)(IXSerializable*) = nullptr);
