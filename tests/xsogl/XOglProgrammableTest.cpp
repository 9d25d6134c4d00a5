// Programmable shapes on the recording shader runtime and GL table: what a
// shape binds (programs, texture parameters, uniforms, vertex streams), in
// which order, what it leaves behind, and which parameter look-ups it keeps.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../platform/shader/ShaderTestSupport.h"
#include "XsoglLiveContext.h"
#include "XsoglProgrammableRig.h"
#include "XsoglTestSupport.h"
#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/shader/XShaderRecorder.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"
#include "xs/XS_SlShaders.h"
#include "xsogl/XOglApiResourceManager.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglSkinning.h"
#include "xsogl/XglApiState.h"

namespace
{
// Its input parameter is called INvert, so the recorder knows the inputs as "INvert.Position" and
// "INvert.TexCoord1", the names the streams in BuildShape must carry. It declares no colour input,
// which is what leaves the "INvert.Colour" stream without a parameter.
const char* const c_pszVs = R"(
struct VIN { float4 Position : POSITION; float2 TexCoord1 : TEXCOORD0; };
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
uniform float fScale;
void vs(in VIN INvert, out V2P OUT) { OUT.Position = INvert.Position * fScale; OUT.uv = INvert.TexCoord1; }
)";

// The sampler "diffuse" and the vector "tint" are matched by these spellings against the texture
// reference and the uniform made in BuildShape. Renaming one here without the other leaves that
// parameter unresolved.
const char* const c_pszFs = R"(
struct V2P { float4 Position : POSITION; float2 uv : TEXCOORD0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D diffuse;
uniform float4 tint;
void main(in V2P IN, out p2f OUT) { OUT.Color = tex2D(diffuse, IN.uv) * tint; }
)";

// Holds one shape and the nodes the tests alter, so that a test changes a single thing and draws
// again. The programs are compiled by the first draw, not by SetUp, so parameter handles can be
// asked for only after Draw has run.
class ProgrammableFixture : public XsoglProgrammableRig
{
protected:
    void SetUp() override
    {
        XsoglProgrammableRig::SetUp();
        BuildShape();
    }

    // The name goes on the uniform while the resolved handle is kept on the instance, so the tests
    // read m_uParameterHandle from what this returns and not from pUniform.
    XUniformInstance* Uniform(XUniform* pUniform, const char* pszName)
    {
        pUniform->m_strName = pszName;
        auto* pInstance = Make<XUniformInstance>();
        pInstance->SetContents(pUniform);
        return pInstance;
    }

    // Describes a float stream without giving it vertex data. That is enough where a test compares
    // names, handles and logged calls, but not for one that looks at vertices.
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
        // The vertex program is appended before the fragment program, and the first test expects
        // the two BindProgram calls in that same order.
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
        // Must equal the sampler's name in c_pszFs, or the texture finds no parameter to be set
        // on.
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
        // Neither program declares this name, so its handle stays 0. As an unresolved handle is
        // not remembered as settled, the look-up is made again at the next draw.
        m_pMissing = Uniform(Make<XUniformFloat>(), "notThere");
        QorMFAppendRef(m_pInstance, &XPsShaderInstance::m_Uniforms, m_pMissing);

        m_pGeo = Make<XPsGeoSet>();
        m_pGeo->m_eType = kPsGeoType_Quads;
        // Three quads of four vertices each make the 12 vertices that the first test expects in
        // glDrawArrays.
        m_pGeo->m_uPrimitiveCount = 3;
        QorMFAppendRef(m_pGeo, &XPsGeoSet::m_VertexData, Stream("INvert.Position", 4));
        // The stream without a parameter stands between two that have one, at index 1. Skipping it
        // must therefore not stop the third stream from being bound, nor shift the handles kept by
        // stream index.
        QorMFAppendRef(m_pGeo, &XPsGeoSet::m_VertexData, Stream("INvert.Colour", 4));
        QorMFAppendRef(m_pGeo, &XPsGeoSet::m_VertexData, Stream("INvert.TexCoord1", 2));

        m_pShape = Make<XPsShape>();
        m_pShape->m_pShader.Set(m_pInstance);
        m_pShape->m_pGeometry.Set(m_pGeo);
    }

    // Returns the logged calls with the given names in the order they were made, not in the order
    // of the names. Only the first argument is written out, so setting a texture and setting it
    // back to 0 give the same text; where the difference matters, look at uB in the log or ask
    // GetTexture.
    std::vector<std::string> ShaderCalls(std::initializer_list<const char*> names)
    {
        std::vector<std::string> v;
        for (const XShaderRecorder::Call& c : m_pRecorder->Log())
            for (const char* psz : names)
                if (c.strName == psz)
                    v.push_back(c.strName + "(" + std::to_string(c.uA) + ")");
        return v;
    }
    // Asks the program that pProg holds at this moment. After a recompile the same name can have
    // another handle, so a value taken before the text changed must not be compared with one taken
    // after it.
    uint32_t Param(XPsProg* pProg, const char* pszName)
    {
        return m_pRecorder->GetNamedParameter(pProg->m_uApiHandle, pszName);
    }
    // Each entry is the function followed by its first three arguments, whose meaning depends on
    // the function. For glDrawArrays they are mode, first and count, as in {GL_QUADS, 0, 12}; for
    // glDrawElements they are mode, count and index type, as in {GL_TRIANGLES, 6,
    // GL_UNSIGNED_SHORT}. The index pointer is not compared.
    std::vector<std::vector<int64_t>> GlDraws()
    {
        std::vector<std::vector<int64_t>> v;
        for (const XGlCall& c : XGlRecorder::Log())
            if (c.uFunction == kGl_DrawArrays || c.uFunction == kGl_DrawElements)
                v.push_back({c.uFunction, c.anArgs[0], c.anArgs[1], c.anArgs[2]});
        return v;
    }
    // Draws the shape, or another root, logging afresh.
    void Draw(XContainer* pRoot = nullptr)
    {
        // Both recorders are emptied before the draw, so that call counts and GlDraws speak of the
        // latest draw alone. Without this the expected counts would grow with each draw in a test.
        m_pRecorder->ClearLog();
        XGlRecorder::ClearCounts();
        XGlRecorder::SetLogging(true);
        // A fatal assertion in a helper returns from the helper and not from the test, so the
        // expectations after a failed Draw still run and may report more failures.
        ASSERT_EQ(QorApplyAction(m_pDraw, pRoot ? pRoot : m_pShape), S_OK);
    }

    // The pointers below stay valid between draws, so a test can change a node and draw the same
    // shape again. They are not released here, unlike the containers that some tests make with
    // XsoglNewCtr and release themselves.
    XPsVertProg* m_pVert = nullptr;
    XPsFragProg* m_pFrag = nullptr;
    XPsShaderInstance* m_pInstance = nullptr;
    // Kept so that a test can see that its handle remains 0 after a draw.
    XUniformInstance* m_pMissing = nullptr;
    XPsGeoSet* m_pGeo = nullptr;
    XPsShape* m_pShape = nullptr;
};

