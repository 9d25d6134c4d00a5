// How to play: the menu of topics ("ScreenHowToPlay"), which keeps the
// game's scene passes off while it lives, and the page screen
// ("ScreenHowToPlayTemplate") that shows a topic's section as pages: a
// header between its neighbours', a body text in layout pages and the
// page's movie, or its pictures in turn (every five seconds). The weapons
// topic opens the weapon panel's screen instead.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

// The topic the menu hands the page screen: its row and its section.
extern uint32_t g_HowToPlayTopic;
extern uint32_t g_HowToPlaySection;

class ScreenHowToPlayHandler : public FeBaseScreenHandler, public FeListControl
{
public:
    static constexpr uint32_t kNumButtons = 6;

    ScreenHowToPlayHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenHowToPlayHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static void OnTopic(uint32_t uRow, void* pContext);

    // The list's refresh, then the links again (the shown buttons change as
    // the list scrolls).
    void Refresh() override;
    void Topic(uint32_t uRow);

private:
    bool HandleMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void ApplyNavLinks() const;
    uint32_t GetUser() const { return m_GuiUser < 0 ? 0u : static_cast<uint32_t>(m_GuiUser); }

    GuiNavLinks m_NavLinks;
};

class ScreenHowToPlayTemplateHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kImageMs = 5000;

    ScreenHowToPlayTemplateHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenHowToPlayTemplateHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnPageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    // Fills the screen for the current page.
    void ShowPage();
    // The section's next or previous page (wrapping, with two or more).
    void StepPage(int32_t nStep);
    // The body's next or previous layout page (the reject sound at either
    // end).
    void StepBody(int32_t nStep);

    uint32_t GetSection() const { return m_Section; }
    uint32_t GetPage() const { return m_Page; }
    uint32_t GetPageCount() const { return m_PageCount; }
    int32_t GetTextPage() const { return m_TextPage; }
    int32_t GetTextPages() const { return m_TextPages; }
    uint32_t GetImageIndex() const { return m_ImageIndex; }
    bool IsRotating() const { return m_bRotating; }

    // The clock the pictures turn by (milliseconds); null: the real one.
    static void SetClock(uint32_t (*pfnNowMs)());

private:
    bool HandlePageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void RotateImages();
    void UpdateArrows();
    void ApplyNavLinks() const;

    uint32_t m_Section = 0;
    uint32_t m_Page = 0;
    uint32_t m_PageCount = 0;
    int32_t m_TextPages = -1;
    int32_t m_TextPage = 0;
    uint32_t m_ImageCount = 0;
    uint32_t m_ImageIndex = 0;
    uint32_t m_NextImageTime = 0;
    bool m_bRotating = false;
    GuiNavLinks m_NavLinks;
};
