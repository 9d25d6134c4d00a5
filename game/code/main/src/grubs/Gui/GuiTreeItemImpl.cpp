/*
 * Passes unhandled events up the parent chain and keeps the parent link, which must be cleared
 * before the item moves to another list or dies.
 */
#include "grubs/Gui/GuiTreeItemImpl.h"

#include "grubs/Gui/GuiListItemImpl.h"
#include "xbase/XDebug.h"

namespace Gui
{
TreeItemImpl::~TreeItemImpl()
{
    QOR_CHECK(m_Parent == nullptr, "m_Parent == 0");
}

bool TreeItemImpl::HandleEvent(BaseEventImpl* pEvent)
{
    return m_Parent ? m_Parent->HandleEvent(pEvent) : false;
}

void TreeItemImpl::SetParent(ListItemImpl* pParent)
{
    QOR_CHECK(m_Parent == nullptr || pParent == nullptr, "(m_Parent == 0) || (Parent == 0)");
    m_Parent = pParent;
}
} // namespace Gui
