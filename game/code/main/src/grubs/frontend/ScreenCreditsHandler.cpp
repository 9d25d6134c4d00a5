/*
 * Runs two front-end screens, the credits and the landscape editor's entry screen, each through a
 * static callback that finds its handler in the screen item's user data. The credits roll is a
 * loop of pumps: settling asks for the first, and each pump moves the roll and asks for the next
 * until the roll has passed, when a back event is sent. The music is created on entry, started
 * when the screen comes in and stopped on back, and m_pMusic carries it between those steps. Both
 * screens report the player's area on entry and again on back.
 */
#include "grubs/frontend/ScreenCreditsHandler.h"

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeCredits.h"
#include "grubs/frontend/FeStackState.h"
#include "sound/IXAudioManager.h"
#include "xbase/XString.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_ComingIn = 38;
constexpr int32_t kEvent_Settled = 43;

bool InFrontEnd()
{
    const GameState* pState = GameState::GetInstance();
    return pState && pState->GetCurrent() == kGameState_FrontEnd;
}

// A user without a gamer yields a default-built Gamer, so callers test IsValid before publishing.
XPlatform::Gamer GamerOfUser(int32_t nUser)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(nUser);
    return gamer ? XPlatform::Gamer(gamer.Get()) : XPlatform::Gamer();
}

// The front-end area the presence names, published for the user's gamer.
void PublishArea(int32_t nUser, const char* pszArea)
{
    const XPlatform::Gamer gamer = GamerOfUser(nUser);
    if (!gamer.IsValid())
        return;
    // The area is stored before Publish is called, so the publish goes out with the new value in
    // place.
    Platform::SetNamedValue("FrontEndArea", pszArea);
    PresenceHelper::Publish(gamer);
}
} // namespace

// ---------------------------------------------------------------- credits

ScreenCreditsHandler::ScreenCreditsHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenCreditsHandler::OnCreditsEvent);
}

ScreenCreditsHandler::~ScreenCreditsHandler()
{
    // Let go, not stopped: the leave has stopped it already.
    if (m_pMusic)
        m_pMusic->Release();
    m_pMusic = nullptr;
}

FeBaseScreenHandler* ScreenCreditsHandler::Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument&)
{
    return new ScreenCreditsHandler(parent, screenId);
}

bool ScreenCreditsHandler::OnCreditsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The cast gives null when the user data belongs to another kind of handler; the event is then
    // reported as not handled.
    auto* pHandler = pItem ? dynamic_cast<ScreenCreditsHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleCreditsEvent(pItem, pEvent);
}

void ScreenCreditsHandler::OnEnter()
{
    // From the pause menu: no presence and no music of its own.
    if (!InFrontEnd())
        return;
    PublishArea(m_GuiUser, "FrontEndCredits");
    // A second entry drops the reference held from the first, which the new instance would
    // otherwise overwrite and leak.
    if (m_pMusic)
        m_pMusic->Release();
    m_pMusic = nullptr;
    SoundResourceMan* pRes = SoundResourceMan::GetInstance();
    IXAudioManager* pAudio = pRes ? pRes->GetAudioManager() : nullptr;
    // The instance is only created here; kEvent_ComingIn starts it. On failure the pointer is
    // null, and each later use tests for that, so the credits run silently.
    if (pAudio && XFAILED(pAudio->CreateSoundInstance(XString("Fendle/Music/Credits"), &m_pMusic)))
        m_pMusic = nullptr;
}

void ScreenCreditsHandler::Scroll()
{
    auto* pCredits = Gui::Cast<FeCredits>(m_Screen.FindItem("Credits").Get());
    // A layout without the roll counts as passed, so the screen leaves on the first pump instead
    // of waiting for an end that can't come.
    const bool bPassed = !pCredits || (m_bFast ? pCredits->ScrollFast() : pCredits->ScrollSlow());
    Gui::InvalidateLayout();
    if (!bPassed)
    {
        m_Screen->RequestPump();
        return;
    }
    // Past the end: the screen leaves as a back press leaves it.
    FeSendUserEvent(m_Screen.Get(), kEvent_Back, static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
}

void ScreenCreditsHandler::StopMusic()
{
    if (m_pMusic && m_pMusic->IsPlaying())
        m_pMusic->StopImmediate();
}

bool ScreenCreditsHandler::HandleCreditsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    switch (nType)
    {
    case Gui::kGuiEvent_Pump:
        Scroll();
        return true;
    case kEvent_Settled:
        m_Screen->RequestPump();
        return true;
    case kEvent_ComingIn:
        // The IsPlaying test keeps a repeated event from restarting the track or counting a second
        // start. Opened from the pause menu there is no instance, and nothing plays.
        if (m_pMusic && !m_pMusic->IsPlaying())
        {
            m_pMusic->Start();
            ++m_uMusicStarts;
        }
        break;
    case Gui::kGuiEvent_InputPress:
    case Gui::kGuiEvent_InputEnd:
    case Gui::kGuiEvent_InputPressNegative:
        // Held up or down, the roll runs fast; these end here.
        if (pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) &&
            static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel() == InputSystem::FindChannel("TargetUpDown"))
            m_bFast = nType != Gui::kGuiEvent_InputEnd;
        // Returned without calling HandleEvent, so the base handler doesn't see these presses,
        // whichever channel they came from.
        return false;
    case kEvent_Back:
        // The area goes back to 0 only in the front end, matching OnEnter, which publishes nothing
        // from the pause menu. The base handler still gets the event afterwards.
        if (InFrontEnd() && GamerOfUser(m_GuiUser).IsValid())
        {
            PresenceHelper::SetFrontEndArea(0);
            PresenceHelper::Publish(GamerOfUser(m_GuiUser));
        }
        StopMusic();
        break;
    default:
        break;
    }
    return HandleEvent(pItem, pEvent);
}

// ---------------------------------------------------------------- editor

ScreenLandscapeEditorHandler::ScreenLandscapeEditorHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenLandscapeEditorHandler::OnEditorEvent);
}

FeBaseScreenHandler* ScreenLandscapeEditorHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                          const FeScreenArgument&)
{
    return new ScreenLandscapeEditorHandler(parent, screenId);
}

void ScreenLandscapeEditorHandler::OnEnter()
{
    PublishArea(m_GuiUser, "FrontEndLandscapeEditor");
}

bool ScreenLandscapeEditorHandler::OnEditorEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenLandscapeEditorHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    if (!pHandler)
        return false;
    // The user comes from the event here, not from m_GuiUser as on entry. The event then goes on
    // to the base handler like any other.
    if (pEvent->GetType() == kEvent_Back)
        PublishArea(static_cast<int32_t>(FeEventUser(pEvent, 0)), "FrontEndGeneral");
    return pHandler->HandleEvent(pItem, pEvent);
}
