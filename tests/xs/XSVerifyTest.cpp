// The verify action's report over small faulty graphs: the exact lines,
// their order, addresses as eight hexadecimal digits of the low 32 bits,
// and what is not reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "XsTestSupport.h"
#include "support/CaptureStream.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"
#include "xs/XS_Verify.h"

namespace verify_test
{
// Builds small faulty graphs, runs the verify action over them and compares the whole captured
// report, so an extra, missing or reordered line fails the test. Expected lines are assembled at
// run time because they contain object addresses; masking to the low 32 bits gives the same eight
// digits on 32-bit and 64-bit builds. The fixture's Verify creates the action, points it at a
// capturing stream and returns the text, while SetUp and TearDown compare live object counts
// around each test. A test must therefore release its whole graph before it ends.
std::string Hex(const void* p)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu));
    return sz;
}

class XsVerify : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        // Counted after the action system is initialised, so that objects made by that step are
        // not mistaken for leaks.
        m_nLiveBefore = XsLiveObjects();
    }
    void TearDown() override { EXPECT_EQ(XsLiveObjects(), m_nLiveBefore); }

    std::string Verify(XContainer* pRoot)
    {
        // The stream is declared before the action is made and outlives it, since the action is
        // released further down in this function.
        CaptureStream stream;
        XVerifyAction* p = XVerifyAction::Create();
        EXPECT_NE(p, nullptr);
        p->SetOutputStream(&stream);
        EXPECT_EQ(p->Apply(pRoot), S_OK);
        // Both counters must be back at zero once Apply has returned.
        EXPECT_EQ(p->GetFirstCounter(), 0u);
        EXPECT_EQ(p->GetSecondCounter(), 0u);
        p->Release();
        // One write per line, none with a terminator.
        for (const std::string& line : stream.Writes())
            EXPECT_EQ(line.find('\0'), std::string::npos);
        return stream.Text();
    }

    uint32_t m_nLiveBefore = 0;
};

// A plain group listing a child twice is not reported; a platform selector
// is, once per pair of equal positions.
TEST_F(XsVerify, DuplicateChildrenOfInteriorNodes)
{
    XGroup* pRoot = XsNew<XGroup>();
    XNode* pNode = XsAdopt(pRoot, XsNew<XNode>());
    pRoot->AddChild(pNode);
    EXPECT_EQ(Verify(pRoot), "");

    XPlatformSelector* pSelector = XsAdopt(pRoot, XsNew<XPlatformSelector>());
    XNode* pLeaf = XsAdopt(pSelector, XsNew<XNode>());
    // XsAdopt already lists the new child, so adding its result again gives it two entries, at
    // positions 1 and 2.
    pSelector->AddChild(XsAdopt(pSelector, XsNew<XNode>()));
    pSelector->AddChild(pLeaf);
    pSelector->AddChild(pLeaf);
    // [0] leaf, [1] other, [2] other, [3] leaf, [4] leaf
    const std::string head = "ERROR: Duplicate reference at field 'Children' of XPlatformSelector container @ " +
                             Hex(pSelector) + "  ";
    const std::string leaf = "       (Referenced object: XNode container @ " + Hex(pLeaf) + ")\n";
    const std::string other =
        "       (Referenced object: XNode container @ " + Hex(pSelector->GetChild(1)) + ")\n";
    // Pairs are ordered by the lower position, then the higher. The leaf at 0, 3 and 4 makes three
    // pairs, and the other node's single pair falls between them because 1 is below 3.
    EXPECT_EQ(Verify(pRoot), head + "([0] == [3]) \n" + leaf + head + "([0] == [4]) \n" + leaf + head +
                                 "([1] == [2]) \n" + other + head + "([3] == [4]) \n" + leaf);
    pRoot->Release();
}

// Attributes of one class or of related classes in one shader; unrelated
// ones are not reported. The shader is reached through a shape under a
// group core.
TEST_F(XsVerify, DuplicateAttributeTypes)
{
    XGroup* pRoot = XsNew<XGroup>();
    XSwitch* pCore = XsNew<XSwitch>();
    pRoot->SetCore(pCore);
    pCore->Release();
    XShape* pShape = XsAdopt(pRoot, XsNew<XShape>());
    pShape->m_strName = "Box";
    // Geometry and a shader are attached so that the shape raises no warnings of its own and the
    // report holds only the attribute errors.
    XGeoSet* pGeo = XsNew<XGeoSet>();
    pShape->m_pGeometry.Set(pGeo);
    pGeo->Release();
    XSimpleShader* pShader = XsNew<XSimpleShader>();
    pShape->m_pShader.Set(pShader);
    pShader->Release();
    // Positions 0 and 3 have the same class. Positions 2 and 4 are a texture stage and a texture
    // map, which are related by inheritance and reported as derived. The depth test at 1 matches
    // nothing.
    XContainer* apAttributes[] = {XsNew<XAlphaTest>(), XsNew<XDepthTest>(), XsNew<XTextureStage>(),
                                  XsNew<XAlphaTest>(), XsNew<XTextureMap>()};
    for (XContainer* p : apAttributes)
    {
        QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, p);
        // The shader keeps the attributes alive, so the array's pointers can still be used for the
        // expected text.
        p->Release();
    }
    auto pair = [&](const char* pszKind, int i, int j) {
        return std::string("ERROR: Duplicate instances of ") + pszKind +
               " type at field 'Attributes' of XSimpleShader container @ " + Hex(pShader) + "  ([" +
               std::to_string(i) + "] == [" + std::to_string(j) + "]) \n" + "       (Referenced Object1: " +
               apAttributes[i]->GetClass()->GetClassName() + " container @ " + Hex(apAttributes[i]) + ")\n" +
               "       (Referenced Object2: " + apAttributes[j]->GetClass()->GetClassName() + " container @ " +
               Hex(apAttributes[j]) + ")\n";
    };
    EXPECT_EQ(Verify(pRoot), pair("same", 0, 3) + pair("derived", 2, 4));
    pRoot->Release();
}

TEST_F(XsVerify, ShapeAndBoneWarningsInOrder)
{
    XGroup* pRoot = XsNew<XGroup>();
    XShape* pShape = XsAdopt(pRoot, XsNew<XShape>());
    pShape->m_strName = "Empty";
    XSkinShape* pSkin = XsAdopt(pRoot, XsNew<XSkinShape>());
    pSkin->m_strName = "Skin";
    // Reports follow child order. For the skin shape the missing bones come first, then the same
    // geometry and shader warnings that a plain shape gets.
    EXPECT_EQ(Verify(pRoot), "Warning: No geometry attached to shape 'Empty' @ " + Hex(pShape) +
                                 "\nWarning: No shader attached to shape 'Empty' @ " + Hex(pShape) +
                                 "\nWarning: no bones in XSkinShape node @ " + Hex(pSkin) +
                                 "\nWarning: No geometry attached to shape 'Skin' @ " + Hex(pSkin) +
                                 "\nWarning: No shader attached to shape 'Skin' @ " + Hex(pSkin) + "\n");
    pRoot->Release();
}
} // namespace verify_test
