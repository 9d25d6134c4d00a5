// Program compilation of the render context: on the recording shader
// runtime (what is compiled, with which entry, profile, options and array
// size, and what the ledger holds afterwards), and once through the GL
// shader layer on a real context, drawing.
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>

#include <string>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/shader/XShaderRecorder.h"
#include "../platform/shader/ShaderTestSupport.h"
#include "xs/XS_PsShaders.h"
#include "xsogl/XOglApiResourceManager.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglWindow.h"
#include "XsoglTestSupport.h"

namespace
{
// The colour comes from the default value of the uniform, so the program draws magenta without any
// parameter being set. Its only entry is main.
const char* const c_pszMagenta =
    "struct v2p {\tfloat4 Position     : POSITION;};struct p2f{\tfloat4 Color : COLOR;};uniform float4 ConstantColor "
    "=float4(1,0,1,1);void main(in v2p IN , out p2f OUT ){\tfloat4 fragColour = ConstantColor;\tOUT.Color = "
    "fragColour;}";

// The matrix array has no size in the text. It has to be given one from the bone count before the
// program can compile, and the entry is vs rather than main.
const char* const c_pszSkinnedVs = R"(
struct VIN { float4 Position : POSITION; float4 Indices : BLENDINDICES; };
uniform float4x3 skinMatrixs[];
float4 vs(VIN INvert) : POSITION
{
    return float4(mul(INvert.Position, skinMatrixs[(int)INvert.Indices.x]), 1);
}
)";

const char* const c_pszPlainVs = "float4 vs(float4 p : POSITION) : POSITION { return p; }";

// A render context on the recording runtime and GL table.
struct ProgramsFixture : ::testing::Test
{
    // The context under test, the recorder that logs its shader calls, and the ledger that holds
    // the compiled programs; all three are renewed for each test.
    XShaderRecorder* pRecorder = nullptr;
    XOglContext* pContext = nullptr;
    XOglApiResourceManager* pLedger = nullptr;
    void SetUp() override
    {
        XsoglRegister();
        XGlRecorder::Install();
        pRecorder = &XShaderRecorder::Install();
        pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
        pLedger = XOglApiResourceManager::Get();
    }
    void TearDown() override
    {
        // Every text the layer wrote for the test is valid GLSL.
        if (ShaderHaveValidator())
        {
            for (const auto& [strGlsl, bFragment] : pRecorder->GetCompiledGlsl())
                EXPECT_EQ(ShaderValidate(strGlsl, bFragment), "");
        }
        // The context and the ledger are let go before the recording runtime and GL table they
        // work on are taken away.
        pContext->Release();
        pLedger->Release();
        XShaderRecorder::Uninstall();
        XGlLoad(nullptr);
    }
    // Makes a program container of class T with the given text. The caller holds the one reference
    // and must release it.
    template <class T>
    T* Program(const char* pszText)
    {
        T* p = XsoglNewCtr<T>();
        p->SetShaderProg(pszText);
        return p;
    }
    // Copies every option slot, writing a null slot as "(null)", so that a comparison covers the
    // unused slots at the end as well as the options.
    std::vector<std::string> Options()
    {
        std::vector<std::string> out;
        for (uint32_t k = 0; k < pContext->GetCompileOptionSlots(); ++k)
            out.push_back(pContext->GetCompileOptions()[k] ? pContext->GetCompileOptions()[k] : "(null)");
        return out;
    }
};
} // namespace

TEST_F(ProgramsFixture, ProgramsCompileForTheirStageAndAreLedgered)
{
    XPsFragProg* pFrag = Program<XPsFragProg>(c_pszMagenta);
    XPsVertProg* pVert = Program<XPsVertProg>(c_pszPlainVs);
    // Each text has only the entry its class compiles with.
    ASSERT_EQ(pContext->CompileProgram(pFrag), S_OK) << pContext->GetLastCompileListing();
    ASSERT_EQ(pContext->CompileProgram(pVert), S_OK) << pContext->GetLastCompileListing();
    EXPECT_FALSE(pFrag->IsChanged());
    EXPECT_TRUE(pFrag->m_bCompiled);
    EXPECT_NE(pFrag->m_uApiHandle, 0u);
    EXPECT_EQ(pLedger->FindHandle(pFrag, kOglResourcePsProgram), pFrag->m_uApiHandle);
    // Compiling leaves no program bound; binding is a separate step.
    EXPECT_EQ(pRecorder->GetBoundProgram(kShaderProfileGlslFragment), 0u);
    EXPECT_EQ(pContext->GetFragmentProfile(), static_cast<uint32_t>(kShaderProfileGlslFragment));
    EXPECT_EQ(pContext->GetVertexProfile(), static_cast<uint32_t>(kShaderProfileGlslVertex));
    EXPECT_EQ(pRecorder->Calls("SetOptimalOptions"), 2u);

    // Compiling again destroys the first program and leaves one record,
    // the one the owner's field holds.
    const uint32_t uFirst = pFrag->m_uApiHandle;
    // Taken while both programs are registered, so the recompile must keep this number and the
    // death of one container must lower it by exactly one.
    const uint32_t nRecords = pLedger->GetRecordCount();
    pFrag->SetChanged();
    ASSERT_EQ(pContext->CompileProgram(pFrag), S_OK);
    EXPECT_NE(pFrag->m_uApiHandle, uFirst);
    EXPECT_EQ(pLedger->GetRecordCount(), nRecords);
    EXPECT_EQ(pLedger->GetHandle(pFrag), pFrag->m_uApiHandle);
    EXPECT_FALSE(pRecorder->IsProgramCompiled(uFirst));

    // The program dies with its container.
    const uint32_t uLast = pFrag->m_uApiHandle;
    pFrag->Release();
    EXPECT_FALSE(pRecorder->IsProgramCompiled(uLast));
    EXPECT_EQ(pLedger->GetRecordCount(), nRecords - 1);
    pVert->Release();
}

