// Feeds arbitrary bytes to the GUI's layout loader as "data:/FrontEnd.gui",
// then creates every item id of its table (the front end's menu buttons
// among the kinds), lays the tree out once and lets everything go: a layout
// that does not fit is refused whole, and every GUI object made for a run
// is gone at its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const bool s_bStarted = [] {
        Gui::Init(Gui::Config());
        // The front end's kinds too, as the front end registers them.
        FeRegisterButtonKinds();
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
