/*
 * Shows the remappable channels of a binder copy in a scrolling window and rewrites them through a
 * capture dialog. Channels are addressed by their index in the copy; hidden ones keep their index
 * and are skipped, so a window move goes through RefreshSlots, which also decides whether further
 * scrolling down is possible. Dialogs and the final save are not waited for in place: a sub-state
 * or the leaving flag is set, a pump is requested, and HandleEvent polls on later pumps. The live
 * binder is changed only when back is accepted.
 */
#include "grubs/frontend/ScreenControlsHandler.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeSettingsLinks.h"
#include "grubs/frontend/FeScreenStack.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"

using Script::Datum;

namespace
{
constexpr int32_t kEvent_InputPress = 13;
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_NotCurrent = 32;
constexpr float kBackSeconds = 1.5f;
constexpr const char* kRejectSound = "Fendle/Frontend/FE_Reject";

const char* NameOf(const Datum* p)
{
    return p ? p->GetName().GetText() : "";
}

// No save manager counts as idle, since a wait for it would never end.
bool IsSaveIdle()
{
    const SaveGameMan* pSaves = SaveGameMan::GetInstance();
    return !pSaves || pSaves->IsIdle();
}

// The precision in the formats pads to two digits, so row 3 of "PCMapped%.2uLeft" becomes
// PCMapped03Left. The longest name built with it, TextPCMapped10Left, has 18 characters and fits
// the buffer; one beyond 31 would be cut off.
std::string RowName(const char* pszFormat, uint32_t uRow)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), pszFormat, uRow);
    return sz;
}
} // namespace

// Keeps the device pointer itself, not a copy, so the text must live as long as the handler; null
// selects the keyboard.
ScreenControlsHandler::ScreenControlsHandler(const Gui::Object& parent, Gui::Hash screenId, const char* pszDevice)
    : FeBaseScreenHandler(parent, screenId), m_pszDevice(pszDevice ? pszDevice : ControlBindings::kKeyboard)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenControlsHandler::OnControlsEvent);
}

ScreenControlsHandler::~ScreenControlsHandler()
{
    if (m_pHelperScriptDatum)
        m_pHelperScriptDatum->Release();
    if (m_pBinderDatum)
        m_pBinderDatum->Release();
}

FeBaseScreenHandler* ScreenControlsHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                   const FeScreenArgument& argument)
{
    return new ScreenControlsHandler(parent, screenId, argument.pszText);
}

bool ScreenControlsHandler::OnControlsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenControlsHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleEvent(pItem, pEvent);
}

bool ScreenControlsHandler::IsRemappable(const char* pszChannel) const
{
    return ControlBindings::RemapRules(m_pHelperScriptDatum).IsRemappable(pszChannel, m_pszDevice);
}

// Creates a binder for the player and saves it to a datum, leaving the live one alone. The binder
// is released here, while the datum is the caller's to release. Null means that the user has no
// player slot or that no binder was created.
Datum* ScreenControlsHandler::DefaultBinder() const
{
    const uint32_t uPeep = UserMan::FindPeepByGuiUser(m_GuiUser);
    if (uPeep >= UserMan::kMaxPeeps)
        return nullptr;
    InputBinder* pBinder = UserMan::CreateBinder(uPeep);
    if (!pBinder)
        return nullptr;
    Datum* pDatum = pBinder->Save();
    pBinder->Release();
    return pDatum;
}

// The order matters. The rules file comes first because IsRemappable reads it, the copy is made
// before the searches through it, and UpdateArrows comes last because RefreshSlots sets
// m_bCanScrollDown.
void ScreenControlsHandler::OnEnter()
{
    m_FirstVisible = 0;
    m_LastRemappable = 0;
    if (m_pHelperScriptDatum)
        m_pHelperScriptDatum->Release();
    // Without the file nothing is hidden and nothing shares an input.
    m_pHelperScriptDatum = Datum::Load(kRemapPath);
    for (uint32_t& uChannel : m_SlotChannel)
        uChannel = 0;
    CopyBinder();
    CountRemappable();
    // The list starts at its first shown channel: from a hidden one before
    // it the first press down would show the same rows again.
    m_FirstVisible = FirstShown();
    RefreshSlots();
    UpdateArrows();
}