TEST_F(ProgramsFixture, BoneCountSizesTheSkinningArrayBeforeCompiling)
{
    XPsSkinnedVertProg* pSkinned = Program<XPsSkinnedVertProg>(c_pszSkinnedVs);
    // Without bones the array is left alone, and the text cannot compile.
    EXPECT_EQ(pContext->CompileProgram(pSkinned), E_FAIL);
    EXPECT_EQ(pRecorder->Calls("SetArraySize"), 0u);
    EXPECT_NE(pContext->GetLastCompileListing().find("skinMatrixs"), std::string::npos);

    // The text is the one that has just failed. Setting the bone count is enough for a new
    // attempt, without a new text.
    pSkinned->m_uBoneCount = 30;
    pRecorder->ClearLog();
    ASSERT_EQ(pContext->CompileProgram(pSkinned), S_OK) << pContext->GetLastCompileListing();
    // Keeps only the two calls whose order matters, adding the array size to the first. With 30
    // bones the list must read "SetArraySize 30", then "CompileProgram".
    std::vector<std::string> order;
    for (const XShaderRecorder::Call& call : pRecorder->Log())
        if (call.strName == "SetArraySize" || call.strName == "CompileProgram")
            order.push_back(call.strName + (call.strName == "SetArraySize" ? " " + std::to_string(call.uB) : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"SetArraySize 30", "CompileProgram"}));
    const std::string strGlsl = pRecorder->GetGlsl(pSkinned->m_uApiHandle);
    EXPECT_NE(strGlsl.find("skinMatrixs[30]"), std::string::npos) << strGlsl;
    pSkinned->Release();
    // strGlsl is a copy of the text, so it can still be validated after the program is gone.
    QOR_EXPECT_VALID_GLSL(strGlsl, false);
}

