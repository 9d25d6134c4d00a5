/*
 * Drives a MatronImpl from small configuration texts written into a temporary folder and checks
 * what it makes of them: the merged tree, the groups of forms, the digests, the results and the
 * routing of pages. Config writes the files and calls Open, but the loading itself goes on in
 * Pump, so a test calls OpenIt before it looks at the switch or the merged tree. Target settings
 * come in later through LoadTargetConfig. Pages enter by the switch's PostToMethods and leave
 * through a child's Despatch or through Recv on the matron's inbox. The last test uses the
 * project's own script files instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/TargetImpl.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xbase/XTigerHash.h"
#include "xplatform/Impl/CommonImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Targ/Mswin/SwitchMsWin.h"

using namespace XPlatform;

namespace MatronImplTest
{
using PlatformTest::ScriptsRoot;

// The smallest configuration that opens: the five matron forms, a switch
// list with this switch's entry, a switch file.
const char* const c_pszImport = "Import = {\n"
                                "  matron_config = \"scripts:/M.txt\";\n"
                                "  data_forms = { PauseReq = AppletMsg; }\n"
                                "}\n";
// The digest test loads this text again and removes the two vector lists by name from its root, so
// both must stay direct children of Matron.
const char* const c_pszMatron = "Matron = {\n"
                                "  switch_vector = { __switch_Mswin__; }\n"
                                "  target_vector = { __target_Local__; }\n"
                                "  switch_config = \"scripts:/S.txt\";\n"
                                "  data_forms = {\n"
                                "    MatronStopRst = { Result = kClassId_Uint32; Dialog = kClassId_DataPage; }\n"
                                "    AppletMsg;\n"
                                "    VkInputOpenReq = { MaxLen = kClassId_Uint32; }\n"
                                "    VkInputDataDen = { Input = kClassId_String; }\n"
                                "    VkInputKillReq;\n"
                                "  }\n"
                                "}\n";
// InboxAndRouting relies on all three forms: ChildPing is for its child method, while Note and
// Answer are pages that nobody takes when they are posted on their own.
const char* const c_pszSwitch = "Switch = {\n"
                                "  auto_bridge = true;\n"
                                "  data_forms = {\n"
                                "    Note = { Text = kClassId_String; }\n"
                                "    Answer = { Gophid = kClassId_Uint32; Result = kClassId_Uint32;"
                                " Answer = kClassId_Vector; }\n"
                                "    ChildPing = { Value = kClassId_Uint32; }\n"
                                "  }\n"
                                "}\n";
const char* const c_pszTarget = "Target = { auto_portal = true; data_forms = { TForm; } }\n";

// A folder of configuration files mounted as "scripts:", and a matron that
// opens it.
struct Config
{
    // An empty text means that the file is not written, which is how the missing-file cases are
    // made. T.txt is written every time, and a test may overwrite it before it calls
    // LoadTargetConfig.
    explicit Config(const std::string& importText = c_pszImport, const std::string& matronText = c_pszMatron,
                    const std::string& switchText = c_pszSwitch)
        : root(dir.Path().string())
    {
        if (!importText.empty())
            dir.Write("AppletConfig.txt", importText);
        if (!matronText.empty())
            dir.Write("M.txt", matronText);
        if (!switchText.empty())
            dir.Write("S.txt", switchText);
        dir.Write("T.txt", c_pszTarget);
        matron = new MatronImpl;
        matron->SetFileName("scripts:/AppletConfig.txt");
        matron->Open();
    }
    // Kill only starts the ending; the steps happen in Pump, so the matron is pumped until it has
    // ended before the handle is dropped. A handle that a test has already reset, or a matron that
    // ended by itself, skips this.
    ~Config()
    {
        if (matron && !matron->IsEnded())
        {
            matron->Kill();
            PumpUntil([&] { return matron->IsEnded(); });
        }
        matron.Reset();
    }
    // Pumps until the condition holds; a minute without it fails.
    template <class F>
    bool PumpUntil(F done)
    {
        // The steady clock cannot be set back or forward, so a change of the system time neither
        // cuts the minute short nor stretches it.
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < stop)
        {
            matron->Pump();
            // Testing again right after the pump saves a sleep when that pump met the condition.
            // Otherwise the pause gives the worker thread time to get on.
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so a condition met by the last pump counts even if the
        // deadline has passed by then.
        return done();
    }
    // The wait is for any result but pending, so a matron that fails to open returns false at once
    // instead of using up the minute.
    bool OpenIt()
    {
        return PumpUntil([&] { return matron->GetResult() != kResult_Pending; }) &&
               matron->GetResult() == kResult_Running;
    }

    // The order of these members matters: the mount needs the folder's path when it is
    // constructed, and destruction runs backwards, so the matron goes first, then the mount, then
    // the folder.
    TempDir dir;
    ScriptsRoot root;
    Handle<MatronImpl> matron;
};

// Writes a tree on one line: the name, the value after an equals sign if it has any length, then
// the children in braces, each followed by a semicolon. A = a { B = { Keep = 2; } } becomes
// "A=a{B{Keep=2;};}". Children appear in stored order, so comparing these strings also checks the
// order.
std::string Describe(const Script::Datum* p)
{
    std::string s = std::string(p->GetName().GetText());
    if (p->GetValueLength())
        s += std::string("=") + p->GetValue().GetText();
    if (p->GetCount())
    {
        s += "{";
        for (int32_t i = 0; i < p->GetCount(); ++i)
            s += Describe(p->GetChild(i)) + ";";
        s += "}";
    }
    return s;
}

// A form that is not in the dictionary gives "(none)", so a failed comparison names the problem
// instead of reading through an empty handle.
std::string GroupOf(const MatronImpl& matron, const char* pszForm)
{
    const Handle<DataFormImpl> form = matron.GetDataDict()->FindForm(HashName(pszForm));
    return form ? std::string(form->GetGroup().Begin()) : std::string("(none)");
}

// The caller holds a reference to the returned tree and gives it back with Release.
Script::Datum* LoadText(const std::string& text)
{
    return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "test");
}

TEST(MatronImpl, AppletDataSplitOut)
{
    {
        // The scope ends this matron and destroys its ScriptsRoot before the second Config mounts
        // another folder.
        Config c;
        ASSERT_TRUE(c.OpenIt());
        EXPECT_EQ(c.matron->GetAppletData()->GetCount(), 0) << "no applet data without a section";
    }
    // The section under A.B.C takes its path of parents along, including the value a of A, while
    // Keep, Other and Plain stay behind. The section at the top has no path, so Top and dialogs
    // land directly under the root of the applet tree.
    Config c("Import = {\n"
             "  matron_config = \"scripts:/M.txt\";\n"
             "  A = a { B = { Keep = 2; C = { __applet_data__ = { Key = 5; Deeper = { X = 1; } } Other = 1; } } }\n"
             "  Plain = 3;\n"
             "  __applet_data__ = { Top = 4; dialogs = { One = 1; } }\n"
             "  Z = { __applet_data__ = { dialogs = { Two = 2; } } }\n"
             "}\n");
    ASSERT_TRUE(c.OpenIt());
    EXPECT_EQ(Describe(c.matron->GetAppletData()),
              "applet_data{A=a{B{C{Key=5;Deeper{X=1;};};};};Top=4;dialogs{One=1;};Z{dialogs{Two=2;};};}");
    // The source keeps the other children of those levels and loses the
    // sections.
    const Script::Datum* pA = c.matron->GetConfig()->Find("A");
    ASSERT_NE(pA, nullptr);
    EXPECT_EQ(Describe(pA), "A=a{B{Keep=2;C{Other=1;};};}");
    EXPECT_NE(c.matron->GetConfig()->Find("Plain"), nullptr);
    EXPECT_EQ(c.matron->GetConfig()->Find("__applet_data__"), nullptr);
}

// Each file carries its own form and its own dialogs entry, so the merged result shows which layer
// every piece came from and in what order the layers were joined.
TEST(MatronImpl, LayersFormsSwitchEntriesAndDialogs)
{
    Config c("Import = {\n"
             "  matron_config = \"scripts:/M.txt\";\n"
             "  data_forms = { IForm; }\n"
             "  dialogs = { FromImport; }\n"
             "  Deep = { Keep; More = { __switch_Mswin__ = { Mine = 1; } __switch_Other__ = { Theirs = 1; } } }\n"
             "}\n",
             "Matron = {\n"
             "  switch_vector = { __switch_Mswin__; __switch_Other__; }\n"
             "  target_vector = { __target_Local__; }\n"
             "  switch_config = \"scripts:/S.txt\";\n"
             "  __switch_Other__ = { NotMine = 1; }\n"
             "  __switch_Mswin__ = { TopMine = 1; }\n"
             "  dialogs = { FromMatron; }\n"
             "  data_forms = { MatronStopRst = { Result = kClassId_Uint32; } AppletMsg; VkInputOpenReq;"
             " VkInputDataDen; VkInputKillReq; MForm; }\n"
             "}\n",
             "Switch = { auto_bridge = false; dialogs = { FromSwitch; } data_forms = { SForm; } }\n");
    ASSERT_TRUE(c.OpenIt());
    ASSERT_TRUE(c.matron->LoadTargetConfig("scripts:/T.txt"));
    EXPECT_FALSE(c.matron->IsAutoBridge());

    // The matron's and the switch's files share one group, while the import and the target have
    // their own. This matters at the kill, which drops the group "Matron" and leaves the applet's
    // forms known.
    struct
    {
        const char* pszForm;
        const char* pszGroup;
    } const aGroups[] = {{"MForm", "Matron"}, {"IForm", "Applet"}, {"SForm", "Matron"}, {"TForm", "Bridge"}};
    for (const auto& g : aGroups)
        EXPECT_EQ(GroupOf(*c.matron, g.pszForm), g.pszGroup) << g.pszForm;

    Script::Datum* pConfig = c.matron->GetConfig();
    EXPECT_EQ(pConfig->Find("data_forms"), nullptr) << "forms are not configuration";
    // A switch section is dissolved where it stands: Mine moves up into More, while the section
    // for the other switch disappears with Theirs inside it. TopMine and NotMine below check the
    // same at the top level.
    EXPECT_EQ(Describe(pConfig->Find("Deep")), "Deep{Keep;More{Mine=1;};}");
    EXPECT_NE(pConfig->Find("TopMine"), nullptr);
    EXPECT_EQ(pConfig->Find("NotMine"), nullptr);
    EXPECT_EQ(pConfig->Find("__switch_Mswin__"), nullptr);
    EXPECT_EQ(pConfig->Find("switch_vector"), nullptr);
    // The two lists are taken out of the configuration but kept whole, so the other switch is
    // still named here although its sections were dropped.
    EXPECT_EQ(Describe(c.matron->GetSwitchList()), "switch_vector{__switch_Mswin__;__switch_Other__;}");
    EXPECT_EQ(Describe(c.matron->GetTargetList()), "target_vector{__target_Local__;}");
    uint32_t uCursor = 0, uDialogs = 0;
    // The cursor starts at 0 and FindNext moves it past each match, so a second dialogs section
    // left in the tree would be visited too. The count after the loop also catches the case where
    // none is found and the body never runs.
    while (const Script::Datum* pDialogs = pConfig->FindNext("dialogs", &uCursor))
    {
        ++uDialogs;
        EXPECT_EQ(Describe(pDialogs), "dialogs{FromSwitch;FromImport;FromMatron;}");
    }
    EXPECT_EQ(uDialogs, 1u) << "dialogs merged into the last";
    EXPECT_NE(pConfig->Find("auto_portal"), nullptr) << "the target's settings";
}

TEST(MatronImpl, DigestsChainOverTheTrees)
{
    Config c;
    ASSERT_TRUE(c.OpenIt());
    ASSERT_TRUE(c.matron->LoadTargetConfig("scripts:/T.txt"));

    // The matron tree without its two lists, the import, the empty applet
    // data; then each later file behind the digest before it.
    Script::Datum* pMatron = LoadText(c_pszMatron);
    // Only the two lists come out. The data_forms section stays and counts in the digest, even
    // though GetConfig no longer has it after loading; that is why fresh trees are loaded here
    // instead of using the matron's own.
    pMatron->RemoveChild("switch_vector");
    pMatron->RemoveChild("target_vector");
    Script::Datum* pImport = LoadText(c_pszImport);
    Script::Datum* pApplet = new Script::Datum;
    // A tree made with new gets its reference by hand, so the three Release calls at the end are
    // balanced alike.
    pApplet->AddRef();
    pApplet->SetNameText("applet_config");
    XTigerHash hash;
    hash.Init();
    Script::Datum::Hash(pMatron, hash);
    Script::Datum::Hash(pImport, hash);
    // The applet tree is hashed even without children, and it comes third: the hash runs over the
    // trees in sequence, so another order would give another digest.
    Script::Datum::Hash(pApplet, hash);
    MatronImpl::Digest digest;
    // The result is copied out before the same hash object is started again for the next step.
    std::memcpy(digest.data(), hash.Finish(), digest.size());
    EXPECT_EQ(c.matron->GetAppletDigest(), digest);
    // The value in digest is carried from round to round. The first round starts from the applet
    // digest and leaves the switch digest, which then seeds the target digest, so the two steps
    // cannot change places.
    for (const auto& step : {std::make_pair(c_pszSwitch, &MatronImpl::GetSwitchDigest),
                             std::make_pair(c_pszTarget, &MatronImpl::GetTargetDigest)})
    {
        Script::Datum* pTree = LoadText(step.first);
        hash.Init();
        hash.Update(digest.data(), digest.size());
        Script::Datum::Hash(pTree, hash);
        std::memcpy(digest.data(), hash.Finish(), digest.size());
        // The extra parentheses are needed because a call binds tighter than the pointer-to-member
        // operator.
        EXPECT_EQ(((*c.matron).*step.second)(), digest);
        pTree->Release();
    }
    // This target text has no online_service, identity or local_identity block, so the digest
    // given to the switch equals the matron's full target digest.
    EXPECT_EQ(c.matron->GetSwitch()->GetConfigDigest(), std::vector<uint8_t>(digest.begin(), digest.end()))
        << "the target digest is handed to the switch";
    pApplet->Release();
    pImport->Release();
    pMatron->Release();
}

// Each missing piece is reported, and the matron fails and ends without a
// switch instead of reading through what is missing.
// Two players' target files differ in what each says of itself (its
// service, account and local identity): the protocol digest the switch is
// given leaves those blocks out, so two players of one match agree on it;
// anything else in the file changes it.
TEST(MatronImpl, TheSwitchsProtocolDigestLeavesOutWhatAMachineSaysOfItself)
{
    // Every call runs a complete matron of its own. The lambda's deduced return type is a value,
    // so the digest outlives the Config it came from. The checks inside are EXPECT because a fatal
    // ASSERT may only be used in a function that returns void.
    auto DigestOf = [](const char* pszTarget) {
        Config c;
        c.dir.Write("T.txt", pszTarget);
        EXPECT_TRUE(c.OpenIt());
        EXPECT_TRUE(c.matron->LoadTargetConfig("scripts:/T.txt"));
        return c.matron->GetSwitch()->GetConfigDigest();
    };
    const std::vector<uint8_t> first = DigestOf(
        "Target = { auto_portal = true; online_service = { address = \"a\"; } identity = { account = \"alice\"; } }\n");
    // Besides other values, this text has a local_identity block that the first one lacks, so the
    // mere presence of such a block must not count either.
    const std::vector<uint8_t> second = DigestOf(
        "Target = { auto_portal = true; online_service = { address = \"b\"; } identity = { account = \"bob\"; } "
        "local_identity = { gamer_code = 2; } }\n");
    // The account is the same as in the first text and auto_portal differs, so the change in the
    // digest comes from a setting that does count.
    const std::vector<uint8_t> other = DigestOf("Target = { auto_portal = false; identity = { account = \"alice\"; } }\n");
    // A Tiger digest is 192 bits, which is 24 bytes. The size check also keeps two empty digests
    // from passing as equal.
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
}

TEST(MatronImpl, MissingConfigurationFailsTheMatron)
{
    const std::string importWithout = "Import = { Other = 1; }\n";
    const std::string matronWithout = "Matron = { switch_vector = { __switch_Mswin__; } target_vector; }\n";
    // The report is the text of the failed assertion to look for. Both missing settings fail with
    // the same "Search != 0", so the case's name is what tells them apart in the output.
    struct
    {
        const char* pszName;
        std::string import, matron, sw;
        const char* pszReport;
    } const aCases[] = {
        {"no import file", "", c_pszMatron, c_pszSwitch, "Import != 0"},
        {"no matron_config", importWithout, c_pszMatron, c_pszSwitch, "Search != 0"},
        {"no matron file", c_pszImport, "", c_pszSwitch, "Matron != 0"},
        {"no switch_config", c_pszImport, matronWithout, c_pszSwitch, "Search != 0"},
        {"no switch file", c_pszImport, c_pszMatron, "", "Switch != 0"},
    };
    for (const auto& k : aCases)
    {
        // Constructed before the Config and therefore destroyed after it, so the catcher is in
        // place from Open through to the teardown.
        AssertCatcher asserts;
        Config c(k.import, k.matron, k.sw);
        // Nobody calls Kill here: the failure alone has to carry the matron through to its end.
        EXPECT_TRUE(c.PumpUntil([&] { return c.matron->IsEnded(); })) << k.pszName;
        EXPECT_EQ(c.matron->GetResult(), kResult_Failure) << k.pszName;
        EXPECT_FALSE(c.matron->GetSwitch()) << k.pszName;
        EXPECT_TRUE(asserts.Saw(k.pszReport)) << k.pszName;
    }
    Config c;
    ASSERT_TRUE(c.OpenIt());
    // Set up only after the matron has opened, so the report can only come from the target file
    // that is not there.
    AssertCatcher asserts;
    EXPECT_FALSE(c.matron->LoadTargetConfig("scripts:/Missing.txt"));
    EXPECT_TRUE(asserts.Saw("Target != 0"));
}

// A child that takes the pages of one form.
class PingTaker : public MethodImpl
{
public:
    // No cycle is passed, so this child names no open, kill or stop forms of its own.
    explicit PingTaker(MatronImpl* pMatron) : MethodImpl(pMatron, nullptr) {}
    // Returning true takes the page. Returning false leaves it to the matron, which keeps it in
    // the inbox or drops it. The base class's Despatch is not called, so only ChildPing has an
    // effect here.
    bool Despatch(const Handle<DataPageImpl>& page) override
    {
        if (page->GetFormCode() != HashName("ChildPing"))
            return false;
        ++m_Taken;
        return true;
    }
    uint32_t m_Taken = 0;
};

// A matron let go while its worker still runs (it was never killed) waits
// for the worker to end: the worker's last reference to the switch takes
// the switch's hold on the matron's configuration with it, and those counts
// are not shared between threads. Here the worker is held inside its
// target's pump; the let-go does not come back until it is freed.
TEST(MatronImpl, ALetGoWhileItsWorkerRunsWaitsForTheWorkerToEnd)
{
    struct HeldTarget final : TargetImpl
    {
        // Called on the worker thread. bIn tells the test that the worker is inside the step, bGo
        // lets it out, and bOut is set last to show that it has left. Once bGo is set, later calls
        // run straight through.
        void Pump() override
        {
            bIn = true;
            while (!bGo)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            bOut = true;
        }
        std::atomic<bool> bIn{false}, bGo{false}, bOut{false};
    };
    Config c;
    ASSERT_TRUE(c.OpenIt());
    ASSERT_TRUE(c.matron->GetSwitch());
    // The test's own handle keeps the target alive after the matron is gone, since its flags are
    // still read then.
    Handle<HeldTarget> target(new HeldTarget);
    c.matron->GetSwitch()->SetTarget(target.Get());
    // Without this wait the matron could be let go before the worker has entered the step, and the
    // test would show nothing about waiting.
    ASSERT_TRUE(c.PumpUntil([&] { return target->bIn.load(); })) << "the worker pumps its target";

    std::atomic<bool> bGone{false}, bWorkerOutFirst{false}, bReported{false};
    // The Reset blocks until the worker is freed, and the freeing is done by the test's own
    // thread, so the let-go needs a thread to itself.
    std::thread letGo([&] {
        // The catcher counts the reports of its own thread.
        AssertCatcher asserts;
        // The empty handle left behind makes Config's destructor skip its own kill and pumping.
        c.matron.Reset();
        bWorkerOutFirst = target->bOut.load();
        bReported = asserts.Saw("m_Switch == 0");
        bGone = true;
    });
    // A let-go that does not wait is back at once; two seconds are far more.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!bGone && std::chrono::steady_clock::now() < stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This must not be an ASSERT: returning here would destroy letGo while it is still joinable,
    // which ends the whole program.
    EXPECT_FALSE(bGone.load()) << "the let-go came back while the worker was still in its step";
    // Has to come before the join, since letGo can only finish once the worker is out of its step.
    target->bGo = true;
    letGo.join();
    EXPECT_TRUE(bWorkerOutFirst.load()) << "the worker left its step before the let-go ended";
    EXPECT_TRUE(bReported.load()) << "a matron let go unkilled is still reported";
}

TEST(MatronImpl, InboxAndRouting)
{
    Config c;
    ASSERT_TRUE(c.OpenIt());
    // This handle keeps the switch alive for the posts below, whatever the matron does with its
    // own.
    const Handle<SwitchImpl> sw = c.matron->GetSwitch();
    ASSERT_TRUE(sw);
    const Handle<DataDictImpl>& dict = c.matron->GetDataDict();
    auto post = [&](const char* pszForm) {
        Handle<DataPageImpl> page = dict->CreatePage(pszForm);
        EXPECT_TRUE(page) << pszForm;
        sw->PostToMethods(page);
    };
    Handle<PingTaker> child(new PingTaker(c.matron.Get()));
    c.matron->AddChild(child.Get());
    child->Open();

    // Eight pages are posted. The inbox keeps five, while ChildPing is only counted by the child,
    // and Note and Answer find no taker, so the live count must end at five above this one.
    const int32_t nLive = DataPageImpl::GetLiveCount();
    for (const char* psz : {"AppletMsg", "PauseReq", "VkInputOpenReq", "VkInputDataDen", "VkInputKillReq", "ChildPing",
                            "Note", "Answer"})
        post(psz);
    c.matron->Pump();
    EXPECT_TRUE(sw->GetMainPipe().IsEmpty()) << "every page is taken from the main pipe each pump";
    EXPECT_EQ(c.matron->GetInboxCount(), 5u);
    EXPECT_EQ(child->m_Taken, 1u);
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive + 5) << "the pages nobody takes are dropped";

    // The handle is filled beforehand so that a Recv which finds nothing can be seen to leave it
    // untouched.
    Handle<DataPageImpl> kept = dict->CreatePage("Note");
    const DataPageImpl* pKept = kept.Get();
    EXPECT_FALSE(c.matron->Recv("Note", kept));
    EXPECT_EQ(kept.Get(), pKept) << "nothing waits: the handle is left alone";
    EXPECT_EQ(c.matron->GetInboxCount(), 5u);
    // The order differs from the posting order: VkInputKillReq went in fifth and comes out first,
    // so Recv has to look for the form and not just at the head of the inbox.
    for (const char* psz : {"VkInputKillReq", "PauseReq", "AppletMsg", "VkInputOpenReq", "VkInputDataDen"})
    {
        Handle<DataPageImpl> page;
        ASSERT_TRUE(c.matron->Recv(psz, page)) << psz;
        EXPECT_EQ(page->GetFormCode(), HashName(psz));
    }
    EXPECT_EQ(c.matron->GetInboxCount(), 0u);

    // The target stops the matron: a success keeps its result; the kill
    // stops and releases the switch and drops the group "Matron".
    child->Kill();
    Handle<DataPageImpl> stop = dict->CreatePage("MatronStopRst");
    stop->MustSetUint32("Result", kResult_Success);
    // Posted alone, a Note is dropped, as seen above. As the dialog of a stop it is put in the
    // inbox, where the last check finds it.
    stop->MustSetPage("Dialog", dict->CreatePage("Note"));
    sw->PostToMethods(stop);
    EXPECT_TRUE(c.PumpUntil([&] { return c.matron->IsEnded(); }));
    EXPECT_EQ(c.matron->GetResult(), kResult_Success);
    EXPECT_FALSE(c.matron->GetSwitch());
    // A code of 0 means that the dictionary no longer knows the form. PauseReq came from the
    // import file and so belongs to the group that stays.
    EXPECT_EQ(dict->GetCode("MatronStopRst"), 0u);
    EXPECT_NE(dict->GetCode("PauseReq"), 0u) << "the applet's forms stay";
    Handle<DataPageImpl> dialog;
    EXPECT_TRUE(c.matron->Recv("Note", dialog)) << "the stop's dialog waits in the inbox";
}

// The project's own configuration files: they load, every form the code
// looks up is there, and the local target starts from them.
TEST(MatronImpl, ProjectConfigurationFiles)
{
    ScriptsRoot root(QOR_PLATFORM_SCRIPTS_DIR);
    AssertCatcher asserts;
    Handle<MatronImpl> matron(new MatronImpl);
    matron->SetFileName("scripts:/AppletConfig.txt");
    matron->Open();
    // Opening goes in steps, one pump after another. There is no waiting loop here, so a
    // configuration that needs more than four pumps fails at the next check.
    for (int i = 0; i < 4; ++i)
        matron->Pump();
    ASSERT_EQ(matron->GetResult(), kResult_Running);
    // The dotted path leads to Local inside targets, whose value is the name of the target's
    // configuration file.
    const Script::Datum* pLocal = matron->GetConfig()->Find("targets.Local");
    ASSERT_NE(pLocal, nullptr);
    ASSERT_TRUE(matron->LoadTargetConfig(pLocal->GetValue().GetText()));

    // The service forms come from the code's own table. The forms listed below are written out by
    // hand, so a new one outside that table has to be added there to be checked.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < kForm_Count; ++i)
        names.push_back(GetServiceFormName(i));
    for (const char* psz : {"MatronStopRst", "AppletMsg", "VkInputOpenReq", "VkInputDataDen", "VkInputKillReq",
                            "DialogReq", "PriDialogReq", "SearchReplace", "TranslationReq", "BridgeOpenAck",
                            "BridgeKillAck", "BridgeStopRst", "BridgeInsertLogin", "BridgeUpdateLogin",
                            "BridgeRemoveLogin", "PortalOpenAck", "PortalKillAck", "PortalStopRst", "OskOpenAck",
                            "OskKillAck", "OskDataSyn", "FinderOpenAck", "FinderKillAck", "FinderStopRst",
                            "ConfabOpenAck", "ConfabKillAck", "ConfabStopRst", "UmpireOpenAck", "UmpireKillAck",
                            "UmpireStopRst", "StorageFileData"})
        names.push_back(psz);
    for (const std::string& name : names)
        EXPECT_NE(matron->GetDataDict()->GetCode(name.c_str()), 0u) << name;

    const Handle<SwitchImpl> sw = matron->GetSwitch();
    // Comes after LoadTargetConfig, so the tree passed in already holds the target's settings.
    sw->SelectTarget("Local", matron->GetConfig());
    ASSERT_TRUE(sw->GetTarget());
    EXPECT_TRUE(sw->GetAutoPortal());
    EXPECT_EQ(sw->GetAwardRetryDelay(), 5000u);
    EXPECT_NE(sw->RaiseLeaderboardReadFailed(), 0u);
    // The dialog raised above only reaches the inbox when the matron pumps.
    matron->Pump();
    Handle<DataPageImpl> dialog;
    EXPECT_TRUE(matron->Recv("DialogReq", dialog)) << "a dialog request is an applet message";
    // Checked before the kill, so it covers loading, selecting the target and the dialog, but not
    // the shutdown.
    EXPECT_EQ(asserts.Count(), 0u) << (asserts.Count() ? asserts.Expressions()[0] : "");

    matron->Kill();
    // There is no Config in this test to wind the matron down, so the same pumping with a limit of
    // a minute is done by hand.
    for (const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !matron->IsEnded() && std::chrono::steady_clock::now() < stop;)
    {
        matron->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(matron->IsEnded());
}
} // namespace MatronImplTest
