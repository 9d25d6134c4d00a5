// The HUD manager: the one entry into the match's HUD. It makes the 24
// elements in a fixed order, reads their settings from the HUD data file,
// decides every frame which components are on screen (the shown mask, the
// enabled flag and the cut-scene bars), drives the elements' logical and
// per-frame updates, keeps its masks in snapshots, and is what turn and
// round logic, grubs, gadgets, payloads, the director, the in-game menu and
// scripts call to put things on the HUD. Every entry does nothing for an
// element that does not exist, and returns at once while the computer
// player simulates a shot, so simulated shots leave the HUD untouched.
//
// Created by class name as a child of the round logic; one instance. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudComponent.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/framework/TaskObject.h"
#include "xmath/XVector2.h"
#include "xmath/XVector3.h"

class EquipFilter;
class HudDamageNumbers;
class HudGrubHealth;
class HudGrubSelect;
class HudTrackerArrows;
class HudEquipPanel;
class HudEquipNumbers;
class HudGadgetIcon;
class HudFuseTime;
class HudGeneralArrow;
class HudGrubName;
class HudPowerBar;
class HudReticle;
class HudWorldTextItems;
class HudHotSeat;
class HudCommentary;
class HudCrateCollect;
class HudSpeechBubbles;
class HudSubtitle;
struct EquipPanelList;

class HudMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(HudMan, XEntityClass)

