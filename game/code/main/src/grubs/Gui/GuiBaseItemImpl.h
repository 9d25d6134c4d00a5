// The base of every item kind: a tree item with flags, a user mask, a
// cursor choice, a size and a (help) text, created from its record in the
// layout file. Items never draw at once: changes set flags, and the next
// GUI update lays the tree out again once.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiRecordFields.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTransform.h"
#include "grubs/Gui/GuiTreeItemImpl.h"

namespace Gui
{
class Data;
class RecordWriter;

enum BaseFlags : uint32_t
{
    kBaseFlag_Visible = 0x1,
    kBaseFlag_Active = 0x2,
    kBaseFlag_Focusable = 0x4,
    kBaseFlag_Root = 0x8,
    kBaseFlag_HelpText = 0x10,
    kBaseFlag_FillParent = 0x20,
    kBaseFlag_FocusChildren = 0x40,
    kBaseFlag_FocusLast = 0x80,
    kBaseFlag_Changed = 0x1000000,
    kBaseFlag_HoldFocus = 0x20000000,
    kBaseFlag_PumpPending = 0x40000000,
    kBaseFlag_KillPending = 0x80000000,
    // Changes of these mark the layout invalid.
    kBaseFlag_LayoutBits = 0x00FFFFFF,
};

inline constexpr int32_t kMaxCursors = 16;
inline constexpr uint32_t kMaxUsers = 5;

// The fields a base item's record holds, in the order of the file. The one
// list serves the reader, the writer and the tests.
struct BaseItemRecord
{
    uint32_t uName = 0;
    uint32_t uFlags = 0;
    uint8_t uUserMask = 255;
    uint8_t uCursor = 255;
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    uint32_t uTextId = 0;

    template <class V> void Fields(V&& v)
    {
        v("name", uName);
        v("flags", uFlags);
        v("userMask", uUserMask);
        v("cursor", uCursor);
        v("width", fWidth);
        v("height", fHeight);
        v("helpText", uTextId);
    }
    void Read(Data& reader);
    void Write(RecordWriter& writer) const;
};

class BaseItemImpl : public TreeItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("BaseItemImpl");

    // No record: unnamed, flags 0, every user, no cursor, no size, no text.
    BaseItemImpl() = default;
    explicit BaseItemImpl(Data& reader);
    ~BaseItemImpl() override;
    // A base item is not a tree item to the kind test.
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || ObjectImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    // The handler first; not handled: the parent's.
    bool HandleEvent(BaseEventImpl* pEvent) override;
    // The size (the parent's first, with kBaseFlag_FillParent).
    virtual Vector2 GetSize();
    virtual void CreateResources() {}
    // Registers the hit rectangle when visible and active; returns the
    // draw order (kinds that draw take one number).
    virtual int32_t Layout(int32_t nDrawOrder, const Transform& world);
    virtual void FreeResources() {}
    virtual void SetSize(const Vector2& size) { m_Size = size; }

    // Masks given in both are reported, then cleared and set (the bit ends
    // set). Returns the bits that changed.
    uint32_t ModifyFlags(uint32_t uFlagsToClear, uint32_t uFlagsToSet);
    bool AreAnyFlags(uint32_t uMask) const { return (m_Flags & uMask) != 0; }
    bool AreAllFlags(uint32_t uMask) const { return (m_Flags & uMask) == uMask; }
    uint32_t GetFlags() const { return m_Flags; }
    // 256 or more is reported and stored as 255 (every user).
    void SetUserMask(uint32_t uMask);
    uint8_t GetUserMask() const { return m_UserMask; }
    // -1 (none) to 15; anything else is reported and stored as none.
    void SetCursor(int32_t nCursor);
    int32_t GetCursor() const { return m_Cursor == 255 ? -1 : m_Cursor; }
    void SetHelpText(bool bShow, const Text& text);
    bool HasHelpText() const { return AreAnyFlags(kBaseFlag_HelpText) && !m_Text.IsEmpty(); }
    Text GetText() const { return m_Text; }
    const Vector2& GetStoredSize() const { return m_Size; }
    // A data event (type 3) with this item and the word, to this item.
    bool SendDataEvent(uint32_t uData);
    // Queues one pump event for the next update (once however often asked).
    void RequestPump();
    // Queues the item's removal at the next update.
    void QueueKill();
    // The queues' own: a pending bit cleared (the high byte: the layout
    // stays valid).
    void ClearPending(uint32_t uBit) { m_Flags &= ~(uBit & (kBaseFlag_PumpPending | kBaseFlag_KillPending)); }

protected:
    uint32_t m_Flags = 0;
    uint8_t m_UserMask = 255;
    uint8_t m_Cursor = 255;
    Vector2 m_Size;
    Text m_Text;
};

// The item made from a record by its factory, the reader standing at the
// item's factory id: the handler given (or else the record's), the user
// data, the kind check. pszBadFactory: the report for an unregistered
// factory, after which the record is not read further. Null on failure.
BaseItemImpl* CreateItemFromReader(Data& reader, HookFunction pfnHandler, uint32_t uUserData,
                                   const char* pszBadFactory);

// Any base item.
class BaseItem : public HandleOf<BaseItemImpl>
{
public:
    using HandleOf<BaseItemImpl>::HandleOf;
    using HandleOf<BaseItemImpl>::operator=;
    // The item of that id from the layout file (null, reported, when there
    // is none or its kind is unknown).
    static void Create(BaseItem& out, uint32_t uItemId, HookFunction pfnHandler = nullptr, uint32_t uUserData = 0);
    // Clears the handler, queues the kill and lets the item go (the handle
    // becomes null). Nothing for a null handle.
    void Kill();
};
} // namespace Gui
