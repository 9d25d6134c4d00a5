// Feeds arbitrary text, read as a datum, to the controls screen's binding
// rules as a save's "Binder" would reach them: every channel is described
// for both device kinds, checked, captured into with a key and a stick
// (against itself as the defaults and against the rules the same text
// gives), reset and compared. Nothing may read outside a datum, recurse
// without end or write outside the tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "grubs/frontend/ControlBindings.h"
#include "script/ScriptDatum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    Script::Datum::Init();
    Script::Datum* pBinder =
        Script::Datum::LoadText(reinterpret_cast<const char*>(pData), static_cast<uint32_t>(nSize), "fuzz");
    if (!pBinder)
        return 0;
    Script::Datum* pDefaults = Script::Datum::Clone(pBinder, true);
    const ControlBindings::RemapRules rules(pDefaults);
    for (const char* pszDevice : {ControlBindings::kKeyboard, ControlBindings::kGamePad})
    {
        for (int32_t i = 0; i < pBinder->GetCount(); ++i)
        {
            Script::Datum* pChannel = pBinder->GetChild(i);
            bool bNoControl = false;
            ControlBindings::DescribeChannel(pChannel, pszDevice, &bNoControl);
            ControlBindings::HasInvalidBinding(pChannel, pszDevice);
            ControlBindings::Capture capture;
            ControlBindings::BeginCapture(pChannel, pDefaults ? pDefaults->GetChild(i) : nullptr, pszDevice, &capture);
            for (const char* pszAction : {"LeftX", "Space", "Space", "Button1"})
                if (ControlBindings::ApplyCapture(pBinder, pChannel, rules, pszDevice, pszAction, -0.5f, &capture) ==
                    ControlBindings::kCapture_Done)
                    break;
            std::vector<std::string> changed;
            if (pDefaults && i < pDefaults->GetCount())
                ControlBindings::CollectChangedActions(pszDevice, pChannel, pDefaults->GetChild(i), &changed);
        }
        ControlBindings::ResetToDefaults(pBinder, pDefaults, pszDevice);
    }
    if (pDefaults)
        pDefaults->Release();
    pBinder->Release();
    return 0;
}
