// The chat window of online matches: a pop-up screen ("ScreenTextChat")
// with a scrolling history of chat lines and a text edit in which the
// local player types. The HUD's chat service adds every line with
// AddMessage, opens the window on the chat toggle and each frame takes the
// line the player sent with TakePending. The history stays while the
// window is closed.
//
// The history is shown as flow markup built at run time. Senders' names
// and texts come from other machines: their opening braces are replaced
// before they go into the markup, so that no received text can form a tag
// (create layout items, change fonts). The local lines' own tags stay.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "xbase/XString.h"

class FePCTextChatDialog
{
public:
    enum ChatType : int32_t
    {
        kChatGeneral = 0,
        kChatTeam = 1,
        kChatPrivate = 2,
        kChatInfo = 3,
        kChatNone = 5,
    };
    struct Message
    {
        int32_t ChatType = kChatNone;
        int32_t ChatTeam = 0;
        XString sender;
        XString text;
    };
    static constexpr uint32_t kMaxHistory = 257;
    static constexpr uint32_t kLinesAtRest = 22;
    static constexpr uint32_t kMaxTextLength = 150;

    FePCTextChatDialog() = default;
    ~FePCTextChatDialog();
    FePCTextChatDialog(const FePCTextChatDialog&) = delete;
    FePCTextChatDialog& operator=(const FePCTextChatDialog&) = delete;

    void Open(uint32_t uUserMask, uint32_t uUser);
    void Close();
    bool IsOpen() const { return m_Item.Get() != nullptr; }
    bool IsEditing() const;
    void AddMessage(int32_t nType, int32_t nTeam, const char* pszText, const char* pszSender);
    bool TakePending(Message* pOut);
    void ScrollUp();
    void ScrollDown();
    void ScrollToEnd();
    void Refresh();
    bool HandleEvent(Gui::BaseEventImpl* pEvent);
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The markup of the messages shown: from max(0, last - lines) up to
    // last, at most lines of them.
    XString BuildHistoryMarkup() const;
    // Received text as markup can carry it: every "{" becomes "(".
    static XString Neutralise(const char* pszText);

    uint32_t GetLast() const { return m_Last; }
    uint32_t GetLines() const { return m_Lines; }
    // Flow layouts the refreshes have run (each shrink is one more).
    uint32_t GetLayoutCount() const { return m_uLayouts; }
    const std::vector<Message>& GetHistory() const { return m_History; }
    const Gui::GridItem& GetItem() const { return m_Item; }

private:
    Gui::GridItem m_Item;
    int32_t m_User = -1;
    uint32_t m_Last = 0;
    uint32_t m_Lines = kLinesAtRest;
    uint32_t m_uLayouts = 0;
    // What the page shows: the count of messages that fitted, and the view
    // and history it was made for.
    uint32_t m_uFit = 0;
    uint32_t m_uChanges = 0;
    uint32_t m_uShownChanges = ~0u;
    uint32_t m_uShownLast = 0;
    Message m_Pending;
    std::vector<Message> m_History; // oldest first
};
