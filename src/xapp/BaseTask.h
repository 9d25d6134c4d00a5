// Tasks: everything the task manager runs.
//
// A task is a reference-counted engine object with a task id (given by the
// task manager's birth message, taken back by its death message), an update
// contract, a message handler and a list of subscribers to whom it publishes
// messages. Its run-time class says which kind of task it is: a service, an
// entity or a logic entity; the task manager files it by that kind.
//
//     class MyService : public Service
//     {
//         QOR_DECLARE_TASK_CLASS(MyService, XServiceClass)
//     public:
//         int32_t LogicalUpdate(uint32_t uTime) override { ...; return 33; }
//     };
//     QOR_IMPLEMENT_TASK_CLASS(MyService, Service, XServiceClass, nullptr, &g_MyUnit)
#pragma once

#include <cstdint>

#include "xbase/QorObject.h"

class Message;
class BaseTask;

constexpr uint32_t kTaskIdInvalid = 0xFFFFFFFFu;

// The class types of tasks: plain run-time classes that carry the task kind
// in their category.
class XEntityClass : public QorClass
{
public:
    XEntityClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate)
        : QorClass(pRecord, pParent, pfnCreate, kCategoryEntity, nullptr)
    {
    }
};

class XServiceClass : public QorClass
{
public:
    XServiceClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate)
        : QorClass(pRecord, pParent, pfnCreate, kCategoryService, nullptr)
    {
    }
};

class XLogicEntityClass : public QorClass
{
public:
    XLogicEntityClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate)
        : QorClass(pRecord, pParent, pfnCreate, kCategoryLogicEntity, nullptr)
    {
    }
};

#define QOR_DECLARE_TASK_CLASS(Self, Kind) QOR_DECLARE_CLASS_KIND(Self, Kind)

#define QOR_IMPLEMENT_TASK_CLASS(Self, Parent, Kind, pGuid, pUnit)                     \
    QOR_CLASS_RECORD_(Self, pGuid, pUnit, 0);                                         \
    Kind Self::c_class(&Self::c_record, &Parent::c_class, &Self::QorCreate);          \
    QOR_CLASS_REGISTRAR_(Self, pUnit)

// A handler of published messages: a plain function given the subscriber
// (with the node's adjustment added) and the message.
typedef int32_t (*XMessageHandlerFunc)(void* pSubscriber, Message* pMsg);

// The handler function that calls T::Method on the subscriber.
template <class T, int32_t (T::*Method)(Message*)>
int32_t QorMemberHandler(void* pSubscriber, Message* pMsg)
{
    return (static_cast<T*>(pSubscriber)->*Method)(pMsg);
}

// One subscription of an object to the messages a task publishes. The node
// belongs to the subscriber; unsubscribe it before it goes.
struct MessageHandler
{
    MessageHandler* m_pNext = nullptr;
    MessageHandler* m_pPrev = nullptr;
    BaseTask* m_pPublisher = nullptr;
    void* m_pSubscriber = nullptr;
    uint32_t m_uReserved0 = 0;
    uint32_t m_uReserved1 = 0;
    XMessageHandlerFunc m_pfnHandler = nullptr; // null: the subscriber task's HandleMessage
    intptr_t m_nAdjust = 0;
};

class BaseTask : public QorObject<IXSerializable, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(BaseTask)
    QOR_BEGIN_INTERFACE_MAP(BaseTask)
        QOR_INTERFACE_ENTRY(IXSerializable)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // Update results.
    static constexpr int32_t kUpdateNextFrame = 0;
    static constexpr int32_t kUpdateNever = -1;

    // Update flags (split mode): where a new task is scheduled.
    static constexpr uint32_t kUpdateFlagLogical = 1;
    static constexpr uint32_t kUpdateFlagGraphical = 2;

    BaseTask();
    ~BaseTask() override;

    HRESULT Write(IXObjectOutputStream* pStream) override { return E_NOTIMPL; }
    HRESULT Read(IXObjectInputStream* pStream) override { return E_NOTIMPL; }

    virtual int32_t Update(uint32_t uTime) { return kUpdateNever; }
    virtual int32_t LogicalUpdate(uint32_t uTime) { return kUpdateNever; }
    virtual int32_t GraphicalUpdate(uint32_t uTime) { return kUpdateNever; }
    virtual uint32_t GetUpdateFlags() { return kUpdateFlagLogical; }
    // Birth, check and death messages; everything else is ignored. 0.
    virtual HRESULT HandleMessage(Message* pMsg);

    uint32_t GetTaskId() const { return m_TaskId; }
    uint32_t GetInstanceSerial() const { return m_uInstanceSerial; }

    // Subscriptions.
    static void Subscribe(BaseTask* pPublisher, MessageHandler* pNode, void* pSubscriber,
                          XMessageHandlerFunc pfnHandler = nullptr, intptr_t nAdjust = 0);
    static void Unsubscribe(MessageHandler* pNode);
    // Calls the subscribers newest first; stops at the first negative result,
    // which it returns (else 0).
    static HRESULT PublishMessage(BaseTask* pPublisher, Message* pMsg);
    MessageHandler* GetFirstHandler() const { return m_pHandlerList; }

    // Messaging through the task manager with this task's id.
    HRESULT SendTo(uint32_t uTaskId, Message* pMsg);
    HRESULT SendToClass(QorClass* pClass, Message* pMsg, bool bDerived);
    HRESULT SendToParent(Message* pMsg);
    HRESULT BroadcastToOwnChildren(Message* pMsg);
    // Queued posting from tasks is not meant to be used: reported, then done.
    HRESULT PostTo(uint32_t uTaskId, Message* pMsg, bool bChildren);
    HRESULT PostToClass(QorClass* pClass, Message* pMsg, bool bDerived);
    HRESULT PostToParent(Message* pMsg);
    void RemoveSelf();

protected:
    uint32_t m_TaskId = kTaskIdInvalid;
    uint32_t m_uInstanceSerial;
    uint32_t m_uReserved = 40;
    MessageHandler* m_pHandlerList = nullptr;
};

// Services live as long as the application; every frame by default outside
// split mode.
class Service : public BaseTask
{
    QOR_DECLARE_TASK_CLASS(Service, XServiceClass)
public:
    int32_t Update(uint32_t uTime) override { return kUpdateNextFrame; }
};

class Entity : public BaseTask
{
    QOR_DECLARE_TASK_CLASS(Entity, XEntityClass)
};

class LogicEntity : public BaseTask
{
    QOR_DECLARE_TASK_CLASS(LogicEntity, XLogicEntityClass)
};

// Keeps the task time of its last update, advancing in steps of at most 10 ms.
class TimerService : public Service
{
    QOR_DECLARE_TASK_CLASS(TimerService, XServiceClass)
public:
    TimerService();
    int32_t Update(uint32_t uTime) override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    int32_t GraphicalUpdate(uint32_t uTime) override { return kUpdateNever; }
    uint32_t GetUpdateFlags() override { return kUpdateFlagLogical | kUpdateFlagGraphical; }
    static uint32_t GetTime();
};

// A new task of class T made by its class (so it is in the class's list of
// live instances), with a count of 0.
template <class T>
T* QorNewTask()
{
    return static_cast<T*>(QorCreateObject<T>());
}
