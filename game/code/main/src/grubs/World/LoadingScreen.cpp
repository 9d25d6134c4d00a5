/*
 * Keeps a picture alive inside blocking loads: the constructor registers tick callbacks with the
 * sound and graphical resource managers, and a tick that is due updates the audio and renders one
 * frame. Screen item, renderer and tip text are reached through g_pHooks, which starts as the
 * game's own implementation. Show and Release must be paired, since the outermost pair creates and
 * kills the item and mutes and restores the effects. Until InitTips has run, the tip text is
 * empty.
 */
#include "grubs/World/LoadingScreen.h"

#include <cstring>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameApp.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qorhelp/IXRenderManager.h"
#include "sound/IXAudioManager.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xrm/GRM_Defines.h"

LoadingScreen* LoadingScreen::c_pTheInstance = nullptr;

namespace
{
// The game's screen: the "LoadingScreen" item of the layout file under the
// GUI main item, and a frame of the application's render manager.
class GameScreenHooks : public LoadingScreenHooks
{
public:
    bool CreateScreen() override
    {
        if (!Gui::IsInitialised())
            return false;
        m_Item = Gui::ListItem(Gui::GetMainItem()).CreateChild(Gui::Hash::Of("LoadingScreen"));
        return m_Item.IsValid();
    }
    void ShowScreen() override
    {
        // A hidden item coming back invalidates the layout.
        if (!m_Item.IsValid())
            return;
        m_Item->ModifyFlags(0, Gui::kBaseFlag_Visible);
        // The indicator turns for as long as the screen is up.
        auto* pGrid = Gui::Cast<Gui::GridItemImpl>(m_Item.Get());
        if (auto* pMark = pGrid ? Gui::Cast<Gui::MeshItemImpl>(pGrid->FindItem("MeshIndicator")) : nullptr)
            pMark->SetAnimation(Gui::Text("Idle1"), 1, 1.0f);
    }
    void KillScreen() override { m_Item.Kill(); }
    bool IsScreenVisible() override { return m_Item.IsValid() && m_Item->AreAnyFlags(Gui::kBaseFlag_Visible); }
    void SetTipText(const char* pszText) override
    {
        auto* pGrid = Gui::Cast<Gui::GridItemImpl>(m_Item.Get());
        if (auto* pTip = pGrid ? Gui::Cast<Gui::FlowItemImpl>(pGrid->FindItem("TextTip")) : nullptr)
            pTip->SetText(Gui::Text(pszText ? pszText : ""));
    }
    bool RenderFrame(uint32_t uFrameMs) override
    {
        GameApp* pApp = GameApp::Get();
        IXRenderManager* pRenderer = pApp ? pApp->GetRenderManager() : nullptr;
        if (!pRenderer)
            return false;
        pRenderer->Render(static_cast<int32_t>(pApp->DrawMilliseconds(uFrameMs)));
        return true;
    }
    const char* LookupTips() override
    {
        // The text library answers an absent key with the key itself.
        static const char c_szKey[] = "Gui.RandomTips";
        const char* psz = Gui::LookupText(c_szKey);
        // Compares addresses, not characters: c_szKey must be the very array handed to LookupText
        // for an absent key to be noticed.
        return psz == c_szKey ? nullptr : psz;
    }

private:
    Gui::BaseItem m_Item;
};

GameScreenHooks g_DefaultHooks;
LoadingScreenHooks* g_pHooks = &g_DefaultHooks;
XGrmProgressCallback g_pfnPreviousProgress = nullptr;

void ProgressTick(uint32_t, uint32_t)
{
    if (LoadingScreen* p = LoadingScreen::GetInstance())
        p->Tick();
}
} // namespace

