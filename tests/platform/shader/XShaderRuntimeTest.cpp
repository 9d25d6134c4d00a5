// The shader runtimes: the recording one's bookkeeping (handles, values,
// listings, errors) and the GL one drawing on a real context (SDL's
// offscreen driver over EGL on Mesa).
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlSdlLoader.h"
#include "platform/shader/XShaderGl.h"
#include "platform/shader/XShaderRecorder.h"
#include "ShaderTestSupport.h"

namespace
{
// The initialiser is opaque magenta, which reads back as the bytes 255, 0, 255, 255 when no value
// is set.
const char* const c_pszIdColour =
    "struct v2p {\tfloat4 Position     : POSITION;};struct p2f{\tfloat4 Color : COLOR;};uniform float4 ConstantColor "
    "=float4(1,0,1,1);void main(in v2p IN , out p2f OUT ){\tfloat4 fragColour = ConstantColor;\tOUT.Color = "
    "fragColour;}";

// Colours made of a matrix's entries, read in both orders of mul and by
// index.
const char* const c_pszMatrixColour = R"(
uniform float4x4 m;
float4 main(float4 c : COLOR0) : COLOR
{
    float4 column = mul(m, float4(1, 0, 0, 0));
    float4 row = mul(float4(1, 0, 0, 0), m);
    return float4(column.y, row.y, m[0][2], m[2][0]);
}
)";

// The terms multiplied by zero leave the colour alone but make the program use Extra and the
// sampler a. The sampler b is declared and never read, which gives the tests an unreferenced
// parameter.
const char* const c_pszVertexProgram = R"(
struct VS_IN { float4 Position : POSITION; float4 Colour : COLOR0; float4 Extra : TANGENT; };
struct VS_OUT { float4 Position : POSITION; float4 Colour : COLOR0; };
uniform float4x4 mvp;
uniform float4 scale;
sampler2D a;
sampler2D b;
VS_OUT vs(VS_IN INvert)
{
    VS_OUT OUT;
    OUT.Position = mul(mvp, INvert.Position) * scale;
    OUT.Colour = INvert.Colour + INvert.Extra * 0.0 + tex2D(a, float2(0, 0)) * 0.0;
    return OUT;
}
)";

// A window with a current GL context and the table loaded from it.
struct LiveGl
{
    SDL_Window* pWindow = nullptr;
    SDL_GLContext pContext = nullptr;
    LiveGl()
    {
        SDL_Init(SDL_INIT_VIDEO);
        // The tests draw with client-side arrays, GL_QUADS and the matrix stack, which a core
        // profile does not have.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        pWindow = SDL_CreateWindow("shader", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        // A failure leaves the context null and the table unloaded, so each test asserts on
        // pContext before it draws.
        pContext = pWindow ? SDL_GL_CreateContext(pWindow) : nullptr;
        if (pContext)
            XGlLoadFromSdl();
    }
    ~LiveGl()
    {
        // The function table is emptied first, so no entry outlives the context it was loaded
        // from. Then the context goes before its window, and SDL itself last.
        XGlLoad(nullptr);
        if (pContext)
            SDL_GL_DeleteContext(pContext);
        if (pWindow)
            SDL_DestroyWindow(pWindow);
        SDL_Quit();
    }
};
} // namespace

