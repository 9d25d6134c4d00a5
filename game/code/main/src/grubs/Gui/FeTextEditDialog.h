// The one pop-up through which the game asks a player to type a line of
// text (the platform bridge opens it for keyboard requests): a text edit
// "TextInput" with a prompt and a default text, and two buttons. Button A
// closes without taking the text, button B takes it; back cancels when the
// dialog was shown cancellable and no text is being edited. The owner shows
// it and polls GetResult every frame.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiHookLibImpl.h"
#include "xbase/XString.h"

class FeTextEditDialog
{
public:
    enum Result : int32_t
    {
        kResult_Invalid = 0,
        kResult_Waiting = 1,
        kResult_ButtonA = 2,
        kResult_ButtonB = 3,
        kResult_Cancelled = 4,
    };

    FeTextEditDialog() = default;
    ~FeTextEditDialog();
    FeTextEditDialog(const FeTextEditDialog&) = delete;
    FeTextEditDialog& operator=(const FeTextEditDialog&) = delete;

    // Texts are keys or texts except the default text, used as it stands;
    // the description names a text by its id; empty labels keep the
    // layout's. The callback receives the text edit's events 27 and 28.
    // A dialog still open is closed first.
    void Show(uint32_t uUser, const char* pszTitle, const char* pszDefaultText, const char* pszInstructions,
              const char* pszDescription, const char* pszButtonA, const char* pszButtonB,
              Gui::HookFunction pfnCallback, uint32_t uMaxLength, bool bCancellable, bool bForceFocus);
    int32_t GetResult() const { return m_Result; }
    int32_t GetUser() const { return m_User; }
    XString GetText() const { return m_Text; }
    bool IsActive() const;
    // The result stays as it is.
    void Close();
    void Cancel();
    bool HandleEvent(Gui::BaseEventImpl* pEvent);
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    const Gui::GridItem& GetItem() const { return m_Item; }

private:
    Gui::BaseItemImpl* FindChild(const char* pszName) const;
    void SetButtonsActive(bool bActive);

    Gui::GridItem m_Item;
    int32_t m_Result = kResult_Invalid;
    int32_t m_User = -1;
    uint8_t m_Cancellable = 0;
    Gui::HookFunction m_Callback = nullptr;
    XString m_Text;
};

extern FeTextEditDialog g_FeTextEditDialog;

// How the front end's dialogs close: a text edit "TextInput" inside the
// item, if any, is taken out of editing, then the item is killed (its
// handler cleared) and the handle let go. Nothing for a null handle.
void FeCloseDialogItem(Gui::GridItem& rItem);
