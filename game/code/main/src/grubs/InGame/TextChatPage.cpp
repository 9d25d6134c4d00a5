/*
 * Moves chat messages on and off a network page and turns typed lines into messages or commands.
 * Parse picks the type, team, addressee and text from a line; Write puts a finished Message on a
 * page, and Read takes it off again at the receiving end. Read checks numbers, type, texts and
 * sender in that order, and the first check to fail gives the reason. Read and Parse both rely on
 * the caller's list of rivals, Read matching by code and Parse by name. The ignore list is also
 * the caller's: Parse edits it, while Read does not look at it.
 */
#include "grubs/InGame/TextChatPage.h"

#include <algorithm>
#include <utility>

#include "xbase/XString.h"

namespace
{
// A text field of at most uMaxBytes bytes, valid UTF-8 without a NUL (the
// dialog's lines end at the first).
bool ReadText(const XPlatform::Docket& page, const char* pszField, uint32_t uMaxBytes, std::string& out,
              uint32_t* puChars, const char** ppszWhy)
{
    XString text;
    if (!page.GetString(pszField, text))
    {
        *ppszWhy = "a page without its texts";
        return false;
    }
    const uint32_t uBytes = text.GetLength();
    // The byte bound comes before the UTF-8 scan, so the scan walks at most uMaxBytes bytes of a
    // text from another machine.
    if (uBytes > uMaxBytes)
    {
        *ppszWhy = "a text longer than its bound";
        return false;
    }
    const char* p = static_cast<const char*>(text);
    // A NUL is a valid one-byte character to IsValidUtf8, so it needs its own search; std::find
    // returns the end pointer when there is none.
    if (!TextChatPage::IsValidUtf8(p, uBytes, puChars) || std::find(p, p + uBytes, '\0') != p + uBytes)
    {
        *ppszWhy = "a text that is no valid UTF-8";
        return false;
    }
    out.assign(p, uBytes);
    return true;
}

const TextChatPage::Rival* FindByName(const std::vector<TextChatPage::Rival>& rivals, const std::string& name)
{
    for (const TextChatPage::Rival& r : rivals)
        if (r.name == name)
            return &r;
    return nullptr;
}

std::string TrimLeadingSpaces(const std::string& s)
{
    const size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
}
} // namespace

namespace TextChatPage
{
bool IsValidUtf8(const char* p, size_t uBytes, uint32_t* puChars)
{
    const auto* s = reinterpret_cast<const uint8_t*>(p);
    uint32_t uChars = 0;
    // The count goes up in the loop header so that the continue for one-byte characters is counted
    // too.
    for (size_t i = 0; i < uBytes; ++uChars)
    {
        const uint8_t b = s[i];
        uint32_t uFollow = 0, uCode = 0, uMin = 0;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0)
            uFollow = 1, uCode = b & 0x1Fu, uMin = 0x80;
        else if ((b & 0xF0) == 0xE0)
            uFollow = 2, uCode = b & 0x0Fu, uMin = 0x800;
        else if ((b & 0xF8) == 0xF0)
            uFollow = 3, uCode = b & 0x07u, uMin = 0x10000;
        else
            return false;
        // The bytes left include the lead byte, so there must be more of them than uFollow. A
        // three-byte lead with only two bytes left gives 2 <= 2 and fails before s[i + k] can read
        // past the end.
        if (uBytes - i <= uFollow)
            return false;
        for (uint32_t k = 1; k <= uFollow; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC starts at 2, becomes 0x82 and ends as
            // 0x20AC.
            uCode = (uCode << 6) | (s[i + k] & 0x3Fu);
        }
        // uMin catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form must
        // reach. F4 90 80 80 decodes to 0x110000 and fails the upper limit.
        if (uCode < uMin || uCode > 0x10FFFF || (uCode >= 0xD800 && uCode <= 0xDFFF))
            return false;
        i += uFollow + 1;
    }
    if (puChars)
        *puChars = uChars;
    return true;
}

void Write(const XPlatform::Docket& page, const Message& message)
{
    page.SetUint64("RivalSender", message.uSender);
    page.SetUint64("RivalTarget", message.uTarget);
    page.SetUint32("ChatType", message.uType);
    page.SetUint32("ChatTeam", message.uTeam);
    page.SetString("ChatSender", message.sender.c_str());
    page.SetString("ChatString", message.text.c_str());
}

