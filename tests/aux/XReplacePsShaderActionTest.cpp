// The replace-programmable-shader action: shapes get a copy of the library
// instance with the old instance's name, render states, changed uniform
// values, textures and skinning matrices; shapes sharing an instance share
// its replacement; skinned shapes get programs of their bone count; and
// names that cannot be resolved leave warnings.
#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "aux/XReplacePsShaderAction.h"
#include "support/AssertCatcher.h"
#include "xmath/XVector4.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_ShaderLibrary.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"

namespace ReplaceTest
{
// Every object made here, released at the end of the test.
class Objects
{
public:
    ~Objects()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            (*it)->Release();
    }
    template <class T>
    T* New()
    {
        T* p = ConvNew<T>();
        m_Made.push_back(p);
        return p;
    }
    XUniformInstance* Uniform(XPsShaderInstance* pShader, XUniform* pUniform, const char* pszName)
    {
        pUniform->m_strName = pszName;
        XUniformInstance* p = New<XUniformInstance>();
        p->m_pContents.Set(pUniform);
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, p);
        return p;
    }
    XPsTextureReference* Texture(XPsShaderInstance* pShader, const char* pszName)
    {
        XPsTextureReference* p = New<XPsTextureReference>();
        p->m_strPsParameterName = pszName;
        XOglTextureMap* pMap = New<XOglTextureMap>();
        pMap->m_pTexture.Set(New<XImage>());
        p->m_pTextureMap.Set(pMap);
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, p);
        return p;
    }

private:
    std::vector<XContainer*> m_Made;
};

struct Library
{
    XShaderLibraryFolder* pRoot;
    XPsShaderInstance* pGlow;
    XPsShaderPrototype* pPrototype;
    XUniformVector4f* pTint;
    XUniformFloat* pGloss;
    XPsTextureReference* pTexture0;
};

// "Lib|Glow": tint and gloss uniforms, a "Texture0" texture, and a plain
// vertex, a 30-bone skinned vertex (through a reference) and a fragment
// program.
Library MakeLibrary(Objects& o)
{
    Library lib;
    lib.pRoot = o.New<XShaderLibraryFolder>();
    lib.pRoot->m_strName = "Lib";
    lib.pGlow = o.New<XPsShaderInstance>();
    lib.pGlow->m_strName = "Glow";
    lib.pPrototype = o.New<XPsShaderPrototype>();
    XPsSkinnedVertProg* pSkinned = o.New<XPsSkinnedVertProg>();
    pSkinned->m_uBoneCount = 30;
    XPsProgReference* pRef = o.New<XPsProgReference>();
    pRef->m_pProg.Set(pSkinned);
    for (XContainer* p : {static_cast<XContainer*>(o.New<XPsVertProg>()), static_cast<XContainer*>(pRef),
                          static_cast<XContainer*>(o.New<XPsFragProg>())})
        QorMFAppendRef(lib.pPrototype, &XPsShaderPrototype::m_Programs, p);
    lib.pGlow->m_pPrototype.Set(lib.pPrototype);
    lib.pTint = o.New<XUniformVector4f>();
    lib.pTint->m_Value = {1, 1, 1, 1};
    o.Uniform(lib.pGlow, lib.pTint, "tint");
    lib.pGloss = o.New<XUniformFloat>();
    lib.pGloss->m_fValue = 2.0f;
    o.Uniform(lib.pGlow, lib.pGloss, "gloss");
    lib.pTexture0 = o.Texture(lib.pGlow, "Texture0");
    XPsShaderLibraryShader* pNode = o.New<XPsShaderLibraryShader>();
    pNode->m_pShaderInstance.Set(lib.pGlow);
    QorMFAppendRef(lib.pRoot, &XShaderLibraryFolder::m_Nodes, pNode);
    return lib;
}

