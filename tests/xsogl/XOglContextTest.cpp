// The window, screen and render context on a real GL context (SDL's
// offscreen driver over EGL on Mesa, set for every test of this folder),
// and the context's canvas binding against the recording GL table.
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "support/AssertCatcher.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xsogl/XOglCaps.h"
#include "xsogl/XOglCompileAction.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglWindow.h"
#include "XsoglLiveContext.h"
#include "XsoglTestSupport.h"

namespace
{
// Counts the characters of a UTF-8 string by skipping continuation bytes, whose top two bits are
// 10. For the bytes C3 A9, C3 is counted and A9 is not, which gives one character.
size_t CodePoints(const char* psz)
{
    size_t n = 0;
    for (; *psz; ++psz)
        n += (static_cast<unsigned char>(*psz) & 0xC0) != 0x80;
    return n;
}

// Makes a texture with storage but no content and leaves no 2D texture bound. The nearest
// minifying filter is needed because GL's default one uses mipmaps, and with a single level the
// texture would count as incomplete.
GLuint NewTexture(GLint internalFormat, GLenum format, GLenum type, int w, int h)
{
    GLuint u = 0;
    g_Gl.GenTextures(1, &u);
    g_Gl.BindTexture(GL_TEXTURE_2D, u);
    g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g_Gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, type, nullptr);
    g_Gl.BindTexture(GL_TEXTURE_2D, 0);
    return u;
}
} // namespace

TEST(XOglWindow, OpensAtTheClientSizeWithTheTitleCutTo63)
{
    std::string strTitle;
    // Together with the 50 letters below this makes 100 characters in 150 bytes. Cut to 63
    // characters, the title keeps all 50 accented ones and 13 letters, which is 113 bytes, so a
    // cut by bytes would be noticed.
    for (int i = 0; i < 50; ++i)
        strTitle += "\xC3\xA9"; // two-byte characters count once each
    strTitle += std::string(50, 'x');
    LiveContext live(320, 200, strTitle.c_str());
    ASSERT_EQ(live.hrWindow, S_OK) << SDL_GetError();
    int32_t w = 0, h = 0;
    EXPECT_EQ(live.pWindow->GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(CodePoints(live.pWindow->GetTitle()), 63u);
    // The first 100 bytes are exactly the 50 two-byte characters, so this shows that none of them
    // was split or lost.
    EXPECT_EQ(std::strncmp(live.pWindow->GetTitle(), strTitle.c_str(), 100), 0);
    EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(live.pWindow->GetWindowHandle())),
                 live.pWindow->GetTitle());
    EXPECT_EQ(XOglWindow::MainWindowHandle(), live.pWindow->GetWindowHandle());
    // A size with a zero side is refused.
    EXPECT_EQ(live.pWindow->SetSize(0, 10), E_FAIL);

    // Without a window the size and position operations fail.
    XOglWindow* pNone = XsoglMake<XOglWindow>(CLSID_XOglWindow);
    EXPECT_EQ(pNone->GetSize(&w, &h), E_FAIL);
    EXPECT_EQ(pNone->SetPosition(1, 1), E_FAIL);
    EXPECT_EQ(pNone->GetPosition(nullptr, nullptr), E_FAIL);
    // Installed only after the calls that fail quietly, so the single assertion counted is the one
    // raised by GetPixelFormat.
    AssertCatcher asserts;
    EXPECT_EQ(pNone->GetPixelFormat(), nullptr);
    EXPECT_EQ(asserts.Count(), 1u);
    pNone->Release();
}

TEST(XOglScreen, DisplayModesAreEnumeratedOncePerScreen)
{
    XOglScreen* pScreen = XsoglMake<XOglScreen>(CLSID_XOglScreen);
    // The counter is static and may already have been raised by other screens, so the test
    // compares against its value at the start.
    const uint32_t uBefore = XOglScreen::DisplayModeEnumerations();
    uint32_t n1 = 0, n2 = 0;
    XOglDisplayMode* const* p1 = pScreen->EnumDisplayModes(&n1);
    XOglDisplayMode* const* p2 = pScreen->EnumDisplayModes(&n2);
    EXPECT_EQ(XOglScreen::DisplayModeEnumerations(), uBefore + 1);
    EXPECT_EQ(n1, n2);
    // The second call hands back the very same array, not an equal copy of it.
    EXPECT_EQ(p1, p2);
    // An assertion rather than an expectation, because the first element is read right after it.
    ASSERT_GT(n1, 0u);
    uint32_t w = 0, h = 0;
    p1[0]->GetModeSize(&w, &h); // the offscreen driver's one mode is 0 x 0
    EXPECT_EQ(p1[0]->GetModeKind(), 2u);
    XOglDevMode dev;
    EXPECT_EQ(p1[0]->GetDevMode(&dev), &dev);
    EXPECT_EQ(dev.uWidth, w);
    uint32_t uResW = 0;
    // The height is not asked for; a null pointer is accepted in its place.
    EXPECT_EQ(pScreen->GetResolution(&uResW, nullptr), S_OK);
    EXPECT_GT(uResW, 0u);

    uint32_t nFormats = 0;
    XOglPixelFormat* const* pFormats = pScreen->EnumPixelFormats(&nFormats);
    ASSERT_EQ(nFormats, 1u);
    EXPECT_EQ(pFormats[0]->GetDepthBits(), 24u);
    EXPECT_EQ(pFormats[0]->GetBufferCount(), 2u);
    EXPECT_TRUE(pFormats[0]->IsRgba());
    pScreen->Release();
}

