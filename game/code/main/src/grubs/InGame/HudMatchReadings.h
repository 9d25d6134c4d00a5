// What the clock, wind, name, arrow and fuse elements read of the match
// beyond the turn's grub and team: the turn's clock and wind, the round's
// clock and race times, the round's kind and type, each grub's name,
// health, class and settling, the camera's distance and the fuse the
// player set. The defaults ask the round's statistics, the match
// match spec, the grub tracker, the UI settings and the landscape
// camera (0, false or empty without them); tests install their own. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>

class HudMatchReadings
{
public:
    virtual ~HudMatchReadings() = default;

    // The turn statistics' time left (milliseconds) and wind.
    virtual uint32_t GetTurnTimeLeftMs();
    virtual float GetWind();
    // The round statistics' time left (milliseconds) and a team's race time
    // (milliseconds, 0 until some was added).
    virtual uint32_t GetRoundTimeLeftMs();
    virtual float GetRaceTimeMs(int32_t nTeam);
    // The current round's kind and game type (2: racing).
    virtual uint32_t GetRoundKind();
    virtual uint32_t GetRoundType();
    // The grub of the round index: its display name, health, in-play flag,
    // team and whether its avatar has settled.
    virtual std::string GetGrubName(int32_t nGrub);
    virtual int32_t GetGrubHealth(int32_t nGrub);
    virtual bool IsGrubInPlay(int32_t nGrub);
    virtual int32_t GetGrubTeam(int32_t nGrub);
    virtual bool IsGrubSettled(int32_t nGrub);
    // The grub's class as its index among the grub-class groups plus one; 0
    // when the class is not among them.
    virtual uint32_t GetGrubClassNumber(int32_t nGrub);
    // A team's colour number (the shader's team colour value).
    virtual uint32_t GetTeamColourNum(int32_t nTeam);
    // The landscape camera's distance (0 without one).
    virtual float GetCameraDistance();
    // The UI settings' fuse time (milliseconds) and the side the fuse box
    // takes (0 right, 1 left, 2 none).
    virtual int32_t GetFuseTimeMs();
    virtual int32_t GetFuseSide();
    virtual void PlaySound(const char* pszEvent);
    // The grub-label height the arrow stands on.
    virtual void SetNameLabelHeight(float fHeight);
    virtual float GetNameLabelHeight();

    // Null restores the defaults; not owned. Returns the previous (null for
    // the defaults).
    static HudMatchReadings* Set(HudMatchReadings* pReadings);
    static HudMatchReadings& Get();
};
