/*
 * Turns the three volume bars and the push-to-talk button into state held by the handler, and
 * makes a volume step audible before anything is stored. Entering reads the gamer's values and
 * keeps a snapshot to measure changes against. Back writes the values and requests a save when
 * something differs from that snapshot, then waits over pump events until the save system is idle
 * before the screen is popped. Services come through a table of function pointers, each tested
 * before use.
 */
#include "grubs/frontend/ScreenAudioSettingsHandler.h"

#include "grubs/Gui/FeAudioButton.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeSettingsLinks.h"
#include "xbase/XDebug.h"

namespace
{
constexpr int32_t kEvent_InputClick = 16;
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_Shown = 38;
constexpr float kBackSeconds = 1.5f;
constexpr const char* kToy = "DiscoGrub";
constexpr const char* kEffectsSound = "Fendle/Frontend/FE_Settings_SFX";
// The two narration sounds differ in one letter's case, and events match
// exactly: the project's sound data defines both.
constexpr const char* kSpeechUpSound = "Fendle/Frontend/FE_SEttings_Speech";
constexpr const char* kSpeechDownSound = "Fendle/Frontend/FE_Settings_Speech";
constexpr const char* c_apszKeys[3] = {"SoundVolume", "MusicVolume", "NarrationVolume"};

bool IsChannel(int32_t nChannel, const char* pszName)
{
    return nChannel >= 0 && nChannel == InputSystem::FindChannel(pszName);
}

// A level as the volume it stands for.
float VolumeOf(uint32_t uLevel)
{
    return static_cast<float>(uLevel) / 10.0f;
}

// Offers the On/Off map to the button as texts by index. It keeps a bare pointer, so the map has
// to outlive it; the handler declares the map before the view, and members are destroyed in
// reverse order.
class OnOffView final : public FeValueMapView
{
public:
    explicit OnOffView(const ValueMap<bool>* pMap) : m_pMap(pMap) {}
    uint32_t GetNumEntries() const override { return m_pMap->GetNumEntries(); }
    const char* GetGuiText(uint32_t uEntry) const override { return m_pMap->GetText(uEntry); }

private:
    const ValueMap<bool>* m_pMap;
};
} // namespace

ScreenAudioSettingsHandler::ScreenAudioSettingsHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    // The order matters: ShowLevels picks On as entry 0 and Off as entry 1.
    static const ValueMap<bool>::Entry c_OnOff[] = {{"Gui.Common.On", "", true}, {"Gui.Common.Off", "", false}};
    m_pOnOffMap = std::make_unique<ValueMap<bool>>(nullptr, c_OnOff);
    m_pOnOffView = std::make_unique<OnOffView>(m_pOnOffMap.get());
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenAudioSettingsHandler::OnAudioEvent);
}

ScreenAudioSettingsHandler::~ScreenAudioSettingsHandler()
{
    const FeSettingsLinks& links = FeGetSettingsLinks();
    // Every way out gives the held count back.
    if (m_bChanged && links.pfnEndCoda)
        links.pfnEndCoda();
    if (m_bPreviewPlaying && links.pfnStopMusicPreview)
        links.pfnStopMusicPreview();
}

FeBaseScreenHandler* ScreenAudioSettingsHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                        const FeScreenArgument&)
{
    return new ScreenAudioSettingsHandler(parent, screenId);
}

bool ScreenAudioSettingsHandler::OnAudioEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenAudioSettingsHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleEvent(pItem, pEvent);
}

// The clamp keeps the result within 0 to kMaxLevel. A stored 0.96 gives 9.6 + 0.5 = 10.1 and so
// level 10; 0.35 gives just under 4.0 and so level 3.
uint32_t ScreenAudioSettingsHandler::LevelOf(float fVolume)
{
    // Written as a negated test so that NaN, which compares false with everything, also becomes 0.
    if (!(fVolume > 0.0f))
        fVolume = 0.0f;
    if (fVolume > 1.0f)
        fVolume = 1.0f;
    // In double: a stored 0.35 is a float just below 0.35, which the
    // float product would round up to 3.5 and so to level 4.
    return static_cast<uint32_t>(static_cast<double>(fVolume) * 10.0 + 0.5);
}

void ScreenAudioSettingsHandler::OnEnter()
{
    const FeSettingsLinks& links = FeGetSettingsLinks();
    uint64_t uGamer = 0;
    // With no gamer for this user the levels keep the values they already have, which on a new
    // handler are full volume and kMicOff.
    if (links.pfnGamerOf && links.pfnGamerOf(m_GuiUser, &uGamer))
    {
        if (links.pfnGetFloat)
        {
            m_FxLevel = LevelOf(links.pfnGetFloat(uGamer, c_apszKeys[0]));
            m_MusicLevel = LevelOf(links.pfnGetFloat(uGamer, c_apszKeys[1]));
            m_SpeechLevel = LevelOf(links.pfnGetFloat(uGamer, c_apszKeys[2]));
        }
        if (links.pfnGetMicMode)
            m_MicMode = links.pfnGetMicMode(uGamer);
    }
    // The snapshot is taken from the rounded levels, not from the stored floats. A stored 0.33
    // reads as level 3 and does not count as a change, so leaving without a step keeps 0.33 in the
    // settings.
    m_EntryFxLevel = m_FxLevel;
    m_EntryMusicLevel = m_MusicLevel;
    m_EntrySpeechLevel = m_SpeechLevel;
    m_EntryMicMode = m_MicMode;
    ShowLevels();
    UpdateToy();
}

