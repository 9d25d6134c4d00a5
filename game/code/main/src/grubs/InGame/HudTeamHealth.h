// The team health panel: one row per team with its name and one bar per
// grub whose length follows the grub's health, in team colours, sorted by
// total health, highest first. After damage the bars shrink at once and
// the bars after them drop and bounce into their new places; a gain grows
// them; rows swap places by sliding past each other, and a team with
// nothing left slides its row out. A hide asked while a player talks waits
// until the talking stops.
//
// One state of a small machine runs each frame and picks the next (entry
// check, closing up, health check, drop, bounce, gain, sort, moving rows,
// settling and waiting); its inputs come through a source the tests
// replace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

// What the panel reads of the round: its teams and grubs (round order:
// every team's grubs after the team before), their health (0 for a grub
// out of play), names, colours, who talks and the clock.
class TeamHealthSource
{
public:
    virtual ~TeamHealthSource() = default;
    virtual uint32_t GetTeamCount();
    virtual uint32_t GetGrubCount();
    virtual int32_t GetGrubTeam(uint32_t uGrub);
    virtual int32_t GetGrubHealth(uint32_t uGrub);
    virtual std::string GetTeamName(uint32_t uTeam);
    virtual uint32_t GetTeamColourIndex(uint32_t uTeam);
    // Whether a player of the team's row talks over voice chat (the chat
    // icon) or was heard lately (the speech icon).
    virtual bool IsTalking(uint32_t uTeam, bool* pbSpeaking);
    virtual uint32_t GetTime();

    // Null restores the default; not owned.
    static void Set(TeamHealthSource* pSource);
    static TeamHealthSource& Get();
};

class HudTeamHealth : public HudBase
{
public:
    static constexpr uint32_t kRows = 4;
    static constexpr uint32_t kBars = 16;
    static constexpr float kNameWidthLimit = 100.0f;

    enum eState : uint8_t
    {
        kState_EntryCheck,
        kState_ClosingUp,
        kState_CheckHealth,
        kState_DropSetUp,
        kState_Drop,
        kState_Bounce,
        kState_GainCheck,
        kState_Gain,
        kState_Sort,
        kState_MoveRows,
        kState_Settle,
        kState_Wait,
    };

    ~HudTeamHealth() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void PostLoad() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;

    // A bar's drawn length for a value at a scale and bar width: none at
    // scale 0, else at least 1.5 for a value above 0.
    static float BarLength(float fValue, float fScale, float fBarWidth);
    // The bounce's offset on a frame: out by m at half of B, back at B.
    static float BounceAt(float m, float B, float fFrame);

    eState GetState() const { return m_eState; }
    int32_t GetRowTeam(uint32_t uRow) const { return m_aOrder[uRow]; }
    uint32_t GetRowCount() const { return m_nRows; }
    float GetDrawn(uint32_t uBar) const { return m_aBar[uBar].fDrawn; }
    float GetSlot(uint32_t uBar) const { return m_aBar[uBar].fSlot; }
    float GetScale() const { return m_fScale; }
    bool IsRowIn(uint32_t uTeam) const { return m_aRowSlide[uTeam].uCurrent != 0; }
    bool IsPanelShown() const { return m_bPanelShown; }
    bool IsPanelAtShownEnd() const { return m_uPanelCurrent == 0; }
    const std::string& GetShownName(uint32_t uTeam) const { return m_astrName[uTeam]; }

private:
    struct Slide
    {
        uint8_t uFrames = 30, uTarget = 0, uCurrent = 0;
        void Step()
        {
            uCurrent = uCurrent < uTarget ? uint8_t(uCurrent + 1) : uCurrent > uTarget ? uint8_t(uCurrent - 1) : uCurrent;
        }
    };
    struct Bar
    {
        float fDrawn = 0.0f, fTarget = 0.0f, fSlot = 0.0f, fTargetSlot = 0.0f;
        float a = 0.0f, b = 0.0f, c = 0.0f;
    };

    uint32_t TeamTotal(uint32_t uTeam);
    uint32_t LargestTotal();
    int32_t BarTeam(uint32_t uBar);
    float SlotOffset(uint32_t uRow) const;
    float PanelY() const;
    float RowFraction(uint32_t uTeam) const;
    float BarX0() const;
    // The slots of every row laid out from the drawn or the target values.
    void LayOut(bool bTargets, bool bIntoTargetSlots);
    void LayOutNames();
    void RecomputePositions();
    bool CompareHealth();
    void StepState();
    void Draw();
    void SetAllVisible(bool bVisible);

    // Panel slide: 0 is the shown end, the frame count the hidden end.
    uint8_t m_uPanelFrames = 15, m_uPanelTarget = 15, m_uPanelCurrent = 15;
    Slide m_aRowSlide[kRows];
    float m_fRowDistance = 0.0f;

    std::unique_ptr<HudTextView> m_apName[kRows];
    std::unique_ptr<HudMeshView> m_apBacking[kRows];
    std::unique_ptr<HudMeshView> m_apChat[kRows];
    std::unique_ptr<HudMeshView> m_apSpeech[kRows];
    std::unique_ptr<HudMeshView> m_apBar[kBars];
    int32_t m_anBarTint[kBars][4] = {};
    std::string m_astrName[kRows];
    float m_fNameWidth = 0.0f;

    XVector2f m_vShow = {240.0f, 45.0f}, m_vHide = {240.0f, -60.0f};
    XVector2f m_vPanelSize = {120.0f, 3.0f};
    XVector2f m_vBarPos = {0.0f, 0.0f}, m_vBarSize = {60.0f, 6.0f};
    XVector2f m_vNamePos = {-4.0f, 0.0f}, m_vNameSize = {8.0f, 8.0f};
    float m_fGain = 1.0f;
    int32_t m_nDropFrames = 10, m_nBounceFrames = 10;
    float m_fBounceFraction = 0.2f, m_fBounceOffset = 4.0f;

    uint32_t m_nRows = 0;
    uint32_t m_nTeams = 0;
    int32_t m_aOrder[kRows] = {0, 1, 2, 3};
    uint32_t m_auKey[kRows] = {};
    float m_afRowY[kRows] = {};
    Bar m_aBar[kBars];
    int32_t m_nCounter = 0;
    float m_fScale = 0.0f;

    bool m_bPanelShown = false;
    bool m_bHealthChanged = false;
    bool m_bTalking = false;
    bool m_bHideWhenChatEnds = false;
    bool m_bBarsShown = false;
    eState m_eState = kState_EntryCheck;
    uint32_t m_uDeadline = 0;
};
