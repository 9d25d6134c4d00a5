// platform_peer: one device of a two-process session over UDP on
// 127.0.0.1, for the transport's tests (and, in its host and join modes,
// one game instance without the game: see PlatformPeerSession.cpp).
//
//   platform_peer <folder> <name> <other> <settings file> <pages>
//                 [loss reorder duplicate delay seed] [attack]
//
// It binds a free port, writes it to "<name>.port" in the folder, waits for
// "<other>.port", and makes one remote peer over a local socket to that
// port. It then sends a numbered stream of pages and checks that the
// other's pages arrive once each and in order. Done, it writes
// "<name>.done" and keeps serving until "<other>.done" appears. It prints
// "sent <digest> received <digest>" and exits 0, or prints a reason and
// exits 1. With "attack", malformed datagrams are mixed into what its
// socket receives, and a third endpoint sends them to its port.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/online/XDatagramEndpoint.h"
#include "script/ScriptDatum.h"
#include "support/FileBytes.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorPtr.h"
#include "xbase/Rezur.h"
#include "xbase/XUnit.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XSha256.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Local/SocketLocal.h"
#include "xplatform/Targ/RemoteTarg.h"

using namespace XPlatform;

namespace
{
constexpr uint64_t kConfabCode = 0x5E55104C0DE;

using TestFiles::ReadFile;

// Written whole under another name and renamed, so the reader never sees
// half a file.
void WriteFile(const std::string& path, const std::string& text)
{
    {
        std::ofstream out(path + ".tmp", std::ios::binary);
        out << text;
    }
    std::filesystem::rename(path + ".tmp", path);
}

// The payload of page Seq from the named sender.
std::vector<char> Payload(const std::string& sender, uint32_t uSeq)
{
    uint32_t uState = uSeq * 2654435761u + static_cast<uint32_t>(sender[0]);
    std::vector<char> bytes(1 + (uSeq * 37) % 1500);
    for (char& c : bytes)
    {
        uState = uState * 1664525u + 1013904223u;
        c = static_cast<char>(uState >> 24);
    }
    return bytes;
}

std::string Hex(const uint8_t* p, size_t n)
{
    std::string text;
    char sz[3];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(sz, sizeof(sz), "%02x", p[i]);
        text += sz;
    }
    return text;
}

class Digest
{
public:
    Digest() { m_Sha.Init(); }
    void Add(uint32_t uSeq, const std::vector<char>& bytes)
    {
        m_Sha.Update(&uSeq, sizeof(uSeq));
        m_Sha.Update(bytes.data(), bytes.size());
    }
    std::string Finish()
    {
        uint8_t digest[32];
        m_Sha.Final(digest);
        return Hex(digest, 8);
    }

private:
    XSha256 m_Sha;
};

// Datagrams a stranger or a broken carrier might deliver; none may change
// the session.
std::vector<std::vector<uint8_t>> Malformed(const std::vector<uint8_t>& captured, uint32_t uRound)
{
    std::vector<std::vector<uint8_t>> out;
    out.push_back({});
    out.push_back({2});
    out.push_back({2, 0, 0, 0});
    out.push_back({3, 1, 2, 3, 4, 5, 6, 7, 8});
    out.push_back({0x7F, 1, 2, 3, 4, 5});
    for (uint8_t uKind = 0; uKind < 3; ++uKind)
    {
        std::vector<uint8_t> junk(40 + uRound % 300);
        for (size_t i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<uint8_t>(i * 31 + uRound);
        junk[0] = uKind;
        out.push_back(junk);
    }
    // A data packet claiming 255 ranges and a huge fragment, with a check
    // that does not hold.
    std::vector<uint8_t> huge = {2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 255; ++i)
        huge.insert(huge.end(), {0, 0, 0, 0x80, 0xFF, 0xFF});
    huge.insert(huge.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 1, 2, 3, 4, 9, 9, 9, 9});
    huge.resize(std::min<size_t>(huge.size(), XDatagramEndpoint::kMaxDatagram));
    out.push_back(huge);
    if (captured.size() > 8)
    {
        // A real packet of the peer again, and again at an older cipher
        // position.
        out.push_back(captured);
        std::vector<uint8_t> old = captured;
        old[old.size() - 4] ^= 0x40;
        out.push_back(old);
    }
    return out;
}

int Fail(const char* pszWhy)
{
    std::printf("failed: %s\n", pszWhy);
    return 1;
}
} // namespace

