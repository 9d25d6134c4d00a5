/*
 * Turns text written to a memory buffer into textured glyph quads on the screen, once a frame.
 * Create makes the stream that fills the buffer and a scene of one shape, whose font serves both
 * as the text's font and as the shape's shader. Draw then splits the buffered bytes into lines,
 * writes them into the screen text's parallel arrays, applies the caller's action to the scene and
 * empties the buffer. The stream works without a scene, so writers need not care whether the font
 * image loaded. If the buffer could not be made, the methods that use it check for null and do
 * nothing.
 */
#include "xrender/XRenderDebugText.h"

#include <initializer_list>
#include <vector>

#include "qorhelp/IXResourceManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XMemStorage.h"
#include "xbase/XTextStream.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Optimise.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Transparency.h"

namespace
{
// Applies a freshly made action of the class to the root and lets it go.
void RunAction(const GUID& clsid, XContainer* pRoot)
{
    IXUnknown* pUnknown = QorGetRezur()->CreateInstance(clsid);
    IXAction* pAction = nullptr;
    // Without an action of this class the root is left as it was; the caller is not told.
    if (pUnknown && pUnknown->QueryInterface(IID_IXAction, reinterpret_cast<void**>(&pAction)) >= 0 && pAction)
    {
        pAction->Apply(pRoot);
        pAction->Release();
    }
}

// Appends a new attribute of the class, set up by the caller's function.
template <class T, class F>
void AddAttribute(XTexFont* pFont, F&& setUp)
{
    T* pAttribute = QorCreateHeld<T>();
    if (!pAttribute)
        return;
    // The attribute gets its values before it joins the font's list. When it cannot be made, the
    // font goes without it and keeps that one default.
    setUp(*pAttribute);
    QorMFAppendRef(pFont, &XSimpleShader::m_Attributes, pAttribute);
    pAttribute->Release();
}

// The font of the image: its texture map, the overlay's render states and
// the glyph grid. One reference for the caller.
XTexFont* MakeFont(XImage* pImage)
{
    XTexFont* pFont = QorCreateHeld<XTexFont>();
    XTextureMap* pMap = QorCreateHeld<XTextureMap>();
    // Both objects are needed: if one is missing the other is released here, and Create ends up
    // without a scene.
    if (!pFont || !pMap)
    {
        if (pFont)
            pFont->Release();
        if (pMap)
            pMap->Release();
        return nullptr;
    }
    pMap->m_pTexture.Set(pImage);
    QorMFAppendRef(pFont, &XSimpleShader::m_TextureStages, pMap);
    pMap->Release();

    AddAttribute<XDepthTest>(pFont, [](XDepthTest& a) { a.m_bEnable = true; });
    AddAttribute<XLightingEnable>(pFont, [](XLightingEnable& a) { a.m_bEnable = false; });
    // Cells outside the glyphs are transparent: they are kept out of the
    // depth buffer as well as the picture.
    AddAttribute<XAlphaTest>(pFont, [](XAlphaTest& a) {
        // A fragment passes only with alpha above 0.05: 0.04 is dropped and writes no depth, 0.06
        // goes on to be blended.
        a.m_bEnable = true;
        a.m_eCompareFunction = kCompareFunctionGreater;
        a.m_fRefValue = 0.05f;
    });
    AddAttribute<XBlendModeGL>(pFont, [](XBlendModeGL& a) {
        a.m_eSourceFactor = kBlendFactorSrcAlpha;
        a.m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    });
    AddAttribute<XCullFace>(pFont, [](XCullFace& a) { a.m_eCullMode = kCullModeOff; });

    XRenderDebugText::SetGlyphGrid(pFont, pImage->m_uWidth, pImage->m_uHeight);
    return pFont;
}
} // namespace

XRenderDebugText::XRenderDebugText()
{
    m_pBuffer = XMemoryStream::CreateInstance();
    if (!m_pBuffer)
        return;
    m_pBuffer->AddRef();
    // Grows the buffer once and keeps it: emptying cuts the data only.
    m_pBuffer->SetSize(kReservedBytes);
    m_pBuffer->SetSize(0);
}

