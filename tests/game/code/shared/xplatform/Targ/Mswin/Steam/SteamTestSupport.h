// Fixtures of the online target's tests: the project's platform files with
// the online target pointed at a test's own service, and a matron whose
// switch runs that target on its worker while the test reads what the
// target posts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "script/ScriptDatum.h"
#include "support/OnlineAdmin.h"
#include "support/OnlineService.h"
#include "support/ScriptsRoot.h"
#include "support/TestPaths.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Targ/Mswin/Steam/OnlineSteam.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/Targ/Mswin/Steam/SystemSteam.h"
#include "xplatform/Targ/Mswin/Steam/TargetSteam.h"

namespace SteamTest
{
inline void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// A copy of the project's platform files in the folder, the online target
// reaching the service at the address as the account; the folder for
// "scripts:".
inline std::string SteamScripts(const std::filesystem::path& folder, const std::string& address,
                                const std::string& account, const std::string& persona,
                                const std::string& passwordFile = std::string(), int32_t nTimeOffset = 0,
                                const std::string& language = "english")
{
    const std::filesystem::path to = folder / "scripts";
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(QOR_PLATFORM_SCRIPTS_DIR))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text = PlatformTest::WithLeaderboards(entry.path(), text);
        if (entry.path().filename() == "PlatformSteam.txt")
        {
            Replace(text, "address = \"tcp:127.0.0.1:6379\";", "address = \"" + address + "\";");
            Replace(text, "password_file = \"\";", "password_file = \"" + passwordFile + "\";");
            Replace(text, "time_offset = 0;", "time_offset = " + std::to_string(nTimeOffset) + ";");
            Replace(text, "account = \"player1\";", "account = \"" + account + "\";");
            Replace(text, "persona = \"Player One\";", "persona = \"" + persona + "\";");
            Replace(text, "language = \"english\";", "language = \"" + language + "\";");
        }
        std::ofstream(to / entry.path().filename(), std::ios::binary) << text;
    }
    return to.string();
}

// The same for an account of the test's service, signed in with the
// account's own key file (made at the first ask).
inline std::string SteamScripts(const std::filesystem::path& folder, TestOnlineService& service,
                                const std::string& account, const std::string& persona, int32_t nTimeOffset = 0,
                                const std::string& language = "english")
{
    const std::string key = service.KeyFile(account);
    EXPECT_FALSE(key.empty()) << "no account " << account;
    return SteamScripts(folder, service.Address(), account, persona, key, nTimeOffset, language);
}