TEST(XOglContext, CreatesACurrentContextAndProbesWhatTheDriverLists)
{
    LiveContext live(64, 48);
    ASSERT_EQ(live.hrContext, S_OK) << SDL_GetError();
    // Creating the context also makes it current, and the global state pointer then refers to the
    // state held inside this context.
    EXPECT_EQ(g_pApiState, &live.pContext->GetApiState());
    EXPECT_NE(live.pContext->GetFramebufferName(), 0u);
    EXPECT_EQ(live.pContext->GetTargetWindow(), static_cast<IXOglWindow*>(live.pWindow));
    EXPECT_GE(live.pContext->GetApiState().m_uImageUnitCount, 1);

    // Each GL name the probe asks about is listed exactly when the driver
    // says so through SDL's own look-up.
    for (const XGlCapability* p = XGlCapabilities(); p->pszName; ++p)
    {
        // Window-system names are passed over, as only the GL names are compared with SDL's answer
        // here.
        if (std::strncmp(p->pszName, "GL_", 3) != 0)
            continue;
        EXPECT_EQ(HasGlExtension(p->pszName), SDL_GL_ExtensionSupported(p->pszName) == SDL_TRUE) << p->pszName;
    }
    EXPECT_TRUE(g_bFramebufferObject);
    EXPECT_TRUE(g_bMultitexture);
    EXPECT_FALSE(g_bCreateShader);

    XOglPixelFormat* pFormat = static_cast<XOglPixelFormat*>(live.pWindow->GetPixelFormat());
    ASSERT_NE(pFormat, nullptr);
    EXPECT_GE(pFormat->GetDepthBits(), 24u);
    // GetPixelFormat hands out a reference that the caller has to give back.
    pFormat->Release();

    EXPECT_EQ(live.pContext->ReleaseCurrent(), S_OK);
    // Letting go of the current context also clears the global pointer, so nothing keeps using the
    // state of a context that is not current.
    EXPECT_EQ(g_pApiState, nullptr);
    EXPECT_EQ(live.pContext->MakeCurrent(), S_OK);
}

namespace
{
// The extensions of the compatibility profile as glxinfo lists them for the
// same Mesa (under a private Xvfb when there is no display); empty when the
// tools are missing.
std::set<std::string> GlxinfoExtensions()
{
    // With a display glxinfo can run directly; without one it is run under a temporary virtual X
    // server. Error output is dropped, so missing tools simply give an empty result.
    const char* pszCommand = std::getenv("DISPLAY") ? "glxinfo 2>/dev/null" : "xvfb-run -a glxinfo 2>/dev/null";
    const std::string strOut = XsoglCommandOutput(pszCommand);
    std::set<std::string> names;
    std::istringstream lines(strOut);
    std::string strLine;
    bool bCompat = false, bList = false;
    while (std::getline(lines, strLine))
    {
        // glxinfo prints several profiles. The version line tells whether the part being read is
        // the compatibility profile, and only then does the exact heading start the list, which
        // ends at the first empty line.
        if (strLine.find("OpenGL version string:") == 0)
            bCompat = strLine.find("Compatibility Profile") != std::string::npos;
        else if (bCompat && strLine == "OpenGL extensions:")
            bList = true;
        else if (bList && strLine.empty())
            break;
        else if (bList)
        {
            // Names are separated by commas and spaces. Each word is cut at its comma, and a word
            // without one, such as the last of the list, is kept whole because find then returns
            // npos.
            std::istringstream words(strLine);
            for (std::string strWord; words >> strWord;)
                names.insert(strWord.substr(0, strWord.find(',')));
        }
    }
    return names;
}
} // namespace

TEST(XOglContext, ProbedBooleansEqualWhatGlxinfoLists)
{
    const std::set<std::string> listed = GlxinfoExtensions();
    if (listed.empty())
    {
        GTEST_SKIP() << "glxinfo (mesa-utils) or xvfb-run is not installed";
    }
    LiveContext live(16, 16);
    ASSERT_EQ(live.hrContext, S_OK);
    // The last probe of a boolean decides it.
    std::map<bool*, bool> expected;
    // Several table entries may share one boolean. Each pass overwrites the value in the map, so
    // the entry nearest the end of the table wins.
    for (const XGlCapability* p = XGlCapabilities(); p->pszName; ++p)
    {
        // The set holds only the names under the GL heading, so a window-system name counts as not
        // listed here.
        const bool bListed = listed.count(p->pszName) != 0;
        if (std::strncmp(p->pszName, "GL_", 3) == 0)
        {
            EXPECT_EQ(HasGlExtension(p->pszName), bListed) << p->pszName;
        }
        expected[p->pbAvailable] = bListed && XGlResolveAll(p->ppszEntryPoints);
    }
    // A second loop is needed because an expected value is final only once the whole table has
    // been walked.
    for (const XGlCapability* p = XGlCapabilities(); p->pszName; ++p)
        EXPECT_EQ(*p->pbAvailable, expected[p->pbAvailable]) << p->pszName;
    EXPECT_TRUE(g_bFramebufferObject);
}

