// The game task tree's node: every object of the game's logic (the game
// flow, managers, entities, gadgets, payloads, effects) is a TaskObject in
// one tree that TaskMan walks once per 33 ms logical step and once per
// drawn frame, and writes into a snapshot and reads back.
//
// Links: a counted first-child and a counted next-sibling reference, so the
// tree holds one reference on each node; children keep insertion order,
// which is both the update order and the snapshot order. The parent link is
// a plain back pointer, set only while the node is in a tree.
#pragma once

#include <cstdint>

#include "xapp/BaseTask.h"
#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"

class TaskMan;

// Cleared by the round logic while a round plays: no task object may be
// created then (asserted by the constructor).
extern uint8_t g_CreationEnabled;

class TaskObject : public QorObject<IXSerializable, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(TaskObject)
    QOR_BEGIN_INTERFACE_MAP(TaskObject)
        QOR_INTERFACE_ENTRY(IXSerializable)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    TaskObject();
    ~TaskObject() override;
    TaskObject(const TaskObject&) = delete;
    TaskObject& operator=(const TaskObject&) = delete;

    // Task objects are not archived.
    HRESULT Write(IXObjectOutputStream* pStream) override { return E_NOTIMPL; }
    HRESULT Read(IXObjectInputStream* pStream) override { return E_NOTIMPL; }

    // Once, when the object enters the tree as root or through the game flow.
    virtual void Initialise() {}
    virtual int32_t Reserved() { return 1; }
    // One 33 ms step; the argument is the game logic clock in ms.
    virtual int32_t LogicalUpdate(uint32_t uClock) { return 1; }
    // Once per drawn frame, with the graphical clock in ms.
    virtual int32_t GraphicalUpdate(uint32_t uClock) { return 1; }
    // When the object leaves the tree.
    virtual void Shutdown() {}
    // A suspended object and its whole subtree are skipped by both walks.
    virtual void Suspend() { m_Suspended = 1; }
    virtual void Resume() { m_Suspended = 0; }

    // Snapshot operations: SaveData writes exactly GetDataSize bytes and
    // LoadData reads as many; both return the count. A class with data of its
    // own adds its bytes to GetDataSize and writes them after its base's.
    virtual uint32_t GetDataSize() { return 1; }
    virtual void PreSave() {}
    virtual void PreLoad() {}
    virtual uint32_t SaveData(uint8_t* pDest);
    virtual uint32_t LoadData(const uint8_t* pSource);
    virtual void PostLoad() {}
    // Registers the object's simulated data blocks (Property::Register).
    virtual void RegisterProperties() {}

    bool IsSuspended() const { return m_Suspended != 0; }
    TaskObject* GetFirstChild() const { return m_pFirstChild.Get(); }
    TaskObject* GetNextSibling() const { return m_pNextSibling.Get(); }
    TaskObject* GetParent() const { return m_pParent; }

private:
    friend class TaskMan;

    // Counts every change the task manager makes to any tree's links (its
    // walk order is kept while they stand still).
    static uint32_t s_uTreeChanges;

    uint8_t m_Suspended = 0;
    QorPtr<TaskObject> m_pFirstChild;
    QorPtr<TaskObject> m_pNextSibling;
    TaskObject* m_pParent = nullptr;
};

// The base of the managers in the task tree; no data of its own. Its class
// is of the engine's entity kind, as are the entities'.
class BaseManager : public TaskObject
{
    QOR_DECLARE_TASK_CLASS(BaseManager, XEntityClass)
};
