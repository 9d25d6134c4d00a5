// Drawing by code in the middle of the engine's scene traversal. An
// XCustomDraw node refers to the task object that draws it; when the OpenGL
// draw action meets the node it flushes the shape state the previous node
// left, resets texture stage 0 and calls the entity's Draw. CustomDraw is
// the base of entities that draw by code: it installs that draw method,
// owns the group of a "CustomDraw" resource instance and hangs its nodes
// under it. Its own Draw does nothing.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "xctr/XContainerDecl.h"
#include "xs/XS_Core.h"

class IXResourceInstance;
class XActionBase;
class XContainer;
class XCustomDescriptor;
class XCustomInstance;

#define XW_XCUSTOMDRAW(CLASS, FIELD)                                                                                   \
    CLASS(XCustomDraw, XShape, "{E0E43DB5-6A34-4732-907A-AE07AE8C08BC}", 0)                                            \
    FIELD(Interface, m_pTask, "Task", Single, nullptr)                                                                 \
    FIELD(Uint32, m_uUserId, "UserId", Single, 0)

class XCustomDraw : public XShape
{
    QOR_CONTAINER(XW_XCUSTOMDRAW)
public:
    ~XCustomDraw() override;
    // Holds the drawer (one reference; the previous one released).
    void SetTask(TaskObject* pTask);
    TaskObject* GetTask() const;
};

class CustomDraw : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(CustomDraw, XEntityClass)

public:
    CustomDraw();
    ~CustomDraw() override;

    int32_t Reserved() override { return 2; }
    void Shutdown() override;
    // What the node draws; nothing here.
    virtual void Draw(XActionBase* pAction, XCustomDraw* pNode) {}

    // A new node (one reference for the caller) under the group of a new
    // "CustomDraw" instance in the layers; the entity keeps that group (and
    // only the last one). The node is never culled. *ppInstance gets the
    // instance with a reference, or null.
    XCustomDraw* CreateNode(IXResourceInstance** ppInstance, const char* pszLayers, uint32_t uUserId);

    XGroup* GetGroup() const { return m_pGroup; }

    // The draw method of XCustomDraw in the draw action's table.
    static HRESULT DrawNode(XActionBase* pAction, XContainer* pNode);
    // The custom-resource callbacks "CustomDrawCreate" (the resource's
    // scene root) and "CustomDrawInstance" (a fresh group that waits for
    // CreateNode).
    static void OnCreate(XCustomDescriptor* pDescriptor);
    static HRESULT OnInstance(XCustomInstance* pInstance);
    // The group waiting for CreateNode, or null.
    static XGroup* GetWaitingGroup() { return c_Group; }
    // Drops the waiting group and the empty shape (shut-down).
    static void ReleaseStatics();

private:
    static XGroup* c_Group;
    XGroup* m_pGroup = nullptr; // one reference
};
