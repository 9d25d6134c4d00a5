// The debug-text overlay: the font it builds from an image (glyph grid of a
// non-square image, render states, the shape that carries it), the layout
// of the buffered text into lines, the buffer emptied by drawing, an
// overlay whose font image cannot be loaded, and the overlay drawn over a
// frame of the render manager on real GL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorhelp/IXResourceManager.h"
#include "xbase/QorObject.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XTextStream.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrender/XRenderDebugText.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglWindow.h"

namespace
{
// Answers one image under one name; any other name fails as a missing
// file would.
class FakeResourceManager : public QorObject<IXResourceManager, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(FakeResourceManager)
    QOR_BEGIN_INTERFACE_MAP(FakeResourceManager)
        QOR_INTERFACE_ENTRY(IXResourceManager)
    QOR_END_INTERFACE_MAP()

public:
    ~FakeResourceManager() override
    {
        if (m_pImage)
            m_pImage->Release();
    }
    QorClass* GetClass() override { return nullptr; }
    HRESULT SetRequestHandler(IXResourceRequestHandler*) override { return S_OK; }
    HRESULT AddImage(const char*, XImage*) override { return E_NOTIMPL; }
    HRESULT AddGraphSet(const char*, IXSerializable*) override { return E_NOTIMPL; }
    HRESULT GetImage(const char* pszName, XImage** ppImage) override
    {
        m_Requests.emplace_back(pszName);
        *ppImage = nullptr;
        if (!m_pImage || m_strName != pszName)
            return E_FAIL;
        m_pImage->AddRef();
        *ppImage = m_pImage;
        return S_OK;
    }
    HRESULT GetGraphSet(const char*, IXSerializable** pp) override
    {
        *pp = nullptr;
        return E_FAIL;
    }
    HRESULT GetResource(const char*, IXSerializable** pp) override
    {
        *pp = nullptr;
        return E_FAIL;
    }
    XAttribute* ShareAttribute(XAttribute* pAttribute) override
    {
        pAttribute->AddRef();
        return pAttribute;
    }
    HRESULT Purge(bool) override { return S_OK; }

    std::string m_strName;
    XImage* m_pImage = nullptr; // one reference
    std::vector<std::string> m_Requests;
};

// Stands in for the draw action: keeps what the screen text held when the
// overlay was drawn.
class RecordingAction : public QorObject<IXAction, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(RecordingAction)
    QOR_BEGIN_INTERFACE_MAP(RecordingAction)
        QOR_INTERFACE_ENTRY(IXAction)
    QOR_END_INTERFACE_MAP()

public:
    QorClass* GetClass() override { return nullptr; }
    HRESULT Apply(XContainer* pRoot) override
    {
        m_Roots.push_back(pRoot);
        if (auto* pShape = QorDynamicCast<XShape>(pRoot))
            if (auto* pText = QorDynamicCast<XScreenText>(pShape->m_pGeometry.Get()))
                m_nStrings.push_back(pText->m_Text.GetCount());
        return S_OK;
    }
    HRESULT Begin(XContainer*) override { return S_OK; }
    HRESULT End(XContainer*) override { return S_OK; }
    HRESULT SetFlag(uint32_t, bool) override { return S_OK; }
    bool GetFlag(uint32_t) override { return false; }
    IXActionDispatchTable* GetDispatchTable() override { return nullptr; }

    std::vector<XContainer*> m_Roots;
    std::vector<uint32_t> m_nStrings;
};

// An RGBA image whose texels are transparent except the first.
XImage* FontImage(uint16_t w, uint16_t h)
{
    XImage* pImage = QorCreateHeld<XImage>();
    pImage->m_eFormat = kImageFormat_A8R8G8B8;
    pImage->m_uWidth = w;
    pImage->m_uHeight = h;
    const uint32_t nBytes = uint32_t{w} * h * 4;
    *QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr, 1) = 0;
    *QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Strides, nullptr, 1) = uint32_t{w} * 4;
    uint8_t* pData = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, nBytes);
    std::fill(pData, pData + nBytes, 0);
    pData[0] = pData[1] = pData[2] = pData[3] = 255;
    return pImage;
}

class DebugTextFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pManager = new FakeResourceManager;
        m_pManager->AddRef();
    }
    void TearDown() override { m_pManager->Release(); }

    // Gives the manager an image of the size under "font.tga".
    void Serve(uint16_t w, uint16_t h)
    {
        m_pManager->m_strName = "font.tga";
        m_pManager->m_pImage = FontImage(w, h);
    }

    static std::vector<std::string> Strings(XScreenText* pText)
    {
        std::vector<std::string> v;
        for (uint32_t i = 0; i < pText->m_Text.GetCount(); ++i)
            v.emplace_back(static_cast<const char*>(pText->m_Text.Elements<XString>()[i]));
        return v;
    }

    FakeResourceManager* m_pManager = nullptr;
};

