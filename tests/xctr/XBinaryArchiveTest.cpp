// Binary object archives: round trips of a graph with every field kind,
// byte-exact agreement with archives made from the format description by an
// independent script (tests/data/archive/make_archives.py), and refusal of
// truncated and corrupted input without crashes or leaks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/TestContainers.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xbase/Rezur.h"
#include "xbase/XBinaryObjectIn.h"
#include "xbase/XBinaryObjectOut.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XMemStorage.h"
#include "xbase/XTypeConverter.h"

namespace
{
std::vector<uint8_t> ReadDataFile(const char* pszName)
{
    std::ifstream file(std::string(QOR_TEST_DATA_DIR) + "/archive/" + pszName, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void PutU32(std::vector<uint8_t>& bytes, size_t nOffset, uint32_t u)
{
    std::memcpy(&bytes[nOffset], &u, 4);
}

// The graph the script's graph.qor describes.
TestNode* BuildGraph()
{
    TestNode* pRoot = NewTestNode();
    TestLeaf* pLeaf = NewTestLeaf();
    pRoot->m_strName = "root";
    pRoot->m_uFlags = 7;
    pRoot->m_bEnabled = true;
    pRoot->m_eMode = 2;
    pRoot->m_fScale = 1.5f;
    pRoot->m_nBig = -5000000000LL;
    pRoot->m_vPosition = {1, 2, 3};
    pRoot->m_Colour = {10, 20, 30, 40};
    float* pM = &pRoot->m_Transform.m11;
    for (int i = 0; i < 16; ++i)
        pM[i] = static_cast<float>(i);
    pRoot->AddChild(pLeaf);
    pRoot->AddChild(pLeaf);
    pRoot->SetArray<float>(TestNode::kWeights, {0.25f, 0.5f});
    pRoot->SetArray<XString>(TestNode::kTags, {XString("alpha"), XString("beta"), XString("alpha")});
    pRoot->SetArray<uint8_t>(TestNode::kBytes, {1, 2, 3});
    pRoot->SetArray<XVector3f>(TestNode::kPoints, {XVector3f{4, 5, 6}});
    pRoot->m_pHandle = pRoot; // never stored
    pRoot->m_uCache = 99;     // transient
    pRoot->m_nNewField = 11;
    pRoot->m_nOldField = 5; // obsolete: never written

    pLeaf->m_strName = "leaf";
    pLeaf->m_dWeight = 2.5;
    pRoot->AddRef();
    pLeaf->m_pParent = pRoot;
    pRoot->AddRef();
    pLeaf->m_pOther = static_cast<IXSerializable*>(pRoot);
    pLeaf->Release(); // the root's children hold it
    return pRoot;
}

TestNode* AsNode(IXSerializable* p)
{
    return p ? dynamic_cast<TestNode*>(static_cast<XContainer*>(p)) : nullptr;
}

// Checks what was loaded against BuildGraph's graph.
void ExpectGraph(IXSerializable* pLoaded)
{
    TestNode* pRoot = AsNode(pLoaded);
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetClass(), &TestNode::c_class);
    EXPECT_STREQ(pRoot->m_strName, "root");
    EXPECT_EQ(pRoot->m_uFlags, 7u);
    EXPECT_TRUE(pRoot->m_bEnabled);
    EXPECT_EQ(pRoot->m_eMode, 2u);
    EXPECT_EQ(pRoot->m_fScale, 1.5f);
    EXPECT_EQ(pRoot->m_nBig, -5000000000LL);
    EXPECT_EQ(pRoot->m_vPosition.z, 3.0f);
    EXPECT_EQ(pRoot->m_Colour.a, 40);
    EXPECT_EQ(pRoot->m_Transform.m44, 15.0f);
    EXPECT_EQ(pRoot->m_pParent, nullptr);
    EXPECT_EQ(pRoot->GetArray<float>(TestNode::kWeights), (std::vector<float>{0.25f, 0.5f}));
    std::vector<XString> tags = pRoot->GetArray<XString>(TestNode::kTags);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_STREQ(tags[0], "alpha");
    EXPECT_STREQ(tags[1], "beta");
    EXPECT_EQ(static_cast<const char*>(tags[0]), static_cast<const char*>(tags[2])); // one string, shared
    EXPECT_EQ(pRoot->GetArray<uint8_t>(TestNode::kBytes), (std::vector<uint8_t>{1, 2, 3}));
    std::vector<XVector3f> points = pRoot->GetArray<XVector3f>(TestNode::kPoints);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].y, 5.0f);
    EXPECT_EQ(pRoot->m_pHandle, nullptr);
    EXPECT_EQ(pRoot->m_uCache, 0u);
    EXPECT_EQ(pRoot->m_nNewField, 11);
    EXPECT_EQ(pRoot->m_nOldField, 0);