int RunSessionMode(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "host") == 0 || std::strcmp(argv[1], "join") == 0))
    {
        RegisterXBaseClasses();
        RegisterXCryptClasses();
        QorClassManager::Initialise();
        return RunSessionMode(argc, argv);
    }
    if (argc < 6)
        return Fail("usage: platform_peer folder name other settings pages [loss reorder duplicate delay seed] [attack]");
    const std::filesystem::path folder = argv[1];
    const std::string name = argv[2], other = argv[3];
    const uint32_t uPages = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
    XDatagramImpairment impairment;
    if (argc >= 11)
    {
        impairment.uLossPercent = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10));
        impairment.uReorderPercent = static_cast<uint32_t>(std::strtoul(argv[7], nullptr, 10));
        impairment.uDuplicatePercent = static_cast<uint32_t>(std::strtoul(argv[8], nullptr, 10));
        impairment.uDelayPercent = static_cast<uint32_t>(std::strtoul(argv[9], nullptr, 10));
        impairment.uSeed = std::strtoull(argv[10], nullptr, 10) * 31 + static_cast<uint64_t>(name[0]);
    }
    const bool bAttack = argc >= 12 && std::strcmp(argv[11], "attack") == 0;

    RegisterXBaseClasses();
    RegisterXCryptClasses();
    QorClassManager::Initialise();

    const std::string text = ReadFile(argv[4]);
    Script::Datum* pSettings = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "PlatformLocal");
    if (!pSettings)
        return Fail("no settings");

    XDatagramEndpoint endpoint;
    if (!endpoint.Open(0))
        return Fail("no endpoint");
    endpoint.SetImpairment(impairment);
    WriteFile((folder / (name + ".port")).string(), std::to_string(endpoint.GetPort()));
    const auto start = std::chrono::steady_clock::now();
    auto Elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    uint16_t uOtherPort = 0;
    while (uOtherPort == 0)
    {
        const std::string port = ReadFile((folder / (other + ".port")).string());
        if (!port.empty())
            uOtherPort = static_cast<uint16_t>(std::strtoul(port.c_str(), nullptr, 10));
        else if (Elapsed() > 20000)
            return Fail("no other port");
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    Handle<DataDictImpl> dict(new DataDictImpl);
    {
        Handle<DataFormImpl> form(new DataFormImpl("PeerPage", "Peer"));
        form->AddField("Seq", kClassId_Uint32);
        form->AddField("Data", kClassId_Buffer);
        dict->AddForm(form.Get());
    }
    QorPtr<IXCryptPriKey> keys;
    {
        IXCryptPriKey* p = nullptr;
        QorGetRezur()->CreateInstance(CLSID_XCryptPriKey, IID_IXCryptPriKey, reinterpret_cast<void**>(&p));
        keys.Attach(p);
    }
    if (!keys || XFAILED(keys->Generate(544)))
        return Fail("no key pair");
    Handle<SocketLocal> socket(new SocketLocal(&endpoint, uOtherPort));
    socket->Init(keys.Get(), pSettings, std::hash<std::string>()(name) | 1, kConfabCode);
    Handle<RemoteTarg> remote(new RemoteTarg(dict.Get(), socket.Get()));

    XDatagramEndpoint stranger;
    if (bAttack && !stranger.Open(0))
        return Fail("no stranger endpoint");

    Digest sent, received;
    uint32_t uSent = 0, uNext = 0, uRound = 0;
    size_t uMaxSendFrags = 0, uMaxRecvFrags = 0;
    std::vector<uint8_t> captured;
    bool bDone = false;
    const std::string doneFile = (folder / (name + ".done")).string();
    const std::string otherDone = (folder / (other + ".done")).string();
    for (;;)
    {
        if (Elapsed() > 60000)
            return Fail("time limit");
        // What arrives from the peer; in an attack, malformed datagrams
        // between them.
        uint8_t aBuffer[XDatagramEndpoint::kMaxDatagram];
        uint16_t uFrom = 0;
        while (const uint32_t uSize = endpoint.Receive(aBuffer, &uFrom))
        {
            if (uFrom != uOtherPort || !SocketLocal::IsSocketDatagram(aBuffer, uSize))
                continue;
            if (bAttack && aBuffer[0] == kSocketKind_Data && captured.empty() && uSize > 8)
                captured.assign(aBuffer, aBuffer + uSize);
            socket->OnDataRecv(aBuffer, uSize, nullptr, 0);
        }
        if (bAttack && ++uRound % 3 == 0)
            for (const std::vector<uint8_t>& d : Malformed(captured, uRound))
            {
                socket->OnDataRecv(d.data(), static_cast<uint32_t>(d.size()), d.data(), static_cast<uint32_t>(d.size()));
                stranger.Send(endpoint.GetPort(), d.data(), static_cast<uint32_t>(d.size()));
            }
        while (uSent < uPages && remote->GetQueuedCount() < 4)
        {
            Handle<DataPageImpl> page = dict->CreatePage("PeerPage");
            const std::vector<char> payload = Payload(name, uSent);
            page->MustSetUint32("Seq", uSent);
            XtsVector<char> data;
            for (char c : payload)
                data.PushBack(c);
            page->MustSetBuffer("Data", data);
            sent.Add(uSent, payload);
            remote->Send(page);
            ++uSent;
        }
        remote->Pump();
        while (Handle<DataPageImpl> page = remote->Recv())
        {
            const uint32_t uSeq = page->MustGetUint32("Seq");
            const XtsVector<char> data = page->MustGetBuffer("Data");
            const std::vector<char> bytes(data.Begin(), data.Begin() + data.GetTailSize());
            if (uSeq != uNext || bytes != Payload(other, uSeq))
                return Fail("a page out of order or changed");
            received.Add(uSeq, bytes);
            ++uNext;
        }
        uMaxSendFrags = std::max(uMaxSendFrags, socket->GetSendFrags().size());
        uMaxRecvFrags = std::max(uMaxRecvFrags, socket->GetRecvFrags().size());
        if (remote->GetResult() != kResult_Pending && remote->GetResult() != kResult_Running)
        {
            std::printf("failed: stopped with %s\n", GetResultName(remote->GetResult()));
            return 1;
        }
        uint32_t uUsed = 0, uCapacity = 0;
        remote->GetSendFill(&uUsed, &uCapacity);
        if (!bDone && uNext == uPages && uSent == uPages && remote->GetQueuedCount() == 0 && uUsed == 0)
        {
            bDone = true;
            WriteFile(doneFile, "done");
        }
        if (bDone && std::filesystem::exists(otherDone))
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    uint32_t uUsed = 0, uCapacity = 0;
    socket->GetRecvFill(&uUsed, &uCapacity);
    if (uMaxRecvFrags > uCapacity || uMaxSendFrags > uCapacity)
        return Fail("fragment lists beyond the windows");
    std::printf("sent %s received %s\n", sent.Finish().c_str(), received.Finish().c_str());
    remote->Kill(kResult_Success);
    remote.Reset();
    socket.Reset();
    pSettings->Release();
    return 0;
}
