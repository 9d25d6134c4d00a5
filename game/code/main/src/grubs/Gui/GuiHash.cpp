#include "grubs/Gui/GuiHash.h"

#include <cstdarg>
#include <cstdio>

#include "xbase/XDebug.h"

namespace Gui
{
Hash Hash::Format(const char* pszFormat, ...)
{
    char szBuff[256];
    va_list args;
    va_start(args, pszFormat);
    const int nSize = std::vsnprintf(szBuff, sizeof(szBuff), pszFormat, args);
    va_end(args);
    QOR_CHECK((nSize >= 0) && (nSize < static_cast<int>(sizeof(szBuff))), "(Size >= 0) && (Size < sizeof(Buff))");
    if (nSize < 0)
        return Hash(kHashEmpty);
    // vsnprintf kept what fits and terminated it.
    return Hash(szBuff);
}
} // namespace Gui
