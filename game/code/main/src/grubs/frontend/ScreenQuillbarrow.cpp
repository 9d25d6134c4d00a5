/*
 * Two items report to one handler object: the screen through OnNarratorEvent and the separately
 * made video item through OnVideoEvent, and both callbacks find the object again through the
 * item's user data. PlayVideo saves the volume, fades it out, turns the passes off and makes the
 * video item. CloseVideo only asks for that item's removal; the undoing sits in the kEvent_Killed
 * case of HandleVideoEvent. A valid m_VideoScreen means a video is up: it blocks a second
 * PlayVideo, and without it CloseVideo does nothing.
 */
#include "grubs/frontend/ScreenQuillbarrow.h"

#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Gui/GuiVideoItemImpl.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/frontend/FeScenePasses.h"
#include "grubs/frontend/FeScreenStack.h"
#include "sound/IXAudioManager.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

namespace
{
constexpr int32_t kEvent_Killed = 2;
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;

// The two tables run in parallel, so their order must match: a press on "Quillbarrow2" is found at
// index 1 and plays "zarvik1_ingame".
const char* const c_apszEntries[ScreenQuillbarrowHandler::kChoices] = {"Quillbarrow1", "Quillbarrow2", "Quillbarrow3"};
const char* const c_apszMovies[ScreenQuillbarrowHandler::kChoices] = {"zarvik_long_ingame", "zarvik1_ingame",
                                                                    "zarvik2_ingame"};

// Without a sound or audio manager the volume reads as 0, and the fades then run from 0 to 0.
float AudioVolume()
{
    SoundResourceMan* pSound = SoundResourceMan::GetInstance();
    IXAudioManager* pAudio = pSound ? pSound->GetAudioManager() : nullptr;
    return pAudio ? pAudio->GetCategoryVolume(ScreenQuillbarrowHandler::kMusicCategory) : 0.0f;
}

void FadeVolume(float fStart, float fEnd, uint32_t uMs)
{
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->FadeVolume(fStart, fEnd, uMs);
}

// Shared by all handlers of this class. Neither entry is ever null, so the calls below need no
// test.
ScreenQuillbarrowHandler::Links g_Links{&AudioVolume, &FadeVolume};
} // namespace

// Each entry falls back on its own: links with only pfnGetVolume set bring back the default fade.
void ScreenQuillbarrowHandler::SetLinks(const Links& links)
{
    g_Links.pfnGetVolume = links.pfnGetVolume ? links.pfnGetVolume : &AudioVolume;
    g_Links.pfnFadeVolume = links.pfnFadeVolume ? links.pfnFadeVolume : &FadeVolume;
}

ScreenQuillbarrowHandler::ScreenQuillbarrowHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenQuillbarrowHandler::OnNarratorEvent);
}

// The close belongs in this body: while it runs, m_VideoScreen still exists and the dynamic_cast
// in OnVideoEvent still finds this class.
ScreenQuillbarrowHandler::~ScreenQuillbarrowHandler()
{
    // A screen that goes with its video up takes the video with it; the
    // video's own way out puts the passes and the music back.
    CloseVideo(true);
}

FeBaseScreenHandler* ScreenQuillbarrowHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                      const FeScreenArgument&)
{
    return new ScreenQuillbarrowHandler(parent, screenId);
}

const char* ScreenQuillbarrowHandler::GetMovieName(uint32_t uChoice)
{
    return uChoice < kChoices ? c_apszMovies[uChoice] : nullptr;
}

bool ScreenQuillbarrowHandler::OnNarratorEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenQuillbarrowHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleNarratorEvent(pItem, pEvent);
}

bool ScreenQuillbarrowHandler::HandleNarratorEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Only a press on one of the three entries is taken here; everything else, back included, goes
    // to the base handling.
    if (pEvent->GetType() == kEvent_ButtonActivated)
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
            for (uint32_t u = 0; u < kChoices; ++u)
                if (pFrom->GetName() == Gui::Hash(c_apszEntries[u]))
                {
                    PlayVideo(u);
                    return true;
                }
    return HandleEvent(pItem, pEvent);
}

