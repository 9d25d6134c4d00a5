// The enumerations of the platform layer and their text names.
//
// Each has a name function (the enumerator's text, or the enumeration's
// invalid text for a value at or above its limit or without a name) and a
// parse function (the first value whose name equals the text without regard
// to case; the limit when none does).
#pragma once

#include <cstdint>

namespace XPlatform
{
// Values 0 to 13 are the value types of page fields, 14 and above classes.
// kClassId_Limit is also "no object" in the page byte form.
enum ClassIdEnum : uint32_t
{
    kClassId_Bool = 0,
    kClassId_Uint8 = 1,
    kClassId_Uint16 = 2,
    kClassId_Uint32 = 3,
    kClassId_Uint64 = 4,
    kClassId_Sint8 = 5,
    kClassId_Sint16 = 6,
    kClassId_Sint32 = 7,
    kClassId_Sint64 = 8,
    kClassId_Float32 = 9,
    kClassId_Float64 = 10,
    kClassId_String = 11,
    kClassId_Buffer = 12,
    kClassId_Vector = 13,
    kClassId_Object = 14,
    kClassId_Stream = 15,
    kClassId_DataDesc = 16,
    kClassId_DataForm = 17,
    kClassId_DataDict = 18,
    kClassId_DataPage = 19,
    kClassId_DataSize = 20,
    kClassId_DataBuff = 21,
    kClassId_Gopher = 22,
    kClassId_Common = 24,
    kClassId_Online = 25,
    kClassId_System = 26,
    kClassId_Switch = 27,
    kClassId_Target = 28,
    kClassId_Persist = 29,
    kClassId_Method = 30,
    kClassId_Matron = 31,
    kClassId_Bridge = 32,
    kClassId_Login = 33,
    kClassId_Portal = 34,
    kClassId_Gamer = 35,
    kClassId_Buddy = 36,
    kClassId_Block = 37,
    kClassId_Finder = 39,
    kClassId_Match = 40,
    kClassId_Confab = 41,
    kClassId_Rival = 42,
    kClassId_Umpire = 43,
    kClassId_Storage = 44,
    kClassId_FileData = 45,
    kClassId_Window = 46,
    kClassId_Socket = 47,
    kClassId_Looper = 48,
    kClassId_Remote = 49,
    kClassId_Osk = 50,
    kClassId_Awarder = 51,
    kClassId_Limit = 52
};

enum MicModeEnum : uint32_t
{
    kMicMode_AlwaysOn,
    kMicMode_Toggled,
    kMicMode_HoldToMute,
    kMicMode_HoldToTalk,
    kMicMode_PushToTalk,
    kMicMode_AlwaysOff,
    kMicMode_Limit
};

// A gamer's involvement, one bit a type: signed in and playing here, in
// the online menus, in an online match, and in any match being played
// (set by the game flow for its length; the online target's notices take
// their in-match forms from it).
enum InvolvedTypeEnum : uint32_t
{
    kInvolvedType_Active,
    kInvolvedType_OnlineMenus,
    kInvolvedType_OnlineMatch,
    kInvolvedType_InGame,
    kInvolvedType_Limit = 4
};

// Value 6 has no name.
enum BanTypeEnum : uint32_t
{
    kBanType_NoTextChat,
    kBanType_NoVoiceChat,
    kBanType_NoAvatars,
    kBanType_NoBuddyInvites,
    kBanType_NoMatchInvites,
    kBanType_TooYoung,
    kBanType_Limit = 7
};

const char* GetClassIdName(uint32_t uValue);
const char* GetMicModeName(uint32_t uValue);
const char* GetInvolvedTypeName(uint32_t uValue);
const char* GetBanTypeName(uint32_t uValue);

// A null text is reported and parses to the limit.
ClassIdEnum ParseClassId(const char* pszText);
MicModeEnum ParseMicMode(const char* pszText);
InvolvedTypeEnum ParseInvolvedType(const char* pszText);
BanTypeEnum ParseBanType(const char* pszText);

// Bytes of a field of the class in a page's data block: 1, 2, 8, or 4 for
// every other class (32-bit values and the holders of texts, buffers,
// vectors and pages).
constexpr uint32_t GetFieldSize(uint32_t uClassId)
{
    switch (uClassId)
    {
    case kClassId_Bool:
    case kClassId_Uint8:
    case kClassId_Sint8:
        return 1;
    case kClassId_Uint16:
    case kClassId_Sint16:
        return 2;
    case kClassId_Uint64:
    case kClassId_Sint64:
    case kClassId_Float64:
        return 8;
    default:
        return 4;
    }
}

// The byte form carries a class in one byte.
static_assert(kClassId_Limit < 256, "class identifiers fit one byte");
static_assert(GetFieldSize(kClassId_String) == 4 && GetFieldSize(kClassId_Buffer) == 4 &&
                  GetFieldSize(kClassId_Vector) == 4 && GetFieldSize(kClassId_DataPage) == 4,
              "holder fields are 4 bytes on every build");
} // namespace XPlatform