    std::vector<IXSerializable*> children = pRoot->GetArray<IXSerializable*>(TestNode::kChildren);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], children[1]); // one object, referenced twice
    auto* pLeaf = dynamic_cast<TestLeaf*>(static_cast<XContainer*>(children[0]));
    ASSERT_NE(pLeaf, nullptr);
    EXPECT_STREQ(pLeaf->m_strName, "leaf");
    EXPECT_EQ(pLeaf->m_dWeight, 2.5);
    EXPECT_EQ(pLeaf->m_pParent, static_cast<XContainer*>(pRoot)); // the cycle closes
    EXPECT_EQ(pLeaf->m_pOther, static_cast<IXUnknown*>(static_cast<IXSerializable*>(pRoot)));
}

class XBinaryArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_PostLoadOrder.clear();
        g_PostLoadReadResults.clear();
        m_nLiveBefore = LiveTestObjects();
    }
    void TearDown() override { EXPECT_EQ(LiveTestObjects(), m_nLiveBefore) << "objects leaked"; }

    TestClassRegistration m_Registration;
    uint32_t m_nLiveBefore = 0;
};
} // namespace

TEST_F(XBinaryArchiveTest, GraphWithEveryFieldKindRoundTrips)
{
    TestNode* pRoot = BuildGraph();
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pRoot, &hr);
    EXPECT_EQ(hr, S_OK);
    ReleaseGraph(pRoot);

    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pLoaded), S_OK);
    ExpectGraph(pLoaded);
    EXPECT_EQ(AsNode(pLoaded)->QorGetRefCount(), 3u); // caller, leaf's parent, leaf's interface

    // Saving what was loaded gives the same bytes.
    EXPECT_EQ(SaveGraph(pLoaded), bytes);
    ReleaseGraph(pLoaded);
}

TEST_F(XBinaryArchiveTest, WriterProducesTheDescribedBytes)
{
    std::vector<uint8_t> expected = ReadDataFile("graph.qor");
    ASSERT_FALSE(expected.empty());
    TestNode* pRoot = BuildGraph();
    EXPECT_EQ(SaveGraph(pRoot), expected);
    ReleaseGraph(pRoot);
}

TEST_F(XBinaryArchiveTest, ReaderBuildsTheDescribedGraph)
{
    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(ReadDataFile("graph.qor"), &pLoaded), S_OK);
    ExpectGraph(pLoaded);
    ReleaseGraph(pLoaded);
}

TEST_F(XBinaryArchiveTest, OlderClassVersionsSkipNewFieldsAndDropObsoleteOnes)
{
    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(ReadDataFile("old_version.qor"), &pLoaded), S_OK);
    TestNode* pNode = AsNode(pLoaded);
    ASSERT_NE(pNode, nullptr);
    EXPECT_STREQ(pNode->m_strName, "old");
    EXPECT_EQ(pNode->m_uFlags, 5u);
    EXPECT_EQ(pNode->m_fScale, 0.5f);
    EXPECT_EQ(pNode->GetArray<float>(TestNode::kWeights), (std::vector<float>{9.0f}));
    EXPECT_EQ(pNode->m_nNewField, 0); // newer than the stored class: default
    EXPECT_EQ(pNode->m_nOldField, 0); // read and dropped
    ReleaseGraph(pLoaded);
}

TEST_F(XBinaryArchiveTest, FirstFormatVersionHasNoGuidBlock)
{
    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(ReadDataFile("first_format.qor"), &pLoaded), S_OK);
    ASSERT_NE(AsNode(pLoaded), nullptr);
    EXPECT_STREQ(AsNode(pLoaded)->m_strName, "first");
    EXPECT_EQ(AsNode(pLoaded)->m_nNewField, 4);
    ReleaseGraph(pLoaded);
}