// Edits go to this clone, so the live binder keeps its bindings until AcceptAndLeave loads the
// clone into it.
void ScreenControlsHandler::CopyBinder()
{
    if (m_pBinderDatum)
        m_pBinderDatum->Release();
    // Cleared before the early returns below, which would otherwise leave a pointer to a released
    // datum for the destructor to release again.
    m_pBinderDatum = nullptr;
    const uint32_t uPeep = UserMan::FindPeepByGuiUser(m_GuiUser);
    if (!QOR_CHECK(uPeep < UserMan::kMaxPeeps, "uPeepIndex < kMaxPeeps"))
        return;
    const InputBinder* pLive = UserMan::GetBinderAt(uPeep, 0);
    Datum* pSaved = pLive ? pLive->Save() : nullptr;
    if (!pSaved)
        return;
    m_pBinderDatum = Datum::Clone(pSaved, true);
    pSaved->Release();
}

// Stores an index, not a count: that of the last remappable channel. With channels 0 and 2
// remappable and 1 and 3 not, m_LastRemappable is 2. With none it keeps the 0 set by OnEnter.
void ScreenControlsHandler::CountRemappable()
{
    for (int32_t i = 0; m_pBinderDatum && i < m_pBinderDatum->GetCount(); ++i)
        if (IsRemappable(NameOf(m_pBinderDatum->GetChild(i))))
            m_LastRemappable = static_cast<uint32_t>(i);
}

// The result 0 also stands for no shown channel at all; ScrollUp then refuses at 0 as it should
// for a first row.
uint32_t ScreenControlsHandler::FirstShown() const
{
    const uint32_t uCount = m_pBinderDatum ? static_cast<uint32_t>(m_pBinderDatum->GetCount()) : 0u;
    for (uint32_t u = 0; u < uCount; ++u)
        if (IsShownChannel(u))
            return u;
    return 0;
}

bool ScreenControlsHandler::IsShownChannel(uint32_t uChannel) const
{
    return m_pBinderDatum && uChannel < static_cast<uint32_t>(m_pBinderDatum->GetCount()) &&
           IsRemappable(NameOf(m_pBinderDatum->GetChild(static_cast<int32_t>(uChannel))));
}

// Fills the rows from m_FirstVisible and records in m_SlotChannel which channel each filled row
// shows. With 14 channels and 1 and 4 hidden, a window from 0 shows 0, 2, 3 and 5 to 12; the last
// remappable is 13, so another step down is allowed. From 2 it shows 2, 3 and 5 to 13, and
// scrolling down ends.
void ScreenControlsHandler::RefreshSlots()
{
    const uint32_t uCount = m_pBinderDatum ? static_cast<uint32_t>(m_pBinderDatum->GetCount()) : 0u;
    uint32_t uChannel = m_FirstVisible;
    uint32_t uLastShown = m_LastRemappable;
    uint32_t uRow = 0;
    for (; uRow < kNumVisibleSlots; ++uRow)
    {
        while (uChannel < uCount && !IsShownChannel(uChannel))
            ++uChannel;
        if (uChannel >= uCount)
            break;
        m_SlotChannel[uRow] = uChannel;
        ShowSlot(uRow, m_pBinderDatum->GetChild(static_cast<int32_t>(uChannel)));
        uLastShown = uChannel;
        ++uChannel;
    }
    // Rows past the last channel have nothing to show.
    for (uint32_t uEmpty = uRow; uEmpty < kNumVisibleSlots; ++uEmpty)
    {
        // ModifyFlags clears the flags given first and sets those given second; ShowSlot makes the
        // opposite call to bring a row back.
        if (Gui::BaseItem button = m_Screen.FindItem(RowName("PCMapped%.2uLeft", uEmpty).c_str()); button.IsValid())
            button->ModifyFlags(Gui::kBaseFlag_Visible, 0);
        if (Gui::BaseItem name = m_Screen.FindItem(RowName("TextPCName%.2u", uEmpty).c_str()); name.IsValid())
            name->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    }
    m_bCanScrollDown = uRow == kNumVisibleSlots && uLastShown != m_LastRemappable;
}

