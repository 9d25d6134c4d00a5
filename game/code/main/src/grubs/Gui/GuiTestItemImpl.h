// The GUI's built-in debugging menu: a tree of entries addressed by dotted
// paths, a bar along the top of the GUI from which submenus drop down and
// swing into place; choosing a leaf runs its callback. The core makes the
// hidden, empty root "GuiTest"; debugging code adds entries.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTypeLibImpl.h"

class XSpriteSetInstance;
class XTextInstance;

namespace Gui
{
class TestItem;
typedef void (*TestCallback)(const TestItem& item);

inline constexpr uint32_t kTestFlag_Expanded = 0x40;
inline constexpr uint32_t kTestFlag_TopBar = 0x200;
inline constexpr uint32_t kTestFlag_Row = 0x400;

class TestItemImpl : public ListItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("TestItemImpl");
    static constexpr float kEntryHeight = 19.0f;
    // Entries per menu: ordinals 1 to 63.
    static constexpr uint32_t kMaxEntries = 64;

    // Always built without a record: active and focusable, no entries.
    TestItemImpl();
    ~TestItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || ListItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    // Accept opens and closes entries and runs leaves; the navigation
    // channels move through the menu (clicks, type 16).
    bool HandleEvent(BaseEventImpl* pEvent) override;
    // A bar entry spans its parent's top; others are as wide as their
    // labels. An expanded entry places its entries in a row or a swinging
    // column.
    Vector2 GetSize() override;
    // The labels' "Font" text instances and the "white" background, made
    // in the current GUI layer while missing.
    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Transform& world) override;
    void FreeResources() override;

    void SetExpanded(uint32_t uUser, bool bExpand);
    // The entry of that ordinal becomes the user's selection and is drawn
    // last; nothing for an ordinal without an entry.
    void SelectEntry(uint32_t uOrdinal, uint32_t uUser);

    Text m_LeftText;
    Text m_RightText;
    TestCallback m_Callback = nullptr;
    XTextInstance* m_LeftInstance = nullptr;  // one reference
    XTextInstance* m_RightInstance = nullptr; // one reference
    XSpriteSetInstance* m_Background = nullptr; // one reference
    uint8_t m_Focused = 0;
    uint32_t m_Ordinal = 0;
    float m_Phase = 0.0f;
    float m_Swing = 0.0f;
};

class TestItem : public HandleOf<TestItemImpl>
{
public:
    using HandleOf<TestItemImpl>::HandleOf;
    using HandleOf<TestItemImpl>::operator=;
    // The leaf of the dotted path, made with its missing entries on the way
    // (each the next ordinal of its menu); the leaf gets the texts, the
    // callback and the test handler.
    TestItem AddTest(const char* pszPath, const Text& left, const Text& right, TestCallback pfnCallback) const;
    // The entry of the path leaves its menu; nothing when a part is missing.
    void RemoveTest(const char* pszPath) const;
    void SetLeftText(const Text& text) const;
    void SetRightText(const Text& text) const;
    Text GetLeftText() const;
    Text GetRightText() const;
    void SetCallback(TestCallback pfnCallback) const;
};

// The labels' widths in font units are their text instances' measured
// widths; a label without an instance (no "Font" resource) measures with
// this function, 0 without one.
void SetTestMenuMeasure(float (*pfnMeasure)(const Text& text));

// GUI tags: handlers and item kinds registered and removed by name.
bool RegisterHook(const char* pszName, HookFunction pfnHandler);
bool UnregisterHook(const char* pszName);
bool RegisterType(const char* pszName, TypeFactory pfnFactory);
bool UnregisterType(const char* pszName);
} // namespace Gui