XRenderDebugText::~XRenderDebugText()
{
    // The stream was built on the buffer, so it goes before the buffer's reference does. The
    // pointer Create returned dies with the overlay.
    ReleaseScene();
    delete m_pTextStream;
    if (m_pBuffer)
        m_pBuffer->Release();
}

void XRenderDebugText::ReleaseScene()
{
    if (m_pScene)
        m_pScene->Release();
    m_pScene = nullptr;
}

XTextStream* XRenderDebugText::Create(const char* pszFontImage, IXResourceManager* pManager)
{
    if (!m_pBuffer)
        return nullptr;
    // The stream is made once, so a pointer handed out by an earlier call stays good when the
    // scene is rebuilt.
    if (!m_pTextStream)
        m_pTextStream = new XTextStream(m_pBuffer);
    m_bEnabled = true;
    // The old scene goes before the new image is asked for, so a failed second call leaves no
    // scene rather than the previous font.
    ReleaseScene();

    XImage* pImage = nullptr;
    if (!pManager || !pszFontImage || pManager->GetImage(pszFontImage, &pImage) < 0 || !pImage)
        return m_pTextStream;

    XTexFont* pFont = MakeFont(pImage);
    pImage->Release();
    XShape* pShape = QorCreateHeld<XShape>();
    XScreenText* pText = QorCreateHeld<XScreenText>();
    if (pFont && pShape && pText)
    {
        pShape->m_strName = XString(c_pszSceneName);
        pText->m_pFont.Set(pFont);
        pShape->m_pGeometry.Set(pText);
        pShape->m_pShader.Set(pFont);
        RunAction(CLSID_XUpdateTransparencyAction, pShape);
        RunAction(CLSID_XOptimizeAttributesAction, pShape);
        // The shape's creation reference passes to m_pScene. Clearing pShape makes the loop below
        // skip it; on a partial failure the loop releases whichever objects were made.
        m_pScene = pShape;
        pShape = nullptr;
    }
    for (XContainer* p : std::initializer_list<XContainer*>{pFont, pShape, pText})
        if (p)
            p->Release();
    return m_pTextStream;
}

XScreenText* XRenderDebugText::GetScreenText() const
{
    return m_pScene ? QorDynamicCast<XScreenText>(m_pScene->m_pGeometry.Get()) : nullptr;
}

uint32_t XRenderDebugText::GetTextSize() const
{
    XStreamStats stats{};
    return m_pBuffer && m_pBuffer->Stat(&stats) >= 0 ? stats.nSize : 0;
}

void XRenderDebugText::SetGlyphGrid(XTexFont* pFont, uint32_t uWidth, uint32_t uHeight)
{
    // Whole-number division drops partial cells: an image 250 pixels wide has 15 columns, and one
    // narrower than 16 has none.
    const uint32_t nColumns = uWidth / kGlyphCell;
    const uint32_t nRows = uHeight / kGlyphCell;
    const uint32_t nGlyphs = nColumns * nRows;
    XCoord2f* pCoords = QorMFGetWritableData<XCoord2f>(pFont, &XTexFont::m_CharCoords, nullptr, nGlyphs);
    XVector2f* pSizes = QorMFGetWritableData<XVector2f>(pFont, &XTexFont::m_CharSizes, nullptr, nGlyphs);
    pFont->SetChanged();
    // Leaving on zero glyphs also keeps the divisions by the image's size and by nColumns below
    // from meeting a zero.
    if (nGlyphs == 0 || !pCoords || !pSizes)
        return;
    const float du = static_cast<float>(kGlyphCell) / static_cast<float>(uWidth);
    const float dv = static_cast<float>(kGlyphCell) / static_cast<float>(uHeight);
    // Texture v runs up from the image's bottom row: the top row of cells
    // starts at 1 - dv.
    for (uint32_t i = 0; i < nGlyphs; ++i)
    {
        // For a 256 x 256 image du and dv are 0.0625. Glyph 65 is in row 4, column 1, so it starts
        // at u 0.0625 and v 1 - 5 * 0.0625 = 0.6875.
        const uint32_t nRow = i / nColumns, nColumn = i % nColumns;
        pCoords[i] = XCoord2f{static_cast<float>(nColumn) * du, 1.0f - static_cast<float>(nRow + 1) * dv};
        pSizes[i] = XVector2f{du, dv};
    }
}