TEST_F(ProgramsFixture, AFailedTextIsRetriedOnlyOnceItChanges)
{
    struct Case
    {
        const char* pszName;
        const char* pszText;
        const char* pszScripted; // a listing the compiler leaves
    } aCases[] = {
        {"does not read", "float4 main( : COLOR {", nullptr},
        {"does not translate", "float4 main(float4 p : NOWHERE) : COLOR { return p; }", nullptr},
        {"warns", c_pszMagenta, "(1) : warning: something to look at"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        XPsFragProg* pFrag = Program<XPsFragProg>(c.pszText);
        // The text of this case is valid by itself. The scripted warning alone makes the compile
        // fail, because a listing left by the compiler counts as a failure.
        if (c.pszScripted)
            pRecorder->ScriptListing(c.pszScripted, false);
        // Two compile calls follow but only one program may be created. The second call has to
        // return the failure without reaching the compiler, although the container still says it
        // is changed.
        const uint32_t nCreated = pRecorder->Calls("CreateProgram");
        EXPECT_EQ(pContext->CompileProgram(pFrag), E_FAIL);
        EXPECT_TRUE(pFrag->IsChanged());
        EXPECT_FALSE(pContext->GetLastCompileListing().empty());
        // A program that was created stays registered with its handle.
        EXPECT_EQ(pLedger->FindHandle(pFrag, kOglResourcePsProgram), pFrag->m_uApiHandle);
        // Binding again does not compile again.
        EXPECT_EQ(pContext->CompileProgram(pFrag), E_FAIL);
        EXPECT_EQ(pRecorder->Calls("CreateProgram"), nCreated + 1);
        // A new text does.
        pFrag->SetShaderProg(std::string(c_pszMagenta).append(" ").c_str());
        EXPECT_EQ(pContext->CompileProgram(pFrag), S_OK) << pContext->GetLastCompileListing();
        EXPECT_FALSE(pFrag->IsChanged());
        pFrag->Release();
    }
    // Other classes of program are refused.
    XPsPreCompiledFragProg* pOther = XsoglNewCtr<XPsPreCompiledFragProg>();
    EXPECT_EQ(pContext->CompileProgram(pOther), E_FAIL);
    EXPECT_EQ(pOther->m_uApiHandle, 0u);
    pOther->Release();
}

TEST_F(ProgramsFixture, VendorDefineLeadsTheOptions)
{
    // The array has two slots more than the options given. With two options on ATI it holds the
    // define, both options and one null; on NVIDIA, which gets no define, both spare slots stay
    // null. With no options on Mesa it is two nulls.
    struct Case
    {
        const char* pszVendor;
        std::vector<XString> given;
        std::vector<std::string> expected;
    } aCases[] = {
        {"ATI Technologies Inc.", {XString("-DA"), XString("-DB")}, {"-D_ATI", "-DA", "-DB", "(null)"}},
        {"Intel", {XString("-DA")}, {"-D_INTEL", "-DA", "(null)"}},
        {"NVIDIA Corporation", {XString("-DA"), XString("-DB")}, {"-DA", "-DB", "(null)", "(null)"}},
        {"Mesa", {}, {"(null)", "(null)"}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszVendor);
        XGlRecorder::SetVendor(c.pszVendor);
        // The vendor takes effect when the context attaches, so the recorder's vendor string is
        // set first and the context is attached again for each case.
        pContext->AttachContext(nullptr, nullptr);
        EXPECT_EQ(pContext->SetCompileOptions(c.given), S_OK);
        EXPECT_EQ(Options(), c.expected);
    }
    // The options reach the compiler: the ATI define selects code.
    XGlRecorder::SetVendor("ATI");
    pContext->AttachContext(nullptr, nullptr);
    pContext->SetCompileOptions({});
    // The name bad is declared nowhere, so this text compiles only if the _ATI define really
    // reaches the preprocessor.
    XPsFragProg* pFrag =
        Program<XPsFragProg>("float4 main() : COLOR {\n#ifdef _ATI\nreturn float4(1,0,0,1);\n#else\nreturn bad;\n#endif\n}");
    EXPECT_EQ(pContext->CompileProgram(pFrag), S_OK) << pContext->GetLastCompileListing();
    pFrag->Release();
}

TEST_F(ProgramsFixture, ProfilesAreEnabledAndDisabledOnce)
{
    XglApiState state;
    // The global points at a local object here and is set back to null before the test returns, as
    // it would dangle otherwise.
    g_pApiState = &state;
    // The colour array is both wanted and enabled at the start, which gives the vertex profile
    // something to switch off when it is first enabled.
    state.m_WantedArrays[kXglColorArray] = 1;
    state.m_ApiArrays[kXglColorArray] = 1;
    XGlRecorder::ClearCounts();
    EXPECT_EQ(pContext->EnableVertexProfile(), S_OK);
    EXPECT_EQ(pContext->EnableVertexProfile(), S_OK);
    EXPECT_EQ(pRecorder->Calls("EnableProfile"), 1u);
    // The client arrays were reset once.
    EXPECT_EQ(state.m_ApiArrays[kXglColorArray], 0);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DisableClientState), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Color4f), 1u);
    pContext->EnableFragmentProfile();
    pContext->EnableFragmentProfile();
    // The count is a total: one call for the vertex profile and one for the fragment profile, with
    // the repeated requests adding none.
    EXPECT_EQ(pRecorder->Calls("EnableProfile"), 2u);
    pContext->DisableVertexProfile();
    pContext->DisableFragmentProfile();
    // Drops the log of the two real disables, so that anything found in it afterwards comes from
    // the repeated ones.
    pRecorder->ClearLog();
    // Disabling what is not enabled calls nothing.
    pContext->DisableVertexProfile();
    pContext->DisableFragmentProfile();
    EXPECT_TRUE(pRecorder->Log().empty());
    g_pApiState = nullptr;
}

