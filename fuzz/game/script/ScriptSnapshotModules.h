// The modules the script snapshot fuzz program loads before reading a
// snapshot. A snapshot is accepted only over the same module names, so its
// seed snapshots are written over these same modules (by the script host
// tests, which also check that the seeds still load).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lefasm/LefAsm.h"
#include "script/Script.h"
#include "xbase/StreamReader.h"
#include "xbase/XMemStorage.h"

namespace ScriptSnapshotModules
{
struct Module
{
    const char* pszName;
    const char* pszSource;
};

// A fibre that sleeps in a frame and counts in a global and a static, with
// a recode point; and one that keeps a text static.
constexpr Module kModules[] = {
    {"counter", ".import Sleep\n.export C u:0\n.static u:0\nloop:\nEnterBp\nPushG C\nIncU\nPopG C\n"
                "PushU 40\nCallNative Sleep\nSubSp 1\nLeaveBp\nBru loop\n.recode loop\n"},
    {"texts", ".static t:\"a\"\n.text t \"b\"\nPushT t\nPopSsr 0\nYield\nHalt\n"},
};

inline void LoadAll()
{
    for (const Module& m : kModules)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!LefAsm::Assemble(m.pszSource, &bytes, &error))
            continue;
        XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        pStream->AddRef();
        StreamReader reader;
        if (reader.Attach(pStream) == S_OK)
            Script::LoadChunk(m.pszName, reader);
        reader.Close();
        pStream->Release();
    }
}
} // namespace ScriptSnapshotModules
