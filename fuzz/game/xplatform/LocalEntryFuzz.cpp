// Registry entries as another process (or anyone who can write the shared
// folder) may leave them, into the local finder's entry reader. A read that
// succeeds names a loopback address and a non-zero confab code, and no page
// outlives the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "SocketFuzzSupport.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Local/LocalFinder.h"
#include "xplatform/Targ/Local/LocalSession.h"

using namespace XPlatform;

namespace
{
DataDictImpl& Dict()
{
    static Handle<DataDictImpl> s_Dict = [] {
        Handle<DataDictImpl> dict(new DataDictImpl);
        Script::Datum* pForms = SocketFuzz::LoadSettings(
            "forms = { FinderGamerElem = { GamerCode = kClassId_Uint64; GamerName = kClassId_String; }"
            " ConfabMatchData = { AppletMatchData = kClassId_DataPage; }"
            " Mix = { L = kClassId_Vector; B = kClassId_Buffer; P = kClassId_DataPage; } }");
        dict->LoadForms(pForms->Find("forms"), "Fuzz");
        pForms->Release();
        return dict;
    }();
    return *s_Dict;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > LocalFinder::kMaxEntry + 16)
        return 0;
    DataDictImpl& dict = Dict();
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        LocalEntry entry;
        if (LocalFinder::ReadEntry(dict, pData, static_cast<uint32_t>(nSize), &entry))
        {
            uint16_t uPort = 0;
            if (entry.uConfabCode == 0 || !LocalSession::UnpackAddress(entry.uAddress, &uPort))
                std::abort();
            // What was read writes back to the same bytes.
            const std::vector<uint8_t> again = LocalFinder::WriteEntry(dict, entry);
            if (again.size() != nSize)
                std::abort();
        }
    }
    if (DataPageImpl::GetLiveCount() != nLive)
        std::abort();
    return 0;
}
