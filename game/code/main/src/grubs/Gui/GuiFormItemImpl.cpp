/*
 * Navigation events become focus moves here. HandleEvent looks up the link entry of the item an
 * event came from, and MoveFocus selects the target in every list between it and the form. Events
 * from items without an entry go to the grid's handler. The entries sit in a flat vector searched
 * from the front, so a pointer from Find holds only until SetNav next adds or removes an entry.
 */
#include "grubs/Gui/GuiFormItemImpl.h"

#include <algorithm>

#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"

namespace Gui
{
namespace
{
constexpr uint32_t kLinkGrowth = 16;

// The first descendant of that name, depth first in child order.
BaseItemImpl* FindDescendant(const ListItemImpl* pList, uint32_t uName)
{
    // A child is compared before its own children, and its whole subtree before the next sibling.
    // A match deep inside child 0 therefore wins over child 1 itself.
    for (int32_t i = 0; i < pList->GetCount(); ++i)
    {
        BaseItemImpl* pChild = pList->GetChild(i);
        if (pChild->GetName().Value() == uName)
            return pChild;
        if (pChild->IsKindOf(ListItemImpl::g_TypeId))
            if (BaseItemImpl* pFound = FindDescendant(static_cast<ListItemImpl*>(pChild), uName))
                return pFound;
    }
    return nullptr;
}
} // namespace

FormItemImpl::FormItemImpl(Data& reader) : GridItemImpl(reader)
{
    // The base constructor has already consumed the list part of the record, so the reader stands
    // at the links.
    Record record;
    ReadFields(record, reader);
    m_Links = std::move(record.links);
    // ModifyFlags takes the flags to clear first and those to set second. The loop starts at 1, so
    // child 0 keeps the visibility it was loaded with.
    if (!AreAnyFlags(kFormFlag_ShowAll))
        for (int32_t i = 1; i < GetCount(); ++i)
            GetChild(i)->ModifyFlags(kBaseFlag_Visible, 0);
}

FormItemImpl::Links* FormItemImpl::Find(uint32_t uName)
{
    for (Links& links : m_Links)
        if (links.uName == uName)
            return &links;
    return nullptr;
}

const FormItemImpl::Links* FormItemImpl::FindLinks(Hash item) const
{
    return const_cast<FormItemImpl*>(this)->Find(item.Value());
}

void FormItemImpl::SetNav(Hash item, FormLink link, Hash target)
{
    Links* pLinks = Find(item.Value());
    if (target.IsEmpty())
    {
        if (!pLinks)
            return;
        pLinks->auTargets[link] = target.Value();
        // One target other than 0 or 5381 is enough to keep the entry.
        for (uint32_t uTarget : pLinks->auTargets)
            if (!Hash::IsEmptyValue(uTarget))
                return;
        // The last entry fills the gap.
        *pLinks = m_Links.back();
        m_Links.pop_back();
        return;
    }
    if (!pLinks)
    {
        // Reached only with pLinks null, so no pointer into the vector is lost when it moves. A
        // 17th entry on a capacity of 16 asks for room for 32.
        if (m_Links.size() == m_Links.capacity())
            m_Links.reserve(m_Links.capacity() + kLinkGrowth);
        m_Links.emplace_back();
        pLinks = &m_Links.back();
        pLinks->uName = item.Value();
    }
    pLinks->auTargets[link] = target.Value();
}

bool FormItemImpl::HandleEvent(BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    // This range check also bounds the table index below: event 21 gives 21 - 19 = 2, the left
    // link. The event numbers must therefore stay in the order of FormLink.
    if (nType < kGuiEvent_NavigateUp || nType > kGuiEvent_NavigateFifth ||
        !pEvent->IsKindOf(UserEventImpl::g_TypeId))
        return GridItemImpl::HandleEvent(pEvent);
    auto* pUserEvent = static_cast<UserEventImpl*>(pEvent);
    BaseItemImpl* pFrom = pUserEvent->GetItem();
    const Links* pLinks = pFrom ? Find(pFrom->GetName().Value()) : nullptr;
    if (!pLinks)
        return GridItemImpl::HandleEvent(pEvent);
    const uint32_t uTarget = pLinks->auTargets[nType - kGuiEvent_NavigateUp];
    // The fifth event is consumed here even when its target is empty; the other four are consumed
    // only with a target set, whether or not MoveFocus then finds it.
    if (nType == kGuiEvent_NavigateFifth || !Hash::IsEmptyValue(uTarget))
    {
        MoveFocus(pFrom, Hash(uTarget), pUserEvent->GetUser());
        return true;
    }
    // Off this form's edge: the navigation goes on from the form itself.
    UserEventImpl onward(nType, this, pUserEvent->GetUser());
    return GridItemImpl::HandleEvent(&onward);
}

void FormItemImpl::MoveFocus(BaseItemImpl* pFrom, Hash target, uint32_t uUser)
{
    BaseItemImpl* pFound = FindDescendant(this, target.Value());
    if (!pFound)
        return;
    if (pFound->IsKindOf(FormItemImpl::g_TypeId))
    {
        // Asked before any selection changes, so a form that refuses leaves focus and page as they
        // were.
        UserEventImpl enter(kGuiEvent_FormEnter, pFrom, uUser);
        if (!pFound->HandleEvent(&enter))
            return;
    }
    BaseItemImpl* pChild = pFound;
    for (ListItemImpl* pList = pFound->GetParentImpl(); pList; pChild = pList, pList = pList->GetParentImpl())
    {
        pList->SetSelectedIndex(uUser, pList->IndexOf(pChild));
        // Leaving here skips the loop's advance step, so pChild is still the form's direct child,
        // the page ShowPage needs. For form > page > list > button, it ends as page.
        if (pList == this)
            break;
    }
    if (!AreAnyFlags(kFormFlag_ShowAll))
        ShowPage(IndexOf(pChild));
}

void FormItemImpl::ShowPage(int32_t nIndex)
{
    // An index that matches no child hides them all.
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        if (i == nIndex)
            GetChild(i)->ModifyFlags(0, kBaseFlag_Visible);
        else
            GetChild(i)->ModifyFlags(kBaseFlag_Visible, 0);
    }
}

void FormItemImpl::WriteLinks(RecordWriter& writer, const std::vector<Links>& links)
{
    // The same Record describes the fields for reading and writing, so both sides keep one format.
    Record record{links};
    WriteFields(record, writer);
}

void FormItem::SetNavUp(Hash item, Hash target) const
{
    if (Get())
        Get()->SetNavUp(item, target);
}

void FormItem::SetNavDown(Hash item, Hash target) const
{
    if (Get())
        Get()->SetNavDown(item, target);
}

void FormItem::SetNavLeft(Hash item, Hash target) const
{
    if (Get())
        Get()->SetNavLeft(item, target);
}

void FormItem::SetNavRight(Hash item, Hash target) const
{
    if (Get())
        Get()->SetNavRight(item, target);
}

void FormItem::SetNavFifth(Hash item, Hash target) const
{
    if (Get())
        Get()->SetNavFifth(item, target);
}

void FormItem::LinkLeftRight(Hash left, Hash right) const
{
    // A link is one-way, so a pair takes two entries: left gets a right target and right gets a
    // left one.
    SetNavRight(left, right);
    SetNavLeft(right, left);
}

void FormItem::LinkUpDown(Hash upper, Hash lower) const
{
    SetNavDown(upper, lower);
    SetNavUp(lower, upper);
}
} // namespace Gui
