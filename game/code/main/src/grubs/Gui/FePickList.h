// The pick list: one player chooses one entry of a list that may be longer
// than the screen, in a pop-up with six rows of buttons, scroll arrows above
// and below, and headings between groups of entries. A screen makes an
// FePickList, adds entries, headings and observers, opens it and hears the
// choice through its observers. The pop-up flies in and out and is on the
// front end's screen stack while open.
//
// The work is done by the implementation, which belongs to its pop-up item:
// it deletes itself when the pop-up is killed and unlinks itself from its
// FePickList then, so the front object never holds a dangling pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/FeGlobalAnimImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "xbase/QorPtr.h"


class FePickList;

class FePickListImpl : public FeGlobalAnimImpl
{
public:
    static constexpr int32_t kNumPickListButtons = 6;
    using Observer = void (*)(uint32_t uValue1, uint32_t uValue2, int32_t nResult, void* pContext);
    struct Entry
    {
        Gui::Text label;
        Gui::Text label2;
        uint32_t uValue1 = 0;
        uint32_t uValue2 = 0;
        uint8_t selectable = 0;
        uint8_t enabled = 0;
    };

    FePickListImpl(uint32_t uPopupId, uint32_t uUser);
    ~FePickListImpl() override;

    void Open();
    void AddEntry(const Gui::Text& label, const Gui::Text& label2, uint32_t uValue1, uint32_t uValue2, bool bEnabled);
    void AddHeading(const Gui::Text& label);
    void AddObserver(Observer pfnObserver, void* pContext);
    virtual void SelectEntry(uint32_t uValue1, uint32_t uValue2) = 0;
    virtual void RefreshRows();
    virtual void FocusFirst() = 0;
    virtual void MoveUp(uint32_t uUser) = 0;
    virtual void MoveDown(uint32_t uUser) = 0;
    // Row -1 is "ArrowUp", row 6 "ArrowDown".
    bool FocusRow(uint32_t uUser, int32_t nRow);
    // -2 (reported) for an item that is no row button or arrow.
    int32_t GetFocusRow(const Gui::BaseItemImpl* pItem) const;
    void Pick(int32_t nRow, int32_t nResult);
    virtual bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void ApplyNavLinks();

    void SetOwner(FePickList* pOwner) { m_pOwner = pOwner; }
    const Gui::GridItem& GetPopup() const { return m_Popup; }
    int32_t GetFirstVisibleItem() const { return m_FirstVisibleItem; }
    int32_t GetCount() const { return static_cast<int32_t>(m_Data.size()); }
    bool IsLocked() const { return m_Lock != 0; }
    bool IsClosing() const { return m_Closing != 0; }

protected:
    bool IsSelectable(int32_t nIndex) const
    {
        return nIndex >= 0 && nIndex < GetCount() && m_Data[static_cast<size_t>(nIndex)].selectable;
    }
    Gui::BaseItemImpl* Find(const char* pszFormat, int32_t nRow) const;
    bool IsFocusable(const char* pszName) const;

    Gui::GridItem m_Popup;
    int32_t m_User = 0;
    uint8_t m_Lock = 0;
    int32_t m_FirstVisibleItem = 0;
    std::vector<Entry> m_Data;
    struct ObserverEntry
    {
        Observer m_Callback;
        void* m_Context;
    };
    std::vector<ObserverEntry> m_Observers;
    uint8_t m_Closing = 0;
    uint8_t m_RowTextSize = 15;
    Gui::Colour m_RowTextColour;
    GuiNavLinks m_NavLinks;
    FePickList* m_pOwner = nullptr;
};

// Focus follows the rows; the arrows and the scroll channels move the list
// one entry at a time.
class FePickListPointer : public FePickListImpl
{
public:
    static constexpr int32_t kScrollUpRow = -1;
    static constexpr int32_t kScrollDownRow = 6;
    static constexpr int32_t kInvalidRow = -2;

    FePickListPointer(uint32_t uPopupId, uint32_t uUser);
    void SelectEntry(uint32_t uValue1, uint32_t uValue2) override;
    void FocusFirst() override;
    void FocusLast();
    void MoveUp(uint32_t uUser) override;
    void MoveDown(uint32_t uUser) override;
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent) override;
    static bool OnPopupEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    int32_t GetFocusRowIndex() const { return m_FocusRow; }

private:
    bool ScrollUp();
    bool ScrollDown();
    void AfterScroll();

    int32_t m_FocusRow = 0;
};

class FePickList : public QorAutoObject
{
public:
    enum Button : int32_t
    {
        kButtonCancel = 0,
        kButtonLeft = 1,
        kButtonRight = 2,
    };

    FePickList(uint32_t uPopupId, uint32_t uUser);
    ~FePickList() override;

    void AddEntry(const Gui::Text& label, const Gui::Text& label2, uint32_t uValue1, uint32_t uValue2, bool bEnabled);
    void AddEnabledEntry(const Gui::Text& label, const Gui::Text& label2, uint32_t uValue1, uint32_t uValue2)
    {
        AddEntry(label, label2, uValue1, uValue2, true);
    }
    void AddHeading(const Gui::Text& label);
    void AddObserver(FePickListImpl::Observer pfnObserver, void* pContext);
    void Open();
    void Select(uint32_t uValue1, uint32_t uValue2);

    // Null once the pop-up has gone.
    FePickListPointer* GetImpl() const { return m_Impl; }

private:
    friend class FePickListImpl;
    FePickListPointer* m_Impl = nullptr;
};
