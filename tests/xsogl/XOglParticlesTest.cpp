// Particle emitters on the recording shader runtime and GL table: what each
// particle hands the vertex program on which texture unit, which draw
// calls follow, what is bound and unbound around them, which emitters are
// skipped; and billboards with smoke-age filtering on real GL.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "XsoglLiveContext.h"
#include "XsoglProgrammableRig.h"
#include "XsoglTestSupport.h"
#include "particles/XPfxEmitter.h"
#include "particles/XPfxEmitterGeom.h"
#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/shader/XShaderRecorder.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Actions.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_SlShaders.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"

// Named: the test files of this folder are compiled together.
namespace XOglParticlesTest
{
// A billboard program: the particle's centre, colour and size come in on
// texture units 1 to 3; the camera uniforms are read so they count as used.
const char* const c_pszBillboardVs = R"(
struct VIN { float4 quadPositions : POSITION; float2 TexCoord1 : TEXCOORD0;
             float4 centre : TEXCOORD1; float4 colour : TEXCOORD2; float4 size : TEXCOORD3; };
struct V2P { float4 Position : POSITION; float4 colour : COLOR0; };
uniform float3 cameraPosition;
uniform float3 cameraUp;
void vs(in VIN INvert, out V2P OUT)
{
    float3 p = INvert.centre.xyz + INvert.quadPositions.xyz * INvert.size.x;
    OUT.Position = float4(p + (cameraPosition - cameraPosition) + cameraUp * 0.0, 1.0);
    OUT.colour = INvert.colour * float4(INvert.TexCoord1, 1.0, 1.0);
}
)";

// The geometry emitter's program: values on units 0 to 3, its own camera
// uniform names.
const char* const c_pszGeomVs = R"(
struct VIN { float4 quadPositions : POSITION; float2 TexCoord1 : TEXCOORD4;
             float4 centre : TEXCOORD0; float4 turn : TEXCOORD1; float4 size : TEXCOORD2; float4 user : TEXCOORD3; };
struct V2P { float4 Position : POSITION; float4 colour : COLOR0; };
uniform float3 cameraPos;
uniform float3 cameraUp;
uniform float3 cameraLookAt;
void vs(in VIN INvert, out V2P OUT)
{
    float3 p = INvert.centre.xyz + INvert.quadPositions.xyz * INvert.size.x + cameraPos + cameraUp + cameraLookAt;
    OUT.Position = float4(p, 1.0);
    OUT.colour = INvert.user * INvert.turn * float4(INvert.TexCoord1, 1.0, 1.0);
}
)";

// A mesh program: the mesh's own position stream, placed per particle.
const char* const c_pszMeshVs = R"(
struct VIN { float4 Position : POSITION; float4 centre : TEXCOORD1; float4 colour : TEXCOORD2; float4 size : TEXCOORD3; };
struct V2P { float4 Position : POSITION; float4 colour : COLOR0; };
void vs(in VIN INvert, out V2P OUT)
{
    OUT.Position = float4(INvert.centre.xyz + INvert.Position.xyz * INvert.size.x, 1.0);
    OUT.colour = INvert.colour;
}
)";

// The colour is multiplied by one texel from the middle of the sprite, so the sampler counts as
// used and has a parameter the tests can look up by the name "sprite".
const char* const c_pszFs = R"(
struct V2P { float4 Position : POSITION; float4 colour : COLOR0; };
struct p2f { float4 Color : COLOR; };
uniform sampler2D sprite;
void main(in V2P IN, out p2f OUT) { OUT.Color = IN.colour * tex2D(sprite, float2(0.5, 0.5)); }
)";

using Float4 = std::array<float, 4>;

// One particle as the four vectors a draw hands over, in this order. The w of pos is the age that
// smoke filtering compares, so {1, 2, 3, 0.25f} is a particle at (1, 2, 3) of age 0.25. The user
// vector reaches the geometry emitter alone.
struct Particle
{
    Float4 pos, rot, scale, user;
};

// glMultiTexCoord4fv through the recording table, with the values kept.
// While a probe is set, also whether culling was switched off at each.
std::vector<Float4> s_TexCoordValues;
// Null outside the culling test. While it is set, CaptureTexCoord reads the culling switch of this
// action at the very moment a particle value is sent, which a check after the draw could not see.
XOglDrawAction* s_pCullingProbe = nullptr;
std::vector<bool> s_CullingSeen;
void (*s_pfnRecordedTexCoord)(GLenum, const GLfloat*) = nullptr;
// Stands in the GL table in place of the recorder's entry. It keeps the four floats and then
// passes the call on, so the recorder still logs it and ParticleCalls can pair the nth logged call
// with the nth value.
void CaptureTexCoord(GLenum uUnit, const GLfloat* v)
{
    // The floats are copied because the pointer is the caller's and may be reused for the next
    // particle.
    s_TexCoordValues.push_back({v[0], v[1], v[2], v[3]});
    if (s_pCullingProbe)
        s_CullingSeen.push_back(s_pCullingProbe->GetCullingDisabled());
    // Without this forward the call would be absent from the recorder's log, and ParticleCalls
    // would find draw calls but no values.
    s_pfnRecordedTexCoord(uUnit, v);
}

XMatrix4f Identity()
{
    XMatrix4f m;
    m.SetIdentity();
    return m;
}

