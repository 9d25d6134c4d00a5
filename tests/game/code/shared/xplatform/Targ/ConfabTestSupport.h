// Several confab targets in one process: each device has its own switch and
// a stand-in platform target that connects sockets over in-memory datagram
// pipes (or a loop-back for its own address), answers reservations and
// keeps what the confab hands it. The clock is moved by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/code/shared/xplatform/Targ/SocketTestSupport.h"
#include "script/ScriptDatum.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/ConfabTarg.h"
#include "xplatform/Targ/LooperTarg.h"

namespace ConfabTest
{
using namespace XPlatform;

// The forms of the project's matron and switch files.
inline Handle<DataDictImpl> ProjectDict()
{
    // Starts empty and takes the forms of both files. A file that fails to load is reported and
    // skipped, so the other still contributes.
    Handle<DataDictImpl> dict(new DataDictImpl);
    for (const char* pszFile : {"PlatformMatron.txt", "PlatformSwitch.txt"})
    {
        std::ifstream in(std::string(QOR_PLATFORM_SCRIPTS_DIR) + "/" + pszFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), pszFile);
        EXPECT_TRUE(pRoot) << pszFile;
        if (!pRoot)
            continue;
        // Searches depth first and returns the first data_forms found, at whatever level it lies.
        // It is a std::function because it calls itself by name.
        std::function<const Script::Datum*(const Script::Datum*)> Find = [&](const Script::Datum* p) {
            if (const Script::Datum* pForms = p->Find("data_forms"))
                return pForms;
            for (int32_t i = 0; i < p->GetCount(); ++i)
                if (const Script::Datum* pForms = Find(p->GetChild(i)))
                    return pForms;
            // The cast gives this return the same type as the others, which the lambda needs to
            // deduce one return type.
            return static_cast<const Script::Datum*>(nullptr);
        };
        if (const Script::Datum* pForms = Find(pRoot))
            dict->LoadForms(pForms, pszFile);
        // The tree is released once its forms have been loaded. Nothing found inside it is used
        // after this point.
        pRoot->Release();
    }
    return dict;
}

// A switch without a worker: pages for the game stay on its main pipe.
class NetSwitch : public SwitchImpl
{
public:
    NetSwitch(DataDictImpl* pDict, Script::Datum* pConfig) : SwitchImpl(pDict, pConfig) {}
    // With no worker there is nothing to wait for, so stopping is reported as done at once.
    bool Stop() override { return true; }
    bool PollStopped() override { return true; }
    // Does nothing, because the net sets each switch's target itself when it adds the device.
    void SelectTarget(const char*, Script::Datum*) override {}
    Result Signal() override { return kResult_Success; }
};

struct Net;

// A socket whose packets become datagrams of the in-memory net.
class PipeSocket final : public SocketTarg
{
public:
    // Addresses are those of the net, not device codes. The socket keeps a plain pointer to the
    // net, which must outlive it.
    PipeSocket(Net* pNet, uint64_t uFrom, uint64_t uTo) : m_pNet(pNet), m_From(uFrom), m_To(uTo) {}
    void OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t*, uint32_t) override;
    uint64_t GetPeer() const { return m_To; }

private:
    Net* m_pNet;
    uint64_t m_From;
    uint64_t m_To;
};

struct Device;

// The platform target of one device.
class NetTarget final : public TargetImpl
{
public:
    explicit NetTarget(Device* pDevice) : m_pDevice(pDevice) {}
    bool Despatch(const Handle<DataPageImpl>& page) override;
    Device* m_pDevice;
};

struct Device
{
    Net* pNet = nullptr;
    uint64_t uAddr = 0;
    uint64_t uDeviceCode = 0;
    Handle<NetSwitch> sw;
    Handle<ConfabTarg> confab;
    // Sockets by peer address.
    std::map<uint64_t, Handle<SocketTarg>> sockets;
    // Rival codes whose reservation is refused.
    std::set<uint64_t> refused;
    // The target attaches no socket for the confab data it is handed.
    bool bAttachNone = false;
    // Every page the confab handed the target, and every game page.
    std::vector<Handle<DataPageImpl>> toTarget;
    std::vector<Handle<DataPageImpl>> toGame;

    // The argument is the address of the peer, not the device's own address held in the member of
    // that name.
    void Connect(uint64_t uAddr);
    // Moves what waits on the switch's main pipe to the end of toGame. A page sent to the game is
    // not seen by Game or InsertedRivals until this has run.
    void Drain()
    {
        Handle<DataPageImpl> page;
        while (sw->PopMain(page))
            toGame.push_back(page);
    }
    // Game or target pages of the form, in order.
    std::vector<Handle<DataPageImpl>> Game(const char* pszForm) const { return Of(toGame, pszForm); }
    std::vector<Handle<DataPageImpl>> Target(const char* pszForm) const { return Of(toTarget, pszForm); }
    // Filters by the hash of the form's name and keeps the order of arrival. The handles refer to
    // the recorded pages themselves.
    static std::vector<Handle<DataPageImpl>> Of(const std::vector<Handle<DataPageImpl>>& pages, const char* pszForm)
    {
        std::vector<Handle<DataPageImpl>> out;
        for (const Handle<DataPageImpl>& page : pages)
            if (page->GetFormCode() == HashName(pszForm))
                out.push_back(page);
        return out;
    }
    // Keeps duplicates, so a rival inserted twice shows up in a comparison.
    std::vector<uint64_t> InsertedRivals() const
    {
        std::vector<uint64_t> codes;
        for (const Handle<DataPageImpl>& page : Game("ConfabInsertRival"))
            codes.push_back(page->MustGetUint64("RivalCode"));
        return codes;
    }
};

