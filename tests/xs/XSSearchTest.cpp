// The search action over one hand-built graph: names and paths, the chain
// and the path string it reports, shader items found through shapes, and
// the colour-channel suffix of item names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XsTestSupport.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Search.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_SlShaders.h"

namespace search_test
{
template <class T>
T* Named(XInteriorNode* pParent, const char* pszName)
{
    T* p = XsNew<T>();
    p->m_strName = pszName;
    return pParent ? XsAdopt(pParent, p) : p;
}

template <class T>
T* NewUniform(XPsShaderInstance* pShader, const char* pszName)
{
    T* pUniform = XsNew<T>();
    pUniform->m_strName = pszName;
    XUniformInstance* pInstance = XsNew<XUniformInstance>();
    pInstance->SetContents(pUniform);
    pUniform->Release();
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
    pInstance->Release();
    return pUniform;
}

// Root
//   Hand                      (outside Body, first in depth-first order)
//   Arm (group) { "" }
//   Body (group, switch core hiding every child)
//     Arm
//     Hand (group) { <3000 x> }
//   Gun (shape, programmable instance "GunShader": Colour, ColorB)
//   Lamp (shape, shader-language instance "LampShader": Diffuse -> data)
struct Graph
{
    XGroup* pRoot = nullptr;
    XNode* pOuterHand = nullptr;
    XGroup* pFirstArm = nullptr;
    XNode* pEmpty = nullptr;
    XGroup* pBody = nullptr;
    XNode* pInnerArm = nullptr;
    XGroup* pInnerHand = nullptr;
    XNode* pLong = nullptr;
    XShape* pGun = nullptr;
    XPsShaderInstance* pGunShader = nullptr;
    XUniform* pColour = nullptr;
    XUniform* pColorB = nullptr;
    XShape* pLamp = nullptr;
    XData* pDiffuse = nullptr;

    Graph()
    {
        pRoot = Named<XGroup>(nullptr, "Root");
        pOuterHand = Named<XNode>(pRoot, "Hand");
        pFirstArm = Named<XGroup>(pRoot, "Arm");
        pEmpty = Named<XNode>(pFirstArm, "");
        pBody = Named<XGroup>(pRoot, "Body");
        XSwitch* pSwitch = XsNew<XSwitch>();
        pSwitch->m_uChildMask = 0;
        pBody->SetCore(pSwitch);
        pSwitch->Release();
        pInnerArm = Named<XNode>(pBody, "Arm");
        pInnerHand = Named<XGroup>(pBody, "Hand");
        pLong = Named<XNode>(pInnerHand, std::string(3000, 'x').c_str());

        pGun = Named<XShape>(pRoot, "Gun");
        pGunShader = XsNew<XPsShaderInstance>();
        pGunShader->m_strName = "GunShader";
        pColour = NewUniform<XUniformVector4f>(pGunShader, "Colour");
        pColorB = NewUniform<XUniformFloat>(pGunShader, "ColorB");
        pGun->m_pShader.Set(pGunShader);
        pGunShader->Release();

        pLamp = Named<XShape>(pRoot, "Lamp");
        XSlShaderInstance* pLampShader = XsNew<XSlShaderInstance>();
        pLampShader->m_strName = "LampShader";
        XNamedAttribute* pAttribute = XsNew<XNamedAttribute>();
        pAttribute->m_strName = "Diffuse";
        pDiffuse = XsNew<XDataVector4f>();
        pAttribute->m_pData.Set(pDiffuse);
        pDiffuse->Release();
        QorMFAppendRef(pLampShader, &XSlShaderInstance::m_Attributes, pAttribute);
        pAttribute->Release();
        pLamp->m_pShader.Set(pLampShader);
        pLampShader->Release();
    }
    ~Graph() { pRoot->Release(); }
};

class XsSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_nLiveBefore = XsLiveObjects();
        m_pSearch = XSearchAction::Create();
        ASSERT_NE(m_pSearch, nullptr);
    }
    void TearDown() override
    {
        m_pSearch->Release();
        EXPECT_EQ(XSearchAction::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XsLiveObjects(), m_nLiveBefore);
    }

    std::string PathString()
    {
        XString text;
        EXPECT_EQ(m_pSearch->GetPathString(&text), S_OK);
        return static_cast<const char*>(text);
    }
    std::vector<XContainer*> Path()
    {
        uint32_t n = 0;
        XContainer* const* pp = m_pSearch->GetPath(&n);
        return std::vector<XContainer*>(pp, pp + n);
    }

    uint32_t m_nLiveBefore = 0;
    XSearchAction* m_pSearch = nullptr;
};

