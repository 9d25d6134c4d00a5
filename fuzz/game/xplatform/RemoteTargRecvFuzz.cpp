// Fills a remote peer's receive window with arbitrary bytes, as a peer can
// shape its reliable stream, and reads pages out of it until none comes. A remote that stops must stop with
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
#include "xplatform/Targ/RemoteTarg.h"

using namespace XPlatform;

namespace
{
// What the runs share, built once: a key pair, the socket settings and the forms that pages are
// read against. Building the keys also starts the ciphers and the hand-driven clock, so they come
// before any socket.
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
        // One holds a single plain number; Mix adds text, a buffer, a vector and a nested page,
        // whose contents the input shapes.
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

// A socket whose incoming stream is whatever the input holds.
class StreamSocket final : public SocketTarg
{
public:
    // Outgoing data is dropped, so no peer ever answers; bytes enter only through Put.
    void OnDataSend(const uint8_t*, uint32_t, const uint8_t*, uint32_t) override {}
    void Put(const uint8_t* pBytes, uint32_t uSize) { PutRecvForTest(pBytes, uSize); }
};

Fixture& Get()
{
    static Fixture s_Fixture;
    return s_Fixture;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // The receive window is set to 9, and a larger input could not fit whole, which the fill check
    // below demands.
    if (nSize > 9 * 1024)
        return 0;
    // The fixture is built before the live count is taken, so nothing it makes can look like a
    // leak.
    Fixture& f = Get();
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        Handle<StreamSocket> socket(new StreamSocket);
        socket->SkipKeyDrawForTest();
        socket->Init(f.keys.Get(), f.pSettings, 0x77, 0x55);
        Handle<RemoteTarg> remote(new RemoteTarg(f.dict.Get(), socket.Get()));
        // Everything goes in before the first Recv, so from here on the fill can only fall.
        socket->Put(pData, static_cast<uint32_t>(nSize));
        uint32_t uUsed = 0, uCapacity = 0;
        socket->GetRecvFill(&uUsed, &uCapacity);
        if (uUsed != nSize)
            std::abort();
        uint32_t uRead = 0;
        while (Handle<DataPageImpl> page = remote->Recv())
        {
            uint32_t uLeft = 0;
            socket->GetRecvFill(&uLeft, &uCapacity);
            // Each page must use up at least one byte, which also ends the loop. With 100 bytes
            // put and 60 left after the first page, uRead becomes 40 and the next page must leave
            // fewer than 60. An empty input must give no page, since 0 >= 0 aborts.
            if (uLeft >= uUsed - uRead)
                std::abort();
            uRead = uUsed - uLeft;
        }
        // Pending is accepted too, as the bytes may simply run out.
        if (remote->GetResult() != kResult_Pending && remote->GetResult() != kResult_RemoteCorrupted)
            std::abort();
    }
    // The socket, remote and page handles went out of scope with the block above, so the count
    // must be back where it began.
    if (DataPageImpl::GetLiveCount() != nLive)
        std::abort();
    return 0;
}
