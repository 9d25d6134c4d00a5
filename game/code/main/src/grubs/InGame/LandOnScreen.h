// Where the land and the sky of the match stand in the window, in world
// terms: beside each screenshot of a scripted run, a text file "<name>.land"
// in the current folder lists points of a grid over the world on the plane
// of play, each with the window pixel the current camera puts it on and
// what the collision land holds around it. A check then reads the picture
// at those pixels and finds the drawn land where the land the grubs walk
// on is, and the sky where it is not (a crater included), whatever the
// camera.
//
// Format: '#' lines are comments; "window <width> <height>" (the screen
// size the points are projected into); then one point a line, "<world x>
// <world y> <window x> <window y> <kind> <face x> <face y>", the window's
// origin at its top left, y down; kind "L" when a square of kMargin world
// units about the point is all land, "A" when it is all air above the
// water; the face is the window pixel where the drawn land at the point
// stands, in relief off the plane of play at its front height (the plane's
// pixel where no land is drawn), so that two pictures from different
// camera places are compared at the same land. Points at the
// edge of land, under the water or off the window are not listed. Then one
// line for each tracked grub in play, "grub <index> <team> <world x>
// <world y> <window x> <window y>" (its avatar's position, where the same
// camera puts it, on the window or not), so that a check can find what the
// HUD draws over each grub. Then one line for each object the landscape's
// object list places (the chooser's previews stand there), "object <kind>
// <parameter> <world x> <world y> <window x> <window y>": the kind as the
// list numbers it (4 a physics object, whose parameter is its index in the
// theme's list), so that a check can find each object drawn in its colours.
#pragma once

#include <cstdint>
#include <string>

class BaseLandscape;

namespace LandOnScreen
{
inline constexpr float kSpacing = 8.0f;
inline constexpr float kMargin = 4.0f;

// The notes for a landscape seen through the application's current camera,
// with the water at fWaterLevel (below every point for no water). Empty
// without a camera or screen.
std::string Describe(const BaseLandscape& rLand, float fWaterLevel);

// The grubs' lines of the notes, through the application's current camera.
std::string DescribeGrubs();

// The landscape objects' lines of the notes, through the same camera.
std::string DescribeLandObjects();

// The scripted marks' note of a screenshot: writes "<name>.land" for the
// match's landscape; nothing outside a match.
void WriteNotes(const char* pszShotName);
} // namespace LandOnScreen
