// Feeds arbitrary bytes to the readers of value, stack and store records
// (the first byte chooses which). Whatever loads must save and load again
// to the same bytes, and a loaded stack must survive leaving its frames and
// blocks: AddressSanitizer reports any access outside the arrays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptStore.h"
#include "script/ScriptValue.h"
#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
std::string Bytes(XMemoryStream* pStream)
{
    XStreamStats stats = {};
    pStream->Stat(&stats);
    std::string s(stats.nSize, '\0');
    pStream->Seek(0, kSeekSet, nullptr);
    pStream->Read(s.data(), stats.nSize, nullptr);
    return s;
}

// Saves with the writer function, then loads the saved bytes with the
// reader function and saves again: both saves must be equal.
template <class Save, class Load> void RoundTrip(Save save, Load load)
{
    XMemoryStream* pFirst = XMemoryStream::CreateInstance();
    pFirst->AddRef();
    {
        StreamWriter writer;
        writer.Attach(false, pFirst);
        if (save(writer) != S_OK)
            std::abort();
    }
    pFirst->Seek(0, kSeekSet, nullptr);
    StreamReader reader;
    reader.Attach(pFirst);
    if (load(reader) != S_OK)
        std::abort();
    reader.Close();
    XMemoryStream* pSecond = XMemoryStream::CreateInstance();
    pSecond->AddRef();
    {
        StreamWriter writer;
        writer.Attach(false, pSecond);
        if (save(writer) != S_OK)
            std::abort();
    }
    if (Bytes(pFirst) != Bytes(pSecond))
        std::abort();
    pFirst->Release();
    pSecond->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    Script::InitReport();
    const uint8_t nWhich = pData[0] % 3;
    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData + 1, static_cast<uint32_t>(nSize - 1));
    pStream->AddRef();
    StreamReader reader;
    reader.Attach(pStream);
    if (nWhich == 0)
    {
        for (int i = 0; i < 64; ++i)
        {
            Script::Value v;
            if (v.Read(reader) != S_OK)
                break;
            RoundTrip([&](StreamWriter& w) { return v.Write(w); }, [&](StreamReader& r) { return v.Read(r); });
            const char* psz = nullptr;
            v.GetText(&psz);
        }
    }
    else if (nWhich == 1)
    {
        Script::Stack stack;
        if (stack.Load(reader) == S_OK)
        {
            RoundTrip([&](StreamWriter& w) { return stack.Save(w); }, [&](StreamReader& r) { return stack.Load(r); });
            for (int i = 0; i < 8; ++i)
            {
                stack.LeaveEp();
                stack.LeaveBp();
                Script::Value v;
                stack.Pop(v);
            }
        }
    }
    else
    {
        // A store with a fixed structure: three values and a method.
        Script::Value values[4];
        values[2].SetMethod(nullptr);
        Script::Store store;
        for (uint32_t i = 0; i < 4; ++i)
            store.Insert(0x100 + i, &values[i]);
        if (store.Load(reader) == S_OK)
            RoundTrip([&](StreamWriter& w) { return store.Save(w); }, [&](StreamReader& r) { return store.Load(r); });
    }
    reader.Close();
    pStream->Release();
    Script::TermReport();
    return 0;
}
