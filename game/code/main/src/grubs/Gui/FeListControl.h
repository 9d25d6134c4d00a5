// A list of entries, possibly longer than the screen has room for, shown on
// a fixed set of buttons of a screen's layout with two arrow buttons that
// scroll it by one entry. Each entry has a label and a callback run when
// its button is activated. The control is no GUI item: screen handlers mix
// it in, construct it with the names of their buttons, fill it, lock it and
// pass their button events to HandleEvent first.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "xbase/XtsVector.h"

// The front end's sound requests (the sound manager's events), through a
// hook the sound side installs; none plays nothing.
using FeSoundHook = void (*)(const char* pszEvent);
void FeSetSoundHook(FeSoundHook pfnHook);
void FePlaySound(const char* pszEvent);

class FeListControl
{
public:
    // Runs when the entry's button is activated: its value, then its
    // context.
    using Callback = void (*)(uint32_t uValue, void* pContext);
    struct Entry
    {
        Gui::Text text;
        Callback pfnCallback = nullptr;
        uint32_t uValue = 0;
        void* pContext = nullptr;
    };

    // The list item (a form whose direct children are the buttons and
    // arrows) and its button count; the third name is not used.
    FeListControl(const Gui::ListItem& list, int32_t nNumButtons, Gui::Hash upArrow, Gui::Hash downArrow,
                  Gui::Hash third);
    // Eight buttons and no list item yet: Init follows.
    FeListControl(Gui::Hash upArrow, Gui::Hash downArrow, Gui::Hash third);
    virtual ~FeListControl() = default;
    FeListControl(const FeListControl&) = delete;
    FeListControl& operator=(const FeListControl&) = delete;

    void Init(const Gui::ListItem& list);
    void SetButtons(const XtsVector<uint32_t>& buttons);
    void AddItem(const Gui::Text& text, Callback pfnCallback, uint32_t uValue, void* pContext);
    void Lock();
    void Clear();
    // Shows the entries on the buttons and sets the arrows; screens may
    // draw their own parts after this.
    virtual void Refresh();
    bool HandleEvent(Gui::BaseEventImpl* pEvent);
    bool ScrollDown();
    bool ScrollUp();
    int32_t GetFirstVisibleItem() const { return m_FirstVisibleItem; }
    bool IsInitialised() const { return m_Initialised; }
    bool IsLocked() const { return m_Locked; }
    // Out of range is reported and calls nothing.
    void ActivateButton(int32_t nButton);
    int32_t GetButtonValue(uint32_t uButton) const;
    int32_t GetVisibleCount() const;
    int32_t FindButton(Gui::Hash name) const;
    bool IsLastVisibleButton(int32_t nButton) const;
    void SelectFirstButton(uint32_t uUser);
    bool SelectLastVisibleButton(uint32_t uUser);
    uint32_t GetItemCount() const { return static_cast<uint32_t>(m_DataList.size()); }
    const Entry& GetItem(uint32_t uIndex) const { return m_DataList[uIndex]; }

private:
    void Setup();
    Gui::BaseItemImpl* Child(Gui::Hash name) const;
    Gui::BaseItemImpl* Button(int32_t nButton) const;

    bool m_Initialised = false;
    int32_t m_NumButtons = 8;
    Gui::Hash m_UpArrowName;
    Gui::Hash m_DownArrowName;
    Gui::ListItem m_List;
    XtsVector<uint32_t> m_ButtonList;
    std::vector<Entry> m_DataList; // the labels are counted texts
    int32_t m_FirstVisibleItem = 0;
    bool m_Locked = false;
};
