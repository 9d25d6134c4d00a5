#include "grubs/InGame/InGameLinks.h"

#include <string>

#include "grubs/Director/CameraManHooksChain.h"
#include "grubs/Grubs/GrubControlHooks.h"
#include "grubs/Grubs/GrubDamageHooks.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubRoundLink.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Hud/HudPrompts.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/InGame/HudEquipPanel.h"
#include "grubs/InGame/HudMan.h"
#include "grubs/InGame/HudMatchReadings.h"
#include "grubs/InGame/HudRandComment.h"
#include "grubs/InGame/HudToWorld.h"
#include "grubs/InGame/InGameMenu.h"
#include "grubs/InGame/InGameTime.h"
#include "grubs/InGame/InstantReplay.h"
#include "grubs/InGame/LandOnScreen.h"
#include "grubs/InGame/PCTextChat.h"
#include "grubs/Input/RawInputTranslator.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Online/NetGame.h"
#include "grubs/Online/NetSeams.h"
#include "grubs/World/ExitPointMan.h"
#include "grubs/World/GameView.h"
#include "grubs/World/InteractionBotHooksChain.h"
#include "grubs/World/OglGameRenderEventHandler.h"
#include "grubs/framework/ScriptEditorMan.h"
#include "grubs/framework/ScriptedMarks.h"
#include "grubs/framework/TaskManHooks.h"

namespace
{
HudMan* Hud()
{
    return HudMan::GetInstance();
}

// A HUD flag bit of the older callers is the bit of the shown mask.
void SetShownBit(int32_t nComponent, bool bSet)
{
    if (HudMan* pHud = Hud())
        pHud->SetComponentShown(nComponent, bSet, false);
}

// The turn's elements that go at the end of a turn and in its hot seat.
constexpr int32_t c_aTurnElements[] = {kHudComponent_Reticle,     kHudComponent_Power,    kHudComponent_GadgetIcon,
                                       kHudComponent_EquipNumbers, kHudComponent_FuseTime, kHudComponent_GeneralArrow};

// The displays that stay up through a turn once it runs.
constexpr int32_t c_aStandingElements[] = {kHudComponent_Timer, kHudComponent_Wind, kHudComponent_TeamHealth};

constexpr uint32_t kGameControlsChannel = 3;

class TurnHud : public TurnHudHooks
{
public:
    TurnHudHooks* m_pPrevious = nullptr;
    // The last comment given out (callers copy it at once).
    std::string m_Comment;

