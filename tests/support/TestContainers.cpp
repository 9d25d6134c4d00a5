/*
 * Defines two container classes, a node with fields of many kinds and a leaf derived from it, and
 * passes graphs of them through binary archives in memory. Static field records tie member offsets
 * to types, and the setup functions turn those records into descriptors. SaveGraph and LoadGraph
 * do the round trip, while SaveOlderGraph produces an archive that claims an earlier class
 * version. Graphs may hold cycles of counted references, so ReleaseGraph cuts the links before it
 * drops the root.
 */
#include "support/TestContainers.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>

#include "support/MemoryArchive.h"
#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/XBinaryObjectIn.h"
#include "xbase/XBinaryObjectOut.h"
#include "xbase/XReferenceBreaker.h"
#include "xctr/ContainerTypeInfo.h"
#include "xctr/XFieldDescriptor.h"
#include "xctr/XMathFieldDescriptor.h"
#include "xmath/XMathTypeInfo.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// PostLoad appends to both lists and nothing here empties them, so entries of an earlier load stay
// until the caller clears them.
std::vector<int32_t> g_PostLoadOrder;
std::vector<HRESULT> g_PostLoadReadResults;

namespace
{
using namespace XBase;

const char* const c_apszModes[] = {"kModeStatic", "kModeDynamic", "kModeIgnore", nullptr};
const XFieldElement c_ModeElement = {"TestMode", 0, c_apszModes};
const XFieldElement c_NodeElement = {"TestNode", 0, nullptr};

// The version must stay the first parameter, value before name, because FromVersion below reads
// pParams[0].pszValue.
const TypeAttributeParam c_From3[] = {{"3", "FromVersion"}, {nullptr, nullptr}};
const TypeAttribute c_SchemaFrom3[] = {{"Schema", c_From3}, {nullptr, nullptr}};
const TypeAttributeParam c_From2[] = {{"2", "FromVersion"}, {nullptr, nullptr}};
const TypeAttribute c_ObsoleteFrom2[] = {{"Obsolete", c_From2}, {nullptr, nullptr}};

constexpr uint32_t kStd = kFieldStandard;
const float c_fDefaultScale = 1.0f;

// Covers records without a setter or default value. Flags and Scale need one of those, so they are
// spelled out in full in the table.
#define NODE_FIELD(pszName, member, index, flags, type, element, attrs)                                           \
    {                                                                                                            \
        pszName, QorFieldPacked(offsetof(TestNode, member), index, (flags) | kStd), type, element, attrs, nullptr, \
            nullptr, nullptr                                                                                     \
    }

// Setting Flags through its setter marks the node (bit 0 of the internal
// flags), so tests can tell the setter ran.
HRESULT SetFlags(XContainer* pCtr, const void* pValue)
{
    TestNode* p = static_cast<TestNode*>(pCtr);
    p->m_uFlags = *static_cast<const uint32_t*>(pValue);
    // Only bit 0 is added; the other internal flags keep their values.
    p->SetInternalFlags(p->GetInternalFlags() | 0x01);
    return S_OK;
}

// TestNodeSetup picks these records by position, so the order here, the TestNode::k indices and
// the numbers in the setup must change together. Children, for instance, is record 10 and is
// passed on as c_NodeFields[10].
const XFieldRecord c_NodeFields[] = {
    NODE_FIELD("Name", m_strName, TestNode::kName, 0, &StringTypeInfo::c_instance, nullptr, nullptr),
    {"Flags", QorFieldPacked(offsetof(TestNode, m_uFlags), TestNode::kFlags, kStd), &Uint32TypeInfo::c_instance,
     nullptr, nullptr, nullptr, &SetFlags, nullptr},
    NODE_FIELD("Enabled", m_bEnabled, TestNode::kEnabled, 0, &BooleanTypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Mode", m_eMode, TestNode::kMode, 0, &EnumTypeInfo::c_instance, &c_ModeElement, nullptr),
    {"Scale", QorFieldPacked(offsetof(TestNode, m_fScale), TestNode::kScale, kStd), &Float32TypeInfo::c_instance,
     nullptr, nullptr, nullptr, nullptr, &c_fDefaultScale},
    NODE_FIELD("Big", m_nBig, TestNode::kBig, 0, &Int64TypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Position", m_vPosition, TestNode::kPosition, 0, &XMath::XVector3fTypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Colour", m_Colour, TestNode::kColour, 0, &XMath::XColor4ubTypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Transform", m_Transform, TestNode::kTransform, 0, &XMath::XMatrix4fTypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Parent", m_pParent, TestNode::kParent, 0, &XCtr::ContainerTypeInfo::c_instance, &c_NodeElement, nullptr),
    NODE_FIELD("Children", m_Children, TestNode::kChildren, kFieldMulti, &XCtr::ContainerTypeInfo::c_instance, &c_NodeElement, nullptr),
    NODE_FIELD("Weights", m_Weights, TestNode::kWeights, kFieldMulti, &Float32TypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Tags", m_Tags, TestNode::kTags, kFieldMulti, &StringTypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Bytes", m_Bytes, TestNode::kBytes, kFieldMulti, &Uint8TypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Points", m_Points, TestNode::kPoints, kFieldMulti, &XMath::XVector3fTypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Handle", m_pHandle, TestNode::kHandle, 0, &PointerTypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("Cache", m_uCache, TestNode::kCache, kFieldTransient, &Uint32TypeInfo::c_instance, nullptr, nullptr),
    NODE_FIELD("NewField", m_nNewField, TestNode::kNewField, 0, &Int32TypeInfo::c_instance, nullptr, c_SchemaFrom3),
    NODE_FIELD("OldField", m_nOldField, TestNode::kOldField, kFieldObsolete, &Int32TypeInfo::c_instance, nullptr, c_ObsoleteFrom2),
};
// Compares the count only; two records in swapped places would still compile.
static_assert(sizeof(c_NodeFields) / sizeof(c_NodeFields[0]) == TestNode::kFieldCount, "one record per field");

const XFieldRecord c_LeafFields[] = {
    {"Weight", QorFieldPacked(offsetof(TestLeaf, m_dWeight), TestLeaf::kWeight, kStd), &Float64TypeInfo::c_instance,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Other", QorFieldPacked(offsetof(TestLeaf, m_pOther), TestLeaf::kOther, kStd), &InterfaceTypeInfo::c_instance,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Priority", QorFieldPacked(offsetof(TestLeaf, m_nPriority), TestLeaf::kPriority, kStd),
     &Int32TypeInfo::c_instance, nullptr, nullptr, nullptr, nullptr, nullptr},
};

int32_t TestNodeSetup(QorClass* pClass)
{
    auto* p = static_cast<XContainerClass*>(pClass);
    // The descriptor has to suit its record: the XSF kinds take single values and the XMF kinds
    // take the records marked kFieldMulti, which are 10 to 14. The value type in the descriptor's
    // name must agree with the record's type info as well.
    XSFStringDescriptor::AddToClass(&c_NodeFields[0], p);
    XSFUint32Descriptor::AddToClass(&c_NodeFields[1], p);
    XSFBoolDescriptor::AddToClass(&c_NodeFields[2], p);
    XSFEnumDescriptor::AddToClass(&c_NodeFields[3], p);
    XSFFloat32Descriptor::AddToClass(&c_NodeFields[4], p);
    XSFInt64Descriptor::AddToClass(&c_NodeFields[5], p);
    XSFVector3fDescriptor::AddToClass(&c_NodeFields[6], p);
    XSFColor4ubDescriptor::AddToClass(&c_NodeFields[7], p);
    XSFMatrix4fDescriptor::AddToClass(&c_NodeFields[8], p);
    XSFCtrDescriptor::AddToClass(&c_NodeFields[9], p);
    XMFCtrDescriptor::AddToClass(&c_NodeFields[10], p);
    XMFFloat32Descriptor::AddToClass(&c_NodeFields[11], p);
    XMFStringDescriptor::AddToClass(&c_NodeFields[12], p);
    XMFUint8Descriptor::AddToClass(&c_NodeFields[13], p);
    XMFVector3fDescriptor::AddToClass(&c_NodeFields[14], p);
    XSFPointerDescriptor::AddToClass(&c_NodeFields[15], p);
    XSFUint32Descriptor::AddToClass(&c_NodeFields[16], p);
    XSFInt32Descriptor::AddToClass(&c_NodeFields[17], p);
    XSFInt32Descriptor::AddToClass(&c_NodeFields[18], p);
    // Comes last, once every descriptor has been added.
    return XContainerClass::FinishSetup(p);
}

int32_t TestLeafSetup(QorClass* pClass)
{
    auto* p = static_cast<XContainerClass*>(pClass);
    XSFFloat64Descriptor::AddToClass(&c_LeafFields[0], p);
    XSFInterfaceDescriptor::AddToClass(&c_LeafFields[1], p);
    XSFInt32Descriptor::AddToClass(&c_LeafFields[2], p);
    return XContainerClass::FinishSetup(p);
}

HRESULT PostLoad(void* pUserData, IXObjectInputStream* pStream)
{
    g_PostLoadOrder.push_back(static_cast<TestLeaf*>(pUserData)->m_nPriority);
    IXSerializable* p = nullptr;
    // Tries one more read from inside the callback just to record how the stream answers. The
    // callback returns S_OK either way, so a refused read does not turn into a failed callback.
    g_PostLoadReadResults.push_back(pStream->ReadObject(&p, "late"));
    return S_OK;
}

template <class T>
T* NewOf()
{
    IXUnknown* pUnk = T::c_class.CreateInstance();
    T* p = static_cast<T*>(static_cast<IXSerializable*>(pUnk));
    // This reference belongs to the caller, who gives it back with Release or ReleaseGraph.
    p->AddRef();
    return p;
}

bool IsContainer(IXSerializable* p)
{
    // Null and objects without a class count as no container. Callers rely on this before they
    // cast to XContainer.
    QorClass* pClass = p ? p->GetClass() : nullptr;
    return pClass && pClass->IsKindOf(&XContainer::c_class);
}

// Declared ahead because Collect and CollectTarget call each other.
void Collect(IXSerializable* p, std::set<IXSerializable*>& seen);

void CollectTarget(IXUnknown* pTarget, bool, void* pContext)
{
    IXSerializable* pSer = nullptr;
    if (pTarget && XSUCCEEDED(QorQueryInterface(pTarget, &pSer)))
    {
        // The set keeps plain pointers. The queried reference can be dropped straight away because
        // the graph's own link still holds the object.
        Collect(pSer, *static_cast<std::set<IXSerializable*>*>(pContext));
        pSer->Release();
    }
}

// Every object reachable from p: what a container's fields hold, the test
// classes' own references, and for other objects (archive data that is not a container, such as a graph
// set) what the container library's reference visitor reports.
void Collect(IXSerializable* p, std::set<IXSerializable*>& seen)
{
    // Inserting before descending is what ends the walk on a cycle: from a parent to its child and
    // back, the second insert of the parent fails and the call returns.
    if (!p || !seen.insert(p).second)
        return;
    if (!IsContainer(p))
    {
        // With no visitor installed, the object itself is still in the set but nothing behind it
        // is found.
        if (QorReferenceVisitor pfnVisitor = QorGetReferenceVisitor())
            pfnVisitor(p, &CollectTarget, &seen);
        return;
    }
    // Every reference the container's fields hold, so that cycles anywhere
    // in the graph are broken, not only those through the root.
    static_cast<XContainer*>(p)->VisitReferences(&CollectTarget, &seen);
    // A TestLeaf is also a TestNode, so for a leaf both this block and the next one run.
    if (auto* pNode = dynamic_cast<TestNode*>(static_cast<XContainer*>(p)))
    {
        Collect(pNode->m_pParent, seen);
        for (IXSerializable* pChild : pNode->GetArray<IXSerializable*>(TestNode::kChildren))
            Collect(pChild, seen);
    }
    if (auto* pLeaf = dynamic_cast<TestLeaf*>(static_cast<XContainer*>(p)))
        if (pLeaf->m_pOther)
            CollectTarget(pLeaf->m_pOther, false, &seen);
}
} // namespace

QOR_IMPLEMENT_CONTAINER(TestNode, XContainer, &CLSID_TestNode, nullptr, 3, &TestNodeSetup)
QOR_IMPLEMENT_CONTAINER(TestLeaf, TestNode, &CLSID_TestLeaf, nullptr, 1, &TestLeafSetup)

TestNode::~TestNode()
{
    // The node owns a reference to its parent, so whoever sets m_pParent must add one. Parent and
    // child then keep each other alive until the links are cleared.
    if (m_pParent)
        m_pParent->Release();
}

void TestNode::AddChild(XContainer* pChild)
{
    // Only the list changes. The child's m_pParent is left alone, so a test that wants the link
    // back sets it itself.
    QorMFAppendRef(this, static_cast<uint32_t>(offsetof(TestNode, m_Children)), pChild);
}

TestLeaf::~TestLeaf()
{
    if (m_pOther)
        m_pOther->Release();
}

HRESULT TestLeaf::Read(IXObjectInputStream* pStream)
{
    HRESULT hr = XContainer::Read(pStream);
    // The priority holds the archived value only after the base read, so the test has to follow
    // it. A leaf with priority 0 registers no callback and never shows up in g_PostLoadOrder.
    if (XSUCCEEDED(hr) && m_nPriority != 0)
        pStream->AddPostLoadCallback(this, &PostLoad, m_nPriority);
    return hr;
}

XContainer* NewContainerOfClass(const GUID& clsid)
{
    IXSerializable* p = nullptr;
    if (XFAILED(QorGetRezur()->CreateInstance(clsid, IID_IXSerializable, reinterpret_cast<void**>(&p))) || !p)
        return nullptr;
    QorClass* pClass = p->GetClass();
    // The class is checked before the cast below. An object of another kind is released here, and
    // on success its reference passes to the caller.
    if (!pClass || !pClass->IsKindOf(&XContainer::c_class))
    {
        p->Release();
        return nullptr;
    }
    return static_cast<XContainer*>(p);
}

TestNode* NewTestNode()
{
    return NewOf<TestNode>();
}

TestLeaf* NewTestLeaf()
{
    return NewOf<TestLeaf>();
}

TestClassRegistration::TestClassRegistration()
{
    // NewContainerOfClass looks classes up by id, so an object of this type has to live while it
    // is asked for the test classes. The destructor takes out the same three.
    for (QorClass* p : {static_cast<QorClass*>(&XContainer::c_class), static_cast<QorClass*>(&TestNode::c_class),
                        static_cast<QorClass*>(&TestLeaf::c_class)})
        QorGetRezur()->RegisterClass(p);
}

TestClassRegistration::~TestClassRegistration()
{
    for (QorClass* p : {static_cast<QorClass*>(&XContainer::c_class), static_cast<QorClass*>(&TestNode::c_class),
                        static_cast<QorClass*>(&TestLeaf::c_class)})
        QorGetRezur()->UnregisterClass(p);
}

uint32_t LiveTestObjects()
{
    // Other containers or archive objects in a graph are not counted here.
    return TestNode::c_class.GetInstanceCount() + TestLeaf::c_class.GetInstanceCount();
}

std::vector<uint8_t> SaveGraph(IXSerializable* pRoot, HRESULT* phr)
{
    // Each save gets its own writer, so no state carries over from one archive to the next.
    QorPtr<IXObjectOutputStream> pWriter(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
    return SaveToMemory<std::vector<uint8_t>>(pWriter.Get(), pRoot, phr);
}

HRESULT LoadGraph(const std::vector<uint8_t>& bytes, IXSerializable** ppRoot)
{
    QorPtr<IXObjectInputStream> pReader(static_cast<IXObjectInputStream*>(XBinaryObjectIn::QorCreate()));
    return LoadFromMemory(pReader.Get(), bytes.data(), bytes.size(), ppRoot);
}

void BreakReferences(const std::vector<IXSerializable*>& roots, bool (*pfnKeep)(IXSerializable*))
{
    // The whole graph is gathered before any link is cut, since clearing one object would hide
    // those reachable only through it.
    std::set<IXSerializable*> seen;
    for (IXSerializable* pRoot : roots)
        Collect(pRoot, seen);
    // Clearing one object may drop the last link to another that is still to come in the loop, so
    // each is held until all are done.
    for (IXSerializable* p : seen)
        p->AddRef();
    for (IXSerializable* p : seen)
    {
        // A kept object retains its own links, but links to it from other objects are still
        // cleared. A null pfnKeep keeps nothing.
        if (pfnKeep && pfnKeep(p))
            continue;
        if (IsContainer(p))
            static_cast<XContainer*>(p)->ClearReferences();
        else if (QorReferenceBreaker pfnBreaker = QorGetReferenceBreaker())
            pfnBreaker(p);
    }
    // Objects held by nothing else are freed here. Take a root with counts from its caller and its
    // child, and a child counted by the root: 2 and 1. Holding makes them 3 and 2, clearing 2 and
    // 1, and this release 1 and 0, so the child goes and the root waits for its caller.
    for (IXSerializable* p : seen)
        p->Release();
}

void ReleaseGraph(IXSerializable* pRoot)
{
    if (!pRoot)
        return;
    BreakReferences({pRoot});
    pRoot->Release();
}

namespace
{
// Writes a container as if its declaring class were stored at an older
// version: fields of later versions are left out and fields obsolete since
// then are written. The writer takes the object's class from here, so the
// archive names the real class.
class OlderWriter : public QorObject<IXSerializable, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(OlderWriter)
    QOR_BEGIN_INTERFACE_MAP(OlderWriter)
        QOR_INTERFACE_ENTRY(IXSerializable)
    QOR_END_INTERFACE_MAP()

public:
    OlderWriter(XContainer* pTarget, QorClass* pDeclaring, uint32_t uVersion)
        : m_pTarget(pTarget), m_pDeclaring(pDeclaring), m_uVersion(uVersion)
    {
    }
    QorClass* GetClass() override { return m_pTarget->GetClass(); }
    HRESULT Read(IXObjectInputStream*) override { return E_NOTIMPL; }
    HRESULT Write(IXObjectOutputStream* s) override
    {
        // These items open a container's record, so their order and sizes must match what the
        // reader expects. User flags and DxFieldCount go out as 0 whatever the target holds.
        s->WriteChunk("CTNR", 4, "Tag");
        s->WriteUint8(m_pTarget->GetInternalFlags(), "InternalFlags", false);
        s->WriteUint8(0, "UserFlags", true);
        s->WriteUint8(0, "DxFieldCount", true);
        // Goes from the most derived class up to its bases, so a leaf's own fields come before the
        // node's. Only the declaring class is treated as older; the others use their real version.
        for (QorClass* p = m_pTarget->GetClass(); p && !p->IsRoot(); p = p->GetParent())
        {
            uint32_t uVersion = p == m_pDeclaring ? m_uVersion : p->GetVersion();
            for (XFieldDescriptor* pFD : static_cast<XContainerClass*>(p)->GetOwnDescriptors())
            {
                if (pFD->GetFlags() & kFieldTransient)
                    continue;
                if (pFD->GetFlags() & kFieldObsolete)
                {
                    // For TestNode at version 1, OldField is written (1 < 2) and NewField is left
                    // out (1 < 3). At version 2 neither is written, and at version 3 only NewField
                    // is.
                    if (uVersion < FromVersion(pFD, "Obsolete"))
                        pFD->Write(s, m_pTarget);
                    continue;
                }
                if (uVersion < FromVersion(pFD, "Schema"))
                    continue;
                pFD->Write(s, m_pTarget);
            }
        }
        return S_OK;
    }

    static uint32_t FromVersion(XFieldDescriptor* pFD, const char* pszAttribute)
    {
        const TypeAttribute* p = pFD->FindAttribute(pszAttribute);
        // A missing attribute counts as 0, and no version is below 0. A field without Schema is
        // therefore written at each version, while an obsolete one without its attribute is not.
        return p ? static_cast<uint32_t>(std::atoi(p->pParams[0].pszValue)) : 0;
    }

private:
    // No reference is taken, so the target must outlive the save.
    XContainer* m_pTarget;
    QorClass* m_pDeclaring;
    uint32_t m_uVersion;
};
} // namespace

std::vector<uint8_t> SaveOlderGraph(XContainer* pCtr, QorClass* pDeclaring, uint32_t uVersion)
{
    // Stands in for the root alone. Objects the root refers to are not wrapped and write
    // themselves as usual.
    OlderWriter* pWriter = new OlderWriter(pCtr, pDeclaring, uVersion);
    pWriter->AddRef();
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pWriter, &hr);
    pWriter->Release();
    // The reads below index straight into the header, so it must be there in full.
    if (XFAILED(hr) || bytes.size() < QorArchive::kHeaderSize)
        return {};
    uint32_t nTypes = 0;
    // The type count sits at byte 24 of the header. The loop also checks each entry against the
    // size of the buffer, so a count that is too large cannot lead past the end.
    std::memcpy(&nTypes, &bytes[24], 4);
    bool bFound = false;
    for (uint32_t i = 0; i < nTypes && QorArchive::kHeaderSize + (i + 1) * QorArchive::kTypeEntrySize <= bytes.size(); ++i)
    {
        size_t nEntry = QorArchive::kHeaderSize + i * QorArchive::kTypeEntrySize;
        // Each entry holds the class name at byte 32 and the version at byte 4. The writer
        // reported the real class, so the version has to be overwritten for the archive to agree
        // with the fields that were left out or added.
        if (std::strncmp(reinterpret_cast<const char*>(&bytes[nEntry + 32]), pDeclaring->GetClassName(), 32) == 0)
        {
            std::memcpy(&bytes[nEntry + 4], &uVersion, 4);
            bFound = true;
        }
    }
    // Comes back empty when the declaring class is not in the type table, so a caller never gets
    // an archive whose version was left unchanged.
    return bFound ? bytes : std::vector<uint8_t>();
}
