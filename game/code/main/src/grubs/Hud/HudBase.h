// The base of the HUD's elements: the HUD manager loads, shows, hides,
// updates and unloads each through these operations; an element keeps the
// defaults of what it has no use for.
//
// The manager calls Show or Hide every frame (animate true) before Update,
// so both must be idempotent: a Show of an element already shown or sliding
// in only keeps its target at the shown end. With animate false the element
// jumps to its end state at once.
#pragma once

#include <cstdint>

#include "grubs/Hud/HudSlide.h"

namespace Script
{
class Datum;
}
struct HudGrubScreenData;

class HudBase
{
public:
    HudBase() = default;
    // The elements that stand over grubs read their places from the HUD
    // manager's grub tracker.
    explicit HudBase(HudGrubScreenData* pTracker) : m_pTracker(pTracker) {}
    virtual ~HudBase() = default;

    // Every logical step, with the argument of the manager's logical update.
    virtual void LogicalUpdate(uint32_t uClock) {}
    // Per frame, after Show or Hide, with the seconds since the last frame;
    // an element that needs the game clock reads TaskMan::GetTime.
    virtual void Update(float fSeconds) {}
    // Once after every element is made: the element's instances.
    virtual void Load() {}
    // At shut-down: the instances released.
    virtual void Unload() {}
    // After a snapshot of the simulated state was restored.
    virtual void PostLoad() {}
    // A full redraw of what the element shows (names, values).
    virtual void Refresh() {}
    virtual void Show(bool bAnimate) {}
    virtual void Hide(bool bAnimate) {}
    // Relayed from turn logic and the grub manager (the grub's round index).
    virtual void NotifyGrubOn(uint32_t uGrub) {}
    virtual void NotifyGrubOff(uint32_t uGrub) {}
    // Once after Load with the root of the HUD data file, and again on a
    // settings reload for the elements that take one. Never called with
    // null: without the file the elements keep their defaults.
    virtual void LoadSettings(const Script::Datum* pRoot) {}
    virtual float GetFloatA() { return 0.0f; }
    virtual float GetFloatB() { return 0.0f; }
    // Broadcast to every element on each change of the turn state: whether
    // the new state is the hot seat (A) and whether it is the running turn
    // (B).
    virtual void SetValueA(bool bValue) {}
    virtual void SetValueB(bool bValue) {}
    // A grub reached an exit (the grub's round index).
    virtual void OnGrubAtExit(uint32_t uGrub) {}
    // Whether the element is shown.
    bool IsShown() const { return m_bShown; }

protected:
    // For the elements whose instances simply appear and vanish together:
    // puts every one given (a null one is skipped) on or off screen, and
    // touches them only on a change, since the manager asks every frame.
    template <class... Views>
    void SetViewsVisible(bool bVisible, Views*... pViews)
    {
        if (m_bVisible == bVisible)
            return;
        m_bVisible = bVisible;
        ((pViews ? pViews->SetVisible(bVisible) : void()), ...);
    }
    // Show or Hide of such an element: the request kept, the instances
    // following it at once, whatever the animation asked.
    template <class... Views>
    void ShowViews(bool bShow, Views*... pViews)
    {
        m_bShown = bShow;
        SetViewsVisible(bShow, pViews...);
    }

    // The grub tracker (null for the elements that take none).
    HudGrubScreenData* m_pTracker = nullptr;
    bool m_bShown = false;
    // Whether the element's instances are on screen (kept by the helpers
    // above).
    bool m_bVisible = false;
};

// An element that slides between its hidden and its shown offset: Show and
// Hide keep the request and send the slide toward that end (at once without
// the animation); the element steps the slide in its Update and places its
// instances by the slide's position.
class HudSlidingElement : public HudBase
{
public:
    using HudBase::HudBase;

    void Show(bool bAnimate) override
    {
        m_bShown = true;
        if (bAnimate)
            m_Slide.ShowAnimated();
        else
            m_Slide.ShowAtOnce();
    }
    void Hide(bool bAnimate) override
    {
        m_bShown = false;
        if (bAnimate)
            m_Slide.HideAnimated();
        else
            m_Slide.HideAtOnce();
    }
    const HudSlide& GetSlide() const { return m_Slide; }

protected:
    HudSlide m_Slide;
};
