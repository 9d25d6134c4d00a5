/*
 * Looks up a team's colours, tints and colour number in constant tables, with one row per team
 * colour index and a last row for any other index. The getters all pass their index through
 * Checked, so a bad index is reported and still yields a valid row. The returned pointers lead
 * into static tables and stay valid for the whole program.
 */
#include "grubs/Match/TeamColours.h"

#include "xbase/XDebug.h"

namespace
{
const uint8_t kColour[5][4] = {
    {255, 90, 90, 255}, {64, 100, 255, 255}, {255, 225, 0, 255}, {87, 192, 14, 255}, {255, 255, 255, 255}};
const uint8_t kColourLight[5][4] = {
    {246, 149, 143, 255}, {114, 194, 243, 255}, {254, 233, 73, 255}, {132, 252, 63, 255}, {255, 255, 255, 255}};
const uint8_t kColourDark[5][4] = {
    {213, 76, 62, 255}, {65, 148, 226, 255}, {208, 142, 7, 255}, {44, 146, 2, 255}, {255, 255, 255, 255}};
// An index out of range gets 1 here, the same number as index 0.
const uint32_t kColourNum[5] = {1, 2, 3, 4, 1};
const float kPanelTint[5][4] = {{2.0f, 0.5f, 0.5f, 1.0f},
                                {0.4f, 0.65f, 2.0f, 1.0f},
                                {1.25f, 1.0f, 0.2f, 1.0f},
                                {0.5f, 2.0f, 0.5f, 1.0f},
                                {1.0f, 1.0f, 1.0f, 1.0f}};
const float kBarTint[5][4] = {{1.5f, 0.25f, 0.0f, 1.0f},
                              {0.2f, 0.6f, 1.6f, 1.0f},
                              {1.5f, 1.2f, 0.0f, 1.0f},
                              {0.2f, 1.5f, 0.1f, 1.0f},
                              {1.0f, 1.0f, 1.0f, 1.0f}};

// An index of 7, for example, becomes 4, the row after the last team, so each table needs
// kTeamColourCount + 1 rows.
uint32_t Checked(uint32_t uTeamColourIndex)
{
    if (QOR_CHECK(uTeamColourIndex < TeamColours::kTeamColourCount, "uTeamColourIndex < kTeamColourCount"))
        return uTeamColourIndex;
    return TeamColours::kTeamColourCount;
}
} // namespace

namespace TeamColours
{
const uint8_t* GetColour(uint32_t uTeamColourIndex) { return kColour[Checked(uTeamColourIndex)]; }
const uint8_t* GetColourLight(uint32_t uTeamColourIndex) { return kColourLight[Checked(uTeamColourIndex)]; }
const uint8_t* GetColourDark(uint32_t uTeamColourIndex) { return kColourDark[Checked(uTeamColourIndex)]; }
uint32_t GetColourNum(uint32_t uTeamColourIndex) { return kColourNum[Checked(uTeamColourIndex)]; }
const float* GetPanelTint(uint32_t uTeamColourIndex) { return kPanelTint[Checked(uTeamColourIndex)]; }
const float* GetBarTint(uint32_t uTeamColourIndex) { return kBarTint[Checked(uTeamColourIndex)]; }
} // namespace TeamColours
