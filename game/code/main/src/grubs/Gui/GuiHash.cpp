/*
 * Names are formatted into a fixed buffer and hashed from there, so no memory is allocated here
 * for the text.
 */
#include "grubs/Gui/GuiHash.h"

#include <cstdarg>
#include <cstdio>

#include "xbase/XDebug.h"

namespace Gui
{
int FormatName(char (&szBuff)[256], const char* pszFormat, va_list args)
{
    const int nSize = std::vsnprintf(szBuff, sizeof(szBuff), pszFormat, args);
    QOR_CHECK((nSize >= 0) && (nSize < static_cast<int>(sizeof(szBuff))), "(Size >= 0) && (Size < sizeof(Buff))");
    // The buffer's content is not dependable after a format error; emptied, it makes Format return
    // 5381, the empty name.
    if (nSize < 0)
        szBuff[0] = 0;
    return nSize;
}

Hash Hash::Format(const char* pszFormat, ...)
{
    char szBuff[256];
    va_list args;
    va_start(args, pszFormat);
    FormatName(szBuff, pszFormat, args);
    va_end(args);
    // What fits was kept and terminated.
    return Hash(szBuff);
}
} // namespace Gui
