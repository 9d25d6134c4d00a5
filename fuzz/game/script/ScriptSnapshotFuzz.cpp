// Feeds arbitrary bytes to the script snapshot reader over a fixed set of
// loaded modules; whatever loads is pumped and saved again. A refused
// snapshot must leave the system usable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lefasm/LefAsm.h"
#include "script/Script.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
void LoadModule(const char* pszName, const char* pszSource)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!LefAsm::Assemble(pszSource, &bytes, &error))
        return;
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    StreamReader reader;
    if (reader.Attach(pStream) == S_OK)
        Script::LoadChunk(pszName, reader);
    reader.Close();
    pStream->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > (1u << 20) || Script::Init() != S_OK)
        return 0;
    LoadModule("counter", ".import Sleep\n.export C u:0\n.static u:0\nloop:\nEnterBp\nPushG C\nIncU\nPopG C\n"
                          "PushU 40\nCallNative Sleep\nSubSp 1\nLeaveBp\nBru loop\n.recode loop\n");
    LoadModule("texts", ".static t:\"a\"\n.text t \"b\"\nPushT t\nPopSsr 0\nYield\nHalt\n");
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
