/*
 * Holds two settings screens: one steps the mouse sensitivity through a fixed table of levels, the
 * other keeps players off the pad controls entry while no pad is connected. On the first, entering
 * turns the stored value into a level, each step takes effect at once, and only leaving stores the
 * value and requests a save. Leaving with a changed level keeps the screen up, ignoring input,
 * until a pump finds the save idle. The settings are reached through optional function pointers,
 * so each is tested before it is called.
 */
#include "grubs/frontend/ScreenMouseHandler.h"

#include <cmath>
#include <cstdio>

#include "grubs/Gui/FeAudioButton.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeSettingsLinks.h"

// Indexed by level and rising, so a step only moves the index. The float is what gets stored and
// is looked up again on entry: if an entry here changes, a value stored from the old one no longer
// matches and falls back to kDefaultLevel.
const float ScreenMouseHandler::kMouseSensitivityLevels[kLevels] = {0.35f, 0.5f,  0.7f, 0.8f, 0.9f, 1.0f,
                                                                    1.15f, 1.45f, 1.7f, 2.0f, 2.35f};

namespace
{
constexpr int32_t kEvent_InputClick = 16;
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr float kBackSeconds = 1.5f;
// Used for both reading and writing, so the two must share it.
constexpr const char* kMouseKey = "MouseSensitivity";

// The channel of an input event on the named item, -1 for other events.
int32_t ChannelOn(const Gui::BaseEventImpl* pEvent, Gui::Hash item)
{
    // The type check makes the cast at the end valid.
    if (!pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        return -1;
    const Gui::BaseItemImpl* pItem = FeEventItem(pEvent);
    if (!pItem || pItem->GetName() != item)
        return -1;
    return static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel();
}

bool IsChannel(int32_t nChannel, const char* pszName)
{
    // A channel of -1 from ChannelOn must not match a name whose lookup is negative as well.
    return nChannel >= 0 && nChannel == InputSystem::FindChannel(pszName);
}
} // namespace

ScreenMouseHandler::ScreenMouseHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenMouseHandler::OnMouseEvent);
}

ScreenMouseHandler::~ScreenMouseHandler() = default;

FeBaseScreenHandler* ScreenMouseHandler::Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument&)
{
    return new ScreenMouseHandler(parent, screenId);
}

bool ScreenMouseHandler::OnMouseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenMouseHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleEvent(pItem, pEvent);
}

uint32_t ScreenMouseHandler::FindLevel(float fValue)
{
    // The tolerance absorbs float rounding and is far below the smallest gap between levels, so
    // one level matches at most. 0.7 gives level 2, while 0.75 matches none and gives the default.
    for (uint32_t i = 0; i < kLevels; ++i)
        if (std::fabs(kMouseSensitivityLevels[i] - fValue) <= 0.00001f)
            return i;
    return kDefaultLevel;
}

void ScreenMouseHandler::OnEnter()
{
    const FeSettingsLinks& links = FeGetSettingsLinks();
    uint64_t uGamer = 0;
    // Kept when the player has no gamer or a link is unset; it maps to level 5.
    float fValue = 1.0f;
    if (links.pfnGamerOf && links.pfnGamerOf(m_GuiUser, &uGamer) && links.pfnGetFloat)
        fValue = links.pfnGetFloat(uGamer, kMouseKey);
    // The entry level is remembered so that AcceptAndLeave can tell whether there is anything to
    // save.
    m_Level = m_EntryLevel = FindLevel(fValue);
    ShowLevel();
}

void ScreenMouseHandler::ShowLevel()
{
    if (auto* pBar = Gui::Cast<FeAudioButton>(m_Screen.FindItem("FXBar").Get()))
        pBar->SetVolume(m_Level);
}

void ScreenMouseHandler::Decrease()
{
    // At the lowest level nothing is applied or redrawn, and the unsigned level can't wrap below
    // 0.
    if (m_Level == 0)
        return;
    --m_Level;
    // Changes the live sensitivity only; the stored setting waits for AcceptAndLeave.
    if (const auto pfnSet = FeGetSettingsLinks().pfnSetMouseSensitivity)
        pfnSet(kMouseSensitivityLevels[m_Level]);
    ShowLevel();
}

void ScreenMouseHandler::Increase()
{
    // The last valid level is kLevels - 1, so the step stops there and the table is never read
    // past its end.
    if (m_Level + 1 >= kLevels)
        return;
    ++m_Level;
    if (const auto pfnSet = FeGetSettingsLinks().pfnSetMouseSensitivity)
        pfnSet(kMouseSensitivityLevels[m_Level]);
    ShowLevel();
}