void XRenderDebugText::Layout()
{
    XScreenText* pText = GetScreenText();
    if (!pText || !m_pBuffer)
        return;
    XStreamBuffer buffer{};
    const uint32_t nSize = GetTextSize();
    const char* pChars = nullptr;
    // pChars stays null unless the buffer really holds nSize bytes. The loop below then makes no
    // lines, and the screen text becomes empty.
    if (nSize && m_pBuffer->GetBuffer(&buffer) >= 0 && buffer.pBuffer && buffer.nCapacity >= nSize)
        pChars = static_cast<const char*>(buffer.pBuffer);

    // The strings first, so that the four arrays are sized once.
    struct Line
    {
        uint32_t nStart, nLength;
        float y;
    };
    std::vector<Line> lines;
    float y = m_fY;
    for (uint32_t nStart = 0; pChars && nStart < nSize;)
    {
        uint32_t nEnd = nStart;
        while (nEnd < nSize && pChars[nEnd] != '\n')
            ++nEnd;
        // With y at 0 and a line height of 12, "ab\n\ncd" gives "ab" at 0 and "cd" at 24; the
        // empty line between them takes no string but still moves y.
        if (nEnd > nStart)
            lines.push_back({nStart, nEnd - nStart, y});
        y += static_cast<float>(m_uLineHeight);
        // Steps over the line feed. After a last line without one this is nSize + 1, which ends
        // the loop as well.
        nStart = nEnd + 1;
    }

    const uint32_t n = static_cast<uint32_t>(lines.size());
    XString* pStrings = QorMFGetWritableData<XString>(pText, &XScreenText::m_Text, nullptr, n);
    XCoord2f* pPositions = QorMFGetWritableData<XCoord2f>(pText, &XScreenText::m_Position, nullptr, n);
    uint16_t* pSizes = QorMFGetWritableData<uint16_t>(pText, &XScreenText::m_FontSize, nullptr, n);
    XColor4f* pColours = QorMFGetWritableData<XColor4f>(pText, &XScreenText::m_Color, nullptr, n);
    pText->SetChanged();
    // With no lines the arrays have already been asked for at length 0 and the change marked, so
    // the last frame's text does not stay.
    if (n == 0 || !pStrings || !pPositions || !pSizes || !pColours)
        return;
    const XColor4f colour{m_afDrawRecord[0], m_afDrawRecord[1], m_afDrawRecord[2], m_afDrawRecord[3]};
    for (uint32_t i = 0; i < n; ++i)
    {
        pStrings[i] = XString(pChars + lines[i].nStart, lines[i].nLength);
        pPositions[i] = XCoord2f{m_fX, lines[i].y};
        // The line height is also the font size, so changing m_uLineHeight scales glyphs and
        // spacing together.
        pSizes[i] = static_cast<uint16_t>(m_uLineHeight);
        pColours[i] = colour;
    }
}

HRESULT XRenderDebugText::Draw(IXAction* pDrawAction)
{
    HRESULT hr = S_OK;
    if (m_bEnabled && m_pScene && pDrawAction)
    {
        Layout();
        hr = pDrawAction->Apply(m_pScene);
    }
    // Runs after the action has used the text, and also when nothing was drawn, so that text does
    // not pile up while the overlay is disabled.
    ClearText();
    return hr;
}

void XRenderDebugText::ClearText()
{
    if (!m_pBuffer)
        return;
    m_pBuffer->SetSize(0);
    // The position goes back to the start too, so the next write begins at byte 0 of the emptied
    // buffer.
    m_pBuffer->Seek(0, kSeekSet, nullptr);
}