    // Besides telling the elements, the turn's standing displays come up
    // as a turn runs: the clock, the wind and the teams' health (the first
    // two go again with the turn's elements as it ends). While a replay
    // plays back they stay as the show left them.
    void SetElementStates(bool bHotSeat, bool bTurnRunning) override
    {
        HudMan* pHud = Hud();
        if (!pHud)
            return;
        pHud->SetTurnFlagA(bHotSeat);
        pHud->SetTurnFlagB(bTurnRunning);
        if (bTurnRunning && !Replay::IsActive())
            for (int32_t n : c_aStandingElements)
                pHud->SetComponentShown(n, true, false);
    }
    void HideTurnElements(bool bReplayPlaying) override
    {
        HudMan* pHud = Hud();
        if (!pHud)
            return;
        pHud->CloseEquipPanel();
        pHud->SetComponentShown(kHudComponent_EquipPanel, false, false);
        for (int32_t n : c_aTurnElements)
            pHud->SetComponentShown(n, false, false);
        // The clock and the wind go as the turn ends (and stay away in the
        // hot seat, and while a replay plays back): the wind takes the next
        // turn's value and colour only while fully out of sight, and the
        // clock counts each turn from when it comes back.
        for (int32_t n : {int32_t(kHudComponent_Timer), int32_t(kHudComponent_Wind)})
            pHud->SetComponentShown(n, false, false);
    }
    void ShowHotSeatPanel(bool bSuddenDeath) override
    {
        if (HudMan* pHud = Hud())
            pHud->ShowHotSeat(bSuddenDeath);
    }
    void HideHotSeatPanel() override
    {
        if (HudMan* pHud = Hud())
            pHud->HideHotSeat();
    }
    void HideEquipPanel() override
    {
        if (HudMan* pHud = Hud())
        {
            pHud->CloseEquipPanel();
            pHud->SetComponentShown(kHudComponent_EquipPanel, false, false);
        }
    }
    void ShowCommentary(const char* pszText) override
    {
        if (HudMan* pHud = Hud())
            pHud->ShowCommentary(pszText, false, false);
    }
    // The team panel goes when play ends.
    void ClearTeamPanels() override { SetShownBit(kHudComponent_TeamHealth, false); }
    // The commentary and the turn timer go when play ends, while the HUD is
    // shown.
    void EndPlayDisplay() override
    {
        HudMan* pHud = Hud();
        if (!pHud || !pHud->IsEnabled())
            return;
        pHud->SetComponentShown(kHudComponent_Commentary, false, false);
        pHud->SetComponentShown(kHudComponent_Timer, false, false);
    }
    void SetGuiUserMask(uint32_t uChannel, uint32_t uUsers) override { LogicalGuiInput::SetUserMask(uChannel, uUsers); }
    bool IsMenuDialogUp() override { return InGameMenu::IsActive(); }
    // The player's menu key opens the pause menu (-1: the user of the player
    // the game controls listen to).
    void OpenMenu(int32_t nGuiUser) override { InGameHelper::OpenInGameMenu(nGuiUser); }
    void LeaveMatch() override { InGameHelper::LeaveMatch(); }
    // The game controls are the grub manager's channel: the weapon panel's
    // node, which the turn shuts while the damage of a shot is dealt out.
    void SetGameControlsEnabled(bool bEnabled) override
    {
        if (bEnabled)
            LogicalGuiInput::Enable(kGameControlsChannel);
        else
            LogicalGuiInput::Disable(kGameControlsChannel);
    }
    void ShowGrubName(uint32_t uGrub, bool bShow, uint32_t uMs) override
    {
        if (HudMan* pHud = Hud())
            pHud->ShowGrubName(uGrub, bShow, uMs);
    }
    // The arrow follows the turn's grub; pointing shows it.
    void PointArrowAt(uint32_t) override { SetShownBit(kHudComponent_GrubArrow, true); }
    // A line of the comment table gets one of its wordings; any other key
    // stays as it is.
    const char* GetRandomComment(const char* pszId) override
    {
        const uint32_t uId = HudRandComment::FindId(pszId);
        if (uId >= HudRandComment::kCount)
            return pszId;
        m_Comment = static_cast<const char*>(HudRandComment::GetText(uId));
        return m_Comment.c_str();
    }
    void ToggleHealthDisplay() override
    {
        if (HudMan* pHud = Hud())
            pHud->CycleGrubNameDisplay();
    }
    bool IsReplayPlayingBack() override { return Replay::IsActive(); }
    bool TakeReplayRequest() override { return Replay::TakeTurnRequest(); }
    void StartReplay() override { Replay::StartForTurn(); }
};

class GrubControl : public GrubControlHooks
{
public:
    GrubControlHooks* m_pPrevious = nullptr;
    // The player's own open offers the shop beside the inventory; a gadget
    // that opens the panel in the middle of a move (rope, jet pack) leaves
    // it out, as only a pick is wanted there.
    void OpenWeaponPanel() override
    {
        if (HudMan* pHud = Hud())
        {
            pHud->EnableEquipShop();
            pHud->OpenEquipPanel();
        }
    }
    void SelectHotKey(uint32_t uKey) override
    {
        if (HudMan* pHud = Hud())
            pHud->SelectEquipRow(uKey);
    }
};

class GrubNotices : public GrubManHooks
{
public:
    void GrubRemoved(int32_t nGrub) override { Notify(nGrub, false); }
    void GrubAdded(int32_t nGrub) override { Notify(nGrub, true); }

private:
    static void Notify(int32_t nGrub, bool bOn)
    {
        HudMan* pHud = Hud();
        if (!pHud || nGrub < 0)
            return;
        pHud->NotifyGrub(kHudComponent_GrubHealth, bOn, uint32_t(nGrub));
        pHud->NotifyGrub(kHudComponent_GrubName, bOn, uint32_t(nGrub));
    }

public:
    // The grub's pending damage as its damage text.
    void ShowDamageNumber(int32_t nGrub, int32_t nDamage, uint32_t uKinds) override
    {
        if (HudMan* pHud = Hud(); pHud && nGrub >= 0)
            pHud->ShowGrubDamage(uint32_t(nGrub), nDamage, uKinds);
    }
};

class GrubDamage : public GrubDamageHooks
{
public:
    void SetHudFlag(uint32_t uBit) override { SetShownBit(int32_t(uBit), true); }
    // A floating number; the team's colour rides along as the number's tag.
    void ShowDamageNumber(int32_t, int32_t nAmount, const uint8_t aRgba[4], float x, float y) override
    {
        const uint32_t uTag = (uint32_t(aRgba[3]) << 24) | (uint32_t(aRgba[0]) << 16) | (uint32_t(aRgba[1]) << 8) |
                              uint32_t(aRgba[2]);
        if (HudMan* pHud = Hud())
            pHud->AddDamageNumber(nAmount, {x, y}, uTag);
    }
};

class CameraHud : public CameraManHooksChain
{
public:
    // The camera's lock shows the cut-scene bars.
    void SetHudCameraLock(bool bLocked) override { SetShownBit(kHudComponent_EfmvBars, bLocked); }
    // The scripts' and scenes' lines: the commentary, the subtitles (at the
    // top when asked: the mirrored place) and the commentary cleared.
    void ShowCommentary(const char* pszText, uint32_t uDisplayMs, bool bFlush, bool bQuick) override
    {
        if (HudMan* pHud = Hud())
            pHud->ShowCommentaryTimed(pszText, uDisplayMs, bFlush, bQuick);
    }
    void ShowSubtitle(const char* pszText, uint32_t uDisplayMs, bool bTop, bool bFlush, bool bQuick) override
    {
        if (HudMan* pHud = Hud())
            pHud->ShowSubtitle(pszText, uDisplayMs, bTop, bFlush, bQuick);
    }
    void ClearCommentary() override
    {
        if (HudMan* pHud = Hud())
            pHud->ClearCommentary();
    }
};

// The name-plate mode's two flags are the shown bits of the grub names and
// the grub arrow.
void SetNamePlateFlags(bool bFirst, bool bSecond)
{
    SetShownBit(kHudComponent_GrubName, bFirst);
    SetShownBit(kHudComponent_GrubArrow, bSecond);
}

class EditorHud : public ScriptEditorHooks
{
public:
    void SetInGamePaused(bool bPaused) override { InGameHelper::SetPaused(bPaused); }
    // A click's world point is the one under it on the camera's focus
    // plane, as the pointer's is.
    void HudToWorld(float fHudX, float fHudY, float* pfWorldX, float* pfWorldY) override
    {
        XVector2f v{fHudX, fHudY};
        ::HudToWorldTranslate(1, &v);
        *pfWorldX = v.x;
        *pfWorldY = v.y;
    }
};

// The pointer's world point is the one under it on the camera's focus
// plane.
class RawInputHud : public RawInputTranslatorHooks
{
public:
    void HudToWorldTranslate(uint32_t uCount, const float* pafHud, float* pafWorld) override
    {
        for (uint32_t i = 0; i < uCount; ++i)
        {
            XVector2f v{pafHud[2 * i], pafHud[2 * i + 1]};
            ::HudToWorldTranslate(1, &v);
            pafWorld[2 * i] = v.x;
            pafWorld[2 * i + 1] = v.y;
        }
    }
};

// A collected crate's message over its place: the key's text (or the key
// itself) with its tags replaced; a message without a key is its first
// value alone. The payloads' bot link passes the row on down to here.
class CrateText : public InteractionBotHooksChain
{
public:
    void ShowWorldText(const CrateMessage& rMessage, float x, float y) override
    {
        HudMan* pHud = Hud();
        if (!pHud)
            return Next().ShowWorldText(rMessage, x, y);
        const uint32_t uTags = rMessage.uTags < 2 ? rMessage.uTags : 2;
        Gui::Text text;
        if (rMessage.Key.empty())
            text = Gui::Text(uTags > 0 ? Gui::LookupText(rMessage.Values[0].c_str()) : "");
        else
        {
            text = Gui::Text(Gui::LookupText(rMessage.Key.c_str()));
            for (uint32_t i = 0; i < uTags; ++i)
                if (!rMessage.Tags[i].empty())
                    text.ReplaceTag(rMessage.Tags[i].c_str(), Gui::LookupText(rMessage.Values[i].c_str()));
        }
        pHud->ShowCrateContents({x, y}, text.Get());
    }
};

InGameGadgetHooks g_Gadget;
CrateText g_CrateText;
RawInputHud g_RawInput;
InGameShotWorldHooks g_ShotWorld;
InGameMovementHooks g_Movement;
InGameStrikeHooks g_Strike;
InGameRoundHooks g_Round;
InGamePlacerHooks g_Placer;
TurnHud g_TurnHud;
GrubControl g_GrubControl;
GrubNotices g_GrubNotices;
GrubDamage g_GrubDamage;
CameraHud g_Camera;
EditorHud g_Editor;

// Network time stops and restarts the match through in-game time.
class NetInGameClocks final : public NetClocks
{
public:
    NetClocks* m_pPrevious = nullptr;
    void PauseInGameTime() override { InGameTime::Pause(); }
    void ResumeInGameTime() override { InGameTime::Resume(); }
    void SetInGameTimeMode(uint32_t uMode) override { InGameTime::SetMode(uMode); }
};
NetInGameClocks g_NetClocks;

InGameNetWorld g_NetWorld;

ShotWorldHooks* g_pPreviousShotWorld = nullptr;
MovementHooks* g_pPreviousMovement = nullptr;
StrikeHooks* g_pPreviousStrike = nullptr;
bool g_bInstalled = false;

void MarkHudChanged()
{
    SetShownBit(kHudComponent_TeamHealth, true);
}

// A grub at an exit: its health and name labels fade away.
void NotifyGrubAtExit(uint32_t uSlot)
{
    HudMan* pHud = Hud();
    if (!pHud || HudIsSimulating())
        return;
    for (int32_t n : {int32_t(kHudComponent_GrubHealth), int32_t(kHudComponent_GrubName)})
        if (HudBase* pElement = pHud->GetElement(n))
            pElement->OnGrubAtExit(uSlot);
}

void RequestReload()
{
    if (HudMan* pHud = Hud())
        pHud->RequestSettingsReload();
}
} // namespace

