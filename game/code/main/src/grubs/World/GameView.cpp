/*
 * Holds the chosen name-plate mode and the hook that carries it to the display, formats times, and
 * switches a fixed list of render passes. Setting a mode only stores it; the flags change when
 * ApplyNamePlateMode next runs outside a simulation. The name-plate state lives in three globals
 * here, which ResetNamePlates puts back together.
 */
#include "grubs/World/GameView.h"

#include <cstdio>

#include "grubs/World/WorldClock.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
NamePlateHooks g_Hooks;
int32_t g_eNamePlate = GameView::kNamePlateNone;
bool g_abRecorded[2] = {false, false};
} // namespace

void NamePlateHooks::RecordFlags(bool bFirst, bool bSecond)
{
    g_abRecorded[0] = bFirst;
    g_abRecorded[1] = bSecond;
}

namespace GameView
{
const char* const kGamePasses[kGamePassCount] = {
    "ForegroundShadow", "Main",           "BackgroundShadow", "MainBack",       "MainBackWater",
    "MainBack2",        "RenderWater",    "BlurWaterH",       "BlurWaterV",     "BlurDownSample",
    "VerticalBlur",     "HorizontalBlur", "VerticalBlur2",    "HorizontalBlur2"};

NamePlateHooks& GetNamePlateHooks()
{
    return g_Hooks;
}

void GetRecordedNamePlateFlags(bool* pbFirst, bool* pbSecond)
{
    *pbFirst = g_abRecorded[0];
    *pbSecond = g_abRecorded[1];
}

void ResetNamePlates()
{
    // A fresh struct also drops an installed hook in favour of RecordFlags. No flags are sent from
    // here, so a replaced hook is not told of the reset.
    g_Hooks = NamePlateHooks();
    g_eNamePlate = kNamePlateNone;
    g_abRecorded[0] = g_abRecorded[1] = false;
}

void SetNamePlateMode(int32_t nMode)
{
    g_eNamePlate = nMode;
}

int32_t GetNamePlateMode()
{
    return g_eNamePlate;
}

void ApplyNamePlateMode()
{
    if (WorldIsSimulating())
        return;
    switch (g_eNamePlate)
    {
    case kNamePlateNone:
        g_Hooks.SetNamePlateFlags(false, false);
        break;
    case kNamePlateFirst:
        g_Hooks.SetNamePlateFlags(true, false);
        break;
    case kNamePlateBoth:
        g_Hooks.SetNamePlateFlags(true, true);
        break;
    default:
        QOR_CHECK(false, "false && \"unhandled value of m_GameData.m_eNamePlate\"");
        break;
    }
}

XString FormatTimeText(float fMilliseconds)
{
    // Each part is cut, not rounded: 83500 ms leaves 1 minute and 23.5 seconds and gives
    // "1:23.50", while 59999 ms gives "0:59.99".
    const int32_t nMinutes = static_cast<int32_t>(fMilliseconds / 60000.0f);
    const float fSeconds = (fMilliseconds - static_cast<float>(nMinutes) * 60000.0f) * 0.001f;
    const int32_t nWhole = static_cast<int32_t>(fSeconds);
    const int32_t nHundredths = static_cast<int32_t>((fSeconds - static_cast<float>(nWhole)) * 100.0f);
    char szText[kTimeTextMax + 1];
    const int n = std::snprintf(szText, sizeof szText, "%d:%02d.%02d", nMinutes, nWhole, nHundredths);
    // snprintf returns the length the full text needs, so a cut text shows up as more than 11.
    // Minutes of five digits just fit, with six characters for the rest.
    QOR_CHECK(n >= 0 && n <= static_cast<int>(kTimeTextMax), "n != -1");
    return XString(szText);
}

uint32_t SetGamePassesDisabled(bool bDisabled)
{
    IXRenderManager* pRender = QorGetRenderManager();
    SceneScript* pScript = pRender ? pRender->GetSceneScript() : nullptr;
    uint32_t uSwitched = 0;
    if (!pScript)
        return 0;
    for (const char* pszName : kGamePasses)
        if (ScenePass* pPass = pScript->FindPass(pszName))
        {
            // A pass that was found is counted even if it was already in the wanted state. Calls
            // do not nest: one enabling call undoes any number of disabling ones.
            pPass->SetEnabled(!bDisabled);
            ++uSwitched;
        }
    return uSwitched;
}
} // namespace GameView

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(NamePlateHooks, g_Hooks, SetNamePlateFlags)
