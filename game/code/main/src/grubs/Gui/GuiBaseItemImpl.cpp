/*
 * Builds items from their layout records and carries out the changes common to all kinds. A change
 * to the low 24 flag bits marks the layout invalid, while pump and kill requests set a bit in the
 * high byte and join a queue. Creation runs from the factory id through the handler id to the
 * item's own record, and handler and user data are attached once the item exists.
 */
#include "grubs/Gui/GuiBaseItemImpl.h"

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiTypeLibImpl.h"
#include "xbase/XDebug.h"

namespace Gui
{
void BaseItemRecord::Read(Data& reader)
{
    ReadFields(*this, reader);
}

void BaseItemRecord::Write(RecordWriter& writer) const
{
    WriteFields(*this, writer);
}

BaseItemImpl::BaseItemImpl(Data& reader)
{
    BaseItemRecord record;
    record.Read(reader);
    m_Name = Hash(record.uName);
    m_Flags = record.uFlags;
    m_UserMask = record.uUserMask;
    m_Cursor = record.uCursor;
    m_Size = {record.fWidth, record.fHeight};
    m_Text.SetFromTextId(record.uTextId);
}

BaseItemImpl::~BaseItemImpl()
{
    CoreLeaveChatTopics(this);
}

bool BaseItemImpl::HandleEvent(BaseEventImpl* pEvent)
{
    if (m_pHandler && m_pHandler(this, pEvent))
        return true;
    return TreeItemImpl::HandleEvent(pEvent);
}

Vector2 BaseItemImpl::GetSize()
{
    // The parent's stored size is taken as it stands; the parent is not asked to bring its own up
    // to date first.
    if (AreAnyFlags(kBaseFlag_FillParent) && m_Parent)
        SetSize(m_Parent->GetStoredSize());
    return m_Size;
}

int32_t BaseItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    if (AreAllFlags(kBaseFlag_Visible | kBaseFlag_Active))
        CoreRegisterHit(this, world);
    return nDrawOrder;
}

uint32_t BaseItemImpl::ModifyFlags(uint32_t uFlagsToClear, uint32_t uFlagsToSet)
{
    QOR_CHECK((uFlagsToSet & uFlagsToClear) == 0, "(FlagsToSet & FlagsToClear) == 0");
    const uint32_t uOld = m_Flags;
    m_Flags = (uOld & ~uFlagsToClear) | uFlagsToSet;
    // The exclusive or keeps just the bits that really flipped. Flags 0x3 with 0x1 cleared and
    // 0x10 set become 0x12, and 0x11 is returned; setting a bit already set yields 0 and leaves
    // the layout valid.
    const uint32_t uChanged = uOld ^ m_Flags;
    if (uChanged & kBaseFlag_LayoutBits)
        InvalidateLayout();
    return uChanged;
}

void BaseItemImpl::SetUserMask(uint32_t uMask)
{
    if (!QOR_CHECK(uMask < 256, "UserMask < 256"))
        uMask = 255;
    if (m_UserMask != uMask)
        InvalidateLayout();
    m_UserMask = static_cast<uint8_t>(uMask);
}

void BaseItemImpl::SetCursor(int32_t nCursor)
{
    if (!QOR_CHECK((-1 <= nCursor) && (nCursor < kMaxCursors), "(-1 <= CursorIndex) && (CursorIndex < kMaxCursors)"))
        nCursor = -1;
    // The byte holds 255 for no cursor, which GetCursor turns back into -1.
    m_Cursor = nCursor < 0 ? 255 : static_cast<uint8_t>(nCursor);
}

void BaseItemImpl::SetHelpText(bool bShow, const Text& text)
{
    if (bShow)
        ModifyFlags(0, kBaseFlag_HelpText);
    else
        ModifyFlags(kBaseFlag_HelpText, 0);
    // The text is replaced even when it is being hidden. A new text alone does not mark the layout
    // invalid; a flip of the flag above does.
    m_Text = text;
}

bool BaseItemImpl::SendDataEvent(uint32_t uData)
{
    DataEventImpl event(kGuiEvent_Data, this, uData);
    return HandleEvent(&event);
}

void BaseItemImpl::RequestPump()
{
    if (AreAnyFlags(kBaseFlag_PumpPending))
        return;
    // The bit keeps the item from being queued twice, so it has to be cleared through ClearPending
    // before another request can count.
    m_Flags |= kBaseFlag_PumpPending;
    PumpQueueAppend(this);
}

void BaseItemImpl::QueueKill()
{
    if (AreAnyFlags(kBaseFlag_KillPending))
        return;
    m_Flags |= kBaseFlag_KillPending;
    KillQueueAppend(this);
}

BaseItemImpl* CreateItemFromReader(Data& reader, HookFunction pfnHandler, uint32_t uUserData,
                                   const char* pszBadFactory)
{
    uint32_t uFactory = 0, uHandler = 0;
    reader.Read(uFactory);
    const TypeFactory pfnFactory = TypeLibImplFind(uFactory);
    if (!QOR_CHECK_TEXT(pfnFactory != nullptr, pszBadFactory))
    {
        // Without the kind nothing of the record can be understood.
        reader.Stop();
        return nullptr;
    }
    // Read even when the caller brings a handler, because the factory expects the reader to stand
    // behind this word.
    reader.Read(uHandler);
    if (!pfnHandler && !Hash::IsEmptyValue(uHandler))
    {
        // An unknown handler is reported, but the item is still made; its events then go on to the
        // parent.
        pfnHandler = HookLibImplFind(uHandler);
        QOR_CHECK(pfnHandler != nullptr, "(Handler != 0) && \"Invalid gui Handler identified\"");
    }
    BaseItemImpl* pItem = pfnFactory(reader);
    if (!pItem)
        return nullptr;
    pItem->SetHandler(pfnHandler);
    pItem->SetUserData(uUserData);
    QOR_CHECK(pItem->IsKindOf(BaseItemImpl::g_TypeId), "Temp->IsKindOf(BaseItemImpl::g_TypeId)");
    return pItem;
}

void BaseItem::Create(BaseItem& out, uint32_t uItemId, HookFunction pfnHandler, uint32_t uUserData)
{
    // Cleared first, so a failure leaves the handle null rather than on its former item.
    out = nullptr;
    Data reader;
    if (!QOR_CHECK(reader.Open(uItemId), "false && \"Invalid gui Item identifier\""))
        return;
    out = CreateItemFromReader(reader, pfnHandler, uUserData, "false && \"Invalid gui Factory identifier\"");
}

void BaseItem::Kill()
{
    BaseItemImpl* pItem = Get();
    if (!pItem)
        return;
    pItem->SetHandler(nullptr);
    pItem->QueueKill();
    *this = nullptr;
}
} // namespace Gui
