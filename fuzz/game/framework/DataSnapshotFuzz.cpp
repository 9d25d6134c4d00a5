// Feeds arbitrary bytes to the snapshot reader. A refused record must leave
// the snapshot as it was; a record that reads is written again to the same
// bytes and restored into a small game, and a refused restore must leave
// the game's state untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzGame.h"
#include "grubs/framework/Dictionary.h"
#include "support/CaptureStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
std::string Written(const DataSnapshot& rSnapshot)
{
    CaptureStream out;
    StreamWriter writer;
    if (writer.Attach(false, &out) != S_OK || rSnapshot.Write(writer) != S_OK)
        std::abort();
    writer.Close();
    return out.Text();
}

HRESULT Read(DataSnapshot& rSnapshot, const void* pData, size_t nSize)
{
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    StreamReader reader;
    HRESULT hr = reader.Attach(pStream);
    if (hr == S_OK)
        hr = rSnapshot.Read(reader);
    reader.Close();
    pStream->Release();
    return hr;
}

std::vector<uint8_t> TreeState(TaskMan* pTaskMan)
{
    std::vector<uint8_t> bytes(pTaskMan->GetTreeStateSize());
    pTaskMan->SaveState(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzGame& game = FuzzGame::Get();
    DataSnapshot snapshot;
    if (Read(snapshot, pData, nSize) != S_OK)
    {
        if (snapshot.GetSnapSize() != 0 || snapshot.GetLandSize() != 0)
            std::abort();
        return 0;
    }
    const std::string first = Written(snapshot);
    DataSnapshot again;
    if (Read(again, first.data(), first.size()) != S_OK || Written(again) != first)
        std::abort();
    const std::vector<uint8_t> before = TreeState(game.m_pTaskMan);
    const uint32_t nNames = Dictionary::GetCount();
    if (snapshot.Check() != S_OK)
    {
        if (snapshot.Load() == S_OK || TreeState(game.m_pTaskMan) != before || Dictionary::GetCount() != nNames)
            std::abort();
        return 0;
    }
    snapshot.Load();
    return 0;
}
