// Render-state attributes and their kinds, fixed-function shaders, texture
// placement, uniforms and the Sl programs' compile step (through the test
// program compiler).
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "FakeProgramCompiler.h"
#include "XsTestSupport.h"
#include "xbase/QorClassManager.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_SlShaders.h"

namespace
{
// Every attribute class built here.
XContainerClass* const c_apAttributeClasses[] = {
    &XAttribute::c_class,      &XMaterial::c_class,           &XAlphaTest::c_class,    &XPerPixelAlphaBlend::c_class,
    &XIgnoreVertexAlpha::c_class, &XDrawMask::c_class,         &XStencilTest::c_class,  &XZBufferWriteEnable::c_class,
    &XDepthTest::c_class,      &XShadeMode::c_class,          &XCullFace::c_class,     &XFillMode::c_class,
    &XLightingEnable::c_class, &XPolygonOffset::c_class,      &XBlendModeGL::c_class,  &XLineWidth::c_class,
    &XLineStipple::c_class,    &XFog::c_class};

TEST(XsAttributes, EachAttributeClassHasItsOwnKindAndItsObjectsCarryIt)
{
    std::set<uint32_t> kinds;
    for (XContainerClass* pClass : c_apAttributeClasses)
    {
        SCOPED_TRACE(pClass->GetClassName());
        uint8_t uKind = XAttributeKindMap::GetAttributeIndex(pClass->GetContainerId());
        EXPECT_LT(uKind, XAttributeKindMap::kMaxAttributeCount);
        // The insert reports false for a value already in the set, so two classes sharing a kind
        // fail at the second of them.
        EXPECT_TRUE(kinds.insert(uKind).second);
        EXPECT_EQ(XAttributeKindMap::GetAttributeClass(uKind), pClass);
        // Built from the class id rather than with XsNew, so the loop needs no static type. The
        // cast relies on every class in the table deriving from XAttribute.
        auto* pAttribute = static_cast<XAttribute*>(NewContainerOfClass(*pClass->GetClassGuid()));
        ASSERT_NE(pAttribute, nullptr);
        EXPECT_EQ(pAttribute->GetAttributeIndex(), uKind);
        pAttribute->Release();
    }
    // The root attribute class, which sets no state, holds kind 0.
    EXPECT_EQ(XAttributeKindMap::GetAttributeIndex(XAttribute::c_class.GetContainerId()), 0u);
    EXPECT_LE(XAttributeKindMap::GetAttributeCount(), XAttributeKindMap::kMaxAttributeCount);
    // The table above lists 18 classes with distinct kinds. This is a lower bound because further
    // attribute classes may be registered as well.
    EXPECT_GE(XAttributeKindMap::GetAttributeCount(), 18u);
    // Classes of other categories have no kind; an id past the table is
    // refused.
    EXPECT_EQ(XAttributeKindMap::GetAttributeIndex(XShader::c_class.GetContainerId()), XAttributeKindMap::kNoKind);
    EXPECT_EQ(XAttributeKindMap::GetAttributeIndex(1023), XAttributeKindMap::kNoKind);
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// The flags are the objects' internal flags, where 0x01 marks an object as shared. bSameFields
// concerns the fields other than the enable switch and those flags.
struct EqualCase
{
    const char* pszWhat;
    bool bEnableA, bEnableB;
    uint8_t uFlagsA, uFlagsB;
    bool bSameFields;
    bool bEqual;
};

// Is-equal of two new T set up as the case says; when the fields are to
// differ, Differ changes the second one. Both directions must agree.
template <class T, class F>
bool EqualFor(const EqualCase& c, F Differ)
{
    T* a = XsNew<T>();
    T* b = XsNew<T>();
    a->m_bEnable = c.bEnableA, b->m_bEnable = c.bEnableB;
    a->SetInternalFlags(c.uFlagsA), b->SetInternalFlags(c.uFlagsB);
    // Only the second object is changed; the first keeps its initial values. Differ must therefore
    // write something other than the initial value, or the rows expecting inequality would compare
    // equal.
    if (!c.bSameFields)
        Differ(b);
    bool bEqual = a->IsEqual(b);
    EXPECT_EQ(b->IsEqual(a), bEqual);
    a->Release();
    b->Release();
    return bEqual;
}

// Two attributes are equal without a look at their other fields only if both are disabled and both
// are shared. Flags 0x01 and 0x01 with both disabled give true although the fields differ;
// changing one flag to 0x00, or enabling both, makes the fields decide and gives false.
TEST(XsAttributes, IsEqualComparesStateAndTakesTheSharedDisabledShortcut)
{
    const EqualCase aCases[] = {
        {"both disabled and shared, fields differ", false, false, 0x01, 0x01, false, true},
        {"both disabled, one not shared, fields differ", false, false, 0x01, 0x00, false, false},
        {"both disabled, neither shared, same fields", false, false, 0x00, 0x00, true, true},
        {"both enabled and shared, fields differ", true, true, 0x01, 0x01, false, false},
        {"both enabled and shared, same fields", true, true, 0x01, 0x01, true, true},
    };
    // The attributes with the shortcut, each with a field that differs.
    for (const EqualCase& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(EqualFor<XAlphaTest>(c, [](XAlphaTest* p) { p->m_fRefValue = 0.5f; }), c.bEqual);
        EXPECT_EQ(EqualFor<XFog>(c, [](XFog* p) { p->m_Color = {1, 0, 0, 1}; }), c.bEqual);
        EXPECT_EQ(EqualFor<XStencilTest>(c, [](XStencilTest* p) { p->m_uTestMask = 15; }), c.bEqual);
        EXPECT_EQ(EqualFor<XDepthTest>(c, [](XDepthTest* p) { p->m_fFarZ = 0.5f; }), c.bEqual);
        EXPECT_EQ(EqualFor<XLightingEnable>(c, [](XLightingEnable* p) { p->m_AmbientColor = {1, 1, 1, 1}; }),
                  c.bEqual);
    }

    // Attributes without the shortcut compare their fields whatever the
    // flags; attributes of different classes never compare equal.
    auto* pBlendA = XsNew<XPerPixelAlphaBlend>();
    auto* pBlendB = XsNew<XPerPixelAlphaBlend>();
    // Both carry the shared flag, yet the comparison with another class below must still fail in
    // either direction, as must the one with null.
    pBlendA->SetInternalFlags(0x01), pBlendB->SetInternalFlags(0x01);
    EXPECT_TRUE(pBlendA->IsEqual(pBlendB));
    auto* pIgnore = XsNew<XIgnoreVertexAlpha>();
    EXPECT_FALSE(pBlendA->IsEqual(pIgnore));
    EXPECT_FALSE(pIgnore->IsEqual(pBlendA));
    EXPECT_FALSE(pBlendA->IsEqual(nullptr));
    auto* pMaterialA = XsNew<XMaterial>();
    auto* pMaterialB = XsNew<XMaterial>();
    EXPECT_TRUE(pMaterialA->IsEqual(pMaterialB));
    // The two materials were equal just before, so this one field alone decides the next result.
    pMaterialB->m_fPower = 8.0f;
    EXPECT_FALSE(pMaterialA->IsEqual(pMaterialB));
    for (XContainer* p : std::initializer_list<XContainer*>{pBlendA, pBlendB, pIgnore, pMaterialA, pMaterialB})
        p->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsShaders, TransparencySettingReplacesBitsOneAndTwoOnly)
{
    auto* pShader = XsNew<XSimpleShader>();
    // A new shader's name reads as an empty string and not as null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(pShader->GetName(), "");
    // 0x9 sets bits 0 and 3, the neighbours of the two-bit mode field, so a setter that touched
    // either would show. Mode 2 is stored shifted by one as 0x4, giving 0xD.
    pShader->m_uFlags = 0x9;
    pShader->SetTransparencyMode(2);
    EXPECT_EQ(pShader->m_uFlags, 0xDu);
    EXPECT_EQ(pShader->GetTransparencyMode(), 2u);
    // Going from mode 2 to mode 1 needs the old bits cleared first: merely adding 0x2 to 0xD would
    // give 0xF instead of 0xB.
    pShader->SetTransparencyMode(1);
    EXPECT_EQ(pShader->m_uFlags, 0xBu);
    pShader->SetTransparencyMode(0);
    EXPECT_EQ(pShader->m_uFlags, 0x9u);
    pShader->Release();
}

TEST(XsShaders, ShadersHoldOneReferencePerSlot)
{
    auto* pStage = XsNew<XTextureStage>();
    auto* pLightmap = XsNew<XLightmapShader>();
    pLightmap->SetDiffuse(pStage);
    EXPECT_EQ(pStage->QorGetRefCount(), 2u);
    // Setting the held stage again must leave the count at two: one reference for the test and one
    // for the slot.
    pLightmap->SetDiffuse(pStage); // the stage it already holds
    EXPECT_EQ(pStage->QorGetRefCount(), 2u);
    EXPECT_EQ(pLightmap->GetDiffuse(), pStage);
    EXPECT_EQ(pLightmap->GetLightmap(), nullptr);

    auto* pSimple = XsNew<XSimpleShader>();
    auto* pMulti = XsNew<XMultiShader>();
    // The list keeps duplicates, and each entry holds a reference of its own: the test's one plus
    // two entries make three. Releasing the multi shader gives back both.
    ASSERT_EQ(QorMFAppendRef(pMulti, &XMultiShader::m_Shaders, pSimple), S_OK);
    ASSERT_EQ(QorMFAppendRef(pMulti, &XMultiShader::m_Shaders, pSimple), S_OK);
    EXPECT_EQ(pSimple->QorGetRefCount(), 3u);
    pMulti->Release();
    EXPECT_EQ(pSimple->QorGetRefCount(), 1u);
    pSimple->Release();
    pLightmap->Release();
    EXPECT_EQ(pStage->QorGetRefCount(), 1u);
    pStage->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// (u, v) through a row-vector 4x4 matrix.
XVector2f Place(const XMatrix4f& m, float u, float v)
{
    // The point is taken as (u, v, 0, 1), so the third row drops out and the offset comes from the
    // fourth row, m41 and m42.
    return {u * m.m11 + v * m.m21 + m.m41, u * m.m12 + v * m.m22 + m.m42};
}

TEST(XsTextures, PlacementMatrixScalesOffsetsAndRotatesAboutTheCentre)
{
    struct Case
    {
        XVector2f repeat, offset;
        float fRotate;
        XVector2f in, out;
    };
    const float kPi = 3.14159265358979f;
    // Scaling works from the origin: 0.25 times 2 gives 0.5. Rotation works about (0.5, 0.5): the
    // point (1, 0.5) lies half a unit to the right of the centre, and a quarter turn moves it to
    // (0.5, 1). An offset is added, so 0.5 becomes 0.75. The last row checks that the neutral
    // settings change nothing.
    const Case aCases[] = {
        {{2, 2}, {0, 0}, 0.0f, {0.25f, 0.25f}, {0.5f, 0.5f}},
        {{1, 1}, {0, 0}, kPi / 2, {1.0f, 0.5f}, {0.5f, 1.0f}},
        {{1, 1}, {0.25f, 0}, 0.0f, {0.5f, 0.5f}, {0.75f, 0.5f}},
        {{1, 1}, {0, 0}, kPi, {0.0f, 0.0f}, {1.0f, 1.0f}},
        {{1, 1}, {0, 0}, 0.0f, {0.3f, 0.7f}, {0.3f, 0.7f}},
    };
    for (const Case& c : aCases)
    {
        auto* pPlacement = XsNew<XTexturePlacement2D>();
        pPlacement->SetRepeatUV(c.repeat.x, c.repeat.y);
        pPlacement->SetOffset(c.offset.x, c.offset.y);
        pPlacement->SetRotateUV(c.fRotate);
        EXPECT_TRUE(pPlacement->IsChanged());
        // The return value is 0 when the matrix was rebuilt and 1 when there was nothing to do.
        // Rebuilding also clears the change mark that the setters left.
        EXPECT_EQ(pPlacement->UpdateMatrix(), 0);
        EXPECT_FALSE(pPlacement->IsChanged());
        XVector2f out = Place(pPlacement->m_Matrix, c.in.x, c.in.y);
        // The tolerance is needed because pi and its sine and cosine are not exact in float.
        EXPECT_NEAR(out.x, c.out.x, 1e-5f);
        EXPECT_NEAR(out.y, c.out.y, 1e-5f);
        // Nothing changed since: nothing done.
        pPlacement->m_Matrix.m11 = 42.0f;
        // The 42 written by hand acts as a marker: none of the cases yields it for this element,
        // so a rebuild would overwrite it.
        EXPECT_EQ(pPlacement->UpdateMatrix(), 1);
        EXPECT_EQ(pPlacement->m_Matrix.m11, 42.0f);
        pPlacement->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}

TEST(XsUniforms, MatrixArraysPassAFloatPerFourBytes)
{
    auto* pArray = XsNew<XUniformMatrixArray>();
    // The array is stored as raw bytes, so the float count follows from its length: 96 / 4 = 24.
    // That is not a whole number of 4x4 matrices, so the count does not depend on complete ones.
    QorMFGetWritableData<uint8_t>(pArray, &XUniformMatrixArray::m_Data, nullptr, 96);
    EXPECT_EQ(pArray->GetFloatCount(), 24u);
    pArray->Release();
}

TEST(XsUniforms, InstancesCacheTheParameterHandleAndLightDataItsElevenHandles)
{
    FakeProgramCompiler compiler;
    // The order of the declarations fixes the handle indices expected below: tint 0,
    // sun.diffuseColour 1, sun.position 2 and sun.doShadow 3.
    const char* pszText =
        "uniform float4 tint; uniform float3 sun.diffuseColour; uniform float3 sun.position;\n"
        "uniform float sun.doShadow; float4 main() { return tint; }";
    uint32_t uProgram = compiler.CreateProgram(pszText, "main", XProgramStage::Fragment, 0);
    ASSERT_NE(uProgram, 0u);

    auto* pInstance = XsNew<XUniformInstance>();
    // Zero stands for "no handle", which is also why the program handle is checked against it
    // above.
    EXPECT_EQ(pInstance->ResolveHandle(&compiler, uProgram), 0u) << "no contents";
    auto* pTint = XsNew<XUniformVector4f>();
    pTint->m_strName = "tint";
    pInstance->SetContents(pTint);
    uint32_t uHandle = pInstance->ResolveHandle(&compiler, uProgram);
    EXPECT_EQ(uHandle, FakeProgramCompiler::ParameterHandle(uProgram, 0));
    // Taken after the first resolve, so that the comparison below counts only what the second call
    // looks up.
    uint32_t nLookups = compiler.nLookups;
    EXPECT_EQ(pInstance->ResolveHandle(&compiler, uProgram), uHandle);
    EXPECT_EQ(compiler.nLookups, nLookups) << "a cached handle is not looked up again";

    auto* pLight = XsNew<XUniformLightData>();
    pLight->m_strName = "sun";
    auto* pLightInstance = XsNew<XUniformInstance>();
    pLightInstance->SetContents(pLight);
    // The call returns 0, yet it has a second effect: it fills the light's own handles by looking
    // up member names under the light's name, such as sun.position. Its result alone does not tell
    // whether the light was found.
    EXPECT_EQ(pLightInstance->ResolveHandle(&compiler, uProgram), 0u) << "no parameter called sun";
    // Every slot exists after a resolve, including those whose parameter the program lacks; these
    // hold 0, as the specular one does.
    ASSERT_EQ(pLight->GetHandleCount(), static_cast<uint32_t>(kLDH_Count));
    EXPECT_EQ(pLight->GetHandle(kLDH_Diffuse), FakeProgramCompiler::ParameterHandle(uProgram, 1));
    EXPECT_EQ(pLight->GetHandle(kLDH_Position), FakeProgramCompiler::ParameterHandle(uProgram, 2));
    EXPECT_EQ(pLight->GetHandle(kLDH_Shadow), FakeProgramCompiler::ParameterHandle(uProgram, 3));
    EXPECT_EQ(pLight->GetHandle(kLDH_Specular), 0u);
    // Forgetting empties the list altogether instead of zeroing its slots.
    pLight->ForgetHandles();
    EXPECT_EQ(pLight->GetHandleCount(), 0u);

    // The instances hold references to their contents, so the uniforms live on until the instances
    // are released.
    pTint->Release();
    pLight->Release();
    pInstance->Release();
    pLightInstance->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// ---------------------------------------------------------------------------
// Sl programs

const char* const c_pszVertexText =
    "uniform float4x4 xWorldViewProjection; uniform float4x4 xWorldView; uniform float4x3 skinMatrixs[4];\n"
    "void vs() { xWorldViewProjection; xWorldView; skinMatrixs; }";

// The caller owns the returned reference. The program is left marked as changed, so its first
// Compile does real work.
template <class T>
T* NewProgram(const char* pszText)
{
    T* p = XsNew<T>();
    p->SetShaderProg(pszText);
    return p;
}

TEST(XsSlPrograms, NewProgramsAreUnresolvedAndMarkedForCompiling)
{
    // Unresolved parameter slots hold -1, whereas a missing program handle is 0, so the two need
    // different tests.
    auto* pVert = XsNew<XSlVertProg>();
    EXPECT_EQ(pVert->m_aHandles[kVPH_WorldViewProj], -1);
    EXPECT_EQ(pVert->m_aHandles[kVPH_WorldView], -1);
    EXPECT_EQ(pVert->m_uApiHandle, 0u);
    EXPECT_FALSE(pVert->m_bCompiled);
    EXPECT_TRUE(pVert->IsChanged());
    // A new program is already marked, so the mark has to be cleared before the next check can
    // show that SetShaderProg sets it.
    pVert->ClearChanged();
    pVert->SetShaderProg("void vs() {}");
    EXPECT_TRUE(pVert->IsChanged());
    pVert->Release();
}

TEST(XsSlPrograms, CompilingResolvesTheHandleSlotsOnce)
{
    FakeProgramCompiler compiler;
    auto* pVert = NewProgram<XSlVertProg>(c_pszVertexText);
    ASSERT_EQ(pVert->Compile(&compiler), S_OK);
    uint32_t uProgram = pVert->m_uApiHandle;
    ASSERT_NE(uProgram, 0u);
    EXPECT_EQ(compiler.programs[uProgram].entry, "vs");
    EXPECT_TRUE(pVert->m_bCompiled);
    EXPECT_FALSE(pVert->IsChanged());
    EXPECT_EQ(compiler.loaded, std::vector<uint32_t>{uProgram});
    // The slots are signed so that they can hold -1, hence the cast of the compiler's unsigned
    // handle.
    EXPECT_EQ(pVert->m_aHandles[kVPH_WorldViewProj],
              static_cast<int32_t>(FakeProgramCompiler::ParameterHandle(uProgram, 0)));
    EXPECT_EQ(pVert->m_aHandles[kVPH_WorldView], static_cast<int32_t>(FakeProgramCompiler::ParameterHandle(uProgram, 1)));
    // Unchanged: nothing compiled again. A new text: the old program goes.
    EXPECT_EQ(pVert->Compile(&compiler), S_OK);
    // Still the one creation from the first Compile, so the second call returned success without
    // reaching the compiler.
    EXPECT_EQ(compiler.nCreateCalls, 1u);
    // This text lacks xWorldViewProjection, so that slot must go back to -1. A slot left as it was
    // would keep a handle belonging to the destroyed program.
    pVert->SetShaderProg("uniform float4x4 xWorldView; void vs() {}");
    ASSERT_EQ(pVert->Compile(&compiler), S_OK);
    EXPECT_EQ(compiler.destroyed, std::vector<uint32_t>{uProgram});
    EXPECT_NE(pVert->m_uApiHandle, uProgram);
    EXPECT_EQ(pVert->m_aHandles[kVPH_WorldViewProj], -1);

    // A text that does not compile keeps the program marked and fails.
    pVert->SetShaderProg("#error broken");
    // After a failure the handle is 0, so the previous program is no longer in use, and the change
    // mark stays set, so a later Compile tries again.
    EXPECT_EQ(pVert->Compile(&compiler), E_FAIL);
    EXPECT_TRUE(pVert->IsChanged());
    EXPECT_EQ(pVert->m_uApiHandle, 0u);

    // An empty text is not compiled.
    auto* pEmpty = XsNew<XSlFragProg>();
    uint32_t nCreates = compiler.nCreateCalls;
    // Success here does not mean that a program exists: with an empty text m_bCompiled stays
    // false, and callers have to look at that flag.
    EXPECT_EQ(pEmpty->Compile(&compiler), S_OK);
    EXPECT_EQ(compiler.nCreateCalls, nCreates);
    EXPECT_FALSE(pEmpty->m_bCompiled);

    // A skinned program looks up its bone array only with bones.
    auto* pSkinned = NewProgram<XSlSkinnedVertProg>(c_pszVertexText);
    // The text declares skinMatrixs, but the bone count was not set, so the lookup is skipped and
    // the slot remains -1.
    ASSERT_EQ(pSkinned->Compile(&compiler), S_OK);
    EXPECT_EQ(pSkinned->m_nSkinMatrixHandle, -1);
    auto* pBoned = NewProgram<XSlSkinnedVertProg>(c_pszVertexText);
    // Has to be set before Compile, which passes it to the compiler as the size of the bone array
    // and looks up the array's handle, the third uniform in the text (index 2).
    pBoned->m_uBoneCount = 4;
    ASSERT_EQ(pBoned->Compile(&compiler), S_OK);
    EXPECT_EQ(compiler.programs[pBoned->m_uApiHandle].uSkinMatrixCount, 4u);
    EXPECT_EQ(pBoned->m_nSkinMatrixHandle,
              static_cast<int32_t>(FakeProgramCompiler::ParameterHandle(pBoned->m_uApiHandle, 2)));

    for (XContainer* p : std::initializer_list<XContainer*>{pVert, pEmpty, pSkinned, pBoned})
        p->Release();
    EXPECT_EQ(XsLiveObjects(), 0u);
}

// Of each kind the first program in the list is compiled, and a skinned program counts only if the
// list has no plain vertex program, wherever that stands. So "skinned, then vertex" compiles index
// 1, while fragment, skinned, fragment compiles 0 and 1 and leaves the second fragment program
// alone.
TEST(XsSlPrograms, ShadersCompileTheFirstProgramOfEachKindAndSkinnedOnlyWithoutAVertexProgram)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<const QorClass*> programs;
        std::vector<size_t> compiled; // indices into programs
    };
    const Case aCases[] = {
        {"two vertex programs", {&XSlVertProg::c_class, &XSlVertProg::c_class}, {0}},
        {"skinned, then vertex", {&XSlSkinnedVertProg::c_class, &XSlVertProg::c_class}, {1}},
        {"vertex, then skinned", {&XSlVertProg::c_class, &XSlSkinnedVertProg::c_class}, {0}},
        {"skinned alone, two fragment programs",
         {&XSlFragProg::c_class, &XSlSkinnedVertProg::c_class, &XSlFragProg::c_class},
         {0, 1}},
        {"geometry and Cg programs are data", {&XSlGeomProg::c_class, &XSlCgProg::c_class}, {}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // A fresh compiler for each case, so the number of programs checked at the end belongs to
        // this case alone.
        FakeProgramCompiler compiler;
        auto* pShader = XsNew<XSlShader>();
        std::vector<XSlProg*> programs;
        for (const QorClass* pClass : c.programs)
        {
            auto* pProg = static_cast<XSlProg*>(NewContainerOfClass(*pClass->GetClassGuid()));
            // Every program gets a text, whatever its kind. With an empty one it would stay
            // uncompiled for that reason, and the check on which programs were chosen would mean
            // nothing.
            pProg->SetShaderProg(c_pszVertexText);
            ASSERT_EQ(QorMFAppendRef(pShader, &XSlShader::m_SlPrograms, pProg), S_OK);
            // The plain pointers stay valid because the creation reference is kept until the
            // checking loop releases it.
            programs.push_back(pProg);
        }
        ASSERT_EQ(pShader->CompilePrograms(&compiler), S_OK);
        // The shader's own mark is cleared even when some or all of its programs were passed over;
        // those keep their marks, as the loop checks.
        EXPECT_FALSE(pShader->IsChanged());
        for (size_t i = 0; i < programs.size(); ++i)
        {
            bool bExpected = std::find(c.compiled.begin(), c.compiled.end(), i) != c.compiled.end();
            EXPECT_EQ(programs[i]->m_bCompiled, bExpected) << "program " << i;
            EXPECT_EQ(programs[i]->IsChanged(), !bExpected) << "program " << i;
            programs[i]->Release();
        }
        // Compares the compiler's own tally with the expected choice, so a program created without
        // its flag being set would also be noticed.
        EXPECT_EQ(compiler.programs.size(), c.compiled.size());
        pShader->Release();
    }
    EXPECT_EQ(XsLiveObjects(), 0u);
}
} // namespace
