// The narrator's screen ("ScreenQuillbarrowOptions"): three of his videos
// to choose from. A choice plays its movie full screen in the item
// "ScreenQuillbarrow" made over the GUI: the music fades out over a second
// and the game's scene passes go off meanwhile; back closes the video, and
// as its item goes the passes come on again and the music fades back to
// where it was. Without movies ("ShowMovies" 0) the video screen stands
// empty until back closes it.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

class ScreenQuillbarrowHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kChoices = 3;
    static constexpr uint32_t kFadeMs = 1000;
    // The music's audio category.
    static constexpr uint32_t kMusicCategory = 5;

    ScreenQuillbarrowHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenQuillbarrowHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnNarratorEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnVideoEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The choice's movie (0 to 2; another choice is reported and plays
    // nothing).
    void PlayVideo(uint32_t uChoice);
    static const char* GetMovieName(uint32_t uChoice);
    bool IsVideoShown() const { return m_VideoScreen.IsValid(); }
    float GetSavedVolume() const { return m_fSavedVolume; }
    const Gui::GridItem& GetVideoScreen() const { return m_VideoScreen; }

    // Where the music's volume is read and faded (tests record); null
    // entries go back to the audio and fade managers.
    struct Links
    {
        float (*pfnGetVolume)() = nullptr;
        void (*pfnFadeVolume)(float fStart, float fEnd, uint32_t uMs) = nullptr;
    };
    static void SetLinks(const Links& links);

private:
    bool HandleNarratorEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    bool HandleVideoEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // At once (the screen going), or after the current event (back).
    void CloseVideo(bool bNow);

    Gui::GridItem m_VideoScreen;
    float m_fSavedVolume = -1.0f;
};
