// For the fuzz programs of the GUI's layout file: feeds the bytes to the
// layout loader as "data:/FrontEnd.gui" with the kinds the program
// registers once, then creates every item id of its table, lays the tree
// out once and lets everything go. A layout that does not fit is refused
// whole, and every GUI object made for a run must be gone at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"

inline int RunGuiLayoutFuzz(const uint8_t* pData, size_t nSize, void (*pfnRegisterKinds)())
{
    static const bool s_bStarted = [pfnRegisterKinds] {
        Gui::Init(Gui::Config());
        pfnRegisterKinds();
        return true;
    }();
    (void)s_bStarted;
    if (nSize > 0xFFFFFF)
        return 0;
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    if (Gui::DataLibImplLoadFrom(pData, static_cast<uint32_t>(nSize), "fuzz.gui"))
    {
        Gui::GridItem main = Gui::GetMainItem();
        for (uint32_t uId : Gui::DataLibImplGetIds())
        {
            Gui::BaseItem item;
            Gui::BaseItem::Create(item, uId);
            // Only items without a parent can join the tree.
            if (item.IsValid() && !item->GetParentImpl())
                main->AddChild(item.Get());
        }
        Gui::Update();
        main->RemoveAll();
        Gui::Update();
    }
    Gui::DataLibImplFree();
    if (Gui::ObjectImpl::GetLiveCount() != nLive)
        std::abort();
    return 0;
}
