// The prune, count and externalise actions of the auxiliary unit over small
// hand-built graphs: empty branches removed up to the root, the keep flag
// on nodes and cores, a pruning that ran through reporting success; node
// and triangle counts; texture images swapped for external references
// under each option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "aux/XCountAction.h"
#include "aux/XExternalizeAction.h"
#include "aux/XPruneAction.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_GraphFilter.h"
#include "xs/XS_Image.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"

namespace aux_graph_actions_test
{
// A new T made through the registry, with one reference for the caller.
template <class T>
T* XsNew()
{
    geotest::Start();
    T* p = QorCreateInstance<T>();
    p->AddRef();
    return p;
}

// Appends the child (which the parent then holds) and drops the caller's
// reference; returns the child.
template <class Parent, class T>
T* XsAdopt(Parent* pParent, T* pChild)
{
    pParent->AddChild(pChild);
    pChild->Release();
    return pChild;
}

using geotest::SetArray;

class XsAuxActions : public ::testing::Test
{
protected:
    void SetUp() override { geotest::Start(); }

    static void Prune(XContainer* pRoot)
    {
        XPruneAction* p = XPruneAction::Create();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Apply(pRoot), S_OK);
        p->Release();
    }
};

constexpr uint8_t kKeep = 0x08;

template <class T>
T* Named(XInteriorNode* pParent, const char* pszName, uint8_t uFlags = 0)
{
    T* p = XsNew<T>();
    p->m_strName = pszName;
    p->SetInternalFlags(uFlags);
    return XsAdopt(pParent, p);
}

XShape* ShapeWithGeometry(XInteriorNode* pParent, const char* pszName)
{
    XShape* pShape = Named<XShape>(pParent, pszName);
    XGeoSet* pGeo = XsNew<XGeoSet>();
    pShape->m_pGeometry.Set(pGeo);
    pGeo->Release();
    return pShape;
}

template <class Core>
XGroup* GroupWithCore(XInteriorNode* pParent, const char* pszName, uint8_t uCoreFlags)
{
    XGroup* pGroup = Named<XGroup>(pParent, pszName);
    Core* pCore = XsNew<Core>();
    pCore->SetInternalFlags(uCoreFlags);
    pGroup->SetCore(pCore);
    pCore->Release();
    return pGroup;
}

// The names of the children, with "?" for a child that is no node.
std::vector<std::string> Names(XInteriorNode* pNode)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < pNode->GetChildCount(); ++i)
    {
        XNode* pChild = QorDynamicCast<XNode>(static_cast<XContainer*>(pNode->GetChild(i)));
        names.push_back(pChild ? static_cast<const char*>(pChild->m_strName) : "?");
    }
    return names;
}

TEST_F(XsAuxActions, EmptyBranchesGoUpToTheRoot)
{
    XGroup* pRoot = XsNew<XGroup>();
    XGroup* pHollow = Named<XGroup>(pRoot, "Hollow");
    Named<XShape>(pHollow, "NoGeometry");
    XGroup* pChain = Named<XGroup>(pRoot, "Chain");
    Named<XGroup>(Named<XGroup>(pChain, "B"), "C");
    ShapeWithGeometry(pRoot, "Drawn"); // no shader: still kept
    XInteriorNode* pFull = Named<XInteriorNode>(pRoot, "Full");
    ShapeWithGeometry(pFull, "Inside");
    Named<XShape>(pFull, "Gone");
    Named<XNode>(pRoot, "Leaf");
    // Not a node: kept as it is.
    XImage* pImage = XsNew<XImage>();
    QorMFAppendRef(pRoot, &XInteriorNode::m_Children, pImage);
    pImage->Release();

    Prune(pRoot);
    EXPECT_EQ(Names(pRoot), (std::vector<std::string>{"Drawn", "Full", "Leaf", "?"}));
    EXPECT_EQ(Names(pFull), (std::vector<std::string>{"Inside"}));

    // Everything empty: the root stays, without children.
    XGroup* pEmptyRoot = XsNew<XGroup>();
    Named<XGroup>(Named<XGroup>(pEmptyRoot, "A"), "B");
    Prune(pEmptyRoot);
    EXPECT_EQ(pEmptyRoot->GetChildCount(), 0u);
    pEmptyRoot->Release();
    pRoot->Release();
}