// Pumps the matron's own side while waiting, so its clock and methods run.
inline bool WaitUntil(const std::function<bool()>& done, uint32_t uMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(uMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The matron over the folder's files with the online target selected on
// its switch; the test sends pages to the target and reads every page the
// target posts, in order.
struct SteamRig
{
    explicit SteamRig(const std::string& scripts) : root(scripts)
    {
        matron = new XPlatform::MatronImpl;
        matron->SetFileName("scripts:/AppletConfig.txt");
        matron->Open();
        for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         matron->GetResult() == XPlatform::kResult_Pending && std::chrono::steady_clock::now() < stop;)
        {
            matron->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(matron->GetResult(), XPlatform::kResult_Running);
        const Script::Datum* pSteam = matron->GetConfig()->Find("targets.Steam");
        EXPECT_NE(pSteam, nullptr);
        EXPECT_TRUE(pSteam && matron->LoadTargetConfig(pSteam->GetValue().GetText()));
        sw = matron->GetSwitch();
        sw->SelectTarget("Steam", matron->GetConfig());
    }
    ~SteamRig()
    {
        sw.Reset();
        matron->Kill();
        for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !matron->IsEnded() && std::chrono::steady_clock::now() < stop;)
        {
            matron->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        matron.Reset();
        Steam::SteamAPI_Shutdown();
    }

    XPlatform::OnlineSteam* Online() const
    {
        return static_cast<XPlatform::OnlineSteam*>(sw->GetTarget()->GetOnline().Get());
    }
    XPlatform::SystemSteam* System() const
    {
        return static_cast<XPlatform::SystemSteam*>(sw->GetTarget()->GetSystem().Get());
    }
    XPlatform::Handle<XPlatform::DataPageImpl> Page(const char* pszForm) const
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = matron->GetDataDict()->CreatePage(pszForm);
        EXPECT_TRUE(page) << pszForm;
        return page;
    }
    void Send(XPlatform::Handle<XPlatform::DataPageImpl> page) { sw->PostToTarget(page); }
    // A bare request of the form.
    void Send(const char* pszForm) { Send(Page(pszForm)); }
    // A ticketed request of the form.
    void SendTicket(const char* pszForm, uint32_t uGophid)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = Page(pszForm);
        page->MustSetUint32("Gophid", uGophid);
        Send(page);
    }
    bool Is(const XPlatform::Handle<XPlatform::DataPageImpl>& page, const char* pszForm) const
    {
        return page && page->GetFormCode() == matron->GetDataDict()->GetCode(pszForm);
    }
    void Drain()
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page;
        while (sw->PopMain(page))
            got.push_back(page);
    }
    // The first page of the form from the first one not yet taken; the
    // pages before it stay for Taken.
    XPlatform::Handle<XPlatform::DataPageImpl> WaitFor(const char* pszForm, uint32_t uMs = 4000)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> found;
        WaitUntil(
            [&] {
                Drain();
                for (size_t i = next; i < got.size(); ++i)
                    if (Is(got[i], pszForm))
                    {
                        found = got[i];
                        next = i + 1;
                        return true;
                    }
                return false;
            },
            uMs);
        EXPECT_TRUE(found) << "no " << pszForm;
        return found;
    }
    // The forms of every page taken so far, by the names asked about.
    std::vector<std::string> Forms(const std::vector<std::string>& names)
    {
        Drain();
        std::vector<std::string> forms;
        for (const auto& page : got)
        {
            std::string name = "?";
            for (const std::string& n : names)
                if (Is(page, n.c_str()))
                    name = n;
            forms.push_back(name);
        }
        return forms;
    }

    ScriptsRoot root;
    XPlatform::Handle<XPlatform::MatronImpl> matron;
    XPlatform::Handle<XPlatform::SwitchImpl> sw;
    std::vector<XPlatform::Handle<XPlatform::DataPageImpl>> got;
    size_t next = 0;
};
// The online target driven by hand: no worker, the test despatching pages
// to it and ticking it, and reading what it posts from its switch's main
// pipe. That switch has the whole platform configuration, so the target's
// dialogs are built as in the game.
struct HandRig
{
    explicit HandRig(const std::string& scripts) : platform(true, true, scripts)
    {
        const Script::Datum* pSteam = platform.matron->GetConfig()->Find("targets.Steam");
        EXPECT_TRUE(pSteam && platform.matron->LoadTargetConfig(pSteam->GetValue().GetText()));
        sw = new PlatformTest::RecordingSwitch(platform.matron->GetDataDict().Get(), platform.matron->GetConfig());
        target = XPlatform::TargetSteam::Create(platform.matron->GetConfig(), platform.matron->GetDataDict().Get(),
                                                sw.Get());
    }
    ~HandRig()
    {
        target.Reset();
        Posted();
        sw.Reset();
        Steam::SteamAPI_Shutdown();
    }
    XPlatform::OnlineSteam* Online() const { return static_cast<XPlatform::OnlineSteam*>(target->GetOnline().Get()); }
    XPlatform::SystemSteam* System() const { return static_cast<XPlatform::SystemSteam*>(target->GetSystem().Get()); }
    XPlatform::Handle<XPlatform::DataPageImpl> Page(const char* pszForm) const
    {
        XPlatform::Handle<XPlatform::DataPageImpl> page = platform.matron->GetDataDict()->CreatePage(pszForm);
        EXPECT_TRUE(page) << pszForm;
        return page;
    }
    bool Despatch(const XPlatform::Handle<XPlatform::DataPageImpl>& page) { return target->Despatch(page); }
    void Tick(uint32_t uTicks = 1)
    {
        for (uint32_t i = 0; i < uTicks; ++i)
            target->Pump();
    }
    static bool Is(const XPlatform::Handle<XPlatform::DataPageImpl>& page, const char* pszForm)
    {
        return page && page->GetFormCode() == XPlatform::HashName(pszForm);
    }
    // Every page posted since the last call.
    std::vector<XPlatform::Handle<XPlatform::DataPageImpl>> Posted()
    {
        std::vector<XPlatform::Handle<XPlatform::DataPageImpl>> pages;
        XPlatform::Handle<XPlatform::DataPageImpl> page;
        while (sw->PopMain(page))
            pages.push_back(page);
        return pages;
    }
    // Ticks until a page of the form is posted (the others are dropped);
    // empty after the time.
    XPlatform::Handle<XPlatform::DataPageImpl> TickFor(const char* pszForm, uint32_t uMs = 4000)
    {
        XPlatform::Handle<XPlatform::DataPageImpl> found;
        WaitUntil(
            [&] {
                Tick();
                for (const auto& page : Posted())
                    if (!found && Is(page, pszForm))
                        found = page;
                return static_cast<bool>(found);
            },
            uMs);
        return found;
    }
    uint64_t User() const { return Steam::SteamUser() ? Steam::SteamUser()->GetSteamID().ConvertToUint64() : 0; }

    PlatformTest::ProjectPlatform platform;
    XPlatform::Handle<PlatformTest::RecordingSwitch> sw;
    XPlatform::Handle<XPlatform::TargetSteam> target;
};
} // namespace SteamTest
