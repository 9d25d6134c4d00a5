// The audio settings screen: the effects, music and narration volumes of
// the screen user's gamer in 11 steps each, and push to talk. Every step is
// heard at once; the values are stored and saved when the player leaves.
// While the settings differ from those found on entry the screen holds one
// count of the platform's invite coda, so that an invite does not take the
// player away from unsaved settings.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Match/ValueMap.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

class ScreenAudioSettingsHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kMaxLevel = 10;
    static constexpr uint32_t kMicPushToTalk = 3;
    static constexpr uint32_t kMicOff = 0;

    ScreenAudioSettingsHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenAudioSettingsHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnAudioEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    // A stored volume (clamped to [0, 1]) as a level: v x 10 + 0.5 rounded
    // down.
    static uint32_t LevelOf(float fVolume);

    uint32_t GetFxLevel() const { return m_FxLevel; }
    uint32_t GetMusicLevel() const { return m_MusicLevel; }
    uint32_t GetSpeechLevel() const { return m_SpeechLevel; }
    uint32_t GetMicMode() const { return m_MicMode; }
    bool IsChanged() const { return m_bChanged; }
    bool IsLeaving() const { return m_bLeaving; }
    bool IsPreviewPlaying() const { return m_bPreviewPlaying; }

private:
    enum Bar : uint32_t
    {
        kBar_Fx,
        kBar_Music,
        kBar_Speech,
        kBar_None,
    };
    Bar BarOf(const Gui::BaseItemImpl* pItem) const;
    void Step(Bar bar, bool bUp);
    void ShowLevels();
    void ApplyVolumes();
    void TrackChanges();
    void UpdateToy();
    void AcceptAndLeave(uint32_t uUser);
    bool Differs() const;

    uint32_t m_FxLevel = kMaxLevel;
    uint32_t m_MusicLevel = kMaxLevel;
    uint32_t m_SpeechLevel = kMaxLevel;
    uint32_t m_EntryFxLevel = kMaxLevel;
    uint32_t m_EntryMusicLevel = kMaxLevel;
    uint32_t m_EntrySpeechLevel = kMaxLevel;
    uint32_t m_MicMode = kMicOff;
    uint32_t m_EntryMicMode = kMicOff;
    bool m_bChanged = false;
    bool m_bLeaving = false;
    bool m_bPreviewPlaying = false;
    std::unique_ptr<ValueMap<bool>> m_pOnOffMap;
    std::unique_ptr<FeValueMapView> m_pOnOffView;
};
