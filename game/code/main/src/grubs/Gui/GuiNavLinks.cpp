/*
 * Collects, per item name, ordered candidate targets for four directions and later writes the
 * chosen links into a form. AddRows and AddTo both go through Add, so an item keeps one entry
 * however often it is named. Apply only reads the table, so it can run again after items are shown
 * or hidden.
 */
#include "grubs/Gui/GuiNavLinks.h"

namespace
{
bool CanTakeFocus(const Gui::FormItemImpl* pForm, uint32_t uName)
{
    const Gui::BaseItemImpl* pItem = pForm->FindChild(Gui::Hash(uName));
    return pItem &&
           pItem->AreAllFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
}
} // namespace

uint32_t GuiNavLinks::Add(Gui::Hash item)
{
    for (uint32_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].uName == item.Value())
            return i;
    m_Entries.push_back(Entry{item.Value(), {}});
    return static_cast<uint32_t>(m_Entries.size() - 1);
}

void GuiNavLinks::AddTo(Gui::Hash item, Gui::FormLink link, Gui::Hash candidate)
{
    // The link value indexes the array directly, so the four directions have to stay within 0 to
    // 3.
    m_Entries[Add(item)].aCandidates[link].push_back(candidate.Value());
}

void GuiNavLinks::Apply(const Gui::FormItem& form) const
{
    Gui::FormItemImpl* pForm = form.Get();
    if (!pForm)
        return;
    for (const Entry& entry : m_Entries)
    {
        if (!CanTakeFocus(pForm, entry.uName))
            continue;
        for (uint32_t uLink = 0; uLink < 4; ++uLink)
        {
            const auto link = static_cast<Gui::FormLink>(uLink);
            // Emptied first, so a direction with no usable candidate drops the target of an
            // earlier Apply.
            pForm->SetNav(Gui::Hash(entry.uName), link, Gui::Hash(Gui::kHashEmpty));
            for (uint32_t uCandidate : entry.aCandidates[uLink])
                if (CanTakeFocus(pForm, uCandidate))
                {
                    pForm->SetNav(Gui::Hash(entry.uName), link, Gui::Hash(uCandidate));
                    break;
                }
        }
    }
}

void GuiNavLinks::AddRows(const Row* pRows, size_t uCount)
{
    for (size_t i = 0; i < uCount; ++i)
    {
        const Gui::Hash item(pRows[i].pszItem);
        // Needed for a row without candidates: its entry makes Apply clear the item's four links.
        Add(item);
        for (const char* psz : pRows[i].up)
            AddUp(item, Gui::Hash(psz));
        for (const char* psz : pRows[i].down)
            AddDown(item, Gui::Hash(psz));
        for (const char* psz : pRows[i].left)
            AddLeft(item, Gui::Hash(psz));
        for (const char* psz : pRows[i].right)
            AddRight(item, Gui::Hash(psz));
    }
}