// ---- the network game ----

uint8_t InGameNetWorld::GetMenuFlags()
{
    uint8_t uFlags = 0;
    if (InGameMenu::IsActive())
        uFlags |= kMenuFlag_Menu;
    if (PCTextChat* pChat = PCTextChat::GetInstance())
        if (pChat->GetDialog().IsOpen())
            uFlags |= kMenuFlag_Chat;
    return uFlags;
}

void InGameNetWorld::ApplyMenuFlags(uint8_t uFlags, bool bReceived)
{
    NetGameWorld::ApplyMenuFlags(uFlags, bReceived);
    if (!uFlags || !bReceived)
        return;
    if (HudMan* pHud = Hud())
        if (HudEquipPanel* pPanel = pHud->GetEquipPanel())
            pPanel->RequestClose();
}

// ---- gadgets ----

void InGameGadgetHooks::SetHudComponent(int32_t Component, bool bShow)
{
    SetShownBit(Component, bShow);
}

uint32_t InGameGadgetHooks::AddWorldText(float x, float y, const char* pszText, uint32_t uColour)
{
    HudMan* pHud = Hud();
    return pHud ? pHud->AddWorldText({x, y}, pszText, uColour) : GadgetHooksChain::AddWorldText(x, y, pszText, uColour);
}

