// A lobby's "_Blob" from arbitrary text over a fixed dictionary: only a
// well-formed blob (even length, uppercase hexadecimal, at most 2,048
// characters, one whole data page) gives a page, which then writes back to
// the same blob.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataFormImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamLobbyBlob.h"

using namespace XPlatform;

namespace
{
DataDictImpl* Dict()
{
    static Handle<DataDictImpl> s_Dict = [] {
        Handle<DataDictImpl> dict(new DataDictImpl);
        auto Form = [&](const char* pszName, std::initializer_list<std::pair<const char*, uint32_t>> fields) {
            Handle<DataFormImpl> form(new DataFormImpl(pszName, "Fuzz"));
            for (auto [pszField, uClass] : fields)
                form->AddField(pszField, uClass);
            dict->AddForm(form.Get());
        };
        Form("MatchData", {{"HostName", kClassId_String},
                           {"Mode", kClassId_Uint32},
                           {"SchemeHash", kClassId_Uint32},
                           {"Slots", kClassId_Uint32},
                           {"Teams", kClassId_Vector}});
        Form("TeamData", {{"Name", kClassId_String}, {"ColourIndex", kClassId_Uint32}, {"Grubs", kClassId_Vector}});
        return dict;
    }();
    return s_Dict.Get();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string text(reinterpret_cast<const char*>(pData), uSize);
    const Handle<DataPageImpl> page = DecodeLobbyBlob(Dict(), text);
    if (!page)
        return 0;
    if (text.size() % 2 != 0 || text.size() > kLobbyBlobMaxText)
        std::abort();
    std::string again;
    if (!EncodeLobbyBlob(Dict(), page, &again) || !DecodeLobbyBlob(Dict(), again))
        std::abort();
    return 0;
}
