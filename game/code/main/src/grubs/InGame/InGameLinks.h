// The HUD's answers to the seams the libraries below it left for it: the
// gadgets' HUD rows (component bits, prompt slots, the equipped item, the
// reticle), the shot world's element values, the movement utilities'
// filter, panel and fuel rows, the strikes' panel query, the turn logic's
// HUD rows, the round logic's time proxy, weapon panel, tracker and HUD
// rows, the grubs' panel keys and notices, the HUD flag bits of grub
// damage, the placer, the exit points and the camera, the render reset's
// settings reload, the script editor's pause, the task manager's paused
// clock and network time's in-game time.
//
// Each hooks class keeps every other row of its base; a library above that
// answers more rows of the same seam derives from the class here and
// installs its own object in its place. The gadget and round rows are links
// of their chains: the payloads answer other rows of the same seams, and
// whichever unit starts last passes the rest on. Installed while the
// in-game unit runs. Main thread only.
#pragma once

#include "grubs/Gadgets/GadgetHooksChain.h"
#include "grubs/Gadgets/GrubPlacerTargetLink.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/Online/NetGameWorld.h"
#include "grubs/World/NamedModels.h"

class InGameGadgetHooks : public GadgetHooksChain
{
public:
    void SetHudComponent(int32_t Component, bool bShow) override;
    uint32_t AddWorldText(float x, float y, const char* pszText, uint32_t uColour) override;
    void UpdateWorldText(uint32_t uHandle, float x, float y, const char* pszText) override;
    void RemoveWorldText(uint32_t uHandle) override;
    void ShowPrompt(uint32_t Slot, bool bShow) override;
    bool HasFuseTimeElement() override;
    void ShowFuseTime(uint32_t FuseTime) override;
    void ShowEquippedItem(int32_t EquipID) override;
    void PlaceReticle(const float* pOrigin, const float* pDirection) override;
    void ShowEquipNumbers(float x, float y, float fOffsetX, float fOffsetY, uint32_t uNumber) override;
    void ShowGrubSelect(int32_t GrubIdent, bool bSelectable) override;
    void SetGrubSelectShown(bool bShown) override;
    void SetMarkedGrub(int32_t GrubIdent) override;
};

class InGameShotWorldHooks : public ShotWorldHooks
{
public:
    void ShowCommentary(const char* pszText) override;
    void SetHudElementValue(int32_t Component, uint32_t Slot, float fValue) override;
    void SetHudElementVector(int32_t Component, float x, float y, float z) override;
    // The explosion tool's cursor and the plug-hole toss's plug: meshes of
    // their own, outside the simulated state. The computer player's trial
    // shots leave them where the real play put them, but read the same
    // clip lengths.
    void PlaceModel(const char* pszName, float x, float y, bool bShow) override;
    void PlayModelAnim(const char* pszName, const char* pszAnim) override;
    float GetModelAnimLength(const char* pszName, const char* pszAnim) override;

    // Advances the models' clips by the frame's time (the HUD's frame).
    void UpdateModels(float fSeconds) { m_Models.Update(fSeconds); }
    // Drops the models while the renderer still runs.
    void ClearModels() { m_Models.Clear(); }

private:
    // The general arrow's offset as its two values arrive.
    float m_afArrow[2] = {0.0f, 0.0f};
    NamedModels m_Models;
};

class InGameMovementHooks : public MovementHooks
{
public:
    void PushEquipFilter(EquipFilter* pFilter) override;
    void RemoveEquipFilter(EquipFilter* pFilter) override;
    void OpenEquipPanel(bool bOpen) override;
    void ShowFuel(int32_t GrubIdent, uint32_t Fuel, float x, float y) override;
    void ShowCommentary(const char* pszTextId, const char* pszTag, const char* pszValue) override;
};

class InGameStrikeHooks : public StrikeHooks
{
public:
    bool IsEquipPanelShown() override;
    void ShowRobberyComment(int32_t RobberGrub, int32_t RobbedGrub) override;
};

class InGameRoundHooks : public RoundLogicHooksChain
{
public:
    void CreateTimeProxy() override;
    void RemoveTimeProxy() override;
    // The round's chain of GUI input nodes.
    void SetUpGuiInput() override;
    void GiveWeaponPanel() override;
    void RefreshGrubTracker() override;
    void HideHud() override;
    // The grubs' rows, as the grubs' own link answers them.
    int32_t GetPlacementState(TaskObject* pPlacer) override;
    void StartPlacement(TaskObject* pPlacer) override;
    void StartTeleportIn(TaskObject* pPlacer) override;
    int32_t GetTeleportStep(TaskObject* pPlacer) override;
    void SetUpGrubStats(TaskObject* pStats) override;
    bool FindLiveGrub(uint32_t uTeam, float afPosition[3]) override;
    void SpeakVictory(uint32_t uAlliance) override;
    // The pause menu's rows.
    void InitPauseMenu() override;
    void SetPauseMenuLock(int32_t nLock) override;
    void AddPauseMenuLock(int32_t nDelta) override;
    void SetRestartAvailable(bool bAvailable) override;
    bool IsPauseMenuOpen() override;
    void ClosePauseMenu() override;
    void ClosePauseMenuDialogs() override;
    void PauseMenuRoundEnd() override;
};

class InGamePlacerHooks : public GrubPlacerTargetHooks
{
public:
    void SetHudFlag(uint32_t uByte, uint32_t uBit, bool bSet) override;
};

// The network game's rows the HUD answers. The flags the lead sends with
// each step's input: its pause menu is open (bit 0), its text chat window is
// shown (bit 1); while either is, no machine takes the turn's GUI input,
// and a rival's flags close this machine's equipment panel too (its picks
// would go out while the rival's player cannot play).
class InGameNetWorld : public NetGameWorld
{
public:
    static constexpr uint8_t kMenuFlag_Menu = 1;
    static constexpr uint8_t kMenuFlag_Chat = 2;
    uint8_t GetMenuFlags() override;
    void ApplyMenuFlags(uint8_t uFlags, bool bReceived) override;
};

namespace InGameLinks
{
// Installs every row (false: the previous hooks again, where ours are in;
// the shot world's models go).
void Install(bool bInstall);
// Advances the shot world's models by the frame's time.
void UpdateModels(float fSeconds);
// Drops the shot world's models: the round's HUD goes, and the round's
// bundles with it.
void ClearModels();
} // namespace InGameLinks
