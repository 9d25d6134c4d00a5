/*
 * Checks the on-screen keyboard object from its open request to its end. With a recording platform
 * the test reads the pages the keyboard sends and answers them by hand; with the local target it
 * plays the game's side of the VkInput forms instead. In both cases pages move only when the
 * matron is pumped, so a result is read after an answer and a pump. Between open and kill, typed
 * texts arrive as OskDataSyn, GetInput hands them out and Deny refuses the one taken. The last
 * tests tie the keyboard to a gamer and that gamer's portal.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/OskImpl.h"

using namespace XPlatform;

namespace OskImplTest
{
// Opens its keyboard in the constructor, so every test starts with an open request already under
// way. Pass true for bRecording to read the outgoing pages with Next and Sent, and false to run
// against a selected target.
struct Keyboard : PlatformTest::ProjectPlatform
{
    explicit Keyboard(bool bRecording, uint32_t uMaxLen = 8) : ProjectPlatform(bRecording)
    {
        OskImpl::Settings settings;
        settings.title = "Name";
        settings.defaultText = "Grub";
        settings.instructions = "Type";
        settings.description = "A name";
        settings.uMaxLen = uMaxLen;
        settings.bObfuscate = true;
        settings.bForceFocus = true;
        osk = new OskImpl;
        osk->Setup(matron.Get(), settings);
        osk->Open();
    }
    // The body runs before the base is destroyed, so this handle on the keyboard is let go while
    // the base's matron still exists.
    ~Keyboard() { osk.Reset(); }
    bool Syn(const char* pszText)
    {
        Handle<DataPageImpl> page = Page("OskDataSyn");
        page->MustSetText("Input", pszText);
        return Deliver(page);
    }
    // An empty text may have a null Begin, and building a std::string from null is undefined,
    // hence the fallback to "".
    std::string Text(const DataPageImpl& page, const char* pszField)
    {
        const XtsVector<char> text = page.MustGetString(pszField);
        return text.Begin() ? text.Begin() : "";
    }
    Handle<OskImpl> osk;
};

TEST(OskImpl, RequestAndTextsHandedOutOnce)
{
    Keyboard k(true);
    k.matron->Pump();
    Handle<DataPageImpl> open = k.Next();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetFormCode(), HashName("OskOpenReq"));
    EXPECT_FALSE(open->MustGetBool("GamerUsed")) << "opened without a gamer";
    EXPECT_EQ(open->MustGetUint64("GamerCode"), 0u);
    EXPECT_EQ(k.Text(*open, "Title"), "Name");
    EXPECT_EQ(k.Text(*open, "Default"), "Grub");
    EXPECT_EQ(open->MustGetUint32("MaxLen"), 8u);
    EXPECT_TRUE(open->MustGetBool("Obfuscate"));
    EXPECT_TRUE(k.Answer("OskOpenAck", kResult_Running));
    k.matron->Pump();
    EXPECT_EQ(k.osk->GetResult(), kResult_Running);

    EXPECT_EQ(k.osk->GetInput(), "") << "nothing typed yet";
    // Both texts arrive before either is read, so the later one replaces the earlier instead of
    // queueing behind it.
    EXPECT_TRUE(k.Syn("First"));
    EXPECT_TRUE(k.Syn("Second"));
    EXPECT_EQ(k.osk->GetInput(), "Second") << "only the last text";
    EXPECT_EQ(k.osk->GetInput(), "") << "once";
    EXPECT_TRUE(k.Syn("Third"));
    EXPECT_EQ(k.osk->GetInput(), "") << "held until the taken one is refused";
    // Deny does two things here: it sends the refusal with its own text, and it ends the hold left
    // by taking "Second", so "Third" can come out.
    k.osk->Deny("Back");
    Handle<DataPageImpl> den = k.Next();
    ASSERT_TRUE(den);
    EXPECT_EQ(den->GetFormCode(), HashName("OskDataDen"));
    EXPECT_EQ(k.Text(*den, "Input"), "Back");
    EXPECT_EQ(k.osk->GetInput(), "Third");
    // "Third" is the text this refuses. The second Deny finds nothing taken, which is why just one
    // OskDataDen is recorded.
    k.osk->Deny("Again");
    k.osk->Deny("Twice");
    EXPECT_EQ(k.Sent(), "OskDataDen;") << "a refusal without a taken text sends nothing";

    // Longer than the game asked for: cut on arrival.
    EXPECT_TRUE(k.Syn("Grubbington the Great"));
    // The limit from the settings is 8, so the 21 characters that arrived are kept as far as
    // "Grubbing".
    EXPECT_EQ(k.osk->GetInput(), "Grubbing");

    k.osk->Kill();
    k.matron->Pump();
    EXPECT_EQ(k.Sent(), "OskKillReq;");
    EXPECT_TRUE(k.Answer("OskKillAck", kResult_Success));
    k.matron->Pump();
    EXPECT_TRUE(k.osk->IsEnded());
    EXPECT_EQ(k.osk->GetResult(), kResult_Success);
}

TEST(OskImpl, CutsWholeCharacters)
{
    // The limit counts UTF-8 characters, not bytes. With a limit of 2, "h" and the two-byte
    // character after it are kept, three bytes in all; two three-byte characters make six bytes; a
    // four-byte character counts as one.
    struct
    {
        const char* pszText;
        uint32_t uMax;
        const char* pszCut;
    } const aCases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"ab", 0, ""},
        {"h\xC3\xA9llo", 2, "h\xC3\xA9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"\xF0\x9F\x90\x9B!", 1, "\xF0\x9F\x90\x9B"},
        {"", 4, ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(OskImpl::CutToLength(c.pszText, c.uMax), c.pszCut) << c.pszText << " " << c.uMax;
}

// The relay through the local target: the test plays the game's side of
// the keyboard forms.
TEST(OskImpl, RelayedThroughTheLocalTarget)
{
    Keyboard k(false, 4);
    // The constructor has already opened the keyboard by now; its request still reaches the game's
    // side once the target is chosen and the matron pumped.
    k.matron->GetSwitch()->SelectTarget("Local", k.matron->GetConfig());
    Handle<DataPageImpl> request;
    ASSERT_TRUE(k.PumpUntil([&] { return k.matron->Recv("VkInputOpenReq", request); }));
    EXPECT_EQ(k.Text(*request, "Title"), "Name");
    EXPECT_EQ(request->MustGetUint32("MaxLen"), 4u);
    EXPECT_TRUE(request->MustGetBool("ForceFocus"));
    // GetBool returns a result code, so a missing field can be tested for without relying on a
    // Must getter.
    bool bObfuscate = false;
    EXPECT_NE(request->GetBool("Obfuscate", bObfuscate), kResult_Success) << "not passed on";

    // A null pszField makes an acknowledgement that carries uResult; otherwise the page carries
    // the text and uResult is ignored.
    auto send = [&](const char* pszForm, const char* pszField, const char* pszText, Result uResult) {
        Handle<DataPageImpl> page = k.Page(pszForm);
        if (pszField)
            page->MustSetText(pszField, pszText);
        else
            page->MustSetUint32("Result", uResult);
        k.matron->Push(page);
    };
    send("VkInputOpenAck", nullptr, nullptr, kResult_Running);
    ASSERT_TRUE(k.PumpUntil([&] { return k.osk->GetResult() == kResult_Running; }));
    send("VkInputDataSyn", "Input", "Grubby", kResult_Success);
    std::string text;
    // GetInput hands a text out once, so the condition has to store it as it polls; a second call
    // afterwards would return nothing. "Grubby" comes out as "Grub" under the limit of 4.
    ASSERT_TRUE(k.PumpUntil([&] { return !(text = k.osk->GetInput()).empty(); }));
    EXPECT_EQ(text, "Grub");
    k.osk->Deny("Nope");
    Handle<DataPageImpl> den;
    ASSERT_TRUE(k.PumpUntil([&] { return k.matron->Recv("VkInputDataDen", den); }));
    EXPECT_EQ(k.Text(*den, "Input"), "Nope");
    k.osk->Kill();
    Handle<DataPageImpl> kill;
    ASSERT_TRUE(k.PumpUntil([&] { return k.matron->Recv("VkInputKillReq", kill); }));
    send("VkInputKillAck", nullptr, nullptr, kResult_Success);
    ASSERT_TRUE(k.PumpUntil([&] { return k.osk->IsEnded(); }));
    EXPECT_EQ(k.osk->GetResult(), kResult_Success);
}
} // namespace OskImplTest

namespace OskImplTest
{
OskImpl::Settings NameSettings()
{
    OskImpl::Settings settings;
    settings.title = "Name";
    settings.uMaxLen = 8;
    return settings;
}

// For a gamer the keyboard is the portal's child and the request names the
// gamer; a gamer without a portal is reported and nothing is linked.
TEST(OskImpl, ForAGamer)
{
    PlatformTest::RecordedPortal p;
    ASSERT_TRUE(p.Insert(10, 1, "Ten"));
    // Drops the pages that inserting the gamer sent, so that Next below returns the keyboard's
    // request.
    p.Sent();
    Handle<OskImpl> osk(new OskImpl);
    osk->SetupForGamer(p.portal->GetGamers()[0], NameSettings());
    EXPECT_EQ(p.portal->GetChildCount(), 1u);
    osk->Open();
    p.matron->Pump();
    Handle<DataPageImpl> open = p.Next();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetFormCode(), HashName("OskOpenReq"));
    EXPECT_TRUE(open->MustGetBool("GamerUsed"));
    EXPECT_EQ(open->MustGetUint64("GamerCode"), 10u);
    EXPECT_TRUE(p.Answer("OskOpenAck", kResult_Running));
    p.matron->Pump();
    EXPECT_EQ(osk->GetResult(), kResult_Running);

    AssertCatcher asserts;
    Handle<OskImpl> lost(new OskImpl);
    // The null first argument leaves this gamer without a portal. Setup then reports it and
    // returns with no matron set, and the child count stays at the one keyboard linked before.
    lost->SetupForGamer(Handle<GamerImpl>(new GamerImpl(nullptr, 11, "Eleven", {})), NameSettings());
    EXPECT_TRUE(asserts.Saw("Portal != 0"));
    EXPECT_EQ(lost->GetMatron(), nullptr);
    EXPECT_EQ(p.portal->GetChildCount(), 1u);
}

// Through the local target the game side is told whose keyboard it is.
TEST(OskImpl, ForAGamerThroughTheLocalTarget)
{
    TempDir dir;
    PlatformTest::ProjectPlatform p(false, true, PlatformTest::LocalScripts(dir.Path(), dir.Path()));
    const Handle<GamerImpl> gamer = p.SignIn();
    ASSERT_TRUE(gamer);
    Handle<OskImpl> osk(new OskImpl);
    osk->SetupForGamer(gamer, NameSettings());
    osk->Open();
    Handle<DataPageImpl> request;
    ASSERT_TRUE(p.PumpUntil([&] { return p.matron->Recv("VkInputOpenReq", request); }));
    EXPECT_TRUE(request->MustGetBool("GamerUsed"));
    EXPECT_EQ(request->MustGetUint64("GamerCode"), 4096u);
    // The game side refuses: the keyboard ends without a kill.
    Handle<DataPageImpl> ack = p.Page("VkInputOpenAck");
    ack->MustSetUint32("Result", kResult_Aborted);
    p.matron->Push(ack);
    ASSERT_TRUE(p.PumpUntil([&] { return osk->IsEnded(); }));
    EXPECT_EQ(osk->GetResult(), kResult_Aborted);
}
} // namespace OskImplTest