// An instance naming the library entry: a changed tint, an unchanged gloss,
// skinning matrices, a "Texture" texture and a cull-face attribute.
XPsShaderInstance* MakeOld(Objects& o, const char* pszLibraryName)
{
    XPsShaderInstance* p = o.New<XPsShaderInstance>();
    p->m_strName = "mine";
    p->m_strLibraryName = pszLibraryName;
    XUniformVector4f* pTint = o.New<XUniformVector4f>();
    pTint->m_Value = {0.5f, 0.25f, 0.125f, 1};
    pTint->m_bDataModified = true;
    o.Uniform(p, pTint, "tint");
    XUniformFloat* pGloss = o.New<XUniformFloat>();
    pGloss->m_fValue = 7.0f;
    o.Uniform(p, pGloss, "gloss");
    o.Uniform(p, o.New<XUniformMatrixArray>(), "skinMatrixs");
    o.Texture(p, "Texture");
    QorMFAppendRef(p, &XPsShaderInstance::m_ShaderAttributes, o.New<XCullFace>());
    return p;
}

template <class Shape>
Shape* ShapeWith(Objects& o, XGroup* pRoot, XPsShaderInstance* pShader, uint32_t nBones = 0)
{
    Shape* p = o.New<Shape>();
    p->m_pShader.Set(pShader);
    p->m_bTextureParameterHandlesValid = true;
    if constexpr (std::is_same_v<Shape, XPsSkinShape>)
        for (uint32_t i = 0; i < nBones; ++i)
            QorMFAppendRef(p, &XPsSkinShape::m_Bones, o.New<XBone>());
    pRoot->AddChild(p);
    return p;
}

QorPtr<XReplacePsShaderAction> NewReplaceAction()
{
    QorPtr<XReplacePsShaderAction> p;
    p.Attach(ConvNew<XReplacePsShaderAction>());
    return p;
}

std::vector<std::string> Warnings(XReplacePsShaderAction* p)
{
    std::vector<std::string> v;
    for (uint32_t i = 0; i < p->GetWarningCount(); ++i)
        v.push_back(p->GetWarning(i));
    return v;
}

std::vector<const QorClass*> ProgramClasses(XPsShaderInstance* p)
{
    std::vector<const QorClass*> v;
    for (uint32_t i = 0; i < p->GetPrototype()->GetProgramCount(); ++i)
        v.push_back(p->GetPrototype()->GetProgram(i)->GetClass());
    return v;
}
} // namespace ReplaceTest

using namespace ReplaceTest;

TEST(ReplacePsShader, ShapesGetTheLibraryInstanceWithTheirOwnSettings)
{
    Objects o;
    Library lib = MakeLibrary(o);
    XPsShaderInstance* pOld = MakeOld(o, "Lib|Glow");
    XGroup* pRoot = o.New<XGroup>();
    XPsShape* pA = ShapeWith<XPsShape>(o, pRoot, pOld);
    XPsShape* pB = ShapeWith<XPsShape>(o, pRoot, pOld);
    XPsShaderInstance* pUnnamed = o.New<XPsShaderInstance>();
    XPsShape* pC = ShapeWith<XPsShape>(o, pRoot, pUnnamed);

    QorPtr<XReplacePsShaderAction> pAction = NewReplaceAction();
    pAction->AddShaderLibrary(lib.pRoot);
    EXPECT_EQ(pAction->Apply(pRoot), S_OK);
    EXPECT_EQ(pAction->GetWarningCount(), 0u);

    // Both shapes share one new instance; the unnamed one is left alone.
    XPsShaderInstance* pNew = QorDynamicCast<XPsShaderInstance>(pA->m_pShader.Get());
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew, pOld);
    EXPECT_NE(pNew, lib.pGlow);
    EXPECT_EQ(pB->m_pShader.Get(), pNew);
    EXPECT_EQ(pC->m_pShader.Get(), pUnnamed);
    EXPECT_FALSE(pA->m_bTextureParameterHandlesValid);

    // Name and render states are the old instance's.
    EXPECT_TRUE(pNew->m_strName == "mine");
    ASSERT_EQ(pNew->GetAttributeCount(), 1u);
    EXPECT_EQ(pNew->GetAttribute(0), pOld->GetAttribute(0));
    // Uniforms are the new instance's own copies; the changed tint came
    // across, the unchanged gloss kept the library's value, and the old
    // skinning matrices were appended.
    ASSERT_EQ(pNew->GetParameterCount(), 3u);
    XUniformVector4f* pTint = QorDynamicCast<XUniformVector4f>(pNew->GetParameter(0)->GetContents());
    XUniformFloat* pGloss = QorDynamicCast<XUniformFloat>(pNew->GetParameter(1)->GetContents());
    ASSERT_NE(pTint, nullptr);
    ASSERT_NE(pGloss, nullptr);
    EXPECT_NE(pTint, lib.pTint);
    EXPECT_EQ(pTint->m_Value.x, 0.5f);
    EXPECT_EQ(pTint->m_Value.z, 0.125f);
    EXPECT_EQ(pGloss->m_fValue, 2.0f);
    EXPECT_EQ(pNew->GetParameter(2), pOld->FindParameter("skinMatrixs"));
    EXPECT_EQ(lib.pTint->m_Value.x, 1.0f);
    // "Texture0" takes the old "Texture" map; the library keeps its own.
    EXPECT_EQ(pNew->FindTexture("Texture0")->m_pTextureMap.Get(), pOld->FindTexture("Texture")->m_pTextureMap.Get());
    EXPECT_NE(lib.pTexture0->m_pTextureMap.Get(), pOld->FindTexture("Texture")->m_pTextureMap.Get());
    // A plain shape keeps the plain vertex and the fragment program.
    EXPECT_EQ(ProgramClasses(pNew),
              (std::vector<const QorClass*>{&XPsVertProg::c_class, &XPsFragProg::c_class}));
    EXPECT_EQ(lib.pPrototype->GetProgramCount(), 3u);
}