void InGameGadgetHooks::UpdateWorldText(uint32_t uHandle, float x, float y, const char* pszText)
{
    if (HudMan* pHud = Hud())
        pHud->UpdateWorldText(pszText, {x, y}, uHandle);
    else
        GadgetHooksChain::UpdateWorldText(uHandle, x, y, pszText);
}

void InGameGadgetHooks::RemoveWorldText(uint32_t uHandle)
{
    if (HudMan* pHud = Hud())
        pHud->RemoveWorldText(uHandle);
    else
        GadgetHooksChain::RemoveWorldText(uHandle);
}

bool InGameGadgetHooks::HasFuseTimeElement()
{
    const HudMan* pHud = Hud();
    return pHud && pHud->GetFuseTime();
}

void InGameGadgetHooks::ShowFuseTime(uint32_t)
{
    if (HudMan* pHud = Hud())
        pHud->ShowFuseTime();
}

void InGameGadgetHooks::ShowPrompt(uint32_t Slot, bool bShow)
{
    HudPrompts::SetShown(Slot, bShow);
}

void InGameGadgetHooks::ShowEquippedItem(int32_t EquipID)
{
    if (HudMan* pHud = Hud())
        pHud->SetCurrentEquip(EquipID);
}

void InGameGadgetHooks::PlaceReticle(const float* pOrigin, const float* pDirection)
{
    if (HudMan* pHud = Hud())
        pHud->SetAimIndicator({pOrigin[0], pOrigin[1], pOrigin[2]}, {pDirection[0], pDirection[1], pDirection[2]});
}