TEST_F(XsSearch, FindsByNameAndPathInDepthFirstOrder)
{
    Graph g;
    const std::string strLong(3000, 'x');
    const std::string strLongPath = "Body|" + strLong;
    const std::string strLongFound = "Root|Body|Hand|" + strLong;
    struct Case
    {
        const char* pszSearch;
        XContainer* pExpected;
        const char* pszPath;
    };
    const Case cases[] = {
        // The first of two nodes named Arm; the path runs from the root.
        {"Arm", g.pFirstArm, "Root|Arm"},
        {"Hand", g.pOuterHand, "Root|Hand"},
        // Only the Hand inside Body, though another comes first.
        {"Body|Hand", g.pInnerHand, "Root|Body|Hand"},
        // A switch core that hides every child neither limits nor is searched.
        {"Body|Arm", g.pInnerArm, "Root|Body|Arm"},
        // Components need not match consecutive levels.
        {"Root|Hand", g.pOuterHand, "Root|Hand"},
        // An empty last component finds a node with an empty name; empty
        // names are left out of the path string.
        {"Arm|", g.pEmpty, "Root|Arm"},
        {"", g.pEmpty, "Root|Arm"},
        // A component of any length.
        {strLongPath.c_str(), g.pLong, strLongFound.c_str()},
        {"Gun", g.pGun, "Root|Gun"},
        {"GunShader", g.pGunShader, "Root|Gun|GunShader"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszSearch).substr(0, 20));
        m_pSearch->SetSearchName(c.pszSearch);
        EXPECT_EQ(m_pSearch->Apply(g.pRoot), S_OK);
        EXPECT_EQ(m_pSearch->GetResult(), c.pExpected);
        ASSERT_FALSE(Path().empty());
        EXPECT_EQ(Path().front(), g.pRoot);
        EXPECT_EQ(Path().back(), c.pExpected);
        EXPECT_EQ(PathString(), c.pszPath);
    }
}

TEST_F(XsSearch, ShaderItemsAreFoundThroughShapesByChannelName)
{
    Graph g;
    struct Case
    {
        const char* pszSearch;
        XContainer* pItem;
        XContainer* pExpected;
    };
    // The instance of each found item is the element before it on the path.
    XContainer* pColourInstance = static_cast<XContainer*>(g.pGunShader->m_Uniforms.Elements<IXSerializable*>()[0]);
    XContainer* pColorBInstance = static_cast<XContainer*>(g.pGunShader->m_Uniforms.Elements<IXSerializable*>()[1]);
    const Case cases[] = {
        // A channel letter is dropped: ColourG names the uniform Colour.
        {"ColourG", pColourInstance, g.pColour},
        {"Colour", pColourInstance, g.pColour},
        {"GunShader|ColourR", pColourInstance, g.pColour},
        // Nothing is named ColorB without its letter: the exact name counts.
        {"ColorB", pColorBInstance, g.pColorB},
        // A named attribute yields its data.
        {"DiffuseR", nullptr, g.pDiffuse},
        {"LampShader|Diffuse", nullptr, g.pDiffuse},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszSearch);
        m_pSearch->SetSearchName(c.pszSearch);
        EXPECT_EQ(m_pSearch->Apply(g.pRoot), S_OK);
        EXPECT_EQ(m_pSearch->GetResult(), c.pExpected);
        std::vector<XContainer*> path = Path();
        ASSERT_GE(path.size(), 3u);
        EXPECT_EQ(path.back(), c.pExpected);
        if (c.pItem)
        {
            EXPECT_EQ(path[path.size() - 2], c.pItem);
            EXPECT_EQ(path[path.size() - 3], g.pGun);
        }
    }
    EXPECT_EQ(PathString(), "Root|Lamp");
}

TEST_F(XsSearch, MissesFailAndResetTheResult)
{
    Graph g;
    m_pSearch->SetSearchName("Arm");
    ASSERT_EQ(m_pSearch->Apply(g.pRoot), S_OK);
    for (const char* psz : {"Leg", "Hand|Body", "Arm|Finger", "Colou", "GunShader|Diffuse", "Gun|Colour"})
    {
        SCOPED_TRACE(psz);
        m_pSearch->SetSearchName(psz);
        EXPECT_EQ(m_pSearch->Apply(g.pRoot), E_FAIL);
        EXPECT_EQ(m_pSearch->GetResult(), nullptr);
        EXPECT_EQ(PathString(), "");
    }
    // A null name is the empty name.
    m_pSearch->SetSearchName(nullptr);
    EXPECT_EQ(m_pSearch->Apply(g.pRoot), S_OK);
    EXPECT_EQ(m_pSearch->GetResult(), g.pEmpty);
}
} // namespace search_test
