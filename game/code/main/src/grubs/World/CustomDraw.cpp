/*
 * Lets entities draw with their own code during scene traversal. Constructing an entity registers
 * one shared static method, DrawNode, for the XCustomDraw class; the draw action calls it with the
 * node, and it forwards to the virtual Draw of the entity the node holds. CreateNode asks the
 * resource manager for an instance, whose callback OnInstance leaves a new group in the static
 * c_Group. CreateNode then takes that group over, so the callback must have run before the group
 * is looked for.
 */
#include "grubs/World/CustomDraw.h"

#include <cmath>

#include "grubs/Landscape3D/SceneParts.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XAction.h"
#include "xctr/XContainerDeclImpl.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XCustomResource.h"
#include "xrm/XResourceInstance.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Draw.h"
#include "xs/XS_Main.h"
#include "xsogl/XOglDrawAction.h"

QOR_DEFINE_CONTAINER(XW_XCUSTOMDRAW, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(CustomDraw, BaseEntity, XEntityClass, &CLSID_CustomDraw, &g_GameUnit)

XGroup* CustomDraw::c_Group = nullptr;

namespace
{
// Made on first use: drawing it flushes the shape state the node before
// left behind.
XShape* g_pEmptyShape = nullptr;

using SceneParts::Drop;

// The render manager's OpenGL draw action and its dispatch table.
IXActionDispatchTable* DrawTable()
{
    IXRenderManager* pRender = QorGetRenderManager();
    IXAction* pDrawAction = pRender ? pRender->GetDrawAction() : nullptr;
    // A missing render manager or draw action is reported and gives null. The table check below
    // also only reports, so callers test the result before using it.
    if (!QOR_CHECK(pDrawAction != nullptr, "pDrawAction"))
        return nullptr;
    IXActionDispatchTable* pTable = pDrawAction->GetDispatchTable();
    QOR_CHECK(pTable != nullptr, "pDADT");
    return pTable;
}
} // namespace

XCustomDraw::~XCustomDraw()
{
    if (m_pTask)
        m_pTask->Release();
    m_pTask = nullptr;
}

void XCustomDraw::SetTask(TaskObject* pTask)
{
    IXUnknown* pNew = pTask ? static_cast<IXUnknown*>(static_cast<IXSerializable*>(pTask)) : nullptr;
    // The new task is referenced before the old one is released. In the other order, setting the
    // same task again could destroy it in between.
    if (pNew)
        pNew->AddRef();
    if (m_pTask)
        m_pTask->Release();
    m_pTask = pNew;
}

TaskObject* XCustomDraw::GetTask() const
{
    // The field holds a plain interface pointer, so the type is checked at run time: the result is
    // null when nothing is held or the object is no TaskObject. No reference is added for the
    // caller.
    return m_pTask ? dynamic_cast<TaskObject*>(m_pTask) : nullptr;
}

CustomDraw::CustomDraw()
{
    if (IXActionDispatchTable* pTable = DrawTable())
        pTable->AddMethod(&XCustomDraw::c_class, &CustomDraw::DrawNode, 1);
}

CustomDraw::~CustomDraw()
{
    Drop(m_pGroup);
}

void CustomDraw::Shutdown()
{
    // One method serves every entity: the first to shut down removes it.
    if (IXActionDispatchTable* pTable = DrawTable())
        pTable->RemoveMethod(&XCustomDraw::c_class, &CustomDraw::DrawNode);
    BaseEntity::Shutdown();
}

XCustomDraw* CustomDraw::CreateNode(IXResourceInstance** ppInstance, const char* pszLayers, uint32_t uUserId)
{
    IXResourceInstance* pInstance = nullptr;
    IXGraphicalResourceManager* pManager = GrmGetManager();
    if (!pManager || XFAILED(pManager->CreateInstance("CustomDraw", &pInstance, pszLayers, false)) || !pInstance)
        QOR_CHECK(false, "Couldn't create the CustomDraw resource, is it in the bundle and are the above functions "
                         "defined?");
    // A caller that passes no ppInstance gives up the instance's reference here. The waiting group
    // has a reference of its own in c_Group and can still be taken below.
    if (ppInstance)
        *ppInstance = pInstance;
    else if (pInstance)
        pInstance->Release();

    // The instance callback left its group waiting.
    if (QOR_CHECK(c_Group != nullptr, "c_Group was not created!"))
    {
        Drop(m_pGroup);
        // The reference moves from the static to the entity without a change of count. Clearing
        // c_Group keeps the next OnInstance, or ReleaseStatics, from dropping a group that now
        // belongs to this entity.
        m_pGroup = c_Group;
        c_Group = nullptr;
    }
    XCustomDraw* pNode = QorCreateHeld<XCustomDraw>();
    if (!pNode)
        return nullptr;
    pNode->SetTask(this);
    pNode->m_uUserId = uUserId;
    // When no new group arrived, the node goes under the group kept from an earlier call; with
    // none at all it is returned without a parent.
    if (m_pGroup)
        m_pGroup->AddChild(pNode);
    // The box from -1e8 to 1e8 on every axis: the node is never culled.
    const float afSphere[4] = {0.0f, 0.0f, 0.0f, 1.0e8f * std::sqrt(3.0f)};
    // The radius is half the box's diagonal, 1e8 * sqrt(3) or about 1.73e8, so the sphere reaches
    // the corners too.
    XNode::SetBounds(pNode, afSphere);
    pNode->m_eBoundMode = kUpdateModeStatic;
    return pNode;
}

HRESULT CustomDraw::DrawNode(XActionBase* pAction, XContainer* pContainer)
{
    if (!g_pEmptyShape)
        g_pEmptyShape = QorCreateHeld<XShape>();
    if (g_pEmptyShape)
        QorApplyAction(pAction, g_pEmptyShape);
    XDrawAction* pDraw = dynamic_cast<XDrawAction*>(pAction);
    // With another kind of action or state manager the stage reset is skipped, but the entity
    // still draws.
    if (XStateManager* pStates = pDraw ? dynamic_cast<XStateManager*>(pDraw->GetStateManager()) : nullptr)
    {
        pStates->InvalidateFirstStage();
        if (QOR_CHECK(pStates->GetStageCount() > 0, "__n < size()"))
            pStates->SetStageState(XStateManagerSingleton::Get()->GetDefaultStage(), 0);
    }
    XCustomDraw* pNode = static_cast<XCustomDraw*>(pContainer);
    // A node without a task, or whose task is no CustomDraw, draws nothing and the method still
    // returns S_OK.
    if (CustomDraw* pEntity = dynamic_cast<CustomDraw*>(pNode->GetTask()))
        pEntity->Draw(pAction, pNode);
    return S_OK;
}

void CustomDraw::OnCreate(XCustomDescriptor* pDescriptor)
{
    if (!pDescriptor)
        return;
    if (XInteriorNode* pRoot = QorCreateHeld<XInteriorNode>())
    {
        pDescriptor->SetGraph(pRoot);
        // Gives up the creating reference once the descriptor has the root.
        pRoot->Release();
    }
}

HRESULT CustomDraw::OnInstance(XCustomInstance* pInstance)
{
    XTransform* pTransform = XTransform::Create();
    XGroup* pGroup = QorCreateHeld<XGroup>();
    if (pTransform && pGroup)
    {
        pTransform->SetScale(1.0f, 1.0f, 1.0f);
        pTransform->SetTranslate(0.0f, 0.0f, 0.0f);
        pGroup->SetCore(pTransform);
        // A group still waiting from an instance nobody took goes.
        Drop(c_Group);
        c_Group = pGroup;
        // Cleared because c_Group now owns the reference. The Drop at the end thus frees the group
        // only when the transform could not be made.
        pGroup = nullptr;
        if (pInstance)
            pInstance->SetContent(c_Group);
    }
    Drop(pTransform);
    Drop(pGroup);
    return S_OK;
}

void CustomDraw::ReleaseStatics()
{
    Drop(c_Group);
    Drop(g_pEmptyShape);
}
