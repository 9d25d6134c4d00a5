/*
 * Turns a line's id into a text key by drawing one of its variants, and the key into translated
 * text. GetRobberyText builds on GetText and GetText on PickKey, which makes the draw. Asking for
 * a text therefore has the same limits as PickKey: it needs a logical step, and each successful
 * call moves the shared random stream on.
 */
#include "grubs/InGame/HudRandComment.h"

#include <cstring>

#include "grubs/Gui/GuiText.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

namespace
{
// The id is the row's position, so the order is fixed: kRobbery, 22, must stay the index of the
// thief row. The number is the highest suffix a draw can give.
constexpr HudRandComment::Row c_aRows[HudRandComment::kCount] = {
    {"Com.LandDeath.", 17},   {"Com.TeamDeath.", 20},   {"Com.GameDrawn.", 6},       {"Com.WaterDeath.", 19},
    {"Com.SuddenDeath.", 12}, {"Com.GrubKill1.", 12},   {"Com.GrubKill2.", 10},      {"Com.GrubKill3.", 7},
    {"Com.GrubKill4.", 6},    {"Com.GrubKill5.", 6},    {"Com.GrubKill6.", 6},       {"Com.GrubKill7.", 5},
    {"Com.GrubKill8.", 5},    {"Com.GrubKill9.", 5},    {"Com.3MinsLeft.", 6},       {"Com.CrateDrop.", 8},
    {"Com.WeaponsCrateDrop.", 4}, {"Com.HealthDrop.", 10}, {"Com.ReplayComments.", 10}, {"Com.DelayOver.", 5},
    {"Com.TurnStart.", 10},   {"Com.TeamWin.", 11},     {"Comm.Ability.Thief.", 4},
};
constexpr HudRandComment::Row c_NoRow = {"", 0};

// The steps in which the logic stream may be drawn from.
bool InLogicalStep()
{
    const uint32_t uType = TaskManager::GetUpdateType();
    return uType == kUpdateTypeLogical || uType == kUpdateTypeBirthLogicEntity ||
           uType == kUpdateTypeSendLogicEntity;
}
} // namespace

namespace HudRandComment
{
const Row& GetRow(uint32_t uId)
{
    return uId < kCount ? c_aRows[uId] : c_NoRow;
}

uint32_t FindId(const char* pszBase)
{
    // A null key ends the loop at once and gives kCount, as an unknown one does.
    for (uint32_t i = 0; pszBase && i < kCount; ++i)
        if (std::strcmp(c_aRows[i].pszBase, pszBase) == 0)
            return i;
    return kCount;
}

std::string PickKey(uint32_t uId)
{
    if (!QOR_CHECK(uId < kCount, "uID < kuNumComments"))
        return std::string();
    // Outside a logical step a draw would move the stream differently on
    // each machine.
    if (!QOR_CHECK(InLogicalStep(), "a random comment is drawn only inside a logical step"))
        return std::string();
    // Drawn only after both checks, so that a refused call leaves the stream where it was.
    const uint32_t uChoice = static_cast<uint32_t>(QorLogicRandInt(static_cast<int32_t>(c_aRows[uId].uVariants)));
    if (!QOR_CHECK(uChoice < c_aRows[uId].uVariants, "uStrChoice < kuNumStrings[uID]"))
        return std::string();
    // Draws count from 0 but the keys from 1: a draw of 4 for "Com.TeamWin." gives
    // "Com.TeamWin.5".
    return std::string(c_aRows[uId].pszBase) + std::to_string(uChoice + 1);
}

XString GetText(uint32_t uId)
{
    const std::string Key = PickKey(uId);
    if (Key.empty())
        return XString();
    Gui::Text Text;
    Text.SetFromTextId(Gui::Hash(Key.c_str()));
    return XString(Text.Get() ? Text.Get() : "");
}

XString GetRobberyText(const char* pszRobber, const char* pszRobbed)
{
    Gui::Text Text(static_cast<const char*>(GetText(kRobbery)));
    Text.ReplaceTag("StealingPlayer", pszRobber);
    Text.ReplaceTag("StolenFromPlayer", pszRobbed);
    return XString(Text.Get() ? Text.Get() : "");
}
} // namespace HudRandComment