public:
    static constexpr const char* kDataFile = "scripts:/Scripts/HUD.txt";
    // Shown mask, suspended mask, enabled, then the task object's byte.
    static constexpr uint32_t kOwnDataSize = 9;

    // Makes the element of a component (null: none), given the manager's
    // grub screen data. The defaults make this library's elements; tests
    // install makers of their own.
    typedef HudBase* (*ElementMaker)(int32_t nComponent, HudGrubScreenData* pTracker);
    // Returns the previous maker (null restores the default).
    static ElementMaker SetElementMaker(ElementMaker pfnMaker);

    HudMan();
    ~HudMan() override;
    static HudMan* GetInstance() { return c_pTheInstance; }

    // Task object.
    int32_t Reserved() override { return 3; }
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    // Component visibility.
    void SetComponentShown(int32_t nComponent, bool bShown, bool bImmediately);
    bool IsComponentShown(int32_t nComponent) const;
    void HideAllComponents();
    void RestoreAllComponents();
    void SetEnabled(bool bEnabled);
    bool IsEnabled() const { return m_Enabled != 0; }
    void Disable() { SetEnabled(false); }
    uint32_t GetShownMask() const { return m_Shown; }
    uint32_t GetSuspendedMask() const { return m_Suspended; }
    void SetTurnFlagA(bool bValue);
    void SetTurnFlagB(bool bValue);
    void NotifyGrub(int32_t nComponent, bool bOn, uint32_t uGrub);
    void RequestSettingsReload() { m_Reload = 1; }

    // Messages and texts: the commentary and the subtitles queue their
    // lines (a display time of 0 takes the element's default); a speech
    // bubble answers its id, or -1 when five are up.
    void ShowCommentary(const char* pszText, bool bClearFirst, bool bClearAtOnce);
    void ShowCommentaryTimed(const char* pszText, uint32_t uMs, bool bClearFirst, bool bClearAtOnce);
    void ClearCommentary();
    void ShowSubtitle(const char* pszText, uint32_t uMs, bool bAlternate, bool bClearFirst, bool bClearAtOnce);
    void ClearSubtitles();
    int32_t ShowSpeechBubble(const char* pszTextId, float x, float y, uint32_t uFlags, uint32_t uPreferred,
                             float fMaxWidth);
    void HideSpeechBubble(uint32_t uId);
    // The weapon panel's prompt of the item as commentary (cleared first).
    void ShowEquipCommentary(int32_t EquipID);

    // Aiming and weapons.
    void SetAimIndicator(const XVector3f& vOrigin, const XVector3f& vDirection);
    // The scale along the aim for a landscape camera at the distance: 0 at
    // -250, 4.8 at 900.
    static float AimScale(float fCameraDistance);
    void SetCurrentEquip(int32_t EquipID);
    void SetGadgetIconNumber(uint32_t uNumber);
    void CloseEquipPanel();
    bool IsEquipPanelShown() const { return IsComponentShown(kHudComponent_EquipPanel); }
    void EnableEquipShop();
    void SetEquipPanelFilter(EquipFilter* pFilter);
    void PushEquipFilter(EquipFilter* pFilter);
    void RemoveEquipFilter(EquipFilter* pFilter);
    EquipPanelList* GetEquipStock();
    void ShowEquipNumbers(const XVector2f& vWorld, const XVector2f& vOffset, uint32_t uNumber);
    void SetGeneralArrowPosition(float x, float y);
    // Degrees.
    void SetGeneralArrowAngle(float fDegrees);
    void SetGeneralArrowRotation(const XVector3f& vRadians);
    // The weapon panel's row key: the row's next selectable item picked
    // (its prompt shown as commentary); false when the row has none.
    bool SelectEquipRow(uint32_t uRow);
    // Opens the weapon panel (its component shown).
    void OpenEquipPanel();

    // World text (the 20 labels at world points).
    uint32_t AddWorldText(const XVector2f& vWorld, const char* pszText, uint32_t uColour);
    void RemoveWorldText(uint32_t uHandle);
    void UpdateWorldText(const char* pszText, const XVector2f& vWorld, uint32_t uHandle);
    void ForwardWorldText(uint32_t uHandle, const XVector2f& vWorld);

    // Damage over the grubs: the floating numbers (negative: health
    // gained; the tag kept with the number), the grubs' damage texts, the
    // selection arrow's grub (-1: none) and whether it is placed.
    void AddDamageNumber(int32_t nAmount, const XVector2f& vWorld, uint32_t uTag);
    void ClearDamageNumbers();
    void ShowGrubDamage(uint32_t uGrub, int32_t nValue, uint32_t uWord);
    void SetGrubSelectValue(int32_t nGrub);
    void SetGrubSelectFlag(bool bPlacing);
    HudDamageNumbers* GetDamageNumbers() const;
    HudGrubHealth* GetGrubHealth() const;
    HudGrubSelect* GetGrubSelect() const;
    HudTrackerArrows* GetTrackerArrows() const;
    // The replay's save prompt withdrawn until the prompts show again.
    void HideReplaySavePrompt();
    // The hot-seat card: shown with or without the sudden-death notice,
    // hidden (its screen goes at the next frame).
    void ShowHotSeat(bool bSuddenDeath);
    void HideHotSeat();
    void SetHotSeatSuddenDeath(bool bSuddenDeath);
    HudHotSeat* GetHotSeat() const;
    HudCommentary* GetCommentary() const;
    HudSubtitle* GetSubtitles() const;
    // A label of the text over the world point where a crate was collected.
    void ShowCrateContents(const XVector2f& vWorld, const char* pszText);
    HudCrateCollect* GetCrateCollect() const;
    HudSpeechBubbles* GetSpeechBubbles() const;
    // Every speech bubble freed at once (and taken off the screen).
    void ResetSpeechBubbles();

    // The grub screen data.
    const HudGrubScreenData& GetTracker() const { return m_Tracker; }
    XVector2f GetTrackedGrubPosition(uint32_t uGrub) const;
    XVector2f GetTrackerScale() const { return m_Tracker.m_UnitSize; }
    // Refreshes the tracker's grub count from the grub tracker.
    void RefreshTracker();

    HudBase* GetElement(int32_t nComponent) const;
    HudEquipPanel* GetEquipPanel() const;
    HudPowerBar* GetPowerBar() const;
    HudReticle* GetReticle() const;
    HudGadgetIcon* GetGadgetIcon() const;
    HudEquipNumbers* GetEquipNumbers() const;
    HudGeneralArrow* GetGeneralArrow() const;
    HudWorldTextItems* GetWorldText() const;

    // Grub names, the arrow and the fuse box.
    HudGrubName* GetGrubNames() const;
    HudFuseTime* GetFuseTime() const;
    // The grub's labels shown or put away; shown with a time, its name
    // pulses that long (milliseconds).
    void ShowGrubName(uint32_t uGrub, bool bShow, uint32_t uMs);
    // The player's next label display behaviour.
    void CycleGrubNameDisplay();
    // The fuse box pops up with the fuse time the UI settings hold.
    void ShowFuseTime();

protected:
    // The landscape camera's distance; false without one.
    virtual bool GetAimCameraDistance(float* pfDistance);

private:
    static HudMan* c_pTheInstance;

    // Reads the HUD data file into the elements (only those given, or all);
    // a missing file leaves every element at its defaults, reported once.
    void LoadSettings(const int32_t* pComponents, uint32_t uCount);
    void UpdateTracker();

    uint32_t m_Shown = 0;
    uint32_t m_Suspended = 0;
    uint8_t m_Enabled = 0;
    uint8_t m_Reload = 0;
    HudGrubScreenData m_Tracker;
    std::unique_ptr<HudBase> m_apElements[kHudComponent_Max];
    uint32_t m_LastFrameClock = 0;
    bool m_bReportedMissingFile = false;
    bool m_bFrameSeen = false;
};

// The elements of the match's players, teams and messages (damage, health,
// selection, tracking, ...) by component; null for the others.
HudBase* MakeMatchElement(int32_t nComponent, HudGrubScreenData* pTracker);

// True while the computer player simulates a shot (every HUD entry then
// returns at once).
bool HudIsSimulating();
