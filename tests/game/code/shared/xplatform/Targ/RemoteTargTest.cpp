/*
 * Drives a RemoteTarg, which turns pages into length-prefixed frames on a socket's byte stream and
 * back again. One test runs over a looper that receives its own packets; the rest use one socket
 * of a connected pair and forge raw stream bytes into its receive window. A frame is a 4-byte
 * length word that counts itself, followed by the page's object bytes, so tests build frames by
 * hand with true or false lengths. Pages go in through Send, leave on Pump and come out through
 * Recv, while a stop of the socket or a bad frame ends the remote with a cause.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/code/shared/xplatform/Targ/SocketTestSupport.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/LooperTarg.h"
#include "xplatform/Targ/RemoteTarg.h"

using namespace XPlatform;
using namespace SocketTest;

namespace
{
// The small "Num" page serves ordering and framing checks, while "Big" carries a buffer that can
// outgrow the send window. "ConfabData" holds a vector of "Rival" pages, so both forms have to be
// present for that test.
Handle<DataDictImpl> MakeRemoteDict()
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    auto Form = [&](const char* pszName, std::initializer_list<std::pair<const char*, uint32_t>> fields) {
        Handle<DataFormImpl> form(new DataFormImpl(pszName, "Test"));
        for (auto [pszField, uClass] : fields)
            form->AddField(pszField, uClass);
        dict->AddForm(form.Get());
    };
    Form("Num", {{"N", kClassId_Uint32}});
    Form("Big", {{"B", kClassId_Buffer}});
    Form("ConfabData", {{"DeviceCode", kClassId_Uint64},
                        {"ConfabCode", kClassId_Uint64},
                        {"Invited", kClassId_Bool},
                        {"ConfabRivalList", kClassId_Vector}});
    Form("Rival", {{"RivalCode", kClassId_Uint64}, {"RivalName", kClassId_String}});
    return dict;
}

Handle<DataPageImpl> NumPage(DataDictImpl& dict, uint32_t n)
{
    Handle<DataPageImpl> page = dict.CreatePage("Num");
    page->MustSetUint32("N", n);
    return page;
}

// The object byte form of a page.
std::vector<uint8_t> ObjectBytes(DataDictImpl& dict, const Handle<DataPageImpl>& page)
{
    // Measuring first makes the buffer exactly as long as the object, so the vector's size can go
    // straight into a length word. The buffer is one contiguous piece, hence the null second part.
    const uint32_t uSize = MeasureObject(&dict, Handle<ObjectImpl>(page.Get()));
    std::vector<uint8_t> bytes(uSize);
    Handle<DataBuffImpl> stream(new DataBuffImpl(&dict));
    stream->SetParts(bytes.data(), bytes.data() + bytes.size(), nullptr, nullptr);
    EXPECT_TRUE(stream->WriteObject(Handle<ObjectImpl>(page.Get())));
    return bytes;
}

// The length is written as given and not compared with the body, which lets a test lie about it. A
// well-formed frame passes 4 plus the body size: a 10-byte body goes with length 14.
std::vector<uint8_t> Frame(uint32_t uLength, const std::vector<uint8_t>& body)
{
    Bytes b;
    b.U32(uLength).Raw(body.data(), body.size());
    return b.v;
}

// A remote over the first socket of a connected pair; stream bytes are
// forged into its receive window.
struct RemotePair
{
    RemotePair() : dict(MakeRemoteDict())
    {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(pair.Connect());
        remote = new RemoteTarg(dict.Get(), pair.a.Get());
    }
    // Successive calls continue the stream without a gap: 4 bytes go to position 0, the next call
    // starts at 4. A repeated or skipped position would not extend the readable bytes.
    void Inject(const std::vector<uint8_t>& bytes)
    {
        DataBody body;
        body.frags.push_back({uStreamAt, bytes});
        pair.Forge(body);
        uStreamAt += static_cast<uint32_t>(bytes.size());
    }
    // Bytes that have arrived in order and that the remote has not consumed; reading a whole frame
    // takes it off this count.
    uint32_t RecvUsed() const
    {
        uint32_t uUsed = 0, uCapacity = 0;
        pair.a->GetRecvFill(&uUsed, &uCapacity);
        return uUsed;
    }
    // Members are destroyed in reverse order, so the remote goes first, before the dictionary and
    // the sockets it was built on. Keep it declared after them.
    Pair pair;
    Handle<DataDictImpl> dict;
    Handle<RemoteTarg> remote;
    uint32_t uStreamAt = 0;
};
} // namespace

TEST(RemoteTarg, LoopbackReadsBackFrameForFrame)
{
    // Taken outside the inner scope, so that the comparison at the end runs after the remote,
    // looper and handles are gone. A page still held by a queue would show up as a higher count.
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        Clock clock;
        Settings settings;
        StartCiphers();
        Handle<DataDictImpl> dict = MakeRemoteDict();
        Handle<LooperTarg> looper(new LooperTarg);
        looper->Init(KeyPair(0), settings.pDatum, 0x77, 0x55);
        Handle<RemoteTarg> remote(new RemoteTarg(dict.Get(), looper.Get()));
        EXPECT_TRUE(remote->IsKindOf(kClassId_Remote));
        // All 40 pages are sent before the first pump, while the looper's handshake is still to
        // come, so they have to wait in the queue and keep their order.
        for (uint32_t i = 0; i < 40; ++i)
            remote->Send(NumPage(*dict, i));
        std::vector<uint32_t> got;
        // The round limit turns a stalled stream into a failed size check instead of an endless
        // loop.
        for (int i = 0; i < 100 && got.size() < 40; ++i)
        {
            remote->Pump();
            while (Handle<DataPageImpl> page = remote->Recv())
                got.push_back(page->MustGetUint32("N"));
            clock.Advance(10);
        }
        EXPECT_EQ(remote->GetResult(), kResult_Running);
        // An ASSERT, since the loop below indexes got up to 39.
        ASSERT_EQ(got.size(), 40u);
        for (uint32_t i = 0; i < 40; ++i)
            EXPECT_EQ(got[i], i);
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

TEST(RemoteTarg, QueuedPagesLeaveAsFramesInOnePump)
{
    RemotePair r;
    const Handle<DataPageImpl> one = NumPage(*r.dict, 1), two = NumPage(*r.dict, 2);
    // The whole frame on the stream: the 4-byte length word plus the object bytes.
    const uint32_t uFrame = 4 + static_cast<uint32_t>(ObjectBytes(*r.dict, one).size());
    r.remote->Send(one);
    r.remote->Send(two);
    uint32_t uFill = 0, uCapacity = 0;
    r.remote->GetSendLoad(&uFill, &uCapacity);
    // The queue and the window count differently: two queued pages come to 2 * (uFrame - 4), but
    // once written as frames they fill 2 * uFrame, which is 8 bytes more.
    EXPECT_EQ(uFill, 2 * (uFrame - 4)) << "queued pages count without their length words";
    EXPECT_EQ(uCapacity, 16u * 1024);
    r.remote->Pump();
    EXPECT_EQ(r.remote->GetQueuedCount(), 0u);
    uint32_t uUsed = 0;
    r.remote->GetSendFill(&uUsed, &uCapacity);
    EXPECT_EQ(uUsed, 2 * uFrame);
    // The peer reads them back as two pages.
    Handle<RemoteTarg> peer(new RemoteTarg(r.dict.Get(), r.pair.b.Get()));
    r.pair.Exchange();
    Handle<DataPageImpl> first = peer->Recv(), second = peer->Recv();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->MustGetUint32("N"), 1u);
    EXPECT_EQ(second->MustGetUint32("N"), 2u);
    // The empty third read shows that the two frames used up the stream exactly.
    EXPECT_FALSE(peer->Recv());
}

TEST(RemoteTarg, PageLargerThanTheWindowWaitsWithThoseBehindIt)
{
    RemotePair r;
    Handle<DataPageImpl> big = r.dict->CreatePage("Big");
    // 20000 bytes exceed the 16384-byte send window, so this frame can't fit even when the window
    // is empty. The small page behind it would fit, but must not overtake it.
    big->MustSetBuffer("B", XtsVector<char>(std::string(20000, 'x').c_str()));
    r.remote->Send(big);
    r.remote->Send(NumPage(*r.dict, 1));
    // Repeated pumps show that the wait is stable: both pages stay queued, no part of a frame is
    // written, and the remote keeps running.
    for (int i = 0; i < 3; ++i)
        r.remote->Pump();
    EXPECT_EQ(r.remote->GetQueuedCount(), 2u);
    uint32_t uUsed = 0, uCapacity = 0;
    r.remote->GetSendFill(&uUsed, &uCapacity);
    EXPECT_EQ(uUsed, 0u);
    EXPECT_EQ(r.remote->GetResult(), kResult_Running);
}

TEST(RemoteTarg, LengthBytesOfALargerFrameAnswerNothing)
{
    RemotePair r;
    const std::vector<uint8_t> page = ObjectBytes(*r.dict, NumPage(*r.dict, 7));
    const std::vector<uint8_t> frame = Frame(4 + static_cast<uint32_t>(page.size()), page);
    // Just the length word arrives. It promises more than the window holds, so Recv returns
    // nothing and leaves the 4 bytes in place for the next try.
    r.Inject(std::vector<uint8_t>(frame.begin(), frame.begin() + 4));
    EXPECT_FALSE(r.remote->Recv());
    EXPECT_EQ(r.RecvUsed(), 4u);
    // This remote has not been pumped, so it still shows Pending although its socket has
    // connected. One Pump would take over the socket's Running state.
    EXPECT_EQ(r.remote->GetResult(), kResult_Pending);
    // The rest of the frame arrives.
    r.Inject(std::vector<uint8_t>(frame.begin() + 4, frame.end()));
    Handle<DataPageImpl> got = r.remote->Recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->MustGetUint32("N"), 7u);
    EXPECT_EQ(r.RecvUsed(), 0u);
}

TEST(RemoteTarg, MalformedFramesStopTheRemote)
{
    const Handle<DataDictImpl> dict = MakeRemoteDict();
    const std::vector<uint8_t> page = ObjectBytes(*dict, NumPage(*dict, 7));
    const uint32_t uPage = static_cast<uint32_t>(page.size());
    // The extra byte makes the stream as long as the false length claims. Without it the frame
    // would merely look incomplete and the remote would wait for more instead of stopping.
    std::vector<uint8_t> longer = page;
    longer.push_back(0);
    std::vector<uint8_t> unknown = page;
    // The XOR with a non-zero value guarantees a byte different from the real one.
    unknown[1] ^= 0x5A; // the form code
    std::vector<uint8_t> otherClass = page;
    otherClass[0] = kClassId_DataForm;
    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> stream;
    };
    // The smallest length that can hold an object is 5: the length word and one byte. A length of
    // 16385 is one more than the window, so such a frame could not arrive whole. Too long a length
    // leaves a byte over after the page, too short a one cuts off its last byte. The length 5 and
    // length 6 frames agree with their bodies, so those two must be refused for their contents: an
    // object that is no page, and a page that ends inside its header.
    const Case cases[] = {
        {"length below 5", Frame(4, {})},
        {"length 0", Frame(0, page)},
        {"length above the window", Frame(16 * 1024 + 1, page)},
        {"length beyond the page", Frame(4 + uPage + 1, longer)},
        {"length short of the page", Frame(4 + uPage - 1, page)},
        {"unknown form", Frame(4 + uPage, unknown)},
        {"empty object", Frame(5, {kClassId_Limit})},
        {"class byte other than 19", Frame(4 + uPage, otherClass)},
        {"truncated body", Frame(6, {kClassId_DataPage, page[1]})},
    };
    for (const Case& c : cases)
    {
        // A fresh pair for each case, because a corrupt stream stops the remote and its socket for
        // good.
        RemotePair r;
        r.Inject(c.stream);
        EXPECT_FALSE(r.remote->Recv()) << c.pszName;
        EXPECT_EQ(r.remote->GetResult(), kResult_RemoteCorrupted) << c.pszName;
        EXPECT_EQ(r.pair.a->GetResult(), kResult_RemoteCorrupted) << c.pszName;
        // A stopped remote takes nothing more.
        EXPECT_FALSE(r.remote->Recv());
    }
}

TEST(RemoteTarg, ConfabDataRivalsAndLinks)
{
    RemotePair r;
    Handle<DataPageImpl> data = r.dict->CreatePage("ConfabData");
    // 0xB2 is the device code that socket a learned from b in the handshake, so this page matches
    // and raises no assert.
    data->MustSetUint64("DeviceCode", 0xB2);
    data->MustSetUint64("ConfabCode", 0xC0FFEE);
    data->MustSetBool("Invited", true);
    HandleVector<ObjectImpl> rivals;
    for (uint64_t uCode : {11u, 12u})
    {
        Handle<DataPageImpl> rival = r.dict->CreatePage("Rival");
        rival->MustSetUint64("RivalCode", uCode);
        rival->MustSetText("RivalName", uCode == 11 ? "Eleven" : "Twelve");
        rivals.PushBack(Handle<ObjectImpl>(rival.Get()));
    }
    data->MustSetVector("ConfabRivalList", rivals);
    {
        AssertCatcher asserts;
        r.remote->SetConfabData(data);
        EXPECT_EQ(asserts.Count(), 0u);
    }
    EXPECT_TRUE(r.remote->IsInvited());
    ASSERT_EQ(r.remote->GetRivalCount(), 2u);
    // Indexes follow the order of the list: index 0 is rival 11, "Eleven", and index 1 is rival
    // 12.
    EXPECT_EQ(r.remote->GetRivalCode(1), 12u);
    EXPECT_STREQ(r.remote->GetRivalName(0), "Eleven");
    // The remote holds the page itself, not a copy. The change of DeviceCode further down
    // therefore also shows in the page that r.remote holds.
    EXPECT_EQ(r.remote->GetConfabData().Get(), data.Get());
    {
        AssertCatcher asserts;
        // Index 2 is one past the end of two rivals: it is reported by an assert and answered with
        // 0.
        EXPECT_EQ(r.remote->GetRivalCode(2), 0u);
        EXPECT_TRUE(asserts.Saw("uIndex < QorRefmemGetTailSize(&m_pData)"));
    }
    // A device other than the one of the handshake is reported, and the
    // page is taken all the same.
    RemotePair other;
    data->MustSetUint64("DeviceCode", 0xB3);
    {
        AssertCatcher asserts;
        other.remote->SetConfabData(data);
        EXPECT_TRUE(asserts.Saw("Code == m_Socket->GetThatDeviceCode()"));
    }
    EXPECT_EQ(other.remote->GetConfabData().Get(), data.Get());

    // Links are a set, not a count: 5 is added twice, and a single removal clears it while 6
    // stays.
    r.remote->AddLink(5);
    r.remote->AddLink(5);
    r.remote->AddLink(6);
    EXPECT_TRUE(r.remote->HasLink(5));
    r.remote->RemoveLink(5);
    EXPECT_FALSE(r.remote->HasLink(5));
    EXPECT_TRUE(r.remote->HasLink(6));
}

TEST(RemoteTarg, FollowsTheSocketsStateAndKill)
{
    RemotePair r;
    r.remote->Pump();
    EXPECT_EQ(r.remote->GetResult(), kResult_Running);
    // Kill works downwards as well: the socket below stops with the same cause.
    r.remote->Kill(kResult_RemoteKicked);
    EXPECT_EQ(r.remote->GetResult(), kResult_RemoteKicked);
    EXPECT_EQ(r.pair.a->GetResult(), kResult_RemoteKicked);
    // A socket that stops by itself stops its remote.
    RemotePair s;
    s.remote->Pump();
    // 6000 is past the 5000 of silence that a locked socket tolerates, so the socket times out in
    // the next pump and the remote takes over its cause.
    s.pair.clock.Advance(6000);
    s.remote->Pump();
    EXPECT_EQ(s.remote->GetResult(), kResult_SocketTimedOut);
}

// Once a remote has stopped, the pages that had come whole before are still
// read, in order, up to the first frame that is not one (nothing past it
// can be trusted); none is read after a stop for a corrupt stream, and a
// live remote gives none this way.
TEST(RemoteTarg, LeftoversOfAStoppedRemoteAreReadUpToABadFrame)
{
    const Handle<DataDictImpl> dict = MakeRemoteDict();
    const auto FrameOf = [&](uint32_t n) {
        const std::vector<uint8_t> page = ObjectBytes(*dict, NumPage(*dict, n));
        return Frame(4 + static_cast<uint32_t>(page.size()), page);
    };
    struct Case
    {
        const char* pszName;
        Result uStop;
        bool bBadThird;
        std::vector<uint32_t> expected;
    };
    // In the kicked case page 4 is whole and well formed, yet it is lost because it lies behind
    // the bad third frame.
    const Case cases[] = {
        {"timed out", kResult_SocketTimedOut, false, {1, 2, 3, 4}},
        {"kicked, a bad frame third", kResult_RemoteKicked, true, {1, 2}},
        {"stopped as corrupt", kResult_RemoteCorrupted, false, {}},
    };
    for (const Case& c : cases)
    {
        RemotePair r;
        // Frame(4, {}) is a bare length word below the minimum of 5. It takes up 4 stream bytes,
        // so frame 4 follows it directly.
        for (uint32_t n = 1; n <= 4; ++n)
            r.Inject(c.bBadThird && n == 3 ? Frame(4, {}) : FrameOf(n));
        // Asking too early must also consume nothing, since page 1 is still expected after the
        // stop.
        EXPECT_FALSE(r.remote->RecvLeftover()) << c.pszName << ": not while it runs";
        r.remote->Kill(c.uStop);
        EXPECT_FALSE(r.remote->Recv()) << c.pszName;
        std::vector<uint32_t> got;
        while (Handle<DataPageImpl> page = r.remote->RecvLeftover())
            got.push_back(page->MustGetUint32("N"));
        EXPECT_EQ(got, c.expected) << c.pszName;
        // Meeting the bad frame among the leftovers ends the reading but does not turn the kick
        // into RemoteCorrupted.
        EXPECT_EQ(r.remote->GetResult(), c.uStop) << c.pszName << ": the stop keeps its cause";
        EXPECT_FALSE(r.remote->RecvLeftover()) << c.pszName;
    }
}