void ScreenControlsHandler::ShowSlot(uint32_t uRow, const Datum* pChannel)
{
    if (!QOR_CHECK(pChannel != nullptr, "Control Screen dealing with NULL mapping data") ||
        !QOR_CHECK(uRow < kNumVisibleSlots, "Control Screen has out-of-range button index"))
        return;
    const std::string nameKey = std::string("Gui.Controls.") + NameOf(pChannel);
    Gui::BaseItem name = m_Screen.FindItem(RowName("TextPCName%.2u", uRow).c_str());
    if (name.IsValid())
        name->ModifyFlags(0, Gui::kBaseFlag_Visible);
    Gui::TextItem(name.Get()).SetText(Gui::LookupText(nameKey.c_str()));
    bool bNoControl = false;
    const std::string text = ControlBindings::DescribeChannel(pChannel, m_pszDevice, &bNoControl);
    Gui::BaseItem button = m_Screen.FindItem(RowName("PCMapped%.2uLeft", uRow).c_str());
    if (!button.IsValid())
        return;
    button->ModifyFlags(0, Gui::kBaseFlag_Visible);
    Gui::BaseItemImpl* pText = button->IsKindOf(Gui::GridItemImpl::g_TypeId)
                                   ? static_cast<Gui::GridItemImpl*>(button.Get())
                                         ->FindItem(RowName("TextPCMapped%.2uLeft", uRow).c_str())
                                   : nullptr;
    Gui::TextItem binding(pText);
    Gui::Colour colour;
    colour.a = 255;
    // Red marks a channel without a control for this device, black one that has a control.
    colour.r = bNoControl ? 255 : 0;
    colour.g = 0;
    colour.b = 0;
    binding.SetColour(colour);
    binding.SetText(text.c_str());
}

void ScreenControlsHandler::UpdateArrows()
{
    // Compared with the first shown channel and not with 0, because hidden channels may come
    // before it.
    if (FeButtonItemImpl* pUp = FeAsMenuButton(m_Screen.FindItem("ArrowUp").Get()))
        pUp->SetLookEnabled(m_FirstVisible > FirstShown());
    if (FeButtonItemImpl* pDown = FeAsMenuButton(m_Screen.FindItem("ArrowDown").Get()))
        pDown->SetLookEnabled(m_bCanScrollDown);
}

bool ScreenControlsHandler::ScrollUp()
{
    // Above the first shown channel there is nothing to show.
    if (m_FirstVisible <= FirstShown())
        return false;
    // The guard above means that m_FirstVisible is at least 1 and that a shown channel lies below
    // it, so the unsigned index cannot wrap and the loop ends on a shown channel. From 5 with 4
    // hidden it goes to 3.
    do
        --m_FirstVisible;
    while (m_FirstVisible > 0 && !IsShownChannel(m_FirstVisible));
    RefreshSlots();
    return true;
}

bool ScreenControlsHandler::ScrollDown()
{
    // The flag promises a shown channel beyond the window, so the loop below finds one before
    // uCount.
    if (!m_bCanScrollDown)
        return false;
    const uint32_t uCount = m_pBinderDatum ? static_cast<uint32_t>(m_pBinderDatum->GetCount()) : 0u;
    do
        ++m_FirstVisible;
    while (m_FirstVisible < uCount && !IsShownChannel(m_FirstVisible));
    RefreshSlots();
    return true;
}