// Runs outside the fixture, so neither the recording runtime nor the recording table is installed
// and the pixel read back was drawn by real GL.
TEST(XOglContextPrograms, ConstantColourProgramDrawsThroughTheShaderLayer)
{
    XsoglRegister();
    XGlLoad(nullptr);
    XOglScreen* pScreen = XsoglMake<XOglScreen>(CLSID_XOglScreen);
    XOglWindow* pWindow = XsoglMake<XOglWindow>(CLSID_XOglWindow);
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    ASSERT_EQ(pWindow->CreateDisplayWindow(pScreen, XString("programs"), 0, 0, 16, 16, nullptr, false), S_OK);
    ASSERT_EQ(pContext->Create(static_cast<IXOglWindow*>(pWindow)), S_OK);
    XPsFragProg* pFrag = XsoglNewCtr<XPsFragProg>();
    pFrag->SetShaderProg(c_pszMagenta);
    ASSERT_EQ(pContext->CompileProgram(pFrag), S_OK) << pContext->GetLastCompileListing();
    pContext->EnableFragmentProfile();
    XShaderRuntime().BindProgram(pFrag->m_uApiHandle);
    uint8_t au[4] = {};
    // The context tests depth: the quad is drawn over a cleared depth buffer.
    ShaderDrawQuad(au);
    // The uniform default float4(1,0,1,1) arrives as the bytes 255, 0, 255, 255.
    EXPECT_EQ(au[0], 255);
    EXPECT_EQ(au[1], 0);
    EXPECT_EQ(au[2], 255);
    EXPECT_EQ(au[3], 255);
    pContext->DisableFragmentProfile();
    pFrag->Release();
    pContext->Release();
    pWindow->Release();
    pScreen->Release();
    XGlLoad(nullptr);
}

// The window's define list is what its context compiles with: taken when the
// context attaches, again on every change, and by a context made later; a
// context that goes stops listening.
TEST_F(ProgramsFixture, WindowShaderDefinesReachTheCompiler)
{
    XOglWindow* pWindow = XsoglMake<XOglWindow>(CLSID_XOglWindow);
    IXOglShaderPrograms* pPrograms = pWindow->GetShaderPrograms();
    ASSERT_NE(pPrograms, nullptr);
    // No context is attached to the window yet. The list is accepted and kept until one is.
    EXPECT_EQ(pPrograms->SetShaderDefines({XString("-DSHADOW_QUALITY=1")}), S_OK);

    XGlRecorder::SetVendor("ATI Technologies Inc.");
    pContext->AttachContext(nullptr, static_cast<IXOglWindow*>(pWindow));
    EXPECT_EQ(pWindow->GetShaderCompiler(), static_cast<IXOglShaderCompiler*>(pContext));
    EXPECT_EQ(Options(), (std::vector<std::string>{"-D_ATI", "-DSHADOW_QUALITY=1", "(null)"}));

    // The context is not attached again and SetCompileOptions is not called. Changing the window's
    // list is enough to replace the options, with the vendor define still in front.
    pPrograms->SetShaderDefines({XString("-DSHADOW_QUALITY=3"), XString("-DSOFT")});
    EXPECT_EQ(Options(), (std::vector<std::string>{"-D_ATI", "-DSHADOW_QUALITY=3", "-DSOFT", "(null)"}));
    EXPECT_EQ(std::string(pPrograms->GetShaderDefines()[0]), "-DSHADOW_QUALITY=3");
    // The value reaches the shader layer's preprocessor.
    XPsFragProg* pFrag = Program<XPsFragProg>(
        "float4 main() : COLOR {\n#if SHADOW_QUALITY == 3 && defined(SOFT)\nreturn float4(1,0,0,1);\n#else\nreturn "
        "bad;\n#endif\n}");
    EXPECT_EQ(pContext->CompileProgram(pFrag), S_OK) << pContext->GetLastCompileListing();
    pFrag->Release();

    // A second context on the same window takes the list as it stands.
    XOglContext* pSecond = XsoglMake<XOglContext>(CLSID_XOglContext);
    XGlRecorder::SetVendor("NVIDIA Corporation");
    pSecond->AttachContext(nullptr, static_cast<IXOglWindow*>(pWindow));
    std::vector<std::string> second;
    for (uint32_t k = 0; k < pSecond->GetCompileOptionSlots(); ++k)
        second.push_back(pSecond->GetCompileOptions()[k] ? pSecond->GetCompileOptions()[k] : "(null)");
    EXPECT_EQ(second, (std::vector<std::string>{"-DSHADOW_QUALITY=3", "-DSOFT", "(null)", "(null)"}));
    // The window knows one compiler at a time, and the context attached last takes the place of
    // the first.
    EXPECT_EQ(pWindow->GetShaderCompiler(), static_cast<IXOglShaderCompiler*>(pSecond));
    pSecond->Release();
    // The first context is still alive at this point, but the window does not fall back to it.
    EXPECT_EQ(pWindow->GetShaderCompiler(), nullptr);
    // No compiler: the list is only kept.
    EXPECT_EQ(pPrograms->SetShaderDefines({}), S_OK);
    EXPECT_TRUE(pPrograms->GetShaderDefines().empty());
    pWindow->Release();
}