bool Read(const XPlatform::Docket& page, uint64_t uSourceDevice, const std::vector<Rival>& rivals, Message* pMessage,
          const char** ppszWhy)
{
    const char* pszWhy = nullptr;
    // A caller that wants no reason may pass null; the local pointer then takes the text, so the
    // failure paths need no test.
    const char** ppWhy = ppszWhy ? ppszWhy : &pszWhy;
    Message m;
    if (!page.IsValid() || !page.GetUint64("RivalSender", m.uSender) || !page.GetUint64("RivalTarget", m.uTarget) ||
        !page.GetUint32("ChatType", m.uType) || !page.GetUint32("ChatTeam", m.uTeam))
    {
        *ppWhy = "a page without its numbers";
        return false;
    }
    // This also refuses kChat_Information (3), so no page can pass for one of the chat's own
    // lines.
    if (m.uType > kChat_Whisper)
    {
        *ppWhy = "an unknown chat type";
        return false;
    }
    uint32_t uChars = 0;
    // A code point takes up to four bytes, so 32 of them may need 128. The byte bound alone would
    // let 33 ASCII letters through; the uChars test below stops those.
    if (!ReadText(page, "ChatSender", kMaxSenderChars * 4, m.sender, &uChars, ppWhy) ||
        !ReadText(page, "ChatString", kMaxTextBytes, m.text, nullptr, ppWhy))
        return false;
    if (uChars > kMaxSenderChars)
    {
        *ppWhy = "a sender's name longer than 32 characters";
        return false;
    }
    // Who sent it is the session's word: the sender must be a rival on
    // the device the page came from.
    const auto it = std::find_if(rivals.begin(), rivals.end(), [&](const Rival& r) { return r.uCode == m.uSender; });
    if (it == rivals.end() || it->uDevice != uSourceDevice)
    {
        *ppWhy = "a page naming a sender other than the one that sent it";
        return false;
    }
    // The caller's message is written only after the last check, so a refused page leaves it
    // untouched.
    if (pMessage)
        *pMessage = std::move(m);
    return true;
}
} // namespace TextChatPage

namespace TextChatCommand
{
Result Parse(uint32_t uType, const std::string& line, uint32_t uLocalTeam,
             const std::vector<TextChatPage::Rival>& rivals, std::vector<uint64_t>& ignored)
{
    Result r;
    r.uType = uType;
    if (line.empty())
        return r;
    if (line[0] != '/')
    {
        // A plain line goes to everyone; the dialog types nothing else.
        r.uType = TextChatPage::kChat_General;
        r.uTeam = uLocalTeam;
        r.text = line;
        return r;
    }
    // A lone "/" gets no reply, whereas "/t" without a space is answered as a bad command.
    if (line.size() == 1)
        return r;
    const size_t space = line.find(' ');
    if (space == std::string::npos)
    {
        r.eReplyKind = kReply_BadCommand;
        return r;
    }
    const std::string argument = TrimLeadingSpaces(line.substr(space + 1));
    const std::string first = argument.substr(0, argument.find(' '));
    // Only the one letter after the slash counts: "/team hi" does the same as "/t hi".
    switch (line[1])
    {
    case 'i':
        // The command toggles by the rival's code. A name that matches no rival leaves the list
        // and the reply as they were.
        if (const TextChatPage::Rival* p = FindByName(rivals, first))
        {
            const auto it = std::find(ignored.begin(), ignored.end(), p->uCode);
            if (it == ignored.end())
            {
                ignored.push_back(p->uCode);
                r.eReplyKind = kReply_Ignored;
            }
            else
            {
                ignored.erase(it);
                r.eReplyKind = kReply_NoLongerIgnored;
            }
            r.rival = p->name;
        }
        break;
    case 't':
        r.uType = TextChatPage::kChat_Team;
        r.uTeam = uLocalTeam;
        r.text = argument;
        break;
    case 'w':
    {
        r.uType = TextChatPage::kChat_Whisper;
        const TextChatPage::Rival* p = FindByName(rivals, first);
        r.uTarget = p ? p->uCode : 0;
        const size_t after = argument.find(' ');
        // For "/w Bob hi there" the argument is "Bob hi there" and after is 3, which leaves "hi
        // there". "/w Bob" has no second space and gives an empty text, so nothing is sent.
        r.text = after == std::string::npos ? std::string() : TrimLeadingSpaces(argument.substr(after));
        break;
    }
    default:
        r.eReplyKind = kReply_BadCommand;
        break;
    }
    return r;
}
} // namespace TextChatCommand
