// The modal pop-up of the front end and the in-game menus: a title, a body
// and up to three buttons inside a pop-up frame that flies in and out. An
// owner keeps one, shows it and polls GetResult every frame until the
// player has chosen a button or cancelled. While open it can speak a
// narration line, whose audio event group stays loaded meanwhile.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeGlobalAnimImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiHookLibImpl.h"
#include "grubs/Gui/GuiText.h"
#include "xbase/XString.h"

// The audio side the dialogs' narration needs: all null while no sound
// resources exist, in which case narration groups are neither loaded nor
// remembered.
struct FeNarrationHooks
{
    void (*pfnLoadGroup)(const char* pszGroup) = nullptr;
    void (*pfnUnloadGroup)(const char* pszGroup) = nullptr;
    void (*pfnStopEvent)(const char* pszEvent) = nullptr;
};
void FeSetNarrationHooks(const FeNarrationHooks& hooks);

class FeStandardDialog : public FeGlobalAnimImpl
{
public:
    enum Result : int32_t
    {
        kResult_Invalid = 0,
        kResult_Waiting = 1,
        kResult_ButtonA = 2,
        kResult_ButtonB = 3,
        kResult_ButtonC = 4,
        kResult_Cancelled = 5,
    };
    enum Highlight : int32_t
    {
        kHighlight_Default = 0,
        kHighlight_ButtonA = 1,
        kHighlight_ButtonB = 2,
        kHighlight_ButtonC = 3,
    };

    FeStandardDialog();
    ~FeStandardDialog() override;

    // Texts are keys or texts, empty for an absent part; the first absent
    // button text chooses the layout "StandardDialog0" to "StandardDialog3".
    // A dialog still open is replaced without its closing clip. A null
    // handler installs OnItemEvent; others pass what they leave to
    // HandleEvent.
    void Show(const Gui::ListItem& parent, uint32_t uUserMask, const Gui::Text& title, const Gui::Text& body,
              const Gui::Text& textA, const Gui::Text& textB, const Gui::Text& textC, bool bCancellable,
              int32_t nHighlight, const char* pszNarrationEvent, const char* pszNarrationGroup,
              Gui::HookFunction pfnHandler = nullptr);
    int32_t GetResult() const { return m_Result; }
    int32_t GetResultUser() const { return m_ResultUser; }
    bool IsActive() const;
    // At once, without the closing clip: cancelled.
    void Close();
    // Texts and narration of an open dialog; nothing when closed.
    void SetContent(const char* pszNarrationEvent, const Gui::Text& title, const Gui::Text& body,
                    const char* pszNarrationGroup);
    // The closing clip; the item goes when it ends (at once without one).
    void Dismiss();
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void SetNarrationGroup(const char* pszGroup);
    void ClearNarrationGroup();

    const Gui::GridItem& GetItem() const { return m_Item; }
    const XString& GetNarrationGroup() const { return m_NarrationGroup; }
    const Gui::Text& GetNarrationEvent() const { return m_NarrationEvent; }

protected:
    void StopNarrationEvent();
    void StartNarrationEvent(const char* pszEvent);
    void SetTexts(const Gui::Text& title, const Gui::Text& body);
    void KillItem();

    uint8_t m_Cancellable = 0;
    uint8_t m_Closing = 0;
    XString m_NarrationGroup;
    Gui::Text m_NarrationEvent;
    int32_t m_ResultUser = -1;
    int32_t m_Result = kResult_Invalid;
    Gui::GridItem m_Item;
};

// The dialog the platform bridge turns platform dialog requests into.
extern FeStandardDialog* g_FeDialog;

// The user of a user event (fallback for others), the item of an item
// event (null for others).
uint32_t FeEventUser(const Gui::BaseEventImpl* pEvent, uint32_t uFallback);
const Gui::BaseItemImpl* FeEventItem(const Gui::BaseEventImpl* pEvent);
