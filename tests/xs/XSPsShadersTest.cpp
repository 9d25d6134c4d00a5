// Programmable shaders: resolving programs through references, the
// prototype's program getters, parameter and texture lookups, attribute
// replacement, the compile step and the handle caches (through the test
// program compiler), fonts, the custom shaders and the shader library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeProgramCompiler.h"
#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_ShaderLibrary.h"

namespace
{
// Releases what a test made, in reverse order.
class Pool
{
public:
    // Release gives up just the one reference that New received. An object that a list or another
    // object in the test still holds a counted reference to lives on until that holder lets go as
    // well.
    ~Pool()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            (*it)->Release();
    }
    // The pool keeps the reference that comes from XsNew, so the returned pointer is borrowed: a
    // test must not release it, nor use it after the pool has gone out of scope.
    template <class T>
    T* New()
    {
        T* p = XsNew<T>();
        m_Objects.push_back(p);
        return p;
    }

private:
    std::vector<XContainer*> m_Objects;
};

// Makes one link of a reference chain. Calls can be nested, so RefTo(pool, RefTo(pool, p)) puts
// two links in front of p.
XPsProgReference* RefTo(Pool& pool, XPsProg* pProg)
{
    auto* pRef = pool.New<XPsProgReference>();
    pRef->SetProg(pProg);
    return pRef;
}

TEST(XsPsPrograms, ResolvingFollowsReferenceChainsAndReportsTheUnresolved)
{
    Pool pool;
    auto* pVert = pool.New<XPsVertProg>();
    // Two links deep, so that a resolver which follows a single reference and stops would fail the
    // next check.
    auto* pChain = RefTo(pool, RefTo(pool, pVert));
    EXPECT_EQ(QorResolvePsProg(pChain, &XPsVertProg::c_class), pVert);
    EXPECT_EQ(QorResolvePsProg(pVert, &XPsVertProg::c_class), pVert);
    EXPECT_EQ(QorResolvePsProg(pVert, &XPsProg::c_class), pVert) << "a class it derives from";
    {
        // Each case has a catcher in a block of its own, so that the asserts of one case are not
        // counted in another.
        AssertCatcher catcher;
        // The chain does end at a program, but at a vertex program, so the caller gets null
        // without an assert. The precompiled vertex program likewise does not count as an
        // XPsVertProg, in spite of its similar name.
        EXPECT_EQ(QorResolvePsProg(pChain, &XPsFragProg::c_class), nullptr);
        EXPECT_EQ(QorResolvePsProg(pool.New<XPsPreCompiledVertProg>(), &XPsVertProg::c_class), nullptr);
        EXPECT_EQ(catcher.Count(), 0u) << "a program of another kind is no error";
    }
    {
        AssertCatcher catcher;
        // The inner reference has no program set. Here the chain breaks off before any program is
        // reached, which is reported, unlike a program of the wrong kind.
        EXPECT_EQ(QorResolvePsProg(RefTo(pool, pool.New<XPsProgReference>()), &XPsVertProg::c_class), nullptr);
        EXPECT_TRUE(catcher.Saw("!\"Look this up in the library!\""));
    }
    {
        AssertCatcher catcher;
        EXPECT_EQ(QorResolvePsProg(nullptr, &XPsVertProg::c_class), nullptr);
        EXPECT_TRUE(catcher.Saw("pPsProg"));
    }
    {
        // A chain that comes back to itself ends.
        AssertCatcher catcher;
        auto* pA = pool.New<XPsProgReference>();
        auto* pB = RefTo(pool, pA);
        pA->SetProg(pB);
        EXPECT_EQ(QorResolvePsProg(pA, &XPsVertProg::c_class), nullptr);
        // Unties the loop before the pool releases both objects; two objects that hold counted
        // references to each other would otherwise never be freed.
        pA->SetProg(nullptr);
    }
}

