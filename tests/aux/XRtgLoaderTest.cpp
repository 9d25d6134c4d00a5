// The RTG loader: a file with a hierarchy, transforms, materials and
// objects becomes the expected graph; malformed files fail cleanly with
// the loader's message; the stream is read in blocks, not line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AuxTestSupport.h"
#include "aux/XRtgLoader.h"
#include "support/LogCapture.h"
#include "xbase/XMemStorage.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"

namespace rtg_test
{
// Counts the reads that reach the stream underneath.
class CountingStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(CountingStream)
    QOR_BEGIN_INTERFACE_MAP(CountingStream)
        QOR_INTERFACE_ENTRY(IXStream)
    QOR_END_INTERFACE_MAP()

public:
    // Takes a reference of its own, given back in the destructor, so the inner stream stays alive
    // as long as the wrapper does, in whatever order the holders let go.
    explicit CountingStream(IXStream* p) : m_pInner(p) { p->AddRef(); }
    ~CountingStream() override { m_pInner->Release(); }
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override
    {
        // Counted before the call is passed on, so a read that fails or returns no bytes counts as
        // well, including the one that finds the end.
        ++m_nReads;
        return m_pInner->Read(pBuffer, nCount, pnRead);
    }
    // Writes, seeks, size changes and stats go straight through and leave the count alone.
    HRESULT Write(const void* p, uint32_t n, uint32_t* pn) override { return m_pInner->Write(p, n, pn); }
    HRESULT Seek(uint32_t n, uint32_t o, uint32_t* p) override { return m_pInner->Seek(n, o, p); }
    HRESULT SetSize(uint32_t n) override { return m_pInner->SetSize(n); }
    HRESULT Stat(XStreamStats* p) override { return m_pInner->Stat(p); }
    int m_nReads = 0;

private:
    IXStream* m_pInner;
};

// One loader serves a whole test, and each Load replaces the graph set of the one before, so a
// test can change a setting and load again.
class AuxRtg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test goes by the pointer, not the result code; the reference obtained here is the
        // one TearDown releases.
        QorGetRezur()->CreateInstance(CLSID_XRtgLoader, IID_IXRtgLoader, reinterpret_cast<void**>(&m_pLoader));
        ASSERT_NE(m_pLoader, nullptr);
    }
    void TearDown() override
    {
        // A load that failed leaves no set, so null is an ordinary state here.
        if (m_pSet)
            m_pSet->Release();
        m_pLoader->Release();
    }
    // Feeds the text to the loader through a counting stream and returns the loader's result
    // unchanged. The previous set is released first, so pointers taken from its graph may be dead
    // afterwards and have to be fetched again.
    HRESULT Load(const std::string& text, int* pnReads = nullptr)
    {
        if (m_pSet)
            m_pSet->Release();
        // Cleared before the call, so that a failing load which writes nothing leaves null: the
        // malformed-file test can then check it, and neither TearDown nor the next Load releases
        // the old set twice.
        m_pSet = nullptr;
        // The length is that of the string's text, so the loader gets no terminating zero and has
        // to find the end from the stream.
        XMemoryStream* pMemory = XMemoryStream::CreateFromData(text.data(), static_cast<uint32_t>(text.size()));
        pMemory->AddRef();
        CountingStream* pCounting = new CountingStream(pMemory);
        // Holding a reference across the load keeps the wrapper, and its count, readable even
        // after the loader has dropped its own.
        pCounting->AddRef();
        const HRESULT hr = m_pLoader->Load(pCounting, 0, &m_pSet);
        // Read before the Release below, which may destroy the wrapper.
        if (pnReads)
            *pnReads = pCounting->m_nReads;
        pCounting->Release();
        pMemory->Release();
        return hr;
    }
    // Returns a borrowed pointer, valid only while m_pSet holds the graph. The result is null when
    // there is no set, when graph 0 cannot be fetched, or when its root is not an XNode.
    XNode* Root()
    {
        IXSerializable* p = nullptr;
        if (!m_pSet || XFAILED(m_pSet->GetGraph(0, nullptr, &p, nullptr)))
            return nullptr;
        p->Release(); // the set keeps it
        return QorDynamicCast<XNode>(static_cast<XContainer*>(p));
    }
    IXRtgLoader* m_pLoader = nullptr;
    IXGraphSet* m_pSet = nullptr;
};

