/*
 * Supplies the landscape editor's shared helpers: a search through the item tree, the table that
 * ties input channels to flags in LandEditorInput, two time sources, and access to the viewport,
 * camera and border scene. They are free functions, and the state they keep is the channel table,
 * the clock callbacks and the test camera, which stay as last written. The channel table starts at
 * -1 throughout and matches nothing until GetLandEditorChannels has filled it. Both time sources
 * ask an installed callback first, then give 0 in a repeatable run, and read real time only after
 * that.
 */
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/framework/GameApp.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiText.h"
#include "xrm/XGraphBasedInstance.h"
#include "xs/XS_Core.h"
#include "grubs/framework/GameOptions.h"
#include "qorhelp/IXRenderManager.h"
#include "script/ScriptUtils.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xbase/Win32Timer.h"
#include "qorhelp/IXCamera.h"
#include "xsogl/XOglContext.h"

Gui::BaseItemImpl* FindItemIn(Gui::BaseItemImpl* pRoot, Gui::Hash name)
{
    if (!pRoot)
        return nullptr;
    if (pRoot->GetName() == name)
        return pRoot;
    // Nearest first: a screen's own "TextDescriptive" wins over the ones
    // inside its buttons.
    std::vector<Gui::BaseItemImpl*> level{pRoot};
    // Two buffers take turns: the children found on this level become the next level at the swap,
    // so both keep their memory from level to level.
    std::vector<Gui::BaseItemImpl*> next;
    while (!level.empty())
    {
        next.clear();
        for (Gui::BaseItemImpl* pItem : level)
        {
            // Only list items are asked for children. Any other kind is a leaf here, and the cast
            // below depends on this test.
            if (!pItem->IsKindOf(Gui::ListItemImpl::g_TypeId))
                continue;
            const auto* pList = static_cast<const Gui::ListItemImpl*>(pItem);
            for (int32_t i = 0; i < pList->GetCount(); ++i)
            {
                Gui::BaseItemImpl* pChild = pList->GetChild(i);
                if (!pChild)
                    continue;
                // Children are compared as they are gathered, so of two equal names on one level
                // the one met first in list order wins.
                if (pChild->GetName() == name)
                    return pChild;
                next.push_back(pChild);
            }
        }
        level.swap(next);
    }
    return nullptr;
}

const Gui::BaseItemImpl* EventItem(const Gui::BaseEventImpl* pEvent)
{
    return FeEventItem(pEvent);
}

namespace
{
// In the flags' order.
const char* const c_apszFlagChannels[20] = {
    "CameraZoomIn", "CameraZoomOut", "NavigateLeft", "NavigateRight", "NavigateUp", "NavigateDown", "CameraLeft",
    "CameraRight",  "CameraUp",      "CameraDown",   "Draw",          "Erase",      "Background", "Prior",
    "Next",         "Plus",          "Minus",        "Toggle",        "LandEdRotateCW", "LandEdRotateCCW"};

} // namespace

bool* LandEditorChannels::FlagFor(LandEditorInput& rInput, int32_t nChannel) const
{
    // An entry whose name was not found can hold -1 too. Without this test a channel of -1 would
    // match the first such entry and set a flag nobody pressed.
    if (nChannel < 0)
        return nullptr;
    // The order has to match c_apszFlagChannels entry by entry, since only the index joins the
    // two. Index 10 is "Draw" and bDraw, index 11 is "Erase" and bErase; a new channel needs its
    // place in both and a larger count in each loop.
    bool* apFlags[20] = {&rInput.bZoomIn,      &rInput.bZoomOut,  &rInput.bNavigateLeft, &rInput.bNavigateRight,
                         &rInput.bNavigateUp,  &rInput.bNavigateDown, &rInput.bCameraLeft, &rInput.bCameraRight,
                         &rInput.bCameraUp,    &rInput.bCameraDown, &rInput.bDraw,       &rInput.bErase,
                         &rInput.bBackground,  &rInput.bPrior,    &rInput.bNext,         &rInput.bPlus,
                         &rInput.bMinus,       &rInput.bToggle,   &rInput.bRotateCW,     &rInput.bRotateCCW};
    for (uint32_t i = 0; i < 20; ++i)
        if (anFlag[i] == nChannel)
            return apFlags[i];
    return nullptr;
}

const LandEditorChannels& GetLandEditorChannels()
{
    // Looked up on every call: the input system's table is made at
    // start-up, after the statics, and tests make their own.
    static LandEditorChannels s_Channels;
    // The one static table is refilled in place, so a reference kept from an earlier call sees the
    // new numbers as well.
    s_Channels.nCancel = InputSystem::FindChannel("Cancel");
    s_Channels.nMouseZoomIn = InputSystem::FindChannel("CameraMouseZoomIn");
    s_Channels.nMouseZoomOut = InputSystem::FindChannel("CameraMouseZoomOut");
    for (uint32_t i = 0; i < 20; ++i)
        s_Channels.anFlag[i] = InputSystem::FindChannel(c_apszFlagChannels[i]);
    return s_Channels;
}

