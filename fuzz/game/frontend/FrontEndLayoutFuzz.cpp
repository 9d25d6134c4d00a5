// Feeds arbitrary bytes to the GUI's layout loader (GuiLayoutFuzzRun.h)
// with the front end's item classes registered, as the front end registers
// them: the screen forms (their fragments, contents and placement), the
// scrolling grid (its gaps, topics and forced columns), its cells and the
// credits roll (sizes, gap and text key) read their records from the
// bytes; a record that does not fit refuses its item.
#include <cstddef>
#include <cstdint>

#include "../Gui/GuiLayoutFuzzRun.h"
#include "grubs/frontend/FeScreenFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    return RunGuiLayoutFuzz(pData, nSize, &FeRegisterItemClasses);
}
