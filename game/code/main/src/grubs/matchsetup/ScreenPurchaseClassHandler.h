// "BuyGrubClass": the three grub classes a player can buy for his stable
// with points, each with its price (greyed when it cannot be bought or the
// points fall short). Buying asks first, then hands the class back to the
// opener (the grub management screen), which spends the points.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "xplatform/XPlatformPlayers.h"

struct FeScreenArgument;
class UserStableData;
class UserStableGrub;

enum ePurchaseClass : int32_t
{
    kPurchaseClass_None = 0,
    kPurchaseClass_Scout = 2,
    kPurchaseClass_Scientist = 3,
    kPurchaseClass_Heavy = 4,
};

class ScreenPurchaseClassHandler : public FeBaseScreenHandler
{
public:
    // Told the chosen class when the screen leaves (kPurchaseClass_None
    // when nothing was bought).
    using Callback = void (*)(void* pObject, int32_t nClass);

    ScreenPurchaseClassHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenPurchaseClassHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnPurchaseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void SetGamer(const XPlatform::Gamer& gamer);
    void SetCallback(void* pObject, Callback pfnCallback);

    // What a class's price looks like on its button.
    enum Look : int32_t
    {
        kLook_Affordable,
        kLook_TooExpensive,
        kLook_NotForSale,
    };
    static Look LookOf(const UserStableGrub* pEntry, uint32_t uPoints);
    // Main and back-layer colours of the class texts per look.
    static Gui::Colour MainColour(Look look);
    static Gui::Colour BackColour(Look look);

    uint32_t GetPoints() const { return m_Points; }
    int32_t GetChosenClass() const { return m_ChosenClass; }
    FeStandardDialog& GetDialog() { return m_Dialog; }
    bool IsWaiting() const { return m_pfnSub != nullptr; }
    void OnEnter() override;

private:
    bool HandlePurchaseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void RefreshClassButton(const char* pszClass);
    void AskPurchase();
    void WaitForAnswer();
    void WaitForMessage();
    void FinishPurchase();
    void Report();

    void* m_pCallbackObject = nullptr;
    Callback m_pfnCallback = nullptr;
    int32_t m_ChosenClass = kPurchaseClass_None;
    const UserStableGrub* m_pSelectedEntry = nullptr;
    uint32_t m_Points = 0;
    UserStableData* m_pStable = nullptr;
    FeStandardDialog m_Dialog;
    GuiNavLinks m_NavLinks;
    void (ScreenPurchaseClassHandler::*m_pfnSub)() = nullptr;
};
