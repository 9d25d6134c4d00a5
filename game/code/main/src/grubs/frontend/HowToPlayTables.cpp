/*
 * Holds the how-to-play texts and media names as constant tables and hands them out through
 * bounds-checked functions. A topic row gives a section number, GetPageCount tells how many pages
 * that section has, GetPage returns one of them, and GetMediaCount says how many of its media
 * names are in use. Section numbers are positions in c_Sections, so the topics and that table must
 * change together. The tables last as long as the program, so returned pointers stay valid.
 */
#include "grubs/frontend/HowToPlayTables.h"

#include <iterator>

namespace HowToPlay
{
namespace
{
// Rows and section numbers part after the weapons row, which takes a place in the menu but has no
// pages here: row 3 opens section 3, but row 5 opens section 4. Look pages up by uSection, not by
// row.
const Topic c_Topics[] = {
    {"Gui.HowToPlay.WhatsNew", 0},
    {"Gui.HowToPlay.TheBasics", 1},
    {"Gui.HowToPlay.Environmental", 2},
    {"Gui.Customisation.MyGrubs", 3},
    {"Gui.HowToPlay.Weapons", kWeaponSection},
    {"Gui.HowToPlay.LocalGames", 4},
    {"Gui.HowToPlay.NetworkGames", 5},
    {"Gui.Customisation", 6},
    {"Gui.HowToPlay.GameStyles", 7},
    {"Gui.Customisation.LandscapeEditor", 8},
};
// Four names fill apszMedia, so no null follows the last one and only kMaxMedia ends the count.
const Page c_Section0[] = {
    {"Gui.HowToPlay.WhatsNew", "Gui.HowToPlay.WhatsNew.Body", kMedia_Images, {"0071a Whats new", "0071b Whats new", "0071c Whats new", "0071d Whats new"}},
};
// The kind applies to a whole page, so one page cannot mix movies and images. Slots left out of a
// list are initialised to null, which ends the shorter lists.
const Page c_Section1[] = {
    {"Gui.HowToPlay.TheBasicsOverviewHeader", "Gui.HowToPlay.TheBasicsOverview.Body", kMedia_Images, {"0072 Overview"}},
    {"Gui.HowToPlay.Movement", "Gui.HowToPlay.TheBasicsMovement.Body", kMedia_Movies, {"01 Movement"}},
    {"Gui.HowToPlay.Camera", "Gui.HowToPlay.TheBasicsCamera.Body", kMedia_Movies, {"02 Camera"}},
    {"Gui.HowToPlay.WeaponsPanel", "Gui.HowToPlay.TheBasicsWeaponPanel.Body", kMedia_Movies, {"03 Weapons Panel"}},
    {"Gui.HowToPlay.HUD", "Gui.HowToPlay.TheBasicsHUD.Body", kMedia_Images, {"04a Timers", "04b Wind", "04c Health"}},
    {"Gui.HowToPlay.GameModes", "Gui.HowToPlay.TheBasicsGameModes.Body", kMedia_Images, {"0073 Game mode"}},
};
const Page c_Section2[] = {
    {"Gui.HowToPlay.PhysicsObjects", "Gui.HowToPlay.EnvironmentPobs.Body", kMedia_Movies, {"05a Pobject Explosive", "05b Pobjects Poison", "05c Pobjects Water", "05d Pobjects Inert"}},
    {"Gui.HowToPlay.DynamicWater", "Gui.HowToPlay.EnvironmentDynamicWater.Body", kMedia_Movies, {"0074 water"}},
    {"Gui.HowToPlay.OilNMines", "Gui.HowToPlay.EnvironmentDrumsMines.Body", kMedia_Images, {"06 Mine and drum"}},
    {"Gui.HowToPlay.Themes", "Gui.HowToPlay.EnvironmentThemes.Body", kMedia_Images, {"0075a Themes", "0075b Themes"}},
    {"Gui.HowToPlay.RandomMaps", "Gui.HowToPlay.EnvironmentRandomMaps.Body", kMedia_Images, {"0078 random maps"}},
};
const Page c_Section3[] = {
    {"Gui.HowToPlay.GrubClass", "Gui.HowToPlay.MyGrubsClass.Body", kMedia_Images, {"07 Grub Classes"}},
    {"Gui.HowToPlay.Points", "Gui.HowToPlay.MyGrubsPoints.Body", kMedia_Images, {"0079 credits"}},
    {"Gui.HowToPlay.CreateTeam", "Gui.HowToPlay.MyGrubsCreateTeam.Body", kMedia_Images, {"0080 formations"}},
};
const Page c_Section4[] = {
    {"Gui.Local.Versus", "Gui.HowToPlay.LocalVersus.Body", kMedia_Images, {"0076 versus"}},
    {"Gui.SinglePlayer.Campaign", "Gui.HowToPlay.Campaign.Body", kMedia_Images, {"09 Campaign"}},
    {"Gui.SinglePlayer.Puzzles", "Gui.HowToPlay.Puzzle.Body", kMedia_Images, {"10 Puzzle"}},
};
const Page c_Section5[] = {
    {"Scheme.Deathmatch.Quick", "Gui.HowToPlay.QuickMatch.Body", kMedia_Images, {"11 Unranked"}},
    {"Gui.Online.Ranked", "Gui.HowToPlay.RankedMatch.Body", kMedia_Images, {"12 Ranked"}},
    {"Gui.Online.Unranked", "Gui.HowToPlay.PlayerMatch.Body", kMedia_Images, {"13 Unranked"}},
    {"Gui.HowToPlay.CreatePlayerMatch", "Gui.HowToPlay.CreatePlayerMatch.Body", kMedia_Images, {"14 Create"}},
    {"Gui.Leaderboards", "Gui.HowToPlay.Leaderboards.Body", kMedia_Images, {"15a leaderboardScreen", "15b leaderboardScreen", "15c leaderboardScreen"}},
};
const Page c_Section6[] = {
    {"Gui.Customisation", "Gui.HowToPlay.Customisation.Body", kMedia_Images, {"08 Create Team"}},
};
const Page c_Section7[] = {
    {"Gui.HowToPlay.GameStyles", "Gui.HowToPlay.GameStyles.Body", kMedia_Images, {"0077 game settings"}},
};
const Page c_Section8[] = {
    {"Gui.Customisation.LandscapeEditor", "Gui.HowToPlay.LandscapeEditor.Body", kMedia_Images, {"0081 Landscape editor"}},
};
struct Section
{
    uint32_t uPages;
    const Page* pPages;
};
// The position here is the number c_Topics refers to, so inserting a section in the middle shifts
// the later ones. The counts come from the arrays: a page added to a section needs no change here.
const Section c_Sections[] = {
    {static_cast<uint32_t>(std::size(c_Section0)), c_Section0},
    {static_cast<uint32_t>(std::size(c_Section1)), c_Section1},
    {static_cast<uint32_t>(std::size(c_Section2)), c_Section2},
    {static_cast<uint32_t>(std::size(c_Section3)), c_Section3},
    {static_cast<uint32_t>(std::size(c_Section4)), c_Section4},
    {static_cast<uint32_t>(std::size(c_Section5)), c_Section5},
    {static_cast<uint32_t>(std::size(c_Section6)), c_Section6},
    {static_cast<uint32_t>(std::size(c_Section7)), c_Section7},
    {static_cast<uint32_t>(std::size(c_Section8)), c_Section8},
};
} // namespace

uint32_t GetTopicCount()
{
    return static_cast<uint32_t>(std::size(c_Topics));
}

const Topic* GetTopic(uint32_t uRow)
{
    return uRow < GetTopicCount() ? &c_Topics[uRow] : nullptr;
}

uint32_t GetSectionCount()
{
    return static_cast<uint32_t>(std::size(c_Sections));
}

uint32_t GetPageCount(uint32_t uSection)
{
    // kWeaponSection (666) is outside the table and so has 0 pages.
    return uSection < GetSectionCount() ? c_Sections[uSection].uPages : 0u;
}

const Page* GetPage(uint32_t uSection, uint32_t uPage)
{
    // An unknown section has 0 pages, so this one test also keeps c_Sections from being indexed
    // out of range: for section 9, 0 < 0 is false and the result is null.
    return uPage < GetPageCount(uSection) ? &c_Sections[uSection].pPages[uPage] : nullptr;
}

uint32_t GetMediaCount(const Page& page)
{
    uint32_t u = 0;
    // The limit is tested before the name is read, since a full page has no null to stop at. The
    // HUD page gives 3, the first section's page 4.
    while (u < kMaxMedia && page.apszMedia[u])
        ++u;
    return u;
}
} // namespace HowToPlay