void ScreenQuillbarrowHandler::PlayVideo(uint32_t uChoice)
{
    const char* pszMovie = GetMovieName(uChoice);
    // A second call while a video is up must stop here, or the faded volume would be saved over
    // the real one.
    if (!QOR_CHECK(pszMovie != nullptr, "false && \"unhandled video selection\"") || m_VideoScreen.IsValid())
        return;
    // Read before the fade starts, as it is the way back: from 0.8 the music goes to 0, and the
    // closing fade runs from 0 to 0.8.
    m_fSavedVolume = g_Links.pfnGetVolume();
    g_Links.pfnFadeVolume(m_fSavedVolume, 0.0f, kFadeMs);
    FeSetGameScenePassesOff(true);
    // The item hangs under the main item, not under this screen, and gets the screen's user data
    // so that OnVideoEvent can find this object.
    m_VideoScreen = Gui::GridItem(Gui::ListItem(Gui::GetMainItem().Get())
                                      .CreateChild(Gui::Hash("ScreenQuillbarrow"), &ScreenQuillbarrowHandler::OnVideoEvent,
                                                   GetUserData()));
    if (!m_VideoScreen.IsValid())
    {
        // Nothing to show it in: everything goes back at once.
        FeSetGameScenePassesOff(false);
        g_Links.pfnFadeVolume(0.0f, m_fSavedVolume, kFadeMs);
        return;
    }
    m_VideoScreen->ModifyFlags(0, Gui::kBaseFlag_Visible);
    // Without a "VideoElement" the item still stands and takes the focus, so it can be closed as
    // usual.
    if (auto* pVideo = Gui::Cast<Gui::VideoItemImpl>(m_VideoScreen.FindItem("VideoElement").Get()))
    {
        pVideo->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable);
        pVideo->SetMovie(pszMovie);
    }
    // The video takes the player's focus, so his back reaches it.
    const uint32_t uUser = static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser);
    // A negative m_GuiUser counts as user 0; the bare cast would make it a huge index.
    Gui::SetUserFocus(uUser, m_VideoScreen.Get());
    QorPrintf("Narrator: video \"%s\"\n", pszMovie);
}

bool ScreenQuillbarrowHandler::OnVideoEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenQuillbarrowHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleVideoEvent(pItem, pEvent);
}

bool ScreenQuillbarrowHandler::HandleVideoEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case kEvent_Killed:
        // The removal of an item other than the one held leaves the passes, the music and the
        // focus alone.
        if (pItem == m_VideoScreen.Get())
        {
            // Cleared first, so from here on IsVideoShown is false and CloseVideo finds nothing to
            // remove.
            m_VideoScreen = Gui::GridItem();
            FeSetGameScenePassesOff(false);
            g_Links.pfnFadeVolume(0.0f, m_fSavedVolume, kFadeMs);
            // The focus comes back to the narrator's entries.
            const uint32_t uUser = static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser);
            if (m_Screen.IsValid())
                if (Gui::BaseItemImpl* pFocus = Gui::FocusCandidate(m_Screen.Get(), uUser))
                    Gui::SetUserFocus(uUser, pFocus);
            QorPrintf("Narrator: video closed\n");
        }
        return false;
    // The kind of the event is tested before the cast that reads its channel. A negative cancel
    // channel matches no press.
    case Gui::kGuiEvent_InputClick:
        // The video stands outside the screen, whose form turns the cancel
        // press into back: it takes the press itself.
        if (!pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) || FeCancelChannel() < 0 ||
            static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel() != FeCancelChannel())
            return false;
        FePlaySound("Fendle/Frontend/FE_Back");
        CloseVideo(false);
        return true;
    case kEvent_Back:
        // Killed after the event: the item is still in its own handling.
        CloseVideo(false);
        return true;
    default:
        return false;
    }
}

// The handle is left set here, so after a queued removal IsVideoShown stays true until the Killed
// event arrives.
void ScreenQuillbarrowHandler::CloseVideo(bool bNow)
{
    if (!m_VideoScreen.IsValid())
        return;
    if (bNow)
        Gui::BaseItem(m_VideoScreen.Get()).Kill();
    else
        m_VideoScreen->QueueKill();
}
