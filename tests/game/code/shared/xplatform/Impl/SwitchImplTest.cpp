/*
 * Tests the parts a switch is built from and the switch itself: the pipe that carries pages, the
 * deadline arithmetic on a wrapping 32-bit clock, and the pages a switch makes from its
 * configuration. MakeDict supplies the forms those pages need, and SwitchFixture starts a switch
 * over them and shuts it down again. Pages the switch raises or answers arrive on its main pipe,
 * where the tests pop them.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/PlatformTime.h"
#include "xplatform/Targ/Mswin/SwitchMsWin.h"

using namespace XPlatform;

namespace
{
// PriDialogReq builds on DialogReq: it has the same fields and adds Pri.
const char* const c_pszForms = "data_forms = {\n"
                               "  Ping = { Value = kClassId_Uint32; }\n"
                               "  DialogAck = { Result = kClassId_Uint32; }\n"
                               "  TranslationReq = { TranslationCode = kClassId_Uint32; }\n"
                               "  SearchReplace = { Search = kClassId_String; Replace = kClassId_String; }\n"
                               "  DialogReq = { DialogCode = kClassId_Uint32; TitleIdent = kClassId_String;"
                               " BodyIdent = kClassId_String; Button1Ident = kClassId_String;"
                               " Button2Ident = kClassId_String; Button3Ident = kClassId_String;"
                               " Replacements = kClassId_Vector; Highlight = kClassId_String; }\n"
                               "  PriDialogReq = DialogReq { Pri = kClassId_Uint32; }\n"
                               "}\n";

// The caller owns the reference returned and must release it.
Script::Datum* Load(const std::string& text)
{
    return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "config");
}

Handle<DataDictImpl> MakeDict()
{
    Handle<DataDictImpl> dict(new DataDictImpl);
    Script::Datum* pForms = Load(c_pszForms);
    dict->LoadForms(pForms, "Matron");
    pForms->Release();
    return dict;
}

// A switch over the test forms and the configuration text, stopped and
// joined when the fixture ends.
struct SwitchFixture
{
    explicit SwitchFixture(const std::string& config = "auto_bridge = true;")
    {
        dict = MakeDict();
        // The text is pasted between braces, so it has to consist of complete entries.
        pConfig = Load("switch = {\n" + config + "}\n");
        sw = SwitchMsWin::Create(dict.Get(), pConfig);
    }
    ~SwitchFixture()
    {
        // The order matters: the switch is told to stop, polled until it has stopped, and its
        // leftover pages are popped. Then it is let go, and last the configuration it was created
        // over.
        sw->Stop();
        while (!sw->PollStopped())
        {
        }
        Handle<DataPageImpl> page;
        while (sw->PopMain(page))
        {
        }
        sw.Reset();
        pConfig->Release();
    }
    Handle<DataDictImpl> dict;
    Script::Datum* pConfig = nullptr;
    Handle<SwitchMsWin> sw;
};

Handle<DataPageImpl> Ping(const DataDictImpl& dict, uint32_t uValue)
{
    Handle<DataPageImpl> page = dict.CreatePage("Ping");
    page->MustSetUint32("Value", uValue);
    return page;
}

TEST(Pipe, GrowsByWholeBlocksAndKeepsOrder)
{
    Handle<DataDictImpl> dict = MakeDict();
    // The count is taken outside the block that holds the pipe, so the comparison at the end also
    // covers what the pipe's destructor releases.
    const int32_t nLive = DataPageImpl::GetLiveCount();
    {
        Pipe pipe;
        Handle<DataPageImpl> out;
        EXPECT_FALSE(pipe.Pop(out));
        EXPECT_FALSE(out);
        Handle<DataPageImpl> page = Ping(*dict, 0);
        pipe.Push(page);
        EXPECT_FALSE(page) << "the pipe takes the reference";
        EXPECT_EQ(pipe.GetCapacity(), 256u);
        // Wrap the head and tail part-way round before filling, so growth
        // moves a ring whose head is not at the start.
        ASSERT_TRUE(pipe.Pop(out));
        // One page has been through already, so the head is no longer at slot 0. 257 pages are one
        // more than the 256 slots, which forces the pipe to grow to 512 while the ring is wrapped.
        for (uint32_t i = 1; i <= 257; ++i)
        {
            Handle<DataPageImpl> p = Ping(*dict, i);
            pipe.Push(p);
        }
        EXPECT_EQ(pipe.GetCapacity(), 512u);
        for (uint32_t i = 1; i <= 257; ++i)
        {
            ASSERT_TRUE(pipe.Pop(out)) << i;
            EXPECT_EQ(out->MustGetUint32("Value"), i);
            // A count of 1 means the pipe kept no reference of its own after handing the page out.
            EXPECT_EQ(out->GetRefs(), 1u);
        }
        EXPECT_FALSE(pipe.Pop(out));
        EXPECT_FALSE(out) << "an empty pop empties the out handle";
        // Pages left in a dying pipe are released.
        Handle<DataPageImpl> left = Ping(*dict, 9);
        pipe.Push(left);
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}

TEST(Pipe, PushOfASharedPageIsReported)
{
    Handle<DataDictImpl> dict = MakeDict();
    Pipe pipe;
    Handle<DataPageImpl> page = Ping(*dict, 1);
    // The second handle raises the count to 2. The push reports this but still goes through, as
    // the pop below shows.
    Handle<DataPageImpl> other = page;
    AssertCatcher asserts;
    pipe.Push(page);
    EXPECT_TRUE(asserts.Saw("(*DataPage)->GetRefs() == 1"));
    Handle<DataPageImpl> out;
    ASSERT_TRUE(pipe.Pop(out));
}

TEST(PlatformTime, DeadlinesAcrossTheWrap)
{
    // Passing is strict: at 100 a deadline of 100 has not passed. Around the wrap the distance
    // counts, not the size: 5 lies 21 ticks after 0xFFFFFFF0, so that deadline is over. A deadline
    // of 0 has passed at any time, and kTime_None never does.
    struct Case
    {
        uint32_t uNow, uDeadline;
        bool bPassed;
    } const aCases[] = {
        {100, 99, true},
        {99, 100, false},
        {100, 100, false},
        {5, 0xFFFFFFF0u, true},            // the clock wrapped past the deadline
        {0xFFFFFFF0u, 5, false},           // deadline beyond the wrap
        {0xFFFFFFF0u, 0xFFFFFFF0u + 60000u, false},
        {0xFFFFFFF0u + 60001u, 0xFFFFFFF0u + 60000u, true},
        {0, kTime_None, false},
        {0xFFFFFFFEu, kTime_None, false},
        {0, 0, true},                      // 0 is reached at once
        {0x80000000u, 0, true},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(HasPassed(c.uNow, c.uDeadline), c.bPassed) << c.uNow << " " << c.uDeadline;
    // A deadline never lands on the two readings that mean something else:
    // one landing on 0 would pass at once, one on "none" never.
    EXPECT_EQ(DeadlineAfter(100, 60000), 60100u);
    // The sum is exactly 2^32 and wraps to 0, so it is moved on to 1.
    EXPECT_EQ(DeadlineAfter(0xFFFFFFFFu - 59999u, 60000), 1u);
    // The sum is 0xFFFFFFFF, so it is moved back by one.
    EXPECT_EQ(DeadlineAfter(0xFFFFFFFFu - 60000u, 60000), 0xFFFFFFFEu);
    // The adjusted deadline 1 still lies ahead, across the wrap, and counts as passed once the
    // clock reads 2.
    EXPECT_FALSE(HasPassed(0xFFFFFFFFu - 59999u, DeadlineAfter(0xFFFFFFFFu - 59999u, 60000)));
    EXPECT_TRUE(HasPassed(2, DeadlineAfter(0xFFFFFFFFu - 59999u, 60000)));
}

TEST(SwitchImpl, DialogsAndTranslationsFromConfiguration)
{
    // Two dialogs blocks are given, and "Plain" is in both. The first one found wins, so its title
    // is T1 and "Shadowed" must not appear.
    SwitchFixture f("auto_bridge = true;\n"
                    "dialogs = { Plain = { TitleIdent = T1; BodyIdent = B1; } }\n"
                    "dialogs = { Plain = { TitleIdent = Shadowed; }\n"
                    "  Urgent = { Pri = 7; Button1Ident = Ok; Highlight = Red;"
                    "    Replacements = { Name = Grub; Team = Red; } }\n"
                    "  Empty = { Replacements = { } } }\n");
    EXPECT_TRUE(f.sw->GetAutoBridge());

    struct Case
    {
        const char* pszName;
        const char* pszForm;
        uint32_t uCode;
        const char* pszTitle;
        const char* pszButton1;
        const char* pszHighlight;
        uint32_t uPri;
        uint32_t uReplacements;
    } const aCases[] = {
        {"Plain", "DialogReq", 0x80000001u, "T1", "", "Default", 0, 0},
        {"Urgent", "PriDialogReq", 0x80000002u, "", "Ok", "Red", 7, 2},
        {"Empty", "DialogReq", 0x80000004u, "", "", "Default", 0, 0},
    };
    // The order of the cases matters, since each dialog created takes the next code. Codes have
    // the top bit set and count from 1, and a dialog with Pri configured uses the form
    // PriDialogReq.
    for (const Case& c : aCases)
    {
        // The extra dialog made here takes code 3, which is why "Empty" expects 4.
        if (c.uCode == 0x80000004u)
        {
            // Translation codes count on their own.
            Handle<DataPageImpl> tr = f.sw->CreateTranslationRequest();
            EXPECT_EQ(tr->MustGetUint32("TranslationCode"), 0x80000001u);
            // A third dialog after it.
            Handle<DataPageImpl> third = f.sw->CreateDialog("Plain");
            EXPECT_EQ(third->MustGetUint32("DialogCode"), 0x80000003u);
        }
        Handle<DataPageImpl> page = f.sw->CreateDialog(c.pszName);
        ASSERT_TRUE(page) << c.pszName;
        EXPECT_EQ(page->GetFormCode(), HashName(c.pszForm)) << c.pszName;
        EXPECT_EQ(page->MustGetUint32("DialogCode"), c.uCode) << c.pszName;
        EXPECT_STREQ(page->MustGetString("TitleIdent").Begin() ? page->MustGetString("TitleIdent").Begin() : "",
                     c.pszTitle);
        // Begin() is checked for null, because a text that was not configured may have no
        // characters to point at.
        const XtsVector<char> button = page->MustGetString("Button1Ident");
        EXPECT_STREQ(button.Begin() ? button.Begin() : "", c.pszButton1) << c.pszName;
        EXPECT_STREQ(page->MustGetString("Highlight").Begin(), c.pszHighlight) << c.pszName;
        uint32_t uPri = 0;
        // DialogReq has no Pri field, so the optional getter is used and uPri keeps its 0.
        page->GetUint32("Pri", uPri);
        EXPECT_EQ(uPri, c.uPri) << c.pszName;
        const HandleVector<ObjectImpl> list = page->MustGetVector("Replacements");
        ASSERT_EQ(list.GetTailSize(), c.uReplacements) << c.pszName;
        // Replacements keep the order of the configuration, and each entry becomes one page: Team
        // = Red gives Search "Team" and Replace "Red".
        if (c.uReplacements == 2)
        {
            Handle<DataPageImpl> second(list[1]);
            ASSERT_TRUE(second);
            EXPECT_EQ(second->GetFormCode(), HashName("SearchReplace"));
            EXPECT_STREQ(second->MustGetString("Search").Begin(), "Team");
            EXPECT_STREQ(second->MustGetString("Replace").Begin(), "Red");
        }
    }
    // An unknown name gives an empty handle.
    EXPECT_FALSE(f.sw->CreateDialog("Missing"));
    // 0 means that no dialog was raised; it cannot be mistaken for a code, as those have the top
    // bit set.
    EXPECT_EQ(f.sw->RaiseLeaderboardReadFailed(), 0u) << "not configured";
}

TEST(SwitchImpl, LeaderboardReadFailedRaisedOntoTheMainPipe)
{
    SwitchFixture f("auto_bridge = false;\n"
                    "dialogs = { LeaderboardReadFailed = { TitleIdent = Lb; Pri = 2; } }\n");
    EXPECT_FALSE(f.sw->GetAutoBridge());
    // The code returned is the one on the page, so a caller can recognise the dialog later.
    EXPECT_EQ(f.sw->RaiseLeaderboardReadFailed(), 0x80000001u);
    Handle<DataPageImpl> page;
    ASSERT_TRUE(f.sw->PopMain(page));
    EXPECT_EQ(page->GetFormCode(), HashName("PriDialogReq"));
    EXPECT_EQ(page->MustGetUint32("DialogCode"), 0x80000001u);
}

TEST(SwitchImpl, AnswersTargetKeysAndDigest)
{
    SwitchFixture f;
    // The switch makes a page of the named form itself, fills in Result and puts it on the main
    // pipe, as if an answer had arrived.
    f.sw->AnswerMethods("DialogAck", kResult_Expired);
    Handle<DataPageImpl> page;
    ASSERT_TRUE(f.sw->PopMain(page));
    EXPECT_EQ(page->MustGetUint32("Result"), kResult_Expired);
    {
        AssertCatcher asserts;
        // A form the dictionary lacks is reported, and nothing is queued.
        f.sw->AnswerMethods("NoSuchForm", kResult_Success);
        EXPECT_TRUE(asserts.Saw("DataForm != 0"));
        EXPECT_FALSE(f.sw->PopMain(page));
    }
    EXPECT_EQ(SwitchImpl::GetTargetKey("RiZuz"), "__target_RiZuz__");
    EXPECT_EQ(SwitchImpl::GetTargetKey("Steam"), "__target_Steam__");
    EXPECT_EQ(SwitchImpl::GetTargetKey("Local"), "__target_Local__");
    {
        AssertCatcher asserts;
        // A name other than the three above is reported and gives an empty key.
        EXPECT_EQ(SwitchImpl::GetTargetKey("Other"), "");
        EXPECT_TRUE(asserts.Saw("false"));
    }
    EXPECT_STREQ(SwitchImpl::GetSwitchPreprocessorName(), "__switch_Mswin__");
    const std::vector<uint8_t> digest(24, 0x5A);
    // The digest is kept as given and must read back byte for byte.
    f.sw->SetConfigDigest(digest);
    EXPECT_EQ(f.sw->GetConfigDigest(), digest);
}
} // namespace