TEST(XOglContext, CreateFailsWithoutAGlWindowAndKeepsNothing)
{
    XsoglRegister();
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    XOglWindow* pWindow = XsoglMake<XOglWindow>(CLSID_XOglWindow); // no native window
    EXPECT_EQ(pContext->Create(static_cast<IXOglWindow*>(pWindow)), E_FAIL);
    // The failed Create must not hold on to the window or to a half-made GL context, which is also
    // why MakeCurrent fails further down.
    EXPECT_EQ(pContext->GetTargetWindow(), nullptr);
    EXPECT_EQ(pContext->GetGlContext(), nullptr);
    EXPECT_EQ(pContext->Create(nullptr), E_FAIL);
    EXPECT_EQ(pContext->MakeCurrent(), E_FAIL);
    pWindow->Release();
    pContext->Release();
}

TEST(XOglContext, DepthClearWorksWithDepthWritesOff)
{
    LiveContext live(32, 32);
    ASSERT_EQ(live.hrContext, S_OK);
    live.pContext->SetClearDepth(0.25f);
    // GL ignores a depth clear while depth writes are off. Clear therefore has to switch them on
    // for the clear and then put the mask back, which is what the two read-backs check.
    g_Gl.DepthMask(GL_FALSE);
    EXPECT_EQ(live.pContext->Clear(2), S_OK);
    GLboolean bWrite = GL_TRUE;
    g_Gl.GetBooleanv(GL_DEPTH_WRITEMASK, &bWrite);
    EXPECT_EQ(bWrite, GL_FALSE);
    float fDepth = 0.0f;
    g_Gl.ReadPixels(4, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fDepth);
    EXPECT_NEAR(fDepth, 0.25f, 1e-3f);
    EXPECT_NEAR(live.pContext->GetClearDepth(), 0.25f, 1e-6f);
    // An empty selection is not an error: nothing is cleared and the call succeeds.
    EXPECT_EQ(live.pContext->Clear(0), S_OK);
}

TEST(XOglContext, CanvasesBindThroughOneFramebufferAndCheckOutComplete)
{
    LiveContext live(64, 64);
    ASSERT_EQ(live.hrContext, S_OK);
    XOglContext& c = *live.pContext;
    ASSERT_EQ(c.CreateRenderSurface("colour", 64, 64, kImageFormat_A8R8G8B8), S_OK);
    ASSERT_EQ(c.CreateRenderSurface("depth", 64, 64, kImageFormat_D24), S_OK);
    ASSERT_EQ(c.CreateRenderSurface("packed", 64, 64, kImageFormat_D24S8), S_OK);
    // The surfaces are created without GL textures, so the test makes them and stores their names
    // by hand before a canvas is bound.
    c.FindRenderSurface("colour")->m_uApiHandle = NewTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 64, 64);
    c.FindRenderSurface("depth")->m_uApiHandle =
        NewTexture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 64, 64);
    c.FindRenderSurface("packed")->m_uApiHandle =
        NewTexture(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 64, 64);
    ASSERT_EQ(c.CreateCanvas("colourOnly", "colour", true, nullptr, false), S_OK);
    ASSERT_EQ(c.CreateCanvas("depthOnly", nullptr, false, "depth", true), S_OK);
    // One packed depth and stencil texture serves this canvas, while the plain depth texture is
    // used by the depth-only one.
    ASSERT_EQ(c.CreateCanvas("both", "colour", true, "packed", true), S_OK);

    // The canvases are bound one after another through the same framebuffer object, so whatever
    // the previous canvas attached and the next one lacks has to be detached for the result to be
    // right.
    for (const char* pszCanvas : {"colourOnly", "depthOnly", "both"})
    {
        EXPECT_EQ(c.SetCanvas(c.FindCanvas(pszCanvas)), S_OK) << pszCanvas;
        GLint nBound = -1;
        g_Gl.GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &nBound);
        EXPECT_EQ(static_cast<GLuint>(nBound), c.GetFramebufferName()) << pszCanvas;
        // The depth-only canvas has no colour attachment. It is complete only because the draw and
        // read buffers are set to none for it.
        EXPECT_EQ(g_Gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
        EXPECT_EQ(c.GetCanvas(), c.FindCanvas(pszCanvas));
    }

    // Drawing into the colour canvas lands in its texture.
    ASSERT_EQ(c.SetCanvas(c.FindCanvas("colourOnly")), S_OK);
    const float afRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    c.SetClearColour(afRed);
    c.Clear(1);
    uint8_t aPixel[4] = {};
    g_Gl.ReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aPixel);
    EXPECT_EQ(aPixel[0], 255);
    EXPECT_EQ(aPixel[1], 0);
    // A render surface reads what the bound canvas holds, rows padded to 4.
    XOglRenderSurface* pSurface = XsoglMake<XOglRenderSurface>(CLSID_XOglRenderSurface);
    pSurface->Initialise(nullptr, 64, 64, nullptr);
    XImage* pImage = XsoglNewCtr<XImage>();
    // A width of 30 is rounded up to 32, the next multiple of 4. Two rows of 32 pixels at 3 bytes
    // each make the 192 bytes expected below.
    ASSERT_EQ(pSurface->ReadPixels(2, 2, 30, 2, pImage, 0, 0), S_OK);
    EXPECT_EQ(pImage->m_uWidth, 32);
    ASSERT_EQ(pImage->m_Data.GetCount(), 32u * 2u * 3u);
    const uint8_t* pRead = pImage->m_Data.Elements<uint8_t>();
    // Pixel 29 is the last one really read and carries the red of the clear; pixel 30 is the first
    // added one and stays zero.
    EXPECT_EQ(pRead[29 * 3], 255);
    EXPECT_EQ(pRead[30 * 3], 0); // padding
    // Starting at column 40, 30 pixels would end at 70, beyond the width of 64.
    EXPECT_EQ(pSurface->ReadPixels(40, 0, 30, 2, pImage, 0, 0), E_FAIL); // past the surface
    pImage->Release();
    pSurface->Release();

    // Null restores the window with colour and depth writes on.
    EXPECT_EQ(c.SetCanvas(c.FindCanvas("depthOnly")), S_OK);
    EXPECT_EQ(c.SetCanvas(nullptr), S_OK);
    GLint nBound = -1;
    g_Gl.GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &nBound);
    EXPECT_EQ(nBound, 0);
    GLboolean abMask[4] = {};
    g_Gl.GetBooleanv(GL_COLOR_WRITEMASK, abMask);
    GLboolean bDepth = GL_FALSE;
    g_Gl.GetBooleanv(GL_DEPTH_WRITEMASK, &bDepth);
    EXPECT_TRUE(abMask[0] && abMask[1] && abMask[2] && abMask[3]);
    EXPECT_EQ(bDepth, GL_TRUE);
    EXPECT_EQ(c.GetCanvas(), nullptr);
}

