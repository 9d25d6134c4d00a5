// The capability probe against the recording GL table: whole-word matching,
// the window-system string, and "listed and every entry point resolved".
#include <gtest/gtest.h>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "xsogl/XOglCaps.h"

TEST(XOglCaps, HasGlExtensionMatchesWholeWordsOnly)
{
    XGlRecorder::Install();
    struct Case
    {
        const char* pszList;
        const char* pszName;
        bool bExpected;
    };
    const Case aCases[] = {
        {"GL_EXT_fooBar GL_EXT_foo", "GL_EXT_foo", true}, // prefix first, then the word
        {"GL_EXT_fooBar GL_EXT_foo_x", "GL_EXT_foo", false},
        {"GL_EXT_foo", "GL_EXT_foo", true},
        {"XGL_EXT_foo GL_B", "GL_EXT_foo", false},
        {"GL_A GL_EXT_foo GL_B", "GL_EXT_foo", true},
        {"", "GL_EXT_foo", false},
    };
    for (const Case& c : aCases)
    {
        XGlRecorder::SetExtensions(c.pszList);
        EXPECT_EQ(HasGlExtension(c.pszName), c.bExpected) << c.pszList;
    }

    // An empty name or one with a space reads no string at all.
    XGlRecorder::ClearCounts();
    EXPECT_FALSE(HasGlExtension(""));
    EXPECT_FALSE(HasGlExtension("GL_A GL_B"));
    EXPECT_FALSE(HasGlExtension(nullptr));
    EXPECT_EQ(XGlRecorder::Calls(kGl_GetString), 0u);

    // A name listed only by the window system is found there.
    XGlRecorder::SetExtensions("GL_A");
    XGlRecorder::SetPlatformExtensions("EGL_KHR_thing WGL_ARB_pixel_format");
    EXPECT_TRUE(HasGlExtension("WGL_ARB_pixel_format"));
    EXPECT_FALSE(HasGlExtension("WGL_ARB_pbuffer"));
}

TEST(XOglCaps, ProbeNeedsTheNameListedAndEveryEntryPointResolved)
{
    XGlRecorder::Install();
    XGlRecorder::SetExtensions("GL_ARB_texture_compression GL_ARB_texture_cube_map GL_EXT_fog_coord "
                               "GL_ARB_multisample GL_EXT_framebuffer_object");
    XGlRecorder::SetMissing({"glGetCompressedTexImageARB"});
    ProbeGlCapabilities();
    EXPECT_TRUE(g_bTextureCubeMap);
    EXPECT_FALSE(g_bTextureCompression);   // an entry point is missing
    EXPECT_TRUE(g_bTextureCompressionS3TC); // listed is enough
    EXPECT_TRUE(g_bFogCoord);
    EXPECT_TRUE(g_bMultisample); // the GL name decides, after the window system's
    EXPECT_TRUE(g_bFramebufferObject);
    EXPECT_FALSE(g_bBlendMinMax);
    EXPECT_FALSE(g_bCreateShader);

    // A later probe recomputes every boolean.
    XGlRecorder::SetMissing({});
    XGlRecorder::SetExtensions("GL_ARB_texture_compression");
    ProbeGlCapabilities();
    EXPECT_TRUE(g_bTextureCompression);
    EXPECT_FALSE(g_bTextureCubeMap);
    EXPECT_FALSE(g_bMultisample);
    EXPECT_FALSE(g_bFramebufferObject);
}
