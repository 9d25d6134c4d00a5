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
#include "xs/XS_SlShaders.h"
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
        m_pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
        ASSERT_NE(m_pDraw, nullptr);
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

namespace
{
const char* const c_pszSlVs = R"(
struct VIN { float4 Position : POSITION; float3 Normal : NORMAL; float2 TexCoord1 : TEXCOORD0; float4 Colour : COLOR0; };
uniform float4x4 xWorldViewProjection;
float4 vs(VIN INvert) : POSITION
{
    return mul(INvert.Position, xWorldViewProjection) + float4(INvert.Normal, 0) * INvert.TexCoord1.x * INvert.Colour.x;
}
)";

// A set's elements from flat values, N values an element.
template <class TValue, size_t N>
struct Element
{
    TValue v[N];
};
template <size_t N, class TSet, class TValue>
TSet* Fill(TSet* pSet, std::initializer_list<TValue> values)
{
    auto* p = QorMFGetWritableData<Element<TValue, N>>(pSet, &TSet::m_Elements, nullptr,
                                                       static_cast<uint32_t>(values.size() / N));
    std::copy(values.begin(), values.end(), &p->v[0]);
    return pSet;
}

// Shading-language geometry drawn with a bound vertex program: a triangle
// with positions, normals, one texture-coordinate set and colours, and a
// second coordinate set the program does not read.
class SlGeometryFixture : public ProgrammableFixture
{
protected:
    void SetUp() override
    {
        ProgrammableFixture::SetUp();
        m_pSlVert = Make<XSlVertProg>();
        const uint32_t uContext = m_pRecorder->CreateContext();
        m_pSlVert->m_uApiHandle =
            m_pRecorder->CreateProgram(uContext, c_pszSlVs, kShaderProfileGlslVertex, "vs", nullptr);
        m_pRecorder->CompileProgram(m_pSlVert->m_uApiHandle);
        ASSERT_EQ(m_pRecorder->GetLastListing(uContext), nullptr);
        m_uWvp = m_pRecorder->GetNamedParameter(m_pSlVert->m_uApiHandle, "xWorldViewProjection");
        m_pSlVert->m_aHandles[kVPH_WorldViewProj] = static_cast<int32_t>(m_uWvp);
        m_pSlShader = Make<XSlShader>();
        QorMFAppendRef(m_pSlShader, &XSlShader::m_SlPrograms, m_pSlVert);

        m_pSlGeo = Make<XSlGeoSet>();
        auto add = [&](XContainer* p) { QorMFAppendRef(m_pSlGeo, &XSlGeoSet::m_VertexData, p); };
        add(Fill<3, XCoord3fSet, float>(Make<XCoord3fSet>(), {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
        add(Fill<3, XNormal3fSet, float>(Make<XNormal3fSet>(), {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
        add(Fill<2, XTexCoord2fSet, float>(Make<XTexCoord2fSet>(), {0, 0, 1, 0, 0, 1, 1, 1}));
        add(Fill<2, XTexCoord2fSet, float>(Make<XTexCoord2fSet>(), {0, 0, 1, 0, 0, 1, 1, 1}));
        add(Fill<4, XColor4ubSet, uint8_t>(Make<XColor4ubSet>(), {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                                                  9, 9, 9, 9}));
        m_pIndices = Make<XIndexSet>();
        m_pSlGeo->m_pIndexSet.Set(m_pIndices);
        SetIndices({0, 1, 2, 2, 1, 3});
        m_pSlGeo->m_uPrimitiveCount = 2;
        m_pDraw->SetBoundSlShader(m_pSlShader);
    }
    void SetIndices(std::initializer_list<uint16_t> values)
    {
        uint16_t* p =
            QorMFGetWritableData<uint16_t>(m_pIndices, &XIndexSet::m_Index, nullptr, static_cast<uint32_t>(values.size()));
        std::copy(values.begin(), values.end(), p);
    }
    void DrawGeo()
    {
        m_pRecorder->ClearLog();
        XGlRecorder::ClearCounts();
        XGlRecorder::SetLogging(true);
        ASSERT_EQ(QorApplyAction(m_pDraw, m_pSlGeo), S_OK);
    }
    std::vector<std::string> Streams()
    {
        return ShaderCalls({"SetStateMatrixParameter", "EnableClientState", "DisableClientState"});
    }

    XSlVertProg* m_pSlVert = nullptr;
    XSlShader* m_pSlShader = nullptr;
    XSlGeoSet* m_pSlGeo = nullptr;
    XIndexSet* m_pIndices = nullptr;
    uint32_t m_uWvp = 0;
};

TEST_F(SlGeometryFixture, StreamsFeedTheBoundProgramAndAreTornDown)
{
    m_State.m_WantedArrays[kXglVertexArray] = m_State.m_ApiArrays[kXglVertexArray] = 1;
    m_State.m_WantedArrays[kXglColorArray] = m_State.m_ApiArrays[kXglColorArray] = 1;
    DrawGeo();
    const uint32_t uProg = m_pSlVert->m_uApiHandle;
    std::vector<uint32_t> params;
    for (const char* psz : {"INvert.Position", "INvert.Normal", "INvert.TexCoord1", "INvert.Colour"})
        params.push_back(m_pRecorder->GetNamedParameter(uProg, psz));
    std::vector<std::string> expected = {"SetStateMatrixParameter(" + std::to_string(m_uWvp) + ")"};
    for (uint32_t u : params)
        expected.push_back("EnableClientState(" + std::to_string(u) + ")");
    for (uint32_t u : params)
        expected.push_back("DisableClientState(" + std::to_string(u) + ")");
    EXPECT_EQ(Streams(), expected);
    EXPECT_EQ(GlDraws(), (std::vector<std::vector<int64_t>>{{kGl_DrawElements, GL_TRIANGLES, 6, GL_UNSIGNED_SHORT}}));
    EXPECT_EQ(m_pDraw->m_uVertexCount, 4u);
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 2u);
    // The fixed-function arrays the streams stood in for are off in the cache.
    EXPECT_EQ(m_State.m_WantedArrays[kXglVertexArray] | m_State.m_ApiArrays[kXglVertexArray], 0);
    EXPECT_EQ(m_State.m_WantedArrays[kXglColorArray] | m_State.m_ApiArrays[kXglColorArray], 0);
    EXPECT_EQ(m_State.m_uClientActiveUnit, 0);

    // Resolved once: the next draw looks nothing up and binds the same.
    DrawGeo();
    EXPECT_EQ(m_pRecorder->Calls("GetNamedParameter"), 0u);
    EXPECT_EQ(Streams(), expected);
}

TEST_F(SlGeometryFixture, StripsDrawTheirLengthsInOrder)
{
    m_pSlGeo->m_eType = 1;
    uint16_t* pLengths = QorMFGetWritableData<uint16_t>(m_pSlGeo, &XSlGeoSet::m_StripLength, nullptr, 2);
    pLengths[0] = 4;
    pLengths[1] = 3;
    SetIndices({0, 1, 2, 3, 1, 2, 3});
    DrawGeo();
    const std::vector<XGlCall>& log = XGlRecorder::Log();
    std::vector<int64_t> counts;
    for (const XGlCall& c : log)
        if (c.uFunction == kGl_DrawElements)
        {
            EXPECT_EQ(c.anArgs[0], GL_TRIANGLE_STRIP);
            counts.push_back(c.anArgs[1]);
        }
    EXPECT_EQ(counts, (std::vector<int64_t>{4, 3}));
    // Each strip's triangles, then the primitive count.
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 2u + 1u + 2u);
}

TEST_F(SlGeometryFixture, DrawsThatWouldReadPastTheIndicesAreRefused)
{
    struct Case
    {
        uint32_t eType;
        uint32_t nPrimitives;
        std::vector<uint16_t> lengths;
        size_t nDraws;
    } cases[] = {
        {0, 3, {}, 0},     // nine indices from six
        {1, 2, {4, 3}, 1}, // the second strip runs past the end
        {1, 2, {4}, 1},    // a strip without a length
    };
    for (const Case& c : cases)
    {
        AssertCatcher catcher;
        m_pSlGeo->m_eType = c.eType;
        m_pSlGeo->m_uPrimitiveCount = c.nPrimitives;
        uint16_t* p = QorMFGetWritableData<uint16_t>(m_pSlGeo, &XSlGeoSet::m_StripLength, nullptr,
                                                     static_cast<uint32_t>(c.lengths.size()));
        std::copy(c.lengths.begin(), c.lengths.end(), p);
        DrawGeo();
        EXPECT_EQ(GlDraws().size(), c.nDraws) << c.eType << " " << c.nPrimitives;
        EXPECT_GT(catcher.Count(), 0u);
    }
    // No index set at all draws nothing.
    m_pSlGeo->m_pIndexSet.Set(nullptr);
    m_pSlGeo->m_eType = 0;
    m_pSlGeo->m_uPrimitiveCount = 1;
    AssertCatcher catcher;
    DrawGeo();
    EXPECT_TRUE(GlDraws().empty());
}

TEST_F(SlGeometryFixture, NothingIsDrawnWithoutABoundProgram)
{
    m_pDraw->SetBoundSlShader(nullptr);
    DrawGeo();
    EXPECT_TRUE(m_pRecorder->Log().empty());
    EXPECT_TRUE(GlDraws().empty());
}
} // namespace

namespace
{
TEST_F(ProgrammableFixture, PagedFontBindsThePageTheSpritesAreOn)
{
    auto* pFont = Make<XPsMultiTexFont>();
    for (uint32_t uTexture : {7u, 8u})
    {
        auto* pPage = Make<XPsMultiTexFontPage>();
        pPage->SetPrototype(m_pInstance->GetPrototype());
        auto* pMap = Make<XTextureMap>();
        pMap->m_uApiHandle = uTexture;
        auto* pTexture = Make<XPsTextureReference>();
        pTexture->m_strPsParameterName = "diffuse";
        pTexture->m_pTextureMap.Set(pMap);
        QorMFAppendRef(pPage, &XPsShaderInstance::m_Textures, pTexture);
        QorMFAppendRef(pFont, &XPsMultiTexFont::m_FontPages, pPage);
    }
    m_pShape->m_pShader.Set(pFont);
    for (uint32_t uPage : {1u, 0u, 2u})
    {
        m_pDraw->m_uFontPage = uPage;
        Draw();
        EXPECT_EQ(m_pDraw->GetFont(), pFont);
        std::vector<uint32_t> bound;
        for (const XShaderRecorder::Call& c : m_pRecorder->Log())
            if (c.strName == "SetTextureParameter" && c.uB)
                bound.push_back(c.uB);
        // A page past the font's binds nothing.
        EXPECT_EQ(bound, uPage < 2 ? std::vector<uint32_t>{7u + uPage} : std::vector<uint32_t>{}) << uPage;
    }
}
} // namespace
