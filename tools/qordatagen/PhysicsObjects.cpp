// The compiled shapes of the physics object library and of the theme's
// physics objects ("commondata/Spans/<name>.pob"): each object's image is
// drawn here, written as a 32-bit TGA and compiled by the shape compiler the
// pobcompile tool runs.
#include <string>
#include <vector>

#include "pobcompile/PobCompile.h"
#include "qordatagen/DataGen.h"
#include "xbase/XMemStorage.h"

namespace DataGen
{
std::vector<std::string> GetPhysicsObjectNames()
{
    return {"Barrel", "Boulder", "Crate", "Girder", "Girder2"};
}

std::vector<std::string> GetThemePhysicsObjectNames()
{
    return {"MeadowPhysObj0", "MeadowPhysObj1", "MeadowPhysObj2", "MeadowPhysObj3", "MeadowPhysObj4"};
}

namespace
{
// The theme's objects: a log lying down, a crate, an upright butt, a rock
// and a dome, as (half width, half height, rounded) in pixels.
struct ThemeShape
{
    int32_t hw, hh;
    bool bRound;
};
constexpr ThemeShape kThemeShapes[5] = {{14, 5, false}, {9, 9, false}, {8, 12, false}, {13, 9, true}, {10, 11, true}};

bool ThemeShapeSolid(uint32_t uIndex, int32_t dx, int32_t dy)
{
    const ThemeShape& t = kThemeShapes[uIndex % 5];
    if (t.bRound)
        return dx * dx * t.hh * t.hh + dy * dy * t.hw * t.hw <= t.hw * t.hw * t.hh * t.hh;
    return (dx < 0 ? -dx : dx) <= t.hw && (dy < 0 ? -dy : dy) <= t.hh;
}
} // namespace

std::vector<uint32_t> DrawPhysicsObject(const std::string& strName, int32_t* pnSize)
{
    // A girder is longer than the others' 32 samples.
    const bool bGirder = strName == "Girder" || strName == "Girder2";
    const int32_t n = bGirder ? 64 : 32;
    *pnSize = n;
    std::vector<uint32_t> px(size_t(n) * size_t(n), 0);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
        {
            const int32_t dx = x - n / 2, dy = y - n / 2;
            bool bSolid = false;
            const std::string strTheme = "MeadowPhysObj";
            if (strName.compare(0, strTheme.size(), strTheme) == 0 && strName.size() == strTheme.size() + 1)
                bSolid = ThemeShapeSolid(uint32_t(strName.back() - '0'), dx, dy);
            else if (strName == "Barrel")
            {
                // An upright drum 18 x 26 pixels with rounded corners.
                const int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
                bSolid = ax <= 9 && ay <= 13 && (ax <= 6 || ay <= 10 || (ax - 6) * (ax - 6) + (ay - 10) * (ay - 10) <= 9);
            }
            else if (bGirder)
            {
                // A steel beam 56 x 8 pixels, the golden one the same.
                bSolid = (dx < 0 ? -dx : dx) <= 28 && dy >= -4 && dy < 4;
            }
            else if (strName == "Crate")
            {
                // A box 16 x 16 pixels with its corners cut.
                const int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
                bSolid = ax <= 8 && ay <= 8 && ax + ay <= 14;
            }
            else
            {
                // A squat rock: an ellipse 26 x 20 pixels, flatter below.
                const int32_t ey = dy < 0 ? dy * 13 / 8 : dy;
                bSolid = dx * dx * 100 + ey * ey * 169 <= 169 * 100;
            }
            // Solid pixels shade from the middle out; edges stay opaque.
            if (bSolid)
                px[size_t(y) * size_t(n) + size_t(x)] = 0xFF000000u | uint32_t(0x60 + (x * 3 + y) % 32) * 0x010101u;
        }
    return px;
}

std::vector<std::string> PhysicsObjectPaths()
{
    std::vector<std::string> paths;
    for (const std::string& name : GetPhysicsObjectNames())
        paths.push_back("commondata/Spans/" + PobFileName(name.c_str()));
    for (const std::string& name : GetThemePhysicsObjectNames())
        paths.push_back("commondata/Spans/" + PobFileName(name.c_str()));
    return paths;
}

bool WritePhysicsObjects(Context& context)
{
    std::vector<std::string> names = GetPhysicsObjectNames();
    for (const std::string& name : GetThemePhysicsObjectNames())
        names.push_back(name);
    for (const std::string& name : names)
    {
        int32_t n = 0;
        const std::vector<uint32_t> px = DrawPhysicsObject(name, &n);
        const std::vector<uint8_t> tga = PobMakeTga(px.data(), n);
        XMemoryStream* pStream = XMemoryStream::CreateFromData(tga.data(), uint32_t(tga.size()));
        pStream->AddRef();
        std::vector<uint8_t> bytes;
        std::string error;
        const bool bCompiled = PobCompileTga(pStream, name.c_str(), &bytes, &error);
        pStream->Release();
        if (!bCompiled)
        {
            context.Error("physics object " + name + ": " + error);
            return false;
        }
        if (!context.WriteBytes("commondata/Spans/" + PobFileName(name.c_str()), bytes.data(), bytes.size()))
            return false;
    }
    return true;
}
} // namespace DataGen
