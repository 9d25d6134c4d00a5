// A screenshot of the landscape chooser and the notes the game writes
// beside it ("<name>.land"): a grid of world points on the plane of play,
// each with the window pixel (from the top left) the camera puts it on and
// whether the collision land around it is all land ('L') or all air ('A').
// The chooser's preview draws the land in the theme's colours over the
// screen's dark backdrop, so a check reads the picture at those pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/BmpFrame.h"
#include "support/FileBytes.h"
#include "support/LandColours.h"

struct ChooserShot
{
    struct Point
    {
        float px = 0.0f, py = 0.0f;
        char kind = '?';
    };
    // An object the chooser previews: its kind and parameter as the
    // landscape's object list numbers them (kind 4 a physics object, the
    // parameter its index in the theme's list) and its window pixel.
    struct Object
    {
        uint32_t uKind = 0, uParam = 0;
        float px = 0.0f, py = 0.0f;
    };
    BmpFrame frame;
    // Keyed by the world point, "x y".
    std::map<std::string, Point> points;
    std::vector<Object> objects;

    static ChooserShot Read(const std::filesystem::path& root, const char* pszName)
    {
        ChooserShot shot;
        shot.frame = BmpFrame::FromBmp(TestFiles::ReadFile((root / (std::string(pszName) + ".bmp"))));
        std::istringstream in(TestFiles::ReadFile((root / (std::string(pszName) + ".land"))));
        for (std::string line; std::getline(in, line);)
        {
            std::istringstream words(line);
            std::string wx, wy;
            Point p;
            if (line.rfind("object ", 0) == 0)
            {
                Object o;
                float fWorldX = 0.0f, fWorldY = 0.0f;
                if (words >> wx >> o.uKind >> o.uParam >> fWorldX >> fWorldY >> o.px >> o.py)
                    shot.objects.push_back(o);
                continue;
            }
            if (line.empty() || line[0] == '#' || line.rfind("window ", 0) == 0 || line.rfind("grub ", 0) == 0)
                continue;
            if (words >> wx >> wy >> p.px >> p.py >> p.kind)
                shot.points[wx + " " + wy] = p;
        }
        return shot;
    }
    // The point's pixel, when it lies on the window above the chooser's
    // buttons (the bottom row of the 1024 x 576 layout, fitted to the
    // window's width, from 165 below its middle down).
    const uint8_t* Above(const Point& p) const
    {
        const int32_t x = static_cast<int32_t>(p.px), y = static_cast<int32_t>(p.py);
        const int32_t nButtons = frame.nHeight / 2 + 165 * frame.nWidth / 1024;
        return x >= 0 && y >= 0 && x < frame.nWidth && y < nButtons ? frame.At(x, y) : nullptr;
    }

    // The preview's land in the theme's colours, as the match draws it.
    static bool LandColoured(const uint8_t* p) { return LandColours::SoilOrGrass(p); }
    // The screen's backdrop behind the preview: near black.
    static bool Backdrop(const uint8_t* p) { return std::max(p[0], std::max(p[1], p[2])) < 40; }

    // The share of the points of the kind (above the buttons) whose pixel
    // passes the test.
    template <typename Test>
    double Share(char kind, Test test) const
    {
        uint32_t uPass = 0, uAll = 0;
        for (const auto& point : points)
            if (const uint8_t* p = point.second.kind == kind ? Above(point.second) : nullptr)
            {
                ++uAll;
                uPass += test(p) ? 1u : 0u;
            }
        return uAll ? static_cast<double>(uPass) / uAll : 0.0;
    }
};