TEST(XsPsPrograms, PrototypeGettersTakeTheFirstProgramThatResolves)
{
    Pool pool;
    auto* pFirst = pool.New<XPsVertProg>();
    auto* pSecond = pool.New<XPsVertProg>();
    auto* pSkinned = pool.New<XPsSkinnedVertProg>();
    auto* pFrag = pool.New<XPsFragProg>();
    auto* pPrototype = pool.New<XPsShaderPrototype>();
    // The order of the list is the point. The precompiled fragment program comes first and has to
    // be passed over to reach pFrag. pFirst sits behind two references but ahead of pSecond, so a
    // getter that looked at direct entries first would wrongly return pSecond.
    for (XPsProg* p : std::initializer_list<XPsProg*>{pool.New<XPsPreCompiledFragProg>(), pFrag, RefTo(pool, RefTo(pool, pFirst)),
                                                      pSecond, pSkinned})
        ASSERT_EQ(QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, p), S_OK);
    EXPECT_EQ(pPrototype->GetVertProg(), pFirst);
    EXPECT_EQ(pPrototype->GetSkinnedVertProg(), pSkinned);
    EXPECT_EQ(pPrototype->GetFragProg(), pFrag);

    // With nothing but precompiled programs in the list, the getters have no entry of the class
    // they look for and return null instead of a near match.
    auto* pPrecompiledOnly = pool.New<XPsShaderPrototype>();
    for (XPsProg* p : std::initializer_list<XPsProg*>{pool.New<XPsPreCompiledVertProg>(),
                                                      pool.New<XPsPreCompiledSkinnedVertProg>(),
                                                      pool.New<XPsPreCompiledFragProg>()})
        ASSERT_EQ(QorMFAppendRef(pPrecompiledOnly, &XPsShaderPrototype::m_Programs, p), S_OK);
    EXPECT_EQ(pPrecompiledOnly->GetVertProg(), nullptr);
    EXPECT_EQ(pPrecompiledOnly->GetSkinnedVertProg(), nullptr);
    EXPECT_EQ(pPrecompiledOnly->GetFragProg(), nullptr);
}

TEST(XsPsPrograms, NewProgramsHoldTheirDefaults)
{
    Pool pool;
    EXPECT_EQ(pool.New<XPsShaderInstance>()->m_fVersion, 0.99f);
    EXPECT_TRUE(pool.New<XPsTextureReference>()->m_bDataModified);
    // The type is already the vertex one while no program is set, so it says nothing about whether
    // the reference has a target.
    EXPECT_EQ(pool.New<XPsProgReference>()->m_eType, kPsProgType_Vert);
}

// Appends a parameter to the instance. The name is stored on the contents and not on the
// parameter, so with null contents pszName is ignored and the parameter stays nameless.
XUniformInstance* NewParameter(Pool& pool, XPsShaderInstance* pInstance, XUniform* pContents, const char* pszName)
{
    auto* pParameter = pool.New<XUniformInstance>();
    if (pContents)
    {
        pContents->m_strName = pszName;
        pParameter->SetContents(pContents);
    }
    // EXPECT and not ASSERT, because the ASSERT macros of the test library return without a value
    // and so cannot be used in a function that returns a pointer.
    EXPECT_EQ(QorMFAppendRef(pInstance, &XPsShaderInstance::m_Uniforms, pParameter), S_OK);
    return pParameter;
}

