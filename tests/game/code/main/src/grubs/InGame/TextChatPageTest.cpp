// The text chat's typed lines and its pages: the commands as the player
// types them (team, whisper, ignore, bad ones), a page written and read
// back, and the pages a reader must drop (a forged or unknown sender, an
// over-long name or text, invalid UTF-8, an unknown chat type).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/InGame/TextChatPage.h"
#include "support/PlatformForms.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

namespace
{
using TextChatPage::Rival;

const std::vector<Rival> kRivals = {{11, 100, "Rook"}, {12, 200, "Wren"}, {13, 100, "Kite"}};

XPlatform::Docket NewPage()
{
    static XPlatform::Handle<XPlatform::DataDictImpl> s_Dict =
        PlatformForms::Load(QOR_PLATFORM_SCRIPTS_DIR, "PlatformSwitch.txt");
    return s_Dict.Get() ? XPlatform::Docket(s_Dict.Get()->CreatePage(TextChatPage::kForm)) : XPlatform::Docket();
}

TextChatPage::Message Rooks(const std::string& text)
{
    TextChatPage::Message m;
    m.uSender = 11;
    m.uType = TextChatPage::kChat_Team;
    m.uTeam = 2;
    m.sender = "Rook";
    m.text = text;
    return m;
}
} // namespace

TEST(TextChatCommand, TypedLinesBecomeMessagesRepliesOrNothing)
{
    using namespace TextChatCommand;
    const struct
    {
        const char* pszLine;
        uint32_t uType;
        uint64_t uTarget;
        const char* pszText;
        eReply eReplyKind;
    } aCases[] = {
        {"hello all", TextChatPage::kChat_General, 0, "hello all", kReply_None},
        {"/t hello", TextChatPage::kChat_Team, 0, "hello", kReply_None},
        {"/t", TextChatPage::kChat_General, 0, "", kReply_BadCommand},
        {"/t ", TextChatPage::kChat_Team, 0, "", kReply_None},
        {"/w Rook hi there", TextChatPage::kChat_Whisper, 11, "hi there", kReply_None},
        {"/w   Wren    psst", TextChatPage::kChat_Whisper, 12, "psst", kReply_None},
        {"/w Rook", TextChatPage::kChat_Whisper, 11, "", kReply_None},
        {"/w Nobody hi", TextChatPage::kChat_Whisper, 0, "hi", kReply_None},
        {"/x something", TextChatPage::kChat_General, 0, "", kReply_BadCommand},
        {"/", TextChatPage::kChat_General, 0, "", kReply_None},
        {"", TextChatPage::kChat_General, 0, "", kReply_None},
    };
    for (const auto& c : aCases)
    {
        std::vector<uint64_t> ignored;
        const Result r = Parse(TextChatPage::kChat_General, c.pszLine, 2, kRivals, ignored);
        EXPECT_EQ(r.uType, c.uType) << c.pszLine;
        EXPECT_EQ(r.uTarget, c.uTarget) << c.pszLine;
        EXPECT_EQ(r.text, c.pszText) << c.pszLine;
        EXPECT_EQ(r.eReplyKind, c.eReplyKind) << c.pszLine;
        EXPECT_TRUE(ignored.empty()) << c.pszLine;
        if (r.uType == TextChatPage::kChat_Team || (r.uType == TextChatPage::kChat_General && !r.text.empty()))
        {
            EXPECT_EQ(r.uTeam, 2u) << c.pszLine;
        }
    }

    // "/i Rook" ignores Rook, the second time takes it back; a name that
    // matches nobody (names are case-sensitive) changes nothing.
    std::vector<uint64_t> ignored = {12};
    Result r = Parse(TextChatPage::kChat_General, "/i Rook", 2, kRivals, ignored);
    EXPECT_EQ(r.eReplyKind, kReply_Ignored);
    EXPECT_EQ(r.rival, "Rook");
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(ignored, (std::vector<uint64_t>{12, 11}));
    r = Parse(TextChatPage::kChat_General, "/i Rook", 2, kRivals, ignored);
    EXPECT_EQ(r.eReplyKind, kReply_NoLongerIgnored);
    EXPECT_EQ(ignored, (std::vector<uint64_t>{12}));
    r = Parse(TextChatPage::kChat_General, "/i rook", 2, kRivals, ignored);
    EXPECT_EQ(r.eReplyKind, kReply_None);
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(ignored, (std::vector<uint64_t>{12}));
}

TEST(TextChatPage, APageReadsBackOnlyFromItsSendersDeviceWithinItsBounds)
{
    XPlatform::Docket page = NewPage();
    ASSERT_TRUE(page.IsValid()) << "the platform forms hold TextChatData";
    TextChatPage::Message in = Rooks("hello"), out;
    in.uTarget = 12;
    in.uType = TextChatPage::kChat_Whisper;
    TextChatPage::Write(page, in);
    const char* pszWhy = nullptr;
    ASSERT_TRUE(TextChatPage::Read(page, 100, kRivals, &out, &pszWhy)) << pszWhy;
    EXPECT_EQ(out.uSender, 11u);
    EXPECT_EQ(out.uTarget, 12u);
    EXPECT_EQ(out.uType, TextChatPage::kChat_Whisper);
    EXPECT_EQ(out.uTeam, 2u);
    EXPECT_EQ(out.sender, "Rook");
    EXPECT_EQ(out.text, "hello");

    // Rook's page from Wren's device is forged; a sender who is no rival of
    // the session is not believed either.
    EXPECT_FALSE(TextChatPage::Read(page, 200, kRivals, &out, &pszWhy));
    EXPECT_FALSE(TextChatPage::Read(page, 100, {{12, 200, "Wren"}}, &out, &pszWhy));

    std::string name32;
    for (int i = 0; i < 32; ++i)
        name32 += "\xC3\xA9"; // 32 characters in 64 bytes
    const struct
    {
        std::string sender;
        std::string text;
        uint32_t uType;
        bool bRead;
    } aCases[] = {
        {name32, std::string(256, 'a'), 0, true},
        {name32 + "x", "hi", 0, false},
        {"Rook", std::string(257, 'a'), 0, false},
        {"Rook", "caf\xC3\xA9 \xE2\x82\xAC", 1, true},
        {"Rook", "\xC0\xAF", 0, false},          // an overlong "/"
        {"Rook", "\xED\xA0\x80", 0, false},      // a surrogate
        {"Rook", "cut \xE2\x82", 0, false},      // a cut sequence
        {"Ro\xFFok", "hi", 0, false},            // no UTF-8 byte at all
        {"Rook", "\xF4\x90\x80\x80", 0, false},  // past U+10FFFF
        {"Rook", "hi", 3, false},                // no chat type of a page
    };
    for (const auto& c : aCases)
    {
        XPlatform::Docket p = NewPage();
        TextChatPage::Message m = Rooks(c.text);
        m.sender = c.sender;
        m.uType = c.uType;
        TextChatPage::Write(p, m);
        pszWhy = nullptr;
        EXPECT_EQ(TextChatPage::Read(p, 100, kRivals, &out, &pszWhy), c.bRead) << c.sender << " / " << c.text;
        if (!c.bRead)
        {
            EXPECT_NE(pszWhy, nullptr);
        }
    }

    // A page of another form lacks the fields.
    EXPECT_FALSE(TextChatPage::Read(XPlatform::Docket(), 100, kRivals, &out, &pszWhy));
}