// Starts a capture for one channel and returns at once; UpdateRemap picks up the result on later
// pumps. The shown test also proves that the copy exists, so the GetChild below needs no test of
// its own.
void ScreenControlsHandler::StartCapture(uint32_t uChannel)
{
    if (!IsShownChannel(uChannel))
        return;
    m_SelectedChannel = static_cast<int32_t>(uChannel);
    m_RemapDialog.Clear();
    const bool bPad = std::strcmp(m_pszDevice, ControlBindings::kGamePad) == 0;
    if (bPad)
        for (uint32_t i = 0; i < 8; ++i)
            m_RemapDialog.AddScanSource(RowName("GamePad%u", i).c_str());
    else
        m_RemapDialog.AddScanSource("Keyboard");
    Datum* pChannel = m_pBinderDatum->GetChild(m_SelectedChannel);
    m_Title = std::string("Gui.Control.") + m_pszDevice + "RemapTitle";
    // Only a pad capture gets the matching default channel; for the keyboard null is passed.
    Datum* pDefaults = bPad ? DefaultBinder() : nullptr;
    ControlBindings::BeginCapture(pChannel, pDefaults ? pDefaults->GetChild(NameOf(pChannel)) : nullptr, m_pszDevice,
                                  &m_Capture);
    if (pDefaults)
        pDefaults->Release();
    m_RemapText = std::string("Gui.Controls.") + NameOf(pChannel);
    ShowRemap();
}

// UpdateRemap calls this again for a further round, which is why the title and the text are kept
// in members.
void ScreenControlsHandler::ShowRemap()
{
    m_RemapDialog.Show(255, m_Title.c_str(), "Gui.Controls.EnterNew", m_RemapText.c_str());
    m_eSub = kSub_Remap;
    m_Screen->RequestPump();
}

void ScreenControlsHandler::UpdateRemap()
{
    if (m_RemapDialog.IsActive())
    {
        m_Screen->RequestPump();
        return;
    }
    // Done is the starting value, so a dialog that ends without a chosen action finishes the
    // capture without ApplyCapture being called.
    ControlBindings::CaptureResult eResult = ControlBindings::kCapture_Done;
    const char* pszAction = m_RemapDialog.GetChosenAction();
    if (pszAction && *pszAction && m_pBinderDatum && m_SelectedChannel >= 0 &&
        m_SelectedChannel < m_pBinderDatum->GetCount())
    {
        const ControlBindings::RemapRules rules(m_pHelperScriptDatum);
        eResult = ControlBindings::ApplyCapture(m_pBinderDatum, m_pBinderDatum->GetChild(m_SelectedChannel), rules,
                                                m_pszDevice, pszAction, m_RemapDialog.GetChosenValue(), &m_Capture);
    }
    m_RemapDialog.Close();
    m_eSub = kSub_None;
    if (eResult == ControlBindings::kCapture_Done)
    {
        m_Capture = ControlBindings::Capture();
        RefreshSlots();
        return;
    }
    // With any other result m_Capture is not reset, and the dialog opens again for the same
    // channel to take another input.
    ShowRemap();
}

void ScreenControlsHandler::UpdateInvalidDialog()
{
    if (m_Dialog.IsActive())
    {
        m_Screen->RequestPump();
        return;
    }
    m_Dialog.Close();
    m_eSub = kSub_None;
}

