// The base of every screen handler. A front-end screen is an item of the
// layout file plus one handler that gives it behaviour. The handler's
// constructor makes the screen's item under a parent; the item owns the
// handler (it deletes itself when its item is killed, event 2); every
// event of the item reaches the handler, which consumes what it knows and
// hands the rest to HandleEvent here: entry by a user (44), back (30),
// help (43) and the start of leaving (33).
//
// An item's 32-bit user data cannot hold a pointer: it carries a word that
// finds the handler again (FromUserData), as the pop-ups find their owners.
#pragma once

#include <cstdint>
#include <string>

#include "grubs/Gui/FeHelpDialog.h"
#include "grubs/Gui/GuiGridItemImpl.h"

class FeBaseScreenHandler
{
public:
    // Makes the screen's item (the layout's item of that id) as the
    // parent's last child.
    FeBaseScreenHandler(const Gui::Object& parent, Gui::Hash screenId);
    virtual ~FeBaseScreenHandler();
    FeBaseScreenHandler(const FeBaseScreenHandler&) = delete;
    FeBaseScreenHandler& operator=(const FeBaseScreenHandler&) = delete;

    // Set-up when a GUI user enters the screen.
    virtual void OnEnter() {}

    // The screen item's handler function.
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // The common handling: true when consumed. Event 2 deletes the handler.
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // The time since construction as an analytics metric under the name.
    void ReportTimeOnScreen(const char* pszName) const;
    // "hh:mm:ss_Name", rounded as the report rounds.
    static std::string FormatTimeOnScreen(uint32_t uSeconds, const char* pszName);

    static FeBaseScreenHandler* FromUserData(uint32_t uUserData);
    uint32_t GetUserData() const { return m_uWord; }
    const Gui::GridItem& GetScreen() const { return m_Screen; }
    Gui::Hash GetScreenId() const { return m_ScreenId; }
    int32_t GetGuiUser() const { return m_GuiUser; }
    uint32_t GetStartTime() const { return m_StartTime; }
    FeHelpDialog& GetHelpDialog() { return m_HelpDialog; }

protected:
    Gui::GridItem m_Screen;
    int32_t m_GuiUser = -1;
    uint32_t m_StartTime = 0;
    FeHelpDialog m_HelpDialog;
    Gui::Hash m_ScreenId;

private:
    uint32_t m_uWord = 0;
};


// The "searching" pop-up shown while joining the match chosen online: owned
// by its item once open, it closes when the session stops being pending.
class FeSearchingPopup
{
public:
    virtual ~FeSearchingPopup() = default;
    // Opens the pop-up and starts the join; null when the pop-up cannot be
    // made (the record is then freed).
    static FeSearchingPopup* Open(FeSearchingPopup* pPopup);
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void Poll();
    const Gui::GridItem& GetPopup() const { return m_Popup; }
    uint32_t GetSessionCount() const { return m_SessionCount; }

    // The session the pop-up watches (the platform's current confab by
    // default): its completion count and result (success without one).
    struct Session
    {
        bool (*pfnJoinSelected)() = nullptr;
        uint32_t (*pfnGetCompletionCount)() = nullptr;
        // 0 pending, 1 running, 2 failed (the platform's results).
        int32_t (*pfnGetResult)() = nullptr;
        void (*pfnCancel)() = nullptr;
    };
    static void SetSession(const Session& session);

protected:
    // Starts the join as the pop-up opens (the session's join by default).
    virtual void Join();

private:
    Gui::GridItem m_Popup;
    uint32_t m_SessionCount = 0;
    uint32_t m_uWord = 0;
};

// The join pop-up of the online search: the searching pop-up over the match
// the online cache holds, whose session it opens (the search's chosen
// match, or an invite's).
class FeJoinPopup : public FeSearchingPopup
{
public:
    // Opens the pop-up and the session on the cached match; null when the
    // pop-up cannot be made.
    static FeJoinPopup* Open();

protected:
    void Join() override;
};