// The comparison is byte for byte, with no tolerance: a matrix that was multiplied back to nearly
// identity, or that holds a negative zero, does not pass.
bool IsIdentity(const XMatrix4f& m)
{
    const XMatrix4f i = Identity();
    return std::memcmp(&m, &i, sizeof m) == 0;
}

// A camera at (5, 6, 7) whose axes are world z, x and y: its up axis is
// world z and its third axis world x. The view matrix is its inverse.
XMatrix4f CameraView()
{
    XMatrix4f v = Identity();
    v.m11 = 0, v.m12 = 1, v.m13 = 0;
    v.m21 = 0, v.m22 = 0, v.m23 = 1;
    v.m31 = 1, v.m32 = 0, v.m33 = 0;
    // With row vectors the camera position (5, 6, 7) must land on the origin: x is 7 * m31 - 7 =
    // 0, y is 5 * m12 - 5 = 0 and z is 6 * m23 - 6 = 0.
    v.m41 = -7, v.m42 = -5, v.m43 = -6;
    return v;
}
// These follow from CameraView and must change with it. The up vector equals its second row and
// the third vector its third row; taking columns instead would give (1, 0, 0) and (0, 1, 0), so a
// transposed reading fails the tests.
const std::vector<float> c_CameraPosition = {5, 6, 7}, c_CameraUp = {0, 0, 1}, c_CameraThird = {1, 0, 0};

// Builds shaders, shapes, meshes and emitters through the rig's Make, draws them with Draw, and
// turns what was recorded into strings. A test compares the strings of ParticleCalls with those of
// Expected, so both must format a value in the same way.
class ParticleFixture : public XsoglProgrammableRig
{
protected:
    void SetUp() override
    {
        // The base runs first so that the entry saved next is the recorder's own. Saving
        // CaptureTexCoord itself would make it forward to itself without end.
        XsoglProgrammableRig::SetUp();
        s_pfnRecordedTexCoord = g_Gl.MultiTexCoord4fvARB;
        g_Gl.MultiTexCoord4fvARB = &CaptureTexCoord;
        m_pDraw->SetViewMatrix(CameraView());
    }
    void TearDown() override
    {
        XsoglProgrammableRig::TearDown();
        s_TexCoordValues.clear();
    }

