// The six landscape scene-node classes: created by their GUIDs with their
// parents and fields, registered in the unit's order, written and read back
// equal, and released without leaving an instance behind.
#include "grubs/Landscape3D/XLandscape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineStart.h"
#include "support/TestContainers.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xctr/XFieldDescriptor.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"

namespace xlandscape_test
{
// The engine must run before any class can be created by GUID, so it starts ahead of the first
// test and shuts down after the last.
class Environment : public ::testing::Environment
{
public:
    void SetUp() override { QorStartEngineOnce(); }
    void TearDown() override { QorEngineShutdown(); }
};
// Registered while the program's globals are initialised, before the tests run. GoogleTest owns
// the object and deletes it, so nothing here may.
const ::testing::Environment* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// The expected description of one field. The index continues the parent's numbering:
// XBitmapLandscape has 9 and 10, so the fields of its child XPCBitmapLandscape begin at 11.
struct FieldRow
{
    const char* pszName;
    uint32_t uIndex;
    bool bMulti;
    // Compared with the result of KindOf: the element class for a reference field, the value type
    // for a plain one.
    const char* pszType;
};

struct ClassRow
{
    const char* pszName;
    const char* pszGuid;
    const char* pszParent;
    std::vector<FieldRow> fields; // own fields, in field order
};

// The order of the rows matters: all but the last must match the unit's class list one for one,
// and the last is the class that list leaves out. A newly listed class therefore goes in before
// the last row, at its place in the list.
const std::vector<ClassRow>& Classes()
{
    static const std::vector<ClassRow> s_rows = {
        {"XBitmapLandscape",
         "{A70BE9AD-52DF-4DF2-9810-A5D1AF98681D}",
         "XShape",
         {{"Width", 9, false, "Uint32"}, {"Height", 10, false, "Uint32"}}},
        {"XPCBitmapLandscape",
         "{DF581461-C236-469C-B2FE-493B1E46043A}",
         "XBitmapLandscape",
         {{"GeometryChunks", 11, true, "XTriangleStripSet"},
          {"ImageChunks", 12, true, "XShader"},
          {"IndestructibleMap", 13, true, "Uint8"}}},
        {"X3DLandscape",
         "{733A4676-E87D-44E0-A95E-A250D004CB69}",
         "XShape",
         {{"FrontDepthMap", 9, true, "Uint16"}, {"BackDepthMap", 10, true, "Uint16"}}},
        {"XConsole3DLandscape", "{769CC251-24E3-4527-BAAE-CEB6D74262E1}", "X3DLandscape", {}},
        {"XPC3DLandscape", "{8C135278-3C4C-46BD-9322-FAAD26E8CBD1}", "X3DLandscape", {}},
        // Registered like the others, after the unit's list.
        {"XConsoleBitmapLandscape",
         "{C8FBFE3B-2388-4B8C-A947-AB150A1618CF}",
         "XBitmapLandscape",
         {{"GeometryChunks", 11, true, "XTriangleStripSet"}, {"ImageChunks", 12, true, "XShader"}}},
    };
    return s_rows;
}

// Returns a container on which the caller owns one reference, or null if nothing could be created.
// The casts check nothing at run time, so the GUID must name a container class.
XContainer* NewByGuid(const char* pszGuid)
{
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(QorGuidFromText(pszGuid));
    if (!pUnk)
        return nullptr;
    auto* pCtr = static_cast<XContainer*>(static_cast<IXSerializable*>(pUnk));
    // The new instance comes without a reference for the caller; this one is what the matching
    // Release gives back.
    pCtr->AddRef();
    return pCtr;
}

// Sums the instance counts of the classes registered with this unit. Strips and shaders belong to
// other units and are not counted. Tests take the sum first and compare with it at the end, so
// they do not depend on it being zero.
uint32_t LiveLandscapes()
{
    uint32_t n = 0;
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        if (p->pUnit == &g_XLandscapeUnit)
            n += p->pClass->GetInstanceCount();
    return n;
}

// The element class a reference field names, else the field's value type.
std::string KindOf(XFieldDescriptor* pFD)
{
    // For example, GeometryChunks names the element class XTriangleStripSet, while Width names
    // none and falls through to its value type, Uint32.
    const XFieldElement* pElement = pFD->GetRecord()->pElement;
    if (pElement && pElement->pszName)
        return pElement->pszName;
    return pFD->GetType()->GetRecord()->pszName;
}

TEST(XLandscapeClasses, EveryClassHasItsGuidParentFieldsAndPlaceInTheUnit)
{
    EXPECT_STREQ(g_XLandscapeUnit.pszName, "XLandscape");
    EXPECT_EQ(*g_XLandscapeUnit.pGuid, QorGuidFromText("{8B7C2206-C504-45EF-9201-2597427EE48D}"));
    std::vector<std::string> order;
    // The list ends with a null pointer. A missing list leaves the order empty, which the size
    // check below turns into a failure.
    for (const char* const* pp = g_XLandscapeUnit.m_ppszClassOrder; pp && *pp; ++pp)
        order.push_back(*pp);
    const std::vector<ClassRow>& rows = Classes();
    // One less than the rows, since the last row is not in the list. It has to stop the test on a
    // mismatch, because the loop uses the same index for both.
    ASSERT_EQ(order.size(), rows.size() - 1);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], rows[i].pszName) << i;

    // All six are registered with the unit: the unlisted console bitmap
    // class after the listed ones.
    uint32_t nRegistrars = 0;
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        nRegistrars += p->pUnit == &g_XLandscapeUnit ? 1u : 0u;
    EXPECT_EQ(nRegistrars, rows.size());

    for (const ClassRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        XContainer* pCtr = NewByGuid(row.pszGuid);
        ASSERT_NE(pCtr, nullptr);
        XContainerClass* pClass = pCtr->GetContainerClass();
        EXPECT_STREQ(pClass->GetClassName(), row.pszName);
        EXPECT_STREQ(pClass->GetParent()->GetClassName(), row.pszParent);
        EXPECT_EQ(pClass->GetClassUnit(), &g_XLandscapeUnit);
        // The count covers the class's own fields without the inherited ones, so it is 0 for
        // XConsole3DLandscape and XPC3DLandscape. A mismatch ends the test before the loop asks
        // for a descriptor that does not exist.
        ASSERT_EQ(pClass->GetFieldCount(), row.fields.size());
        for (size_t i = 0; i < row.fields.size(); ++i)
        {
            // Own descriptors are asked for by position from 0, while GetIndex gives the number
            // that includes the inherited fields: position 0 of X3DLandscape has index 9.
            XFieldDescriptor* pFD = pClass->GetOwnDescriptor(static_cast<uint32_t>(i));
            EXPECT_STREQ(pFD->GetName(), row.fields[i].pszName);
            EXPECT_EQ(pFD->GetIndex(), row.fields[i].uIndex) << pFD->GetName();
            EXPECT_EQ(pFD->IsMField(), row.fields[i].bMulti) << pFD->GetName();
            EXPECT_EQ(KindOf(pFD), row.fields[i].pszType) << pFD->GetName();
        }
        pCtr->Release();
    }
}

