// Feeds arbitrary bytes to the GUI's layout loader (GuiLayoutFuzzRun.h)
// with the GUI's own kinds and the front end's menu buttons among them.
#include <cstddef>
#include <cstdint>

#include "GuiLayoutFuzzRun.h"
#include "grubs/Gui/FeButtonItemImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // The front end's kinds too, as the front end registers them.
    return RunGuiLayoutFuzz(pData, nSize, &FeRegisterButtonKinds);
}