    // A shader instance with the vertex program and the textured fragment
    // program.
    XPsShaderInstance* Shader(const char* pszVs)
    {
        auto* pVert = Make<XPsVertProg>();
        pVert->SetShaderProg(pszVs);
        auto* pFrag = Make<XPsFragProg>();
        pFrag->SetShaderProg(c_pszFs);
        auto* pPrototype = Make<XPsShaderPrototype>();
        // Both programs go into the one list of the prototype; the tests get them back with
        // GetVertProg and GetFragProg.
        QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pVert);
        QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pFrag);
        auto* pInstance = Make<XPsShaderInstance>();
        pInstance->SetPrototype(pPrototype);
        auto* pMap = Make<XTextureMap>();
        // The handle is set by hand instead of coming from an uploaded image. The billboard test
        // expects this same 9 on the sprite parameter after the draw.
        pMap->m_uApiHandle = 9;
        auto* pTexture = Make<XPsTextureReference>();
        // Must match the sampler's name in c_pszFs, since the texture is tied to the program by
        // name.
        pTexture->m_strPsParameterName = "sprite";
        pTexture->m_pTextureMap.Set(pMap);
        QorMFAppendRef(pInstance, &XPsShaderInstance::m_Textures, pTexture);
        return pInstance;
    }

    // A null geometry leaves the shape with a shader alone, which is what a billboard emitter
    // needs, as it brings its own quad.
    XPsShape* Shape(XContainer* pShader, XContainer* pGeometry)
    {
        auto* pShape = Make<XPsShape>();
        pShape->m_pShader.Set(pShader);
        if (pGeometry)
            pShape->m_pGeometry.Set(pGeometry);
        return pShape;
    }

    // A mesh of one position stream, indexed or not.
    XPsGeoSet* Mesh(PsGeoSetEnum eType, uint32_t nIndices)
    {
        auto* pGeo = Make<XPsGeoSet>();
        pGeo->m_eType = eType;
        // Fixed for all meshes here. Quads therefore come to 2 * 4 = 8 vertices, while the indexed
        // types take their count from the index set.
        pGeo->m_uPrimitiveCount = 2;
        auto* pSet = Make<XPsVertexDataSet>();
        // The name joins the stream to the Position input of c_pszMeshVs. No vertices are written,
        // as the tests on the recorder look at calls and not at pixels.
        pSet->m_strPsParameterName = "INvert.Position";
        pSet->m_nDimensions = 3;
        pSet->m_nFormat = GL_FLOAT;
        QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData, pSet);
        // With zero indices the mesh has no index set at all, rather than an empty one.
        if (nIndices)
        {
            auto* pIndices = Make<XIndexSet>();
            uint16_t* p = QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr, nIndices);
            // The indices run 0, 1, 2, 3, 0, 1 and so on, whatever the count; six of them end in
            // 0, 1.
            for (uint32_t i = 0; i < nIndices; ++i)
                p[i] = static_cast<uint16_t>(i % 4);
            pGeo->m_pIndexSet.Set(pIndices);
        }
        return pGeo;
    }

    // An initialised emitter of eight slots drawing with the shape, holding
    // the particles (the first ones live).
    template <class E>
    void Fill(E* pEmitter, const std::vector<Particle>& particles)
    {
        // The raw array pointers written below are filled in here, so this has to come after
        // Initialise and before the first copy.
        pEmitter->CacheArrays();
        // A failed ASSERT leaves this function alone, not the test, and needs a void return type;
        // the callers still go on to return the emitter.
        ASSERT_NE(pEmitter->m_pPos, nullptr);
        // There is no check against the slot count: both callers make eight slots, so a longer
        // list would write past the arrays.
        for (size_t i = 0; i < particles.size(); ++i)
        {
            const Particle& p = particles[i];
            std::memcpy(&pEmitter->m_pPos[i], p.pos.data(), 16);
            std::memcpy(&pEmitter->m_pRot[i], p.rot.data(), 16);
            std::memcpy(&pEmitter->m_pScale[i], p.scale.data(), 16);
            // Decided at compile time, so for XPfxEmitter the line naming m_pUser is not even
            // compiled.
            if constexpr (std::is_same_v<E, XPfxEmitterGeom>)
                std::memcpy(&pEmitter->m_pUser[i], p.user.data(), 16);
        }
        // An index and not a count: three particles give 2, and an empty list gives -1. The cast
        // comes before the subtraction, which would wrap around in the unsigned size.
        pEmitter->m_nLastActiveParticle = static_cast<int32_t>(particles.size()) - 1;
    }
    XPfxEmitter* Emitter(XPsShape* pMesh, const std::vector<Particle>& particles)
    {
        auto* pEmitter = Make<XPfxEmitter>();
        // The slot count is set before Initialise and the particles are written after it, since
        // Fill needs the arrays to be there.
        pEmitter->m_uMaxParticles = 8;
        pEmitter->m_pMeshShape.Set(pMesh);
        pEmitter->Initialise(nullptr);
        Fill(pEmitter, particles);
        return pEmitter;
    }
    // Takes no shape, unlike Emitter. Here the relation is turned round: the test makes this
    // emitter the geometry of a shape and draws the shape.
    XPfxEmitterGeom* GeomEmitter(const std::vector<Particle>& particles)
    {
        auto* pEmitter = Make<XPfxEmitterGeom>();
        pEmitter->m_uMaxParticles = 8;
        pEmitter->Initialise(nullptr);
        Fill(pEmitter, particles);
        return pEmitter;
    }

    // Draws once on cleared records, so checks made after it concern this draw and not earlier
    // ones. The kept values are emptied too, because ParticleCalls matches them to logged calls by
    // position alone.
    HRESULT Draw(XContainer* pCtr)
    {
        m_pRecorder->ClearLog();
        XGlRecorder::ClearCounts();
        XGlRecorder::SetLogging(true);
        s_TexCoordValues.clear();
        s_CullingSeen.clear();
        return QorApplyAction(m_pDraw, pCtr);
    }

    // The per-particle values and draw calls in order: "u1(a,b,c,d)" for a
    // texture coordinate on unit 1, "quads(4)" for a glDrawElements of
    // quads, and so on.
    static std::vector<std::string> ParticleCalls()
    {
        std::vector<std::string> v;
        // Moves on with texture coordinate calls only, so draw calls in between do not shift the
        // pairing.
        size_t nValue = 0;
        for (const XGlCall& c : XGlRecorder::Log())
        {
            std::ostringstream os;
            if (c.uFunction == kGl_MultiTexCoord4fvARB)
            {
                // at() throws if more calls were logged than values kept, where plain indexing
                // would read beyond the end.
                const Float4& f = s_TexCoordValues.at(nValue++);
                os << "u" << c.anArgs[0] - GL_TEXTURE0 << "(" << f[0] << "," << f[1] << "," << f[2] << "," << f[3]
                   << ")";
            }
            else if (c.uFunction == kGl_DrawElements)
                os << (c.anArgs[0] == GL_QUADS       ? "quads"
                       : c.anArgs[0] == GL_TRIANGLES ? "triangles"
                                                     : "strip")
                   << "(" << c.anArgs[1] << ")";
            else if (c.uFunction == kGl_DrawArrays)
                os << "arrays(" << c.anArgs[0] << "," << c.anArgs[2] << ")";
            else
                continue;
            // Reached by the three handled functions alone; any other call has left through the
            // continue above.
            v.push_back(os.str());
        }
        return v;
    }
    // Spells out the calls for a list of particles. From unit 1 without user data, the first
    // particle of c_Three gives "u1(1,2,3,0.25)", "u2(0.5,0,0,1)", "u3(2,2,2,0)" and then the draw
    // string. An empty list gives an empty result, which stands for nothing drawn.
    static std::vector<std::string> Expected(const std::vector<Particle>& particles, uint32_t uFirstUnit, bool bUser,
                                             const std::string& strDraw)
    {
        std::vector<std::string> v;
        for (const Particle& p : particles)
        {
            uint32_t u = uFirstUnit;
            for (const Float4* f : {&p.pos, &p.rot, &p.scale, &p.user})
            {
                // The address is compared, not the content, so a user vector that equals another
                // vector is still told apart.
                if (f == &p.user && !bUser)
                    break;
                std::ostringstream os;
                os << "u" << u++ << "(" << (*f)[0] << "," << (*f)[1] << "," << (*f)[2] << "," << (*f)[3] << ")";
                v.push_back(os.str());
            }
            v.push_back(strDraw);
        }
        return v;
    }

    // Picks the named calls out of the shader log and keeps the log's order, so a test can check
    // sequence as well as presence. The second argument is left out when it is zero: an enable
    // reads "EnableClientState(5)", a pointer "SetParameterPointer(5,4)".
    std::vector<std::string> ShaderCalls(std::initializer_list<const char*> names)
    {
        std::vector<std::string> v;
        for (const XShaderRecorder::Call& c : m_pRecorder->Log())
            for (const char* psz : names)
                if (c.strName == psz)
                    v.push_back(c.strName + "(" + std::to_string(c.uA) + (c.uB ? "," + std::to_string(c.uB) : "") +
                                ")");
        return v;
    }
    // Looks the name up under the handle the vertex program holds at that moment, so the tests
    // call it after a Draw.
    uint32_t VertParam(XPsShaderInstance* pShader, const char* pszName)
    {
        return m_pRecorder->GetNamedParameter(pShader->GetPrototype()->GetVertProg()->m_uApiHandle, pszName);
    }

};

