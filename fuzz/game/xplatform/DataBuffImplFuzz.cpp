// Reads one object in the page byte form from arbitrary bytes through a
// page buffer over a fixed dictionary, with the bytes split at an arbitrary
// point into the buffer's two parts as a wrapped window hands them out.
// An object that reads is measured, written back, and read again: the
// measure and the write agree, the second read succeeds, and both pages
// print the same. No page may outlive the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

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
        Form("One", {{"V", kClassId_Uint32}});
        Form("Vec", {{"L", kClassId_Vector}});
        Form("Nest", {{"P", kClassId_DataPage}});
        Form("Mix", {{"F", kClassId_Bool},
                     {"W", kClassId_Uint16},
                     {"Q", kClassId_Sint64},
                     {"D", kClassId_Float64},
                     {"S", kClassId_String},
                     {"B", kClassId_Buffer},
                     {"L", kClassId_Vector},
                     {"P", kClassId_DataPage}});
        return dict;
    }();
    return s_Dict.Get();
}

std::string Text(const Handle<ObjectImpl>& object)
{
    Handle<DataPageImpl> page(object);
    return page ? std::string(page->GetDebugText()) : std::string("[null]");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1 || nSize > 0x100000)
        return 0;
    const int32_t nLive = DataPageImpl::GetLiveCount();
    const uint32_t n = static_cast<uint32_t>(nSize - 1);
    const uint32_t k = n ? pData[0] % (n + 1) : 0;
    // Part 1 takes the first k bytes and part 2 the rest, each in a block of
    // its own so that reading past a part is caught.
    std::vector<uint8_t> part1(pData + 1, pData + 1 + k);
    std::vector<uint8_t> part2(pData + 1 + k, pData + 1 + n);
    {
        Handle<DataBuffImpl> buff(new DataBuffImpl(Dict()));
        buff->SetParts(part1.data(), part1.data() + part1.size(), part2.data(), part2.data() + part2.size());
        Handle<ObjectImpl> object;
        if (buff->ReadObject(&object))
        {
            if (buff->GetTotal() > n)
                std::abort();
            Handle<DataSizeImpl> size(new DataSizeImpl(Dict()));
            if (!size->WriteObject(object))
                std::abort();
            std::vector<uint8_t> out(size->GetTotal());
            Handle<DataBuffImpl> writer(new DataBuffImpl(Dict()));
            writer->SetParts(out.data(), out.data() + out.size(), nullptr, nullptr);
            if (!writer->WriteObject(object) || writer->GetTotal() != out.size())
                std::abort();
            Handle<DataBuffImpl> reader(new DataBuffImpl(Dict()));
            reader->SetParts(out.data(), out.data() + out.size(), nullptr, nullptr);
            Handle<ObjectImpl> again;
            if (!reader->ReadObject(&again) || reader->GetTotal() != out.size() || Text(again) != Text(object))
                std::abort();
        }
        else if (object)
            std::abort();
    }
    if (DataPageImpl::GetLiveCount() != nLive)
        std::abort();
    return 0;
}
