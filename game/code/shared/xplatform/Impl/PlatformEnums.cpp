/*
 * Turns platform enumeration values into their enumerator texts and back, from one constant table
 * per enumeration whose index is the value. The public functions only choose a table: the name
 * functions go through NameOf and the parse functions through Parse, so range, null and case
 * handling sits in those two templates. Each table is sized by its enumeration's limit, so the
 * array length the templates deduce is both the bound for a lookup and the result of a failed
 * parse.
 */
#include "xplatform/Impl/PlatformEnums.h"

#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

namespace XPlatform
{
namespace
{
// Names in value order; null marks a value without a name.
const char* const c_apszClassIds[kClassId_Limit] = {"kClassId_Bool",     "kClassId_Uint8",    "kClassId_Uint16",
                                                    "kClassId_Uint32",   "kClassId_Uint64",   "kClassId_Sint8",
                                                    "kClassId_Sint16",   "kClassId_Sint32",   "kClassId_Sint64",
                                                    "kClassId_Float32",  "kClassId_Float64",  "kClassId_String",
                                                    "kClassId_Buffer",   "kClassId_Vector",   "kClassId_Object",
                                                    "kClassId_Stream",   "kClassId_DataDesc", "kClassId_DataForm",
                                                    "kClassId_DataDict", "kClassId_DataPage", "kClassId_DataSize",
                                                    "kClassId_DataBuff", "kClassId_Gopher",   nullptr,
                                                    "kClassId_Common",   "kClassId_Online",   "kClassId_System",
                                                    "kClassId_Switch",   "kClassId_Target",   "kClassId_Persist",
                                                    "kClassId_Method",   "kClassId_Matron",   "kClassId_Bridge",
                                                    "kClassId_Login",    "kClassId_Portal",   "kClassId_Gamer",
                                                    "kClassId_Buddy",    "kClassId_Block",    nullptr,
                                                    "kClassId_Finder",   "kClassId_Match",    "kClassId_Confab",
                                                    "kClassId_Rival",    "kClassId_Umpire",   "kClassId_Storage",
                                                    "kClassId_FileData", "kClassId_Window",   "kClassId_Socket",
                                                    "kClassId_Looper",   "kClassId_Remote",   "kClassId_Osk",
                                                    "kClassId_Awarder"};

// A new enumerator needs its name at the same position here. A name left out at the end leaves a
// null slot, which reads as invalid and never parses, while one too many does not compile.
const char* const c_apszMicModes[kMicMode_Limit] = {"kMicMode_AlwaysOn",   "kMicMode_Toggled",    "kMicMode_HoldToMute",
                                                    "kMicMode_HoldToTalk", "kMicMode_PushToTalk", "kMicMode_AlwaysOff"};

const char* const c_apszInvolvedTypes[kInvolvedType_Limit] = {"kInvolvedType_Active", "kInvolvedType_OnlineMenus",
                                                              "kInvolvedType_OnlineMatch", "kInvolvedType_InGame"};

// The limit is 7 but only six values are named: GetBanTypeName(6) gives the invalid text, and a
// text that matches nothing parses to 7, not to 6.
const char* const c_apszBanTypes[kBanType_Limit] = {"kBanType_NoTextChat",
                                                    "kBanType_NoVoiceChat",
                                                    "kBanType_NoAvatars",
                                                    "kBanType_NoBuddyInvites",
                                                    "kBanType_NoMatchInvites",
                                                    "kBanType_TooYoung",
                                                    nullptr};

template <uint32_t N>
const char* NameOf(const char* const (&apszNames)[N], uint32_t uValue, const char* pszInvalid)
{
    // The range test comes first, so the table is not read out of bounds; a negative number
    // converted to uint32_t becomes huge and fails it too. Class 23 passes the range test but has
    // a null slot, so it also gets the invalid text.
    return uValue < N && apszNames[uValue] ? apszNames[uValue] : pszInvalid;
}

template <uint32_t N>
uint32_t Parse(const char* const (&apszNames)[N], const char* pszText)
{
    if (!QOR_CHECK(pszText != nullptr, "pszText != NULL"))
        return N;
    // Null slots are skipped before the comparison, which would otherwise be handed a null
    // pointer. "KMICMODE_TOGGLED" matches slot 1 and gives 1; "Toggled" gives 6, since the whole
    // text is compared, prefix included.
    for (uint32_t i = 0; i < N; ++i)
        if (apszNames[i] && QorStricmp(apszNames[i], pszText) == 0)
            return i;
    return N;
}
} // namespace

const char* GetClassIdName(uint32_t uValue)
{
    return NameOf(c_apszClassIds, uValue, "[Invalid ClassIdEnum]");
}
const char* GetMicModeName(uint32_t uValue)
{
    return NameOf(c_apszMicModes, uValue, "[Invalid MicModeEnum]");
}
const char* GetInvolvedTypeName(uint32_t uValue)
{
    return NameOf(c_apszInvolvedTypes, uValue, "[Invalid InvolvedTypeEnum]");
}
const char* GetBanTypeName(uint32_t uValue)
{
    return NameOf(c_apszBanTypes, uValue, "[Invalid BanTypeEnum]");
}

ClassIdEnum ParseClassId(const char* pszText)
{
    // The cast holds for a failed parse too, because the limit is itself an enumerator; callers
    // must test for kClassId_Limit before using the result as a class.
    return static_cast<ClassIdEnum>(Parse(c_apszClassIds, pszText));
}
MicModeEnum ParseMicMode(const char* pszText)
{
    return static_cast<MicModeEnum>(Parse(c_apszMicModes, pszText));
}
InvolvedTypeEnum ParseInvolvedType(const char* pszText)
{
    return static_cast<InvolvedTypeEnum>(Parse(c_apszInvolvedTypes, pszText));
}
BanTypeEnum ParseBanType(const char* pszText)
{
    return static_cast<BanTypeEnum>(Parse(c_apszBanTypes, pszText));
}
} // namespace XPlatform