TEST(XOglWindow, ReadPixelsReadsTheTrueWidthAndPadsRows)
{
    LiveContext live(40, 8);
    ASSERT_EQ(live.hrContext, S_OK);
    const float afGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    live.pContext->SetViewport(0, 0, 40, 8);
    live.pContext->SetClearColour(afGreen);
    live.pContext->Clear(3);
    live.pWindow->Present();
    XImage* pImage = XsoglNewCtr<XImage>();
    ASSERT_EQ(live.pWindow->ReadPixels(0, 0, 30, 4, pImage, 0, 0), S_OK);
    EXPECT_EQ(pImage->m_uWidth, 32);
    EXPECT_EQ(pImage->m_uHeight, 4);
    const uint8_t* p = pImage->m_Data.Elements<uint8_t>();
    ASSERT_EQ(pImage->m_Data.GetCount(), 32u * 4u * 3u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // Rows are 32 pixels apart, not 30. For x = 30 and y = 1 the offset is (32 + 30) * 3 =
            // 186, the first padding pixel of the second row.
            const uint8_t* px = p + (y * 32 + x) * 3;
            const uint8_t uGreen = x < 30 ? 255 : 0; // padding stays black
            EXPECT_EQ(px[1], uGreen) << x << "," << y;
            EXPECT_EQ(px[0], 0);
        }
    // A zero width is refused.
    EXPECT_EQ(live.pWindow->ReadPixels(0, 0, 0, 4, pImage, 0, 0), E_FAIL);
    pImage->Release();
}