// The keep flag on a group, on its matrix core or on a core below a chain.
TEST_F(XsAuxActions, KeepFlagProtectsNodesAndCores)
{
    XGroup* pRoot = XsNew<XGroup>();
    Named<XGroup>(pRoot, "KeptGroup", kKeep);
    GroupWithCore<XMatrix>(pRoot, "KeptCore", kKeep);
    GroupWithCore<XMatrix>(pRoot, "PlainCore", 0);
    GroupWithCore<XSwitch>(pRoot, "KeptSwitch", kKeep);
    XGroup* pOuter = Named<XGroup>(pRoot, "Outer");
    GroupWithCore<XTransform>(pOuter, "Inner", kKeep);
    Named<XShape>(Named<XInteriorNode>(pRoot, "KeptNode", kKeep), "NoGeometry");

    Prune(pRoot);
    EXPECT_EQ(Names(pRoot),
              (std::vector<std::string>{"KeptGroup", "KeptCore", "KeptSwitch", "Outer", "KeptNode"}));
    EXPECT_EQ(Names(pOuter), (std::vector<std::string>{"Inner"}));
    EXPECT_EQ(static_cast<XInteriorNode*>(pRoot->GetChild(4))->GetChildCount(), 0u);
    pRoot->Release();
}

// In a graph filter (Begin and End twice) the pruning still succeeds.
TEST_F(XsAuxActions, SucceedsInAGraphFilter)
{
    XGroup* pRoot = XsNew<XGroup>();
    Named<XShape>(pRoot, "NoGeometry");
    XPruneAction* pPrune = XPruneAction::Create();
    XGraphFilter* pFilter = XGraphFilter::Create();
    pFilter->AddAction(pPrune);
    EXPECT_EQ(pFilter->Apply(pRoot), S_OK);
    EXPECT_EQ(pRoot->GetChildCount(), 0u);
    EXPECT_EQ(pPrune->Apply(pRoot), S_OK);
    pFilter->Release();
    pPrune->Release();
    pRoot->Release();
}
// A shape whose shader's first texture stage is a texture map of the object.
XTextureMap* TexturedShape(XInteriorNode* pParent, XContainer* pTexture)
{
    XShape* pShape = XsAdopt(pParent, XsNew<XShape>());
    XSimpleShader* pShader = XsNew<XSimpleShader>();
    pShape->m_pShader.Set(pShader);
    pShader->Release();
    XTextureMap* pMap = XsNew<XTextureMap>();
    pMap->m_pTexture.Set(pTexture);
    QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, pMap);
    pMap->Release();
    return pMap;
}

XImage* NamedImage(const char* pszName)
{
    XImage* p = XsNew<XImage>();
    p->m_strName = pszName;
    return p;
}

XExternalReference* Reference(XContainer* pTarget, const char* pszName)
{
    XExternalReference* p = XsNew<XExternalReference>();
    p->m_strResourceName = pszName;
    p->m_pResolvedTarget.Set(pTarget);
    return p;
}

