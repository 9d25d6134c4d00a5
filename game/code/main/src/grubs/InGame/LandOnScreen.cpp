/*
 * Samples the match's collision land on a regular grid, projects each sample through the current
 * camera and saves the result as text beside a screenshot. WriteNotes drives the work: it fetches
 * the water level, has Describe build the header and grid lines, appends the grub and object lines
 * and writes everything in one go. An empty text from Describe ends the work before any file is
 * opened. The describing functions only read the game and keep nothing between calls, so their
 * output holds for the camera as it stands at the call.
 */
#include "grubs/InGame/LandOnScreen.h"

#include <cstdio>

#include "grubs/Camera/CameraProject.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/World/RandomLandObjectMan.h"
#include "landscape/BaseLandscape.h"
#include "xbase/IXStream.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XSaveFile.h"
#include "xmath/XVector3.h"

namespace LandOnScreen
{
std::string Describe(const BaseLandscape& rLand, float fWaterLevel)
{
    float fWidth = 0.0f, fHeight = 0.0f;
    // Written as negated comparisons so that a size that is not a number is refused along with
    // zero and negative ones.
    if (!GetScreenSize(&fWidth, &fHeight) || !(fWidth > 0.0f) || !(fHeight > 0.0f))
        return {};
    char szLine[96];
    std::snprintf(szLine, sizeof(szLine), "window %d %d\n", static_cast<int>(fWidth), static_cast<int>(fHeight));
    std::string text = "# world x, world y, window x, window y, L (land) or A (air), face x, face y\n";
    text += szLine;
    const float fWorldWidth = rLand.GetWorldWidth(), fWorldHeight = rLand.GetWorldHeight();
    // The grid starts one spacing inside the world and stops short of the far edge: a world 32
    // units wide gives x = 8, 16 and 24.
    for (float y = kSpacing; y < fWorldHeight; y += kSpacing)
        for (float x = kSpacing; x < fWorldWidth; x += kSpacing)
        {
            const bool bLand = rLand.IsRectSolid(x, y, kMargin, kMargin);
            // The lower edge of the square, not its centre, has to clear the water: with y = 20
            // and a margin of 4, water at 15 passes and water at 16 does not. A square that is
            // part land and part air fails both tests and is skipped, so a small drawing offset at
            // an edge cannot turn into a false mismatch.
            const bool bAir = !bLand && y - kMargin > fWaterLevel && rLand.IsRectClear(x, y, kMargin, kMargin);
            if (!bLand && !bAir)
                continue;
            XVector3f vPixel{0.0f, 0.0f, 0.0f};
            // The far bounds are exclusive: in a window 1280 wide, a pixel x of 1279.5 is kept and
            // 1280 is dropped.
            if (!ProjectWorldToScreen(XVector3f{x, y, 0.0f}, &vPixel) || vPixel.x < 0.0f || vPixel.y < 0.0f ||
                vPixel.x >= fWidth || vPixel.y >= fHeight)
                continue;
            // The drawn land stands in relief off the plane of play: its
            // face at the section mesh's front height, from the zero depth.
            XVector3f vFace = vPixel;
            const Landscape3D* pLand3D = Landscape3D::GetSelf();
            // The front height starts at zero and only GetVertex can raise it. Without a
            // Landscape3D the height test below therefore fails first, and the null pointer is
            // never used for the zero depth.
            Landscape3D::Vertex vertex{x, y, 0.0f, 0.0f};
            if (pLand3D)
                pLand3D->GetVertex(&vertex, static_cast<int32_t>(x), static_cast<int32_t>(y));
            if (vertex.zf > 0.0f &&
                !ProjectWorldToScreen(XVector3f{x, y, vertex.zf + pLand3D->GetZeroDepth()}, &vFace))
                vFace = vPixel;
            // The plane's pixel decides whether a point is listed; the face's pixel is not held to
            // the window and may lie outside it.
            std::snprintf(szLine, sizeof(szLine), "%g %g %.1f %.1f %c %.1f %.1f\n", static_cast<double>(x),
                          static_cast<double>(y), static_cast<double>(vPixel.x), static_cast<double>(vPixel.y),
                          bLand ? 'L' : 'A', static_cast<double>(vFace.x), static_cast<double>(vFace.y));
            text += szLine;
        }
    return text;
}

std::string DescribeGrubs()
{
    const GrubTracker* pTracker = GrubTracker::GetInstance();
    if (!pTracker)
        return {};
    std::string text;
    char szLine[128];
    for (int32_t n = 0; n < static_cast<int32_t>(pTracker->GetCount()); ++n)
    {
        float x = 0.0f, y = 0.0f;
        XVector3f vPixel{0.0f, 0.0f, 0.0f};
        // The order matters: GetGrubPosition has to fill x and y before they are projected. Unlike
        // the grid, there is no window test, only the need for a projection that succeeds.
        if (!pTracker->IsGrubInPlay(n) || !pTracker->GetGrubPosition(n, x, y) ||
            !ProjectWorldToScreen(XVector3f{x, y, 0.0f}, &vPixel))
            continue;
        std::snprintf(szLine, sizeof(szLine), "grub %d %d %.1f %.1f %.1f %.1f\n", static_cast<int>(n),
                      static_cast<int>(pTracker->GetGrubTeam(n)), static_cast<double>(x), static_cast<double>(y),
                      static_cast<double>(vPixel.x), static_cast<double>(vPixel.y));
        text += szLine;
    }
    return text;
}

std::string DescribeLandObjects()
{
    const RandomLandObjectMan* pMan = RandomLandObjectMan::GetInstance();
    if (!pMan)
        return {};
    std::string text;
    char szLine[128];
    for (const LandObjectSpawn& rObject : pMan->GetObjectList())
    {
        XVector3f vPixel{0.0f, 0.0f, 0.0f};
        // Objects are projected at depth zero, the same plane as the grid and the grubs, so the
        // three kinds of line can be compared directly.
        if (!ProjectWorldToScreen(XVector3f{rObject.m_vPos.x, rObject.m_vPos.y, 0.0f}, &vPixel))
            continue;
        std::snprintf(szLine, sizeof(szLine), "object %u %u %.1f %.1f %.1f %.1f\n",
                      static_cast<unsigned>(rObject.m_eType), static_cast<unsigned>(rObject.m_uParam),
                      static_cast<double>(rObject.m_vPos.x), static_cast<double>(rObject.m_vPos.y),
                      static_cast<double>(vPixel.x), static_cast<double>(vPixel.y));
        text += szLine;
    }
    return text;
}

void WriteNotes(const char* pszShotName)
{
    LandscapeMan* pMan = LandscapeMan::GetInstance();
    if (!pMan || !pszShotName)
        return;
    // This start value lies below every grid point, so if no water level is filled in, no point is
    // ruled out as under water.
    float fWater = -1.0e30f;
    StrikeWorld::GetTurnWaterLevel(&fWater);
    std::string text = Describe(pMan->GetLandscape(), fWater);
    if (text.empty())
        return;
    text += DescribeGrubs();
    text += DescribeLandObjects();
    const std::string path = std::string(pszShotName) + ".land";
    XSaveFile save;
    HRESULT hr = save.Open(path.c_str(), nullptr, false);
    uint32_t uWritten = 0;
    if (XSUCCEEDED(hr))
        hr = save.GetStream()->Write(text.data(), static_cast<uint32_t>(text.size()), &uWritten);
    // Commit runs only once the whole text has been written. A short write can still carry a
    // success code, which is why the byte count is tested here and again for the report; after a
    // failed open the count is still zero.
    if (XSUCCEEDED(hr) && uWritten == text.size())
        hr = save.Commit();
    if (XFAILED(hr) || uWritten != text.size())
        QorPrintf("Screenshot %s: its land notes could not be written\n", pszShotName);
}
} // namespace LandOnScreen
