// The create-lobby dialog: a player creating an online match (the match
// creation's "Continue", or "Create" in the search's no-games dialog) sees
// that the match is being made, with a way to cancel. It announces the
// match through the finder at once: the request carries the slot counts
// and the fields searchers filter on ("AnnounceQuickMatch"), and the match
// description searchers see ("MatchData" as "AppletData"), all from the
// online cache the calling screen filled. When the lobby exists the dialog
// closes and the lobby screen opens; on cancel or failure the online menu.
//
// The dialog owns itself: it goes when its item is killed. c_State tells
// the game search what became of the last announce.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"

class CreateLobbyDialog
{
public:
    enum State : int32_t
    {
        kState_LobbyReached = 0,
        kState_Announcing = 1,
        kState_Closed = 2,
    };
    static int32_t c_State;

    // Shows the dialog for the GUI user and announces the match.
    explicit CreateLobbyDialog(uint32_t uUser);
    CreateLobbyDialog(const CreateLobbyDialog&) = delete;
    CreateLobbyDialog& operator=(const CreateLobbyDialog&) = delete;

    void Announce();
    void Update();
    void Cancel(uint32_t uUser);
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    const Gui::GridItem& GetItem() const { return m_Item; }
    // The live dialog of the word (null when it has gone).
    static CreateLobbyDialog* Find(uint32_t uWord);
    uint32_t GetWord() const { return m_uWord; }

private:
    ~CreateLobbyDialog();
    void Close(const char* pszScreen, int32_t nState);

    Gui::GridItem m_Item;
    uint32_t m_User = 0;
    uint32_t m_uWord = 0;
    // The dialog has moved the screens on (or was cancelled).
    bool m_bDone = false;
};