struct Datagram
{
    uint64_t uFrom;
    uint64_t uTo;
    std::vector<uint8_t> bytes;
};

struct Net
{
    explicit Net(const std::string& overrides = "") : settings(overrides), dict(ProjectDict())
    {
        SocketTest::StartCiphers();
        // One configuration for the switches of all devices. It is kept until the devices are
        // gone.
        const char* pszConfig = "switch = { auto_bridge = false; }";
        pSwitchConfig = Script::Datum::LoadText(pszConfig, static_cast<uint32_t>(std::strlen(pszConfig)), "switch");
    }
    ~Net()
    {
        for (auto& device : devices)
        {
            // Each confab goes first, then the sockets, and then the pages still on the switch are
            // taken off. The devices follow, and the configuration is released last because their
            // switches were built from it.
            device->confab.Reset();
            device->sockets.clear();
            device->Drain();
        }
        devices.clear();
        pSwitchConfig->Release();
    }

    // A device with the rivals (code, name); the confab code is shared.
    Device& Add(uint64_t uDeviceCode, std::vector<std::pair<uint64_t, std::string>> rivals)
    {
        auto device = std::make_unique<Device>();
        device->pNet = this;
        // Counted before the device is stored, so the first gets 100, the second 101, and so on.
        device->uAddr = 100 + devices.size();
        device->uDeviceCode = uDeviceCode;
        device->sw = new NetSwitch(dict.Get(), pSwitchConfig);
        // The target keeps a plain pointer to its device. This stays valid because devices are
        // held by unique_ptr and do not move when the list grows.
        device->sw->SetTarget(new NetTarget(device.get()));
        // Pushed together with the device, so both lists share one index. Open and LocalData rely
        // on this.
        aRivals.push_back(std::move(rivals));
        devices.push_back(std::move(device));
        return *devices.back();
    }

    Handle<DataPageImpl> TargetData(uint64_t uAddr) const
    {
        Handle<DataPageImpl> page = dict->CreatePage("TargetConfabData");
        page->MustSetUint64("ConfabCode", uConfabCode);
        page->MustSetUint64("ConfabAddr", uAddr);
        return page;
    }

    // The index chooses the rivals and the device gives the code and address. A caller should pass
    // the pair that belongs together.
    Handle<DataPageImpl> LocalData(const Device& device, size_t uIndex) const
    {
        Handle<DataPageImpl> page = dict->CreatePage("ConfabData");
        page->MustSetUint64("DeviceCode", device.uDeviceCode);
        page->MustSetUint64("ConfabCode", uConfabCode);
        page->MustSetBool("Invited", false);
        HandleVector<ObjectImpl> list;
        for (const auto& [uCode, name] : aRivals[uIndex])
        {
            Handle<DataPageImpl> rival = dict->CreatePage("ConfabRival");
            rival->MustSetUint64("RivalCode", uCode);
            rival->MustSetText("RivalName", name.c_str());
            list.PushBack(Handle<ObjectImpl>(rival.Get()));
        }
        page->MustSetVector("ConfabRivalList", list);
        page->MustSetPage("TargetConfabData", TargetData(device.uAddr));
        return page;
    }

    // Opens the device's confab on the session of the master's address.
    void Open(Device& device, uint64_t uMasterAddr)
    {
        size_t uIndex = 0;
        // Finds the index by identity. The device must come from this net's Add, since the search
        // ends only at a match.
        while (devices[uIndex].get() != &device)
            ++uIndex;
        // Replaces a confab the device already had. Every device gets the same confab code and key
        // pair, and the master is given by address alone.
        device.confab = new ConfabTarg(settings.pDatum, dict.Get(), device.sw.Get(), LocalData(device, uIndex),
                                       TargetData(uMasterAddr), SocketTest::KeyPair(0));
    }

    // Null for an address that no device has, which Deliver treats as a lost datagram.
    Device* Find(uint64_t uAddr)
    {
        for (auto& device : devices)
            if (device->uAddr == uAddr)
                return device.get();
        return nullptr;
    }