// Pushes all three levels and the microphone mode to the widgets, whichever bar moved, and ends by
// applying the volumes, so what is shown and what is heard stay together.
void ScreenAudioSettingsHandler::ShowLevels()
{
    const uint32_t auLevels[3] = {m_FxLevel, m_MusicLevel, m_SpeechLevel};
    const char* const apszBars[3] = {"FXBar", "MusicBar", "SpeechBar"};
    for (uint32_t i = 0; i < 3; ++i)
        if (auto* pBar = Gui::Cast<FeAudioButton>(m_Screen.FindItem(apszBars[i]).Get()))
            pBar->SetVolume(auLevels[i]);
    if (auto* pTalk = Gui::Cast<FeMultiStateButton>(m_Screen.FindItem("PushToTalk").Get()))
        pTalk->SetValueMap(m_pOnOffView.get(), m_MicMode == kMicPushToTalk ? 0u : 1u);
    ApplyVolumes();
}

void ScreenAudioSettingsHandler::ApplyVolumes()
{
    // The order here is music, effects, speech, while the levels are elsewhere listed as effects,
    // music, speech. All are floats, so a swap would compile unnoticed.
    if (const auto pfnSet = FeGetSettingsLinks().pfnSetVolumes)
        pfnSet(VolumeOf(m_MusicLevel), VolumeOf(m_FxLevel), VolumeOf(m_SpeechLevel), 1.0f);
}

bool ScreenAudioSettingsHandler::Differs() const
{
    // The microphone mode counts too, so leaving with only that altered still writes and saves.
    return m_FxLevel != m_EntryFxLevel || m_MusicLevel != m_EntryMusicLevel || m_SpeechLevel != m_EntrySpeechLevel ||
           m_MicMode != m_EntryMicMode;
}

// Sends a begin or an end only when the answer of Differs flips, with m_bChanged remembering the
// last one. From an entry level of 10, the steps 9, 8, 9, 10 send one begin at the first 9 and one
// end at the final 10.
void ScreenAudioSettingsHandler::TrackChanges()
{
    const FeSettingsLinks& links = FeGetSettingsLinks();
    if (!Differs())
    {
        if (m_bChanged && links.pfnEndCoda)
            links.pfnEndCoda();
        m_bChanged = false;
    }
    else if (!m_bChanged)
    {
        if (links.pfnBeginCoda)
            links.pfnBeginCoda();
        m_bChanged = true;
    }
}

// Picks the toy's mood from the music level. While the toy is not ready it asks for a pump
// instead, and the pump branch of HandleEvent keeps asking until it is, then calls back here.
void ScreenAudioSettingsHandler::UpdateToy()
{
    const FeSettingsLinks& links = FeGetSettingsLinks();
    if (!links.pfnIsToyReady || !links.pfnHasToyReachedMood || !links.pfnSetToyMood)
        return;
    if (!links.pfnIsToyReady(kToy))
    {
        m_Screen->RequestPump();
        return;
    }
    const char* pszMood = m_MusicLevel > 0 ? "DiscoGrubDancing" : "DiscoGrubBored";
    // A step from 10 to 9 asks for the same mood again, so one already reached is not set twice.
    if (!links.pfnHasToyReachedMood(kToy, pszMood))
        links.pfnSetToyMood(kToy, pszMood, "Menu", 1);
}

// The bar indexes the pointer array, which follows the order of the enum. kBar_None would index
// past its end, so callers must rule it out first, as both branches in HandleEvent do.
void ScreenAudioSettingsHandler::Step(Bar bar, bool bUp)
{
    uint32_t* const apLevels[3] = {&m_FxLevel, &m_MusicLevel, &m_SpeechLevel};
    uint32_t& ruLevel = *apLevels[bar];
    const uint32_t uBefore = ruLevel;
    if (bUp && ruLevel < kMaxLevel)
        ++ruLevel;
    else if (!bUp && ruLevel > 0)
        --ruLevel;
    const bool bChanged = ruLevel != uBefore;
    if (bChanged)
    {
        // Applies the new volume before the sounds below are played, so the player judges the
        // level just chosen.
        ShowLevels();
        TrackChanges();
    }
    // Raising plays its sound even at the top, so the player hears the
    // loudest level; lowering at the bottom stays silent.
    if (bar == kBar_Fx && (bUp || bChanged))
        FePlaySound(kEffectsSound);
    else if (bar == kBar_Speech && (bUp || bChanged))
        FePlaySound(bUp ? kSpeechUpSound : kSpeechDownSound);
    else if (bar == kBar_Music && bChanged)
        UpdateToy();
}

