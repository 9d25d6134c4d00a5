// The credits: the layout's roll "Credits" scrolls a unit a frame, five
// while the player holds "TargetUpDown", and the screen leaves by itself,
// as back does, once the roll has passed its end. In the front end it has
// its own music and publishes the "credits" presence.
#pragma once

#include <cstdint>

#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;
class IXSoundInstance;

class ScreenCreditsHandler : public FeBaseScreenHandler
{
public:
    ScreenCreditsHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenCreditsHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnCreditsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool IsFast() const { return m_bFast; }
    bool HasMusic() const { return m_pMusic != nullptr; }
    uint32_t GetMusicStarts() const { return m_uMusicStarts; }

private:
    bool HandleCreditsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void Scroll();
    void StopMusic();

    bool m_bFast = false;
    IXSoundInstance* m_pMusic = nullptr; // one reference
    uint32_t m_uMusicStarts = 0;
};

// The landscape editor's entry screen: while it shows, the presence says
// the player is in the editor; back returns it to the general front end.
class ScreenLandscapeEditorHandler : public FeBaseScreenHandler
{
public:
    ScreenLandscapeEditorHandler(const Gui::Object& parent, Gui::Hash screenId);
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnEditorEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void OnEnter() override;
};