TEST(XsPsInstances, ParameterAndTextureLookupsMatchWholeNamesExactly)
{
    Pool pool;
    auto* pInstance = pool.New<XPsShaderInstance>();
    // A parameter without contents has no name to compare. Placed at index 0, it makes the lookups
    // below step over it before they can reach a match, and it shifts the others: pTint is at 1,
    // pTint2 at 2 and pTime at 3.
    NewParameter(pool, pInstance, nullptr, "");
    auto* pTint = NewParameter(pool, pInstance, pool.New<XUniformVector4f>(), "tintColour");
    auto* pTint2 = NewParameter(pool, pInstance, pool.New<XUniformFloat>(), "tintColour");
    auto* pTime = NewParameter(pool, pInstance, pool.New<XUniformTime>(), "time");
    EXPECT_EQ(pInstance->FindParameter("tintColour"), pTint) << "the first match";
    EXPECT_NE(pInstance->FindParameter("tintColour"), pTint2);
    EXPECT_EQ(pInstance->FindParameter("time"), pTime);
    EXPECT_EQ(pInstance->FindParameter("TintColour"), nullptr) << "letter case counts";
    EXPECT_EQ(pInstance->FindParameter("tint"), nullptr) << "a prefix is not a match";
    EXPECT_EQ(pInstance->FindParameter("tintColourX"), nullptr);
    EXPECT_EQ(pInstance->GetParameter(2), pTint2);
    // The count is the first index out of range, and it gives null rather than a read past the
    // end.
    EXPECT_EQ(pInstance->GetParameter(pInstance->GetParameterCount()), nullptr);

    // The names land at indices 0, 1 and 2. As diffuseMap is there twice, the lookup has to return
    // index 0, the earlier one.
    for (const char* pszName : {"diffuseMap", "normalMap", "diffuseMap"})
    {
        auto* pTexture = pool.New<XPsTextureReference>();
        pTexture->m_strPsParameterName = pszName;
        ASSERT_EQ(QorMFAppendRef(pInstance, &XPsShaderInstance::m_Textures, pTexture), S_OK);
    }
    EXPECT_EQ(pInstance->FindTexture("diffuseMap"), pInstance->GetTexture(0));
    EXPECT_EQ(pInstance->FindTexture("normalMap"), pInstance->GetTexture(1));
    EXPECT_EQ(pInstance->FindTexture("NormalMap"), nullptr);
    EXPECT_EQ(pInstance->FindTexture("normal"), nullptr);

    // Asked before and after the matching parameters are added. An answer remembered from these
    // first calls would be out of date and fail the later checks.
    EXPECT_FALSE(pInstance->UsesLightData());
    EXPECT_FALSE(pInstance->UsesViewMatrixInverse());
    NewParameter(pool, pInstance, pool.New<XUniformViewMatrixInverse>(), "viewInverse");
    EXPECT_TRUE(pInstance->UsesViewMatrixInverse());
    NewParameter(pool, pInstance, pool.New<XUniformLightData>(), "sun");
    EXPECT_TRUE(pInstance->UsesLightData());
}

// QorSetAttribute looks for the first element whose class is that of the new attribute or derived
// from it. It returns true when it replaced one and false when it appended, so the element count
// is checked too.
TEST(XsPsInstances, SetAttributeReplacesAnElementOfTheClassOrDerivedElseAppends)
{
    Pool pool;
    auto* pInstance = pool.New<XPsShaderInstance>();
    auto* pDepth = pool.New<XDepthTest>();
    auto* pBlend = pool.New<XBlendModeGL>();
    EXPECT_FALSE(QorSetAttribute(pInstance, pDepth));
    EXPECT_FALSE(QorSetAttribute(pInstance, pBlend));
    ASSERT_EQ(pInstance->GetAttributeCount(), 2u);

    // Same class: replaced in place, the old one released.
    auto* pDepth2 = pool.New<XDepthTest>();
    EXPECT_TRUE(QorSetAttribute(pInstance, pDepth2));
    EXPECT_EQ(pInstance->GetAttribute(0), pDepth2);
    // The reference left on the old element is the pool's own. The new one has two, the pool's and
    // the list's.
    EXPECT_EQ(pDepth->QorGetRefCount(), 1u);
    EXPECT_EQ(pDepth2->QorGetRefCount(), 2u);

    // A base class of an element: the element is replaced.
    auto* pBase = pool.New<XAttribute>();
    // Both elements derive from XAttribute, but just the first is replaced: pDepth2 at index 0
    // gives way, pBlend stays at index 1 and the count stays 2.
    EXPECT_TRUE(QorSetAttribute(pInstance, pBase));
    EXPECT_EQ(pInstance->GetAttribute(0), pBase);
    EXPECT_EQ(pInstance->GetAttributeCount(), 2u);

    // A class more derived than every element (a material is no kind of
    // blend mode): appended.
    auto* pMaterial = pool.New<XMaterial>();
    // Index 0 now holds a plain XAttribute, which is a base of the material and not derived from
    // it. The match works in one direction, so that element is not replaced.
    EXPECT_FALSE(QorSetAttribute(pInstance, pMaterial));
    EXPECT_EQ(pInstance->GetAttributeCount(), 3u);
    EXPECT_EQ(pInstance->FindAttributeIndex(&XMaterial::c_class), 2);
    EXPECT_EQ(pInstance->FindAttributeIndex(&XBlendModeGL::c_class), 1);
    // All three elements are attributes, so a search by the base class stops at index 0.
    EXPECT_EQ(pInstance->FindAttributeIndex(&XAttribute::c_class), 0);
    EXPECT_EQ(pInstance->FindAttributeIndex(&XFog::c_class), -1);

    AssertCatcher catcher;
    // False is also the result of an append, so the unchanged count of 3 is what shows that null
    // was not added to the list.
    EXPECT_FALSE(QorSetAttribute(pInstance, nullptr));
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(pInstance->GetAttributeCount(), 3u);
}