TEST(XOglContext, CanvasBindingCalls)
{
    XsoglRegister();
    XGlRecorder::Install();
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    ASSERT_EQ(pContext->CreateRenderSurface("d24", 16, 16, kImageFormat_D24), S_OK);
    // A second surface under a name already taken is refused, even with the same size and format.
    EXPECT_EQ(pContext->CreateRenderSurface("d24", 16, 16, kImageFormat_D24), E_FAIL);
    EXPECT_EQ(pContext->CreateRenderSurface("D24", 16, 16, kImageFormat_A8R8G8B8), S_OK); // names are case-sensitive
    XTextureMap* pDepth = pContext->FindRenderSurface("d24");
    ASSERT_NE(pDepth, nullptr);
    // The filter follows the format: the depth surface gets nearest filtering and the colour
    // surface linear.
    EXPECT_EQ(pDepth->m_eMinFilter, kFilterModeNearest);
    EXPECT_EQ(pContext->FindRenderSurface("D24")->m_eMinFilter, kFilterModeLinear);
    EXPECT_EQ(pContext->FindRenderSurface("none"), nullptr);
    // While a default is set, a look-up by an unknown name returns it instead of null. It is
    // cleared before the canvas test below, which needs a name that is not found.
    pContext->SetDefaultSurface(pDepth);
    EXPECT_EQ(pContext->FindRenderSurface("none"), pDepth);
    pContext->ClearDefaultSurface();
    EXPECT_EQ(pContext->CreateCanvas("c", "missing", true, nullptr, false), E_FAIL);
    pDepth->m_uApiHandle = 7;
    ASSERT_EQ(pContext->CreateCanvas("shadow", nullptr, false, "d24", true), S_OK);

    // Binding a target tells the render-state manager that depth writes
    // (and, without a depth buffer, the depth test) are no longer known.
    XStateManager* pStates = QorGetStateManager();
    pStates->SetAction(nullptr, nullptr);
    XAttribute* apApplied[] = {XsoglNewCtr<XZBufferWriteEnable>(), XsoglNewCtr<XDepthTest>()};
    const uint32_t uWrites = apApplied[0]->GetAttributeIndex();
    const uint32_t uTest = apApplied[1]->GetAttributeIndex();
    pStates->ApplyStates(apApplied, 2);
    // Makes sure the manager really knows the state first; otherwise the null found after the
    // binding would prove nothing.
    ASSERT_NE(pStates->GetApiState(uWrites), nullptr);

    // Logging starts only now, so the log holds the calls of this one SetCanvas and nothing from
    // the set-up.
    XGlRecorder::SetLogging(true);
    EXPECT_EQ(pContext->SetCanvas(pContext->FindCanvas("shadow")), S_OK);
    EXPECT_EQ(pStates->GetApiState(uWrites), nullptr);
    // This canvas has a depth buffer, so the depth test stays known and only the depth writes are
    // forgotten.
    EXPECT_NE(pStates->GetApiState(uTest), nullptr);
    std::vector<std::vector<int64_t>> calls;
    // The fourth argument is taken instead of the third because glFramebufferTexture2D passes the
    // texture name there. That is where handle 7 of the depth surface shows up.
    for (const XGlCall& call : XGlRecorder::Log())
        calls.push_back({call.uFunction, call.anArgs[0], call.anArgs[1], call.anArgs[3]});
    // Every attachment point is set on each binding: colour and stencil get 0, so nothing stays
    // from an earlier canvas. With no colour surface the colour writes, draw buffer and read
    // buffer are switched off, and completeness is checked last, once all of it is in place.
    const std::vector<std::vector<int64_t>> expected = {
        {kGl_BindFramebufferEXT, GL_FRAMEBUFFER_EXT, 0, 0},
        {kGl_FramebufferTexture2DEXT, GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, 0},
        {kGl_FramebufferTexture2DEXT, GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, 7},
        {kGl_FramebufferTexture2DEXT, GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, 0},
        {kGl_ColorMask, GL_FALSE, GL_FALSE, GL_FALSE},
        {kGl_DepthMask, GL_TRUE, 0, 0},
        {kGl_DrawBuffer, GL_NONE, 0, 0},
        {kGl_ReadBuffer, GL_NONE, 0, 0},
        {kGl_CheckFramebufferStatusEXT, GL_FRAMEBUFFER_EXT, 0, 0},
    };
    EXPECT_EQ(calls, expected);

    // Applied again because the last binding made the depth writes unknown; both states have to be
    // known before the next check.
    pStates->ApplyStates(apApplied, 2);
    pContext->FindRenderSurface("D24")->m_uApiHandle = 8;
    ASSERT_EQ(pContext->CreateCanvas("colour", "D24", false, nullptr, false), S_OK);
    EXPECT_EQ(pContext->SetCanvas(pContext->FindCanvas("colour")), S_OK);
    EXPECT_EQ(pStates->GetApiState(uWrites), nullptr);
    // Without a depth surface the depth test is forgotten as well as the depth writes.
    EXPECT_EQ(pStates->GetApiState(uTest), nullptr);
    pStates->ApplyStates(apApplied, 2);
    EXPECT_EQ(pContext->SetCanvas(nullptr), S_OK);
    EXPECT_EQ(pStates->GetApiState(uWrites), nullptr);
    for (XAttribute* p : apApplied)
        p->Release();

    // An incomplete framebuffer fails and leaves the canvas current.
    XGlRecorder::SetFramebufferStatus(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT);
    EXPECT_EQ(pContext->SetCanvas(pContext->FindCanvas("shadow")), E_FAIL);
    EXPECT_EQ(pContext->GetCanvas(), pContext->FindCanvas("shadow"));

    // Clear(0) still clears (an empty mask); a GL error after it is reported.
    XGlRecorder::ClearCounts();
    EXPECT_EQ(pContext->Clear(0), S_OK);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Clear), 1u);
    AssertCatcher asserts;
    XGlRecorder::RaiseError(GL_INVALID_OPERATION);
    // The GL error does not change the result. It is reported only through the assertion text
    // checked below.
    EXPECT_EQ(pContext->Clear(1), S_OK);
    EXPECT_TRUE(asserts.Saw("OGL Clear failed"));
    pContext->Release();
    XGlLoad(nullptr);
}