TEST_F(XBinaryArchiveTest, EveryTruncationIsRefused)
{
    std::vector<uint8_t> bytes = ReadDataFile("graph.qor");
    ASSERT_FALSE(bytes.empty());
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
        IXSerializable* pLoaded = nullptr;
        EXPECT_LT(LoadGraph(cut, &pLoaded), 0) << n << " bytes";
        EXPECT_EQ(pLoaded, nullptr);
        EXPECT_EQ(LiveTestObjects(), m_nLiveBefore) << n << " bytes";
    }
}

TEST_F(XBinaryArchiveTest, CorruptedArchivesAreRefused)
{
    const std::vector<uint8_t> good = ReadDataFile("graph.qor");
    ASSERT_FALSE(good.empty());
    // Offsets in graph.qor: header 0, types 64, GUID block 256, schema 272,
    // strings 288 (5 offsets from 300, data from 320), objects from 342.
    const size_t kObjects = 342;
    struct Case
    {
        const char* pszWhat;
        size_t nOffset;
        uint32_t uValue;
    } cases[] = {
        {"magic", 0, 0x4B524F51 ^ 1},
        {"newer format", 4, 0x02000001},
        {"type count beyond the input", 24, 0x10000000},
        {"object count beyond the input", 28, 0xFFFFFFFF},
        {"no objects", 28, 0},
        {"root id 0", 32, 0},
        {"root id beyond the objects", 32, 3},
        {"type tag", 64, 0x45505954 ^ 0x20},
        {"instance counts do not add up", 72, 2},
        {"GUID tag", 256, 0},
        {"GUID count beyond the input", 260, 0x40000000},
        {"schema tag", 272, 0},
        {"schema size beyond the input", 280, 0x7FFFFFFF},
        {"string tag", 288, 0},
        {"string count beyond the input", 292, 0x40000000},
        {"string data beyond the input", 296, 0x00100000},
        {"string offset outside the data", 304, 22},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = good;
        PutU32(bad, c.nOffset, c.uValue);
        IXSerializable* pLoaded = nullptr;
        EXPECT_LT(LoadGraph(bad, &pLoaded), 0) << c.pszWhat;
        EXPECT_EQ(pLoaded, nullptr) << c.pszWhat;
        EXPECT_EQ(LiveTestObjects(), m_nLiveBefore) << c.pszWhat;
    }
    // Object data: the leaf's first field after "CTNR" and three flag bytes
    // is its weight (8 bytes), then its interface reference.
    struct ByteCase
    {
        const char* pszWhat;
        size_t nOffset;
        std::vector<uint8_t> bytes;
    } byteCases[] = {
        {"string without its zero byte", kObjects - 1, {'x'}},
        {"container tag", kObjects, {'X'}},
        {"reference beyond the objects", kObjects + 15, {3}},
        {"varint longer than five bytes", kObjects + 15, {0x82, 0x80, 0x80, 0x80, 0x80, 0x00}},
    };
    for (const ByteCase& c : byteCases)
    {
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<ptrdiff_t>(c.nOffset));
        IXSerializable* pLoaded = nullptr;
        EXPECT_LT(LoadGraph(bad, &pLoaded), 0) << c.pszWhat;
        EXPECT_EQ(pLoaded, nullptr) << c.pszWhat;
        EXPECT_EQ(LiveTestObjects(), m_nLiveBefore) << c.pszWhat;
    }
}

TEST_F(XBinaryArchiveTest, ArrayCountsAreBoundedByTheInput)
{
    TestNode* pRoot = NewTestNode();
    pRoot->SetArray<XVector3f>(TestNode::kPoints, {XVector3f{1, 2, 3}});
    std::vector<uint8_t> bytes = SaveGraph(pRoot);
    ReleaseGraph(pRoot);
    // The count of Points is the byte before its 12 bytes of floats, 4 bytes
    // of pointer and 4 of NewField at the end: claim 2^28 - 1 points.
    std::vector<uint8_t> bad(bytes.begin(), bytes.end() - 21);
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0x7F})
        bad.push_back(b);
    bad.insert(bad.end(), bytes.end() - 20, bytes.end());
    IXSerializable* pLoaded = nullptr;
    EXPECT_LT(LoadGraph(bad, &pLoaded), 0);
    EXPECT_EQ(pLoaded, nullptr);
}

