/*
 * Checks the target layer from its smallest parts up to a switch running a worker thread. A
 * dictionary of forms and a settings text are built in memory. Pages made from that dictionary
 * then go to a target directly or are posted through the switch. Subclassed services write each
 * offer to one shared list, which shows routing order. Expected assertion failures are caught and
 * matched by their expression text, so bad input can be tested without stopping the run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/TargetImpl.h"
#include "xplatform/Targ/Local/TargetLocal.h"
#include "xplatform/Targ/Mswin/SwitchMsWin.h"

using namespace XPlatform;

namespace
{
// The caller owns the returned datum and ends its use with Release. The length is passed
// explicitly.
Script::Datum* LoadTargetText(const std::string& text)
{
    return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "target");
}

// Every service form (answer-shaped), the named-value form and a form no
// service knows.
Handle<DataDictImpl> MakeServiceDict()
{
    std::string text = "data_forms = {\n";
    // The named-value form is skipped here because it carries Name and Value instead of a Result;
    // it is added by hand below.
    for (uint32_t i = 0; i < kForm_Count; ++i)
        if (i != kForm_TargetSetNamedValue)
            text += std::string("  ") + GetServiceFormName(i) + " = { Result = kClassId_Uint32; }\n";
    text += "  TargetSetNamedValue = { Name = kClassId_String; Value = kClassId_String; }\n"
            "  Stray = { Result = kClassId_Uint32; }\n}\n";
    Handle<DataDictImpl> dict(new DataDictImpl);
    Script::Datum* pForms = LoadTargetText(text);
    dict->LoadForms(pForms, "Bridge");
    pForms->Release();
    return dict;
}

// Holds the settings that Init reads. With only auto_portal present, Init reports a failed read,
// as the missing-settings test shows.
const char* const c_pszTargetConfig = "target = { auto_portal = true; auto_confab = false;"
                                      " portal_return_to_title_on_logout = true;"
                                      " player_award_retry_delay = 250; }";

// Shared by all Takers, so it must be cleared before each step whose offers are compared.
std::vector<std::string> s_Offers;

// The datum node pool for tests that make datums themselves.
struct DatumPool
{
    DatumPool() { Script::Datum::Init(); }
    ~DatumPool() { Script::Datum::Term(); }
};

// Takes the pages of one form and records every offer.
template <class Base>
class Taker : public Base
{
public:
    // The tag pointer is stored as given, so it must outlive the service; the tests pass literals.
    Taker(const char* pszTag, const char* pszTakes) : m_pszTag(pszTag), m_uTakes(HashName(pszTakes)) {}
    bool Despatch(const Handle<DataPageImpl>& page) override
    {
        // Recorded before the form is compared, so a declined offer shows up as well as an
        // accepted one.
        s_Offers.push_back(m_pszTag);
        return page->GetFormCode() == m_uTakes;
    }
    void Pump() override { s_Offers.push_back(std::string("pump ") + m_pszTag); }

private:
    const char* m_pszTag;
    uint32_t m_uTakes;
};

TEST(TargetImpl, NamedValuesSetInPlace)
{
    // Declared first so that it is destroyed last, after the handles below have let go of their
    // datums.
    DatumPool pool;
    Handle<DataDictImpl> dict = MakeServiceDict();
    Script::Datum* pConfig = LoadTargetText(c_pszTargetConfig);
    ASSERT_NE(pConfig, nullptr);
    Handle<TargetLocal> target = TargetLocal::Create(pConfig, dict.Get(), nullptr);
    Script::Datum* pSettings = target->GetSettings();
    ASSERT_NE(pSettings, nullptr);
    struct Case
    {
        const char* pszName;
        const char* pszValue;
        const char* pszPath;
        // Rows run in order on the same settings. Lobby makes one top entry and Net.Port adds Net
        // as the second; Net.Host goes inside Net, so the count stays 2.
        int32_t nTopCount;
    } const aCases[] = {
        {"Lobby", "one", "Lobby", 1},
        {"Lobby", "two", "Lobby", 1},
        {"Net.Port", "80", "Net.Port", 2},
        {"Net.Port", "81", "Net.Port", 2},
        {"Net.Host", "h", "Net.Host", 2},
    };
    for (const Case& c : aCases)
    {
        Handle<DataPageImpl> page = dict->CreatePage("TargetSetNamedValue");
        page->MustSetText("Name", c.pszName);
        page->MustSetText("Value", c.pszValue);
        EXPECT_TRUE(target->Despatch(page));
        const Script::Datum* pNode = pSettings->Find(c.pszPath);
        ASSERT_NE(pNode, nullptr) << c.pszName;
        EXPECT_STREQ(pNode->GetValue().GetText(), c.pszValue) << c.pszName;
        EXPECT_EQ(pSettings->GetCount(), c.nTopCount) << c.pszName;
    }
    // Three sets under Net leave two children, Port and Host, because setting Port again replaced
    // its value.
    EXPECT_EQ(pSettings->Find("Net")->GetCount(), 2);
    pConfig->Release();
}

TEST(TargetImpl, PagesOfferedToTheServicesInOrder)
{
    Handle<DataDictImpl> dict = MakeServiceDict();
    Script::Datum* pConfig = LoadTargetText(c_pszTargetConfig);
    ASSERT_NE(pConfig, nullptr);
    Handle<OnlineImpl> online(new Taker<OnlineImpl>("online", "ConfabData"));
    Handle<SystemImpl> system(new Taker<SystemImpl>("system", "OskOpenReq"));
    Handle<PersistImpl> persist(new Taker<PersistImpl>("persist", "StorageSaveReq"));
    Handle<TargetImpl> target(new TargetImpl);
    {
        AssertCatcher asserts;
        // Init gets raw pointers. The handles above are declared before the target, so they
        // outlive it.
        target->Init(pConfig, dict.Get(), online.Get(), system.Get(), persist.Get(), nullptr);
        EXPECT_EQ(asserts.Count(), 0u);
    }
    EXPECT_TRUE(target->GetAutoPortal());
    EXPECT_TRUE(target->GetReturnToTitleOnLogout());
    EXPECT_FALSE(target->GetAutoConfab());
    EXPECT_EQ(target->GetAwardRetryDelay(), 250u);
    EXPECT_NE(target->GetFormCode(kForm_ControllerConnection), 0u);

    struct Case
    {
        const char* pszForm;
        bool bTaken;
        // Offers stop at the first service that takes the page. For OskOpenReq, online declines
        // and system accepts, so persist is not asked; Stray is declined by all three.
        std::vector<std::string> offers;
    } const aCases[] = {
        {"ConfabData", true, {"online"}},
        {"OskOpenReq", true, {"online", "system"}},
        {"StorageSaveReq", true, {"online", "system", "persist"}},
        {"Stray", false, {"online", "system", "persist"}},
    };
    for (const Case& c : aCases)
    {
        s_Offers.clear();
        EXPECT_EQ(target->Despatch(dict->CreatePage(c.pszForm)), c.bTaken) << c.pszForm;
        EXPECT_EQ(s_Offers, c.offers) << c.pszForm;
    }
    // Drops the three offers left by the Stray row. Unlike a page, a pump goes on to every
    // service.
    s_Offers.clear();
    target->Pump();
    EXPECT_EQ(s_Offers, (std::vector<std::string>{"pump online", "pump system", "pump persist"}));
    pConfig->Release();
}

TEST(TargetImpl, MissingFormsAndSettingsAreReported)
{
    // With no forms loaded, looking up a service form fails, which is reported and leaves its code
    // at 0.
    Handle<DataDictImpl> dict(new DataDictImpl);
    Script::Datum* pConfig = LoadTargetText("target = { auto_portal = true; }");
    Handle<TargetImpl> target(new TargetImpl);
    AssertCatcher asserts;
    target->Init(pConfig, dict.Get(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(asserts.Saw("Code != 0"));
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Qorres)"));
    EXPECT_EQ(target->GetFormCode(kForm_DialogAck), 0u);
    EXPECT_EQ(target->GetAwardRetryDelay(), 0u);
    // There are no services to offer the page to, so it counts as not taken.
    EXPECT_FALSE(target->Despatch(dict->CreatePage("Missing")));
    pConfig->Release();
}

TEST(OnlineImpl, Meter)
{
    Handle<OnlineImpl> online(new OnlineImpl);
    online->SetMeter(0, 5);
    // A zero first argument gives the largest float instead of a division by zero.
    EXPECT_EQ(online->GetMeter(), 3.4028235e38f);
    online->SetMeter(4, 2);
    online->AddMeter(6);
    // The reading is the set amount plus what was added, divided by the first argument: (2 + 6) /
    // 4 = 2. Setting again drops the added 6, giving 2 / 4 = 0.5.
    EXPECT_EQ(online->GetMeter(), 2.0f);
    online->SetMeter(4, 2);
    EXPECT_EQ(online->GetMeter(), 0.5f) << "setting clears the count";
    // Set on one thread and added to on another: every reading is one of
    // the states the two threads can make.
    online->SetMeter(2, 2);
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        while (!stop.load())
            online->SetMeter(2, 2);
    });
    for (int i = 0; i < 2000; ++i)
    {
        online->AddMeter(2);
        const float f = online->GetMeter();
        // Each state is (2 + 2k) / 2 = 1 + k, a whole number of at least 1. A reading between two
        // halves of a set could fall below that. EXPECT keeps the loop going; an early return here
        // would destroy a thread not yet joined and end the process.
        EXPECT_TRUE(f >= 1.0f && static_cast<float>(static_cast<int>(f)) == f) << f;
    }
    // Must come before the join, since the setter loops until it sees the flag.
    stop = true;
    setter.join();
}

TEST(BlockImpl, ValueAndName)
{
    // The low half comes first and the high half second.
    Handle<BlockImpl> block(new BlockImpl(0x89ABCDEFu, 0x01234567u, "pack"));
    EXPECT_EQ(block->GetValue(), 0x0123456789ABCDEFull);
    EXPECT_STREQ(block->GetName(), "pack");
    // A null name reads back as an empty string. The temporary handle lives until the comparison
    // is done.
    EXPECT_STREQ(Handle<BlockImpl>(new BlockImpl(1, 0, nullptr))->GetName(), "");
    EXPECT_EQ(block->GetClassId(), kClassId_Block);
}

TEST(SwitchMsWin, SelectsTheLocalTarget)
{
    DatumPool pool;
    Handle<DataDictImpl> dict = MakeServiceDict();
    Script::Datum* pSwitchConfig = LoadTargetText("switch = { auto_bridge = true; }");
    Script::Datum* pConfig = LoadTargetText(c_pszTargetConfig);
    ASSERT_NE(pConfig, nullptr);
    Handle<SwitchMsWin> sw = SwitchMsWin::Create(dict.Get(), pSwitchConfig);
    {
        AssertCatcher asserts;
        sw->SelectTarget("Local", pConfig);
        EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Reports()[0] : "");
    }
    Handle<TargetImpl> target = sw->GetTarget();
    ASSERT_TRUE(target);
    // The switch answers these from its selected target; with none selected they report an
    // assertion, as checked at the end.
    EXPECT_TRUE(sw->GetAutoPortal());
    EXPECT_TRUE(sw->GetReturnToTitleOnLogout());
    EXPECT_FALSE(sw->GetAutoConfab());
    EXPECT_EQ(sw->GetAwardRetryDelay(), 250u);
    EXPECT_EQ(target->GetOnline()->GetClassId(), kClassId_Online);
    EXPECT_EQ(target->GetSystem()->GetClassId(), kClassId_System);
    EXPECT_EQ(target->GetPersist()->GetClassId(), kClassId_Persist);
    // A set named value reaches the target through the worker.
    Handle<DataPageImpl> page = dict->CreatePage("TargetSetNamedValue");
    page->MustSetText("Name", "Lobby");
    page->MustSetText("Value", "open");
    sw->PostToTarget(page);
    // One deadline serves both waits, so a stuck worker cannot hang the test.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!sw->GetWorkPipe().IsEmpty() && std::chrono::steady_clock::now() < stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // One more step after the pipe emptied, so the page has been despatched.
    const uint64_t uSteps = sw->GetStepCount();
    // An empty pipe only means the page was popped. The first new count may belong to a step
    // already under way, so two are awaited.
    while (sw->GetStepCount() < uSteps + 2 && std::chrono::steady_clock::now() < stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Lets go of the test's own reference before another target is selected.
    target.Reset();

    // The online target is built without a service to reach: it is there,
    // signed in nowhere.
    {
        AssertCatcher asserts;
        sw->SelectTarget("Steam", pConfig);
        // Other reports are tolerated here; only a failure to create the target matters.
        EXPECT_FALSE(asserts.Saw("Target != 0"));
        ASSERT_TRUE(sw->GetTarget());
        EXPECT_EQ(sw->GetTarget()->GetOnline()->GetClassId(), kClassId_Online);
    }

    struct Case
    {
        const char* pszName;
        // An empty or unusable name gets as far as finding no target, while "Other" fails the
        // check on the selection itself.
        const char* pszReport;
    } const aCases[] = {{"", "Target != 0"}, {"Rizuz", "Target != 0"}, {"Other", "Select =="}};
    for (const Case& c : aCases)
    {
        AssertCatcher asserts;
        sw->SelectTarget(c.pszName, pConfig);
        EXPECT_TRUE(asserts.Saw(c.pszReport)) << c.pszName;
        // A failed selection does not keep the previous target: the first row runs while one is
        // still selected.
        EXPECT_FALSE(sw->GetTarget()) << c.pszName;
        // A separate catcher, so the report must come from the read and not from the selection
        // above.
        AssertCatcher reads;
        EXPECT_FALSE(sw->GetAutoPortal());
        EXPECT_TRUE(reads.Saw("m_Target != 0"));
    }
    sw->Stop();
    // Stop only starts the shutdown; the switch is released once polling says it has finished, and
    // the configurations after it.
    while (!sw->PollStopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sw.Reset();
    pConfig->Release();
    pSwitchConfig->Release();
}
} // namespace