// Looks for the first remappable channel with an invalid binding and makes it the top row, even if
// fewer than 11 channels follow and rows stay empty. Hidden channels are not checked, since the
// player could not change them here.
void ScreenControlsHandler::OnBack()
{
    for (int32_t i = 0; m_pBinderDatum && i < m_pBinderDatum->GetCount(); ++i)
    {
        const Datum* pChannel = m_pBinderDatum->GetChild(i);
        if (!IsRemappable(NameOf(pChannel)) || !ControlBindings::HasInvalidBinding(pChannel, m_pszDevice))
            continue;
        m_FirstVisible = static_cast<uint32_t>(i);
        RefreshSlots();
        UpdateArrows();
        // Only the keyboard holds the player on the screen with a message; for another device the
        // loop ends and the bindings are accepted.
        if (std::strcmp(m_pszDevice, ControlBindings::kKeyboard) != 0)
            break;
        m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, "Gui.InvalidControls.Title",
                      "Gui.InvalidControls.Body", "Gui.Common.Accept", Gui::Text(), Gui::Text(), true,
                      FeStandardDialog::kHighlight_Default, nullptr, nullptr);
        m_eSub = kSub_Invalid;
        m_Screen->RequestPump();
        return;
    }
    AcceptAndLeave();
}

// While a save is running the screen stays, and back must be pressed again. Otherwise the copy
// goes to the live binder and to the gamer's save data before TriggerSaveGame, so that the save
// can include it. There is no test for changes: an untouched binder is saved as well.
void ScreenControlsHandler::AcceptAndLeave()
{
    if (!IsSaveIdle())
        return;
    const uint32_t uPeep = UserMan::FindPeepByGuiUser(m_GuiUser);
    if (m_pBinderDatum && uPeep < UserMan::kMaxPeeps)
    {
        if (InputBinder* pLive = UserMan::GetBinderAt(uPeep, 0))
            InputBinder::Load(pLive, m_pBinderDatum);
        if (const auto gamer = UserMan::GetGamerByGuiUser(m_GuiUser))
            SaveGameHelper::SetBinder(XPlatform::Gamer(gamer.Get()).GetCode(), m_pBinderDatum);
    }
    ReportChanges();
    m_bLeaving = true;
    QOR_CHECK(uPeep < UserMan::kMaxPeeps, "uPeepIndex < kMaxPeeps");
    if (SaveGameMan* pSaves = SaveGameMan::GetInstance())
        pSaves->TriggerSaveGame();
    m_Screen->RequestPump();
}

// Compares with the defaults, not with the bindings found on entry, so a remap made in an earlier
// visit is logged again on the next exit.
void ScreenControlsHandler::ReportChanges()
{
    const FeSettingsLinks& links = FeGetSettingsLinks();
    uint64_t uGamer = 0;
    if (!links.pfnGamerOf || !links.pfnGamerOf(m_GuiUser, &uGamer) || !links.pfnLogCustom || !m_pBinderDatum)
        return;
    const auto log = [&](const std::string& event, const char* pszGroup) { links.pfnLogCustom(event.c_str(), pszGroup); };
    Datum* pDefaults = DefaultBinder();
    if (!pDefaults)
        return;
    const std::string group = std::string(m_pszDevice) + "Controls";
    uint32_t uChanged = 0;
    for (int32_t i = 0; i < m_pBinderDatum->GetCount(); ++i)
    {
        const Datum* pChannel = m_pBinderDatum->GetChild(i);
        // Paired by name: a saved binder may hold its channels in another order.
        const Datum* pDefault = pDefaults->GetChild(NameOf(pChannel));
        if (!pDefault || Datum::HexDigest(pChannel) == Datum::HexDigest(pDefault))
            continue;
        ++uChanged;
        std::vector<std::string> actions;
        ControlBindings::CollectChangedActions(m_pszDevice, pChannel, pDefault, &actions);
        const std::string prefix = std::string(NameOf(pChannel)) + "_remapped_to_";
        if (actions.size() == 1)
        {
            log(prefix + actions[0], group.c_str());
            continue;
        }
        std::string pending;
        for (const std::string& action : actions)
        {
            // Axes get an event each. Two other actions, A and B, of a channel Jump share one: the
            // first waits in pending as Jump_remapped_to_A_and_, and the second completes and logs
            // it.
            if (ControlBindings::IsAnalogAxis(action.c_str()))
                log(prefix + action, group.c_str());
            else if (pending.empty())
                pending = prefix + action + "_and_";
            else
            {
                pending += action;
                log(pending, group.c_str());
            }
        }
    }
    pDefaults->Release();
    const uint32_t uKept = links.pfnGetNumReconfigControls ? links.pfnGetNumReconfigControls(uGamer) : 0u;
    // The total is logged only when it differs from the one kept for the gamer. With 3 changed and
    // 3 kept nothing is sent, even if they are other channels; with 4 changed the event is
    // 4_ControlsReconfigured and 4 is kept.
    if (uChanged >= 1 && uChanged != uKept)
    {
        char szText[48];
        std::snprintf(szText, sizeof(szText), "%u_ControlsReconfigured", uChanged);
        log(szText, "ReconfiguredControls");
        if (links.pfnSetNumReconfigControls)
            links.pfnSetNumReconfigControls(uGamer, uChanged);
    }
}