TEST(XOglContext, ProxiesVendorsAndBadSurfaces)
{
    XsoglRegister();
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    EXPECT_EQ(pContext->FindUniformProxy("sun"), nullptr);
    XUniformFloat* pValue = XsoglNewCtr<XUniformFloat>();
    EXPECT_EQ(pContext->SetFallbackUniform(pValue), S_OK);
    // With a fallback uniform set, a name nobody registered gives a proxy with a fixed name of its
    // own instead of null.
    XUniformProxy* pFallback = pContext->FindUniformProxy("sun");
    ASSERT_NE(pFallback, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pFallback->m_strProxyName), "FallbackProxy");
    XUniformProxy* pSun = XsoglNewCtr<XUniformProxy>();
    pSun->m_strProxyName = "sun";
    {
        AssertCatcher asserts;
        EXPECT_EQ(pContext->AddUniformProxy(pSun), E_INVALIDARG); // no uniform
        EXPECT_EQ(pContext->AddUniformProxy(nullptr), E_INVALIDARG);
        EXPECT_EQ(pContext->AddRenderSurface(nullptr), E_INVALIDARG);
        // Each of the three refused calls raises exactly one assertion.
        EXPECT_EQ(asserts.Count(), 3u);
    }
    // The same proxy is accepted once it has a uniform, and then it is found ahead of the
    // fallback.
    pSun->m_pUniform.Set(pValue);
    EXPECT_EQ(pContext->AddUniformProxy(pSun), S_OK);
    EXPECT_EQ(pContext->FindUniformProxy("sun"), pSun);
    pContext->ClearUniformProxies();
    // Clearing takes the fallback away too, since otherwise the look-up would still return its
    // proxy.
    EXPECT_EQ(pContext->FindUniformProxy("sun"), nullptr);
    pSun->Release();
    pValue->Release();

    // The vendor strings are matched by their beginning or whole name; an unknown, empty or null
    // string gives 0.
    const std::pair<const char*, uint32_t> aVendors[] = {
        {"ATI Technologies", 2}, {"NVIDIA Corporation", 1}, {"Intel", 3}, {"Mesa", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& v : aVendors)
        EXPECT_EQ(XOglContext::VendorOf(v.first), v.second) << (v.first ? v.first : "null");
    pContext->Release();
}

TEST(XOglContext, TextureOverlayDrawsTheHandlesInItsRange)
{
    XsoglRegister();
    XGlRecorder::Install();
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    std::vector<XTextureMap*> textures;
    // The handles are out of order and 70005 appears on two textures. None of them is passed to
    // the context, so the overlay has to find the live texture maps by itself.
    for (uint32_t uHandle : {70009u, 70003u, 70005u, 70005u})
    {
        XTextureMap* p = XsoglNewCtr<XTextureMap>();
        p->m_uApiHandle = uHandle;
        textures.push_back(p);
    }
    XGlRecorder::SetLogging(true);
    // Off by default: nothing drawn, no state touched.
    EXPECT_EQ(pContext->DrawTextureOverlay(), S_OK);
    EXPECT_EQ(XGlRecorder::TotalCalls(), 0u);

    pContext->SetTextureOverlay(70003, 70005, 64);
    EXPECT_EQ(pContext->DrawTextureOverlay(), S_OK);
    std::vector<int64_t> bound;
    for (const XGlCall& call : XGlRecorder::Log())
        if (call.uFunction == kGl_BindTexture)
            bound.push_back(call.anArgs[1]);
    // Both ends of the range are included and 70009 lies outside it. The handles are sorted and
    // the doubled one is drawn once.
    EXPECT_EQ(bound, (std::vector<int64_t>{70003, 70005})); // in order, each once
    // Two quads of four corners each.
    EXPECT_EQ(XGlRecorder::Calls(kGl_Vertex3f), 8u);
    // Each push has its pop, so the overlay leaves the attribute and matrix stacks as deep as it
    // found them.
    EXPECT_EQ(XGlRecorder::Calls(kGl_PushAttrib), XGlRecorder::Calls(kGl_PopAttrib));
    EXPECT_EQ(XGlRecorder::Calls(kGl_PushMatrix), XGlRecorder::Calls(kGl_PopMatrix));
    for (XTextureMap* p : textures)
        p->Release();
    pContext->Release();
    XGlLoad(nullptr);
}