// The order of declaration fixes the parameter indices used below: xWorldViewProjection 0, tint 1,
// sun.position 2, diffuseMap 3, unusedMap 4. The body uses neither sun.position nor unusedMap. The
// light still gets its handle, while the texture lookup gives 0 for unusedMap.
const char* const c_pszPsVertexText =
    "uniform float4x4 xWorldViewProjection; uniform float4 tint; uniform float3 sun.position;\n"
    "uniform sampler2D diffuseMap; uniform sampler2D unusedMap;\n"
    "void vs() { xWorldViewProjection; tint; diffuseMap; }";
const char* const c_pszPsFragmentText = "uniform sampler2D detailMap; float4 main() { return detailMap; }";

TEST(XsPsInstances, CompilingAndHandleCachesUntilInvalidated)
{
    Pool pool;
    FakeProgramCompiler compiler;
    auto* pVert = pool.New<XPsVertProg>();
    auto* pFrag = pool.New<XPsFragProg>();
    pVert->SetShaderProg(c_pszPsVertexText);
    pFrag->SetShaderProg(c_pszPsFragmentText);
    ASSERT_EQ(pVert->Compile(&compiler), S_OK);
    EXPECT_EQ(compiler.programs[pVert->m_uApiHandle].entry, "vs");
    EXPECT_TRUE(pVert->m_bCompiled);
    EXPECT_FALSE(pVert->IsChanged());
    ASSERT_EQ(pFrag->Compile(&compiler), S_OK);
    EXPECT_EQ(compiler.programs[pFrag->m_uApiHandle].entry, "main");
    EXPECT_EQ(compiler.programs[pFrag->m_uApiHandle].eStage, XProgramStage::Fragment);

    // A failed compile still counts as tried, leaves the program marked and
    // unloaded, and destroyed the program before it.
    auto* pBroken = pool.New<XPsSkinnedVertProg>();
    // Set before the failing compile and not again, so the 12 seen after the later successful
    // compile also shows that a failure leaves the bone count alone.
    pBroken->m_uBoneCount = 12;
    pBroken->SetShaderProg("#error");
    size_t nLoaded = compiler.loaded.size();
    EXPECT_EQ(pBroken->Compile(&compiler), E_FAIL);
    // The flag says that a compile was tried, not that it worked. The handle of 0 is what shows
    // that there is no program to use.
    EXPECT_TRUE(pBroken->m_bCompiled);
    EXPECT_TRUE(pBroken->IsChanged());
    EXPECT_EQ(pBroken->m_uApiHandle, 0u);
    EXPECT_EQ(compiler.loaded.size(), nLoaded);
    pBroken->SetShaderProg("void vs() {}");
    ASSERT_EQ(pBroken->Compile(&compiler), S_OK);
    EXPECT_EQ(compiler.programs[pBroken->m_uApiHandle].uSkinMatrixCount, 12u);
    uint32_t uOld = pBroken->m_uApiHandle;
    // The text has not changed since the last compile, yet Compile builds again and destroys the
    // program it replaces. The list holds exactly uOld because the compiles before this one had no
    // earlier program to destroy.
    ASSERT_EQ(pBroken->Compile(&compiler), S_OK);
    EXPECT_EQ(compiler.destroyed, std::vector<uint32_t>{uOld});
    {
        AssertCatcher catcher;
        EXPECT_EQ(pool.New<XPsPreCompiledVertProg>()->Compile(&compiler), E_FAIL);
        EXPECT_TRUE(catcher.Saw("!\"Unknown XPSProg type!\""));
    }

    // An instance over a prototype with both programs.
    auto* pPrototype = pool.New<XPsShaderPrototype>();
    ASSERT_EQ(QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pFrag), S_OK);
    ASSERT_EQ(QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pVert), S_OK);
    auto* pInstance = pool.New<XPsShaderInstance>();
    pInstance->SetPrototype(pPrototype);
    auto* pTint = NewParameter(pool, pInstance, pool.New<XUniformVector4f>(), "tint");
    auto* pLight = pool.New<XUniformLightData>();
    auto* pSun = NewParameter(pool, pInstance, pLight, "sun");
    // These names become texture indices 0 to 3. They cover a sampler that is declared but unused,
    // one from the fragment program, one from the vertex program, and one that neither program
    // declares.
    for (const char* pszName : {"unusedMap", "detailMap", "diffuseMap", "missingMap"})
    {
        auto* pTexture = pool.New<XPsTextureReference>();
        pTexture->m_strPsParameterName = pszName;
        ASSERT_EQ(QorMFAppendRef(pInstance, &XPsShaderInstance::m_Textures, pTexture), S_OK);
    }
    const uint32_t uVert = pVert->m_uApiHandle;
    EXPECT_EQ(pTint->ResolveHandle(&compiler, uVert), FakeProgramCompiler::ParameterHandle(uVert, 1));
    // A light has no single uniform of its own. The parameter's name is joined with a member name,
    // sun.position here, and the handles found are kept in the contents, which is why pLight is
    // asked and not pSun.
    pSun->ResolveHandle(&compiler, uVert);
    EXPECT_EQ(pLight->GetHandle(kLDH_Position), FakeProgramCompiler::ParameterHandle(uVert, 2));

    auto* pShape = pool.New<XPsShape>();
    pShape->m_pShader.Set(pInstance);
    // Both programs of the prototype are searched: detailMap is found in the fragment program at
    // index 0 and diffuseMap in the vertex program at index 3.
    ASSERT_EQ(pShape->UpdateTextureParameterHandles(&compiler), S_OK);
    EXPECT_TRUE(pShape->m_bTextureParameterHandlesValid);
    EXPECT_EQ(pShape->GetTextureParameterHandle(0), 0u) << "declared but not used";
    EXPECT_EQ(pShape->GetTextureParameterHandle(1), FakeProgramCompiler::ParameterHandle(pFrag->m_uApiHandle, 0));
    EXPECT_EQ(pShape->GetTextureParameterHandle(2), FakeProgramCompiler::ParameterHandle(uVert, 3));
    // A texture that no program declares is no failure: its handle is 0, the update still returns
    // S_OK and the set still counts as valid.
    EXPECT_EQ(pShape->GetTextureParameterHandle(3), 0u);
    uint32_t nLookups = compiler.nLookups;
    // The second update returns early on the valid flag, without asking the compiler. A handle
    // belongs to the program it was looked up in, so the handles have to be invalidated before an
    // update will look them up again.
    ASSERT_EQ(pShape->UpdateTextureParameterHandles(&compiler), S_OK);
    EXPECT_EQ(compiler.nLookups, nLookups) << "valid handles are kept";

    // Set by hand, as nothing in this test looks up geometry handles; otherwise the flag could not
    // be seen to change.
    pShape->m_bGeometryParameterHandlesValid = true;
    // The call reaches past the shape's own flags into the instance it draws with, clearing the
    // handle of each parameter and the handles a light keeps in its contents.
    pShape->InvalidateParameterHandles();
    EXPECT_FALSE(pShape->m_bGeometryParameterHandlesValid);
    EXPECT_FALSE(pShape->m_bTextureParameterHandlesValid);
    EXPECT_EQ(pTint->m_uParameterHandle, 0u);
    EXPECT_EQ(pSun->m_uParameterHandle, 0u);
    EXPECT_EQ(pLight->GetHandleCount(), 0u);

    // A shape with a fixed-function shader only clears its flags.
    auto* pPlain = pool.New<XPsShape>();
    // This shader is no XPsShaderInstance and has no parameters to clear, so the call must not
    // treat it as one.
    pPlain->m_pShader.Set(pool.New<XSimpleShader>());
    pPlain->m_bTextureParameterHandlesValid = true;
    pPlain->InvalidateParameterHandles();
    EXPECT_FALSE(pPlain->m_bTextureParameterHandlesValid);
}

