// Reads a local target's award file from arbitrary bytes. A text that reads
// is written back and read again: the second read succeeds and gives the
// same lists, and every name kept is a valid one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "xplatform/Targ/Local/LocalAwardFile.h"

using XPlatform::LocalAwardFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    LocalAwardFile file;
    if (!file.Parse(reinterpret_cast<const char*>(pData), uSize))
        return 0;
    for (const auto* pList : {&file.awards, &file.achievements})
        for (const std::string& name : *pList)
            if (!LocalAwardFile::IsName(name))
                std::abort();
    const std::string text = file.Format();
    LocalAwardFile again;
    if (!again.Parse(text.data(), text.size()) || again.awards != file.awards || again.achievements != file.achievements)
        std::abort();
    return 0;
}
