// Feeds arbitrary bytes to the GUI's layout loader with the front end's item
// classes registered, as the front end registers them: the screen forms
// (their fragments, contents and placement), the scrolling grid (its gaps,
// topics and forced columns), its cells and the credits roll (sizes, gap
// and text key) read their records from the bytes. Every item id is
// created, the tree laid out once and everything let go: a record that
// does not fit refuses its item, and every GUI object made for a run is
// gone at its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/frontend/FeScreenFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const bool s_bStarted = [] {
        Gui::Init(Gui::Config());
        FeRegisterItemClasses();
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