TEST(XLandscapeClasses, ANewBitmapLandscapeWritesItsDefaultsAndReadsBackEqual)
{
    // Taken before anything is created, so the last check shows that the original and the copy are
    // both gone.
    const uint32_t nLive = LiveLandscapes();
    auto* pLand = QorDynamicCast<XPCBitmapLandscape>(NewByGuid("{DF581461-C236-469C-B2FE-493B1E46043A}"));
    ASSERT_NE(pLand, nullptr);
    EXPECT_EQ(pLand->GetWidth(), 0u);
    EXPECT_EQ(pLand->GetHeight(), 0u);
    // Starts at 1 so that the first 0 must have been written by the call.
    uint32_t n = 1;
    QorMFGetData<XContainer*>(pLand, &XPCBitmapLandscape::m_GeometryChunks, &n);
    EXPECT_EQ(n, 0u);
    QorMFGetData<XContainer*>(pLand, &XPCBitmapLandscape::m_ImageChunks, &n);
    EXPECT_EQ(n, 0u);
    QorMFGetData<uint8_t>(pLand, &XPCBitmapLandscape::m_IndestructibleMap, &n);
    EXPECT_EQ(n, 0u);

    // Starts as a failure, so S_OK can only come from SaveGraph.
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pLand, &hr);
    ASSERT_EQ(hr, S_OK);
    IXSerializable* pRoot = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pRoot), S_OK);
    auto* pRead = QorDynamicCast<XPCBitmapLandscape>(static_cast<XContainer*>(pRoot));
    ASSERT_NE(pRead, nullptr);
    // Comparing all fields at once works here because both reference fields are empty; references
    // are compared by identity and would differ in a copy.
    EXPECT_TRUE(pRead->FieldsEqual(pLand));
    ReleaseGraph(pRoot);
    pLand->Release();
    EXPECT_EQ(LiveLandscapes(), nLive);
}