// The ages 0.25, 0.5 and 0.75 are exact in binary, so a smoke age of 0.5 equals the second one
// precisely. Positions, rotations and scales differ between particles, so values sent in the wrong
// order show up.
const std::vector<Particle> c_Three = {
    {{1, 2, 3, 0.25f}, {0.5f, 0, 0, 1}, {2, 2, 2, 0}, {}},
    {{4, 5, 6, 0.5f}, {0, 0.5f, 0, 1}, {3, 3, 3, 0}, {}},
    {{7, 8, 9, 0.75f}, {0, 0, 0.5f, 1}, {4, 4, 4, 0}, {}},
};

TEST_F(ParticleFixture, BillboardsDrawOneQuadPerParticleWithItsValuesOnUnitsOneToThree)
{
    XPsShaderInstance* pShader = Shader(c_pszBillboardVs);
    XPfxEmitter* pEmitter = Emitter(Shape(pShader, nullptr), c_Three);
    auto* pEffect = Make<XPfxEffect>();
    QorMFAppendRef(pEffect, &XPfxEffect::m_Emitters, pEmitter);
    // A world matrix other than identity is set on purpose; otherwise the identity check after the
    // draw would pass even if the emitter left the matrix alone.
    m_pDraw->SetWorldMatrix(CameraView());

    ASSERT_EQ(Draw(pEffect), S_OK);
    EXPECT_TRUE(IsIdentity(m_pDraw->GetWorldMatrix()));
    EXPECT_EQ(ParticleCalls(), Expected(c_Three, 1, false, "quads(4)"));

    // The camera is stored in the emitter and handed to the program.
    EXPECT_EQ(std::vector<float>(&pEmitter->m_CameraPosition.x, &pEmitter->m_CameraPosition.x + 3), c_CameraPosition);
    EXPECT_EQ(std::vector<float>(&pEmitter->m_CameraUp.x, &pEmitter->m_CameraUp.x + 3), c_CameraUp);
    // The member called direction receives the third vector.
    EXPECT_EQ(std::vector<float>(&pEmitter->m_CameraDirection.x, &pEmitter->m_CameraDirection.x + 3), c_CameraThird);
    EXPECT_EQ(m_pRecorder->GetValues(VertParam(pShader, "cameraPosition")), c_CameraPosition);
    EXPECT_EQ(m_pRecorder->GetValues(VertParam(pShader, "cameraUp")), c_CameraUp);

    // The static quad on its two varyings, switched off afterwards; the
    // shader's texture stays bound until the next shape's reset.
    const uint32_t uQuad = VertParam(pShader, "INvert.quadPositions");
    // The pointer calls below carry the component count as second argument: four for the quad's
    // positions and two for its texture coordinates.
    const uint32_t uTex = VertParam(pShader, "INvert.TexCoord1");
    const std::vector<std::string> expected = {
        "SetParameterPointer(" + std::to_string(uQuad) + ",4)", "EnableClientState(" + std::to_string(uQuad) + ")",
        "SetParameterPointer(" + std::to_string(uTex) + ",2)",  "EnableClientState(" + std::to_string(uTex) + ")",
        "DisableClientState(" + std::to_string(uQuad) + ")",    "DisableClientState(" + std::to_string(uTex) + ")",
    };
    // The whole order is compared: one pair of enables before the three particles and one pair of
    // disables after them, not a pair per particle.
    EXPECT_EQ(ShaderCalls({"SetParameterPointer", "EnableClientState", "DisableClientState"}), expected);
    EXPECT_EQ(m_pDraw->m_pPsShape, pEmitter->m_pMeshShape.Get());
    EXPECT_EQ(m_pRecorder->GetTexture(
                  m_pRecorder->GetNamedParameter(pShader->GetPrototype()->GetFragProg()->m_uApiHandle, "sprite")),
              9u);
}

