// Programmable shapes on the recording shader runtime and GL table: what a
// shape binds (programs, texture parameters, uniforms, vertex streams), in
// which order, what it leaves behind, and which parameter look-ups it keeps.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/shader/XShaderRecorder.h"
#include "support/AssertCatcher.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Actions.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"
#include "XsoglTestSupport.h"

namespace
{
const char* const c_pszVs = R"(
struct VIN { float4 Position : POSITION; float2 TexCoord1 : TEXCOORD0; };
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
uniform float fScale;
void vs(in VIN INvert, out V2P OUT) { OUT.Position = INvert.Position * fScale; OUT.uv = INvert.TexCoord1; }
)";

const char* const c_pszFs = R"(
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D diffuse;
uniform float4 tint;
void main(in V2P IN, out p2f OUT) { OUT.Color = tex2D(diffuse, IN.uv) * tint; }
)";

HRESULT Ignore(XActionBase*, XContainer*)
{
    return S_OK;
}

class ProgrammableFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XsoglRegister();
        XActionClass::InitialiseActionSystem();
        XGlRecorder::Install();
        XGlRecorder::SetInteger(GL_MAX_TEXTURE_UNITS, 4);
        XGlRecorder::SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, 4);
        m_pRecorder = &XShaderRecorder::Install();
        g_pApiState = &m_State;
        XglInitUnitCounts();
        m_pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
        ASSERT_NE(m_pContext, nullptr);
        IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XOglDrawAction);
        m_pDraw = static_cast<XOglDrawAction*>(static_cast<IXDrawAction*>(pUnk));
        ASSERT_NE(m_pDraw, nullptr);
        m_pDraw->AddRef();
        m_pDraw->SetRenderContext(m_pContext);
        m_pStates = QorGetStateManager();
        m_pStates->SetAction(m_pDraw, m_pDraw);
        m_pDraw->SetStateManager(m_pStates);
        m_pStates->ResizeStageStates(0);
        m_pStates->ResizeStageStates(m_State.m_uImageUnitCount);
        // Texture upload is the texture methods' business, not this code's.
        m_pDraw->GetDispatchTable()->AddMethod(&XTextureMap::c_class, &Ignore, 1);
        m_pDraw->Begin(nullptr);
        m_pDraw->CacheMethods();
        BuildShape();
    }
    void TearDown() override
    {
        m_pDraw->SetStateManager(nullptr);
        m_pStates->SetAction(nullptr, nullptr);
        m_pDraw->SetRenderContext(nullptr);
        m_pDraw->Release();
        for (XContainer* p : m_Owned)
            p->Release();
        m_pContext->Release();
        g_pApiState = nullptr;
        XShaderRecorder::Uninstall();
        XGlLoad(nullptr);
    }

    template <class T>
    T* Make()
    {
        T* p = XsoglNewCtr<T>();
        m_Owned.push_back(p);
        return p;
    }

    XUniformInstance* Uniform(XUniform* pUniform, const char* pszName)
    {
        pUniform->m_strName = pszName;
        auto* pInstance = Make<XUniformInstance>();
        pInstance->SetContents(pUniform);
        return pInstance;
    }

    XPsVertexDataSet* Stream(const char* pszName, int32_t nDimensions)
    {
        auto* pSet = Make<XPsVertexDataSet>();
        pSet->m_strPsParameterName = pszName;
        pSet->m_nDimensions = nDimensions;
        pSet->m_nFormat = GL_FLOAT;
        return pSet;
    }

    // A textured quad: two programs, one texture, a float and a vector
    // uniform, one uniform the programs do not have, two streams the vertex
    // program reads and one it does not have.
    void BuildShape()
    {
        m_pVert = Make<XPsVertProg>();
        m_pVert->SetShaderProg(c_pszVs);
        m_pFrag = Make<XPsFragProg>();
        m_pFrag->SetShaderProg(c_pszFs);
        auto* pPrototype = Make<XPsShaderPrototype>();
        QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, m_pVert);
        QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, m_pFrag);

        m_pInstance = Make<XPsShaderInstance>();
        m_pInstance->SetPrototype(pPrototype);
        auto* pMap = Make<XTextureMap>();
        pMap->m_uApiHandle = 7;
        auto* pTexture = Make<XPsTextureReference>();
        pTexture->m_strPsParameterName = "diffuse";
        pTexture->m_pTextureMap.Set(pMap);
        QorMFAppendRef(m_pInstance, &XPsShaderInstance::m_Textures, pTexture);
        auto* pScale = Make<XUniformFloat>();
        pScale->m_fValue = 2.5f;
        QorMFAppendRef(m_pInstance, &XPsShaderInstance::m_Uniforms, Uniform(pScale, "fScale"));
        auto* pTint = Make<XUniformVector4f>();
        const float afTint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        pTint->SetValue(afTint);
        QorMFAppendRef(m_pInstance, &XPsShaderInstance::m_Uniforms, Uniform(pTint, "tint"));
        m_pMissing = Uniform(Make<XUniformFloat>(), "notThere");
        QorMFAppendRef(m_pInstance, &XPsShaderInstance::m_Uniforms, m_pMissing);

        m_pGeo = Make<XPsGeoSet>();
        m_pGeo->m_eType = kPsGeoType_Quads;
        m_pGeo->m_uPrimitiveCount = 3;
        QorMFAppendRef(m_pGeo, &XPsGeoSet::m_VertexData, Stream("INvert.Position", 4));
        QorMFAppendRef(m_pGeo, &XPsGeoSet::m_VertexData, Stream("INvert.Colour", 4));
        QorMFAppendRef(m_pGeo, &XPsGeoSet::m_VertexData, Stream("INvert.TexCoord1", 2));

        m_pShape = Make<XPsShape>();
        m_pShape->m_pShader.Set(m_pInstance);
        m_pShape->m_pGeometry.Set(m_pGeo);
    }

    std::vector<std::string> ShaderCalls(std::initializer_list<const char*> names)
    {
        std::vector<std::string> v;
        for (const XShaderRecorder::Call& c : m_pRecorder->Log())
            for (const char* psz : names)
                if (c.strName == psz)
                    v.push_back(c.strName + "(" + std::to_string(c.uA) + ")");
        return v;
    }
    uint32_t Param(XPsProg* pProg, const char* pszName)
    {
        return m_pRecorder->GetNamedParameter(pProg->m_uApiHandle, pszName);
    }
    std::vector<std::vector<int64_t>> GlDraws()
    {
        std::vector<std::vector<int64_t>> v;
        for (const XGlCall& c : XGlRecorder::Log())
            if (c.uFunction == kGl_DrawArrays || c.uFunction == kGl_DrawElements)
                v.push_back({c.uFunction, c.anArgs[0], c.anArgs[1], c.anArgs[2]});
        return v;
    }
    void Draw()
    {
        m_pRecorder->ClearLog();
        XGlRecorder::ClearCounts();
        XGlRecorder::SetLogging(true);
        ASSERT_EQ(QorApplyAction(m_pDraw, m_pShape), S_OK);
    }

    XglApiState m_State;
    XShaderRecorder* m_pRecorder = nullptr;
    XOglContext* m_pContext = nullptr;
    XOglDrawAction* m_pDraw = nullptr;
    XStateManager* m_pStates = nullptr;
    std::vector<XContainer*> m_Owned;
    XPsVertProg* m_pVert = nullptr;
    XPsFragProg* m_pFrag = nullptr;
    XPsShaderInstance* m_pInstance = nullptr;
    XUniformInstance* m_pMissing = nullptr;
    XPsGeoSet* m_pGeo = nullptr;
    XPsShape* m_pShape = nullptr;
};

