/*
 * Offers three classes for points, asks the player to confirm and hands the chosen class code to
 * the opener. OnEnter just links the buttons; the opener has to call SetGamer for prices and
 * points, and SetCallback to get the answer. A pressed button goes through AskPurchase, which
 * opens a dialog and leaves a waiting step in m_pfnSub that the pump events run until the dialog
 * closes. Nothing here takes points or adds a grub: the code passed by Report is the whole result.
 */
#include "grubs/matchsetup/ScreenPurchaseClassHandler.h"

#include <cstdio>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/StableScreens.h"
#include "xbase/XDebug.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr float kScreenSeconds = 1.5f;

struct ClassRow
{
    const char* pszClass;
    const char* pszButton;
    int32_t nCode;
};
// RefreshClassButton builds the button name as "Buy" plus the class, while the event handler takes
// it from this table, so the two names in a row have to keep to that pattern.
const ClassRow c_Classes[] = {
    {"Scientist", "BuyScientist", kPurchaseClass_Scientist},
    {"Heavy", "BuyHeavy", kPurchaseClass_Heavy},
    {"Scout", "BuyScout", kPurchaseClass_Scout},
};

// Alpha comes first in the arguments, unlike the order of red, green, blue, alpha.
Gui::Colour MakeColour(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    Gui::Colour c;
    c.a = a, c.r = r, c.g = g, c.b = b;
    return c;
}
} // namespace

ScreenPurchaseClassHandler::ScreenPurchaseClassHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenPurchaseClassHandler::OnPurchaseEvent);
}

ScreenPurchaseClassHandler::~ScreenPurchaseClassHandler()
{
    if (m_Dialog.IsActive())
        m_Dialog.Close();
}

FeBaseScreenHandler* ScreenPurchaseClassHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                        const FeScreenArgument&)
{
    return new ScreenPurchaseClassHandler(parent, screenId);
}

ScreenPurchaseClassHandler::Look ScreenPurchaseClassHandler::LookOf(const UserStableGrub* pEntry, uint32_t uPoints)
{
    if (!pEntry)
        return kLook_NotForSale;
    // A price equal to the points can still be paid: with 100 points a price of 100 is affordable
    // and 101 is too expensive.
    return uPoints >= pEntry->GetPrice() ? kLook_Affordable : kLook_TooExpensive;
}

Gui::Colour ScreenPurchaseClassHandler::MainColour(Look look)
{
    switch (look)
    {
    case kLook_Affordable:
        return MakeColour(255, 233, 94, 241);
    case kLook_TooExpensive:
        return MakeColour(255, 150, 54, 54);
    // This covers kLook_NotForSale, the look of a class the stable has no entry for.
    default:
        return MakeColour(255, 54, 54, 54);
    }
}

Gui::Colour ScreenPurchaseClassHandler::BackColour(Look look)
{
    switch (look)
    {
    case kLook_Affordable:
        return MakeColour(255, 90, 85, 85);
    case kLook_TooExpensive:
        return MakeColour(255, 54, 54, 54);
    default:
        return MakeColour(255, 153, 145, 144);
    }
}

void ScreenPurchaseClassHandler::OnEnter()
{
    m_NavLinks.Clear();
    StableScreens::AddColumn(m_NavLinks, {"BuyScientist", "BuyHeavy", "BuyScout", "Back"});
    StableScreens::ApplyLinks(m_NavLinks, m_Screen);
}

void ScreenPurchaseClassHandler::SetGamer(const XPlatform::Gamer& gamer)
{
    m_pStable = StableScreens::FindStable(gamer);
    // Without a valid gamer the points are 0. They are read once here, and the later price checks
    // use this stored number.
    m_Points = gamer.IsValid() ? StableScreens::GamerPoints(gamer.GetCode()) : 0u;
    char szPoints[16];
    std::snprintf(szPoints, sizeof(szPoints), "%u", m_Points);
    StableScreens::SetChildText(m_Screen, "TextValueXP", szPoints);
    for (const ClassRow& row : c_Classes)
        RefreshClassButton(row.pszClass);
    // Refreshing may have switched buttons on or off, so the links are applied again after the
    // last one.
    StableScreens::ApplyLinks(m_NavLinks, m_Screen);
}

void ScreenPurchaseClassHandler::SetCallback(void* pObject, Callback pfnCallback)
{
    m_pCallbackObject = pObject;
    m_pfnCallback = pfnCallback;
}