template <class T>
T* FindAttribute(XSimpleShader* pShader)
{
    for (uint32_t i = 0; i < pShader->m_Attributes.GetCount(); ++i)
        if (T* p = QorDynamicCast<T>(pShader->m_Attributes.Elements<XContainer*>()[i]))
            return p;
    return nullptr;
}
} // namespace

// A 70 x 40 image holds 4 x 2 whole cells (the rest of its pixels are no
// glyph): cells run left to right from the top row, whose v starts at
// 1 - 16/40, and each is 16/70 wide and 16/40 high.
TEST_F(DebugTextFixture, TheFontHasOneGlyphPerWholeCellFromTheTopRowOfANonSquareImage)
{
    Serve(70, 40);
    XRenderDebugText overlay;
    ASSERT_NE(overlay.Create("font.tga", m_pManager), nullptr);
    EXPECT_EQ(m_pManager->m_Requests, std::vector<std::string>{"font.tga"});
    XShape* pShape = overlay.GetScene();
    ASSERT_NE(pShape, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pShape->m_strName), "Debug Text");
    ASSERT_NE(overlay.GetScreenText(), nullptr);
    // The transparency update leaves the font itself on the shape (a
    // variant would be a plain shader without glyphs).
    auto* pFont = QorDynamicCast<XTexFont>(pShape->m_pShader.Get());
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(overlay.GetScreenText()->m_pFont.Get(), pFont);

    ASSERT_EQ(pFont->m_CharCoords.GetCount(), 8u);
    ASSERT_EQ(pFont->m_CharSizes.GetCount(), 8u);
    const float du = 16.0f / 70.0f, dv = 16.0f / 40.0f;
    for (uint32_t i = 0; i < 8; ++i)
    {
        const XCoord2f c = pFont->m_CharCoords.Elements<XCoord2f>()[i];
        const XVector2f s = pFont->m_CharSizes.Elements<XVector2f>()[i];
        EXPECT_FLOAT_EQ(c.x, float(i % 4) * du) << "glyph " << i;
        EXPECT_FLOAT_EQ(c.y, 1.0f - float(i / 4 + 1) * dv) << "glyph " << i;
        EXPECT_FLOAT_EQ(s.x, du) << "glyph " << i;
        EXPECT_FLOAT_EQ(s.y, dv) << "glyph " << i;
    }

    // The texture and the render states.
    ASSERT_EQ(pFont->m_TextureStages.GetCount(), 1u);
    auto* pMap = QorDynamicCast<XTextureMap>(pFont->m_TextureStages.Elements<XContainer*>()[0]);
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(pMap->m_pTexture.Get(), m_pManager->m_pImage);
    auto* pDepth = FindAttribute<XDepthTest>(pFont);
    auto* pLighting = FindAttribute<XLightingEnable>(pFont);
    auto* pAlpha = FindAttribute<XAlphaTest>(pFont);
    auto* pBlend = FindAttribute<XBlendModeGL>(pFont);
    auto* pCull = FindAttribute<XCullFace>(pFont);
    ASSERT_TRUE(pDepth && pLighting && pAlpha && pBlend && pCull);
    EXPECT_TRUE(pDepth->m_bEnable);
    EXPECT_FALSE(pLighting->m_bEnable);
    EXPECT_TRUE(pAlpha->m_bEnable);
    EXPECT_EQ(pAlpha->m_eCompareFunction, uint32_t{kCompareFunctionGreater});
    EXPECT_FLOAT_EQ(pAlpha->m_fRefValue, 0.05f);
    EXPECT_EQ(pBlend->m_eSourceFactor, uint32_t{kBlendFactorSrcAlpha});
    EXPECT_EQ(pBlend->m_eDestFactor, uint32_t{kBlendFactorOneMinusSrcAlpha});
    EXPECT_EQ(pCull->m_eCullMode, uint32_t{kCullModeOff});

    // Images narrower or lower than a cell have no glyphs.
    XTexFont* pEmpty = QorCreateHeld<XTexFont>();
    XRenderDebugText::SetGlyphGrid(pEmpty, 15, 300);
    EXPECT_EQ(pEmpty->m_CharCoords.GetCount(), 0u);
    EXPECT_EQ(pEmpty->m_CharSizes.GetCount(), 0u);
    pEmpty->Release();
}

