// Feeds arbitrary bytes to a GUI user's snapshot loader (a stream with its
// byte-order mark) over a small tree, then runs one update with whatever
// was loaded: any input loads or fails cleanly, and every GUI object made
// for a run is gone at its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > 0xFFFF)
        return 0;
    const int32_t nLive = Gui::ObjectImpl::GetLiveCount();
    Gui::Config config;
    config.nPointerX = 0;
    config.nPointerY = 1;
    Gui::Init(config);
    {
        // GuiRoot.GuiMain.Screen.Button
        auto* pScreen = new Gui::ListItemImpl();
        pScreen->SetName(Gui::Hash("Screen"));
        pScreen->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_FocusChildren);
        Gui::GetMainItem()->AddChild(pScreen);
        auto* pButton = new Gui::BaseItemImpl();
        pButton->SetName(Gui::Hash("Button"));
        pButton->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
        pButton->SetSize({100, 50});
        pScreen->AddChild(pButton);

        XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
        if (pStream)
        {
            pStream->AddRef();
            StreamReader reader;
            if (XSUCCEEDED(reader.Attach(pStream)))
                Gui::LoadUserState(0, reader);
            reader.Close();
            pStream->Release();
        }
        Gui::Update();
    }
    Gui::Done();
    if (Gui::ObjectImpl::GetLiveCount() != nLive)
        std::abort();
    return 0;
}