TEST_F(ProgrammableFixture, ShapeBindsProgramsTexturesUniformsAndStreamsThenUndoesThem)
{
    Draw();
    ASSERT_NE(m_pVert->m_uApiHandle, 0u) << m_pContext->GetLastCompileListing();
    ASSERT_NE(m_pFrag->m_uApiHandle, 0u) << m_pContext->GetLastCompileListing();
    const uint32_t uDiffuse = Param(m_pFrag, "diffuse");
    const uint32_t uPosition = Param(m_pVert, "INvert.Position");
    const uint32_t uTexCoord = Param(m_pVert, "INvert.TexCoord1");
    const std::vector<std::string> expected = {
        "BindProgram(" + std::to_string(m_pVert->m_uApiHandle) + ")",
        "BindProgram(" + std::to_string(m_pFrag->m_uApiHandle) + ")",
        "SetTextureParameter(" + std::to_string(uDiffuse) + ")",
        "EnableTextureParameter(" + std::to_string(uDiffuse) + ")",
        "EnableClientState(" + std::to_string(uPosition) + ")",
        "SetParameterPointer(" + std::to_string(uPosition) + ")",
        "EnableClientState(" + std::to_string(uTexCoord) + ")",
        "SetParameterPointer(" + std::to_string(uTexCoord) + ")",
        "DisableClientState(" + std::to_string(uPosition) + ")",
        "DisableClientState(" + std::to_string(uTexCoord) + ")",
        "SetTextureParameter(" + std::to_string(uDiffuse) + ")",
        "DisableTextureParameter(" + std::to_string(uDiffuse) + ")",
    };
    EXPECT_EQ(ShaderCalls({"BindProgram", "SetTextureParameter", "EnableTextureParameter", "DisableTextureParameter",
                           "EnableClientState", "DisableClientState", "SetParameterPointer"}),
              expected);
    EXPECT_EQ(m_pRecorder->GetValues(Param(m_pVert, "fScale")), std::vector<float>{2.5f});
    EXPECT_EQ(m_pRecorder->GetValues(Param(m_pFrag, "tint")), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // The texture is given back after the geometry: unbound and disabled.
    EXPECT_EQ(m_pRecorder->GetTexture(uDiffuse), 0u);
    EXPECT_FALSE(m_pRecorder->IsTextureEnabled(uDiffuse));
    EXPECT_EQ(GlDraws(), (std::vector<std::vector<int64_t>>{{kGl_DrawArrays, GL_QUADS, 0, 12}}));
    // The stream the program lacks has a null handle and is skipped; the
    // uniform the programs lack stays unresolved.
    ASSERT_EQ(m_pShape->m_GeometryParameterHandles.GetCount(), 3u);
    EXPECT_EQ(m_pShape->GetGeometryParameterHandle(1), 0u);
    EXPECT_EQ(m_pMissing->m_uParameterHandle, 0u);
    EXPECT_EQ(m_pDraw->m_pfnLastDraw, nullptr);
}

TEST_F(ProgrammableFixture, HandlesAreLookedUpOncePerShapeUntilInvalidated)
{
    Draw();
    const uint32_t uFirstLookups = m_pRecorder->Calls("GetNamedParameter");
    EXPECT_GT(uFirstLookups, 0u);
    Draw();
    // Only the uniform the programs lack is asked for again.
    EXPECT_EQ(m_pRecorder->Calls("GetNamedParameter"), 2u);
    EXPECT_EQ(GlDraws().size(), 1u);

    // A shape drawn with other programs keeps its old handles until its
    // flags are cleared.
    const uint32_t uOldHandle = m_pShape->GetGeometryParameterHandle(0);
    m_pVert->SetShaderProg((std::string(c_pszVs) + "\n").c_str());
    Draw();
    EXPECT_EQ(m_pShape->GetGeometryParameterHandle(0), uOldHandle);
    m_pShape->InvalidateParameterHandles();
    Draw();
    EXPECT_EQ(m_pShape->GetGeometryParameterHandle(0), Param(m_pVert, "INvert.Position"));
    EXPECT_NE(m_pShape->GetGeometryParameterHandle(0), uOldHandle);
}

TEST_F(ProgrammableFixture, ShapeOfAnotherDrawKeyDrawsNothing)
{
    m_pShape->m_uPassTag = 0x41424344;
    const uint32_t uOther = 0x45464748;
    m_pDraw->SetPlatformValue(&uOther);
    Draw();
    EXPECT_TRUE(m_pRecorder->Log().empty());
    EXPECT_TRUE(GlDraws().empty());

    // The same key, or none on the action, draws.
    for (uint32_t uKey : {0x41424344u, 0u})
    {
        m_pDraw->SetPlatformValue(&uKey);
        Draw();
        EXPECT_EQ(GlDraws().size(), 1u) << uKey;
    }
}

TEST_F(ProgrammableFixture, IndexedTypesDrawTheirPrimitiveCounts)
{
    auto* pIndices = Make<XIndexSet>();
    const uint16_t aIndex[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr, 6), aIndex, sizeof(aIndex));
    m_pGeo->m_pIndexSet.Set(pIndices);
    m_pGeo->m_uPrimitiveCount = 2;
    struct Case
    {
        PsGeoSetEnum eType;
        std::vector<std::vector<int64_t>> draws;
    } cases[] = {
        {kPsGeoType_IndexedTriangles, {{kGl_DrawElements, GL_TRIANGLES, 6, GL_UNSIGNED_SHORT}}},
        {kPsGeoType_IndexedTriangleStrip, {{kGl_DrawElements, GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT}}},
        // Quads come only from the streams: with an index set nothing draws.
        {kPsGeoType_Quads, {}},
    };
    for (const Case& c : cases)
    {
        m_pGeo->m_eType = c.eType;
        Draw();
        EXPECT_EQ(GlDraws(), c.draws) << c.eType;
    }

    AssertCatcher catcher;
    m_pGeo->m_eType = kPsGeoType_IndexedTriangles;
    m_pGeo->m_uPrimitiveCount = 0;
    Draw();
    EXPECT_TRUE(GlDraws().empty());
    EXPECT_TRUE(catcher.Saw("uNumPrimitives > 0 && \"Bad primitive count!\""));
}

