#include "grubs/Gui/GuiTextEditGraphics.h"

#include <string>

#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "xbase/XDebug.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextInstance.h"

namespace Gui
{
namespace
{
// The caret's half extent in its own units, which the field scales to
// 0.6 of the text's size: about a tenth of a letter's height wide, and
// from the letters' foot to their top.
constexpr XVector2f kCaretHalfExtent = {0.08f, 0.8f};

XColor4ub ToInstance(const Colour& c)
{
    return XColor4ub{c.r, c.g, c.b, c.a};
}

class TextEditInstances final : public TextEditGraphics
{
public:
    TextEditInstances(const char* pszLayer, XTextInstance* pText, XSpriteSetInstance* pCaret)
        : m_Layer(pszLayer ? pszLayer : ""), m_pText(pText), m_pCaret(pCaret)
    {
    }
    ~TextEditInstances() override
    {
        // The caret first: the text forgets it as its child.
        if (m_pCaret)
        {
            m_pText->DetachChild(m_pCaret);
            m_pCaret->Release();
        }
        m_pText->Release();
    }
    void SetText(const char* pszText) override { m_pText->SetText(pszText ? pszText : ""); }
    float GetTextWidth() override { return m_pText->GetTextWidth(); }
    float GetScaleX() override { return m_pText->GetScale()->x; }
    bool GetGlyphPlacement(uint32_t uIndex, float* pfX, float* pfWidth) override
    {
        float fY = 0.0f, fHeight = 0.0f;
        return XSUCCEEDED(m_pText->GetGlyphPlacement(uIndex, pfX, &fY, pfWidth, &fHeight));
    }
    void SetJustification(int32_t nAlign) override
    {
        const uint32_t uAlign = nAlign == 0 ? kTextAlign_Left : nAlign == 2 ? kTextAlign_Right : kTextAlign_HCentre;
        if (m_pText->GetAlignment() != uAlign)
            m_pText->SetAlignment(uAlign);
    }
    void SetBackLayer(bool bOn) override
    {
        if (m_pText->IsBackLayerEnabled() != bOn)
            m_pText->SetBackLayerEnabled(bOn);
    }
    void SetColour(const Colour& colour) override { m_pText->SetColour(ToInstance(colour)); }
    void SetBackColour(const Colour& colour) override { m_pText->SetBackLayerColour(ToInstance(colour)); }
    void SetTextOn(bool bOn) override { m_pText->SetVisible(bOn); }
    void PlaceText(int32_t, const Transform& world) override
    {
        XMatrix43f m;
        ScreenMatrix(GetScreenMode(), world, &m);
        m_pText->SetMatrix(m);
        // Laid out in drawing order: each field goes in front of what the
        // layout placed before it.
        m_pText->MoveToFront(m_Layer.c_str());
    }
    void SetCaretOn(bool bOn) override
    {
        if (m_pCaret)
            m_pCaret->SetVisible(bOn);
    }
    void SetCaretTranslation(float fX, float fY, float fZ) override
    {
        if (m_pCaret)
            m_pCaret->SetPosition(XVector3f{fX, fY, fZ}, false);
    }
    void PlaceCaret(int32_t, float fScaleX, float fScaleY) override
    {
        if (!m_pCaret)
            return;
        m_pCaret->SetScale(XVector3f{fScaleX, fScaleY, 0.0f}, false);
        m_pCaret->MoveToFront(m_Layer.c_str());
    }

private:
    std::string m_Layer;
    XTextInstance* m_pText;       // one reference
    XSpriteSetInstance* m_pCaret; // one reference, or null
};
} // namespace

void ScreenMatrix(const ScreenMode& mode, const Transform& world, XMatrix43f* pOut)
{
    // The mode maps l = M g + t (column vectors); the GUI transform maps
    // (x, y, z) to (m00 x + m01 y + tx, m10 x + m11 y + ty, z + depth).
    const float g[3][3] = {{world.m_Data[0][0], world.m_Data[0][1], 0.0f},
                           {world.m_Data[1][0], world.m_Data[1][1], 0.0f},
                           {0.0f, 0.0f, 1.0f}};
    const float t[3] = {world.m_Data[2][0], world.m_Data[2][1], world.m_fZ};
    float a[3][3], b[3];
    for (int r = 0; r < 3; ++r)
    {
        b[r] = mode.t[r];
        for (int c = 0; c < 3; ++c)
        {
            a[r][c] = 0.0f;
            for (int k = 0; k < 3; ++k)
                a[r][c] += mode.m[r][k] * g[k][c];
            b[r] += mode.m[r][c] * t[c];
        }
    }
    *pOut = XMatrix43f{a[0][0], a[1][0], a[2][0], a[0][1], a[1][1], a[2][1],
                       a[0][2], a[1][2], a[2][2], b[0],    b[1],    b[2]};
}

TextEditGraphics* CreateTextEditInstances(const char* pszLayer)
{
    QorPtr<XTextInstance> pText;
    const HRESULT hrText = ::GrmCreateInstance("Font", pText, pszLayer, false);
    if (!QOR_CHECK(XSUCCEEDED(hrText), "XSUCCEEDED(Result)") || !pText)
        return nullptr;
    QorPtr<XSpriteSetInstance> pCaret;
    const HRESULT hrCaret = ::GrmCreateInstance("TextCursor", pCaret, pszLayer, false);
    if (QOR_CHECK(XSUCCEEDED(hrCaret), "XSUCCEEDED(Result)") && pCaret)
    {
        pCaret->SetVisible(false);
        pCaret->SetSpriteCount(1);
        uint32_t uCount = 0;
        if (uint8_t* pFrames = pCaret->GetFrameNumbers(&uCount); pFrames && uCount > 0)
            pFrames[0] = 0;
        if (XColor4ub* pColours = pCaret->GetColours(&uCount); pColours && uCount > 0)
            pColours[0] = XColor4ub{255, 255, 255, 255};
        // A thin bar as tall as the letters: a sprite is a square of half
        // extent 1 unless told otherwise, and that square, scaled to the
        // text, hid the last letters typed.
        if (XVector2f* pSizes = pCaret->GetSizes(&uCount); pSizes && uCount > 0)
            pSizes[0] = kCaretHalfExtent;
        pText->AttachChild(pCaret.Get(), nullptr);
    }
    XTextInstance* pTextRef = pText.Get();
    pTextRef->AddRef();
    XSpriteSetInstance* pCaretRef = pCaret.Get();
    if (pCaretRef)
        pCaretRef->AddRef();
    return new TextEditInstances(pszLayer, pTextRef, pCaretRef);
}

TextEditGraphics* CreateTextEditInstancesInScreenLayer()
{
    return CreateTextEditInstances(GetScreenMode().pszLayer);
}
} // namespace Gui
