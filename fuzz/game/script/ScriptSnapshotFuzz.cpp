// Feeds arbitrary bytes to the script snapshot reader over a fixed set of
// loaded modules; whatever loads is pumped and saved again. A refused
// snapshot must leave the system usable.
#include <cstddef>
#include <cstdint>

#include "ScriptSnapshotModules.h"
#include "script/Script.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (1u << 20) || Script::Init() != S_OK)
        return 0;
    ScriptSnapshotModules::LoadAll();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    StreamReader reader;
    if (reader.Attach(pStream) == S_OK && Script::Load(reader) == S_OK)
    {
        for (int i = 0; i < 4; ++i)
            Script::Pump();
        XMemoryStream* pOut = XMemoryStream::CreateInstance();
        pOut->AddRef();
        {
            StreamWriter writer;
            writer.Attach(false, pOut);
            Script::Save(writer);
        }
        pOut->Release();
    }
    reader.Close();
    pStream->Release();
    Script::Term();
    return 0;
}