// One string per line with text, each line 12 pixels below the last; an
// empty line only moves down, and the text need not end with a line feed.
TEST_F(DebugTextFixture, LinesEndAtLineFeedsOrTheEndAndEmptyLinesOnlyMoveDown)
{
    Serve(256, 256);
    XRenderDebugText overlay;
    XTextStream* pStream = overlay.Create("font.tga", m_pManager);
    ASSERT_NE(pStream, nullptr);
    XScreenText* pText = overlay.GetScreenText();
    ASSERT_NE(pText, nullptr);
    const struct
    {
        const char* pszText;
        std::vector<std::string> lines;
        std::vector<float> ys;
    } cases[] = {
        {"a\n\nb", {"a", "b"}, {0, 24}},
        {"\nfps 60\n", {"fps 60"}, {12}},
        {"one\ntwo\n\n\nthree", {"one", "two", "three"}, {0, 12, 48}},
        {"", {}, {}},
    };
    for (const auto& c : cases)
    {
        overlay.ClearText();
        *pStream << c.pszText;
        overlay.Layout();
        EXPECT_EQ(Strings(pText), c.lines) << c.pszText;
        ASSERT_EQ(pText->m_Position.GetCount(), c.ys.size()) << c.pszText;
        ASSERT_EQ(pText->m_FontSize.GetCount(), c.ys.size()) << c.pszText;
        ASSERT_EQ(pText->m_Color.GetCount(), c.ys.size()) << c.pszText;
        for (size_t i = 0; i < c.ys.size(); ++i)
        {
            EXPECT_FLOAT_EQ(pText->m_Position.Elements<XCoord2f>()[i].x, 0.0f);
            EXPECT_FLOAT_EQ(pText->m_Position.Elements<XCoord2f>()[i].y, c.ys[i]) << c.pszText << " line " << i;
            EXPECT_EQ(pText->m_FontSize.Elements<uint16_t>()[i], 12u);
            const XColor4f colour = pText->m_Color.Elements<XColor4f>()[i];
            EXPECT_EQ((std::vector<float>{colour.r, colour.g, colour.b, colour.a}),
                      (std::vector<float>{1.0f, 0.0f, 0.5f, 0.5f}));
        }
    }
}

// Drawing hands the laid-out scene to the draw action and empties the
// buffer: the next frame shows only what was written since. A disabled
// overlay draws nothing and still forgets its text.
TEST_F(DebugTextFixture, DrawingEmptiesTheText)
{
    Serve(32, 32);
    XRenderDebugText overlay;
    XTextStream* pStream = overlay.Create("font.tga", m_pManager);
    ASSERT_NE(pStream, nullptr);
    EXPECT_TRUE(overlay.IsEnabled());
    auto* pAction = new RecordingAction;
    pAction->AddRef();

    *pStream << "x " << 42 << "\ny";
    EXPECT_EQ(overlay.GetTextSize(), 6u);
    EXPECT_EQ(overlay.Draw(pAction), S_OK);
    EXPECT_EQ(overlay.GetTextSize(), 0u);
    *pStream << "z";
    EXPECT_EQ(overlay.Draw(pAction), S_OK);
    EXPECT_EQ(pAction->m_Roots, (std::vector<XContainer*>{overlay.GetScene(), overlay.GetScene()}));
    EXPECT_EQ(pAction->m_nStrings, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(Strings(overlay.GetScreenText()), std::vector<std::string>{"z"});

    overlay.Enable(false);
    *pStream << "hidden";
    EXPECT_EQ(overlay.Draw(pAction), S_OK);
    EXPECT_EQ(pAction->m_Roots.size(), 2u);
    EXPECT_EQ(overlay.GetTextSize(), 0u);
    pAction->Release();
}

// A font image that cannot be had leaves the overlay without a scene; the
// stream still takes text, drawing touches no action and empties it.
TEST_F(DebugTextFixture, AnImageThatCannotBeLoadedLeavesNoScene)
{
    auto* pAction = new RecordingAction;
    pAction->AddRef();
    for (IXResourceManager* pManager : {static_cast<IXResourceManager*>(m_pManager), static_cast<IXResourceManager*>(nullptr)})
    {
        XRenderDebugText overlay;
        XTextStream* pStream = overlay.Create("missing.tga", pManager);
        ASSERT_NE(pStream, nullptr);
        EXPECT_EQ(overlay.GetScene(), nullptr);
        EXPECT_EQ(overlay.GetScreenText(), nullptr);
        *pStream << "text";
        EXPECT_EQ(overlay.GetTextSize(), 4u);
        overlay.Layout();
        EXPECT_EQ(overlay.Draw(pAction), S_OK);
        EXPECT_EQ(overlay.GetTextSize(), 0u);
    }
    EXPECT_TRUE(pAction->m_Roots.empty());
    EXPECT_EQ(m_pManager->m_Requests, std::vector<std::string>{"missing.tga"});
    pAction->Release();
}

namespace
{
// A render manager with a 64 x 48 window whose one pass clears it blue.
class DebugTextFrameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
        IXRenderManager* pInterface = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pInterface);
        m_pManager = static_cast<XOpenGLRenderManager*>(pInterface);
        ASSERT_NE(m_pManager, nullptr);
        XDisplaySettings settings;
        settings.uWidth = 64;
        settings.uHeight = 48;
        ASSERT_EQ(m_pManager->SetDisplaySettings(settings), S_OK);
        ASSERT_EQ(m_pManager->Initialise(), S_OK);
        m_pScript = new SceneScript(64, 48);
        m_pScript->AddRef();
        ASSERT_EQ(m_pScript->Parse("Define Pass 'P' Using Canvas None Clear Colour (0, 0, 255, 255) Clear Depth { }"),
                  S_OK);
        m_pManager->SetSceneScript(m_pScript);
    }
    void TearDown() override
    {
        if (IXResourceManager* pCache = QorGetResourceManager())
            pCache->Purge(true);
        if (m_pScript)
            m_pScript->Release();
        if (m_pManager)
        {
            m_pManager->SetSceneScript(nullptr);
            m_pManager->Shutdown();
            m_pManager->Release();
        }
        QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    }

    // The shown pixel, counted from the window's top left, as r, g, b.
    std::vector<int> Pixel(int x, int y)
    {
        XImage* pImage = QorCreateHeld<XImage>();
        std::vector<int> rgb;
        if (m_pManager->GetOglWindow()->ReadPixels(x, 47 - y, 1, 1, pImage, 0, 0) >= 0 &&
            pImage->m_Data.GetCount() >= 3)
            rgb.assign(pImage->m_Data.Elements<uint8_t>(), pImage->m_Data.Elements<uint8_t>() + 3);
        pImage->Release();
        return rgb;
    }

    XOpenGLRenderManager* m_pManager = nullptr;
    SceneScript* m_pScript = nullptr;
};
} // namespace