TEST_F(ParticleFixture, SmokeAgeFilteringDrawsOnlyParticlesNoOlderThanTheSmokeAge)
{
    XPsShaderInstance* pShader = Shader(c_pszBillboardVs);
    XPfxEmitter* pEmitter = Emitter(Shape(pShader, nullptr), c_Three);
    // A particle is drawn when its age is at most the smoke age. At 0.5 the ages 0.25 and 0.5 pass
    // and 0.75 does not; at 0.1 none pass; at 1.0 all do. With flags 1 the limit 0.1 has no
    // effect.
    const struct
    {
        uint32_t uFlags;
        float fSmokeAge;
        std::vector<Particle> drawn;
    } cases[] = {
        {3, 0.5f, {c_Three[0], c_Three[1]}}, // the age itself still counts
        {3, 0.1f, {}},
        {3, 1.0f, c_Three},
        {1, 0.1f, c_Three}, // other flags do not filter
    };
    for (const auto& c : cases)
    {
        // One emitter serves all rows, so both settings are written for each of them and nothing
        // carries over.
        pEmitter->m_uRenderAsFlags = c.uFlags;
        pEmitter->m_fPromoteToSmokeAge = c.fSmokeAge;
        ASSERT_EQ(Draw(pEmitter), S_OK);
        EXPECT_EQ(ParticleCalls(), Expected(c.drawn, 1, false, "quads(4)")) << c.uFlags << " " << c.fSmokeAge;
        // With nothing drawn the programs and the quad are still bound and
        // unbound.
        EXPECT_EQ(m_pRecorder->Calls("BindProgram"), 2u);
        // Two enables are the quad's positions and its texture coordinates; the same count in the
        // row that draws nothing shows that setup does not depend on the particles.
        EXPECT_EQ(m_pRecorder->Calls("EnableClientState"), 2u);
        EXPECT_EQ(m_pRecorder->Calls("DisableClientState"), 2u);
    }
}

TEST_F(ParticleFixture, EmittersThatAreOffOrEmptyOrOfAnotherKeyDrawNothingNotEvenTheirChildren)
{
    XPsShaderInstance* pShader = Shader(c_pszBillboardVs);
    XPsShape* pMesh = Shape(pShader, nullptr);
    XPfxEmitter* pEmitter = Emitter(pMesh, {c_Three[0]});
    XPfxEmitter* pChild = Emitter(pMesh, {c_Three[1]});
    // The cast makes the object's type agree with the member pointer, which belongs to the base
    // class.
    QorMFAppendRef(static_cast<XPfxEmitterBase*>(pEmitter), &XPfxEmitterBase::m_Children, pChild);
    // Returns the number of quads drawn. It uses EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    auto countDraws = [&] {
        EXPECT_EQ(Draw(pEmitter), S_OK);
        return XGlRecorder::Calls(kGl_DrawElements);
    };
    EXPECT_EQ(countDraws(), 2u); // the emitter's particle, then its child's

    const uint32_t uKey = 0x31323334, uOther = 0x35363738, uNone = 0;
    // Each function puts one obstacle in place for true and removes it for false, so the emitter
    // is drawable again before the next row.
    const struct
    {
        const char* pszName;
        void (*pfnSet)(XPfxEmitter*, bool bOff);
    } cases[] = {
        {"disabled", [](XPfxEmitter* e, bool b) { e->m_bEnabled = !b; }},
        {"invisible", [](XPfxEmitter* e, bool b) { e->m_bVisible = !b; }},
        {"not initialised", [](XPfxEmitter* e, bool b) { e->m_bIsInitialized = !b; }},
        {"no live particle",
         [](XPfxEmitter* e, bool b) { e->m_pPos[0].w = b ? 1.1f : 0.25f, e->m_nLastActiveParticle = 0; }},
        {"another draw key", [](XPfxEmitter* e, bool b) { e->m_uPassTag = b ? 0x35363738 : 0; }},
    };
    // Set before the loop so that the last row has a key to differ from. The other rows then also
    // show that an emitter tagged 0 draws under a key.
    m_pDraw->SetDrawKey(uKey);
    for (const auto& c : cases)
    {
        c.pfnSet(pEmitter, true);
        // Zero and not one: the child has nothing wrong with it, yet it is not reached through a
        // parent that is skipped.
        EXPECT_EQ(countDraws(), 0u) << c.pszName;
        // An empty shader log means the emitter was turned away before any program was bound, not
        // merely left without particles to draw.
        EXPECT_TRUE(m_pRecorder->Log().empty()) << c.pszName;
        c.pfnSet(pEmitter, false);
        EXPECT_EQ(countDraws(), 2u) << c.pszName;
    }
    // A keyed emitter draws under its own key and under none.
    pEmitter->m_uPassTag = uKey;
    EXPECT_EQ(countDraws(), 2u);
    // With no key on the action the tag is not compared, so even the emitter tagged with the other
    // key draws, and its child with it.
    m_pDraw->SetDrawKey(uNone);
    pEmitter->m_uPassTag = uOther;
    EXPECT_EQ(countDraws(), 2u);
}