void LoadingScreen::SetHooks(LoadingScreenHooks* pHooks)
{
    // Swap hooks only while no screen is up: KillScreen goes to whichever hooks are set at that
    // moment, so an item made by the previous ones would stay.
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

LoadingScreen::LoadingScreen()
{
    // Only the first instance claims the callbacks; a further one leaves them alone, and its
    // destructor skips the restore because c_pTheInstance is not it.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
    {
        c_pTheInstance = this;
        // The audio manager ticks the screen while it waits for a group.
        SoundResourceMan::SetLoadTick(&TickThunk);
        // So do the graphical resource manager's loads.
        if (IXGraphicalResourceManager* pManager = GrmGetManager())
            g_pfnPreviousProgress = pManager->SetProgressCallback(&ProgressTick);
    }
    m_uNextTick = QorGetMilliseconds();
}

LoadingScreen::~LoadingScreen()
{
    QOR_CHECK(m_RefCount == 0, "m_RefCount == 0");
    if (m_bScreen)
        g_pHooks->KillScreen();
    m_bScreen = false;
    if (c_pTheInstance == this)
    {
        c_pTheInstance = nullptr;
        SoundResourceMan::SetLoadTick(nullptr);
        if (IXGraphicalResourceManager* pManager = GrmGetManager())
            pManager->SetProgressCallback(g_pfnPreviousProgress);
        g_pfnPreviousProgress = nullptr;
    }
}

void LoadingScreen::TickThunk()
{
    if (c_pTheInstance)
        c_pTheInstance->Tick();
}

void LoadingScreen::Show()
{
    // Only the step from 0 to 1 goes on. Two nested Shows give a count of 2, and the screen goes
    // down at the second Release.
    if (m_RefCount++ != 0)
        return;
    if (!m_bScreen)
        m_bScreen = g_pHooks->CreateScreen();
    if (m_bScreen)
        g_pHooks->ShowScreen();
    SoundResourceMan* pRes = SoundResourceMan::GetInstance();
    IXAudioManager* pAudio = pRes ? pRes->GetAudioManager() : nullptr;
    // Read before the mute below, otherwise 0 would be saved and Release would restore silence.
    m_fSavedEffects = pAudio ? pAudio->GetCategoryVolume(kAudioCategorySFX) : 0.0f;
    if (pRes)
        pRes->SetVolumes(-1.0f, 0.0f, -1.0f, -1.0f);
    SetRandomTip();
    // Makes the first tick due at once, with its frame time counted from now rather than from the
    // previous load.
    m_uLastTick = m_uNextTick = QorGetMilliseconds();
}

void LoadingScreen::Release()
{
    if (!QOR_CHECK(m_RefCount > 0, "m_RefCount >= 0"))
        return; // a count below 0 would keep the next Show from showing
    if (--m_RefCount != 0)
        return;
    if (m_bScreen)
        g_pHooks->KillScreen();
    m_bScreen = false;
    // The effects come back even when no screen item could be made, or
    // they would stay muted after the load.
    SoundResourceMan* pRes = SoundResourceMan::GetInstance();
    if (m_fSavedEffects != -1.0f && pRes)
        pRes->SetVolumes(-1.0f, m_fSavedEffects, -1.0f, -1.0f);
}

void LoadingScreen::Tick()
{
    const uint32_t uNow = QorGetMilliseconds();
    if (uNow < m_uNextTick)
        return;
    SoundResourceMan* pRes = SoundResourceMan::GetInstance();
    if (pRes && pRes->GetAudioManager())
        pRes->GetAudioManager()->Update(kMaxFrameMs);
    const uint32_t uSince = uNow - m_uLastTick;
    // Caps the animation step: ticks 50 ms apart advance the picture by 20 ms, so a long stall
    // does not make it jump.
    const uint32_t uFrame = uSince < kMaxFrameMs ? uSince : kMaxFrameMs;
    // Without a frame the times stay as they are, so the next call tries again at once.
    if (!g_pHooks->RenderFrame(uFrame))
        return;
    m_uLastTick = uNow;
    // The clock is read again after rendering, so the 50 ms pause starts when the frame is done,
    // however long it took.
    m_uNextTick = QorGetMilliseconds() + kTickMs;
    if (uNow - m_uLastTip > kTipMs)
        SetRandomTip();
}

void LoadingScreen::InitTips()
{
    if (!QOR_CHECK(!m_bTipsReady, "!m_TipsInitialised"))
        return;
    m_uTipCount = 0;
    const char* pszTips = g_pHooks->LookupTips();
    QOR_CHECK(pszTips, "m_pAllTipsString");
    m_Tips = pszTips ? pszTips : "";
    // One more tip than separators: "a&b&c" has two '&' and gives 3. An empty text still counts as
    // one empty tip, which keeps the random range above zero.
    m_uTipCount = 1;
    for (const char* p = m_Tips; *p; ++p)
        if (*p == '&')
            ++m_uTipCount;
    m_bTipsReady = true;
    // A screen shown before the tips were ready has an empty text, so it gets its tip now.
    if (m_bScreen && g_pHooks->IsScreenVisible())
        SetRandomTip();
}

void LoadingScreen::SetRandomTip()
{
    if (!m_bScreen)
        return;
    g_pHooks->SetTipText(GetRandomTip());
    m_uLastTip = QorGetMilliseconds();
}

// Steps past uIndex separators, then cuts at the next one or the end. For "a&b&c", index 1 moves p
// to "b&c" and returns "b"; index 3 runs out of separators and returns an empty string.
XString LoadingScreen::GetTip(uint32_t uIndex) const
{
    const char* p = m_Tips;
    for (uint32_t i = 0; i < uIndex && p; ++i)
    {
        p = std::strchr(p, '&');
        if (p)
            ++p;
    }
    if (!p)
        return XString();
    const char* pEnd = std::strchr(p, '&');
    return XString(p, static_cast<uint32_t>(pEnd ? pEnd - p : std::strlen(p)));
}

XString LoadingScreen::GetRandomTip() const
{
    if (!m_bTipsReady)
        return XString();
    return GetTip(static_cast<uint32_t>(QorGraphicRandInt(static_cast<int32_t>(m_uTipCount))));
}

void LoadingScreen::FadeToBlack()
{
    // FadeColour takes the target colour first and the start second, here from clear to opaque
    // black.
    static const float kClear[4] = {0, 0, 0, 0}, kBlack[4] = {0, 0, 0, 1};
    if (FadeMan* p = FadeMan::GetInstance())
        p->FadeColour(kBlack, kClear, 500, FadeMan::kDefaultLayer);
}

void LoadingScreen::FadeFromBlack()
{
    static const float kClear[4] = {0, 0, 0, 0}, kBlack[4] = {0, 0, 0, 1};
    if (FadeMan* p = FadeMan::GetInstance())
        p->FadeColour(kClear, kBlack, 500, FadeMan::kDefaultLayer);
}
