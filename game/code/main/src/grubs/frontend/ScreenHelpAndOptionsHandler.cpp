/*
 * Runs the help and options menu: it decides which entries are shown and enabled, links the usable
 * ones for up and down, and carries out three actions itself, namely switching saving on again,
 * replaying the intro and going back. Switching saving on is asynchronous, so m_bWaitingForSave
 * keeps pumps coming until the save manager is idle and the menu can be refreshed. The intro
 * outlives this screen, so its return is handled by a static observer of the game state that
 * relies on g_nIntroUser instead of a handler. Other events go to the base handler.
 */
#include "grubs/frontend/ScreenHelpAndOptionsHandler.h"

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/PlayableIntroHelper.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

const char* const ScreenHelpAndOptionsHandler::c_apszEntries[kEntryCount] = {
    "HowToPlay", "Controls", "PadControls", "AudioSettings", "VideoSettings", "PlayableIntro",
    "Credits",   "Load",     "ReEnableSave", "Quillbarrow",  "Back"};

namespace
{
constexpr int32_t kEvent_Entered = 44;
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr float kBackSeconds = 1.5f;
// An entry needs all three flags to join the navigation chain; clearing Visible or Active alone is
// enough to take it out.
constexpr uint32_t kUsable = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable;

// The GUI user the replayed intro brings back (the screen itself is gone
// by then: the intro kills every screen above the main menu).
int32_t g_nIntroUser = -1;

XPlatform::Gamer GamerOfUser(int32_t nUser)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(nUser);
    return gamer ? XPlatform::Gamer(gamer.Get()) : XPlatform::Gamer();
}

// Clears the first mask and sets the second. An item the layout lacks is passed over, so callers
// needn't check what FindItem returns.
void SetFlags(Gui::BaseItem item, uint32_t uClear, uint32_t uSet)
{
    if (item.IsValid())
        item->ModifyFlags(uClear, uSet);
}
} // namespace

ScreenHelpAndOptionsHandler::ScreenHelpAndOptionsHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenHelpAndOptionsHandler::OnHelpEvent);
}

ScreenHelpAndOptionsHandler::~ScreenHelpAndOptionsHandler() = default;

FeBaseScreenHandler* ScreenHelpAndOptionsHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                         const FeScreenArgument&)
{
    return new ScreenHelpAndOptionsHandler(parent, screenId);
}

bool ScreenHelpAndOptionsHandler::OnHelpEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenHelpAndOptionsHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleHelpEvent(pItem, pEvent);
}

void ScreenHelpAndOptionsHandler::OnEnter()
{
    m_Gamer = GamerOfUser(m_GuiUser);
    // The per-gamer settings need a gamer to keep them.
    if (!m_Gamer.IsValid())
        for (const char* pszEntry : {"AudioSettings", "Controls"})
            SetFlags(m_Screen.FindItem(pszEntry), Gui::kBaseFlag_Active, 0);
    const GameState* pState = GameState::GetInstance();
    // Flags must be changed before the Refresh below, which reads them to build the chain.
    if (pState && pState->GetCurrent() == kGameState_InMatch)
        SetFlags(m_Screen.FindItem("PlayableIntro"), Gui::kBaseFlag_Active, 0);
    Refresh();
}

void ScreenHelpAndOptionsHandler::Refresh()
{
    const GameState* pState = GameState::GetInstance();
    QOR_CHECK(!pState || !pState->IsPending(), "!GameState::GetInstance()->IsBusy()");
    SetFlags(m_Screen.FindItem("Load"), Gui::kBaseFlag_Visible, 0);
    const SaveGameMan* pSaves = SaveGameMan::GetInstance();
    // The offer to switch saving on needs a valid gamer, a save manager and saving that is off; if
    // one of these is missing, the entry stays hidden.
    const bool bSavingOff = m_Gamer.IsValid() && pSaves && !pSaves->IsSaveEnabled(m_Gamer);
    const uint32_t uVisible = Gui::kBaseFlag_Visible;
    SetFlags(m_Screen.FindItem("ReEnableSave"), bSavingOff ? 0u : uVisible, bSavingOff ? uVisible : 0u);

    // The chain of the usable entries, top to bottom, ends open.
    Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get());
    if (!pForm)
        return;
    // Holds the last usable entry met so far. With Controls and AudioSettings disabled, HowToPlay
    // links down to PadControls, and PadControls links down to VideoSettings.
    Gui::Hash previous;
    for (const char* pszEntry : c_apszEntries)
    {
        const Gui::Hash entry(pszEntry);
        Gui::BaseItem item = m_Screen.FindItem(pszEntry);
        // Old links are cleared first, so an entry that has dropped out keeps none. Clearing
        // inside the loop is enough: an entry's down link is set only later, when the next usable
        // entry is reached.
        pForm->SetNav(entry, Gui::kFormLink_Up, Gui::Hash());
        pForm->SetNav(entry, Gui::kFormLink_Down, Gui::Hash());
        if (!item.IsValid() || !item->AreAllFlags(kUsable))
            continue;
        if (!previous.IsEmpty())
        {
            pForm->SetNav(entry, Gui::kFormLink_Up, previous);
            pForm->SetNav(previous, Gui::kFormLink_Down, entry);
        }
        previous = entry;
    }
}

