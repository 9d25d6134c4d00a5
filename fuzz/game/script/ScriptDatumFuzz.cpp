// Feeds arbitrary text to the datum reader. A text that loads is written
// and read again, and the two trees must be equal in names, value kinds and
// values: the writer may never produce a text that does not load back. A
// failure must leave no node alive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "KeepDatumPool.h"
#include "script/ScriptDatum.h"
#include "xbase/XMemStorage.h"

namespace
{
std::string Describe(const Script::Datum* p)
{
    std::string s = std::string(p->GetName().GetText(), p->GetNameLength()) + '\x01' + std::to_string(p->GetValue().GetKind()) + '\x01' +
                    std::string(p->GetValue().GetText(), p->GetValueLength()) + '\x02';
    for (int32_t i = 0; i < p->GetCount(); ++i)
        s += Describe(p->GetChild(i));
    return s + '\x03';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    KeepDatumPool();
    Script::Datum::Init();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    Script::Datum* pRoot = Script::Datum::Load(pStream, "fuzz");
    pStream->Release();
    if (pRoot)
    {
        std::string text;
        if (Script::Datum::Format(pRoot, text) != S_OK)
            std::abort();
        Script::Datum* pAgain = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "again");
        if (!pAgain || Describe(pAgain) != Describe(pRoot))
            std::abort();
        std::string second;
        if (Script::Datum::Format(pAgain, second) != S_OK || second != text)
            std::abort();
        pAgain->Release();
        pRoot->Release();
    }
    if (Script::Datum::GetLiveCount() != 0)
        std::abort();
    Script::Datum::Term();
    return 0;
}