bool ScreenControlsHandler::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    if (pEvent->GetType() == Gui::kGuiEvent_Pump)
    {
        if (m_eSub == kSub_Remap)
            UpdateRemap();
        else if (m_eSub == kSub_Invalid)
            UpdateInvalidDialog();
        // Waits for the save one pump at a time. These pumps also reach the base handler, while
        // the ordinary ones below end here.
        if (m_bLeaving)
        {
            if (IsSaveIdle())
            {
                m_bLeaving = false;
                FePopScreen(kBackSeconds, m_GuiUser >= 0 ? static_cast<uint32_t>(m_GuiUser) : 0u);
            }
            else
                m_Screen->RequestPump();
            return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
        }
        m_Screen->RequestPump();
        return true;
    }
    // Swallowing input here keeps a second back from storing and saving again while the first save
    // runs.
    if (m_bLeaving)
        return true;
    const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent);
    switch (pEvent->GetType())
    {
    case kEvent_ButtonActivated:
        if (!pFrom)
            break;
        if (pFrom->GetName() == Gui::Hash("ArrowUp") || pFrom->GetName() == Gui::Hash("ArrowDown"))
        {
            // The arrow buttons answer a refused move with the reject sound; the scroll channels
            // further down stay silent.
            const bool bMoved = pFrom->GetName() == Gui::Hash("ArrowUp") ? ScrollUp() : ScrollDown();
            if (bMoved)
                UpdateArrows();
            else
                FePlaySound(kRejectSound);
            return true;
        }
        if (pFrom->GetName() == Gui::Hash("PCReset"))
        {
            // Resets the working copy alone; the live binder follows when back is accepted.
            if (Datum* pDefaults = DefaultBinder())
            {
                ControlBindings::ResetToDefaults(m_pBinderDatum, pDefaults, m_pszDevice);
                pDefaults->Release();
            }
            RefreshSlots();
            return true;
        }
        // The button name gives the row, and m_SlotChannel turns the row into the channel that
        // RefreshSlots put there.
        for (uint32_t uRow = 0; uRow < kNumVisibleSlots; ++uRow)
            if (pFrom->GetName() == Gui::Hash(RowName("PCMapped%.2uLeft", uRow).c_str()))
            {
                StartCapture(m_SlotChannel[uRow]);
                return true;
            }
        break;
    // An open capture is dropped: with the sub-state cleared, the next pump does not apply its
    // result.
    case kEvent_NotCurrent:
        m_RemapDialog.Close();
        m_eSub = kSub_None;
        return true;
    case kEvent_Back:
        OnBack();
        return true;
    case kEvent_InputPress:
        if (pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        {
            const int32_t nChannel = static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel();
            const bool bUp = nChannel >= 0 && nChannel == InputSystem::FindChannel("NavigateScrollUp");
            const bool bDown = nChannel >= 0 && nChannel == InputSystem::FindChannel("NavigateScrollDown");
            if (bUp || bDown)
            {
                if (bUp ? ScrollUp() : ScrollDown())
                    UpdateArrows();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}
