// Feeds arbitrary bytes to the telnet console's line cleaner (backspaces and
// telnet command sequences): it must end, never grow the line and never
// read or write past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "xapp/TelnetObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > TelnetObject::kMaxCommand)
        return 0;
    std::vector<char> line(pData, pData + nSize);
    line.push_back('\0');
    size_t nBefore = std::strlen(line.data());
    TelnetObject::CleanLine(line.data());
    if (std::strlen(line.data()) > nBefore)
        __builtin_trap();
    return 0;
}