// Root { shape (map -> image "wood"), shape (map -> reference "old" -> image),
//        reference "loose" -> image, group with a switch core { shape (map -> image "rock") } }
TEST_F(XsAuxActions, ExternaliseByOption)
{
    struct Case
    {
        uint32_t uOptions;
        bool bImagesReplaced;
        bool bOldTargetsCleared;
    };
    const Case cases[] = {{1, true, false}, {3, true, true}, {2, false, true}, {0, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uOptions);
        XGroup* pRoot = XsNew<XGroup>();
        XImage* pWood = NamedImage("wood");
        XImage* pRock = NamedImage("rock");
        XImage* pOldImage = NamedImage("old");
        XTextureMap* pWoodMap = TexturedShape(pRoot, pWood);
        XExternalReference* pOld = Reference(pOldImage, "old");
        XTextureMap* pOldMap = TexturedShape(pRoot, pOld);
        XExternalReference* pLoose = Reference(pOldImage, "loose");
        QorMFAppendRef(pRoot, &XInteriorNode::m_Children, pLoose);
        XGroup* pGroup = XsAdopt(pRoot, XsNew<XGroup>());
        XSwitch* pSwitch = XsNew<XSwitch>();
        pGroup->SetCore(pSwitch);
        pSwitch->Release();
        XTextureMap* pRockMap = TexturedShape(pGroup, pRock);

        XExternalizeAction* pAction = XExternalizeAction::Create();
        ASSERT_NE(pAction, nullptr);
        pAction->SetExternalizeOptions(c.uOptions);
        EXPECT_EQ(pAction->Apply(pRoot), S_OK);
        pAction->Release();

        for (auto [pMap, pImage] : {std::pair{pWoodMap, pWood}, std::pair{pRockMap, pRock}})
        {
            XExternalReference* pNew = QorDynamicCast<XExternalReference>(pMap->m_pTexture.Get());
            if (!c.bImagesReplaced)
            {
                EXPECT_EQ(pMap->m_pTexture.Get(), pImage);
                continue;
            }
            ASSERT_NE(pNew, nullptr);
            EXPECT_EQ(pNew->m_strResourceName, pImage->m_strName);
            // Just made: its target stays, whatever the options.
            EXPECT_EQ(pNew->m_pResolvedTarget.Get(), pImage);
        }
        // An existing reference is kept as the map's texture.
        EXPECT_EQ(pOldMap->m_pTexture.Get(), pOld);
        EXPECT_EQ(pOld->m_pResolvedTarget.Get() == nullptr, c.bOldTargetsCleared);
        EXPECT_EQ(pLoose->m_pResolvedTarget.Get() == nullptr, c.bOldTargetsCleared);

        for (XContainer* p : std::initializer_list<XContainer*>{pWood, pRock, pOldImage, pOld, pLoose, pRoot})
            p->Release();
    }
}

template <class T>
T* GeometryShape(XInteriorNode* pParent, uint32_t nPrimitives, const std::vector<uint16_t>& strips = {})
{
    XShape* pShape = XsAdopt(pParent, XsNew<XShape>());
    T* pGeo = XsNew<T>();
    pGeo->m_uPrimitiveCount = nPrimitives;
    if constexpr (requires { pGeo->m_StripLength; })
        SetArray(pGeo, &T::m_StripLength, strips);
    pShape->m_pGeometry.Set(pGeo);
    pGeo->Release();
    return pGeo;
}

// Root (group) { Group with switch { Node, strips 3 4 2 }, Interior { list of 5 },
//                fan of 7, indexed list of 2, indexed strip 5, quads of 9 }
TEST_F(XsAuxActions, CountsNodesAndTriangles)
{
    XGroup* pRoot = XsNew<XGroup>();
    XGroup* pGroup = XsAdopt(pRoot, XsNew<XGroup>());
    XSwitch* pSwitch = XsNew<XSwitch>();
    pGroup->SetCore(pSwitch);
    pSwitch->Release();
    XsAdopt(pGroup, XsNew<XNode>());
    GeometryShape<XTriangleStripSet>(pGroup, 0, {3, 4, 2});
    XInteriorNode* pInterior = XsAdopt(pRoot, XsNew<XInteriorNode>());
    GeometryShape<XTriangleSet>(pInterior, 5);
    GeometryShape<XTriangleFanSet>(pRoot, 7);
    GeometryShape<XIndexedTriangleSet>(pRoot, 2);
    GeometryShape<XIndexedTriangleStripSet>(pRoot, 0, {5});
    GeometryShape<XQuadSet>(pRoot, 9);

    XCountAction* pCount = XCountAction::Create();
    ASSERT_NE(pCount, nullptr);
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        EXPECT_EQ(pCount->Apply(pRoot), S_OK);
        // Root, group, interior; the switch; the plain node.
        EXPECT_EQ(pCount->GetNodeCount(), 5u);
        EXPECT_EQ(pCount->GetTriangleCount(), 1u + 2u + 5u + 2u + 3u);
    }
    pCount->Release();
    pRoot->Release();
}
} // namespace aux_graph_actions_test