void InGameGadgetHooks::ShowEquipNumbers(float x, float y, float fOffsetX, float fOffsetY, uint32_t uNumber)
{
    if (HudMan* pHud = Hud())
        pHud->ShowEquipNumbers({x, y}, {fOffsetX, fOffsetY}, uNumber);
}

void InGameGadgetHooks::ShowGrubSelect(int32_t GrubIdent, bool bSelectable)
{
    if (HudMan* pHud = Hud())
    {
        pHud->SetGrubSelectValue(GrubIdent);
        pHud->SetGrubSelectFlag(bSelectable);
    }
}

void InGameGadgetHooks::SetGrubSelectShown(bool bShown)
{
    SetShownBit(kHudComponent_GrubSelect, bShown);
}

void InGameGadgetHooks::SetMarkedGrub(int32_t GrubIdent)
{
    if (HudMan* pHud = Hud())
        pHud->SetGrubSelectValue(GrubIdent);
}

// ---- the shot world ----

void InGameShotWorldHooks::ShowCommentary(const char* pszText)
{
    if (HudMan* pHud = Hud())
        pHud->ShowCommentary(pszText, false, false);
}

void InGameShotWorldHooks::SetHudElementValue(int32_t Component, uint32_t Slot, float fValue)
{
    HudMan* pHud = Hud();
    if (!pHud)
        return;
    if (Component == kHudComponent_GeneralArrow && Slot < 2)
    {
        m_afArrow[Slot] = fValue;
        pHud->SetGeneralArrowPosition(m_afArrow[0], m_afArrow[1]);
    }
    else if (Component == kHudComponent_GadgetIcon && Slot == 0)
        pHud->SetGadgetIconNumber(fValue > 0.0f ? static_cast<uint32_t>(fValue) : 0u);
}