bool ScreenHelpAndOptionsHandler::HandleHelpEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        // Saving switched on: the entry goes once the save manager is idle.
        if (m_bWaitingForSave)
        {
            const SaveGameMan* pSaves = SaveGameMan::GetInstance();
            // A missing save manager counts as idle, so the wait always has a way to end.
            if (pSaves && !pSaves->IsIdle())
                m_Screen->RequestPump();
            else
            {
                m_bWaitingForSave = false;
                Refresh();
            }
            return true;
        }
        break;
    case kEvent_Entered:
        // The gamer is looked up again for the user who sent this event, since Refresh and
        // ReEnableSaving both work on m_Gamer.
        m_Gamer = GamerOfUser(static_cast<int32_t>(FeEventUser(pEvent, 0)));
        break;
    case kEvent_ButtonActivated:
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
        {
            if (pFrom->GetName() == Gui::Hash("ReEnableSave"))
            {
                const GameState* pState = GameState::GetInstance();
                QOR_CHECK(!pState->IsPending(), "!GameState::GetInstance()->IsBusy()");
                if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
                    pSaves->ReEnableSaving(m_Gamer, pState->GetCurrent() == kGameState_FrontEnd);
                // Set before the pump is requested, because the pump case does nothing of its own
                // unless this flag is on. Refresh then hides the entry if saving is enabled by
                // that time.
                m_bWaitingForSave = true;
                m_Screen->RequestPump();
                return true;
            }
            if (pFrom->GetName() == Gui::Hash("PlayableIntro"))
            {
                StartIntro(FeEventUser(pEvent, 0));
                return true;
            }
        }
        break;
    case kEvent_Back:
        FePopScreen(kBackSeconds, FeEventUser(pEvent, 0));
        return true;
    default:
        break;
    }
    return HandleEvent(pItem, pEvent);
}

void ScreenHelpAndOptionsHandler::StartIntro(uint32_t uUser)
{
    const uint32_t uPeep = UserMan::FindPeepByGuiUser(static_cast<int32_t>(uUser));
    // An intro that cannot start leaves the player where he is.
    if (!PlayableIntroHelper::Start(uPeep))
        return;
    // This can take the present handler down with it, so the rest of the method uses only its
    // argument, locals and statics. Keep member access out of the lines below.
    FeKillScreensAbove(Gui::Hash("ScreenMain"));
    g_nIntroUser = static_cast<int32_t>(uUser);
    GameState* pState = GameState::GetInstance();
    pState->Request(kGameState_InMatch);
    // The observer is static and gets a null context, so it holds no pointer to a handler that
    // will be gone when it is called.
    pState->AddObserver(&ScreenHelpAndOptionsHandler::OnGameStateChanged, nullptr);
}

void ScreenHelpAndOptionsHandler::OnGameStateChanged(void*)
{
    GameState* pState = GameState::GetInstance();
    // Both are checked because the front end can still be current while another state is the goal,
    // as when the match for the intro has just been requested. Only a settled return goes on.
    if (pState->GetCurrent() != kGameState_FrontEnd || pState->GetGoal() != kGameState_FrontEnd)
        return;
    SetFlags(Gui::GetMainItem().FindItem("ScreenMain"), 0, Gui::kBaseFlag_Visible);
    PlayableIntroHelper::Finish(UserMan::FindPeepByGuiUser(g_nIntroUser));
    // Removed after one return, so later visits to the front end don't finish the intro again. The
    // user is cleared last, once Finish has used it.
    pState->RemoveObserver(&ScreenHelpAndOptionsHandler::OnGameStateChanged);
    g_nIntroUser = -1;
}
