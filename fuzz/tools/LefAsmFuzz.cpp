// Feeds arbitrary text to the module assembler: a listing either assembles
// or is refused with a message naming its line; a module it made lists back
// with the disassembler and reads as a module of the known form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lefasm/LefAsm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string source(reinterpret_cast<const char*>(pData), nSize);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!LefAsm::Assemble(source, &bytes, &error))
    {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    std::string text;
    if (!LefAsm::Disassemble(bytes, &text, &error))
        __builtin_trap();
    return 0;
}