TEST_F(XBinaryArchiveTest, OnlyContainerClassesAreMadeFromArchiveData)
{
    // An archive naming the type converter, a registry singleton, instead of
    // the test node: the reader must not create it.
    std::vector<uint8_t> bad = ReadDataFile("old_version.qor");
    ASSERT_FALSE(bad.empty());
    QorGetRezur()->RegisterClass(&XTypeConverter::c_class);
    std::memcpy(&bad[64 + 16], &CLSID_XTypeConverter, 16);
    XTypeConverter* pBefore = XTypeConverter::c_pTheInstance;
    IXSerializable* pLoaded = nullptr;
    EXPECT_LT(LoadGraph(bad, &pLoaded), 0);
    EXPECT_EQ(pLoaded, nullptr);
    EXPECT_EQ(XTypeConverter::c_pTheInstance, pBefore);
}

TEST_F(XBinaryArchiveTest, PostLoadCallbacksRunByPriorityAfterTheObjectTableIsGone)
{
    TestNode* pRoot = NewTestNode();
    for (int32_t nPriority : {1, 5, 5, 3})
    {
        TestLeaf* pLeaf = NewTestLeaf();
        pLeaf->m_nPriority = nPriority;
        pLeaf->m_strName.Format("p%d-%zu", nPriority, g_PostLoadOrder.size());
        pRoot->AddChild(pLeaf);
        pLeaf->Release();
    }
    std::vector<uint8_t> bytes = SaveGraph(pRoot);
    ReleaseGraph(pRoot);

    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pLoaded), S_OK);
    EXPECT_EQ(g_PostLoadOrder, (std::vector<int32_t>{5, 5, 3, 1}));
    EXPECT_EQ(g_PostLoadReadResults, (std::vector<HRESULT>(4, E_FAIL)));
    ReleaseGraph(pLoaded);
}

namespace
{
// Accepts the first nLimit bytes, then fails every write.
class FailingStream : public XMemoryStream
{
public:
    explicit FailingStream(uint32_t nLimit) : m_nLimit(nLimit) {}
    HRESULT Write(const void* pBuffer, uint32_t nCount, uint32_t* pnWritten) override
    {
        if (m_nWritten + nCount > m_nLimit)
            return E_FAIL;
        m_nWritten += nCount;
        return XMemoryStream::Write(pBuffer, nCount, pnWritten);
    }

private:
    uint32_t m_nLimit;
    uint32_t m_nWritten = 0;
};
} // namespace

TEST_F(XBinaryArchiveTest, WriterReportsTheFirstStreamFailure)
{
    TestNode* pRoot = BuildGraph();
    for (uint32_t nLimit : {0u, 63u, 64u, 300u, 400u})
    {
        FailingStream* pStream = new FailingStream(nLimit);
        pStream->AddRef();
        auto* pWriter = static_cast<XBinaryObjectOut*>(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
        pWriter->AddRef();
        pWriter->SetStream(pStream);
        EXPECT_EQ(pWriter->SaveObject(pRoot, "Root"), E_FAIL) << nLimit;
        EXPECT_EQ(pWriter->GetState(), XBinaryObjectOut::kStateIdle);
        pWriter->Release();
        pStream->Release();
    }
    ReleaseGraph(pRoot);
}

TEST_F(XBinaryArchiveTest, ObjectFileLoaderReadsThroughTheBinaryReader)
{
    // The loader creates its reader by class GUID through the registry.
    QorClass* pDisplaced = QorGetRezur()->FindClass(&CLSID_XBinaryObjectIn);
    QorGetRezur()->RegisterClass(&XBinaryObjectIn::c_class);
    QorGetRezur()->RegisterClass(&XBufferedStream::c_class);
    std::vector<uint8_t> bytes = ReadDataFile("graph.qor");
    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(QorLoadObjectMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &pLoaded), S_OK);
    ExpectGraph(pLoaded);
    ReleaseGraph(pLoaded);

    bytes.resize(bytes.size() - 1);
    pLoaded = nullptr;
    EXPECT_LT(QorLoadObjectMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &pLoaded), 0);
    EXPECT_EQ(pLoaded, nullptr);
    if (pDisplaced)
        QorGetRezur()->RegisterClass(pDisplaced);
}