TEST(XOglContext, InvalidationsMarkEveryLiveContainer)
{
    XsoglRegister();
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    XPsProxyTexture* pProxyTexture = XsoglNewCtr<XPsProxyTexture>();
    XUniformProxy* pProxy = XsoglNewCtr<XUniformProxy>();
    XPsVertProg* pVert = XsoglNewCtr<XPsVertProg>();
    XPsFragProg* pFrag = XsoglNewCtr<XPsFragProg>();
    XPsShape* pShape = XsoglNewCtr<XPsShape>();
    // Cleared first, so that a changed mark found later comes from the invalidation under test.
    for (XContainer* p : std::initializer_list<XContainer*>{pProxyTexture, pProxy, pVert, pFrag})
        p->ClearChanged();
    pShape->m_bGeometryParameterHandlesValid = true;
    pShape->m_bTextureParameterHandlesValid = true;
    // Cached parameter handles of the shape's shader and of a geometry batch.
    XPsShaderInstance* pShader = XsoglNewCtr<XPsShaderInstance>();
    XUniformInstance* pShaderUniform = XsoglNewCtr<XUniformInstance>();
    // The handles 7 here and 9 below only have to differ from zero, so that a zero afterwards
    // shows the cached value was dropped.
    pShaderUniform->m_uParameterHandle = 7;
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pShaderUniform);
    pShape->m_pShader.Set(pShader);
    // The batch is not attached to the shape. Its uniform can be reset only if the context goes
    // through the live batches as well as the shapes.
    XPsGeoBatch* pBatch = XsoglNewCtr<XPsGeoBatch>();
    XUniformInstance* pBatchUniform = XsoglNewCtr<XUniformInstance>();
    pBatchUniform->m_uParameterHandle = 9;
    QorMFAppendRef(pBatch, &XPsGeoBatch::m_Uniforms, pBatchUniform);

    pContext->InvalidateProxyTextures();
    EXPECT_TRUE(pProxyTexture->IsChanged());
    // The uniform proxy is still clean, so invalidating proxy textures does not spread to other
    // classes.
    EXPECT_FALSE(pProxy->IsChanged());
    pContext->InvalidateUniformProxies();
    EXPECT_TRUE(pProxy->IsChanged());
    pContext->InvalidatePrograms();
    EXPECT_TRUE(pVert->IsChanged());
    EXPECT_TRUE(pFrag->IsChanged());
    pContext->ResetShapeBindings();
    EXPECT_FALSE(pShape->m_bGeometryParameterHandlesValid);
    EXPECT_FALSE(pShape->m_bTextureParameterHandlesValid);
    EXPECT_EQ(pShaderUniform->m_uParameterHandle, 0u);
    EXPECT_EQ(pBatchUniform->m_uParameterHandle, 0u);
    for (XContainer* p : std::initializer_list<XContainer*>{pProxyTexture, pProxy, pVert, pFrag, pShape, pShader,
                                                            pShaderUniform, pBatch, pBatchUniform})
        p->Release();
    pContext->Release();
}

TEST(XOglDrawAction, DrawsGeometryAndItsDisplayListOnRealGl)
{
    LiveContext live(32, 32);
    ASSERT_EQ(live.hrContext, S_OK);
    XActionClass::InitialiseActionSystem();
    XOglContext& c = *live.pContext;
    c.SetViewport(0, 0, 32, 32);
    XMatrix4f identity;
    identity.SetIdentity();
    c.SetProjectionMatrix(identity);
    c.SetModelViewMatrix(identity);
    g_Gl.Disable(GL_DEPTH_TEST);

    // One triangle over the whole viewport in a constant magenta.
    XTriangleSet* pSet = XsoglNewCtr<XTriangleSet>();
    XCoord3fSet* pCoords = XsoglNewCtr<XCoord3fSet>();
    // The long side runs along x + y = 2 and just touches the corner (1, 1), so this one triangle
    // covers the whole square from -1 to 1 that identity matrices map to the viewport.
    const XCoord3f aCorners[] = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
    std::copy(std::begin(aCorners), std::end(aCorners),
              QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 3));
    XConstColorSet* pColour = XsoglNewCtr<XConstColorSet>();
    pColour->m_Color = XColor4f{1, 0, 1, 1};
    pSet->m_pCoordSet.Set(pCoords);
    pSet->m_pColorSet.Set(pColour);
    pSet->m_uPrimitiveCount = 1;

    auto* pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
    auto* pCompile = XsoglMake<XOglCompileAction>(CLSID_XOglCompileAction);
    // The compile action records by drawing through this action, so it must be set before Apply is
    // called on it.
    pCompile->SetDrawAction(pDraw);

    const float afBlack[4] = {0, 0, 0, 1};
    c.SetClearColour(afBlack);
    auto Centre = [] {
        std::vector<uint8_t> pixel(4);
        g_Gl.ReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    };
    const std::vector<uint8_t> magenta = {255, 0, 255, 255};
    c.Clear(3);
    ASSERT_EQ(pDraw->Apply(pSet), S_OK);
    EXPECT_EQ(Centre(), magenta);

    // Recorded into a display list once, then drawn through it.
    ASSERT_EQ(pCompile->Apply(pSet), S_OK);
    ASSERT_NE(pSet->m_uDisplayList, 0u);
    c.Clear(3);
    // Recording must not draw, and the clear has removed the earlier triangle. The magenta read
    // next can therefore come only from the draw that follows.
    EXPECT_EQ(Centre()[0], 0);
    ASSERT_EQ(pDraw->Apply(pSet), S_OK);
    EXPECT_EQ(Centre(), magenta);
    EXPECT_EQ(pDraw->GetTriangleCount(), 0u); // the list draws, the counters stay
    EXPECT_EQ(g_Gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));

    pCompile->Release();
    pDraw->Release();
    // Released while the live context still exists, because deleting the display list needs GL.
    pSet->Release(); // its display list goes with it
    pCoords->Release();
    pColour->Release();
}

