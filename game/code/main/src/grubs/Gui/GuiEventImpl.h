// GUI events: small objects built on the sender's stack, handed to one
// item's HandleEvent and climbing the parent chain until a handler takes
// them. Their Delete does nothing. The handles' accessors check the class
// (a report on a mismatch) and answer nothing for an event of another kind.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiObjectImpl.h"
#include "grubs/Gui/GuiTransform.h"

namespace Gui
{
// A declaration is enough here because events only store the pointer; ItemEvent::GetItem, which
// converts it, is defined in the source file.
class BaseItemImpl;

// Event type codes the framework and its widgets send.
enum EventType : int32_t
{
    kGuiEvent_Pump = 0,
    kGuiEvent_KillQuery = 1,
    kGuiEvent_Killed = 2,
    kGuiEvent_Data = 3,
    kGuiEvent_PointerTarget = 4,
    kGuiEvent_PointerOver = 5,
    kGuiEvent_PointerSelect = 6,
    kGuiEvent_FocusGained = 7,
    kGuiEvent_FocusLost = 8,
    kGuiEvent_PointerEnter = 9,
    kGuiEvent_PointerMove = 10,
    kGuiEvent_PointerLeave = 11,
    kGuiEvent_InputChange = 12,
    kGuiEvent_InputPress = 13,
    kGuiEvent_InputEnd = 14,
    kGuiEvent_InputPressNegative = 15,
    kGuiEvent_InputClick = 16,
    kGuiEvent_InputClickNegative = 17,
    // Forms and their navigation (the item the navigation started from).
    kGuiEvent_FormEnter = 18,
    kGuiEvent_NavigateUp = 19,
    kGuiEvent_NavigateDown = 20,
    kGuiEvent_NavigateLeft = 21,
    kGuiEvent_NavigateRight = 22,
    kGuiEvent_NavigateFifth = 23,
    // Set by ChatEventImpl's own constructor rather than passed in by the sender.
    kGuiEvent_Chat = 24,
    // The codes are spelled out, and 25 to 28 have no name in this list.
    kGuiEvent_ButtonActivated = 29,
};

// Root of the event classes. Each class hashes its own name into g_TypeId, and IsKindOf tries that
// id and then asks its base, so an InputEventImpl also passes as a UserEventImpl, an ItemEventImpl
// and a BaseEventImpl. A new event class has to override both IsKindOf and GetTypeId, or it will
// be taken for its base.
class BaseEventImpl : public ObjectImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("BaseEventImpl");
    explicit BaseEventImpl(int32_t nType) : m_Type(nType) {}
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || ObjectImpl::IsKindOf(uTypeId); }
    // The exact class of the event, where IsKindOf also accepts its bases.
    uint32_t GetTypeId() const override { return g_TypeId; }
    // Events live on their sender's stack.
    void Delete() override {}
    int32_t GetType() const { return m_Type; }

protected:
    // Usually an EventType, but held as a plain int32_t, so codes outside that enum fit as well.
    int32_t m_Type;
};

// An event tied to one item. The event does not keep the item alive, so a handler that wants the
// item beyond the call has to hold a reference of its own.
class ItemEventImpl : public BaseEventImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("ItemEventImpl");
    ItemEventImpl(int32_t nType, BaseItemImpl* pItem) : BaseEventImpl(nType), m_pItem(pItem) {}
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || BaseEventImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    BaseItemImpl* GetItem() const { return m_pItem; }

protected:
    BaseItemImpl* m_pItem; // no reference
};

// Adds a user number to an item event. Input and positional events derive from it, so a UserEvent
// handle can read the user from either.
class UserEventImpl : public ItemEventImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("UserEventImpl");
    UserEventImpl(int32_t nType, BaseItemImpl* pItem, uint32_t uUser) : ItemEventImpl(nType, pItem), m_uUser(uUser) {}
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || ItemEventImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    uint32_t GetUser() const { return m_uUser; }

protected:
    uint32_t m_uUser;
};

// Carries channel, state and value from sender to handler just as they were given; no range is
// checked on the way.
class InputEventImpl : public UserEventImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("InputEventImpl");
    InputEventImpl(int32_t nType, BaseItemImpl* pItem, uint32_t uUser, int32_t nChannel, int32_t nState, float fValue)
        : UserEventImpl(nType, pItem, uUser), m_nChannel(nChannel), m_nState(nState), m_fValue(fValue)
    {
    }
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || UserEventImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    int32_t GetChannel() const { return m_nChannel; }
    int32_t GetState() const { return m_nState; }
    float GetValue() const { return m_fValue; }