TEST_F(XBinaryArchiveTest, WriterKeepsStringIdsAcrossSaves)
{
    TestNode* pRoot = NewTestNode();
    pRoot->m_strName = "first";
    auto* pWriter = static_cast<XBinaryObjectOut*>(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
    pWriter->AddRef();
    for (const char* pszName : {"first", "second"})
    {
        pRoot->m_strName = pszName;
        XMemoryStream* pStream = XMemoryStream::CreateInstance();
        pStream->AddRef();
        pWriter->SetStream(pStream);
        EXPECT_EQ(pWriter->SaveObject(pRoot, "Root"), S_OK);
        pStream->Release();
    }
    // "", "first", "second": the second archive carries the first's string.
    EXPECT_EQ(pWriter->GetStringCount(), 3u);
    pWriter->Release();
    ReleaseGraph(pRoot);
}

TEST_F(XBinaryArchiveTest, InputsTheFuzzerFoundLoadOrFailCleanly)
{
    // Each once broke the reader; under the sanitizers any bad access or
    // leak fails this test.
    for (const char* pszName : {"regressions/postload_unreachable_leaf.qor"})
    {
        IXSerializable* pLoaded = nullptr;
        if (XSUCCEEDED(LoadGraph(ReadDataFile(pszName), &pLoaded)))
            ReleaseGraph(pLoaded);
        EXPECT_EQ(LiveTestObjects(), m_nLiveBefore) << pszName;
    }
}

TEST_F(XBinaryArchiveTest, ObjectsTheRootDoesNotReachGoWithTheLoad)
{
    // The root holds a plain node, two nodes that hold each other, a node
    // that holds itself in its children and a leaf that holds itself through
    // its interface field. With the header's root id pointed at each object
    // in turn, as a crafted archive may, the others are islands the root
    // does not reach, cycles included; no load may leave any alive.
    TestNode* pRoot = NewTestNode();
    TestNode* pPlain = NewTestNode();
    TestNode* pX = NewTestNode();
    TestNode* pY = NewTestNode();
    TestNode* pSelf = NewTestNode();
    TestLeaf* pLeaf = NewTestLeaf();
    for (TestNode* p : {pPlain, pX, pSelf, static_cast<TestNode*>(pLeaf)})
    {
        pRoot->AddChild(p);
        p->Release();
    }
    pX->m_pParent = pY; // holds the first reference to pY
    pX->AddRef();
    pY->m_pParent = pX;
    pSelf->AddChild(pSelf);
    pLeaf->AddRef();
    pLeaf->m_pOther = static_cast<IXSerializable*>(pLeaf);
    HRESULT hr = E_FAIL;
    const std::vector<uint8_t> bytes = SaveGraph(pRoot, &hr);
    ASSERT_EQ(hr, S_OK);
    ReleaseGraph(pRoot);
    ASSERT_EQ(LiveTestObjects(), m_nLiveBefore);

    // Ids are given class by class, so the saved root need not be id 1.
    uint32_t nObjects = 0, nSavedRoot = 0;
    std::memcpy(&nObjects, &bytes[28], 4);
    std::memcpy(&nSavedRoot, &bytes[32], 4);
    ASSERT_EQ(nObjects, 6u);
    for (uint32_t nRootId = 1; nRootId <= nObjects; ++nRootId)
    {
        std::vector<uint8_t> crafted = bytes;
        std::memcpy(&crafted[32], &nRootId, 4);
        IXSerializable* pLoaded = nullptr;
        ASSERT_EQ(LoadGraph(crafted, &pLoaded), S_OK) << nRootId;
        // While the saved root is held, what it reaches is whole.
        if (nRootId == nSavedRoot)
        {
            const std::vector<IXSerializable*> kids = AsNode(pLoaded)->GetArray<IXSerializable*>(TestNode::kChildren);
            ASSERT_EQ(kids.size(), 4u);
            // The cycle of two it reaches stays closed.
            TestNode* pCycle = AsNode(kids[1]);
            ASSERT_NE(pCycle->m_pParent, nullptr);
            EXPECT_EQ(static_cast<TestNode*>(pCycle->m_pParent)->m_pParent, static_cast<XContainer*>(pCycle));
        }
        ReleaseGraph(pLoaded);
        EXPECT_EQ(LiveTestObjects(), m_nLiveBefore) << "root id " << nRootId;
    }
}

TEST_F(XBinaryArchiveTest, SweepAfterALoadKeepsAndBreaksLargeGraphsWhole)
{
    // Thousands of objects, so the sweep's address lookups collide: the root
    // holds a ring of nodes (each holds the next as its parent) and a leaf.
    // Loaded whole, every node and the ring stay; loaded with the leaf as
    // the root, the ring is an island and all of it goes.
    constexpr uint32_t kRing = 3000;
    TestNode* pRoot = NewTestNode();
    std::vector<TestNode*> ring;
    for (uint32_t i = 0; i < kRing; ++i)
    {
        ring.push_back(NewTestNode());
        pRoot->AddChild(ring.back());
        ring.back()->Release();
    }
    for (uint32_t i = 0; i < kRing; ++i)
    {
        ring[i]->m_pParent = ring[(i + 1) % kRing];
        ring[(i + 1) % kRing]->AddRef();
    }
    TestLeaf* pLeaf = NewTestLeaf();
    pRoot->AddChild(pLeaf);
    pLeaf->Release();
    HRESULT hr = E_FAIL;
    const std::vector<uint8_t> bytes = SaveGraph(pRoot, &hr);
    ASSERT_EQ(hr, S_OK);
    ReleaseGraph(pRoot);
    ASSERT_EQ(LiveTestObjects(), m_nLiveBefore);

    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pLoaded), S_OK);
    EXPECT_EQ(LiveTestObjects(), m_nLiveBefore + kRing + 2);
    const std::vector<IXSerializable*> kids = AsNode(pLoaded)->GetArray<IXSerializable*>(TestNode::kChildren);
    ASSERT_EQ(kids.size(), kRing + 1);
    XContainer* pFirst = static_cast<XContainer*>(kids[0]);
    XContainer* pWalk = pFirst;
    for (uint32_t i = 0; i < kRing && pWalk; ++i)
        pWalk = static_cast<TestNode*>(pWalk)->m_pParent;
    EXPECT_EQ(pWalk, pFirst);
    ReleaseGraph(pLoaded);
    ASSERT_EQ(LiveTestObjects(), m_nLiveBefore);

    // Ids are given class by class, so the one leaf is the first or the last.
    uint32_t nObjects = 0;
    std::memcpy(&nObjects, &bytes[28], 4);
    ASSERT_EQ(nObjects, kRing + 2);
    bool bLeafFound = false;
    for (uint32_t nRootId : {1u, nObjects})
    {
        std::vector<uint8_t> crafted = bytes;
        std::memcpy(&crafted[32], &nRootId, 4);
        ASSERT_EQ(LoadGraph(crafted, &pLoaded), S_OK) << nRootId;
        if (dynamic_cast<TestLeaf*>(static_cast<XContainer*>(pLoaded)))
        {
            bLeafFound = true;
            EXPECT_EQ(LiveTestObjects(), m_nLiveBefore + 1);
        }
        ReleaseGraph(pLoaded);
        EXPECT_EQ(LiveTestObjects(), m_nLiveBefore) << "root id " << nRootId;
    }
    EXPECT_TRUE(bLeafFound);
}

