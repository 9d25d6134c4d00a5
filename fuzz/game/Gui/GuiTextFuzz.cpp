// Feeds arbitrary bytes to the GUI's language tables: the first byte splits
// the rest into a main and an additional table. Tables that do not fit are
// refused whole; every text found lies inside its table and ends there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextLibImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1 || nSize > 0xFFFFFF)
        return 0;
    const int32_t nOwned = Gui::Text::GetOwnedCount();
    const size_t uSplit = 1 + (nSize - 1) * pData[0] / 255;
    const uint32_t uMain = static_cast<uint32_t>(uSplit - 1);
    if (Gui::TextLibImplLoadFrom(1, pData + 1, uMain, "main"))
    {
        Gui::TextLibImplLoadAdditionalFrom(1, pData + uSplit, static_cast<uint32_t>(nSize - uSplit), "extra");
        // Probe ids taken from the input itself.
        for (size_t i = 1; i + 4 <= nSize; i += 4)
        {
            uint32_t uId = 0;
            std::memcpy(&uId, pData + i, 4);
            Gui::Text text;
            if (text.SetFromTextId(uId) && !text.IsEmpty())
            {
                text.ReplaceTag("A", "replacement");
                if (std::strlen(text) != text.GetLength())
                    std::abort();
            }
        }
    }
    Gui::TextLibImplFree();
    if (Gui::Text::GetOwnedCount() != nOwned)
        std::abort();
    return 0;
}
