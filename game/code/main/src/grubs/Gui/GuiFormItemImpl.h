// The form: a grid item that moves a user's focus between the items inside
// it along link tables (up, down, left, right and a fifth link per item
// name) when navigation events climb to it, and that shows one page (child)
// at a time unless flag 0x8000 shows them all.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiRecordFields.h"

namespace Gui
{
enum FormFlags : uint32_t
{
    kFormFlag_ShowAll = 0x8000,
};

enum FormLink : uint32_t
{
    kFormLink_Up = 0,
    kFormLink_Down = 1,
    kFormLink_Left = 2,
    kFormLink_Right = 3,
    kFormLink_Fifth = 4,
    kFormLink_Count = 5,
};

class FormItemImpl : public GridItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("FormItemImpl");

    // An item's name and its five targets (0 or 5381: no link).
    using Links = FormLinks;
    static_assert(sizeof(Links::auTargets) / sizeof(uint32_t) == kFormLink_Count);
    // The fields a form's record adds after its list part.
    struct Record
    {
        std::vector<Links> links;
        template <class V>
        void Fields(V&& v)
        {
            v("link", LinkList{links});
        }
    };

    FormItemImpl() = default;
    // The list's record, then the link count and the links (name and five
    // targets each); paged forms show only their first child.
    explicit FormItemImpl(Data& reader);
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || GridItemImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    // Navigation events (19 to 23) follow the links of the item they came
    // from; an empty link passes the navigation on from the form itself.
    bool HandleEvent(BaseEventImpl* pEvent) override;

    // Sets (or with an empty target clears) one link of the item; an item
    // left without links loses its entry.
    void SetNav(Hash item, FormLink link, Hash target);
    void SetNavUp(Hash item, Hash target) { SetNav(item, kFormLink_Up, target); }
    void SetNavDown(Hash item, Hash target) { SetNav(item, kFormLink_Down, target); }
    void SetNavLeft(Hash item, Hash target) { SetNav(item, kFormLink_Left, target); }
    void SetNavRight(Hash item, Hash target) { SetNav(item, kFormLink_Right, target); }
    void SetNavFifth(Hash item, Hash target) { SetNav(item, kFormLink_Fifth, target); }
    // The entry of the item, null for none.
    const Links* FindLinks(Hash item) const;
    uint32_t GetLinkCount() const { return static_cast<uint32_t>(m_Links.size()); }
    // Moves the user's focus to the first descendant of that name (depth
    // first): the lists on the way select it, a paged form shows its page.
    // A form found there must accept the focus (event 18) first.
    void MoveFocus(BaseItemImpl* pFrom, Hash target, uint32_t uUser);

    // The link table of a record, for the layout writer.
    static void WriteLinks(RecordWriter& writer, const std::vector<Links>& links);

private:
    Links* Find(uint32_t uName);
    // Shows the page at that index only (paged forms).
    void ShowPage(int32_t nIndex);

    std::vector<Links> m_Links;
};

class FormItem : public HandleOf<FormItemImpl>
{
public:
    using HandleOf<FormItemImpl>::HandleOf;
    using HandleOf<FormItemImpl>::operator=;
    void SetNavUp(Hash item, Hash target) const;
    void SetNavDown(Hash item, Hash target) const;
    void SetNavLeft(Hash item, Hash target) const;
    void SetNavRight(Hash item, Hash target) const;
    void SetNavFifth(Hash item, Hash target) const;
    void LinkLeftRight(Hash left, Hash right) const;
    void LinkUpDown(Hash upper, Hash lower) const;
};
} // namespace Gui