LandEditorClock& GetLandEditorClock()
{
    static LandEditorClock s_Clock;
    return s_Clock;
}

uint32_t LandEditorMilliseconds()
{
    const LandEditorClock& clock = GetLandEditorClock();
    // An installed callback goes before the repeatable-run test, so a test gets its own value even
    // in such a run.
    if (clock.pfnMilliseconds)
        return clock.pfnMilliseconds();
    return GameApp::IsRepeatableRun() ? 0u : QorGetMilliseconds();
}

uint32_t LandEditorCounter()
{
    const LandEditorClock& clock = GetLandEditorClock();
    if (clock.pfnCounter)
        return clock.pfnCounter();
    if (GameApp::IsRepeatableRun())
        return 0u;
    timespec ts = {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The sum is made in 64 bits, as one second of nanoseconds nearly fills 32. The cast then
    // keeps the low half, which wraps about every 4.29 s: 5 s is 5000000000 and gives 705032704.
    const uint64_t uNs = static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
    return static_cast<uint32_t>(uNs);
}

void GetEditorViewport(float afViewport[4])
{
    GameApp* pApp = GameApp::Get();
    IXRenderManager* pRender = pApp ? pApp->GetRenderManager() : nullptr;
    IXRenderContext* pContext = pRender ? pRender->GetRenderContext() : nullptr;
    if (!pContext)
        return;
    IXOglRenderContext* pOgl = nullptr;
    if (XFAILED(pContext->QueryInterface(IID_IXOglRenderContext, reinterpret_cast<void**>(&pOgl))) || !pOgl)
        return;
    int32_t x = 0, y = 0, w = 0, h = 0;
    // The caller's array is written only for a viewport with a real area, so callers fill in their
    // default before the call.
    if (XSUCCEEDED(pOgl->GetViewport(&x, &y, &w, &h)) && w > 0 && h > 0)
    {
        afViewport[0] = static_cast<float>(x);
        afViewport[1] = static_cast<float>(y);
        afViewport[2] = static_cast<float>(w);
        afViewport[3] = static_cast<float>(h);
    }
    // Balances the reference taken by QueryInterface, and is reached whether or not the viewport
    // was usable.
    pOgl->Release();
}

void PublishEditorArea(uint32_t uGuiUser, const char* pszArea)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(static_cast<int32_t>(uGuiUser));
    QorPrintf("LandscapeEditor: front-end area %s%s\n", pszArea, gamer ? "" : " (no gamer to publish it for)");
    if (!gamer)
        return;
    Platform::SetNamedValue("FrontEndArea", pszArea);
    PresenceHelper::Publish(XPlatform::Gamer(gamer.Get()));
}

namespace
{
IXCamera* g_pTestCamera = nullptr;
} // namespace

IXCamera* GetEditorCamera()
{
    // The test camera is handed back as it is, with no change to its reference count, so the test
    // has to keep it alive until it sets null again.
    if (g_pTestCamera)
        return g_pTestCamera;
    GameApp* pApp = GameApp::Get();
    IXCamera* pCamera = pApp ? pApp->Qor3dAppBase::GetCamera() : nullptr;
    // The application keeps its camera for its whole run.
    if (pCamera)
        pCamera->Release();
    return pCamera;
}

void SetEditorCameraForTests(IXCamera* pCamera)
{
    g_pTestCamera = pCamera;
}

void GetEditorPointerRect(float afRect[4])
{
    const Gui::Rect rect = Gui::GetGuiRect();
    afRect[0] = rect.x0;
    afRect[1] = rect.y0;
    afRect[2] = rect.x1;
    afRect[3] = rect.y1;
}

void LandEditorSetSceneForm(IXResourceInstance* pInstance, bool bCavern)
{
    auto* pScene = dynamic_cast<XGraphBasedInstance*>(pInstance);
    if (!pScene)
        return;
    // Exactly one of the two groups is meant to show. With bCavern false, "Cavern" compares true
    // == false and gets 0, while "Island" compares false == false and gets 1. A node that is
    // missing or is no group is passed over.
    for (const char* pszName : {"Cavern", "Island"})
        if (auto* pGroup = dynamic_cast<XGroup*>(pScene->FindNode(pszName)))
            pGroup->m_uVisible = (std::strcmp(pszName, "Cavern") == 0) == bCavern ? 1 : 0;
}

void LandEditorShowBacking(const float afRotation[3], const float afPosition[3])
{
    FeSetBackgroundAt(afRotation, afPosition, Gui::Text("RandomBacking"), 80.0f);
}