void InGameShotWorldHooks::SetHudElementVector(int32_t Component, float x, float y, float z)
{
    if (HudMan* pHud = Hud(); pHud && Component == kHudComponent_GeneralArrow)
        pHud->SetGeneralArrowRotation({x, y, z});
}

void InGameShotWorldHooks::PlaceModel(const char* pszName, float x, float y, bool bShow)
{
    if (!HudIsSimulating())
        m_Models.Place(pszName, x, y, bShow);
}

void InGameShotWorldHooks::PlayModelAnim(const char* pszName, const char* pszAnim)
{
    if (!HudIsSimulating())
        m_Models.Play(pszName, pszAnim);
}

float InGameShotWorldHooks::GetModelAnimLength(const char* pszName, const char* pszAnim)
{
    return m_Models.GetClipLength(pszName, pszAnim);
}

// ---- movement utilities and strikes ----

void InGameMovementHooks::PushEquipFilter(EquipFilter* pFilter)
{
    if (HudMan* pHud = Hud())
        pHud->PushEquipFilter(pFilter);
}

void InGameMovementHooks::RemoveEquipFilter(EquipFilter* pFilter)
{
    if (HudMan* pHud = Hud())
        pHud->RemoveEquipFilter(pFilter);
}

void InGameMovementHooks::OpenEquipPanel(bool bOpen)
{
    if (HudMan* pHud = Hud())
    {
        if (bOpen)
            pHud->OpenEquipPanel();
        else
            pHud->CloseEquipPanel();
    }
}

// The fuel over the grub is the number label's.
void InGameMovementHooks::ShowFuel(int32_t, uint32_t Fuel, float x, float y)
{
    if (HudMan* pHud = Hud())
    {
        pHud->SetComponentShown(kHudComponent_EquipNumbers, true, false);
        pHud->ShowEquipNumbers({x, y}, {0.0f, 0.0f}, Fuel);
    }
}

// The text of the id (or the id itself) with its tag (#TAG# or %TAG%)
// replaced.
void InGameMovementHooks::ShowCommentary(const char* pszTextId, const char* pszTag, const char* pszValue)
{
    HudMan* pHud = Hud();
    if (!pHud || !pszTextId)
        return;
    Gui::Text text(Gui::LookupText(pszTextId));
    if (pszTag && *pszTag)
        text.ReplaceTag(pszTag, pszValue ? pszValue : "");
    pHud->ShowCommentary(text.Get(), false, false);
}

bool InGameStrikeHooks::IsEquipPanelShown()
{
    const HudMan* pHud = Hud();
    return pHud && pHud->IsEquipPanelShown();
}

// The stick-up's line names both grubs. The wording is drawn with or
// without a HUD, so that every machine's logic stream moves alike.
void InGameStrikeHooks::ShowRobberyComment(int32_t RobberGrub, int32_t RobbedGrub)
{
    HudMatchReadings& rMatch = HudMatchReadings::Get();
    const XString Text =
        HudRandComment::GetRobberyText(rMatch.GetGrubName(RobberGrub).c_str(), rMatch.GetGrubName(RobbedGrub).c_str());
    if (HudMan* pHud = Hud())
        pHud->ShowCommentary(Text, false, false);
}

// ---- the round ----

void InGameRoundHooks::SetUpGuiInput() { LogicalGuiInput::BuildNodes(); }

void InGameRoundHooks::CreateTimeProxy()
{
    InGameTime::CreateHudProxy();
}

void InGameRoundHooks::RemoveTimeProxy()
{
    InGameTime::DestroyHudProxy();
}

void InGameRoundHooks::GiveWeaponPanel()
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    HudMan* pHud = Hud();
    if (pTeams && pHud)
        pTeams->SetEquipPanel(pHud->GetEquipStock());
}