ScreenAudioSettingsHandler::Bar ScreenAudioSettingsHandler::BarOf(const Gui::BaseItemImpl* pItem) const
{
    if (!pItem)
        return kBar_None;
    const Gui::Hash name = pItem->GetName();
    if (name == Gui::Hash("FXBar"))
        return kBar_Fx;
    if (name == Gui::Hash("MusicBar"))
        return kBar_Music;
    if (name == Gui::Hash("SpeechBar"))
        return kBar_Speech;
    return kBar_None;
}

void ScreenAudioSettingsHandler::AcceptAndLeave(uint32_t uUser)
{
    const FeSettingsLinks& links = FeGetSettingsLinks();
    // While another save is running the screen stays, and back has to be pressed again.
    if (links.pfnIsSaveIdle && !links.pfnIsSaveIdle())
        return;
    if (!Differs())
    {
        FePopScreen(kBackSeconds, uUser);
        return;
    }
    // From here HandleEvent swallows everything but pumps, so the levels cannot change between
    // being stored and the screen going.
    m_bLeaving = true;
    uint64_t uGamer = 0;
    if (links.pfnGamerOf && links.pfnGamerOf(m_GuiUser, &uGamer))
    {
        if (links.pfnSetFloat)
        {
            links.pfnSetFloat(uGamer, c_apszKeys[0], VolumeOf(m_FxLevel));
            links.pfnSetFloat(uGamer, c_apszKeys[1], VolumeOf(m_MusicLevel));
            links.pfnSetFloat(uGamer, c_apszKeys[2], VolumeOf(m_SpeechLevel));
        }
        if (links.pfnSetMicMode)
            links.pfnSetMicMode(uGamer, m_MicMode);
        if (links.pfnApplyMicMode)
            links.pfnApplyMicMode(m_GuiUser);
    }
    if (links.pfnRequestSave)
        links.pfnRequestSave();
    m_Screen->RequestPump();
}

bool ScreenAudioSettingsHandler::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    const FeSettingsLinks& links = FeGetSettingsLinks();
    // Pumps serve two waits: the save on the way out, which comes first, and the toy becoming
    // ready. A pass that still has to wait requests the next pump itself.
    if (pEvent->GetType() == Gui::kGuiEvent_Pump)
    {
        if (m_bLeaving)
        {
            if (!links.pfnIsSaveIdle || links.pfnIsSaveIdle())
            {
                m_bLeaving = false;
                FePopScreen(kBackSeconds, m_GuiUser >= 0 ? static_cast<uint32_t>(m_GuiUser) : 0u);
            }
            else
                m_Screen->RequestPump();
        }
        else if (links.pfnIsToyReady && links.pfnIsToyReady(kToy))
            UpdateToy();
        else
            m_Screen->RequestPump();
        return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
    }
    if (m_bLeaving)
        return true;
    const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
    const Bar bar = BarOf(pFrom);
    if (pEvent->GetType() == kEvent_InputClick && bar != kBar_None && pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
    {
        const int32_t nChannel = static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel();
        if (IsChannel(nChannel, "Prior") || IsChannel(nChannel, "NavigateLeft"))
        {
            Step(bar, false);
            return true;
        }
        if (IsChannel(nChannel, "Next") || IsChannel(nChannel, "NavigateRight"))
        {
            Step(bar, true);
            return true;
        }
    }
    if (pEvent->GetType() == kEvent_ButtonActivated && bar != kBar_None && pFrom->IsKindOf(FeAudioButton::g_TypeId))
    {
        const int32_t nSide = static_cast<const FeAudioButton*>(pFrom)->GetArrowHover(FeEventUser(pEvent, 0));
        // Activating a bar with neither arrow hovered changes no level and falls through to the
        // base handler.
        if (nSide != FeAudioButton::kHover_None)
        {
            Step(bar, nSide == FeAudioButton::kHover_Right);
            return true;
        }
    }
    if (pEvent->GetType() == kEvent_ButtonActivated && pFrom && pFrom->GetName() == Gui::Hash("PushToTalk"))
    {
        m_MicMode = m_MicMode == kMicOff ? kMicPushToTalk : kMicOff;
        return true;
    }
    if (pEvent->GetType() == kEvent_Back)
    {
        if (m_bPreviewPlaying && links.pfnStopMusicPreview)
            links.pfnStopMusicPreview();
        m_bPreviewPlaying = false;
        AcceptAndLeave(FeEventUser(pEvent, 0));
        return true;
    }
    if (pEvent->GetType() == kEvent_Shown)
    {
        // The flag keeps a second Shown event from starting the preview twice. Without a
        // pfnIsInMatch link the game counts as not in a match.
        if (!(links.pfnIsInMatch && links.pfnIsInMatch()) && links.pfnStartMusicPreview && !m_bPreviewPlaying)
        {
            links.pfnStartMusicPreview();
            m_bPreviewPlaying = true;
        }
        UpdateToy();
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}