    // Datagrams to devices: to a known socket, or a sync that makes one.
    void Deliver()
    {
        // Runs until the queue is empty, so answers sent during a delivery are carried in the same
        // call.
        while (!queue.empty())
        {
            // Taken off the queue before it is handed over, because the receiver may add datagrams
            // of its own meanwhile.
            Datagram datagram = std::move(queue.front());
            queue.pop_front();
            Device* pTo = Find(datagram.uTo);
            // Three ways to lose a datagram: nobody at the address, a device without a confab, or
            // a cut in this direction.
            if (!pTo || !pTo->confab || cut.count({datagram.uFrom, datagram.uTo}))
                continue;
            auto it = pTo->sockets.find(datagram.uFrom);
            if (it == pTo->sockets.end())
            {
                // Only a sync may open a connection. Other datagrams from a peer without a socket
                // are leftovers of an earlier one and are dropped.
                if (datagram.bytes.empty() || datagram.bytes[0] != kSocketKind_Sync)
                    continue;
                pTo->Connect(datagram.uFrom);
                // Looked up again because Connect may store nothing, either when the device
                // attaches no sockets or when the confab refuses the new one.
                it = pTo->sockets.find(datagram.uFrom);
                if (it == pTo->sockets.end())
                    continue;
            }
            it->second->OnDataRecv(datagram.bytes.data(), static_cast<uint32_t>(datagram.bytes.size()), nullptr, 0);
        }
    }

    // Pumps every open confab and carries datagrams, in steps of 10 ms.
    void Run(uint32_t uMs)
    {
        // Whole steps only, so the time is rounded up: Run(15) makes two steps and moves the clock
        // by 20 ms.
        for (uint32_t t = 0; t < uMs; t += 10)
        {
            for (auto& device : devices)
            {
                if (!device->confab)
                    continue;
                device->confab->Pump();
                device->Drain();
                // Sockets that stopped are forgotten, so a new one can come.
                for (auto it = device->sockets.begin(); it != device->sockets.end();)
                {
                    const Result uResult = it->second->GetResult();
                    // Pending and running sockets stay. erase returns the next element, so the
                    // walk goes on without touching the one removed.
                    it = uResult == kResult_Pending || uResult == kResult_Running ? std::next(it)
                                                                                 : device->sockets.erase(it);
                }
            }
            // After all the pumps, so devices read what arrived in a step at the next one,
            // whatever their order in the list.
            Deliver();
            clock.Advance(10);
        }
    }

    // Declared first, so it is built before the other members and destroyed after them.
    SocketTest::Clock clock;
    SocketTest::Settings settings;
    Handle<DataDictImpl> dict;
    Script::Datum* pSwitchConfig = nullptr;
    uint64_t uConfabCode = 0xC0FFEE;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::vector<std::pair<uint64_t, std::string>>> aRivals;
    std::deque<Datagram> queue;
    // Directed links that lose everything.
    std::set<std::pair<uint64_t, uint64_t>> cut;
};

inline void PipeSocket::OnDataSend(const uint8_t* pPart1, uint32_t uSize1, const uint8_t*, uint32_t)
{
    // Copies the bytes, so the sender's buffer is needed only during the call. Queuing also keeps
    // the receiving socket from being entered while this one is still sending.
    m_pNet->queue.push_back({m_From, m_To, std::vector<uint8_t>(pPart1, pPart1 + uSize1)});
}

inline void Device::Connect(uint64_t uPeer)
{
    // One socket per peer: a second request for the same address changes nothing.
    if (sockets.count(uPeer) || bAttachNone)
        return;
    Handle<SocketTarg> socket;
    if (uPeer == uAddr)
        socket = new LooperTarg;
    else
        socket = new PipeSocket(pNet, uAddr, uPeer);
    confab->InsertSocket(socket.Get());
    // A socket the confab refused is no longer pending here. It is not stored, so a later sync
    // from the peer can try again.
    if (socket->GetResult() == kResult_Pending)
        sockets[uPeer] = socket;
}

inline bool NetTarget::Despatch(const Handle<DataPageImpl>& page)
{
    Device& device = *m_pDevice;
    // Recorded before it is acted on, so refused reservations and data that gets no socket are
    // listed too.
    device.toTarget.push_back(page);
    const uint32_t uCode = page->GetFormCode();
    if (uCode == HashName("TargetConfabData"))
        device.Connect(page->MustGetUint64("ConfabAddr"));
    else if (uCode == HashName("ConfabData"))
    {
        Handle<DataPageImpl> where;
        // Data without an address inside is kept but opens no connection.
        if (page->GetPage("TargetConfabData", where) == kResult_Success && where)
            device.Connect(where->MustGetUint64("ConfabAddr"));
    }
    else if (uCode == HashName("ConfabReservationReq"))
    {
        // Answered within the call, so the confab gets its reply before its own Despatch returns.
        // The reply carries no rival code and belongs to the request in hand.
        if (device.refused.count(page->MustGetUint64("RivalCode")))
            device.confab->RespondNo();
        else
            device.confab->RespondYes();
    }
    // Forms without a branch above are accepted as well, and tests find them in toTarget.
    return true;
}
} // namespace ConfabTest
