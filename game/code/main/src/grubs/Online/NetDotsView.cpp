// The waiting indicator drawn through the graphical resource manager: the
// text instance of "Font" and the sprite-set instance of "White", both in
// the popup layer.
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Online/NetDots.h"
#include "xbase/XDebug.h"
#include "xrm/XResourceInstance.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextInstance.h"

namespace NetDots
{
namespace
{
constexpr const char* kLayer = "PostProcess:Popup1";

// Splits 0xAARRGGBB into red, green, blue and alpha bytes: 0xFF8080FF gives 128, 128, 255, 255.
XColor4ub Colour(uint32_t uArgb)
{
    return XColor4ub{static_cast<uint8_t>(uArgb >> 16), static_cast<uint8_t>(uArgb >> 8), static_cast<uint8_t>(uArgb),
                     static_cast<uint8_t>(uArgb >> 24)};
}

// Holds the two instances and checks each for null before use, so the calls still work, drawing
// less or nothing, when one or both could not be made.
class GrmBackend final : public NetDotsBackend
{
public:
    bool Create() override
    {
        Release();
        HRESULT Result = GrmCreateInstance<XTextInstance>("Font", m_Text, kLayer, false);
        // A failed instance is reported but does not stop the work: the other one is still made,
        // and the result below is true only with both.
        const bool bText = QOR_CHECK(XSUCCEEDED(Result) && m_Text, "XSUCCEEDED(Result)");
        if (XTextInstance* pText = m_Text.Get())
        {
            pText->SetScale({kTextScale, kTextScale, 1.0f}, false);
            pText->SetVisible(false);
            pText->UpdateLayout();
            pText->SetPosition({kCentreX, 136.0f, 0.0f}, false);
        }
        Result = GrmCreateInstance<XSpriteSetInstance>("White", m_Dots, kLayer, false);
        const bool bDots = QOR_CHECK(XSUCCEEDED(Result) && m_Dots, "XSUCCEEDED(Result)");
        if (XSpriteSetInstance* pDots = m_Dots.Get())
        {
            pDots->SetVisible(false);
            pDots->SetFrameCount(1);
            uint32_t n = 0;
            // The one frame starts at 0, 0 and is 1 by 1 in size; the arrays are written only when
            // the instance hands them out with room for it.
            if (XCoord2f* pCoords = pDots->GetFrameCoords(&n); pCoords && n)
                pCoords[0] = {0.0f, 0.0f};
            if (XVector2f* pSizes = pDots->GetFrameSizes(&n); pSizes && n)
                pSizes[0] = {1.0f, 1.0f};
            // SetDot skips an index at or beyond an array's count, so the sprites have to be there
            // before the first layout.
            pDots->SetSpriteCount(kDots);
        }
        return bText && bDots;
    }
    void Release() override
    {
        m_Text = nullptr;
        m_Dots = nullptr;
    }
    std::string LookupText(const char* pszKey) override
    {
        const char* pszText = Gui::LookupText(pszKey);
        // A std::string must not be built from a null pointer, so a missing text becomes an empty
        // one.
        return pszText ? pszText : "";
    }
    void SetText(const std::string& utf8) override
    {
        if (XTextInstance* pText = m_Text.Get())
        {
            QOR_CHECK(XSUCCEEDED(pText->SetText(utf8.c_str())), "false");
            // The layout follows the text, as GetTextWidth is to give the laid-out width, from
            // which the spread of the dots is worked out.
            pText->UpdateLayout();
        }
    }
    float GetTextWidth() override { return m_Text ? m_Text->GetTextWidth() : 0.0f; }
    void SetVisible(bool bVisible) override
    {
        if (m_Text)
            m_Text->SetVisible(bVisible);
        if (m_Dots)
            m_Dots->SetVisible(bVisible);
    }
    void SetTextColours(uint32_t uFront, uint32_t uBack) override
    {
        if (XTextInstance* pText = m_Text.Get())
        {
            pText->SetColour(Colour(uFront));
            pText->SetBackLayerColour(Colour(uBack));
        }
    }
    void SetDot(uint32_t uIndex, float fX, float fY, uint32_t uColour) override
    {
        XSpriteSetInstance* pDots = m_Dots.Get();
        if (!pDots)
            return;
        // Each getter hands out its array and sets n to that array's count, so the index is
        // checked afresh before each write.
        uint32_t n = 0;
        if (XCoord3f* p = pDots->GetPositions(&n); p && uIndex < n)
            p[uIndex] = {fX, fY, 0.0f};
        if (XVector2f* p = pDots->GetSizes(&n); p && uIndex < n)
            p[uIndex] = {4.0f, 4.0f};
        if (uint8_t* p = pDots->GetEnables(&n); p && uIndex < n)
            p[uIndex] = 1;
        if (uint8_t* p = pDots->GetFrameNumbers(&n); p && uIndex < n)
            p[uIndex] = 0;
        if (XColor4ub* p = pDots->GetColours(&n); p && uIndex < n)
            p[uIndex] = Colour(uColour);
    }

private:
    QorPtr<XTextInstance> m_Text;
    QorPtr<XSpriteSetInstance> m_Dots;
};
} // namespace

NetDotsBackend& GetDefaultBackend()
{
    // Never destroyed: its instances must not outlive the resource manager
    // at exit (NetDots::Done releases them).
    static GrmBackend* s_pBackend = new GrmBackend;
    return *s_pBackend;
}
} // namespace NetDots
