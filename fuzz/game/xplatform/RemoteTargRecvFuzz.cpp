// Fills a remote peer's receive window with arbitrary bytes, as a peer can
// shape its reliable stream, and reads pages out of it until none comes:
// the bytes travel through a loop-back socket (fixed key pair, made once),
// so they arrive exactly as written. A remote that stops must stop with
// kResult_RemoteCorrupted, what it reads never reaches past the bytes
// written, and no page outlives the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SocketFuzzSupport.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/LooperTarg.h"
#include "xplatform/Targ/RemoteTarg.h"

using namespace XPlatform;

namespace
{
struct Fixture
{
    Fixture() : keys(SocketFuzz::MakeKeys())
    {
        pSettings = SocketFuzz::LoadSettings("s = { ib_send_window_size = 9; ib_recv_window_size = 9; socket_packet_size = 1200;"
                                 " sb_send_window_size = 2; sb_recv_window_size = 2; socket_recv_death = 5000;"
                                 " socket_send_delay = 1; socket_send_retry = 100; socket_lock_death = 3000;"
                                 " socket_send_preempt = true; socket_send_unack_max = 64;"
                                 " socket_send_sb_at_size = 0; socket_sync_delay = 0; socket_lock_delay = 0; }");
        dict = new DataDictImpl;
        auto Form = [&](const char* pszName, std::initializer_list<std::pair<const char*, uint32_t>> fields) {
            Handle<DataFormImpl> form(new DataFormImpl(pszName, "Fuzz"));
            for (auto [pszField, uClass] : fields)
                form->AddField(pszField, uClass);
            dict->AddForm(form.Get());
        };
        Form("One", {{"V", kClassId_Uint32}});
        Form("Mix", {{"F", kClassId_Bool},
                     {"S", kClassId_String},
                     {"B", kClassId_Buffer},
                     {"L", kClassId_Vector},
                     {"P", kClassId_DataPage}});
    }
    QorPtr<IXCryptPriKey> keys;
    Script::Datum* pSettings = nullptr;
    Handle<DataDictImpl> dict;
};

Fixture& Get()
{
    static Fixture s_Fixture;
    return s_Fixture;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > 9 * 1024)
        return 0;
    Fixture& f = Get();
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        Handle<LooperTarg> looper(new LooperTarg);
        looper->Init(f.keys.Get(), f.pSettings, 0x77, 0x55);
        Handle<RemoteTarg> remote(new RemoteTarg(f.dict.Get(), looper.Get()));
        for (int i = 0; i < 8 && remote->GetResult() == kResult_Pending; ++i)
        {
            g_nFakeTicks += 2;
            remote->Pump();
        }
        if (remote->GetResult() != kResult_Running)
            std::abort();
        uint8_t *h1, *s1, *h2, *s2;
        looper->GetSendFreeParts(&h1, &s1, &h2, &s2);
        if (nSize)
            std::memcpy(h1, pData, nSize);
        looper->WriteDone(static_cast<uint32_t>(nSize));
        for (int i = 0; i < 64; ++i)
        {
            g_nFakeTicks += 2;
            remote->Pump();
        }
        uint32_t uUsed = 0, uCapacity = 0;
        looper->GetRecvFill(&uUsed, &uCapacity);
        if (uUsed != nSize)
            std::abort();
        uint32_t uRead = 0;
        while (Handle<DataPageImpl> page = remote->Recv())
        {
            uint32_t uLeft = 0;
            looper->GetRecvFill(&uLeft, &uCapacity);
            if (uLeft >= uUsed - uRead)
                std::abort();
            uRead = uUsed - uLeft;
        }
        if (remote->GetResult() != kResult_Running && remote->GetResult() != kResult_RemoteCorrupted)
            std::abort();
    }
    if (DataPageImpl::GetLiveCount() != nLive)
        std::abort();
    return 0;
}