// Glyph 1 is the opaque white top-right cell of the font image, glyph 3 the
// transparent bottom-right one: the frame shows glyph 1 at line-height size
// in the overlay's colour, half blended over the picture, glyph 3 not at
// all (alpha test), an empty line as a gap. The next frame shows nothing
// more, and text written while the overlay is off never shows.
TEST_F(DebugTextFrameFixture, TheOverlayShowsOverOneFrameAndNotWhileSwitchedOff)
{
    // Texture rows run up from the bottom: the image's top row of cells is
    // the upper half of the data.
    XImage* pFont = FontImage(32, 32);
    uint8_t* pData = QorMFGetWritableData<uint8_t>(pFont, &XImage::m_Data, nullptr, 32 * 32 * 4);
    std::fill(pData, pData + 4, 0); // glyph 2's corner, made transparent again
    for (int y = 16; y < 32; ++y)
        std::fill(pData + (y * 32 + 16) * 4, pData + (y * 32 + 32) * 4, 255);
    IXResourceManager* pCache = QorGetResourceManager();
    ASSERT_NE(pCache, nullptr);
    ASSERT_EQ(pCache->AddImage("DebugFont.tga", pFont), S_OK);
    pFont->Release();

    XTextStream* pStream = m_pManager->CreateDebugText("DebugFont.tga");
    ASSERT_NE(pStream, nullptr);
    ASSERT_NE(m_pManager->GetDebugText()->GetScene(), nullptr);
    *pStream << "\x01\x03\x01\n\n\x01";
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    const std::vector<int> blue{0, 0, 255};
    const struct
    {
        int x, y;
        bool bGlyph;
    } samples[] = {{6, 6, true},   {18, 6, false}, {30, 6, true},  {40, 6, false},
                   {6, 18, false}, {6, 30, true},  {18, 30, false}, {6, 42, false}};
    for (const auto& s : samples)
    {
        const std::vector<int> rgb = Pixel(s.x, s.y);
        ASSERT_EQ(rgb.size(), 3u);
        if (!s.bGlyph)
        {
            EXPECT_EQ(rgb, blue) << s.x << ", " << s.y;
            continue;
        }
        // (1, 0, 0.5) at alpha 0.5 over blue.
        EXPECT_NEAR(rgb[0], 128, 2) << s.x << ", " << s.y;
        EXPECT_NEAR(rgb[1], 0, 2) << s.x << ", " << s.y;
        EXPECT_NEAR(rgb[2], 191, 2) << s.x << ", " << s.y;
    }

    // Drawn once: the next frame is the bare picture.
    EXPECT_EQ(m_pManager->GetDebugText()->GetTextSize(), 0u);
    m_pManager->Render(16);
    EXPECT_EQ(Pixel(6, 6), blue);

    // Switched off, the text goes with the frame and does not come back.
    m_pManager->EnableDebugText(false);
    *pStream << "\x01";
    m_pManager->Render(16);
    EXPECT_EQ(Pixel(6, 6), blue);
    EXPECT_EQ(m_pManager->GetDebugText()->GetTextSize(), 0u);
    m_pManager->EnableDebugText(true);
    m_pManager->Render(16);
    EXPECT_EQ(Pixel(6, 6), blue);
}