TEST_F(ProgrammableFixture, ShapeBindsProgramsTexturesUniformsAndStreamsThenUndoesThem)
{
    Draw();
    // The draw itself compiles the programs, so a zero handle here means a compile error, and the
    // listing says which. It is fatal because the look-ups below would have no program to ask.
    ASSERT_NE(m_pVert->m_uApiHandle, 0u) << m_pContext->GetLastCompileListing();
    ASSERT_NE(m_pFrag->m_uApiHandle, 0u) << m_pContext->GetLastCompileListing();
    const uint32_t uDiffuse = Param(m_pFrag, "diffuse");
    const uint32_t uPosition = Param(m_pVert, "INvert.Position");
    const uint32_t uTexCoord = Param(m_pVert, "INvert.TexCoord1");
    // Set-up runs programs, texture, streams; the undoing runs streams first and the texture after
    // them. INvert.Colour appears nowhere, as it has no parameter to enable. The programs are not
    // undone in this list: they stay bound after the shape, which a later test depends on.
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
    // The recorder keeps parameter values after the draw, so they can be read back here. fScale
    // belongs to the vertex program and tint to the fragment program, so each uniform has to find
    // the program that declares it.
    EXPECT_EQ(m_pRecorder->GetValues(Param(m_pVert, "fScale")), std::vector<float>{2.5f});
    EXPECT_EQ(m_pRecorder->GetValues(Param(m_pFrag, "tint")), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // The texture is given back after the geometry: unbound and disabled.
    EXPECT_EQ(m_pRecorder->GetTexture(uDiffuse), 0u);
    // The log text shows that both calls were made, but not what the second SetTextureParameter
    // set; the state left in the recorder settles that.
    EXPECT_FALSE(m_pRecorder->IsTextureEnabled(uDiffuse));
    EXPECT_EQ(GlDraws(), (std::vector<std::vector<int64_t>>{{kGl_DrawArrays, GL_QUADS, 0, 12}}));
    // The stream the program lacks has a null handle and is skipped; the
    // uniform the programs lack stays unresolved.
    ASSERT_EQ(m_pShape->m_GeometryParameterHandles.GetCount(), 3u);
    // Index 1 is INvert.Colour. Its slot exists, with a handle of 0, so the slots stay in step
    // with the entries of m_VertexData.
    EXPECT_EQ(m_pShape->GetGeometryParameterHandle(1), 0u);
    EXPECT_EQ(m_pMissing->m_uParameterHandle, 0u);
    EXPECT_EQ(m_pDraw->m_pfnLastDraw, nullptr);
}

// The shape and its uniforms keep the parameter handles they found, which saves look-ups but ties
// them to the program they were found in. The test covers both sides: a repeated draw looks up
// almost nothing, and a changed program needs InvalidateParameterHandles.
TEST_F(ProgrammableFixture, HandlesAreLookedUpOncePerShapeUntilInvalidated)
{
    Draw();
    const uint32_t uFirstLookups = m_pRecorder->Calls("GetNamedParameter");
    EXPECT_GT(uFirstLookups, 0u);
    // The second draw makes two look-ups: "notThere" is asked of the vertex program and of the
    // fragment program, and found in neither.
    Draw();
    // Only the uniform the programs lack is asked for again.
    EXPECT_EQ(m_pRecorder->Calls("GetNamedParameter"), 2u);
    EXPECT_EQ(GlDraws().size(), 1u);

    // A shape drawn with other programs keeps its old handles until its
    // flags are cleared.
    const uint32_t uOldHandle = m_pShape->GetGeometryParameterHandle(0);
    // An added line break changes the text but not its meaning, so the draw compiles a new program
    // with the same inputs, whose parameters have new handles.
    m_pVert->SetShaderProg((std::string(c_pszVs) + "\n").c_str());
    Draw();
    // The shape still has the handle from the program before. It does not notice the change by
    // itself, so code that replaces a program must invalidate the shapes drawn with it.
    EXPECT_EQ(m_pShape->GetGeometryParameterHandle(0), uOldHandle);
    m_pShape->InvalidateParameterHandles();
    Draw();
    EXPECT_EQ(m_pShape->GetGeometryParameterHandle(0), Param(m_pVert, "INvert.Position"));
    EXPECT_NE(m_pShape->GetGeometryParameterHandle(0), uOldHandle);
}

// A shape with a pass tag is drawn when the action's key equals the tag or is 0. Otherwise it is
// left before a program is bound, which is why the shader log must be empty as well as the list of
// draws.
TEST_F(ProgrammableFixture, ShapeOfAnotherDrawKeyDrawsNothing)
{
    m_pShape->m_uPassTag = 0x41424344;
    const uint32_t uOther = 0x45464748;
    // The key is passed by address, so it has to be a variable and not a literal.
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

// Shows how a primitive count becomes an index count. Two separate triangles take 2 * 3 = 6
// indices, while a strip of two triangles takes 2 + 2 = 4 and leaves the last two of the six
// indices unused.
TEST_F(ProgrammableFixture, IndexedTypesDrawTheirPrimitiveCounts)
{
    auto* pIndices = Make<XIndexSet>();
    const uint16_t aIndex[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr, 6), aIndex, sizeof(aIndex));
    // The index set stays on the geometry for the rest of the test, so the quads case also runs
    // with one in place.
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

    // Created after the cases above, so an assertion raised by one of them is not collected here.
    // From this point the zero count is expected to raise one, and the draw still returns S_OK, as
    // Draw checks.
    AssertCatcher catcher;
    m_pGeo->m_eType = kPsGeoType_IndexedTriangles;
    m_pGeo->m_uPrimitiveCount = 0;
    Draw();
    EXPECT_TRUE(GlDraws().empty());
    EXPECT_TRUE(catcher.Saw("uNumPrimitives > 0 && \"Bad primitive count!\""));
}

// A skinned vertex program among the shape's programs is passed over when there are no bones. It
// comes last in the list here, so if it were taken it would replace m_pVert as the current vertex
// program.
TEST_F(ProgrammableFixture, SkinnedProgramWithoutBonesLeavesTheVertexProgramBound)
{
    auto* pSkinned = Make<XPsSkinnedVertProg>();
    pSkinned->SetShaderProg(c_pszVs);
    QorMFAppendRef(m_pInstance->GetPrototype(), &XPsShaderPrototype::m_Programs, pSkinned);
    Draw();
    EXPECT_EQ(m_pDraw->m_pVertexProgram, m_pVert);
    EXPECT_EQ(m_pRecorder->Calls("BindProgram"), 2u);
    // A handle of 0 shows that the skinned program was not even compiled, and not merely left
    // unbound.
    EXPECT_EQ(pSkinned->m_uApiHandle, 0u);
}

// A reference that names no known program raises an assertion and is skipped. The two programs
// before it in the list still bind, hence the count of 2.
TEST_F(ProgrammableFixture, UnknownProgramReferenceBindsNothingAndIsReported)
{
    auto* pRef = Make<XPsProgReference>();
    pRef->m_strName = "NoSuchProgram";
    QorMFAppendRef(m_pInstance->GetPrototype(), &XPsShaderPrototype::m_Programs, pRef);
    // Has to exist before the draw, since the name is looked up, and the failure reported, while
    // drawing.
    AssertCatcher catcher;
    Draw();
    EXPECT_TRUE(catcher.Saw("pProg && \"Can't find prog int library!\""));
    EXPECT_EQ(pRef->GetProg(), nullptr);
    EXPECT_EQ(m_pRecorder->Calls("BindProgram"), 2u);
}

// A matrix array whose name resolves to nothing must not reach the runtime. The count can be
// exactly 0 because the fixture's float and vector uniforms do not go through SetParameterValuefc
// either.
TEST_F(ProgrammableFixture, MatrixArrayWithoutParameterSetsNothing)
{
    auto* pArray = Make<XUniformMatrixArray>();
    // The vector serves only for its size: 12 floats, or 48 bytes, which is one matrix of three
    // rows and four columns.
    std::vector<uint8_t> bytes(12 * sizeof(float));
    QorMFGetWritableData<uint8_t>(pArray, &XUniformMatrixArray::m_Data, nullptr, static_cast<uint32_t>(bytes.size()));
    QorMFAppendRef(m_pInstance, &XPsShaderInstance::m_Uniforms, Uniform(pArray, "noSuchMatrices"));
    Draw();
    EXPECT_EQ(m_pRecorder->Calls("SetParameterValuefc"), 0u);
}

// With texture replacement on, a texture parameter samples the stand-in
// for its image's size; without one for that size, the map itself.
TEST_F(ProgrammableFixture, TextureReplacementBindsTheStandInForTheImageSize)
{
    auto* pImage = Make<XImage>();
    m_pInstance->GetTexture(0)->GetTextureMap()->m_pTexture.Set(pImage);
    // The table is indexed by the powers of two of width and height, in that order, so the entry
    // [6][4] serves images of 64 x 16.
    auto standIn = [&](uint32_t u, uint32_t v, uint32_t uName) {
        auto* pMap = Make<XTextureMap>();
        pMap->m_uApiHandle = uName;
        pMap->AddRef(); // the action releases its table
        m_pDraw->m_apReplacementMaps[u][v] = pMap;
    };
    standIn(6, 4, 40);
    // The last row of the table, at height 2 = 2^1. Widths too large for a row of their own end up
    // here, as the 4096 case shows.
    standIn(XOglDrawAction::kMaxMapPow - 1, 1, 41);
    const struct
    {
        bool bOn;
        uint32_t uWidth, uHeight;
        uint32_t uBound;
        bool bReported;
    } cases[] = {
        {true, 64, 16, 40, false},
        // Sides round down to a power of two.
        {true, 96, 16, 40, false},
        // No stand-in of this size yet.
        {true, 32, 32, 7, false},
        {false, 64, 16, 7, false},
        // The largest sides share the last entry; past the table is reported.
        {true, 4096, 2, 41, false},
        {true, 8192, 2, 41, true},
    };
    for (const auto& c : cases)
    {
        // The switch comes before CacheMethods so that the methods are looked up again with the
        // new setting. The check accepts success codes other than S_OK.
        ASSERT_GE(m_pDraw->SetTextureReplacement(c.bOn), S_OK);
        m_pDraw->CacheMethods();
        pImage->m_uWidth = c.uWidth;
        pImage->m_uHeight = c.uHeight;
        AssertCatcher catcher;
        Draw();
        // A draw sets the texture parameter twice, first to a name and then back to 0. Skipping
        // the zero leaves the name that was in force while the geometry was drawn.
        uint32_t uBound = 0;
        for (const XShaderRecorder::Call& call : m_pRecorder->Log())
            if (call.strName == "SetTextureParameter" && call.uB)
                uBound = call.uB;
        EXPECT_EQ(uBound, c.uBound) << c.uWidth << "x" << c.uHeight << " " << c.bOn;
        EXPECT_EQ(catcher.Saw("u <= XOglDrawAction::kMaxMapPow"), c.bReported) << c.uWidth;
    }
}
} // namespace