TEST_F(XBinaryArchiveTest, ReaderIsIdleAgainAfterAFailedLoad)
{
    std::vector<uint8_t> good = ReadDataFile("graph.qor");
    std::vector<uint8_t> cut(good.begin(), good.end() - 5);
    auto* pReader = static_cast<XBinaryObjectIn*>(static_cast<IXObjectInputStream*>(XBinaryObjectIn::QorCreate()));
    pReader->AddRef();
    for (const std::vector<uint8_t>* pBytes : {&cut, &good})
    {
        XMemoryStream* pStream = XMemoryStream::CreateFromData(pBytes->data(), static_cast<uint32_t>(pBytes->size()));
        pStream->AddRef();
        EXPECT_EQ(pReader->SetStream(pStream), S_OK);
        IXSerializable* pLoaded = nullptr;
        HRESULT hr = pReader->ReadObject(&pLoaded, nullptr);
        EXPECT_EQ(XSUCCEEDED(hr), pBytes == &good);
        EXPECT_EQ(pReader->GetState(), XBinaryObjectIn::kStateIdle);
        if (pLoaded)
        {
            // The class versions of the last archive stay available.
            EXPECT_EQ(pReader->GetClassVersion(&TestNode::c_class), 3);
            ReleaseGraph(pLoaded);
        }
        pStream->Release();
    }
    pReader->Release();
}