// Filled fields of both families survive an archive, strips and shaders
// included; releasing the graph leaves no instance.
TEST(XLandscapeClasses, FilledLandscapesRoundTripAndCreateReleaseKeepsTheCounts)
{
    const uint32_t nLive = LiveLandscapes();
    auto* pBitmap = QorCreateInstance<XPCBitmapLandscape>();
    // As in NewByGuid, the new instance needs a reference of the test's own, released at the end.
    pBitmap->AddRef();
    pBitmap->SetWidth(640);
    pBitmap->SetHeight(480);
    auto* pStrip = QorCreateInstance<XTriangleStripSet>();
    pStrip->AddRef();
    QorMFAppendRef(pBitmap, &XPCBitmapLandscape::m_GeometryChunks, pStrip);
    // From here the field's reference alone keeps the strip alive, so pStrip stays valid only as
    // long as pBitmap does; it is compared once more below.
    pStrip->Release();
    // Makes the field three elements long and returns them for writing. The values include 0 and
    // 255, the ends of the byte range.
    uint8_t* pMap = QorMFGetWritableData<uint8_t>(pBitmap, &XPCBitmapLandscape::m_IndestructibleMap, nullptr, 3);
    pMap[0] = 0;
    pMap[1] = 255;
    pMap[2] = 7;

    auto* pDepth = QorCreateInstance<XPC3DLandscape>();
    pDepth->AddRef();
    uint16_t* pFront = QorMFGetWritableData<uint16_t>(pDepth, &X3DLandscape::m_FrontDepthMap, nullptr, 2);
    pFront[0] = 1;
    // The largest 16-bit value, which would not survive being stored as a byte.
    pFront[1] = 65535;

    for (XContainer* pCtr : {static_cast<XContainer*>(pBitmap), static_cast<XContainer*>(pDepth)})
    {
        SCOPED_TRACE(pCtr->GetContainerClass()->GetClassName());
        HRESULT hr = E_FAIL;
        std::vector<uint8_t> bytes = SaveGraph(pCtr, &hr);
        ASSERT_EQ(hr, S_OK);
        IXSerializable* pRoot = nullptr;
        ASSERT_EQ(LoadGraph(bytes, &pRoot), S_OK);
        auto* pRead = static_cast<XContainer*>(pRoot);
        // The archive must restore the exact class, not just a parent; the static cast above would
        // not notice the difference.
        ASSERT_EQ(pRead->GetContainerClass(), pCtr->GetContainerClass());
        // The cast succeeds for the bitmap landscape only. The depth landscape holds no
        // references, so it takes the other branch and is compared as a whole.
        if (auto* pReadBitmap = QorDynamicCast<XPCBitmapLandscape>(pRead))
        {
            // References compare by identity: the strip read back is a new
            // one of the same class; the plain fields compare by value.
            uint32_t nChunks = 0;
            auto* ppRead =
                QorMFGetData<XContainer*>(pReadBitmap, &XPCBitmapLandscape::m_GeometryChunks, &nChunks);
            // Stops the test on a wrong count, since the next line reads the first element.
            ASSERT_EQ(nChunks, 1u);
            EXPECT_NE(QorDynamicCast<XTriangleStripSet>(ppRead[0]), nullptr);
            EXPECT_EQ(pReadBitmap->GetWidth(), 640u);
            EXPECT_EQ(pReadBitmap->GetHeight(), 480u);
            uint32_t nMap = 0;
            const uint8_t* pReadMap =
                QorMFGetData<uint8_t>(pReadBitmap, &XPCBitmapLandscape::m_IndestructibleMap, &nMap);
            ASSERT_EQ(nMap, 3u);
            EXPECT_EQ(std::vector<uint8_t>(pReadMap, pReadMap + 3), (std::vector<uint8_t>{0, 255, 7}));
        }
        else
            EXPECT_TRUE(pRead->FieldsEqual(pCtr));
        // Releases the copy and the strip that was created with it, before the next pass and the
        // count at the end.
        ReleaseGraph(pRoot);
    }
    uint32_t n = 0;
    auto* ppChunks = QorMFGetData<XContainer*>(pBitmap, &XPCBitmapLandscape::m_GeometryChunks, &n);
    ASSERT_EQ(n, 1u);
    // Saving and loading left the original alone: it still refers to the very strip that was
    // appended.
    EXPECT_EQ(ppChunks[0], pStrip);
    pBitmap->Release();
    pDepth->Release();
    // Two landscapes and their two copies were made since the count was taken, and all four must
    // be gone.
    EXPECT_EQ(LiveLandscapes(), nLive);

    // Each class on its own: one more while alive, back where it was after.
    for (const ClassRow& row : Classes())
    {
        SCOPED_TRACE(row.pszName);
        XContainer* pCtr = NewByGuid(row.pszGuid);
        ASSERT_NE(pCtr, nullptr);
        // Holds only if no other instance of this class is alive, so a leak from an earlier test
        // in the same process fails here too.
        EXPECT_EQ(pCtr->GetContainerClass()->GetInstanceCount(), 1u);
        // One more and not two: an instance counts for its own class only. If XPC3DLandscape also
        // counted for its parent X3DLandscape, which is in the same unit, the sum would rise by 2.
        EXPECT_EQ(LiveLandscapes(), nLive + 1);
        pCtr->Release();
        EXPECT_EQ(LiveLandscapes(), nLive);
    }
}
} // namespace xlandscape_test
