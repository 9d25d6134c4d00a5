// The credits roll: one language text in a small markup of lines ("/"
// ends one), headings (a line starting "#") and gaps (a line starting
// "^"), parsed once into lines at heights, and shown a window at a time as
// it scrolls up: only the lines inside the window are drawn, those at its
// edges squashed rather than cut.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"

// The fields a credits item's record adds after its base part.
struct FeCreditsRecord
{
    float fHeadingSize = 0.0f;
    float fNormalSize = 0.0f;
    float fGap = 0.0f;
    Gui::Text key;

    template <class V> void Fields(V&& v)
    {
        v("headingSize", fHeadingSize);
        v("normalSize", fNormalSize);
        v("gap", fGap);
        v("creditsKey", key);
    }
};

class FeCredits : public Gui::BaseItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeCredits");
    // A line is assembled in a buffer of this size (its terminator
    // included): longer lines are cut at a character boundary.
    static constexpr uint32_t kLineBuffer = 64;

    struct Style
    {
        float fSize = 0.0f;
        float fSpacing = 0.0f;
        Gui::Colour colour;
    };
    struct Line
    {
        const Style* pStyle = nullptr;
        std::string text;
        float y = 0.0f;
    };

    explicit FeCredits(Gui::Data& reader);
    ~FeCredits() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || Gui::BaseItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;
    void FreeResources() override;

    // The roll's step: true when it has passed its end.
    bool ScrollFast();
    bool ScrollSlow();
    bool SetScrollPosition(float fValue);
    float GetScrollPosition() const { return m_fScroll; }
    float GetHeight() const { return m_fHeight; }
    float GetLastLineBottom() const;
    const std::vector<Line>& GetLines() const { return m_Lines; }
    // The lines shown now: each record's text, visible height and centre.
    struct Shown
    {
        std::string text;
        float fHeight;
        float fCentreY;
        float fScaleX;
    };
    const std::vector<Shown>& GetShown() const { return m_Shown; }

    // Parses markup text into the lines (for tests and the constructor).
    void Parse(const char* pszText);
    static bool Register();

private:
    void AddLine(const Style& style, const std::string& text);

    float m_fScroll = 0.0f;
    float m_fGap = 0.0f;
    Style m_Heading, m_Normal;
    std::vector<Line> m_Lines;
    float m_fHeight = 0.0f;
    Gui::Text m_Key;
    std::vector<Shown> m_Shown;
    std::vector<std::unique_ptr<Gui::TextGraphics>> m_Pool;
};
