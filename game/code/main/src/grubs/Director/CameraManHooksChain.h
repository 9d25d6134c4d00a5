// A link in a chain of camera manager hooks: every operation goes on to the
// hooks installed before it (or to the defaults), so each subsystem that
// answers some rows (the grubs the current grub's position, the match the
// round's starting zoom, the HUD its lock and lines) derives from this,
// overrides only its rows and leaves the rest to whoever installed theirs
// earlier, whatever order they start in. Main thread only.
#pragma once

#include "grubs/Director/CameraManHooks.h"

class CameraManHooksChain : public CameraManHooks
{
public:
    // The hooks installed before this one (null: the defaults).
    CameraManHooks* m_pNext = nullptr;
    CameraManHooks& Next() { return m_pNext ? *m_pNext : m_Default; }

    // Installs this link on top (once) and takes it out again when it is on
    // top; a link with others above it stays until they leave.
    void Install(bool bInstall)
    {
        if (bInstall)
        {
            if (&GetCameraManHooks() != this)
                m_pNext = SetCameraManHooks(this);
        }
        else if (&GetCameraManHooks() == this)
            SetCameraManHooks(m_pNext);
    }

    bool GetCurrentGrubPosition(float* pfX, float* pfY) override { return Next().GetCurrentGrubPosition(pfX, pfY); }
    void SetHudCameraLock(bool bLocked) override { Next().SetHudCameraLock(bLocked); }
    void ShowCommentary(const char* pszText, uint32_t uDisplayMs, bool bFlush, bool bQuick) override
    {
        Next().ShowCommentary(pszText, uDisplayMs, bFlush, bQuick);
    }
    void ShowSubtitle(const char* pszText, uint32_t uDisplayMs, bool bTop, bool bFlush, bool bQuick) override
    {
        Next().ShowSubtitle(pszText, uDisplayMs, bTop, bFlush, bQuick);
    }
    void ClearCommentary() override { Next().ClearCommentary(); }
    uint32_t GetRoundStartZoom() override { return Next().GetRoundStartZoom(); }
    bool IsSimulating() override { return Next().IsSimulating(); }
    bool IsReplayPlaying() override { return Next().IsReplayPlaying(); }
    const ReplayMarker* FindReplayMarker(uint32_t uKind, uint32_t uIndex) override
    {
        return Next().FindReplayMarker(uKind, uIndex);
    }
    void SetTimeScale(float fScale) override { Next().SetTimeScale(fScale); }
    IXListener* GetListener() override { return Next().GetListener(); }
    void RaiseScriptEvent(const char* pszName) override { Next().RaiseScriptEvent(pszName); }
    void BlockGameChannels(bool bBlock) override { Next().BlockGameChannels(bBlock); }
    int32_t FindChannel(const char* pszName) override { return Next().FindChannel(pszName); }

private:
    CameraManHooks m_Default;
};