void ScreenMouseHandler::AcceptAndLeave(uint32_t uUser)
{
    const FeSettingsLinks& links = FeGetSettingsLinks();
    // Back is ignored while an earlier save is still running, even with nothing changed; the
    // player has to press again.
    if (links.pfnIsSaveIdle && !links.pfnIsSaveIdle())
        return;
    // Only the end level counts: going from 5 to 6 and back to 5 leaves at once without a save.
    if (m_Level == m_EntryLevel)
    {
        FePopScreen(kBackSeconds, uUser);
        return;
    }
    // From here the pump branch of HandleEvent does the popping, once the save is idle.
    m_bLeaving = true;
    uint64_t uGamer = 0;
    if (links.pfnGamerOf && links.pfnGamerOf(m_GuiUser, &uGamer) && links.pfnSetFloat)
        links.pfnSetFloat(uGamer, kMouseKey, kMouseSensitivityLevels[m_Level]);
    // Comes after the new value is set, so that the save includes it.
    if (links.pfnRequestSave)
        links.pfnRequestSave();
    m_Screen->RequestPump();
}

bool ScreenMouseHandler::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    const FeSettingsLinks& links = FeGetSettingsLinks();
    if (pEvent->GetType() == Gui::kGuiEvent_Pump)
    {
        // Without an idle link the save counts as finished and the screen pops on the next pump.
        // Clearing the flag keeps it from popping twice.
        if (m_bLeaving && (!links.pfnIsSaveIdle || links.pfnIsSaveIdle()))
        {
            m_bLeaving = false;
            // A negative user can't be passed on as unsigned, so user 0 stands in for it.
            FePopScreen(kBackSeconds, m_GuiUser >= 0 ? static_cast<uint32_t>(m_GuiUser) : 0u);
        }
        else
            m_Screen->RequestPump();
        return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
    }
    // Swallows everything but pumps, so the level can't change after it was stored. It must stay
    // below the pump branch, or the wait would never end.
    if (m_bLeaving)
        return true;
    const Gui::Hash bar("FXBar");
    if (pEvent->GetType() == kEvent_InputClick)
    {
        const int32_t nChannel = ChannelOn(pEvent, bar);
        if (IsChannel(nChannel, "Prior"))
        {
            Decrease();
            return true;
        }
        if (IsChannel(nChannel, "Next"))
        {
            Increase();
            return true;
        }
    }
    if (pEvent->GetType() == kEvent_ButtonActivated)
    {
        const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
        if (pFrom && pFrom->GetName() == bar && pFrom->IsKindOf(FeAudioButton::g_TypeId))
        {
            // A press on the bar counts as a step only when this user is over one of its arrows;
            // elsewhere on the bar it goes to the base handler.
            const int32_t nSide =
                static_cast<const FeAudioButton*>(pFrom)->GetArrowHover(FeEventUser(pEvent, 0));
            if (nSide == FeAudioButton::kHover_Left)
            {
                Decrease();
                return true;
            }
            if (nSide == FeAudioButton::kHover_Right)
            {
                Increase();
                return true;
            }
        }
    }
    if (pEvent->GetType() == kEvent_Back)
    {
        AcceptAndLeave(FeEventUser(pEvent, 0));
        return true;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

// ---------------------------------------------------------------- PC controls

ScreenPCControlsHandler::ScreenPCControlsHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenPCControlsHandler::OnPCControlsEvent);
}

ScreenPCControlsHandler::~ScreenPCControlsHandler() = default;

FeBaseScreenHandler* ScreenPCControlsHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                     const FeScreenArgument&)
{
    return new ScreenPCControlsHandler(parent, screenId);
}

bool ScreenPCControlsHandler::OnPCControlsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenPCControlsHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleEvent(pItem, pEvent);
}

bool ScreenPCControlsHandler::IsPadPresent()
{
    // Looks up "GamePad0", "GamePad1" and so on. A source may exist without a pad attached, so its
    // status is checked too, and one connected pad is enough.
    for (uint32_t i = 0; i < kPadSources; ++i)
    {
        char szName[16];
        std::snprintf(szName, sizeof(szName), "GamePad%u", i);
        const InputSource* pSource = InputSystem::FindSource(szName);
        if (pSource && pSource->GetStatus() == InputSource::kStatus_Connected)
            return true;
    }
    return false;
}

void ScreenPCControlsHandler::DisablePadButton()
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
    {
        // Links the entries on either side directly to each other, so moving up or down steps past
        // the pad button.
        pForm->SetNavUp(Gui::Hash("MouseSensitivity"), Gui::Hash("Controls"));
        pForm->SetNavDown(Gui::Hash("Controls"), Gui::Hash("MouseSensitivity"));
    }
    if (Gui::BaseItem pad = m_Screen.FindItem("ControlsPad"); pad.IsValid())
        pad->ModifyFlags(Gui::kBaseFlag_Active, 0);
}

void ScreenPCControlsHandler::OnEnter()
{
    if (!IsPadPresent())
        DisablePadButton();
}

bool ScreenPCControlsHandler::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Checked again at the press, because a pad present in OnEnter may have been unplugged since.
    // With a pad connected the press goes on to the base handler.
    if (pEvent && pEvent->GetType() == kEvent_ButtonActivated && !IsPadPresent())
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent); pFrom && pFrom->GetName() == Gui::Hash("ControlsPad"))
        {
            DisablePadButton();
            FePlaySound("Fendle/Frontend/FE_Reject");
            return true;
        }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}