// Two top-level nodes under "root", a transformed child, a transparent
// textured material and one object of two triangles with one vertex
// shared.
const char c_szGood[] =
    "HEADER_TITLE test\n"
    "OUTPUT_VERT_NORMS off\n"
    "OUTPUT_DECOMP off\n"
    "NUMBER_OF_OBJECTS 1\n"
    "MATERIAL_LIST 1\n"
    "MATERIAL 0\n"
    "NAME Glass\n"
    "DIFFUSE 0.5 0.25 1\n"
    "TRANSPARENCY 0.5\n"
    "FILENAME color file textures/walls\\brick.tif\n"
    "END_MATERIAL_LIST\n"
    "HIERARCHY_LIST H 3\n"
    "0 x Base\r\n"
    "tran: 0 0 0\n"
    "rPiv: 0 0 0\n"
    "1 x Arm\n"
    "tran: 1 2 3\n"
    "rot: 90 0 0\n"
    "scal: 1 1 1\n"
    "rPiv: 1 2 3\n"
    "0 x Other\n"
    "rPiv: 0 0 0\n"
    "END_HIERARCHY_LIST\n"
    "OBJECT_START Arm v4 n0 t0 p2\n"
    "USES_MATERIAL 0\n"
    "VERTEX\n"
    "0 0 0 0\n"
    "1 1 0 0\n"
    "2 1 1 0\n"
    "3 0 1 0\n"
    "COLOR\n"
    "0 255 0 0 255\n"
    "5 0 0 255 255\n"
    "POLYGON\n"
    "p v 0 1 2\n"
    "p v 0 2 3\n"
    "OBJECT_END\n";

// Walks the graph of c_szGood from the set down to the shader attributes, then loads the same text
// again with texture paths kept.
TEST_F(AuxRtg, AFileBecomesItsGraph)
{
    int nReads = 0;
    // COLOR has an entry for index 5 although the object declares four vertices; success shows
    // that colour indices are not bound by the vertex count.
    ASSERT_EQ(Load(c_szGood, &nReads), S_OK);
    // The whole file arrives in one block (and one read that finds the end).
    EXPECT_LE(nReads, 2);
    ASSERT_NE(m_pSet, nullptr);
    ASSERT_EQ(m_pSet->GetGraphCount(), 1u);
    XString name;
    GUID type{};
    IXSerializable* pGraph = nullptr;
    ASSERT_EQ(m_pSet->GetGraph(0, &type, &pGraph, &name), S_OK);
    pGraph->Release();
    // The graph's name is fixed and does not come from the file, whose title is "test".
    EXPECT_STREQ(static_cast<const char*>(name), "geometry");

    XGroup* pRoot = QorDynamicCast<XGroup>(Root());
    ASSERT_NE(pRoot, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pRoot->m_strName), "root");
    // Base and Other are at level 0; Arm, at level 1, hangs under the node before it, so it is not
    // counted here.
    ASSERT_EQ(pRoot->GetChildCount(), 2u);
    XGroup* pBase = QorDynamicCast<XGroup>(pRoot->GetChild(0));
    ASSERT_NE(pBase, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pBase->m_strName), "Base");
    EXPECT_EQ(pBase->m_pCore.Get(), nullptr) << "no transform for an identity";
    XGroup* pArm = QorDynamicCast<XGroup>(pBase->GetChild(0));
    ASSERT_NE(pArm, nullptr);
    XTransform* pTransform = QorDynamicCast<XTransform>(pArm->m_pCore.Get());
    ASSERT_NE(pTransform, nullptr);
    // The cast to XTransform would also accept a derived class, so this second cast is needed to
    // show that no pivot is stored. Arm's rPiv and tran are both 1 2 3.
    EXPECT_EQ(QorDynamicCast<XPivotTransform>(pTransform), nullptr) << "pivot at the translation";
    EXPECT_EQ(pTransform->m_Translate.z, 3.0f);
    // The file gives degrees and the graph holds radians: 90 * pi / 180 = 1.5707964.
    EXPECT_NEAR(pTransform->m_Rotate.x, 1.5707964f, 1e-6f);

    // The object: one shape under Arm, two welded triangles, a blended
    // shader with the texture named by its file name.
    ASSERT_EQ(pArm->GetChildCount(), 1u);
    XShape* pShape = QorDynamicCast<XShape>(pArm->GetChild(0));
    ASSERT_NE(pShape, nullptr);
    XIndexedTriangleSet* pSet = QorDynamicCast<XIndexedTriangleSet>(pShape->m_pGeometry.Get());
    ASSERT_NE(pSet, nullptr);
    EXPECT_EQ(pSet->m_uPrimitiveCount, 2u);
    XSimpleShader* pShader = QorDynamicCast<XSimpleShader>(pShape->m_pShader.Get());
    ASSERT_NE(pShader, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pShader->m_strName), "Glass");
    // QorMFGetData returns the field's elements and writes their number to n, which is reused for
    // each array below, so n must be checked before the next call.
    uint32_t n = 0;
    XContainer* const* ppStages = QorMFGetData<XContainer*>(pShader, &XSimpleShader::m_TextureStages, &n);
    ASSERT_EQ(n, 1u);
    XOglTextureMap* pTexture = QorDynamicCast<XOglTextureMap>(ppStages[0]);
    ASSERT_NE(pTexture, nullptr);
    // The texture is a reference by name, so the test needs no image file.
    XExternalReference* pRef = QorDynamicCast<XExternalReference>(pTexture->m_pTexture.Get());
    ASSERT_NE(pRef, nullptr);
    // The path mixes both kinds of slash; the name is what follows the last of either.
    EXPECT_STREQ(static_cast<const char*>(pRef->m_strResourceName), "brick.tif");
    // The material's DIFFUSE red is 0.5, yet the blend colour stays at 1.
    EXPECT_EQ(pTexture->m_BlendColor.r, 1.0f);
    XContainer* const* ppAttributes = QorMFGetData<XContainer*>(pShader, &XSimpleShader::m_Attributes, &n);
    // TRANSPARENCY 0.5 accounts for two attributes, and the checks below fix their order: blend
    // mode first, depth write second.
    ASSERT_EQ(n, 2u);
    XBlendModeGL* pBlend = QorDynamicCast<XBlendModeGL>(ppAttributes[0]);
    ASSERT_NE(pBlend, nullptr);
    EXPECT_EQ(pBlend->m_eSourceFactor, kBlendFactorSrcAlpha);
    EXPECT_NE(QorDynamicCast<XZBufferWriteEnable>(ppAttributes[1]), nullptr);

    // Keeping paths keeps the folders.
    m_pLoader->SetKeepTexturePaths(true);
    ASSERT_EQ(Load(c_szGood), S_OK);
    // Root, Base, Arm, shape: plain casts are enough because the first pass has checked these
    // types. The old pShader belonged to the released set and cannot be reused.
    pShader = QorDynamicCast<XSimpleShader>(
        static_cast<XShape*>(static_cast<XGroup*>(static_cast<XGroup*>(static_cast<XGroup*>(Root())->GetChild(0))
                                                      ->GetChild(0))
                                 ->GetChild(0))
            ->m_pShader.Get());
    ppStages = QorMFGetData<XContainer*>(pShader, &XSimpleShader::m_TextureStages, &n);
    pRef = QorDynamicCast<XExternalReference>(static_cast<XOglTextureMap*>(ppStages[0])->m_pTexture.Get());
    EXPECT_STREQ(static_cast<const char*>(pRef->m_strResourceName), "textures/walls\\brick.tif");
}