TEST(ReplacePsShader, OldInstancesSharingUniformsShareTheirCopies)
{
    // Two old instances whose uniforms are one set of objects get two new
    // instances whose uniforms are again one set; an instance with uniforms
    // of its own gets its own copies.
    Objects o;
    Library lib = MakeLibrary(o);
    XPsShaderInstance* pFirst = MakeOld(o, "Lib|Glow");
    XPsShaderInstance* pSecond = o.New<XPsShaderInstance>();
    pSecond->m_strLibraryName = "Lib|Glow";
    for (uint32_t i = 0; i < pFirst->GetParameterCount(); ++i)
        QorMFAppendRef(pSecond, &XPsShaderInstance::m_Uniforms, pFirst->GetParameter(i));
    // Held by its uniform instance alone: not shared.
    XPsShaderInstance* pOwn = MakeOld(o, "Lib|Glow");
    XUniformVector4f* pOwnTint = ConvNew<XUniformVector4f>();
    pOwnTint->m_strName = "tint";
    pOwn->GetParameter(0)->m_pContents.Set(pOwnTint);
    pOwnTint->Release();
    XGroup* pRoot = o.New<XGroup>();
    XPsShape* pA = ShapeWith<XPsShape>(o, pRoot, pFirst);
    XPsShape* pB = ShapeWith<XPsShape>(o, pRoot, pSecond);
    XPsShape* pC = ShapeWith<XPsShape>(o, pRoot, pOwn);
    QorPtr<XReplacePsShaderAction> pAction = NewReplaceAction();
    pAction->AddShaderLibrary(lib.pRoot);
    pAction->Apply(pRoot);
    auto tintOf = [](XPsShape* pShape) {
        return static_cast<XPsShaderInstance*>(pShape->m_pShader.Get())->GetParameter(0)->GetContents();
    };
    EXPECT_NE(pA->m_pShader.Get(), pB->m_pShader.Get());
    EXPECT_EQ(tintOf(pA), tintOf(pB));
    EXPECT_NE(tintOf(pA), tintOf(pC));
    EXPECT_NE(tintOf(pA), static_cast<XUniform*>(lib.pTint));
}

