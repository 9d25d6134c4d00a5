// Navigation link tables for owners that show and hide their items at run
// time: per item, ordered candidate targets per direction; applying the
// table to a form links each direction to the first candidate that can
// take the focus at that moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiFormItemImpl.h"

class GuiNavLinks
{
public:
    // The index of the item's entry (appended when it has none).
    uint32_t Add(Gui::Hash item);
    void AddUp(Gui::Hash item, Gui::Hash candidate) { AddTo(item, Gui::kFormLink_Up, candidate); }
    void AddDown(Gui::Hash item, Gui::Hash candidate) { AddTo(item, Gui::kFormLink_Down, candidate); }
    void AddLeft(Gui::Hash item, Gui::Hash candidate) { AddTo(item, Gui::kFormLink_Left, candidate); }
    void AddRight(Gui::Hash item, Gui::Hash candidate) { AddTo(item, Gui::kFormLink_Right, candidate); }
    // Items that cannot take the focus keep the form's links; the others get
    // their first visible, active, focusable candidate per direction (direct
    // children of the form only), or no link.
    void Apply(const Gui::FormItem& form) const;
    // A table of items with their candidates per direction, as screens write
    // their links: each row adds its item and its candidates in order.
    struct Row
    {
        const char* pszItem;
        std::vector<const char*> up, down, left, right;
    };
    void AddRows(const Row* pRows, size_t uCount);
    template <size_t N>
    void AddRows(const Row (&rows)[N])
    {
        AddRows(rows, N);
    }
    void Clear() { m_Entries.clear(); }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Entries.size()); }

private:
    struct Entry
    {
        uint32_t uName;
        std::vector<uint32_t> aCandidates[4]; // up, down, left, right
    };
    void AddTo(Gui::Hash item, Gui::FormLink link, Gui::Hash candidate);

    std::vector<Entry> m_Entries;
};