// Each file breaks one rule; each must fail with the loader's message and
// hand back nothing.
TEST_F(AuxRtg, MalformedFilesFailCleanly)
{
    const std::string head = "HIERARCHY_LIST H 1\n0 x N\nrPiv: 0 0 0\nEND_HIERARCHY_LIST\n";
    struct Case
    {
        const char* pszName;
        std::string text;
        // Matched as part of the log, so some cases give only the tail of the message and others
        // pin the line number too.
        const char* pszMessage;
    };
    std::string deep = "HIERARCHY_LIST H 1\n";
    for (int i = 0; i < 300; ++i)
        deep += std::to_string(i) + " x n" + std::to_string(i) + "\nrPiv: 0 0 0\n";
    const Case aCases[] = {
        {"unknown keyword", "BOGUS 1\n", "RTG File(1) : Exception: Parse error"},
        {"hierarchy deeper than a walk can go", deep, "RTG File(514) : Exception: Hierarchy parse error."},
        {"hierarchy without H", "HIERARCHY_LIST X 1\n", "Hierarchy parse error."},
        {"node two levels down", "HIERARCHY_LIST H 1\n0 x A\nrPiv: 0 0 0\n2 x B\n", "RTG File(4) : Exception: Hierarchy parse error."},
        {"negative level", "HIERARCHY_LIST H 1\n-1 x A\n", "Hierarchy parse error."},
        {"object of no node", head + "OBJECT_START Nope v1 n0 t0 p0\n", "Parse error : no such node name"},
        {"object before any node", "OBJECT_START N v1\n", "Parse error : no such node name"},
        {"vertex index past the table", head + "OBJECT_START N v2 n0 t0 p0\nVERTEX\n0 0 0 0\n2 0 0 0\n",
         "RTG File(8) : Exception: Parse error : vertex index out of range"},
        {"polygon index past the table",
         head + "OBJECT_START N v3 n0 t0 p1\nVERTEX\n0 0 0 0\n1 1 0 0\n2 0 1 0\nPOLYGON\np v 0 1 3\nOBJECT_END\n",
         "vertex index out of range"},
        {"normal index past the table",
         head + "OBJECT_START N v3 n1 t0 p1\nVERTEX\n0 0 0 0\n1 1 0 0\n2 0 1 0\nNORMAL\n0 0 0 1\nPOLYGON\np v 0 1 2 n 0 0 1\n",
         "normal index out of range"},
        {"texture index past the table",
         head + "OBJECT_START N v3 n0 t1 p1\nVERTEX\n0 0 0 0\n1 1 0 0\n2 0 1 0\nTEXCOORD\n0 0 0\nPOLYGON\np v 0 1 2 t 0 0 7\n",
         "texture coordinate index out of range"},
        {"three corners, two texture indices",
         head + "OBJECT_START N v3 n0 t1 p1\nVERTEX\n0 0 0 0\n1 1 0 0\n2 0 1 0\nTEXCOORD\n0 0 0\nPOLYGON\np v 0 1 2 t 0 0\n",
         "Vertex count mismatch!"},
        {"index before a group", head + "OBJECT_START N v1 n0 t0 p1\nPOLYGON\np 0 v 0\n", "Parse error"},
        {"colour index beyond the file", head + "OBJECT_START N v1\nCOLOR\n99999999 0 0 0 0\n", "colour index out of range"},
        {"count beyond the file", head + "OBJECT_START N v2000000000 n0 t0 p0\n", "count too large"},
        {"missing coordinate", head + "OBJECT_START N v1 n0 t0 p0\nVERTEX\n0 1 2\n", "missing value"},
        {"not a number", head + "OBJECT_START N v1 n0 t0 p0\nVERTEX\n0 1 2 x\n", "bad number"},
        {"object cut short", head + "OBJECT_START N v1 n0 t0 p0\nVERTEX\n", "unexpected end of file"},
        {"transform cut short", "HIERARCHY_LIST H 1\n0 x A\ntran: 1 1 1\n", "unexpected end of file"},
        {"material keyword unknown", "MATERIAL_LIST 1\nMATERIAL 0\nGLOSS 1\n", "Parse error!"},
        {"property before a material", "MATERIAL_LIST 1\nNAME x\n", "Parse error!"},
        {"filename not colour", "MATERIAL_LIST 1\nMATERIAL 0\nFILENAME bump file a.tif\n", "Parse error! Expected 'color'."},
        {"filename not file", "MATERIAL_LIST 1\nMATERIAL 0\nFILENAME color path a.tif\n", "Parse error! Expected 'file'."},
        {"negative material", "MATERIAL_LIST 1\nMATERIAL -3\n", "bad material number"},
        {"colour table not ended", head + "OBJECT_START N v1\nCOLOR\n0 1 2 3 4\nOBJECT_END\n", "bad number"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // A fresh capture for each case, so a message logged by an earlier one cannot satisfy this
        // one.
        LogCapture log;
        EXPECT_EQ(Load(c.text), E_FAIL);
        EXPECT_EQ(m_pSet, nullptr);
        EXPECT_TRUE(log.Saw(c.pszMessage)) << log.Text();
        // Checked apart from the message, so cases that give only a tail must still report a file
        // line.
        EXPECT_TRUE(log.Saw("RTG File(")) << log.Text();
    }
}

// A line longer than a read arrives as several lines; a polygon as long
// as a line can hold is read whole.
TEST_F(AuxRtg, LongPolygonsAndLongLines)
{
    std::string text = "HIERARCHY_LIST H 1\n0 x N\nrPiv: 0 0 0\nEND_HIERARCHY_LIST\nOBJECT_START N v200 n0 t0 p1\nVERTEX\n";
    for (int i = 0; i < 200; ++i)
        text += std::to_string(i) + " " + std::to_string(i % 7) + " " + std::to_string(i / 7) + " 0\n";
    // 200 corners need more than 255 bytes: the polygon line is cut into
    // pieces that are read as further polygon lines, so only the first
    // 255 bytes make one polygon.
    std::string polygon = "POLYGON\np v";
    // The line is 3 + 10 * 2 + 90 * 3 + 100 * 4 = 693 bytes. The first 255 hold "p v", the indices
    // 0 to 86 (254 bytes) and one space, so the next piece begins with 87.
    for (int i = 0; i < 200; ++i)
        polygon += " " + std::to_string(i);
    text += polygon + "\nOBJECT_END\n";
    LogCapture log;
    EXPECT_EQ(Load(text), E_FAIL); // the second piece starts with a number: no group is open
    EXPECT_TRUE(log.Saw("Exception: Parse error")) << log.Text();

    // The longest polygon a line can hold: 126 one-digit indices.
    std::string ok = "HIERARCHY_LIST H 1\n0 x N\nrPiv: 0 0 0\nEND_HIERARCHY_LIST\nOBJECT_START N v10 n0 t0 p1\nVERTEX\n";
    // Points on a parabola: no three lie on a line, so three different indices always make a real
    // triangle.
    for (int i = 0; i < 10; ++i)
        ok += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i * i) + " 0\n";
    ok += "POLYGON\np v";
    // "p v" and 126 times a space and a digit make 3 + 252 = 255 bytes, exactly one full read.
    // Only ten vertices exist, so the indices repeat.
    for (int i = 0; i < 126; ++i)
        ok += " " + std::to_string(i % 10);
    ok += "\nOBJECT_END\n";
    ASSERT_EQ(Load(ok), S_OK);
    XGroup* pNode = QorDynamicCast<XGroup>(Root());
    ASSERT_NE(pNode, nullptr);
    // With a count of 1 and one node, N is itself the root, and the shape is its only child.
    ASSERT_EQ(pNode->GetChildCount(), 1u);
    XGeoSet* pGeo = QorDynamicCast<XGeoSet>(static_cast<XShape*>(pNode->GetChild(0))->m_pGeometry.Get());
    ASSERT_NE(pGeo, nullptr);
    // A polygon of n corners gives n - 2 triangles, here 126 - 2; the repeated indices do not
    // lower the count.
    EXPECT_EQ(pGeo->m_uPrimitiveCount, 124u);
}