void InGameRoundHooks::RefreshGrubTracker()
{
    if (HudMan* pHud = Hud())
        pHud->RefreshTracker();
}

void InGameRoundHooks::HideHud()
{
    if (HudMan* pHud = Hud())
        pHud->Disable();
}

int32_t InGameRoundHooks::GetPlacementState(TaskObject* p) { return GrubRoundLink::GetPlacementState(p); }
void InGameRoundHooks::StartPlacement(TaskObject* p) { GrubRoundLink::StartPlacement(p); }
void InGameRoundHooks::StartTeleportIn(TaskObject* p) { GrubRoundLink::StartTeleportIn(p); }
int32_t InGameRoundHooks::GetTeleportStep(TaskObject* p) { return GrubRoundLink::GetTeleportStep(p); }
void InGameRoundHooks::SetUpGrubStats(TaskObject* p) { GrubRoundLink::SetUpGrubStats(p); }
bool InGameRoundHooks::FindLiveGrub(uint32_t uTeam, float afPosition[3])
{
    return GrubRoundLink::FindLiveGrub(uTeam, afPosition);
}
void InGameRoundHooks::SpeakVictory(uint32_t uAlliance) { GrubRoundLink::SpeakVictory(uAlliance); }

void InGameRoundHooks::InitPauseMenu() { InGameHelper::InitInGameMenu(); }
void InGameRoundHooks::SetPauseMenuLock(int32_t nLock) { InGameHelper::SetInGameMenuLock(nLock); }
void InGameRoundHooks::AddPauseMenuLock(int32_t nDelta)
{
    for (int32_t i = 0; i < nDelta; ++i)
        InGameHelper::LockInGameMenu(false);
    for (int32_t i = 0; i > nDelta; --i)
        InGameHelper::LockInGameMenu(true);
}
void InGameRoundHooks::SetRestartAvailable(bool bAvailable) { InGameHelper::SetRestartAllowed(bAvailable); }
bool InGameRoundHooks::IsPauseMenuOpen() { return InGameMenu::IsActive(); }
// A cut scene takes the menu away at once.
void InGameRoundHooks::ClosePauseMenu() { InGameHelper::CloseInGameMenu(); }
void InGameRoundHooks::ClosePauseMenuDialogs() { InGameHelper::CloseInGameMenuAndDialogs(); }
void InGameRoundHooks::PauseMenuRoundEnd() { InGameHelper::OnInGameMenuClosed(); }

void InGamePlacerHooks::SetHudFlag(uint32_t uByte, uint32_t uBit, bool bSet)
{
    SetShownBit(int32_t(uByte * 8 + uBit), bSet);
}

