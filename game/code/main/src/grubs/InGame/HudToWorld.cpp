#include "grubs/InGame/HudToWorld.h"

#include <cmath>

#include "grubs/Camera/CameraProject.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/Hud/HudFrame.h"
#include "qorhelp/IXCamera.h"
#include "xbase/XDebug.h"

bool SolvePlaneMap(const XVector2f aFrom[4], const XVector2f aTo[4], float afMap[8])
{
    // Eight linear equations in the eight coefficients, each point giving
    // h0 u + h1 v + h2 - h6 u x - h7 v x = x and the same for y; solved in
    // double by elimination with the largest pivot of each column.
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i)
    {
        const double u = aFrom[i].x, v = aFrom[i].y, x = aTo[i].x, y = aTo[i].y;
        double* r0 = a[2 * i];
        double* r1 = a[2 * i + 1];
        r0[0] = u, r0[1] = v, r0[2] = 1.0, r0[6] = -u * x, r0[7] = -v * x, r0[8] = x;
        r1[3] = u, r1[4] = v, r1[5] = 1.0, r1[6] = -u * y, r1[7] = -v * y, r1[8] = y;
    }
    for (int c = 0; c < 8; ++c)
    {
        int nPivot = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[nPivot][c]))
                nPivot = r;
        if (std::fabs(a[nPivot][c]) < 1e-12)
            return false;
        if (nPivot != c)
            for (int k = 0; k < 9; ++k)
                std::swap(a[c][k], a[nPivot][k]);
        for (int r = 0; r < 8; ++r)
        {
            if (r == c)
                continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int c = 0; c < 8; ++c)
        afMap[c] = static_cast<float>(a[c][8] / a[c][c]);
    return true;
}

XVector2f ApplyPlaneMap(const float h[8], const XVector2f& v)
{
    const float w = h[6] * v.x + h[7] * v.y + 1.0f;
    if (w == 0.0f)
        return v;
    return {(h[0] * v.x + h[1] * v.y + h[2]) / w, (h[3] * v.x + h[4] * v.y + h[5]) / w};
}

bool HudToWorldTranslate(uint32_t uCount, XVector2f* pPoints)
{
    IXCamera* pCamera = GetCameraWorldHooks().GetAppCamera();
    if (!QOR_CHECK(pCamera != nullptr, "pGameApp"))
        return false;
    const XVector3f vFocus = pCamera->GetTarget();
    XVector3f vDir;
    XVector3f::Sub(vDir, vFocus, pCamera->GetPosition());
    // Four points of the focus plane spread about as far as the camera is
    // away, so they span the view whatever the zoom.
    float fSpread = std::sqrt(vDir.LengthSquared());
    if (!(fSpread > 1.0f))
        fSpread = 100.0f;
    const XVector2f aWorld[4] = {{vFocus.x - fSpread, vFocus.y - fSpread},
                                 {vFocus.x + fSpread, vFocus.y - fSpread},
                                 {vFocus.x + fSpread, vFocus.y + fSpread},
                                 {vFocus.x - fSpread, vFocus.y + fSpread}};
    XVector2f aHud[4];
    bool bOk = true;
    for (int i = 0; i < 4 && bOk; ++i)
    {
        XVector3f vHud;
        bOk = HudFrame::ProjectWorld({aWorld[i].x, aWorld[i].y, vFocus.z}, &vHud);
        aHud[i] = {vHud.x, vHud.y};
    }
    pCamera->Release();
    float afMap[8];
    if (!bOk || !SolvePlaneMap(aHud, aWorld, afMap))
        return false;
    for (uint32_t i = 0; i < uCount; ++i)
        pPoints[i] = ApplyPlaneMap(afMap, pPoints[i]);
    return true;
}
