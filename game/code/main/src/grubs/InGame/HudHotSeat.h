// The hand-over card between turns: the GUI screen "ScreenHotseat" with the
// name of the team whose turn comes (in its colour), its player's name or
// the computer's badge, its current grub in an idle mood, a countdown of the
// hot-seat time whose number box plays through the alliance's clip over the
// last seconds, and the sudden-death notice. The screen is built on the
// first frame the element is shown and killed when it is hidden; nothing is
// built or refreshed while the pause menu, the chat box or a platform
// dialog is up. What it reads of the match goes through HotSeatSource
// (tests replace it).
#pragma once

#include <cstdint>
#include <string>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Hud/HudBase.h"

class HotSeatSource
{
public:
    virtual ~HotSeatSource() = default;
    virtual int32_t GetCurrentTeam();
    virtual int32_t GetCurrentGrub();
    virtual std::string GetTeamName(uint32_t uTeam);
    // The team's colour as the HUD's text draws it (0xAARRGGBB).
    virtual uint32_t GetTeamColour(uint32_t uTeam);
    virtual bool IsTeamCpu(uint32_t uTeam);
    // The name of the local player playing the team ("" when none).
    virtual std::string GetPlayerName(uint32_t uTeam);
    // The alliance of the team (0 to 3; -1 none).
    virtual int32_t GetAlliance(uint32_t uTeam);
    // The team that played the turn before (-1: none known).
    virtual int32_t GetPreviousTeam();
    virtual int32_t GetGrubHealth(int32_t nGrub);
    // The hot-seat time left, in milliseconds.
    virtual uint32_t GetTimeLeftMs();
    // The game clock (the simulation clock while the computer simulates).
    virtual uint32_t GetTime();
    // The pause menu, the chat box or a platform dialog is up.
    virtual bool IsBlocked();
    virtual void StartCountdownSound();
    virtual void StopCountdownSound();

    // Null restores the default; not owned.
    static void Set(HotSeatSource* pSource);
    static HotSeatSource& Get();
};

class HudHotSeat : public HudBase
{
public:
    static constexpr const char* kScreen = "ScreenHotseat";
    static constexpr const char* kCountdownSound = "Fendle/Weapons/HotSeatCountdown";
    // The number box's clips by alliance.
    static constexpr const char* kAllianceClips[4] = {"goRed", "goBlue", "goYellow", "goGreen"};

    ~HudHotSeat() override;

    void Unload() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;
    void Update(float fSeconds) override;

    void SetSuddenDeath(bool bSuddenDeath) { m_bSuddenDeath = bSuddenDeath ? 1 : 0; }
    bool IsSuddenDeath() const { return m_bSuddenDeath != 0; }

    // The countdown's number: the seconds left rounded up past a whole
    // second (2500 ms shows 3, 0 ms shows 1).
    static int32_t TimerValue(uint32_t uMsLeft);
    // The number box's pose in its clip of fLength seconds with fSecondsLeft
    // left: it plays through the clip over the last fLength seconds.
    static float BoxPoseTime(float fLength, float fSecondsLeft);
    // The grub's mood: hurt (3) at health 25 or less, cross (2) after
    // another alliance's team, else content (1).
    static int32_t Mood(int32_t nHealth, int32_t nAlliance, int32_t nPreviousAlliance);

    const Gui::GridItem& GetScreen() const { return m_Screen; }
    int32_t GetClipIndex() const { return m_nClip; }

private:
    void Build();
    void RefreshScreen();
    void KillScreen();

    Gui::GridItem m_Screen;
    uint8_t m_bSuddenDeath = 0;
    uint8_t m_bSoundPlaying = 0;
    uint32_t m_uStartTime = 0;
    uint32_t m_uLastUpdate = 0;
    int32_t m_nClip = -1;
};