TEST_F(ParticleFixture, ShadersTheEmitterCannotDrawWithAreRefused)
{
    XPsShape* pMesh = Shape(Shader(c_pszBillboardVs), nullptr);
    XPfxEmitter* pEmitter = Emitter(pMesh, c_Three);
    auto* pNoVertex = Make<XPsShaderInstance>();
    // The prototype has an empty program list, so the shader is of the right class but has no
    // vertex program to offer.
    pNoVertex->SetPrototype(Make<XPsShaderPrototype>());
    // The result differs by path. Without mesh drawing, a missing vertex program is E_FAIL; with
    // it, the same shader gives S_OK and simply no draw. S_FALSE is a success code too, so the
    // exact value is compared, not just success or failure.
    const struct
    {
        const char* pszName;
        bool bMesh;
        XContainer* pShader;
        XContainer* pGeometry;
        HRESULT hr;
    } cases[] = {
        {"billboard, shading-language shader", false, Make<XSlShaderInstance>(), nullptr, S_FALSE},
        {"billboard, no vertex program", false, pNoVertex, nullptr, E_FAIL},
        {"billboard, fixed-function shader", false, Make<XSimpleShader>(), nullptr, E_FAIL},
        {"mesh, shading-language shader", true, Make<XSlShaderInstance>(), Mesh(kPsGeoType_Quads, 0), S_FALSE},
        {"mesh, fixed-function shader", true, Make<XSimpleShader>(), Mesh(kPsGeoType_Quads, 0), S_FALSE},
        {"mesh, no vertex program", true, pNoVertex, Mesh(kPsGeoType_Quads, 0), S_OK},
        {"mesh, not a programmable mesh", true, Shader(c_pszMeshVs), Make<XIndexedTriangleSet>(), S_OK},
    };
    for (const auto& c : cases)
    {
        pEmitter->m_bDrawAsMesh = c.bMesh;
        pMesh->m_pShader.Set(c.pShader);
        pMesh->m_pGeometry.Set(c.pGeometry);
        EXPECT_EQ(Draw(pEmitter), c.hr) << c.pszName;
        EXPECT_EQ(XGlRecorder::Calls(kGl_DrawElements) + XGlRecorder::Calls(kGl_DrawArrays), 0u) << c.pszName;
        EXPECT_EQ(m_pRecorder->Calls("BindProgram"), 0u) << c.pszName;
    }

    // A mesh emitter without a mesh shape is reported and draws nothing.
    AssertCatcher catcher;
    // The emitter still has mesh drawing switched on from the last row, which is why the absent
    // shape is reported here.
    pEmitter->m_pMeshShape.Set(nullptr);
    EXPECT_EQ(Draw(pEmitter), S_OK);
    // The text is matched against the asserted expression, so rewording that expression in the
    // drawing code means changing this string as well.
    EXPECT_TRUE(catcher.Saw("pPfxEmitter->GetMeshShape()"));
}

TEST_F(ParticleFixture, MeshEmittersDrawTheMeshOncePerParticleByItsType)
{
    XPsShaderInstance* pShader = Shader(c_pszMeshVs);
    XPsShape* pMesh = Shape(pShader, nullptr);
    XPfxEmitter* pEmitter = Emitter(pMesh, c_Three);
    pEmitter->m_bDrawAsMesh = true;
    // Indexed types draw with their index count, 6 and 5. Quads go through glDrawArrays with 2
    // primitives * 4 = 8 vertices, and the row with eight indices gives the same call as the row
    // without. The 7 is GL_QUADS, printed as a number.
    const struct
    {
        PsGeoSetEnum eType;
        uint32_t nIndices;
        std::string strDraw;
    } cases[] = {
        {kPsGeoType_IndexedTriangles, 6, "triangles(6)"},
        {kPsGeoType_IndexedTriangleStrip, 5, "strip(5)"},
        {kPsGeoType_Quads, 8, "arrays(7,8)"},
        {kPsGeoType_Quads, 0, "arrays(7,8)"}, // four vertices a primitive
    };
    for (const auto& c : cases)
    {
        pMesh->m_pGeometry.Set(Mesh(c.eType, c.nIndices));
        // The shape keeps parameter handles from the mesh it drew before; dropping them makes the
        // next draw look them up for the new mesh.
        pMesh->InvalidateParameterHandles();
        ASSERT_EQ(Draw(pEmitter), S_OK);
        EXPECT_EQ(ParticleCalls(), Expected(c_Three, 1, false, c.strDraw)) << c.strDraw;
    }
    // The mesh's stream is fed through the shape's handle and switched off,
    // and the shader's texture is given back after the meshes.
    const uint32_t uPosition = VertParam(pShader, "INvert.Position");
    EXPECT_EQ(pMesh->GetGeometryParameterHandle(0), uPosition);
    // One enable and one disable for three particles: the stream is set up once around the loop,
    // and only the values change per particle.
    EXPECT_EQ(ShaderCalls({"EnableClientState", "DisableClientState"}),
              (std::vector<std::string>{"EnableClientState(" + std::to_string(uPosition) + ")",
                                        "DisableClientState(" + std::to_string(uPosition) + ")"}));
    const uint32_t uSprite =
        m_pRecorder->GetNamedParameter(pShader->GetPrototype()->GetFragProg()->m_uApiHandle, "sprite");
    // This differs from the billboard case, where the texture is still 9 after the draw. Here both
    // the binding and the enable are undone.
    EXPECT_EQ(m_pRecorder->GetTexture(uSprite), 0u);
    EXPECT_FALSE(m_pRecorder->IsTextureEnabled(uSprite));
    EXPECT_EQ(m_pDraw->m_pfnLastDraw, nullptr);
}

