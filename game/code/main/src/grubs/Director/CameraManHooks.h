// What the camera manager and the switcher use of the game around them. The
// services below them in the link order are reached directly by the
// defaults (the replay manager's markers, the application's time scale, the
// engine audio manager's listener, the script system, the user manager and
// the input system); the parts of the game above them plug in here: the
// grub manager (the current grub's position), the HUD (its camera-lock flag,
// and the commentary and subtitle lines of the director's scenes) and the
// round (its starting zoom). Until they do the defaults answer: no current
// grub, no HUD, the Mid zoom.
#pragma once

#include <cstdint>

class IXListener;
struct ReplayMarker;

class CameraManHooks
{
public:
    virtual ~CameraManHooks() = default;

    // The current grub's position; false when there is no current grub.
    virtual bool GetCurrentGrubPosition(float* /*pfX*/, float* /*pfY*/) { return false; }
    // The HUD's camera-lock flag (nothing without a HUD).
    virtual void SetHudCameraLock(bool /*bLocked*/) {}
    // The HUD's commentary line (a text key shown for a time in ms; flush
    // drops the lines queued before it, quick display skips the reveal),
    // its subtitle line (at the top or the bottom) and the clearing of the
    // commentary (nothing without a HUD).
    virtual void ShowCommentary(const char* /*pszText*/, uint32_t /*uDisplayMs*/, bool /*bFlush*/, bool /*bQuick*/) {}
    virtual void ShowSubtitle(const char* /*pszText*/, uint32_t /*uDisplayMs*/, bool /*bTop*/, bool /*bFlush*/,
                              bool /*bQuick*/)
    {
    }
    virtual void ClearCommentary() {}
    // The current round's starting zoom type (0..2).
    virtual uint32_t GetRoundStartZoom() { return 1; }

    // Whether the computer player is simulating a shot.
    virtual bool IsSimulating();
    // Whether the replay manager plays a replay back.
    virtual bool IsReplayPlaying();
    // The replay marker of the kind with the index among those of its kind
    // during playback, or null.
    virtual const ReplayMarker* FindReplayMarker(uint32_t uKind, uint32_t uIndex);
    // The application's clock rate.
    virtual void SetTimeScale(float fScale);
    // The engine audio manager's 3-D listener, or null.
    virtual IXListener* GetListener();
    // A script event ("OnZoomIn", "OnZoomOut").
    virtual void RaiseScriptEvent(const char* pszName);
    // All game input channels of every local player blocked or unblocked.
    virtual void BlockGameChannels(bool bBlock);
    // The logical input channel's index, or -1.
    virtual int32_t FindChannel(const char* pszName);
};

// Installs the hooks (null: the defaults); returns the previous ones.
CameraManHooks* SetCameraManHooks(CameraManHooks* pHooks);
CameraManHooks& GetCameraManHooks();