TEST_F(ProgrammableFixture, SkinnedProgramWithoutBonesLeavesTheVertexProgramBound)
{
    auto* pSkinned = Make<XPsSkinnedVertProg>();
    pSkinned->SetShaderProg(c_pszVs);
    QorMFAppendRef(m_pInstance->GetPrototype(), &XPsShaderPrototype::m_Programs, pSkinned);
    Draw();
    EXPECT_EQ(m_pDraw->m_pVertexProgram, m_pVert);
    EXPECT_EQ(m_pRecorder->Calls("BindProgram"), 2u);
    EXPECT_EQ(pSkinned->m_uApiHandle, 0u);
}

TEST_F(ProgrammableFixture, UnknownProgramReferenceBindsNothingAndIsReported)
{
    auto* pRef = Make<XPsProgReference>();
    pRef->m_strName = "NoSuchProgram";
    QorMFAppendRef(m_pInstance->GetPrototype(), &XPsShaderPrototype::m_Programs, pRef);
    AssertCatcher catcher;
    Draw();
    EXPECT_TRUE(catcher.Saw("pProg && \"Can't find prog int library!\""));
    EXPECT_EQ(pRef->GetProg(), nullptr);
    EXPECT_EQ(m_pRecorder->Calls("BindProgram"), 2u);
}

TEST_F(ProgrammableFixture, MatrixArrayWithoutParameterSetsNothing)
{
    auto* pArray = Make<XUniformMatrixArray>();
    std::vector<uint8_t> bytes(12 * sizeof(float));
    QorMFGetWritableData<uint8_t>(pArray, &XUniformMatrixArray::m_Data, nullptr, static_cast<uint32_t>(bytes.size()));
    QorMFAppendRef(m_pInstance, &XPsShaderInstance::m_Uniforms, Uniform(pArray, "noSuchMatrices"));
    Draw();
    EXPECT_EQ(m_pRecorder->Calls("SetParameterValuefc"), 0u);
}
} // namespace