// Switch values; the white-corner rule; a top-level count of 1.
TEST_F(AuxRtg, SwitchesWhiteCornersAndSingleRoots)
{
    // Only vertex 0 has a COLOR line, and it is all zero.
    const std::string body =
        "OBJECT_START A v3 n0 t0 p1\nVERTEX\n0 0 0 0\n1 1 0 0\n2 0 1 0\nCOLOR\n0 0 0 0 0\nPOLYGON\np v 0 1 2\nOBJECT_END\n";
    // The header announces one top-level node but two follow, and the switch value is "of"; the
    // load must accept both.
    const std::string text =
        "OUTPUT_VERT_COLORS of\nHIERARCHY_LIST H 1\n0 x A\nrPiv: 0 0 0\n0 x B\nrPiv: 0 0 0\nEND_HIERARCHY_LIST\n" + body;
    ASSERT_EQ(Load(text), S_OK);
    // A second top-level node moves both under a new interior root.
    XInteriorNode* pRoot = QorDynamicCast<XInteriorNode>(Root());
    ASSERT_NE(pRoot, nullptr);
    // The root made for the late second node is a plain interior node, unlike the XGroup named
    // "root" that c_szGood gets with its count of 3.
    EXPECT_EQ(QorDynamicCast<XGroup>(pRoot), nullptr);
    ASSERT_EQ(pRoot->GetChildCount(), 2u);
    XGroup* pA = QorDynamicCast<XGroup>(pRoot->GetChild(0));
    ASSERT_NE(pA, nullptr);
    // The object is still attached to A by name after A has moved under the new root.
    ASSERT_EQ(pA->GetChildCount(), 1u);
    // Opaque material (none named) and all-zero colours: white corners,
    // so the set is opaque and its colours are white.
    XGeoSet* pGeo = QorDynamicCast<XGeoSet>(static_cast<XShape*>(pA->GetChild(0))->m_pGeometry.Get());
    ASSERT_NE(pGeo, nullptr);
    XColor4ubSet* pColors = QorDynamicCast<XColor4ubSet>(pGeo->m_pColorSet.Get());
    ASSERT_NE(pColors, nullptr);
    uint32_t n = 0;
    const XColor4ub* pc = QorMFGetData<XColor4ub>(pColors, &XColor4ubSet::m_Elements, &n);
    // One colour for each of the three vertices, though the file lists one; element 2 below had no
    // line of its own.
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(pc[0].r, 255);
    EXPECT_EQ(pc[2].a, 255);
}
} // namespace rtg_test