TEST(ReplacePsShader, SkinnedShapesInModeTwoGetProgramsOfTheirBoneCount)
{
    Objects o;
    Library lib = MakeLibrary(o);
    XGroup* pRoot = o.New<XGroup>();
    XPsSkinShape* pFirst = ShapeWith<XPsSkinShape>(o, pRoot, MakeOld(o, "Lib|Glow"), 20);
    XPsSkinShape* pSecond = ShapeWith<XPsSkinShape>(o, pRoot, MakeOld(o, "Lib|Glow"), 20);
    XPsSkinShape* pThirty = ShapeWith<XPsSkinShape>(o, pRoot, MakeOld(o, "Lib|Glow"), 30);
    QorPtr<XReplacePsShaderAction> pAction = NewReplaceAction();
    pAction->AddShaderLibrary(lib.pRoot);
    pAction->SetMode(2);
    EXPECT_EQ(pAction->GetMode(), 2u);
    pAction->Apply(pRoot);
    // One 20-bone copy joined the library; the second 20-bone shape and the
    // 30-bone shape found theirs.
    ASSERT_EQ(lib.pPrototype->GetProgramCount(), 4u);
    XPsSkinnedVertProg* pAdded = QorDynamicCast<XPsSkinnedVertProg>(lib.pPrototype->GetProgram(3));
    ASSERT_NE(pAdded, nullptr);
    EXPECT_EQ(pAdded->m_uBoneCount, 20);
    for (XPsSkinShape* pShape : {pFirst, pSecond, pThirty})
    {
        XPsShaderInstance* pNew = QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get());
        ASSERT_NE(pNew, nullptr);
        // In the library's order: the 30-bone program comes before the
        // fragment program, the added 20-bone one after it.
        const bool b30 = pShape == pThirty;
        const std::vector<const QorClass*> expected =
            b30 ? std::vector<const QorClass*>{&XPsSkinnedVertProg::c_class, &XPsFragProg::c_class}
                : std::vector<const QorClass*>{&XPsFragProg::c_class, &XPsSkinnedVertProg::c_class};
        ASSERT_EQ(ProgramClasses(pNew), expected);
        EXPECT_EQ(static_cast<XPsSkinnedVertProg*>(pNew->GetPrototype()->GetProgram(b30 ? 0 : 1))->m_uBoneCount,
                  b30 ? 30 : 20);
    }
    EXPECT_EQ(pFirst->m_pShader.Get() == pSecond->m_pShader.Get(), false); // two old instances, two copies
}

TEST(ReplacePsShader, NamesThatCannotBeResolvedLeaveWarnings)
{
    Objects o;
    Library lib = MakeLibrary(o);
    XGroup* pRoot = o.New<XGroup>();
    XPsShaderInstance* pA = MakeOld(o, "Lib|Glow");
    XPsShaderInstance* pB = MakeOld(o, "Lib|Dull");
    ShapeWith<XPsShape>(o, pRoot, pA);
    ShapeWith<XPsShape>(o, pRoot, pB);
    ShapeWith<XPsSkinShape>(o, pRoot, MakeOld(o, "Lib|Dull"), 3); // a skinned miss adds nothing

    QorPtr<XReplacePsShaderAction> pAction = NewReplaceAction();
    pAction->Apply(pRoot);
    EXPECT_EQ(Warnings(pAction.Get()),
              (std::vector<std::string>{"### WARNING ### : ShaderLibrary not loaded could not find shader [Lib|Glow]",
                                        "### WARNING ### : ShaderLibrary not loaded could not find shader [Lib|Dull]",
                                        "### WARNING ### : ShaderLibrary not loaded could not find shader [Lib|Dull]"}));
    pAction->AddShaderLibrary(lib.pRoot);
    pAction->Apply(pRoot);
    EXPECT_EQ(Warnings(pAction.Get()),
              std::vector<std::string>{"### WARNING ### : Can't find Shader [Lib|Dull] in any ShaderLibrary"});
    {
        AssertCatcher catcher;
        EXPECT_EQ(pAction->GetWarning(1), nullptr);
        EXPECT_TRUE(catcher.Saw("uWarningIndex < m_errorMsgs.size()"));
    }
    pAction->ClearShaderLibraries();
    pAction->Apply(pRoot);
    EXPECT_EQ(pAction->GetWarningCount(), 2u); // the replaced shape names the library entry still
}