namespace
{
// Two identical draws of one indexed, textured, coloured triangle through
// the draw action on real GL, each between glFinish markers so a trace can
// tell them apart.
void DrawTwiceBetweenMarkers()
{
    LiveContext live(16, 16);
    ASSERT_EQ(live.hrContext, S_OK);
    XActionClass::InitialiseActionSystem();
    XIndexedTriangleSet* pSet = XsoglNewCtr<XIndexedTriangleSet>();
    XCoord3fSet* pCoords = XsoglNewCtr<XCoord3fSet>();
    XColor4ubSet* pColours = XsoglNewCtr<XColor4ubSet>();
    XIndexSet* pIndex = XsoglNewCtr<XIndexSet>();
    QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 3);
    QorMFGetWritableData<XColor4ub>(pColours, &XColor4ubSet::m_Elements, nullptr, 3);
    uint16_t* pIndices = QorMFGetWritableData<uint16_t>(pIndex, &XIndexSet::m_Index, nullptr, 3);
    pIndices[0] = 0, pIndices[1] = 1, pIndices[2] = 2;
    pSet->m_pCoordSet.Set(pCoords);
    pSet->m_pColorSet.Set(pColours);
    pSet->m_pIndexSet.Set(pIndex);
    pSet->m_uPrimitiveCount = 1;
    auto* pDraw = XsoglMake<XOglDrawAction>(CLSID_XOglDrawAction);
    for (int i = 0; i < 2; ++i)
    {
        // A marker precedes each draw and one more follows the last, so the trace has three
        // markers and the second draw lies between the second and the third.
        g_Gl.Finish();
        pDraw->Apply(pSet);
    }
    g_Gl.Finish();
    pDraw->Release();
    for (XContainer* p : std::initializer_list<XContainer*>{pSet, pCoords, pColours, pIndex})
        p->Release();
}

} // namespace

// The same as the recording table shows, under apitrace: the second of two
// identical draws makes no enable, disable or unit-selection call.
TEST(XOglDrawAction, TheSecondIdenticalDrawMakesNoStateCallsUnderApitrace)
{
    // Set only in the traced child, which runs this same test: it draws and returns here, so it
    // does not start another trace.
    if (std::getenv("QOR_APITRACE_CHILD"))
    {
        DrawTwiceBetweenMarkers();
        return;
    }
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a traced program cannot preload the tracer ahead of the sanitizer";
#else
    if (std::system("command -v apitrace >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "apitrace is not installed";
    }
    // A writable array is needed, since mkdtemp replaces the X characters in place with the name
    // it has chosen.
    char szTemplate[] = "/tmp/qor_apitrace_XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    const std::string strTrace = std::string(szTemplate) + "/draws.trace";
    // The path under /proc leads to the running test program whatever its name or folder, and the
    // filter limits the child to this one test. system waits for the child, so the parent's
    // process entry exists for the whole run.
    const std::string strRun = "QOR_APITRACE_CHILD=1 apitrace trace -a egl -o " + strTrace +
                               " /proc/" + std::to_string(getpid()) +
                               "/exe --gtest_filter=XOglDrawAction.TheSecondIdenticalDrawMakesNoStateCallsUnderApitrace"
                               " >/dev/null 2>&1";
    ASSERT_EQ(std::system(strRun.c_str()), 0);
    const std::string strDump = XsoglCommandOutput("apitrace dump --color=never " + strTrace + " 2>/dev/null");
    // The dump is already held in memory. The trace goes first because rmdir removes only an empty
    // directory.
    std::remove(strTrace.c_str());
    rmdir(szTemplate);

    // The calls between the markers, by name.
    std::vector<std::vector<std::string>> draws;
    std::istringstream lines(strDump);
    for (std::string strLine; std::getline(lines, strLine);)
    {
        const size_t uName = strLine.find(' ');
        if (uName == std::string::npos)
            continue;
        // Takes the name between the first space and the bracket. In "57 glFinish()" the space is
        // at 2 and the bracket at 11, which gives the 8 characters of glFinish from position 3.
        const std::string strCall = strLine.substr(uName + 1, strLine.find('(') - uName - 1);
        // Each marker opens a new list. Calls before the first marker are dropped, as are calls
        // whose names do not start with gl, such as those of EGL.
        if (strCall == "glFinish")
            draws.emplace_back();
        else if (!draws.empty() && strCall.rfind("gl", 0) == 0)
            draws.back().push_back(strCall);
    }
    // One list per marker: the first draw, the second draw, and whatever comes after the last
    // marker, such as the clean-up.
    ASSERT_EQ(draws.size(), 3u) << strDump.substr(0, 2000);
    auto Has = [](const std::vector<std::string>& calls, const std::string& strName) {
        return std::count(calls.begin(), calls.end(), strName);
    };
    // The first draw has to enable its arrays. This shows that the trace does catch state calls,
    // so that finding none in the second draw means something.
    EXPECT_GT(Has(draws[0], "glEnableClientState"), 0);
    EXPECT_EQ(Has(draws[1], "glDrawElements"), 1);
    for (const char* pszState : {"glEnable", "glDisable", "glEnableClientState", "glDisableClientState",
                                 "glActiveTexture", "glActiveTextureARB", "glClientActiveTexture",
                                 "glClientActiveTextureARB"})
        EXPECT_EQ(Has(draws[1], pszState), 0) << pszState;
#endif
}
