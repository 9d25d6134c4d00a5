// Feeds arbitrary text to the datum import of the match spec. A
// tree that imports holds no count above its capacity, exports to a tree
// that imports to the same match spec, and its binary form reads back
// to itself; a refused one leaves the match spec dead.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MatchSpecFuzzCheck.h"
#include "script/ScriptDatum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    Script::Datum::Init();
    MatchSpec::ResetForTests();
    Script::Datum* pRoot =
        Script::Datum::LoadText(reinterpret_cast<const char*>(pData), static_cast<uint32_t>(nSize), "fuzz");
    if (!pRoot)
        return 0;
    const HRESULT hr = MatchSpec::ImportDatum(pRoot);
    pRoot->Release();
    if (XFAILED(hr))
    {
        if (MatchSpec::IsActive())
            std::abort();
        return 0;
    }
    const std::string form = MatchSpecFuzz::Form(false);
    Script::Datum* pExported = MatchSpec::ExportDatum();
    if (!pExported)
        return 0; // a text no datum can hold (a lone quote in a name)
    MatchSpec::Kill();
    if (XFAILED(MatchSpec::ImportDatum(pExported)) || MatchSpecFuzz::Form(false) != form)
        std::abort();
    pExported->Release();
    MatchSpecFuzz::CheckRoundTrip();
    return 0;
}