namespace InGameLinks
{
void Install(bool bInstall)
{
    if (bInstall)
    {
        if (g_bInstalled)
            return;
        g_bInstalled = true;
        g_Gadget.m_pNext = SetGadgetHooks(&g_Gadget);
        g_pPreviousShotWorld = ShotWorld::SetHooks(&g_ShotWorld);
        g_pPreviousMovement = SetMovementHooks(&g_Movement);
        g_pPreviousStrike = SetStrikeHooks(&g_Strike);
        g_Round.Install(true);
        GrubPlacerHooks::Set(&g_Placer);
        g_TurnHud.m_pPrevious = SetTurnHudHooks(&g_TurnHud);
        g_GrubControl.m_pPrevious = GrubControlHooks::Set(&g_GrubControl);
        GrubMan::SetHooks(&g_GrubNotices);
        GrubDamageHooks::Set(&g_GrubDamage);
        g_Camera.Install(true);
        ScriptEditorMan::SetHooks(&g_Editor);
        ExitPointMan::GetHooks().MarkHudChanged = &MarkHudChanged;
        ExitPointMan::GetHooks().NotifyGrubAtExit = &NotifyGrubAtExit;
        OglGameRenderEventHandler::GetHooks().SetHudReload = &RequestReload;
        GameView::GetNamePlateHooks().SetNamePlateFlags = &SetNamePlateFlags;
        TaskManHooks::SetInGameTimePaused(&InGameTime::IsPausedForTaskMan);
        ScriptedMarks::SetPauseFn(&InGameHelper::SetPaused);
        ScriptedMarks::SetShotNoteFn(&LandOnScreen::WriteNotes);
        g_NetClocks.m_pPrevious = SetNetClocks(&g_NetClocks);
        NetGame::SetWorld(&g_NetWorld);
        RawInputTranslator::SetHooks(&g_RawInput);
        g_CrateText.m_pNext = &InteractionBots_GetHooks();
        InteractionBots_SetHooks(&g_CrateText);
        Replay::InstallStep(true);
        return;
    }
    if (!g_bInstalled)
        return;
    g_bInstalled = false;
    // The pause menu's screens are GUI items: they go while the GUI still
    // runs, also when a round ended before its menu was closed.
    InGameMenu::Shutdown();
    Replay::InstallStep(false);
    if (&InteractionBots_GetHooks() == &g_CrateText)
        InteractionBots_SetHooks(g_CrateText.m_pNext);
    NetGame::SetWorld(nullptr);
    RawInputTranslator::SetHooks(nullptr);
    if (&GetNetClocks() == &g_NetClocks)
        SetNetClocks(g_NetClocks.m_pPrevious);
    ScriptedMarks::SetPauseFn(nullptr);
    ScriptedMarks::SetShotNoteFn(nullptr);
    TaskManHooks::SetInGameTimePaused(nullptr);
    if (GameView::GetNamePlateHooks().SetNamePlateFlags == &SetNamePlateFlags)
        GameView::GetNamePlateHooks().SetNamePlateFlags = &NamePlateHooks::RecordFlags;
    if (OglGameRenderEventHandler::GetHooks().SetHudReload == &RequestReload)
        OglGameRenderEventHandler::GetHooks().SetHudReload = nullptr;
    if (ExitPointMan::GetHooks().NotifyGrubAtExit == &NotifyGrubAtExit)
        ExitPointMan::GetHooks().NotifyGrubAtExit = ExitPointHooks().NotifyGrubAtExit;
    if (ExitPointMan::GetHooks().MarkHudChanged == &MarkHudChanged)
        ExitPointMan::GetHooks().MarkHudChanged = ExitPointHooks().MarkHudChanged;
    if (ScriptEditorMan::GetHooks() == &g_Editor)
        ScriptEditorMan::SetHooks(nullptr);
    g_Camera.Install(false);
    if (&GrubDamageHooks::Get() == &g_GrubDamage)
        GrubDamageHooks::Set(nullptr);
    GrubMan::SetHooks(nullptr);
    if (&GrubControlHooks::Get() == &g_GrubControl)
        GrubControlHooks::Set(g_GrubControl.m_pPrevious);
    if (&GetTurnHudHooks() == &g_TurnHud)
        SetTurnHudHooks(g_TurnHud.m_pPrevious);
    if (&GrubPlacerHooks::Get() == &g_Placer)
        GrubPlacerHooks::Set(nullptr);
    g_Round.Install(false);
    if (&GetStrikeHooks() == &g_Strike)
        SetStrikeHooks(g_pPreviousStrike);
    if (&GetMovementHooks() == &g_Movement)
        SetMovementHooks(g_pPreviousMovement);
    if (&ShotWorld::Get() == &g_ShotWorld)
        ShotWorld::SetHooks(g_pPreviousShotWorld);
    g_ShotWorld.ClearModels();
    if (&GetGadgetHooks() == &g_Gadget)
        SetGadgetHooks(g_Gadget.m_pNext);
}

void UpdateModels(float fSeconds)
{
    g_ShotWorld.UpdateModels(fSeconds);
}

void ClearModels()
{
    g_ShotWorld.ClearModels();
}
} // namespace InGameLinks
