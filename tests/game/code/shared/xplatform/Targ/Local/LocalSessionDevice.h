// One device of a two-process session for the benchmarks: the local
// target's session half with the project's socket settings, behind a
// switch whose target hands it the confab target's pages; match messages
// sent and the codes of those that arrive.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "game/code/shared/xplatform/Targ/ConfabTestSupport.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Targ/Local/LocalSession.h"

namespace LocalSessionBench
{
using namespace XPlatform;

// A target file of the project ("PlatformLocal" by default, or the online
// target's "PlatformSteam"): the settings the sockets run with.
inline Script::Datum* ProjectSettings(const std::string& target = "PlatformLocal")
{
    std::ifstream in(std::string(QOR_PLATFORM_SCRIPTS_DIR) + "/" + target + ".txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), target.c_str());
    Script::Datum* pTarget = pRoot ? pRoot->Find(target.c_str()) : nullptr;
    return pTarget ? pTarget : pRoot;
}

// One device: the session half behind a switch whose target hands it the
// confab target's pages.
struct Device
{
    static constexpr uint64_t kConfabCode = 0xBE4C;

    class Target final : public TargetImpl
    {
    public:
        bool Despatch(const Handle<DataPageImpl>& page) override { return pSession && pSession->Despatch(page); }
        LocalSession* pSession = nullptr;
    };

    explicit Device(uint64_t uDevice, const std::string& targetFile = "PlatformLocal") : dict(ConfabTest::ProjectDict())
    {
        SocketTest::StartCiphers();
        const std::string config = "switch = { auto_bridge = false; }";
        pSwitchConfig = Script::Datum::LoadText(config.data(), static_cast<uint32_t>(config.size()), "switch");
        pSettings = ProjectSettings(targetFile);
        sw = new ConfabTest::NetSwitch(dict.Get(), pSwitchConfig);
        service = new CommonImpl;
        service->Init(pSwitchConfig, dict.Get());
        LocalSessionSettings settings;
        settings.uDeviceCode = uDevice;
        session = std::make_unique<LocalSession>(*service, sw.Get(), pSettings, settings);
        target = new Target;
        target->pSession = session.get();
        sw->SetTarget(target.Get());
    }
    // Opens the session as its host (on the benchmarks' confab code) and
    // pumps until the other device's rival is in; false when it has not
    // come within 20 s.
    bool HostAndAwait(const std::function<void()>& pump)
    {
        Handle<DataPageImpl> request = dict->CreatePage("ConfabOpenReq");
        session->Open(*request, {{1, "Host"}}, kConfabCode);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit && session->GetRivals().size() < 2)
        {
            pump();
            std::this_thread::yield();
        }
        return session->GetRivals().size() == 2;
    }
    // Joins the session of the host at its address.
    void Join(uint64_t uHostAddress, const char* pszName)
    {
        Handle<DataPageImpl> request = dict->CreatePage("ConfabOpenReq");
        Handle<DataPageImpl> where = dict->CreatePage("TargetConfabData");
        where->MustSetUint64("ConfabCode", kConfabCode);
        where->MustSetUint64("ConfabAddr", uHostAddress);
        Handle<DataPageImpl> match = dict->CreatePage("TargetMatchData");
        match->MustSetPage("TargetConfabData", where);
        request->MustSetPage("TargetMatchData", match);
        session->Open(*request, {{2, pszName}}, 0);
    }
    // Pumps once; every page the switch was handed for the game.
    std::vector<Handle<DataPageImpl>> PumpPages()
    {
        session->Pump();
        std::vector<Handle<DataPageImpl>> pages;
        Handle<DataPageImpl> page;
        while (sw->PopMain(page))
            pages.push_back(page);
        return pages;
    }
    // Pumps once; the codes of the match messages that arrived.
    std::vector<uint64_t> Pump(bool* pbOpen = nullptr)
    {
        session->Pump();
        std::vector<uint64_t> codes;
        Handle<DataPageImpl> page;
        while (sw->PopMain(page))
        {
            if (page->GetFormCode() == HashName("ConfabOpenAck") && pbOpen)
                *pbOpen = true;
            Handle<DataPageImpl> message;
            if (page->GetFormCode() == HashName("ConfabMatchMessage") &&
                page->GetPage("Message", message) == kResult_Success && message)
                codes.push_back(message->MustGetUint64("GamerCode"));
        }
        return codes;
    }
    void Send(uint64_t uCode)
    {
        Handle<DataPageImpl> page = dict->CreatePage("ConfabMatchMessage");
        Handle<DataPageImpl> message = dict->CreatePage("FinderGamerElem");
        message->MustSetUint64("GamerCode", uCode);
        page->MustSetPage("Message", message);
        session->Despatch(page);
    }

    Handle<DataDictImpl> dict;
    Script::Datum* pSwitchConfig = nullptr;
    Script::Datum* pSettings = nullptr;
    Handle<ConfabTest::NetSwitch> sw;
    Handle<CommonImpl> service;
    Handle<Target> target;
    std::unique_ptr<LocalSession> session;
};

} // namespace LocalSessionBench