namespace
{
// Declares four inputs and uses each of them in the result. It has one texture coordinate input,
// so a geometry's second coordinate set finds nothing to feed. The geometry fixture expects
// streams to be enabled in the order position, normal, coordinates, colour.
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
    // Wrapping N values in a struct makes the element count passed to QorMFGetWritableData a count
    // of vertices and not of single values.
    TValue v[N];
};
// The number of values must be a multiple of N: 12 floats with N = 3 make four elements, and the
// division drops a remainder for which there would be no room in the copy below.
template <size_t N, class TSet, class TValue>
TSet* Fill(TSet* pSet, std::initializer_list<TValue> values)
{
    auto* p = QorMFGetWritableData<Element<TValue, N>>(pSet, &TSet::m_Elements, nullptr,
                                                       static_cast<uint32_t>(values.size() / N));
    // The values are written as one run starting at the first element. This relies on the elements
    // lying one after another without padding, which holds for a struct of N equal values.
    std::copy(values.begin(), values.end(), &p->v[0]);
    return pSet;
}

// Shading-language geometry drawn with a bound vertex program: a triangle
// with positions, normals, one texture-coordinate set and colours, and a
// second coordinate set the program does not read.
class SlGeometryFixture : public ProgrammableFixture
{
protected:
    // The vertex program is created and compiled directly on the recorder and its handles are put
    // in by hand, because these tests draw the geometry alone, without the shader instance that
    // would do that work.
    void SetUp() override
    {
        ProgrammableFixture::SetUp();
        m_pSlVert = Make<XSlVertProg>();
        const uint32_t uContext = m_pRecorder->CreateContext();
        m_pSlVert->m_uApiHandle =
            m_pRecorder->CreateProgram(uContext, c_pszSlVs, kShaderProfileGlslVertex, "vs", nullptr);
        m_pRecorder->CompileProgram(m_pSlVert->m_uApiHandle);
        // A null listing means that the compile said nothing. The check is fatal because the
        // matrix handle taken next comes from this program.
        ASSERT_EQ(m_pRecorder->GetLastListing(uContext), nullptr);
        m_uWvp = m_pRecorder->GetNamedParameter(m_pSlVert->m_uApiHandle, "xWorldViewProjection");
        // The geometry takes the matrix parameter from this slot, not by name. Filled here by
        // hand, it is what makes the SetStateMatrixParameter call appear in the stream tests.
        m_pSlVert->m_aHandles[kVPH_WorldViewProj] = static_cast<int32_t>(m_uWvp);
        m_pSlShader = Make<XSlShader>();
        QorMFAppendRef(m_pSlShader, &XSlShader::m_SlPrograms, m_pSlVert);

        m_pSlGeo = Make<XSlGeoSet>();
        auto add = [&](XContainer* p) { QorMFAppendRef(m_pSlGeo, &XSlGeoSet::m_VertexData, p); };
        // Twelve floats in threes give four vertices. The other sets are filled for the same four,
        // and the index tests depend on it: 3 is the last valid index.
        add(Fill<3, XCoord3fSet, float>(Make<XCoord3fSet>(), {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
        add(Fill<3, XNormal3fSet, float>(Make<XNormal3fSet>(), {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
        add(Fill<2, XTexCoord2fSet, float>(Make<XTexCoord2fSet>(), {0, 0, 1, 0, 0, 1, 1, 1}));
        // A second coordinate set with the same contents as the first. The program has no input
        // for it, so it must not show up among the enabled streams.
        add(Fill<2, XTexCoord2fSet, float>(Make<XTexCoord2fSet>(), {0, 0, 1, 0, 0, 1, 1, 1}));
        add(Fill<4, XColor4ubSet, uint8_t>(Make<XColor4ubSet>(), {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                                                  9, 9, 9, 9}));
        m_pIndices = Make<XIndexSet>();
        m_pSlGeo->m_pIndexSet.Set(m_pIndices);
        SetIndices({0, 1, 2, 2, 1, 3});
        m_pSlGeo->m_uPrimitiveCount = 2;
        // The geometry draws with whatever shader is bound on the action. Without this step it
        // would draw nothing, which one of the tests below checks.
        m_pDraw->SetBoundSlShader(m_pSlShader);
    }
    // The set takes exactly as many indices as are given, so the length of the list is also the
    // limit that the refused draws run into.
    void SetIndices(std::initializer_list<uint16_t> values)
    {
        uint16_t* p =
            QorMFGetWritableData<uint16_t>(m_pIndices, &XIndexSet::m_Index, nullptr, static_cast<uint32_t>(values.size()));
        std::copy(values.begin(), values.end(), p);
    }
    // Applies the action to the geometry itself. With no shape above it nothing binds or unbinds a
    // shader, so the one set on the action in SetUp stays in force over repeated draws.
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

// The geometry loads its matrix, enables its streams, draws, and disables the streams in the order
// it enabled them. Fixed-function arrays that were on before must be turned off, as the streams
// take over their role.
TEST_F(SlGeometryFixture, StreamsFeedTheBoundProgramAndAreTornDown)
{
    // Sets both the wanted and the applied state to on, as if an earlier draw had used these
    // arrays. If just one were set, the cache would hold a pending change instead of a settled
    // one.
    m_State.m_WantedArrays[kXglVertexArray] = m_State.m_ApiArrays[kXglVertexArray] = 1;
    m_State.m_WantedArrays[kXglColorArray] = m_State.m_ApiArrays[kXglColorArray] = 1;
    DrawGeo();
    const uint32_t uProg = m_pSlVert->m_uApiHandle;
    std::vector<uint32_t> params;
    // The names are in the order the streams are expected, since both halves of the expected list
    // are built from this vector.
    for (const char* psz : {"INvert.Position", "INvert.Normal", "INvert.TexCoord1", "INvert.Colour"})
        params.push_back(m_pRecorder->GetNamedParameter(uProg, psz));
    std::vector<std::string> expected = {"SetStateMatrixParameter(" + std::to_string(m_uWvp) + ")"};
    for (uint32_t u : params)
        expected.push_back("EnableClientState(" + std::to_string(u) + ")");
    for (uint32_t u : params)
        expected.push_back("DisableClientState(" + std::to_string(u) + ")");
    EXPECT_EQ(Streams(), expected);
    EXPECT_EQ(GlDraws(), (std::vector<std::vector<int64_t>>{{kGl_DrawElements, GL_TRIANGLES, 6, GL_UNSIGNED_SHORT}}));
    // Four vertices and two triangles, taken from the streams and the primitive count and not from
    // the six indices.
    EXPECT_EQ(m_pDraw->m_uVertexCount, 4u);
    EXPECT_EQ(m_pDraw->GetTriangleCount(), 2u);
    // The fixed-function arrays the streams stood in for are off in the cache.
    EXPECT_EQ(m_State.m_WantedArrays[kXglVertexArray] | m_State.m_ApiArrays[kXglVertexArray], 0);
    EXPECT_EQ(m_State.m_WantedArrays[kXglColorArray] | m_State.m_ApiArrays[kXglColorArray], 0);
    EXPECT_EQ(m_State.m_uClientActiveUnit, 0);

    // Resolved once: the next draw looks nothing up and binds the same.
    DrawGeo();
    // Unlike the programmable shape above, this geometry does not ask again for a stream the
    // program lacks: the second coordinate set costs no look-up here either.
    EXPECT_EQ(m_pRecorder->Calls("GetNamedParameter"), 0u);
    EXPECT_EQ(Streams(), expected);
}

// Strips lie one behind the other in the index set, each starting where the one before ended. With
// lengths 4 and 3 the first uses 0, 1, 2, 3 and the second 1, 2, 3, which takes up all seven
// indices.
TEST_F(SlGeometryFixture, StripsDrawTheirLengthsInOrder)
{
    // Type 1 draws strips and type 0, used in the other tests, separate triangles. The primitive
    // count stays at 2 from SetUp and is here the number of strips. A strip of n indices has n - 2
    // triangles, so the strips count 2 and 1, and the primitive count adds its 2, making 5.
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

// Counts and lengths come from data, so a draw that would go beyond the index set or the streams
// is dropped with a report. Strips are checked one at a time: those before the bad one are still
// drawn.
TEST_F(SlGeometryFixture, DrawsThatWouldReadPastTheIndicesAreRefused)
{
    struct Case
    {
        uint32_t eType;
        uint32_t nPrimitives;
        std::vector<uint16_t> lengths;
        // The expected number of draws. In the second case the first strip takes indices 0 to 3,
        // and the second would need three more where two remain. In the third, two strips are
        // asked for but one length is given.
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
        // The lengths are resized for each case, so none is left from the case before; an empty
        // list leaves the set empty.
        uint16_t* p = QorMFGetWritableData<uint16_t>(m_pSlGeo, &XSlGeoSet::m_StripLength, nullptr,
                                                     static_cast<uint32_t>(c.lengths.size()));
        std::copy(c.lengths.begin(), c.lengths.end(), p);
        DrawGeo();
        EXPECT_EQ(GlDraws().size(), c.nDraws) << c.eType << " " << c.nPrimitives;
        EXPECT_GT(catcher.Count(), 0u);
    }
    // An index past the four vertices of the streams draws nothing.
    m_pSlGeo->m_eType = 0;
    m_pSlGeo->m_uPrimitiveCount = 2;
    // The streams have vertices 0 to 3, so the 4 at the end is one too far. The primitive count
    // fits the six indices, and it is the value of an index that gets the draw refused.
    SetIndices({0, 1, 2, 2, 1, 4});
    {
        AssertCatcher catcher;
        DrawGeo();
        EXPECT_TRUE(GlDraws().empty());
        EXPECT_TRUE(catcher.Saw("A draw reads past the bound vertex arrays"));
    }
    // No index set at all draws nothing.
    m_pSlGeo->m_pIndexSet.Set(nullptr);
    m_pSlGeo->m_uPrimitiveCount = 1;
    AssertCatcher catcher;
    DrawGeo();
    EXPECT_TRUE(GlDraws().empty());
}

// Without a bound shader there is no program to feed, so the geometry leaves before it touches the
// runtime: neither the matrix nor a stream may appear in the log.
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
// The font itself holds no texture; each page is a shader instance with its own. Page 0 carries
// texture 7 and page 1 carries 8, so the bound name tells which page was used.
TEST_F(ProgrammableFixture, PagedFontBindsThePageTheSpritesAreOn)
{
    auto* pFont = Make<XPsMultiTexFont>();
    for (uint32_t uTexture : {7u, 8u})
    {
        auto* pPage = Make<XPsMultiTexFontPage>();
        // The pages share the programs of the fixture's instance. What differs between them is the
        // texture alone.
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
    // The pages are drawn out of order, ending with one past the last. A page kept from the draw
    // before would show as the wrong texture, or as a texture where none is expected.
    for (uint32_t uPage : {1u, 0u, 2u})
    {
        m_pDraw->m_uFontPage = uPage;
        Draw();
        // The font is recorded on the action even when the page number is out of range, so this
        // holds for page 2 as well.
        EXPECT_EQ(m_pDraw->GetFont(), pFont);
        std::vector<uint32_t> bound;
        for (const XShaderRecorder::Call& c : m_pRecorder->Log())
            if (c.strName == "SetTextureParameter" && c.uB)
                bound.push_back(c.uB);
        // A page past the font's binds nothing.
        EXPECT_EQ(bound, uPage < 2 ? std::vector<uint32_t>{7u + uPage} : std::vector<uint32_t>{}) << uPage;
    }
}

// The texture maps a draw binds, with the unit active at the time: a
// stand-in for the texture method, which binds on the active unit and
// asks for a 2-D target there.
std::vector<std::pair<XContainer*, uint32_t>> s_Bound;
// A plain function that records into a global, because the dispatch table takes a function and
// there is no object to carry the list. The list is not emptied here, so each case clears it
// before its draw.
HRESULT RecordBinding(XActionBase*, XContainer* pCtr)
{
    s_Bound.emplace_back(pCtr, g_pApiState->m_uActiveUnit);
    XglWantTextureTarget(GL_TEXTURE_2D);
    return S_OK;
}

// A sprite set's picture (a single-page font without programs, as the HUD's
// boxes and the GUI's pictures are) or a paged font's page without programs
// drawn after a shape with programs: the programs that shape left bound are
// unbound first (the box would otherwise take that program's colours, the
// power bar's fill, where it stands), and the instance's own first texture
// is bound on unit 0 as a fixed-function stage, whatever unit the shape
// before left active, so the glyphs show their coverage and the picture its
// pixels rather than flat vertex colours. Without a texture unit 0 holds
// none, nor what the draw before left there.
TEST_F(ProgrammableFixture, AShaderWithoutProgramsDrawnAfterOneWithProgramsBindsItsOwnTextureOnUnitZero)
{
    // The rig's method for texture maps does nothing. It is removed before the recording one is
    // added for the same class, and CacheMethods then makes the action use the change.
    ASSERT_EQ(m_pDraw->GetDispatchTable()->RemoveMethod(&XTextureMap::c_class, &DrawNothing), S_OK);
    m_pDraw->GetDispatchTable()->AddMethod(&XTextureMap::c_class, &RecordBinding, 1);
    m_pDraw->CacheMethods();
    // These references have no parameter name, because without a program there is no sampler to
    // match. The maps are identified by address, so they need no API handle.
    const auto NewMap = [&]() {
        auto* pTexture = Make<XPsTextureReference>();
        pTexture->m_pTextureMap.Set(Make<XTextureMap>());
        return pTexture;
    };
    auto* pPicture = Make<XPsTexFont>();
    XPsTextureReference* pPictureMap = NewMap();
    QorMFAppendRef(pPicture, &XPsShaderInstance::m_Textures, pPictureMap);
    auto* pPaged = Make<XPsMultiTexFont>();
    auto* pPage = Make<XPsMultiTexFontPage>();
    XPsTextureReference* pPageMap = NewMap();
    QorMFAppendRef(pPage, &XPsShaderInstance::m_Textures, pPageMap);
    QorMFAppendRef(pPaged, &XPsMultiTexFont::m_FontPages, pPage);
    // A font with no texture at all: it must bind nothing and also switch off what unit 0 had.
    auto* pBare = Make<XPsTexFont>();
    const struct
    {
        XContainer* pShader;
        XPsTextureReference* pTexture;
        const char* pszKind;
    } cases[] = {{pPicture, pPictureMap, "picture"}, {pPaged, pPageMap, "paged font"}, {pBare, nullptr, "no texture"}};
    for (const auto& c : cases)
    {
        // The shape with programs leaves them bound, and the last unit its
        // reset went through active.
        Draw();
        ASSERT_NE(m_pFrag->m_uApiHandle, 0u) << m_pContext->GetLastCompileListing();
        // The shape with programs binds its own over whatever was there and unbinds none, also
        // when a box without programs was drawn before it.
        EXPECT_EQ(ShaderCalls({"UnbindProgram"}), std::vector<std::string>{}) << c.pszKind;
        // Leaves a unit other than 0 active, so the texture lands on unit 0 only if the box
        // selects that unit itself.
        XglSetActiveUnit(3);
        // Makes unit 0 look as if it still had a 2-D target on from an earlier draw. In the case
        // without a texture this has to be cleared; with one, the target is wanted again.
        m_State.m_WantedUnits[0] = m_State.m_ApiUnits[0] = kXglUnit2D;
        s_Bound.clear();
        auto* pBox = Make<XShape>();
        pBox->m_pShader.Set(c.pShader);
        Draw(pBox);
        // UnbindProgram takes a profile and not a program, so the numbers here are the context's
        // vertex and fragment profiles, the vertex one first. That no BindProgram appears shows
        // that the box brings no programs of its own.
        EXPECT_EQ(ShaderCalls({"BindProgram", "UnbindProgram"}),
                  (std::vector<std::string>{"UnbindProgram(" + std::to_string(m_pContext->GetVertexProfile()) + ")",
                                            "UnbindProgram(" + std::to_string(m_pContext->GetFragmentProfile()) + ")"}))
            << c.pszKind;
        const std::vector<std::pair<XContainer*, uint32_t>> want =
            c.pTexture ? std::vector<std::pair<XContainer*, uint32_t>>{{c.pTexture->GetTextureMap(), 0u}}
                       : std::vector<std::pair<XContainer*, uint32_t>>{};
        EXPECT_EQ(s_Bound, want) << c.pszKind;
        EXPECT_EQ(m_State.m_ApiUnits[0] & kXglUnitTargets, c.pTexture ? kXglUnit2D : 0) << c.pszKind;
        EXPECT_EQ(m_State.m_uActiveUnit, 0u) << c.pszKind;
    }
}
} // namespace

namespace
{
// Takes no inputs and writes one colour, so it links with a vertex program whatever that one puts
// out. Full red and blue without green is the 255, 0, 255 that the live test reads back.
const char* const c_pszSlFs = R"(
struct p2f { float4 Color : COLOR; };
void main(out p2f OUT) { OUT.Color = float4(1, 0, 1, 1); }
)";

// A skinning program: three palette indices (unsigned bytes, read as
// 0..1) and three weights a vertex, one 3x4 matrix a bone.
const char* const c_pszSlSkinVs = R"(
struct VIN { float4 Position : POSITION; float3 skinWeights : BLENDWEIGHT; float3 skinIndxs : BLENDINDICES; };
uniform float4x4 xWorldViewProjection;
uniform float3x4 skinMatrixs[];
float4 vs(VIN INvert) : POSITION
{
    float3 i = INvert.skinIndxs * 255.0 + 0.5;
    float3 w = INvert.skinWeights;
    float3 p = w.x * mul(skinMatrixs[(int)i.x], INvert.Position) + w.y * mul(skinMatrixs[(int)i.y], INvert.Position)
             + w.z * mul(skinMatrixs[(int)i.z], INvert.Position);
    return mul(xWorldViewProjection, float4(p, 1));
}
)";

// A plain program reading every direction the geometry can carry.
const char* const c_pszSlBasisVs = R"(
struct VIN { float4 Position : POSITION; float3 Normal : NORMAL; float3 Binormal : TEXCOORD5; float3 Tangent : TEXCOORD6; };
uniform float4x4 xWorldViewProjection;
float4 vs(VIN INvert) : POSITION
{
    return mul(xWorldViewProjection, INvert.Position) + float4(INvert.Normal + INvert.Binormal + INvert.Tangent, 0);
}
)";

// The offset goes into the fourth row, the layout for points written as rows and multiplied from
// the left. SlPointTimes and the expected bone values count on the same layout.
XMatrix4f SlMoved(float x, float y, float z)
{
    XMatrix4f m;
    m.SetIdentity();
    m.m41 = x, m.m42 = y, m.m43 = z;
    return m;
}

// Shapes drawn with a shading-language shader instance: the instance
// compiles and binds its shader's programs, the geometry feeds them. The
// quad of the geometry fixture is drawn; three bones, and palette weights
// of three bones a vertex, listed after the positions.
class SlShaderFixture : public SlGeometryFixture
{
protected:
    // Turns the geometry fixture's hand-made set-up into one where the shader instance does the
    // work. The weights are made but not attached, so the tests that need them add them
    // themselves.
    void SetUp() override
    {
        SlGeometryFixture::SetUp();
        // The base fixture put the shader on the action. It is taken off so that a draw works only
        // if the instance binds it.
        m_pDraw->SetBoundSlShader(nullptr);
        // The ledger is a reference that TearDown gives back. The check is fatal because the tests
        // follow the programs' records through it.
        m_pLedger = XOglApiResourceManager::Get();
        ASSERT_NE(m_pLedger, nullptr);
        // Drops the program compiled by the base fixture; with its handle at 0 and a text set, the
        // instance has to compile it at the first draw.
        m_pSlVert->m_uApiHandle = 0;
        m_pSlVert->SetShaderProg(c_pszSlVs);
        m_pSlFrag = Make<XSlFragProg>();
        m_pSlFrag->SetShaderProg(c_pszSlFs);
        QorMFAppendRef(m_pSlShader, &XSlShader::m_SlPrograms, m_pSlFrag);
        m_pSlInstance = Make<XSlShaderInstance>();
        m_pSlInstance->m_pSlShader.Set(m_pSlShader);
        m_pSlShape = Make<XShape>();
        m_pSlShape->m_pShader.Set(m_pSlInstance);
        m_pSlShape->m_pGeometry.Set(m_pSlGeo);

        m_pWeights = Make<XPaletteWeightSet>();
        m_pWeights->m_uWeightCount = 3;
        // Three weights and three bone numbers a vertex. Vertex 0 is half bone 0 and half bone 1,
        // vertex 1 all bone 2, vertex 2 a quarter bone 1 and three quarters bone 2, and vertex 3
        // all bone 0. Each vertex's weights add up to 1.
        SetWeights({0.5f, 0.5f, 0, 1, 0, 0, 0.25f, 0.75f, 0, 1, 0, 0}, {0, 1, 2, 2, 0, 0, 1, 2, 0, 0, 1, 2});
        m_Bones = {SlMoved(1, 2, 3), SlMoved(0, 0, 0), SlMoved(-4, 0, 8)};
        // Bone 1 also stretches x by two. Directions moved by it change length, so the unit-length
        // check on skinned directions has something to prove, and the order of matrix products
        // matters.
        m_Bones[1].m11 = 2.0f;
        // The matrices are in a member, so they outlive the draws of a test even if the action
        // keeps the pointer.
        m_pDraw->SetSkinPalette(m_Bones.data(), static_cast<uint32_t>(m_Bones.size()));
    }
    void TearDown() override
    {
        // Null when SetUp stopped at its assertion, as TearDown runs in that case too. The release
        // comes before the base class takes down the rig.
        if (m_pLedger)
            m_pLedger->Release();
        SlGeometryFixture::TearDown();
    }
    void SetWeights(std::initializer_list<float> weights, std::initializer_list<uint8_t> indices)
    {
        std::copy(weights.begin(), weights.end(),
                  QorMFGetWritableData<float>(m_pWeights, &XWeightSet::m_Weight, nullptr,
                                              static_cast<uint32_t>(weights.size())));
        std::copy(indices.begin(), indices.end(),
                  QorMFGetWritableData<uint8_t>(m_pWeights, &XPaletteWeightSet::m_Indices, nullptr,
                                                static_cast<uint32_t>(indices.size())));
    }
    // Replaces the whole list, and the order given counts, as the shader picks its vertex program
    // by position and kind. Removing a program gives up the shader's reference to it, so one that
    // nothing else holds is destroyed here.
    void SetPrograms(std::initializer_list<XContainer*> programs)
    {
        QorMFRemoveRefs(m_pSlShader, &XSlShader::m_SlPrograms, 0, m_pSlShader->m_SlPrograms.GetCount());
        for (XContainer* p : programs)
            QorMFAppendRef(m_pSlShader, &XSlShader::m_SlPrograms, p);
    }
    // The weights go after the positions.
    void AddWeights(XWeightSet* pWeights) { QorMFAppendRef(m_pSlGeo, &XSlGeoSet::m_VertexData, pWeights); }
    // The shader becomes a skinning program of four bones alone, and the
    // geometry is weighted.
    XSlSkinnedVertProg* UseSkinningProgram()
    {
        auto* pSkinned = Make<XSlSkinnedVertProg>();
        pSkinned->SetShaderProg(c_pszSlSkinVs);
        // One bone more than the palette in SetUp has. This keeps two limits apart: how many
        // matrices the program has room for, and how many the shape supplies.
        pSkinned->m_uBoneCount = 4;
        SetPrograms({pSkinned, m_pSlFrag});
        AddWeights(m_pWeights);
        return pSkinned;
    }
    uint32_t SlParam(XSlProg* pProg, const char* pszName)
    {
        return m_pRecorder->GetNamedParameter(pProg->m_uApiHandle, pszName);
    }
    // The address an input was last pointed at. Comparing it with a set's own data tells whether
    // the geometry was fed directly or through a skinned copy.
    const void* Pointed(XSlProg* pProg, const char* pszName)
    {
        return m_pRecorder->GetPointer(SlParam(pProg, pszName)).pData;
    }
    // Relies on the positions being the first entry in m_VertexData, as SlGeometryFixture adds
    // them. A set put in front of them would be read as positions here.
    const float* Coords()
    {
        return static_cast<XCoord3fSet*>(
                   static_cast<XContainer*>(m_pSlGeo->m_VertexData.Elements<IXSerializable*>()[0]))
            ->m_Elements.Elements<float>();
    }

    XOglApiResourceManager* m_pLedger = nullptr;
    XSlFragProg* m_pSlFrag = nullptr;
    XSlShaderInstance* m_pSlInstance = nullptr;
    XShape* m_pSlShape = nullptr;
    XPaletteWeightSet* m_pWeights = nullptr;
    std::vector<XMatrix4f> m_Bones;
};

// Follows a shader through its life: selection and compiling at the first draw, plain binding at
// the second, and replacement when the text changes. Of several candidates one vertex and one
// fragment program are taken, and the others are not compiled.
TEST_F(SlShaderFixture, InstanceCompilesAndBindsTheSelectedProgramsOnce)
{
    // A skinning program before the vertex program and a second vertex
    // program are not the shader's.
    auto* pSkinned = Make<XSlSkinnedVertProg>();
    pSkinned->SetShaderProg(c_pszSlSkinVs);
    auto* pSecond = Make<XSlVertProg>();
    pSecond->SetShaderProg(c_pszSlVs);
    // The geometry has no weights here, so the skinning program is passed over though it comes
    // first, and pSecond loses to the vertex program listed before it.
    SetPrograms({pSkinned, m_pSlVert, m_pSlFrag, pSecond});
    Draw(m_pSlShape);
    ASSERT_NE(m_pSlVert->m_uApiHandle, 0u) << m_pContext->GetLastCompileListing();
    ASSERT_NE(m_pSlFrag->m_uApiHandle, 0u) << m_pContext->GetLastCompileListing();
    EXPECT_EQ(pSkinned->m_uApiHandle, 0u);
    EXPECT_EQ(pSecond->m_uApiHandle, 0u);
    EXPECT_FALSE(m_pSlVert->IsChanged());
    // The instance looks up the matrix parameter after compiling and stores it in the slot that
    // the base fixture had to fill by hand.
    EXPECT_EQ(m_pSlVert->m_aHandles[kVPH_WorldViewProj],
              static_cast<int32_t>(SlParam(m_pSlVert, "xWorldViewProjection")));
    EXPECT_EQ(ShaderCalls({"BindProgram"}),
              (std::vector<std::string>{"BindProgram(" + std::to_string(m_pSlVert->m_uApiHandle) + ")",
                                        "BindProgram(" + std::to_string(m_pSlFrag->m_uApiHandle) + ")"}));
    EXPECT_EQ(m_pDraw->m_pBoundSlShader, m_pSlShader);
    // The input points at the set's own floats, as nothing is skinned in this test.
    EXPECT_EQ(Pointed(m_pSlVert, "INvert.Position"), Coords());
    EXPECT_EQ(GlDraws(), (std::vector<std::vector<int64_t>>{{kGl_DrawElements, GL_TRIANGLES, 6, GL_UNSIGNED_SHORT}}));
    // Each program is ledgered to its container.
    EXPECT_EQ(m_pLedger->GetHandle(m_pSlVert), m_pSlVert->m_uApiHandle);
    EXPECT_EQ(m_pLedger->GetHandle(m_pSlFrag), m_pSlFrag->m_uApiHandle);

    // Drawn again: nothing compiles, the same programs bind.
    Draw(m_pSlShape);
    // No program is created, but both are bound again, since another shape may have bound its own
    // in between.
    EXPECT_EQ(m_pRecorder->Calls("CreateProgram"), 0u);
    EXPECT_EQ(m_pRecorder->Calls("BindProgram"), 2u);

    // A new text: the old program goes, its record with it, and the
    // geometry looks its streams up in the new one.
    const uint32_t uOld = m_pSlVert->m_uApiHandle;
    const uint32_t nRecords = m_pLedger->GetRecordCount();
    // Changing the text marks the program as changed; the replacement itself waits for the next
    // draw.
    m_pSlVert->SetShaderProg((std::string(c_pszSlVs) + "\n").c_str());
    Draw(m_pSlShape);
    EXPECT_NE(m_pSlVert->m_uApiHandle, uOld);
    EXPECT_EQ(m_pRecorder->Calls("DestroyProgram"), 1u);
    // One record goes with the old program and one comes with the new, so the count is the same. A
    // higher count would mean that the old program was still on the books.
    EXPECT_EQ(m_pLedger->GetRecordCount(), nRecords);
    EXPECT_EQ(m_pLedger->GetHandle(m_pSlVert), m_pSlVert->m_uApiHandle);
    EXPECT_EQ(Pointed(m_pSlVert, "INvert.Position"), Coords());
    for (const auto& [strGlsl, bFragment] : m_pRecorder->GetCompiledGlsl())
        QOR_EXPECT_VALID_GLSL(strGlsl, bFragment);
}

// A failed compile leaves the shader unbound and the geometry undrawn, and is remembered, so that
// a broken text does not cost a compile at every draw.
TEST_F(SlShaderFixture, AShaderThatDoesNotCompileBindsNothingAndIsNotCompiledAgain)
{
    // A shape drawn before leaves its fragment program bound.
    Draw();
    m_pSlVert->SetShaderProg("float4 vs( {");
    AssertCatcher catcher;
    Draw(m_pSlShape);
    EXPECT_EQ(m_pSlVert->m_uApiHandle, 0u);
    // The program still counts as changed after the failure, so this flag alone does not tell the
    // instance to skip it. The second draw creates no program all the same; a new text is what
    // starts another attempt.
    EXPECT_TRUE(m_pSlVert->IsChanged());
    EXPECT_EQ(m_pDraw->m_pBoundSlShader, nullptr);
    EXPECT_EQ(m_pRecorder->Calls("BindProgram"), 0u);
    EXPECT_TRUE(GlDraws().empty());
    Draw(m_pSlShape);
    EXPECT_EQ(m_pRecorder->Calls("CreateProgram"), 0u);

    // Mended, it binds; a shader without a fragment program leaves no
    // fragment program of another shape bound.
    m_pSlVert->SetShaderProg(c_pszSlVs);
    // With the fragment program gone from the list, the fragment profile has to be unbound.
    // Otherwise the program left by the shape drawn first would go on colouring this geometry.
    SetPrograms({m_pSlVert});
    Draw(m_pSlShape);
    EXPECT_EQ(ShaderCalls({"BindProgram", "UnbindProgram"}),
              (std::vector<std::string>{"BindProgram(" + std::to_string(m_pSlVert->m_uApiHandle) + ")",
                                        "UnbindProgram(" + std::to_string(m_pContext->GetFragmentProfile()) + ")"}));
    EXPECT_EQ(GlDraws().size(), 1u);
}

// A program lives as long as its container, unless the ledger releases everything first. In that
// case the container survives with a handle of 0 and compiles again when drawn.
TEST_F(SlShaderFixture, ProgramsDieWithTheirContainersAndComeBackAfterReleaseAll)
{
    // Made so that the test owns the reference and can give it up itself; the moment of
    // destruction is what is being checked.
    auto* pFrag = XsoglNewCtr<XSlFragProg>();
    pFrag->SetShaderProg(c_pszSlFs);
    SetPrograms({m_pSlVert, pFrag});
    Draw(m_pSlShape);
    const uint32_t uFrag = pFrag->m_uApiHandle;
    ASSERT_NE(uFrag, 0u);
    const uint32_t nRecords = m_pLedger->GetRecordCount();
    m_pRecorder->ClearLog();
    // The shader gives up its reference first, so the Release below is the last one and destroys
    // the container together with its program. The log was cleared before, so one DestroyProgram
    // is all that may appear.
    SetPrograms({m_pSlVert});
    pFrag->Release();
    EXPECT_EQ(m_pLedger->GetRecordCount(), nRecords - 1);
    EXPECT_EQ(ShaderCalls({"DestroyProgram"}),
              std::vector<std::string>{"DestroyProgram(" + std::to_string(uFrag) + ")"});

    // A second shape with geometry of its own shares the shader.
    auto* pOther = Make<XSlGeoSet>();
    QorMFAppendRef(pOther, &XSlGeoSet::m_VertexData,
                   Fill<3, XCoord3fSet, float>(Make<XCoord3fSet>(), {0, 0, 0, 1, 0, 0, 0, 1, 0}));
    auto* pOtherIndices = Make<XIndexSet>();
    // Three indices that all name vertex 0 pass the range check against three vertices. The
    // triangle has no area, but the draw is issued, and that is enough here.
    std::fill_n(QorMFGetWritableData<uint16_t>(pOtherIndices, &XIndexSet::m_Index, nullptr, 3), 3, uint16_t{0});
    pOther->m_pIndexSet.Set(pOtherIndices);
    pOther->m_uPrimitiveCount = 1;
    auto* pOtherShape = Make<XShape>();
    pOtherShape->m_pShader.Set(m_pSlInstance);
    pOtherShape->m_pGeometry.Set(pOther);
    // Drawn once before the programs are lost, so this geometry has settled its handles on the old
    // program. Without this draw the last part would show just a first look-up.
    Draw(pOtherShape);

    // A lost context takes every program; the next draw compiles anew, and
    // every geometry drawn with it feeds the new program's inputs.
    m_pLedger->ReleaseAll();
    // Releasing through the ledger also resets the container, so that no handle to a destroyed
    // program remains and the next draw knows it must compile.
    EXPECT_EQ(m_pSlVert->m_uApiHandle, 0u);
    EXPECT_TRUE(m_pSlVert->IsChanged());
    Draw(m_pSlShape);
    EXPECT_NE(m_pSlVert->m_uApiHandle, 0u);
    EXPECT_EQ(GlDraws().size(), 1u);
    // The new program was compiled by the other shape's draw. This geometry therefore has to find
    // out by itself that its handles are out of date, though nothing was compiled in its own draw.
    Draw(pOtherShape);
    EXPECT_EQ(ShaderCalls({"EnableClientState"}),
              std::vector<std::string>{"EnableClientState(" + std::to_string(SlParam(m_pSlVert, "INvert.Position")) +
                                       ")"});
    EXPECT_EQ(GlDraws().size(), 1u);
}

// With a skinning program the vertices go to the program as they are, along with the weights, the
// bone numbers and the matrices. Contrast the test without such a program, where the positions are
// skinned before they are bound.
TEST_F(SlShaderFixture, ASkinningProgramGetsTheBonesWeightsAndIndices)
{
    XSlSkinnedVertProg* pSkinned = UseSkinningProgram();
    // A transform that would be seen if it were applied on top of the bones. After the draw the
    // action's world matrix must be the identity.
    m_pDraw->SetWorldMatrix(SlMoved(5, 5, 5));
    Draw(m_pSlShape);
    ASSERT_NE(pSkinned->m_uApiHandle, 0u) << m_pContext->GetLastCompileListing();
    // The bones carry the world transform.
    EXPECT_EQ(std::memcmp(&m_pDraw->GetWorldMatrix(), &c_IdentityMatrix4f, sizeof(XMatrix4f)), 0);
    const uint32_t uMatrices = SlParam(pSkinned, "skinMatrixs");
    ASSERT_EQ(static_cast<int32_t>(uMatrices), pSkinned->m_nSkinMatrixHandle);
    // Sized for four bones; three given. Element (r, c) of a bone's 3x4
    // matrix is element (c, r) of its 4x4 matrix.
    const std::vector<float> values = m_pRecorder->GetValues(uMatrices);
    ASSERT_EQ(values.size(), 4u * 12u);
    // Three bones are compared, as the fourth has no source matrix. For bone 0 with r = 0 and c =
    // 3, values[3] is compared with float 12 of the matrix, which is m41 = 1, the bone's offset in
    // x.
    for (uint32_t b = 0; b < 3; ++b)
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                EXPECT_EQ(values[12 * b + 4 * r + c], (&m_Bones[b].m11)[4 * c + r]) << b << r << c;

    const XShaderRecorder::Pointer weights = m_pRecorder->GetPointer(SlParam(pSkinned, "INvert.skinWeights"));
    const XShaderRecorder::Pointer indices = m_pRecorder->GetPointer(SlParam(pSkinned, "INvert.skinIndxs"));
    // The pointers are those of the set itself: weights as three floats and bone numbers as three
    // unsigned bytes, neither copied nor converted.
    EXPECT_EQ(weights.pData, m_pWeights->m_Weight.Elements<float>());
    EXPECT_EQ(weights.nSize, 3);
    EXPECT_EQ(weights.uType, static_cast<uint32_t>(GL_FLOAT));
    EXPECT_EQ(indices.pData, m_pWeights->m_Indices.Elements<uint8_t>());
    EXPECT_EQ(indices.nSize, 3);
    EXPECT_EQ(indices.uType, static_cast<uint32_t>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(Pointed(pSkinned, "INvert.Position"), Coords());
    EXPECT_EQ(GlDraws().size(), 1u);
    // Torn down last, after every other stream.
    const std::vector<std::string> calls = ShaderCalls({"DisableClientState"});
    // Guards the end() - 2 below, and asks for at least one more stream, the positions, before the
    // two of the skin.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{
                  "DisableClientState(" + std::to_string(SlParam(pSkinned, "INvert.skinWeights")) + ")",
                  "DisableClientState(" + std::to_string(SlParam(pSkinned, "INvert.skinIndxs")) + ")"}));
    // What the layer made of the skinning program is GLSL a reference
    // compiler takes.
    for (const auto& [strGlsl, bFragment] : m_pRecorder->GetCompiledGlsl())
        QOR_EXPECT_VALID_GLSL(strGlsl, bFragment);
}

// Skin data that does not match the program, the palette or the vertices is reported, and neither
// matrices nor positions are handed over. Each case breaks one rule, so each report can be tied to
// its cause.
TEST_F(SlShaderFixture, SkinDataThatDoesNotFitBindsNoPositions)
{
    XSlSkinnedVertProg* pSkinned = UseSkinningProgram();
    // With three bones the valid numbers are 0 to 2, so 3 fails against the palette. In the third
    // case the palette has six bones and would allow 4, but the program has room for four, numbers
    // 0 to 3. Nine weights at three a vertex cover three of the four vertices.
    struct Case
    {
        const char* pszWhat;
        uint32_t nWeightCount;
        std::vector<float> weights;
        std::vector<uint8_t> indices;
        uint32_t nBones;
        const char* pszReport;
    } cases[] = {
        {"two weights a vertex",
         2,
         {1, 0, 1, 0, 1, 0, 1, 0},
         {0, 0, 0, 0, 0, 0, 0, 0},
         3,
         "A skinning program takes three weights a vertex"},
        {"an index past the palette",
         3,
         std::vector<float>(12, 0.25f),
         {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0},
         3,
         "Skin palette index past the bone count"},
        {"an index past the program's bones",
         3,
         std::vector<float>(12, 0.25f),
         {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0},
         6,
         "Skin palette index past the bone count"},
        {"weights for three vertices of four", 3, std::vector<float>(9, 0.25f), std::vector<uint8_t>(12, 0), 3,
         "Skin weights and palette indices must cover every vertex"},
    };
    // Six matrices, enough for the largest case; nBones says how many of them the action is told
    // about.
    const std::vector<XMatrix4f> bones(6, c_IdentityMatrix4f);
    for (const Case& c : cases)
    {
        m_pWeights->m_uWeightCount = static_cast<uint16_t>(c.nWeightCount);
        std::copy(c.weights.begin(), c.weights.end(),
                  QorMFGetWritableData<float>(m_pWeights, &XWeightSet::m_Weight, nullptr,
                                              static_cast<uint32_t>(c.weights.size())));
        std::copy(c.indices.begin(), c.indices.end(),
                  QorMFGetWritableData<uint8_t>(m_pWeights, &XPaletteWeightSet::m_Indices, nullptr,
                                                static_cast<uint32_t>(c.indices.size())));
        m_pDraw->SetSkinPalette(bones.data(), c.nBones);
        AssertCatcher catcher;
        Draw(m_pSlShape);
        EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.pszWhat;
        EXPECT_EQ(m_pRecorder->Calls("SetParameterValuefc"), 0u) << c.pszWhat;
        // Looked up after the draw, as the program has no parameters before the draw has compiled
        // it.
        const std::string strPosition =
            "EnableClientState(" + std::to_string(SlParam(pSkinned, "INvert.Position")) + ")";
        const std::vector<std::string> enabled = ShaderCalls({"EnableClientState"});
        EXPECT_EQ(std::count(enabled.begin(), enabled.end(), strPosition), 0) << c.pszWhat;
    }

    // Weights without a palette cannot feed a skinning program.
    auto* pPlain = Make<XWeightSet>();
    std::fill_n(QorMFGetWritableData<float>(pPlain, &XWeightSet::m_Weight, nullptr, 12), 12, 0.25f);
    // The weights were appended last, so removing the last entry takes out exactly them. Anything
    // added to the geometry after UseSkinningProgram would be removed in their place.
    QorMFRemoveRefs(m_pSlGeo, &XSlGeoSet::m_VertexData, m_pSlGeo->m_VertexData.GetCount() - 1, 1);
    AddWeights(pPlain);
    AssertCatcher catcher;
    Draw(m_pSlShape);
    EXPECT_TRUE(catcher.Saw("A skinning program takes palette weights"));
    EXPECT_EQ(m_pRecorder->Calls("SetParameterValuefc"), 0u);

    // Outside its skinned shape a geometry has no bones to take.
    QorMFRemoveRefs(m_pSlGeo, &XSlGeoSet::m_VertexData, m_pSlGeo->m_VertexData.GetCount() - 1, 1);
    AddWeights(m_pWeights);
    // Setting a palette and clearing it shows that clearing really takes the bones away, and that
    // the report is not due to bones that were never given.
    m_pDraw->SetSkinPalette(bones.data(), 3);
    m_pDraw->ClearSkinPalette();
    // Forgets the report of the draw before, so that the next check can be met only by the draw
    // that follows.
    catcher.Clear();
    Draw(m_pSlShape);
    EXPECT_TRUE(catcher.Saw("A skinned geometry needs the bones of its shape"));
    EXPECT_EQ(m_pRecorder->Calls("SetParameterValuefc"), 0u);
}

// p x m for a point.
std::vector<float> SlPointTimes(const float* p, const XMatrix4f& m)
{
    // Reads the matrix as 16 floats, row by row. Entries 12 to 14 are the offset, added once
    // because a point has an implied fourth coordinate of 1.
    const float* r = &m.m11;
    std::vector<float> out(3);
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * r[c] + p[1] * r[4 + c] + p[2] * r[8 + c] + r[12 + c];
    return out;
}

// A plain vertex program cannot blend bones, so the action does it into buffers of its own and
// points the inputs there. The expected positions are worked out again here from the bones, the
// weights and the inverse world matrix.
TEST_F(SlShaderFixture, WithoutASkinningProgramPositionsAndDirectionsAreSkinnedHere)
{
    // Called before the first draw that skins directions and matched by XSkinInvSqrtStop after the
    // last one.
    XSkinInvSqrtStart();
    auto* pBasis = Make<XSlVertProg>();
    pBasis->SetShaderProg(c_pszSlBasisVs);
    SetPrograms({pBasis, m_pSlFrag});
    QorMFAppendRef(m_pSlGeo, &XSlGeoSet::m_VertexData,
                   Fill<3, XBinormal3fSet, float>(Make<XBinormal3fSet>(), {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
    QorMFAppendRef(m_pSlGeo, &XSlGeoSet::m_VertexData,
                   Fill<3, XTangent3fSet, float>(Make<XTangent3fSet>(), {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
    // Added after the binormals and tangents, so the weights are the last entry, which the removal
    // near the end depends on.
    AddWeights(m_pWeights);

    // Palette skinning blends bone x inverse(world); a world matrix that
    // has none is left out, with a report.
    XMatrix4f skewed = SlMoved(1, 0, 0);
    // A non-zero fourth column makes the matrix more than a linear map with an offset, so it has
    // no affine inverse. The table therefore pairs it with the identity: the bones are used as
    // they stand.
    skewed.m14 = 0.5f;
    const struct
    {
        XMatrix4f world;
        XMatrix4f inverse;
        bool bReported;
    } worlds[] = {{SlMoved(1, 0, 0), SlMoved(-1, 0, 0), false}, {skewed, c_IdentityMatrix4f, true}};
    for (const auto& w : worlds)
    {
        m_pDraw->SetWorldMatrix(w.world);
        AssertCatcher catcher;
        Draw(m_pSlShape);
        ASSERT_NE(pBasis->m_uApiHandle, 0u) << m_pContext->GetLastCompileListing();
        EXPECT_EQ(catcher.Saw("The world matrix has no affine inverse: skinned without it"), w.bReported);
        // Taken after the draw, since the buffer can be resized, and so moved, while drawing.
        const float* pPositions = m_pDraw->m_SkinnedPositions.data();
        ASSERT_EQ(Pointed(pBasis, "INvert.Position"), pPositions);
        const float* pWeights = m_pWeights->m_Weight.Elements<float>();
        const uint8_t* pIndices = m_pWeights->m_Indices.Elements<uint8_t>();
        // For vertex 0 at the origin in the first world, bone 0 times the inverse moves it to (0,
        // 2, 3) and bone 1 to (-1, 0, 0). Half of each gives (-0.5, 1, 1.5).
        for (uint32_t v = 0; v < 4; ++v)
        {
            float expected[3] = {};
            for (uint32_t j = 0; j < 3; ++j)
            {
                XMatrix4f m;
                // The bone comes first and the inverse second. For bone 1, which doubles x, this
                // gives 2x - 1; the other way round would give 2(x - 1).
                XMatrix4f::Multiply(m, m_Bones[pIndices[3 * v + j]], w.inverse);
                const std::vector<float> p = SlPointTimes(Coords() + 3 * v, m);
                for (int c = 0; c < 3; ++c)
                    expected[c] += pWeights[3 * v + j] * p[c];
            }
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pPositions[3 * v + c], expected[c], 1e-5f) << v << c;
        }
        // Every direction gets its own skinned, unit-length copy.
        const std::vector<float>* apScratch[] = {&m_pDraw->m_SkinnedNormals, &m_pDraw->m_SkinnedBasis[0],
                                                 &m_pDraw->m_SkinnedBasis[1]};
        const char* apszNames[] = {"INvert.Normal", "INvert.Binormal", "INvert.Tangent"};
        for (int k = 0; k < 3; ++k)
        {
            // Four vertices with three floats each. Separate buffers matter because all three
            // directions are bound at the same draw, and a shared one would hold only the last of
            // them.
            ASSERT_EQ(apScratch[k]->size(), 12u) << apszNames[k];
            EXPECT_EQ(Pointed(pBasis, apszNames[k]), apScratch[k]->data()) << apszNames[k];
            const float* n = apScratch[k]->data();
            // Only the first vertex is measured. Blending bones that stretch would leave another
            // length, so a result near 1 shows that the direction was brought back to unit length.
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-3f) << apszNames[k];
        }
        EXPECT_EQ(GlDraws().size(), 1u);
    }

    // Weights without a palette: positions and normals as they are.
    auto* pPlain = Make<XWeightSet>();
    // These weights have no bone numbers, so there is nothing to blend by, though the palette is
    // still set. The original data is bound, not the buffers left over from the draws above.
    std::fill_n(QorMFGetWritableData<float>(pPlain, &XWeightSet::m_Weight, nullptr, 12), 12, 0.25f);
    QorMFRemoveRefs(m_pSlGeo, &XSlGeoSet::m_VertexData, m_pSlGeo->m_VertexData.GetCount() - 1, 1);
    AddWeights(pPlain);
    Draw(m_pSlShape);
    EXPECT_EQ(Pointed(pBasis, "INvert.Position"), Coords());
    EXPECT_NE(Pointed(pBasis, "INvert.Normal"), m_pDraw->m_SkinnedNormals.data());
    XSkinInvSqrtStop();
    for (const auto& [strGlsl, bFragment] : m_pRecorder->GetCompiledGlsl())
        QOR_EXPECT_VALID_GLSL(strGlsl, bFragment);
}
} // namespace

namespace
{
// Real GL: a quad over the left half of the window, weighted half to a bone
// that moves it two units right and half to one that leaves it, is drawn by
// the skinning program one unit right: over the right half.
TEST(SlShaderLive, ASkinnedQuadDrawsWhereItsBonesPutIt)
{
    // Registration and the action system come first, because the draw action is then made by its
    // class id.
    XsoglRegister();
    XActionClass::InitialiseActionSystem();
    LiveContext live(16, 16, "skinned");
    // A machine without a display or driver cannot run this test, so it is skipped there and not
    // failed.
    if (live.hrContext < 0)
        GTEST_SKIP() << "no GL context";
    XOglDrawAction* pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
    ASSERT_NE(pDraw, nullptr);
    // The action gets its context before Begin and CacheMethods, and keeps it until the end of the
    // test, where it is taken away again before the release.
    pDraw->SetRenderContext(live.pContext);
    pDraw->Begin(nullptr);
    pDraw->CacheMethods();

    auto* pSkinned = XsoglNewCtr<XSlSkinnedVertProg>();
    pSkinned->SetShaderProg(c_pszSlSkinVs);
    // Equal to the number of bones in the palette, so there is no matrix in the program without a
    // value.
    pSkinned->m_uBoneCount = 3;
    auto* pFrag = XsoglNewCtr<XSlFragProg>();
    pFrag->SetShaderProg(c_pszSlFs);
    auto* pShader = XsoglNewCtr<XSlShader>();
    QorMFAppendRef(pShader, &XSlShader::m_SlPrograms, pSkinned);
    QorMFAppendRef(pShader, &XSlShader::m_SlPrograms, pFrag);
    auto* pInstance = XsoglNewCtr<XSlShaderInstance>();
    pInstance->m_pSlShader.Set(pShader);
    auto* pGeo = XsoglNewCtr<XSlGeoSet>();
    QorMFAppendRef(pGeo, &XSlGeoSet::m_VertexData,
                   Fill<3, XCoord3fSet, float>(XsoglNewCtr<XCoord3fSet>(), {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0}));
    auto* pWeights = XsoglNewCtr<XPaletteWeightSet>();
    pWeights->m_uWeightCount = 3;
    for (uint32_t k = 0; k < 12; ++k)
    {
        // The pattern repeats for each vertex: half to bone 0, half to bone 1, nothing to bone 2.
        // Asking for the same size of 12 each time keeps the values already written.
        QorMFGetWritableData<float>(pWeights, &XWeightSet::m_Weight, nullptr, 12)[k] = k % 3 == 2 ? 0.0f : 0.5f;
        QorMFGetWritableData<uint8_t>(pWeights, &XPaletteWeightSet::m_Indices, nullptr, 12)[k] =
            static_cast<uint8_t>(k % 3);
    }
    QorMFAppendRef(pGeo, &XSlGeoSet::m_VertexData, pWeights);
    auto* pIndices = XsoglNewCtr<XIndexSet>();
    // The corners run round the quad, so the triangles share the diagonal from 0 to 2. This
    // differs from the fixture's quad, whose corners are listed in rows.
    const uint16_t aIndex[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr, 6), aIndex, sizeof(aIndex));
    pGeo->m_pIndexSet.Set(pIndices);
    pGeo->m_uPrimitiveCount = 2;
    auto* pShape = XsoglNewCtr<XShape>();
    pShape->m_pShader.Set(pInstance);
    pShape->m_pGeometry.Set(pGeo);
    // The parts are held by the containers they were put into, so the test gives up its own
    // references and keeps pShape alone. Releasing the shape at the end then takes the programs
    // with it.
    for (XContainer* p :
         std::initializer_list<XContainer*>{pSkinned, pFrag, pShader, pInstance, pWeights, pIndices, pGeo})
        p->Release();

    // The third bone would throw the quad away; its weights are zero.
    const XMatrix4f bones[] = {SlMoved(2, 0, 0), c_IdentityMatrix4f, SlMoved(100, 0, 0)};
    pDraw->SetSkinPalette(bones, 3);
    pDraw->SetViewMatrix(c_IdentityMatrix4f);
    pDraw->SetWorldMatrix(SlMoved(0, 0.5f, 0)); // replaced by the bones
    // With identity projection and view, positions are clip coordinates: -1 to 1 spans the window.
    // The matrices are set through GL, as the program gets its combined matrix from GL state.
    g_Gl.MatrixMode(GL_PROJECTION);
    g_Gl.LoadIdentity();
    g_Gl.MatrixMode(GL_MODELVIEW);
    g_Gl.Viewport(0, 0, 16, 16);
    g_Gl.Disable(GL_DEPTH_TEST);
    g_Gl.ClearColor(0, 0, 0, 1);
    g_Gl.Clear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(QorApplyAction(pDraw, pShape), S_OK);
    EXPECT_NE(pSkinned->m_uApiHandle, 0u) << live.pContext->GetLastCompileListing();
    uint8_t auLeft[4] = {}, auRight[4] = {};
    // In a window 16 pixels wide, the centre of column 3 is at x = 3.5 / 8 - 1 = -0.56 and that of
    // column 12 at +0.56, one well inside each half. The left one lies where the quad would be
    // without its bones.
    g_Gl.ReadPixels(3, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, auLeft);
    g_Gl.ReadPixels(12, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, auRight);
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(std::vector<int>(auLeft, auLeft + 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(std::vector<int>(auRight, auRight + 3), (std::vector<int>{255, 0, 255}));

    // The programs are taken out of use before they are destroyed with the shape below.
    live.pContext->DisableVertexProfile();
    live.pContext->DisableFragmentProfile();
    pShape->Release(); // its programs go while the context is current
    pDraw->SetRenderContext(nullptr);
    pDraw->Release();
}
} // namespace