private:
    int32_t m_nChannel;
    int32_t m_nState;
    float m_fValue;
};

// Keeps its own copy of the position, so the vector passed to the constructor may change or go
// afterwards.
class PositionalEventImpl : public UserEventImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("PositionalEventImpl");
    PositionalEventImpl(int32_t nType, BaseItemImpl* pItem, uint32_t uUser, const Vector2& position)
        : UserEventImpl(nType, pItem, uUser), m_Position(position)
    {
    }
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || UserEventImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    // Points into the event itself and is good only while the event lives; copy the vector to keep
    // it.
    const Vector2* GetPosition() const { return &m_Position; }

private:
    Vector2 m_Position;
};

// An item event with a single 32-bit value. It derives from ItemEventImpl directly, so it has no
// user and does not count as a user event.
class DataEventImpl : public ItemEventImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("DataEventImpl");
    DataEventImpl(int32_t nType, BaseItemImpl* pItem, uint32_t uData) : ItemEventImpl(nType, pItem), m_uData(uData) {}
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || ItemEventImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    uint32_t GetData() const { return m_uData; }

private:
    uint32_t m_uData;
};

// Derives from BaseEventImpl and so has no item: an ItemEvent handle will not hold it. The sender
// chooses the topic and the data, while the type code is fixed.
class ChatEventImpl : public BaseEventImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("ChatEventImpl");
    ChatEventImpl(Hash topic, uint32_t uData) : BaseEventImpl(kGuiEvent_Chat), m_Topic(topic), m_uData(uData) {}
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || BaseEventImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    Hash GetTopic() const { return m_Topic; }
    uint32_t GetData() const { return m_uData; }

private:
    Hash m_Topic;
    uint32_t m_uData;
};

// The handles. Each is made from a handle or pointer holding an event; the
// checked cast reports an event of another kind, which the handle does not
// hold, and its accessors then answer 0 or null.
template <class T> class EventHandle : public HandleOf<T>
{
public:
    using HandleOf<T>::HandleOf;
    // An empty handle gives 0, which is also kGuiEvent_Pump, so test the handle before taking 0
    // for a pump event. Get belongs to a base that depends on T and is found only through this->.
    int32_t GetType() const { return this->Get() ? this->Get()->GetType() : 0; }

protected:
    // The const pointer limits the derived handles to the read-only accessors of the event.
    const T* Checked() const { return this->Get(); }
};

// Fits each event class above, since they all derive from BaseEventImpl. Reading the type through
// it first avoids the report that a narrower handle makes on a mismatch.
class BaseEvent : public EventHandle<BaseEventImpl>
{
public:
    using EventHandle<BaseEventImpl>::EventHandle;
};

// Also holds user, input, positional and data events, but not chat events.
class ItemEvent : public EventHandle<ItemEventImpl>
{
public:
    using EventHandle<ItemEventImpl>::EventHandle;
    // A handle on the item, one reference added (null for none).
    Object GetItem() const;
};

class UserEvent : public EventHandle<UserEventImpl>
{
public:
    using EventHandle<UserEventImpl>::EventHandle;
    // 0 may be a real user number or mean that the handle is empty.
    uint32_t GetUser() const { return Checked() ? Checked()->GetUser() : 0; }
};

class InputEvent : public EventHandle<InputEventImpl>
{
public:
    using EventHandle<InputEventImpl>::EventHandle;
    // As with the state and the value, a 0 here does not tell a real reading from an empty handle.
    int32_t GetChannel() const { return Checked() ? Checked()->GetChannel() : 0; }
    int32_t GetState() const { return Checked() ? Checked()->GetState() : 0; }
    float GetValue() const { return Checked() ? Checked()->GetValue() : 0.0f; }
};

class PositionalEvent : public EventHandle<PositionalEventImpl>
{
public:
    using EventHandle<PositionalEventImpl>::EventHandle;
    // Null, not a zero position, when the handle is empty, so check it before reading through it.
    const Vector2* GetPosition() const { return Checked() ? Checked()->GetPosition() : nullptr; }
};

class DataEvent : public EventHandle<DataEventImpl>
{
public:
    using EventHandle<DataEventImpl>::EventHandle;
    uint32_t GetData() const { return Checked() ? Checked()->GetData() : 0; }
};

class ChatEvent : public EventHandle<ChatEventImpl>
{
public:
    using EventHandle<ChatEventImpl>::EventHandle;
    // An empty handle answers with a default Hash.
    Hash GetTopic() const { return Checked() ? Checked()->GetTopic() : Hash(); }
    uint32_t GetData() const { return Checked() ? Checked()->GetData() : 0; }
};
} // namespace Gui
