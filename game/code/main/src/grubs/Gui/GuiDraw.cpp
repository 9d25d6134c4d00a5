/*
 * Connects the GUI tree to the engine's render instances: it makes them in the current mode's
 * layer, gives them their text, frame and colour, and places them. A matrix from LayerMatrix goes
 * to DrawInstance, and the order of those calls settles what covers what. The screen mode is read
 * afresh in each call, so an instance should be created and drawn under the same mode. Changes of
 * text and colour are passed on to FrameHold.
 */
#include "grubs/Gui/GuiDraw.h"

#include <cmath>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/framework/FrameHold.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextInstance.h"

namespace Gui
{
namespace
{
template <class T> T* Create(const char* pszResource)
{
    QorPtr<T> p;
    if (XFAILED(::GrmCreateInstance(pszResource, p, GetScreenMode().pszLayer, false)) || !p)
        return nullptr;
    T* pInstance = p.Get();
    // p gives up its own reference on return; this one belongs to the caller, who hands it back
    // through ReleaseInstance.
    pInstance->AddRef();
    return pInstance;
}

// Whether the text is UTF-8 of 16-bit characters: one to three bytes each,
// no overlong forms, no surrogates. The engine's decoder takes anything.
bool IsWideUtf8(const char* pszText)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pszText);
    // Checks that the n bytes after p have the continuation form 10xxxxxx. The terminating zero
    // fails that test, so a sequence cut short by the end of the text is refused without reading
    // past it.
    auto Next = [&p](int n) {
        for (int i = 1; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        return true;
    };
    while (*p)
    {
        // C3 A9 passes as two bytes. C0 80 fails because two-byte leads start at C2, ED A0 80
        // fails as a surrogate, and a four-byte lead such as F0 reaches the last branch.
        if (*p < 0x80)
            p += 1;
        else if (*p >= 0xC2 && *p <= 0xDF && Next(1))
            p += 2;
        else if (*p >= 0xE0 && *p <= 0xEF && Next(2) && !(*p == 0xE0 && p[1] < 0xA0) && !(*p == 0xED && p[1] >= 0xA0))
            p += 3;
        else
            return false;
    }
    return true;
}
} // namespace

bool BeginLeafLayout(BaseItemImpl* pItem, const Transform& world)
{
    // Both flags are needed here but only the visible one below: an inactive item is still drawn,
    // it just cannot be hit.
    if (pItem->AreAllFlags(kBaseFlag_Visible | kBaseFlag_Active))
        CoreRegisterHit(pItem, world);
    if (pItem->AreAnyFlags(kBaseFlag_Visible))
        return true;
    pItem->FreeResources();
    return false;
}

XMatrix43f LayerMatrix(const Transform& world, float sx, float sy, float sz)
{
    const ScreenMode& mode = GetScreenMode();
    // The first two rows of w are the 2x2 part and the third is the translation: x becomes
    // w[0][0]*sx*x + w[0][1]*sy*y + w[2][0].
    const float (*w)[2] = world.m_Data;
    // Local (x, y, z) to GUI units: columns of the GUI map, then the mode's
    // 3x3 and translation; written out as rows for row vectors.
    float g[3][4] = {{w[0][0] * sx, w[0][1] * sy, 0.0f, w[2][0]},
                     {w[1][0] * sx, w[1][1] * sy, 0.0f, w[2][1]},
                     {0.0f, 0.0f, sz, world.m_fZ}};
    // The mode times g. The fourth row of g would be 0 0 0 1, so the mode's translation enters the
    // last column only.
    float l[3][4];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            l[r][c] = mode.m[r][0] * g[0][c] + mode.m[r][1] * g[1][c] + mode.m[r][2] * g[2][c] +
                      (c == 3 ? mode.t[r] : 0.0f);
    // l has its translation in the fourth column, while the row-vector matrix wants it as the
    // fourth row, so the elements are handed over column by column.
    return {l[0][0], l[1][0], l[2][0], l[0][1], l[1][1], l[2][1],
            l[0][2], l[1][2], l[2][2], l[0][3], l[1][3], l[2][3]};
}

float LayerUnitScale()
{
    const ScreenMode& mode = GetScreenMode();
    return std::sqrt(mode.m[0][0] * mode.m[0][0] + mode.m[0][1] * mode.m[0][1] + mode.m[0][2] * mode.m[0][2]);
}

XTextInstance* CreateTextInstance(const char* pszResource)
{
    return Create<XTextInstance>(pszResource);
}

XSpriteSetInstance* CreateSpriteInstance(const char* pszResource)
{
    return Create<XSpriteSetInstance>(pszResource);
}

void ReleaseInstance(XTextInstance*& pInstance)
{
    if (pInstance)
        pInstance->Release();
    pInstance = nullptr;
}

void ReleaseInstance(XSpriteSetInstance*& pInstance)
{
    if (pInstance)
        pInstance->Release();
    pInstance = nullptr;
}

void DrawInstance(XGraphBasedInstance* pInstance, const XMatrix43f& matrix)
{
    pInstance->SetMatrix(matrix);
    pInstance->SetVisible(true);
    pInstance->MoveToFront(GetScreenMode().pszLayer);
}

bool SetInstanceText(XTextInstance* pInstance, const char* pszText)
{
    pszText = pszText ? pszText : "";
    if (!QOR_CHECK(IsWideUtf8(pszText), "false"))
        return false;
    // Comes after the check, so refused text does not mark the frame, and before the call, so a
    // failing SetText does.
    FrameHold::MarkChanged();
    return XSUCCEEDED(pInstance->SetText(pszText));
}

void SetupPlainSprite(XSpriteSetInstance* pInstance, XColor4ub colour)
{
    pInstance->SetFrameCount(1);
    // Receives the length from each getter below; an element is written only when the array is
    // there and not empty.
    uint32_t n = 0;
    if (XCoord2f* pCoords = pInstance->GetFrameCoords(&n); pCoords && n)
        pCoords[0] = {0.0f, 0.0f};
    if (XVector2f* pSizes = pInstance->GetFrameSizes(&n); pSizes && n)
        pSizes[0] = {1.0f, 1.0f};
    pInstance->SetSpriteCount(1);
    SetSpriteColour(pInstance, colour);
    if (uint8_t* pFrames = pInstance->GetFrameNumbers(&n); pFrames && n)
        pFrames[0] = 0;
    if (uint8_t* pEnables = pInstance->GetEnables(&n); pEnables && n)
        pEnables[0] = 0;
}

void SetSpriteColour(XSpriteSetInstance* pInstance, XColor4ub colour)
{
    uint32_t n = 0;
    // Writing only on a difference lets callers set the colour on every layout without marking the
    // frame as changed.
    if (XColor4ub* pColours = pInstance->GetColours(&n); pColours && n &&
        (pColours[0].r != colour.r || pColours[0].g != colour.g || pColours[0].b != colour.b || pColours[0].a != colour.a))
    {
        pColours[0] = colour;
        FrameHold::MarkChanged();
    }
}
} // namespace Gui
