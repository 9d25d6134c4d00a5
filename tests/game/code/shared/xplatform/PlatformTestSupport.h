// Fixtures shared by the platform layer's tests: a "scripts:" root over a
// folder, and a switch that only queues.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "script/ScriptDatum.h"
#include "support/ScriptsRoot.h"
#include "support/TestPaths.h"
#include "xbase/Win32Timer.h"
#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/Local/TargetLocal.h"

namespace PlatformTest
{
// The engine clock driven by hand, one tick per millisecond (read by the
// switch's worker too). It starts at 0 on its first reading; the start
// offset then moves it, to just below its wrap when asked.
inline std::atomic<uint64_t> g_Ticks{0};
inline uint64_t Ticks()
{
    return g_Ticks.load();
}

struct FakeClock
{
    explicit FakeClock(uint32_t uStart = 0)
    {
        g_Ticks = 1000;
        QorSetTickSource(&Ticks, 1000);
        QorGetMilliseconds();
        g_Ticks += uStart;
    }
    ~FakeClock() { QorSetTickSource(nullptr, 0); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void Advance(uint32_t uMs) { g_Ticks += uMs; }
};

using ::ScriptsRoot;

// A switch without a worker: what methods send stays on its work pipe, and
// the names it was asked to select are kept.
class RecordingSwitch : public XPlatform::SwitchImpl
{
public:
    RecordingSwitch(XPlatform::DataDictImpl* pDict, Script::Datum* pConfig) : SwitchImpl(pDict, pConfig) {}
    bool Stop() override { return true; }
    bool PollStopped() override { return true; }
    void SelectTarget(const char* pszName, Script::Datum*) override { m_Selected += pszName ? pszName : ""; }
    XPlatform::Result Signal() override
    {
        ++m_Signals;
        return XPlatform::kResult_Success;
    }
    unsigned m_Signals = 0;
    std::string m_Selected;
};
// A target file's text as the data build writes it: the leaderboards'
// block of the content folder inside the target's own block.
inline std::string WithLeaderboards(const std::filesystem::path& file, std::string text)
{
    const std::string name = file.filename().string();
    if (name != "PlatformLocal.txt" && name != "PlatformSteam.txt")
        return text;
    std::ifstream in(file.parent_path() / "LeaderboardInfo.txt", std::ios::binary);
    const std::string info((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t uEnd = text.rfind('}');
    if (uEnd != std::string::npos && !info.empty())
        text.insert(uEnd, info);
    return text;
}

// A copy of the project's platform files in the folder, with the local
// target keeping its files in the data folder; the folder for "scripts:".
inline std::string LocalScripts(const std::filesystem::path& folder, const std::filesystem::path& data)
{
    const std::filesystem::path to = folder / "scripts";
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(QOR_PLATFORM_SCRIPTS_DIR))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text = WithLeaderboards(entry.path(), text);
        const std::string from = "data_folder = \"LocalData\";";
        if (const size_t at = text.find(from); at != std::string::npos)
            text.replace(at, from.size(), "data_folder = \"" + data.string() + "\";");
        std::ofstream(to / entry.path().filename(), std::ios::binary) << text;
    }
    return to.string();
}

// The project's configuration with a matron opened on it; with a recording
// switch the test plays the target, otherwise the worker runs the local
// target.
struct ProjectPlatform
{
    explicit ProjectPlatform(bool bRecording, bool bAutoBridge = true,
                             const std::string& scripts = QOR_PLATFORM_SCRIPTS_DIR)
        : root(scripts)
    {
        matron = new XPlatform::MatronImpl;
        matron->SetFileName("scripts:/AppletConfig.txt");
        if (bRecording)
        {
            const std::string text = std::string("switch = { auto_bridge = ") + (bAutoBridge ? "true" : "false") + "; }";
            pSwitchConfig = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "switch");
            recorder = new RecordingSwitch(matron->GetDataDict().Get(), pSwitchConfig);
            matron->AttachSwitch(recorder.Get());
        }
        matron->Open();
        PumpUntil([&] { return matron->GetResult() != XPlatform::kResult_Pending; });
        EXPECT_EQ(matron->GetResult(), XPlatform::kResult_Running);
    }
    ~ProjectPlatform()
    {
        portal.Reset();
        bridge.Reset();
        matron->Kill();
        PumpUntil([&] { return matron->IsEnded(); });
        if (recorder)
        {
            Sent();
            recorder.Reset();
            pSwitchConfig->Release();
        }
        matron.Reset();
    }
    // Pumps until the condition holds (asked once per pump, so it may take
    // what it waits for). A recording target answers within the pumps; a
    // real one's worker writes its files through the durable save, whose
    // syncs can take seconds on a machine whose disk is busy with other
    // work (a build beside the tests): it is waited for up to half a minute
    // of real time.
    template <class F>
    bool PumpUntil(F done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; recorder ? i < 3000 : std::chrono::steady_clock::now() < deadline; ++i)
        {
            if (done())
                return true;
            matron->Pump();
            if (!recorder)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The forms sent to the target since the last call, by name.
    std::string Sent()
    {
        std::string forms;
        XPlatform::Handle<XPlatform::DataPageImpl> page;
        while (recorder->GetWorkPipe().Pop(page))
            for (const char* psz : {"BridgeOpenReq", "BridgeKillReq", "OskOpenReq", "OskDataDen", "OskKillReq",
                                    "StorageOpenReq", "PortalOpenReq", "PortalKillReq", "PortalPromptLoginReq",
                                    "PartyMembersReq", "PortalSetOnlinePresence", "TargetUpdateInvolved",
                                    "PortalReadAchievements", "PortalAwardAchievements", "PortalGivePlayerAwards"})
                if (XPlatform::HashName(psz) == page->GetFormCode())
                    forms += std::string(psz) + ";";
        return forms;
    }
    // The next page sent to the target, or an empty handle.
    XPlatform::Handle<XPlatform::DataPageImpl> Next()
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page;
        recorder->GetWorkPipe().Pop(page);
        return page;
    }
    // A page from the target through the matron's routing.
    XPlatform::Handle<XPlatform::DataPageImpl> Page(const char* pszForm)
    {
        return matron->GetDataDict()->CreatePage(pszForm);
    }
    bool Deliver(XPlatform::Handle<XPlatform::DataPageImpl> page) { return matron->Despatch(page); }
    // Signs in through the local target: the first target bridged, the
    // portal opened with the bridge's logins, until its first gamer runs.
    XPlatform::Handle<XPlatform::GamerImpl> SignIn()
    {
        bridge = new XPlatform::BridgeImpl;
        bridge->Setup(matron.Get(), "");
        bridge->Open();
        if (!PumpUntil([&] { return bridge->GetResult() != XPlatform::kResult_Pending && !bridge->GetLogins().empty(); }))
            return {};
        portal = new XPlatform::PortalImpl;
        portal->Setup({}, bridge.Get());
        portal->Open();
        if (!PumpUntil([&] { return !portal->GetGamers().empty() || portal->IsEnded(); }) || portal->GetGamers().empty())
            return {};
        return portal->GetGamers()[0];
    }
    bool Answer(const char* pszForm, XPlatform::Result uResult)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = Page(pszForm);
        page->MustSetUint32("Result", uResult);
        return Deliver(page);
    }
    ScriptsRoot root;
    XPlatform::Handle<XPlatform::MatronImpl> matron;
    Script::Datum* pSwitchConfig = nullptr;
    XPlatform::Handle<RecordingSwitch> recorder;
    XPlatform::Handle<XPlatform::BridgeImpl> bridge;
    XPlatform::Handle<XPlatform::PortalImpl> portal;
};