TEST(XsPsFonts, GlyphRectanglesOfSingleAndMultiPageFonts)
{
    Pool pool;
    auto* pFont = pool.New<XPsTexFont>();
    // The character code is the index. With 66 entries the last is 65, the code of 'A', so 'B' at
    // 66 is the first code out of range.
    XCoord2f* pCoords = QorMFGetWritableData<XCoord2f>(pFont, &XPsTexFont::m_CharCoords, nullptr, 66);
    XVector2f* pSizes = QorMFGetWritableData<XVector2f>(pFont, &XPsTexFont::m_CharSizes, nullptr, 66);
    pCoords[65] = {0.25f, 0.5f};
    pSizes[65] = {0.125f, 0.25f};
    XGlyphRect rect;
    ASSERT_TRUE(pFont->GetCharRect('A', &rect));
    // The corners go round the rectangle from (u, v): u + w = 0.25 + 0.125 = 0.375 and v + h = 0.5
    // + 0.25 = 0.75.
    const float aExpected[4][2] = {{0.25f, 0.5f}, {0.375f, 0.5f}, {0.375f, 0.75f}, {0.25f, 0.75f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(rect.aCorners[i].x, aExpected[i][0]);
        EXPECT_FLOAT_EQ(rect.aCorners[i].y, aExpected[i][1]);
    }
    EXPECT_FALSE(pFont->GetCharRect('B', &rect)) << "past the arrays";

    auto* pMulti = pool.New<XPsMultiTexFont>();
    auto* pPage0 = pool.New<XPsMultiTexFontPage>();
    auto* pPage1 = pool.New<XPsMultiTexFontPage>();
    ASSERT_EQ(QorMFAppendRef(pMulti, &XPsMultiTexFont::m_FontPages, pPage0), S_OK);
    ASSERT_EQ(QorMFAppendRef(pMulti, &XPsMultiTexFont::m_FontPages, pPage1), S_OK);
    // Three entries are the fewest that make glyph index 2 valid. Page 0 gets no arrays at all,
    // which the failing lookup of 0x0002 below relies on.
    QorMFGetWritableData<XCoord2f>(pPage1, &XPsMultiTexFontPage::m_GlyphCoords, nullptr, 3)[2] = {0.5f, 0.25f};
    QorMFGetWritableData<XVector2f>(pPage1, &XPsMultiTexFontPage::m_GlyphSizes, nullptr, 3)[2] = {0.25f, 0.5f};
    // The high byte of the code picks the page and the low byte the glyph within it.
    const char16_t uCode = 0x0102; // page 1, glyph 2
    EXPECT_EQ(XPsMultiTexFont::PageOf(uCode), 1u);
    ASSERT_TRUE(pMulti->GetGlyphRect(uCode, &rect));
    // The page's vertical axis runs the other way: from 1 - v - h to 1 - v.
    const float aFlipped[4][2] = {{0.5f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.5f, 0.75f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(rect.aCorners[i].x, aFlipped[i][0]);
        EXPECT_FLOAT_EQ(rect.aCorners[i].y, aFlipped[i][1]);
    }
    EXPECT_FALSE(pMulti->GetGlyphRect(0x0002, &rect)) << "page 0 has no glyph 2";
    // The high byte is 5 while the font has pages 0 and 1, so the page index is checked before any
    // glyph is looked up.
    EXPECT_FALSE(pMulti->GetGlyphRect(0x0500, &rect)) << "no page 5";
}

// ---------------------------------------------------------------------------
// Shader library

XPsShaderInstance* NamedPs(Pool& pool, const char* pszName)
{
    auto* p = pool.New<XPsShaderInstance>();
    p->m_strName = pszName;
    return p;
}

// A failed ASSERT here leaves just this function; the calling test carries on with the node
// missing from the folder.
void Add(XShaderLibraryFolder* pFolder, XShaderLibraryNode* pNode)
{
    ASSERT_EQ(QorMFAppendRef(pFolder, &XShaderLibraryFolder::m_Nodes, pNode), S_OK);
}

XShaderLibraryFolder* Folder(Pool& pool, const char* pszName)
{
    auto* p = pool.New<XShaderLibraryFolder>();
    p->m_strName = pszName;
    return p;
}

// The node gets no name of its own. Library paths match it by the name of its instance, so the
// instance must be named for the node to be found.
XPsShaderLibraryShader* PsNode(Pool& pool, XPsShaderInstance* pInstance)
{
    auto* p = pool.New<XPsShaderLibraryShader>();
    p->m_pShaderInstance.Set(pInstance);
    return p;
}

TEST(XsShaderLibrary, FindJoinsNamesWithBarsAndSearchesDepthFirst)
{
    Pool pool;
    // Main
    //   Water | Deep (Ps), Shallow (redirect to Deep2), Sl (fixed-function)
    //   Deep (Ps, the same full name as a later entry would have)
    //   Water | Deep (a second folder of the same name, reached later)
    //   Top (Ps, directly under the root), Empty (Ps node without instance)
    auto* pRoot = Folder(pool, "Main");
    auto* pWater = Folder(pool, "Water");
    auto* pDeep = NamedPs(pool, "Deep");
    auto* pDeep2 = NamedPs(pool, "Deep");
    auto* pTop = NamedPs(pool, "Top");
    auto* pDeepNode = PsNode(pool, pDeep);
    Add(pWater, pDeepNode);
    // A redirect has its own name, and paths use that one: Shallow leads to pDeep2, although that
    // instance is itself called Deep.
    auto* pRedirect = pool.New<XPsShaderLibraryRedirect>();
    pRedirect->m_strName = "Shallow";
    pRedirect->m_pRedirectToPsShader.Set(pDeep2);
    Add(pWater, pRedirect);
    auto* pSlInstance = pool.New<XSlShaderInstance>();
    pSlInstance->m_strName = "Sl";
    auto* pSlNode = pool.New<XShaderLibraryShader>();
    pSlNode->m_pShaderInstance.Set(pSlInstance);
    Add(pWater, pSlNode);
    Add(pRoot, pWater);
    // Main|Water|Deep now exists twice, with different instances. The search has to finish the
    // first Water folder before it comes to this one, so pDeepNode and pDeep are the expected
    // results.
    auto* pWaterAgain = Folder(pool, "Water");
    Add(pWaterAgain, PsNode(pool, pDeep2));
    Add(pRoot, pWaterAgain);
    auto* pTopNode = PsNode(pool, pTop);
    Add(pRoot, pTopNode);
    // Without an instance this node has no name to offer. A search that comes to it has to pass it
    // by without using the null instance.
    Add(pRoot, pool.New<XPsShaderLibraryShader>());

    // One path and what both lookups should give for it. A node with a null instance means that
    // the path exists but does not lead to an XPsShaderInstance, as for folders and the
    // fixed-function shader.
    struct Case
    {
        const char* pszName;
        XContainer* pNode;
        XPsShaderInstance* pInstance;
    };
    // The failing paths show that a match needs the full path from the root, the same letter case
    // and whole names; an empty path does not match the root either.
    const Case aCases[] = {
        {"Main", pRoot, nullptr},
        {"Main|Water", pWater, nullptr},
        {"Main|Water|Deep", pDeepNode, pDeep},
        {"Main|Water|Shallow", pRedirect, pDeep2},
        {"Main|Water|Sl", pSlNode, nullptr},
        {"Main|Top", pTopNode, pTop},
        {"Top", nullptr, nullptr},
        {"main|Water|Deep", nullptr, nullptr},
        {"Main|Water|deep", nullptr, nullptr},
        {"Main|Water|Dee", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(pRoot->Find(c.pszName), c.pNode);
        EXPECT_EQ(pRoot->FindPsShaderInstance(c.pszName), c.pInstance);
    }
    // Under a parent path the root's own path grows.
    EXPECT_EQ(pRoot->Find("Lib|Main|Top", "Lib"), pTopNode);
    EXPECT_EQ(pRoot->Find("Main|Top", "Lib"), nullptr);
    EXPECT_STREQ(pTopNode->GetInstanceName(), "Top");
}

} // namespace
