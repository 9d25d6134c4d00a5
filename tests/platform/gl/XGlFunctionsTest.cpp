// The GL table and its recording stand-in: loading by name, what a missing
// entry point looks like, and what the recorder counts and logs.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"

namespace
{
std::string s_strAsked;
void* ResolveAllButClear(const char* pszName)
{
    s_strAsked += pszName;
    s_strAsked += ' ';
    static int s_nTarget = 0;
    return std::strcmp(pszName, "glClear") == 0 ? nullptr : &s_nTarget;
}
} // namespace

TEST(XGlFunctions, LoadAsksEveryEntryPointByItsFullNameAndCountsTheMissing)
{
    s_strAsked.clear();
    EXPECT_EQ(XGlLoad(&ResolveAllButClear), 1u);
    EXPECT_EQ(g_Gl.Clear, nullptr);
    EXPECT_NE(g_Gl.ClearColor, nullptr);
    EXPECT_NE(s_strAsked.find("glBindFramebufferEXT "), std::string::npos);
    EXPECT_NE(s_strAsked.find("glGetString "), std::string::npos);
    EXPECT_EQ(XGlFunctionIdOf("glClear"), static_cast<uint32_t>(kGl_Clear));
    EXPECT_STREQ(XGlFunctionName(kGl_DrawElements), "glDrawElements");
    EXPECT_EQ(XGlFunctionIdOf("glNoSuchThing"), static_cast<uint32_t>(kGl_Count));

    const char* const apszGood[] = {"glEnable", "glDisable", nullptr};
    const char* const apszBad[] = {"glEnable", "glClear", nullptr};
    EXPECT_TRUE(XGlResolveAll(apszGood));
    EXPECT_FALSE(XGlResolveAll(apszBad));

    EXPECT_EQ(XGlLoad(nullptr), static_cast<uint32_t>(kGl_Count));
    EXPECT_EQ(g_Gl.GetString, nullptr);
    EXPECT_FALSE(XGlResolveAll(apszGood));
}

// A program made while GL is recorded is taken as a driver would take a
// good one: it compiles and links, with nothing in its log, so the engine
// uses it instead of rejecting it and making it again each frame.
TEST(XGlRecorder, ShadersCompileAndProgramsLinkWithAnEmptyLog)
{
    XGlRecorder::Install();
    constexpr GLenum kCompileStatus = 0x8B81, kLinkStatus = 0x8B82, kInfoLogLength = 0x8B84;
    const struct
    {
        bool bProgram;
        GLenum uName;
        GLint nAnswer;
    } c_Cases[] = {
        {false, kCompileStatus, 1}, {false, kInfoLogLength, 0}, {true, kLinkStatus, 1}, {true, kInfoLogLength, 0},
        {true, kCompileStatus, 0},
    };
    for (const auto& c : c_Cases)
    {
        GLint n = -1;
        (c.bProgram ? g_Gl.GetProgramiv : g_Gl.GetShaderiv)(3, c.uName, &n);
        EXPECT_EQ(n, c.nAnswer) << (c.bProgram ? "program " : "shader ") << std::hex << c.uName;
    }
    EXPECT_EQ(XGlRecorder::Calls(kGl_GetShaderiv), 2u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_GetProgramiv), 3u);
}

TEST(XGlRecorder, CountsLogsAndAnswersFromItsModel)
{
    XGlRecorder::Install();
    XGlRecorder::SetExtensions("GL_A GL_B");
    XGlRecorder::SetInteger(GL_MAX_TEXTURE_UNITS, 4);
    XGlRecorder::SetLogging(true);

    g_Gl.Enable(GL_DEPTH_TEST);
    g_Gl.Enable(GL_CULL_FACE);
    g_Gl.Viewport(1, 2, 30, 40);
    GLint n = -1;
    g_Gl.GetIntegerv(GL_MAX_TEXTURE_UNITS, &n);
    EXPECT_EQ(n, 4);
    g_Gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &n);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(g_Gl.GetString(GL_EXTENSIONS)), "GL_A GL_B");
    GLuint aNames[2] = {};
    g_Gl.GenTextures(2, aNames);
    EXPECT_NE(aNames[0], 0u);
    EXPECT_NE(aNames[0], aNames[1]);
    EXPECT_EQ(g_Gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    XGlRecorder::RaiseError(GL_INVALID_ENUM);
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(XGlRecorder::Calls(kGl_Enable), 2u);
    EXPECT_EQ(XGlRecorder::TotalCalls(), 10u);
    const auto& log = XGlRecorder::Log();
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[2].uFunction, static_cast<uint32_t>(kGl_Viewport));
    EXPECT_EQ(log[2].anArgs[0], 1);
    EXPECT_EQ(log[2].anArgs[3], 40);

    // A missing entry point leaves its slot empty and fails the extension
    // entry-point check that names it.
    XGlRecorder::SetMissing({"glClear", "glFogCoordfEXT"});
    EXPECT_EQ(g_Gl.Clear, nullptr);
    const char* const apszFog[] = {"glFogCoordfEXT", nullptr};
    const char* const apszOther[] = {"glCombinerInputNV", nullptr};
    EXPECT_FALSE(XGlResolveAll(apszFog));
    EXPECT_TRUE(XGlResolveAll(apszOther));
    XGlRecorder::ClearCounts();
    EXPECT_EQ(XGlRecorder::TotalCalls(), 0u);
    EXPECT_TRUE(XGlRecorder::Log().empty());
}
