// The text chat of an online session: the "TextChatData" page a message
// travels on, its reader, and what the local player types turned into a
// message (general, team or whisper) or into one of the chat's commands.
//
// A page comes from another machine, so its reader believes nothing of it
// it can check: the sender must be a rival of the session on the very
// device whose transport brought the page (the receiving side's stamp, not
// the page's word), the sender's name and the text are capped and must be
// valid UTF-8, and the chat type must be one of the three.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xplatform/XPlatformHandle.h"

namespace TextChatPage
{
inline constexpr const char* kForm = "TextChatData";
// A sender's name at most 32 characters (UTF-8 code points) long, a message
// at most 256 bytes.
inline constexpr uint32_t kMaxSenderChars = 32;
inline constexpr uint32_t kMaxTextBytes = 256;

// The chat types of the dialog: the three a page carries, and the
// information lines the chat adds itself.
enum eChatType : uint32_t
{
    kChat_General = 0,
    kChat_Team = 1,
    kChat_Whisper = 2,
    kChat_Information = 3,
};

struct Message
{
    uint64_t uSender = 0;
    // The whisper's addressee; 0 otherwise.
    uint64_t uTarget = 0;
    uint32_t uType = kChat_General;
    // The sender's team colour.
    uint32_t uTeam = 0;
    std::string sender;
    std::string text;
};

// A player of the session as the chat sees it.
struct Rival
{
    uint64_t uCode = 0;
    uint64_t uDevice = 0;
    std::string name;
};

// True for valid UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF); *puChars the count of code points.
bool IsValidUtf8(const char* p, size_t uBytes, uint32_t* puChars);

// Fills the page's six fields.
void Write(const XPlatform::Docket& page, const Message& message);
// The message of a page that came from the device uSourceDevice; false,
// with the reason, for a page missing a field, of an unknown chat type,
// with an over-long or invalid name or text, or naming a sender that is no
// rival of the session or is one on another device.
bool Read(const XPlatform::Docket& page, uint64_t uSourceDevice, const std::vector<Rival>& rivals, Message* pMessage,
          const char** ppszWhy);
} // namespace TextChatPage

namespace TextChatCommand
{
// What a typed line asks for. A command (a line starting with "/") has its
// letter as the second character and its argument after the first space:
// "/t text" a team message, "/w name text" a whisper, "/i name" the rival
// ignored or no longer ignored; any other letter, or a command without a
// space, is a bad command.
enum eReply : uint32_t
{
    kReply_None = 0,
    kReply_BadCommand = 1,
    kReply_Ignored = 2,
    kReply_NoLongerIgnored = 3,
};

struct Result
{
    uint32_t uType = TextChatPage::kChat_General;
    uint32_t uTeam = 0;
    uint64_t uTarget = 0;
    // Empty: nothing is sent.
    std::string text;
    eReply eReplyKind = kReply_None;
    // The rival an ignore command named.
    std::string rival;
};

// The typed line of the given chat type from the local player of the team
// colour uLocalTeam; an ignore command adds its rival to the list or takes
// it off.
Result Parse(uint32_t uType, const std::string& line, uint32_t uLocalTeam,
             const std::vector<TextChatPage::Rival>& rivals, std::vector<uint64_t>& ignored);
} // namespace TextChatCommand