TEST_F(ParticleFixture, GeometryEmittersDrawInWorldSpaceWithUserDataOnUnitThree)
{
    const std::vector<Particle> particles = {
        {{1, 2, 3, 0.25f}, {0, 0, 0, 1}, {2, 2, 2, 0}, {9, 8, 7, 6}},
        {{4, 5, 6, 0.95f}, {0, 1, 0, 0}, {3, 3, 3, 0}, {5, 4, 3, 2}},
    };
    XPfxEmitterGeom* pEmitter = GeomEmitter(particles);
    // Smoke-age settings do not filter geometry particles.
    pEmitter->m_uRenderAsFlags = 3;
    // Both ages, 0.25 and 0.95, lie above this limit, so with filtering in force neither particle
    // would be drawn.
    pEmitter->m_fPromoteToSmokeAge = 0.1f;
    XPsShaderInstance* pShader = Shader(c_pszGeomVs);
    XPsShape* pShape = Shape(pShader, pEmitter);
    m_pDraw->SetWorldMatrix(CameraView());

    // The shape is drawn, not the emitter, which is reached as the shape's geometry.
    ASSERT_EQ(Draw(pShape), S_OK);
    EXPECT_TRUE(IsIdentity(m_pDraw->GetWorldMatrix()));
    // The units start at 0 here, so position, rotation, scale and user data take 0 to 3, one lower
    // than for billboards.
    EXPECT_EQ(ParticleCalls(), Expected(particles, 0, true, "quads(4)"));
    EXPECT_EQ(m_pRecorder->GetValues(VertParam(pShader, "cameraPos")), c_CameraPosition);
    EXPECT_EQ(m_pRecorder->GetValues(VertParam(pShader, "cameraUp")), c_CameraUp);
    EXPECT_EQ(m_pRecorder->GetValues(VertParam(pShader, "cameraLookAt")), c_CameraThird);
    // The quad's varyings become the shape's geometry handles, once.
    ASSERT_EQ(pShape->m_GeometryParameterHandles.GetCount(), 2u);
    EXPECT_EQ(pShape->GetGeometryParameterHandle(0), VertParam(pShader, "INvert.quadPositions"));
    EXPECT_EQ(pShape->GetGeometryParameterHandle(1), VertParam(pShader, "INvert.TexCoord1"));
    ASSERT_EQ(Draw(pShape), S_OK);
    // The second draw finds the handles in the shape and asks for no name again. Draw has just
    // cleared the log, so the count covers that draw alone.
    EXPECT_EQ(m_pRecorder->Calls("GetNamedParameter"), 0u);
    EXPECT_EQ(m_pRecorder->Calls("DisableClientState"), 2u);

    // As a mesh: the emitter's mesh once per particle, through the shape's
    // handles.
    pEmitter->m_bDrawAsMesh = true;
    pEmitter->m_pMeshGeoSet.Set(Mesh(kPsGeoType_IndexedTriangles, 6));
    pShape->m_pShader.Set(Shader(c_pszGeomVs));
    // The shader was replaced, and the handles kept in the shape belong to the former program, so
    // they have to be dropped before drawing.
    pShape->InvalidateParameterHandles();
    ASSERT_EQ(Draw(pShape), S_OK);
    EXPECT_EQ(ParticleCalls(), Expected(particles, 0, true, "triangles(6)"));

    AssertCatcher catcher;
    pEmitter->m_pMeshGeoSet.Set(nullptr);
    // A missing mesh is reported but is not an error: the result stays S_OK and no particle value
    // is sent.
    ASSERT_EQ(Draw(pShape), S_OK);
    EXPECT_TRUE(ParticleCalls().empty());
    EXPECT_TRUE(catcher.Saw("pPfxEmitter->GetMeshGeoSet()"));
}

TEST_F(ParticleFixture, GeometryEmittersDrawWithoutCullingAndLeaveTheSwitchAsItWas)
{
    XPfxEmitterGeom* pEmitter = GeomEmitter({c_Three[0]});
    XPsShape* pShape = Shape(Shader(c_pszGeomVs), pEmitter);
    s_pCullingProbe = m_pDraw;
    // Both starting states are tried, since an emitter that simply switched culling back on
    // afterwards would pass with false alone.
    for (bool bBefore : {false, true})
    {
        m_pDraw->SetCullingDisabled(bBefore);
        ASSERT_EQ(Draw(pShape), S_OK);
        // One particle sends four vectors, position, rotation, scale and user data, so the probe
        // is read four times and must find culling off at each.
        EXPECT_EQ(s_CullingSeen, (std::vector<bool>(4, true))) << bBefore;
        EXPECT_EQ(m_pDraw->GetCullingDisabled(), bBefore);
    }
    // The probe is a static and outlives this test; left set, it would make later captures read an
    // action that belongs to a finished test.
    s_pCullingProbe = nullptr;
}

