// The screen shown while the game loads something long. Reference-counted
// so nested loads show it once; it keeps the picture and the sound alive
// while the main thread is blocked in a load (ticked from the loading
// callbacks), shows a random tip that changes every 4 seconds, mutes the
// sound effects while it is up, and offers the 500 ms fades to and from
// black used around loads. Times are the real millisecond clock.
#pragma once

#include <cstdint>

#include "xbase/XString.h"

// What the loading screen asks of the GUI and the renderer. The base's
// answers are "no screen item, no render manager, no tips"; the installed
// default is the game's: the layout's "LoadingScreen" item under the GUI
// main item, the application's render manager and the language table's
// tips.
class LoadingScreenHooks
{
public:
    virtual ~LoadingScreenHooks() = default;
    // Creates the "LoadingScreen" item under the GUI main item; false when
    // it cannot.
    virtual bool CreateScreen() { return false; }
    // Makes the item visible and starts "MeshIndicator" on "Idle1", looping.
    virtual void ShowScreen() {}
    // Kills the item.
    virtual void KillScreen() {}
    virtual bool IsScreenVisible() { return false; }
    // Sets the "TextTip" item's text, when there is one.
    virtual void SetTipText(const char* pszText) {}
    // Renders one frame with the frame time; false when there is no render
    // manager.
    virtual bool RenderFrame(uint32_t uFrameMs) { return false; }
    // The translated "Gui.RandomTips", or null when it is absent.
    virtual const char* LookupTips() { return nullptr; }
};

class LoadingScreen
{
public:
    static constexpr uint32_t kTickMs = 50;
    static constexpr uint32_t kMaxFrameMs = 20;
    static constexpr uint32_t kTipMs = 4000;

    LoadingScreen();
    ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;
    static LoadingScreen* GetInstance() { return c_pTheInstance; }
    // Null restores the game's; not owned.
    static void SetHooks(LoadingScreenHooks* pHooks);

    void Show();
    // A Release without a Show is reported and leaves the count at 0.
    void Release();
    void Tick();
    void InitTips();
    void SetRandomTip();
    XString GetRandomTip() const;
    void FadeToBlack();
    void FadeFromBlack();

    int16_t GetRefCount() const { return m_RefCount; }
    bool HasScreen() const { return m_bScreen; }
    uint32_t GetTipCount() const { return m_uTipCount; }
    // The tip of the index (0 .. count - 1).
    XString GetTip(uint32_t uIndex) const;

private:
    static LoadingScreen* c_pTheInstance;
    static void TickThunk();

    bool m_bScreen = false;
    int16_t m_RefCount = 0;
    uint32_t m_uLastTick = 0;
    uint32_t m_uNextTick = 0;
    uint32_t m_uLastTip = 0;
    XString m_Tips;
    uint32_t m_uTipCount = 0;
    bool m_bTipsReady = false;
    float m_fSavedEffects = -1.0f;
};