void ScreenPurchaseClassHandler::RefreshClassButton(const char* pszClass)
{
    char szButton[32];
    std::snprintf(szButton, sizeof(szButton), "Buy%s", pszClass);
    const UserStableGrub* pEntry = m_pStable ? m_pStable->FindGrubForSale(pszClass) : nullptr;
    const Look look = LookOf(pEntry, m_Points);
    // The dashes stay as the price when the class is not for sale.
    char szPrice[16] = "----";
    if (pEntry)
        std::snprintf(szPrice, sizeof(szPrice), "%u", pEntry->GetPrice());
    if (!m_Screen.IsValid())
        return;
    Gui::GridItem button(m_Screen.FindItem(szButton));
    StableScreens::SetChildText(button, "TextDescriptivePointsValue", szPrice);
    for (const char* pszText : {"TextDescriptivePointsValue", "TextDescriptivePoints"})
    {
        // With no button found, the item is empty and the loop passes over it.
        Gui::TextItem text(button.IsValid() ? button.FindItem(pszText) : Gui::BaseItem());
        if (!text.IsValid())
            continue;
        text.SetColour(MainColour(look));
        text.SetBackColour(BackColour(look));
    }
    // Just an affordable class gets an active button, and HandlePurchaseEvent tests the same state
    // before it accepts a press.
    StableScreens::SetChildActive(m_Screen, szButton, look == kLook_Affordable);
}

bool ScreenPurchaseClassHandler::OnPurchaseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenPurchaseClassHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandlePurchaseEvent(pItem, pEvent);
}

bool ScreenPurchaseClassHandler::HandlePurchaseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        if (m_pfnSub)
            (this->*m_pfnSub)();
        break;
    case kEvent_ButtonActivated:
        // The press must come from a button of the table that is active; otherwise it goes on to
        // the base handling.
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
            for (const ClassRow& row : c_Classes)
                if (pFrom->GetName() == Gui::Hash(row.pszButton) && StableScreens::IsChildActive(m_Screen, row.pszButton))
                {
                    // The choice is stored before the question is asked; a refusal sets it back to
                    // kPurchaseClass_None.
                    m_ChosenClass = row.nCode;
                    m_pSelectedEntry = m_pStable ? m_pStable->FindGrubForSale(row.pszClass) : nullptr;
                    AskPurchase();
                    return true;
                }
        break;
    case kEvent_Back:
        Report();
        FePopScreen(kScreenSeconds, static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
        return true;
    default:
        break;
    }
    return HandleEvent(pItem, pEvent);
}

void ScreenPurchaseClassHandler::AskPurchase()
{
    // The entry is tested before its price is read, and the price is compared again although the
    // active button already implies it.
    if (!m_pSelectedEntry || m_Points < m_pSelectedEntry->GetPrice())
    {
        StableScreens::ShowMessage(m_Dialog, "Gui.MyGrubs.PurchaseGrub", "Gui.MyGrubs.PurchaseGrubNO");
        m_ChosenClass = kPurchaseClass_None;
        // The message needs no answer, so its step just waits for it to close.
        m_pfnSub = &ScreenPurchaseClassHandler::WaitForMessage;
    }
    else
    {
        StableScreens::ShowQuestion(m_Dialog, "Gui.MyGrubs.PurchaseGrub", "Gui.MyGrubs.PurchaseGrubYES");
        m_pfnSub = &ScreenPurchaseClassHandler::WaitForAnswer;
    }
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenPurchaseClassHandler::WaitForAnswer()
{
    if (m_Dialog.IsActive())
    {
        // Each pump asks for the next one while the dialog is up, or the wait would depend on
        // pumps requested elsewhere.
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
        return;
    }
    // The step ends before the result is handled, so the answer is acted on once.
    m_pfnSub = nullptr;
    switch (m_Dialog.GetResult())
    {
    case FeStandardDialog::kResult_ButtonA:
        FinishPurchase();
        break;
    // Declining and cancelling both drop the choice and leave the screen open for another one.
    case FeStandardDialog::kResult_ButtonB:
    case FeStandardDialog::kResult_Cancelled:
        m_ChosenClass = kPurchaseClass_None;
        break;
    // An unexpected result fails the check and is then treated as a refusal, so it cannot lead to
    // a purchase.
    default:
        QOR_CHECK(false, "!\"shouldn't get here\"");
        m_ChosenClass = kPurchaseClass_None;
        break;
    }
}

void ScreenPurchaseClassHandler::WaitForMessage()
{
    if (m_Dialog.IsActive())
    {
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
        return;
    }
    m_pfnSub = nullptr;
}

void ScreenPurchaseClassHandler::FinishPurchase()
{
    // The report goes out before the pop, while the handler and its choice still exist.
    Report();
    FePopScreen(kScreenSeconds, static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
}

void ScreenPurchaseClassHandler::Report()
{
    // An opener that set no callback hears nothing.
    // The opener hears once: after its answer it forgets this screen.
    if (m_pfnCallback)
    {
        // The pointer is copied and cleared before the call, so a callback that leads back into
        // Report finds nothing to call.
        const Callback pfnCallback = m_pfnCallback;
        m_pfnCallback = nullptr;
        pfnCallback(m_pCallbackObject, m_ChosenClass);
    }
}