// Three billboards on real GL, coloured by their rotation values and placed
// by their positions; the oldest is left out by smoke-age filtering.
TEST(XOglParticles, BillboardsWithSmokeAgeFilteringOnRealGl)
{
    LiveContext live(64, 64, "particles");
    if (live.hrContext < 0)
        GTEST_SKIP() << "no GL context";
    XActionClass::InitialiseActionSystem();
    XOglContext& c = *live.pContext;
    c.SetViewport(0, 0, 64, 64);
    // With identity matrices and a program that writes its position directly, the particle centres
    // are already clip coordinates.
    c.SetProjectionMatrix(Identity());
    c.SetModelViewMatrix(Identity());

    const char* const pszVs = R"(
struct VIN { float4 quadPositions : POSITION; float2 TexCoord1 : TEXCOORD0;
             float4 centre : TEXCOORD1; float4 colour : TEXCOORD2; float4 size : TEXCOORD3; };
struct V2P { float4 Position : POSITION; float4 colour : COLOR0; };
void vs(in VIN INvert, out V2P OUT)
{
    OUT.Position = float4(INvert.centre.xy + INvert.quadPositions.xy * INvert.size.x, 0.0, 1.0);
    OUT.colour = INvert.colour;
}
)";
    // No sampler here, unlike c_pszFs, so the shader needs no texture and the pixels show the
    // particle colour unchanged.
    const char* const pszFs = R"(
struct V2P { float4 Position : POSITION; float4 colour : COLOR0; };
struct p2f { float4 Color : COLOR; };
void main(in V2P IN, out p2f OUT) { OUT.Color = IN.colour; }
)";
    std::vector<XContainer*> owned;
    // The null argument carries nothing but the type to create. What is made is noted in owned, so
    // it can be released at the end.
    auto make = [&]<class T>(T*) {
        T* p = XsoglNewCtr<T>();
        owned.push_back(p);
        return p;
    };
    auto* pVert = make(static_cast<XPsVertProg*>(nullptr));
    pVert->SetShaderProg(pszVs);
    auto* pFrag = make(static_cast<XPsFragProg*>(nullptr));
    pFrag->SetShaderProg(pszFs);
    auto* pPrototype = make(static_cast<XPsShaderPrototype*>(nullptr));
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pVert);
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pFrag);
    auto* pShader = make(static_cast<XPsShaderInstance*>(nullptr));
    pShader->SetPrototype(pPrototype);
    auto* pMesh = make(static_cast<XPsShape*>(nullptr));
    pMesh->m_pShader.Set(pShader);
    auto* pEmitter = make(static_cast<XPfxEmitter*>(nullptr));
    pEmitter->m_uMaxParticles = 4;
    pEmitter->m_pMeshShape.Set(pMesh);
    pEmitter->Initialise(nullptr);
    pEmitter->CacheArrays();
    // Centres in the lower left, lower right and upper left quarters.
    const XCoord4f aPos[3] = {{-0.5f, -0.5f, 0, 0.2f}, {0.5f, -0.5f, 0, 0.4f}, {-0.5f, 0.5f, 0, 0.9f}};
    // Sent as rotation, which the vertex program above passes on as colour: pure red, green and
    // blue tell the three particles apart in the pixels.
    const XCoord4f aColour[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i)
    {
        pEmitter->m_pPos[i] = aPos[i];
        pEmitter->m_pRot[i] = aColour[i];
        pEmitter->m_pScale[i] = {0.25f, 0.25f, 0.25f, 0};
    }
    pEmitter->m_nLastActiveParticle = 2;
    pEmitter->m_uRenderAsFlags = 3;
    // The ages 0.2 and 0.4 pass and 0.9 does not, so the blue particle is the one left out.
    pEmitter->m_fPromoteToSmokeAge = 0.5f;

    auto* pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
    pDraw->SetRenderContext(&c);
    pDraw->CacheMethods();
    // The static quad turns clockwise: billboards are drawn with culling off.
    pDraw->SetCullingDisabled(true);
    g_Gl.Disable(GL_DEPTH_TEST);
    const float afBlack[4] = {0, 0, 0, 1};
    c.SetClearColour(afBlack);
    c.Clear(3);
    // The compile listing is printed on failure, since a program that does not compile is
    // otherwise hard to tell from a drawing error.
    ASSERT_EQ(QorApplyAction(pDraw, pEmitter), S_OK) << c.GetLastCompileListing();
    ASSERT_NE(pVert->m_uApiHandle, 0u) << c.GetLastCompileListing();
    g_Gl.Finish();
    // Reads one pixel, counted from the lower left corner, and drops alpha. Clip coordinate -0.5
    // falls at -0.5 * 32 + 32 = 16 and 0.5 at 48, hence the coordinates below.
    auto pixel = [](int x, int y) {
        uint8_t a[4] = {};
        g_Gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, a);
        return std::vector<int>{a[0], a[1], a[2]};
    };
    EXPECT_EQ(pixel(16, 16), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(48, 16), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(pixel(16, 48), (std::vector<int>{0, 0, 0})); // older than the smoke age
    EXPECT_EQ(pixel(48, 48), (std::vector<int>{0, 0, 0}));
    // Row 4 is at about -0.86 in clip space, 0.36 below the red centre at -0.5, which is further
    // than a quad scaled by 0.25 reaches.
    EXPECT_EQ(pixel(16, 4), (std::vector<int>{0, 0, 0})); // outside the quad
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The action gives up the context and is released before the containers it has drawn, and all
    // of this happens while the live context still exists.
    pDraw->SetRenderContext(nullptr);
    pDraw->Release();
    for (XContainer* p : owned)
        p->Release();
}
} // namespace XOglParticlesTest