// A running portal on a recording switch, the test playing the target: the
// bridge opened by hand with the logins 1 "One" and 2 "Two", the local
// target's settings behind the switch (automatic portal), and the portal
// opened with a copy of the bridge's logins.
struct RecordedPortal : ProjectPlatform
{
    explicit RecordedPortal(bool bRun = true) : ProjectPlatform(true)
    {
        bridge = new XPlatform::BridgeImpl;
        bridge->Setup(matron.Get(), "");
        bridge->Open();
        PumpUntil([&] { return !Sent().empty(); });
        Answer("BridgeOpenAck", XPlatform::kResult_Running);
        matron->Pump();
        Login(1, "One");
        Login(2, "Two");
        recorder->SetTarget(
            XPlatform::TargetLocal::Create(matron->GetConfig(), matron->GetDataDict().Get(), recorder.Get()).Get());
        portal = new XPlatform::PortalImpl;
        portal->Setup({}, bridge.Get());
        portal->Open();
        matron->Pump();
        if (bRun)
        {
            Answer("PortalOpenAck", XPlatform::kResult_Running);
            matron->Pump();
            Sent();
        }
    }
    // The bridge, the portal and their children end, the test acknowledging
    // their kills.
    ~RecordedPortal()
    {
        bridge->Kill();
        PumpUntil([&] {
            for (XPlatform::Handle<XPlatform::DataPageImpl> page = Next(); page; page = Next())
                for (const char* psz : {"PortalKill", "BridgeKill", "OskKill", "FinderKill", "ConfabKill", "UmpireKill"})
                    if (page->GetFormCode() == XPlatform::HashName((std::string(psz) + "Req").c_str()))
                        Answer((std::string(psz) + "Ack").c_str(), XPlatform::kResult_Success);
            return bridge->IsEnded();
        });
    }
    bool Login(uint64_t uCode, const char* pszName)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = Page("BridgeInsertLogin");
        page->MustSetUint64("LoginCode", uCode);
        page->MustSetText("LoginName", pszName);
        return Deliver(page);
    }
    // "PortalInsertGamer" for the login.
    bool Insert(uint64_t uGamer, uint64_t uLogin, const char* pszName,
                XPlatform::Result uResult = XPlatform::kResult_Running)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = Page("PortalInsertGamer");
        page->MustSetUint32("Result", uResult);
        page->MustSetUint64("GamerCode", uGamer);
        page->MustSetText("GamerName", pszName);
        page->MustSetUint64("LoginCode", uLogin);
        return Deliver(page);
    }
    // The answer to a ticket, with one page of the form per name, each
    // name in the field.
    bool Ticket(uint32_t uGophid, XPlatform::Result uResult, const char* pszForm = nullptr,
                const char* pszField = nullptr, std::initializer_list<const char*> names = {})
    {
        XPlatform::HandleVector<XPlatform::ObjectImpl> answers;
        for (const char* pszName : names)
        {
            XPlatform::Handle<XPlatform::DataPageImpl> item = Page(pszForm);
            item->MustSetText(pszField, pszName);
            answers.PushBack(XPlatform::Handle<XPlatform::ObjectImpl>(std::move(item)));
        }
        XPlatform::Handle<XPlatform::DataPageImpl> page = Page("TargetAnswer");
        page->MustSetUint32("Gophid", uGophid);
        page->MustSetUint32("Result", uResult);
        page->MustSetVector("Answer", answers);
        return Deliver(page);
    }
    // The names in a list field of a page, each read from the field.
    static std::string Names(const XPlatform::DataPageImpl& page, const char* pszList, const char* pszField)
    {
        std::string names;
        const XPlatform::HandleVector<XPlatform::ObjectImpl> list = page.MustGetVector(pszList);
        for (uint32_t i = 0; i < list.GetTailSize(); ++i)
            names += std::string(static_cast<const XPlatform::DataPageImpl*>(list[i].Get())->MustGetString(pszField).Begin()) + ";";
        return names;
    }
};
} // namespace PlatformTest
