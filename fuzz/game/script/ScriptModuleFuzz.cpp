// Feeds arbitrary bytes to the module loader as a ".lef" stream; whatever
// loads runs as a fibre for a few pumps and is freed again (events are not
// raised: a handler may run ten million instructions). Faults must end the
// machine, never the process, and nothing may outlive the shut-down.
// Each pump runs a fibre for its count of instructions, and an atomic
// section for at most the overrun set here past it (the game's own figure,
// four million, is a guard against a hung match, not a cost per input): no
// input runs more than about a quarter of a million instructions.
#include <cstddef>
#include <cstdint>

#include "script/Script.h"
#include "script/ScriptVmach.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

namespace
{
constexpr uint32_t kAtomicOverrun = 1u << 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (1u << 20))
        return 0;
    if (Script::Init() != S_OK)
        return 0;
    Script::Vmach::SetAtomicOverrun(kAtomicOverrun);
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    StreamReader reader;
    if (reader.Attach(pStream) == S_OK && Script::LoadChunk("fuzz", reader) == S_OK)
    {
        Script::Exec("fuzz", nullptr);
        for (int i = 0; i < 4; ++i)
            Script::Pump();
        Script::Free("fuzz");
    }
    reader.Close();
    pStream->Release();
    Script::Term();
    return 0;
}