TEST(XShaderRecorder, KeepsHandlesValuesAndListings)
{
    // Installing puts the recorder in place of the runtime that XShaderRuntime returns, so the
    // calls below go through the common interface while rec shows what was kept.
    XShaderRecorder& rec = XShaderRecorder::Install();
    IXShaderRuntime& rt = XShaderRuntime();
    ASSERT_EQ(&rt, &rec);
    const uint32_t uContext = rt.CreateContext();
    const uint32_t uProfile = rt.GetLatestProfile(kShaderProfileClassVertex);
    const uint32_t uProgram = rt.CreateProgram(uContext, c_pszVertexProgram, uProfile, "vs", nullptr);
    ASSERT_NE(uProgram, 0u);
    EXPECT_EQ(rt.GetLastListing(uContext), nullptr);
    rt.CompileProgram(uProgram);
    EXPECT_TRUE(rt.IsProgramCompiled(uProgram));
    // A clean compile has nothing to report.
    EXPECT_EQ(rt.GetLastListing(uContext), nullptr);
    EXPECT_EQ(rt.GetError(), static_cast<uint32_t>(kShaderNoError));

    // Matrices are given column after column and held as the program's
    // rows.
    const uint32_t uMvp = rt.GetNamedParameter(uProgram, "mvp");
    ASSERT_NE(uMvp, 0u);
    // Asking again for the same name must give the same handle, not a new one.
    EXPECT_EQ(rt.GetNamedParameter(uProgram, "mvp"), uMvp);
    float afColumns[16];
    for (int k = 0; k < 16; ++k)
        afColumns[k] = static_cast<float>(k);
    // Each entry holds its own index. Entry 4 starts the second column, so it lands in row 0,
    // column 1, which is values[1]; entry 1 lands in row 1, column 0, which is values[4].
    rt.SetMatrixParameterfc(uMvp, afColumns);
    std::vector<float> values = rec.GetValues(uMvp);
    ASSERT_EQ(values.size(), 16u);
    EXPECT_EQ(values[1], 4.0f); // row 0, column 1
    EXPECT_EQ(values[4], 1.0f); // row 1, column 0
    // The state matrix is read at the call: projection x model-view.
    float afScale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The translation 5, 6, 7 sits in the last column. Scaled by 2 it gives 10 in values[3] and 12
    // in values[7]; the product in the other order would leave 5 and 6 there.
    float afMove[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    rec.SetStateMatrix(kShaderModelViewMatrix, afMove);
    rec.SetStateMatrix(kShaderProjectionMatrix, afScale);
    rt.SetStateMatrixParameter(uMvp, kShaderModelViewProjectionMatrix, kShaderMatrixIdentity);
    values = rec.GetValues(uMvp);
    EXPECT_EQ(values[3], 10.0f); // row 0, column 3: scaled translation
    EXPECT_EQ(values[7], 12.0f);
    EXPECT_EQ(values[0], 2.0f);
    // Model-view alone, so the scale plays no part: the inverse of a move by 5 is a move by -5.
    rt.SetStateMatrixParameter(uMvp, kShaderModelViewMatrix, kShaderMatrixInverse);
    values = rec.GetValues(uMvp);
    EXPECT_EQ(values[3], -5.0f);

    // Samplers take units in declaration order; non-samplers have none.
    const uint32_t uA = rt.GetNamedParameter(uProgram, "a"), uB = rt.GetNamedParameter(uProgram, "b");
    EXPECT_EQ(rt.GetTextureEnum(uA), static_cast<uint32_t>(GL_TEXTURE0));
    EXPECT_EQ(rt.GetTextureEnum(uB), static_cast<uint32_t>(GL_TEXTURE1));
    EXPECT_EQ(rt.GetTextureEnum(uMvp), static_cast<uint32_t>(GL_INVALID_OPERATION));
    // Being sampled is what counts, even though the result is multiplied by zero.
    EXPECT_TRUE(rt.IsParameterReferenced(uA));
    EXPECT_FALSE(rt.IsParameterReferenced(uB));
    rt.SetTextureParameter(uA, 7);
    rt.EnableTextureParameter(uA);
    EXPECT_TRUE(rec.IsTextureEnabled(uA));
    EXPECT_EQ(rec.GetTexture(uA), 7u);

    // Bad handles and wrong kinds are errors, not crashes.
    rt.SetParameter4fv(0, afColumns);
    EXPECT_EQ(rt.GetError(), static_cast<uint32_t>(kShaderInvalidParameter));
    rt.SetParameter4fv(uA, afColumns);
    EXPECT_EQ(rt.GetError(), static_cast<uint32_t>(kShaderInvalidParameter));
    // The count is far above the 16 values that the matrix and the array hold. It is not an error,
    // so the runtime has to stop at the parameter's size or it would read past the array.
    rt.SetParameterValuefc(uMvp, 1000, afColumns);
    EXPECT_EQ(rt.GetError(), static_cast<uint32_t>(kShaderNoError));
    EXPECT_EQ(rt.GetNamedParameter(uProgram, "nothing"), 0u);
    // The matrix is not an array, so it cannot be given a size.
    rt.SetArraySize(uMvp, 3);
    EXPECT_EQ(rt.GetError(), static_cast<uint32_t>(kShaderInvalidParameter));

    // A scripted warning is reported as a listing; a broken text leaves
    // one at creation.
    rec.ScriptListing("(3) : warning: something", false);
    rt.CompileProgram(uProgram);
    ASSERT_NE(rt.GetLastListing(uContext), nullptr);
    EXPECT_NE(std::string(rt.GetLastListing(uContext)).find("warning"), std::string::npos);
    // A text that does not parse fails when the program is created: the handle is 0 and there is
    // nothing to compile.
    EXPECT_EQ(rt.CreateProgram(uContext, "float4 vs( {", uProfile, "vs", nullptr), 0u);
    ASSERT_NE(rt.GetLastListing(uContext), nullptr);
    EXPECT_EQ(rt.GetError(), static_cast<uint32_t>(kShaderCompileFailed));

    rt.DestroyContext(uContext);
    // Destroying the context takes its programs along, and the old handle then answers false.
    EXPECT_FALSE(rt.IsProgramCompiled(uProgram));
    // The clean compile and the one with the warning; the broken text never got that far.
    EXPECT_EQ(rec.Calls("CompileProgram"), 2u);
    ASSERT_EQ(rec.GetCompiledGlsl().size(), 2u);
    const std::string strGlsl = rec.GetCompiledGlsl()[0].first;
    XShaderRecorder::Uninstall();
    // Uninstalling hands the GL runtime back, so tests that run afterwards do not draw into the
    // recorder.
    EXPECT_EQ(&XShaderRuntime(), static_cast<IXShaderRuntime*>(&XShaderGl::Instance()));
    // Kept for last because the macro skips out of the test when the validator is not installed,
    // and checks placed after it would not run.
    QOR_EXPECT_VALID_GLSL(strGlsl, false);
}

TEST(XShaderGl, ConstantColourProgramDrawsItsColour)
{
    LiveGl gl;
    ASSERT_NE(gl.pContext, nullptr) << SDL_GetError();
    IXShaderRuntime& rt = XShaderRuntime();
    const uint32_t uContext = rt.CreateContext();
    const uint32_t uProfile = rt.GetLatestProfile(kShaderProfileClassFragment);
    const uint32_t uProgram = rt.CreateProgram(uContext, c_pszIdColour, uProfile, "main", nullptr);
    ASSERT_NE(uProgram, 0u) << rt.GetLastListing(uContext);
    rt.CompileProgram(uProgram);
    ASSERT_TRUE(rt.IsProgramCompiled(uProgram)) << rt.GetLastListing(uContext);
    EXPECT_EQ(rt.GetLastListing(uContext), nullptr);
    // Loading comes after compiling, and the profile is enabled and the program bound before the
    // quad is drawn.
    rt.LoadProgram(uProgram);
    rt.EnableProfile(uProfile);
    rt.BindProgram(uProgram);
    EXPECT_NE(XShaderGl::Instance().GetCurrentGlProgram(), 0u);
    uint8_t auPixel[4] = {};
    ShaderDrawQuad(auPixel);
    EXPECT_EQ(auPixel[0], 255);
    EXPECT_EQ(auPixel[1], 0);
    EXPECT_EQ(auPixel[2], 255);
    // The target is cleared to all zeros, alpha included, so 255 here also shows that the quad
    // covered the pixel.
    EXPECT_EQ(auPixel[3], 255);

    // Setting the colour reaches the bound program.
    const float afGreen[4] = {0, 1, 0, 1};
    // The program is not bound again, so the new value has to reach GL from this call or by the
    // time of the draw.
    rt.SetParameter4fv(rt.GetNamedParameter(uProgram, "ConstantColor"), afGreen);
    ShaderDrawQuad(auPixel);
    EXPECT_EQ(auPixel[0], 0);
    EXPECT_EQ(auPixel[1], 255);
    rt.DisableProfile(uProfile);
    // With its profile disabled the program no longer counts as current, although nothing unbound
    // it.
    EXPECT_EQ(XShaderGl::Instance().GetCurrentGlProgram(), 0u);
    // The text is fetched while the program still exists; the context takes the program with it.
    const std::string strGlsl = XShaderGl::Instance().GetGlsl(uProgram);
    rt.DestroyContext(uContext);
    QOR_EXPECT_VALID_GLSL(strGlsl, true);
}

TEST(XShaderGl, MatricesKeepRowsThroughMulAndIndexing)
{
    LiveGl gl;
    ASSERT_NE(gl.pContext, nullptr) << SDL_GetError();
    IXShaderRuntime& rt = XShaderRuntime();
    const uint32_t uContext = rt.CreateContext();
    const uint32_t uFragment = rt.GetLatestProfile(kShaderProfileClassFragment);
    const uint32_t uVertex = rt.GetLatestProfile(kShaderProfileClassVertex);
    const uint32_t uProgram = rt.CreateProgram(uContext, c_pszMatrixColour, uFragment, "main", nullptr);
    ASSERT_NE(uProgram, 0u) << rt.GetLastListing(uContext);
    // A vertex program too, so the pair links and feeds colours.
    const uint32_t uVs = rt.CreateProgram(uContext, c_pszVertexProgram, uVertex, "vs", nullptr);
    ASSERT_NE(uVs, 0u) << rt.GetLastListing(uContext);
    for (uint32_t u : {uProgram, uVs})
    {
        rt.CompileProgram(u);
        ASSERT_TRUE(rt.IsProgramCompiled(u)) << rt.GetLastListing(uContext);
        rt.LoadProgram(u);
    }
    // Column-major data: m[1][0] 0.25, m[0][1] 0.5, m[0][2] 0.75, m[2][0] 1.
    float afColumns[16] = {};
    // An entry's place is 4 x column + row, so m[0][2] is entry 8 and m[2][0] entry 2. The matrix
    // is deliberately not symmetric: a transposed upload would swap red with green and blue with
    // alpha.
    afColumns[1] = 0.25f;
    afColumns[4] = 0.5f;
    afColumns[8] = 0.75f;
    afColumns[2] = 1.0f;
    rt.SetMatrixParameterfc(rt.GetNamedParameter(uProgram, "m"), afColumns);
    const float afOne[4] = {1, 1, 1, 1};
    // The vertex program multiplies the position by scale, which has no initialiser in the text,
    // so ones are needed to leave the quad where it is.
    rt.SetParameter4fv(rt.GetNamedParameter(uVs, "scale"), afOne);
    // The state matrix is read when SetStateMatrixParameter is called, so both GL matrices are set
    // before it. With identities the corners at -1 and 1 fill the target exactly.
    g_Gl.MatrixMode(GL_MODELVIEW);
    g_Gl.LoadIdentity();
    g_Gl.MatrixMode(GL_PROJECTION);
    g_Gl.LoadIdentity();
    rt.SetStateMatrixParameter(rt.GetNamedParameter(uVs, "mvp"), kShaderModelViewProjectionMatrix,
                               kShaderMatrixIdentity);
    rt.EnableProfile(uFragment);
    rt.EnableProfile(uVertex);
    rt.BindProgram(uProgram);
    rt.BindProgram(uVs);
    // Both programs are bound by now, so a complaint about joining the pair would show up as a
    // listing.
    EXPECT_EQ(rt.GetLastListing(uContext), nullptr);
    uint8_t auPixel[4] = {};
    ShaderDrawQuad(auPixel);
    // The first column's y is m[1][0] = 0.25, and 0.25 x 255 = 63.75 reads as 64. The first row's
    // y is 0.5, about 128, and m[0][2] = 0.75 gives 191. The tolerance of 1 allows for rounding in
    // the driver.
    EXPECT_NEAR(auPixel[0], 64, 1);
    EXPECT_NEAR(auPixel[1], 128, 1);
    EXPECT_NEAR(auPixel[2], 191, 1);
    EXPECT_EQ(auPixel[3], 255);
    const std::string strVertex = XShaderGl::Instance().GetGlsl(uVs);
    const std::string strFragment = XShaderGl::Instance().GetGlsl(uProgram);
    rt.DisableProfile(uFragment);
    rt.DisableProfile(uVertex);
    rt.DestroyContext(uContext);
    QOR_EXPECT_VALID_GLSL(strVertex, false);
    QOR_EXPECT_VALID_GLSL(strFragment, true);
}

// Programs of one text share one GL shader and one link: a program draws
// its own value, the text's initialiser when it set none, whichever of them
// drew last; the shader goes with the last of them.
TEST(XShaderGl, ProgramsOfOneTextShareAShaderAndALinkAndEachDrawsItsOwnValue)
{
    LiveGl gl;
    ASSERT_NE(gl.pContext, nullptr) << SDL_GetError();
    IXShaderRuntime& rt = XShaderRuntime();
    XShaderGl& glRuntime = XShaderGl::Instance();
    // The GL runtime is a single object that outlives each test, so the counts are compared with
    // what they were at the start, not with zero.
    const size_t nShadersBefore = glRuntime.GetGlShaderCount();
    const size_t nLinksBefore = glRuntime.GetLinkCount();
    const uint32_t uContext = rt.CreateContext();
    const uint32_t uProfile = rt.GetLatestProfile(kShaderProfileClassFragment);
    uint32_t auPrograms[3] = {};
    for (uint32_t& u : auPrograms)
    {
        u = rt.CreateProgram(uContext, c_pszIdColour, uProfile, "main", nullptr);
        ASSERT_NE(u, 0u) << rt.GetLastListing(uContext);
        rt.CompileProgram(u);
        ASSERT_TRUE(rt.IsProgramCompiled(u)) << rt.GetLastListing(uContext);
        EXPECT_EQ(rt.GetLastListing(uContext), nullptr);
        rt.LoadProgram(u);
    }
    EXPECT_EQ(glRuntime.GetGlShaderCount(), nShadersBefore + 1);
    const float afGreen[4] = {0, 1, 0, 1};
    const float afBlue[4] = {0, 0, 1, 1};
    // Program 0 is left unset on purpose. It must go on drawing the initialiser although the
    // others write to the same uniform of the shared GL program.
    rt.SetParameter4fv(rt.GetNamedParameter(auPrograms[1], "ConstantColor"), afGreen);
    rt.SetParameter4fv(rt.GetNamedParameter(auPrograms[2], "ConstantColor"), afBlue);
    rt.EnableProfile(uProfile);

    // Which program draws, and the colour it must draw: the first set
    // nothing and has the text's magenta, after each of the others too.
    struct Case
    {
        int nProgram;
        uint8_t auColour[3];
    };
    // The order 0, 1, 0, 2, 1, 2, 0 holds each change from one program to another exactly once. A
    // value not put back on binding would therefore show the colour of the program drawn before.
    const Case aCases[] = {{0, {255, 0, 255}}, {1, {0, 255, 0}}, {0, {255, 0, 255}}, {2, {0, 0, 255}},
                           {1, {0, 255, 0}},   {2, {0, 0, 255}}, {0, {255, 0, 255}}};
    uint32_t uGlProgram = 0;
    for (const Case& c : aCases)
    {
        rt.BindProgram(auPrograms[c.nProgram]);
        // The first binding fixes the GL program that all later ones must come back to.
        if (!uGlProgram)
            uGlProgram = glRuntime.GetCurrentGlProgram();
        EXPECT_EQ(glRuntime.GetCurrentGlProgram(), uGlProgram) << "program " << c.nProgram;
        uint8_t auPixel[4] = {};
        ShaderDrawQuad(auPixel);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(auPixel[k], c.auColour[k]) << "program " << c.nProgram << ", channel " << k;
    }
    EXPECT_NE(uGlProgram, 0u);
    // Seven bindings of three programs add a single link.
    EXPECT_EQ(glRuntime.GetLinkCount(), nLinksBefore + 1);

    // Compiled again from the same text, a program keeps to the one shader.
    rt.CompileProgram(auPrograms[0]);
    rt.LoadProgram(auPrograms[0]);
    EXPECT_EQ(glRuntime.GetGlShaderCount(), nShadersBefore + 1);

    // A value set while the program is bound reaches GL at once.
    rt.BindProgram(auPrograms[2]);
    // Program 2 was blue until now. The draw that follows has no new binding in between, so green
    // can only come from this call.
    rt.SetParameter4fv(rt.GetNamedParameter(auPrograms[2], "ConstantColor"), afGreen);
    uint8_t auPixel[4] = {};
    ShaderDrawQuad(auPixel);
    EXPECT_EQ(auPixel[0], 0);
    EXPECT_EQ(auPixel[1], 255);
    EXPECT_EQ(auPixel[2], 0);
    rt.DisableProfile(uProfile);

    // Two of the three users go, and both the shader and the link have to stay for the third.
    rt.DestroyProgram(auPrograms[0]);
    rt.DestroyProgram(auPrograms[1]);
    EXPECT_EQ(glRuntime.GetGlShaderCount(), nShadersBefore + 1) << "the last program still uses it";
    EXPECT_EQ(glRuntime.GetLinkCount(), nLinksBefore + 1);
    // Checked before the context is destroyed, so it is the end of the last program that frees the
    // shader and the link.
    rt.DestroyProgram(auPrograms[2]);
    EXPECT_EQ(glRuntime.GetGlShaderCount(), nShadersBefore);
    EXPECT_EQ(glRuntime.GetLinkCount(), nLinksBefore);
    rt.DestroyContext(uContext);
}
