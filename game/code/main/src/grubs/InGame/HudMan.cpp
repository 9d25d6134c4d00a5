/*
 * Owns the HUD's elements, one slot per component, and decides on each drawn frame which of them
 * show. Initialise makes them, loads them and then reads their settings; GraphicalUpdate refreshes
 * the shared grub screen positions before it shows or hides and updates each element. Visibility
 * lives in the bits of m_Shown, with m_Suspended holding those that HideAllComponents took away.
 * The calls that show, aim or label things during a turn return early while a shot is being
 * simulated, so a simulation leaves the picture alone. A slot may be empty, so its pointer is
 * tested before use.
 */
#include "grubs/InGame/HudMan.h"

#include <cstring>
#include <string>

#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Hud/HudFrame.h"
#include "grubs/InGame/EquipPanelState.h"
#include "grubs/InGame/HudEquipNumbers.h"
#include "grubs/InGame/HudEquipPanel.h"
#include "grubs/InGame/HudGadgetIcon.h"
#include "grubs/InGame/HudGeneralArrow.h"
#include "grubs/InGame/HudPowerBar.h"
#include "grubs/InGame/HudReticle.h"
#include "grubs/InGame/HudFuseAndBars.h"
#include "grubs/InGame/HudGrubName.h"
#include "grubs/InGame/HudTimer.h"
#include "grubs/InGame/HudWind.h"
#include "grubs/InGame/HudGameState.h"
#include "grubs/InGame/InGameIds.h"
#include "grubs/InGame/InGameLinks.h"
#include "grubs/World/HudWorldTextItems.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXRenderManager.h"
#include "xrender/XOpenGLRenderManager.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XString.h"

QOR_IMPLEMENT_TASK_CLASS(HudMan, BaseManager, XEntityClass, &CLSID_HudMan, &g_GameUnit)

HudMan* HudMan::c_pTheInstance = nullptr;

// False when there is no task manager or it has no hooks, so the HUD then takes calls as usual.
bool HudIsSimulating()
{
    TaskMan* pTasks = TaskMan::GetInstance();
    TaskManHooks* pHooks = pTasks ? pTasks->GetHooks() : nullptr;
    return pHooks && pHooks->IsSimulatingShot();
}

namespace
{
// The order the elements are made in, and the order their Load (create)
// runs in.
constexpr int32_t c_aConstructOrder[] = {0, 14, 2, 4, 5, 6, 8, 9, 10, 11, 1, 15, 3, 12, 13, 16, 17, 18, 23, 21, 22, 7};
// Names each slot from 0 to 23 once. The array is sized by kHudComponent_Max, so a component added
// without an entry here would leave a trailing 0: slot 0 would load twice and the new one not at
// all.
constexpr int32_t c_aCreateOrder[kHudComponent_Max] = {9,  2,  8,  3,  12, 5, 10, 15, 11, 4, 16, 17,
                                                       18, 21, 19, 20, 22, 0, 14, 7,  1,  6, 13, 23};

// MakeMatchElement is asked first, and the switch serves only the components it answers with null.
// A component unknown to both leaves its slot empty.
HudBase* MakeDefaultElement(int32_t nComponent, HudGrubScreenData* pTracker)
{
    if (HudBase* p = MakeMatchElement(nComponent, pTracker))
        return p;
    switch (nComponent)
    {
    case kHudComponent_Reticle:
        return new HudReticle(pTracker);
    case kHudComponent_Power:
        return new HudPowerBar(pTracker);
    case kHudComponent_EquipPanel:
        return new HudEquipPanel;
    case kHudComponent_GadgetIcon:
        return new HudGadgetIcon(pTracker);
    case kHudComponent_EquipNumbers:
        return new HudEquipNumbers(pTracker);
    case kHudComponent_GeneralArrow:
        return new HudGeneralArrow(pTracker);
    case kHudComponent_WorldtextItems:
        return new HudWorldTextItems(pTracker);
    case kHudComponent_Timer:
        return new HudTimer;
    case kHudComponent_Wind:
        return new HudWind;
    case kHudComponent_GrubName:
        return new HudGrubName(pTracker);
    case kHudComponent_GrubArrow:
        return new HudGrubArrow(pTracker);
    case kHudComponent_FuseTime:
        return new HudFuseTime(pTracker);
    case kHudComponent_EfmvBars:
        return new HudEfmvBars;
    default:
        // Elements still to come (timer, wind, names, commentary, ...).
        return nullptr;
    }
}

// Used by Initialise alone, so a new maker takes effect at the next Initialise and leaves existing
// elements as they are.
HudMan::ElementMaker g_pfnMaker = &MakeDefaultElement;

bool IsComponent(int32_t n)
{
    return n >= 0 && n < kHudComponent_Max;
}

// Null for an empty slot and also for an element of another class, which a replaced maker may have
// put there. The getters below therefore never hand out a wrongly typed pointer.
template <class T>
T* ElementAs(const std::unique_ptr<HudBase>& p)
{
    return dynamic_cast<T*>(p.get());
}
} // namespace

HudMan::ElementMaker HudMan::SetElementMaker(ElementMaker pfnMaker)
{
    // The default maker is reported as null, and null sets the default, so a caller can hand the
    // returned value back to restore what was there.
    ElementMaker pOld = g_pfnMaker == &MakeDefaultElement ? nullptr : g_pfnMaker;
    g_pfnMaker = pfnMaker ? pfnMaker : &MakeDefaultElement;
    return pOld;
}

HudMan::HudMan()
{
    // The first instance keeps the global pointer; the destructor clears it only if it points at
    // the object being destroyed.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

HudMan::~HudMan()
{
    // The elements go while c_pTheInstance and m_Tracker, whose address they were given, still
    // exist.
    for (std::unique_ptr<HudBase>& p : m_apElements)
        p.reset();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void HudMan::Initialise()
{
    m_Enabled = 1;
    // Only these two start out shown; other components wait for a call that sets their bit.
    m_Shown = (1u << kHudComponent_Commentary) | (1u << kHudComponent_Subtitle);
    m_Suspended = 0;
    // Old elements are all destroyed before any new one is made, so two sets never exist side by
    // side.
    for (std::unique_ptr<HudBase>& p : m_apElements)
        p.reset();
    // The makers receive the tracker's address before RefreshTracker has set its count, so an
    // element's constructor must not rely on the count.
    for (int32_t n : c_aConstructOrder)
        m_apElements[n].reset(g_pfnMaker(n, &m_Tracker));
    RefreshTracker();
    // The cut-scene bars and the subtitles come after the tracker; their
    // slots are made here when a maker gives them.
    for (int32_t n : {int32_t(kHudComponent_EfmvBars), int32_t(kHudComponent_Subtitle)})
        m_apElements[n].reset(g_pfnMaker(n, &m_Tracker));
    // Loading starts once all slots are filled, in an order of its own. Settings follow after the
    // last Load because they act on what Load made, as when HudGrubSelect scales its arrow mesh.
    for (int32_t n : c_aCreateOrder)
        if (m_apElements[n])
            m_apElements[n]->Load();
    LoadSettings(nullptr, 0);
    m_Reload = 0;
    m_bFrameSeen = false;
}

void HudMan::RefreshTracker()
{
    // The round's one tracker (the grub manager makes it), read directly.
    const GrubTracker* pTracker = GrubTracker::GetInstance();
    // The count is clamped to the tracker's slots, which bounds the loop in UpdateTracker. It is
    // taken here and not per frame.
    const uint32_t uCount = pTracker ? pTracker->GetCount() : 0;
    m_Tracker.Init(int32_t(uCount < HudGrubScreenData::kSlots ? uCount : HudGrubScreenData::kSlots));
}

// A null list means every element. Otherwise the first uCount entries are used as slot indices
// without a range test, so the caller must pass valid components.
void HudMan::LoadSettings(const int32_t* pComponents, uint32_t uCount)
{
    Script::Datum* pRoot = Script::Datum::Load(kDataFile);
    if (!pRoot)
    {
        // Every element keeps its defaults; said once for the manager.
        if (!m_bReportedMissingFile)
            QorPrintf("HudMan : the HUD data file %s cannot be read; the HUD keeps its defaults\n", kDataFile);
        m_bReportedMissingFile = true;
        return;
    }
    if (pComponents)
    {
        for (uint32_t i = 0; i < uCount; ++i)
            if (m_apElements[pComponents[i]])
                m_apElements[pComponents[i]]->LoadSettings(pRoot);
    }
    else
        for (std::unique_ptr<HudBase>& p : m_apElements)
            if (p)
                p->LoadSettings(pRoot);
    // One loaded tree serves all the elements and is released after the last of them has read it.
    pRoot->Release();
}

int32_t HudMan::LogicalUpdate(uint32_t uClock)
{
    if (m_Reload)
    {
        // The request is cleared before loading, so a file that cannot be read is not tried again
        // at each step.
        m_Reload = 0;
        static constexpr int32_t c_aReload[] = {kHudComponent_EfmvBars, kHudComponent_SpeechBubbles};
        // The count passed has to match the length of c_aReload.
        LoadSettings(c_aReload, 2);
    }
    // Hidden elements take the logical step too; m_Shown is not consulted here.
    for (std::unique_ptr<HudBase>& p : m_apElements)
        if (p)
            p->LogicalUpdate(uClock);
    return 33;
}

// Projects each grub's world position into HUD coordinates. A grub without a position, or one that
// cannot be projected, keeps its last screen place instead of jumping to the origin.
void HudMan::UpdateTracker()
{
    const GrubTracker* pTracker = GrubTracker::GetInstance();
    if (pTracker)
        for (int32_t n = m_Tracker.m_GrubCount - 1; n >= 0; --n)
        {
            float x = 0.0f, y = 0.0f;
            if (!pTracker->GetGrubPosition(n, x, y))
                continue;
            XVector3f vHud;
            if (HudFrame::ProjectWorld({x, y, 0.0f}, &vHud))
                m_Tracker.m_ScreenPos[n] = {vHud.x, vHud.y};
        }
    // The HUD size of one world unit is the difference between two projected points: if (0, 0)
    // lands on (100, 50) and (1, 1) on (102, 53), it is (2, 3). Both must project, or the old size
    // stays.
    XVector3f v0, v1;
    if (HudFrame::ProjectWorld({0.0f, 0.0f, 0.0f}, &v0) && HudFrame::ProjectWorld({1.0f, 1.0f, 0.0f}, &v1))
        m_Tracker.m_UnitSize = {v1.x - v0.x, v1.y - v0.y};
}

int32_t HudMan::GraphicalUpdate(uint32_t uClock)
{
    // The first frame after Initialise has no earlier clock to compare with and counts as 0
    // seconds. After that, clocks 1000 and 1016 give 0.016.
    const float fSeconds = m_bFrameSeen ? static_cast<float>(uClock - m_LastFrameClock) / 1000.0f : 0.0f;
    m_LastFrameClock = uClock;
    m_bFrameSeen = true;
    InGameLinks::UpdateModels(fSeconds);
    // Has to come before the elements' updates, which read the screen positions; otherwise labels
    // and arrows would trail their grubs by a frame.
    UpdateTracker();
    const bool bBars = (m_Shown & (1u << kHudComponent_EfmvBars)) != 0;
    for (int32_t i = 0; i < kHudComponent_Max; ++i)
    {
        HudBase* p = m_apElements[i].get();
        if (!p)
            continue;
        // Three things can hide an element: the manager is disabled, its bit is clear, or the
        // cut-scene bars are shown and the mask lists it. None of them changes m_Shown, so the
        // element returns by itself when the cause ends.
        bool bVisible = m_Enabled && (m_Shown & (1u << i));
        if (bBars && (kHudMask_HiddenUnderBars & (1u << i)))
            bVisible = false;
        if (bVisible)
            p->Show(true);
        else
            p->Hide(true);
        // Hidden elements are updated as well, because some finish their hiding there: HudHotSeat
        // kills its screen in Update.
        p->Update(fSeconds);
    }
    return 0;
}

void HudMan::Shutdown()
{
    InGameLinks::ClearModels();
    for (std::unique_ptr<HudBase>& p : m_apElements)
        if (p)
        {
            // Unload runs while the element is still whole, ahead of its destructor.
            p->Unload();
            p.reset();
        }
}

uint32_t HudMan::GetDataSize()
{
    return kOwnDataSize + BaseManager::GetDataSize();
}

// Writes m_Shown at byte 0, m_Suspended at 4 and m_Enabled at 8, then the base class's data from
// kOwnDataSize on. LoadData must read the same layout, and GetDataSize must return the same sum.
// The elements' own state is not written.
uint32_t HudMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Shown, 4);
    std::memcpy(pDest + 4, &m_Suspended, 4);
    pDest[8] = m_Enabled;
    return kOwnDataSize + BaseManager::SaveData(pDest + kOwnDataSize);
}

uint32_t HudMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Shown, pSource, 4);
    std::memcpy(&m_Suspended, pSource + 4, 4);
    // Any nonzero byte becomes 1, so the flag holds only 0 or 1 after a load.
    m_Enabled = pSource[8] ? 1 : 0;
    return kOwnDataSize + BaseManager::LoadData(pSource + kOwnDataSize);
}

void HudMan::PostLoad()
{
    for (std::unique_ptr<HudBase>& p : m_apElements)
        if (p)
            p->PostLoad();
}

// ---- visibility ----

void HudMan::SetComponentShown(int32_t nComponent, bool bShown, bool bImmediately)
{
    if (HudIsSimulating())
        return;
    // The limit is the 32 bits of m_Shown, not the number of components, so a bit without an
    // element can be set. A shift by 32 or more would be undefined.
    if (!QOR_CHECK(nComponent >= 0 && nComponent < 32, "uIndex < sizeof(m_Flags) * 8"))
        return;
    if (bShown)
        m_Shown |= 1u << nComponent;
    else
        m_Shown &= ~(1u << nComponent);
    // Without bImmediately only the bit changes, and the next GraphicalUpdate shows or hides the
    // element with its animation. With it the element switches at once, unanimated.
    if (bImmediately && IsComponent(nComponent) && m_apElements[nComponent])
    {
        if (bShown)
            m_apElements[nComponent]->Show(false);
        else
            m_apElements[nComponent]->Hide(false);
    }
}

bool HudMan::IsComponentShown(int32_t nComponent) const
{
    return nComponent >= 0 && nComponent < 32 && (m_Shown & (1u << nComponent)) != 0;
}

// Moves each shown bit from m_Shown to m_Suspended: components 1 and 2 shown become 1 and 2
// suspended. A second call adds only what was shown since, so the first set is not lost.
void HudMan::HideAllComponents()
{
    if (HudIsSimulating())
        return;
    for (int32_t i = 0; i < kHudComponent_Max; ++i)
        if (m_Shown & (1u << i))
        {
            m_Shown &= ~(1u << i);
            m_Suspended |= 1u << i;
            if (m_apElements[i])
                m_apElements[i]->Hide(false);
        }
}

// Brings back just the suspended components. One that was already hidden before HideAllComponents
// stays hidden, and one shown in between stays shown.
void HudMan::RestoreAllComponents()
{
    if (HudIsSimulating())
        return;
    for (int32_t i = 0; i < kHudComponent_Max; ++i)
        if (m_Suspended & (1u << i))
        {
            m_Shown |= 1u << i;
            m_Suspended &= ~(1u << i);
            if (m_apElements[i])
                m_apElements[i]->Show(false);
        }
}

void HudMan::SetEnabled(bool bEnabled)
{
    if (!HudIsSimulating())
        m_Enabled = bEnabled ? 1 : 0;
}

void HudMan::SetTurnFlagA(bool bValue)
{
    if (HudIsSimulating())
        return;
    for (std::unique_ptr<HudBase>& p : m_apElements)
        if (p)
            p->SetValueA(bValue);
}

void HudMan::SetTurnFlagB(bool bValue)
{
    if (HudIsSimulating())
        return;
    for (std::unique_ptr<HudBase>& p : m_apElements)
        if (p)
            p->SetValueB(bValue);
}

void HudMan::NotifyGrub(int32_t nComponent, bool bOn, uint32_t uGrub)
{
    // Simulation, an unknown component and an empty slot are all passed over silently, so callers
    // need not test for them.
    if (HudIsSimulating() || !IsComponent(nComponent) || !m_apElements[nComponent])
        return;
    if (bOn)
        m_apElements[nComponent]->NotifyGrubOn(uGrub);
    else
        m_apElements[nComponent]->NotifyGrubOff(uGrub);
}

// ---- messages ----



void HudMan::ShowEquipCommentary(int32_t EquipID)
{
    // The range is tested before GetEquipName is asked. The equip panel must exist too, although
    // the text goes to the commentary.
    if (HudIsSimulating() || !GetEquipPanel() || EquipID < 0 || EquipID >= kEquip_Max)
        return;
    // The key is the equip's name between a fixed prefix and ".Prompt". An empty translation shows
    // nothing.
    XString Text = EquipPanelState::Get().Translate(
        (std::string("Gui.WeaponPanel.") + EquipEnum::GetEquipName(EquipID) + ".Prompt").c_str());
    if (!Text.IsEmpty())
        ShowCommentary(Text, true, false);
}

// ---- aiming and weapons ----

float HudMan::AimScale(float fCameraDistance)
{
    // Grows in a straight line with the camera's distance, so the indicator moves further out as
    // the view widens: 900 gives 4.8 and 325 gives 2.4.
    return 4.8f * (fCameraDistance + 250.0f) / 1150.0f;
}

// The distance is the z of the landscape layer's camera. On false the output is left untouched.
bool HudMan::GetAimCameraDistance(float* pfDistance)
{
    IXRenderManager* pRender = QorGetRenderManager();
    IXCamera* pCamera = pRender ? pRender->GetLayerCamera("Main:Landscape") : nullptr;
    if (!pCamera)
        return false;
    *pfDistance = pCamera->GetPosition().z;
    return true;
}

void HudMan::SetAimIndicator(const XVector3f& vOrigin, const XVector3f& vDirection)
{
    if (HudIsSimulating())
        return;
    float z = 0.0f;
    // Without a camera the scale is 0, which puts the indicator on the origin itself. With a
    // camera at 900, origin (10, 20, 0) and direction (1, 0, 0) give (14.8, 20, 0); a longer
    // direction moves it proportionally further.
    const float s = GetAimCameraDistance(&z) ? AimScale(z) : 0.0f;
    const XVector3f p{vOrigin.x + vDirection.x * s, vOrigin.y + vDirection.y * s, vOrigin.z + vDirection.z * s};
    // Reticle and power bar get the same point and direction, which keeps them lined up.
    if (HudReticle* pReticle = GetReticle())
        pReticle->SetAim(p, vDirection);
    if (HudPowerBar* pPower = GetPowerBar())
        pPower->SetAim(p, vDirection);
}

void HudMan::SetCurrentEquip(int32_t EquipID)
{
    if (HudIsSimulating())
        return;
    // The check also guards the g_IconNumbers lookup below, which has no test of its own.
    if (!QOR_CHECK((0 <= EquipID) && (EquipID < kEquip_Max), "(0 <= EquipID) && (EquipID < kEquip_Max)"))
        return;
    if (HudEquipPanel* pPanel = GetEquipPanel())
        pPanel->SetCurrentEquip(EquipID);
    if (HudGadgetIcon* pIcon = GetGadgetIcon())
        pIcon->SetIconFrame(g_IconNumbers[EquipID]);
}

void HudMan::SetGadgetIconNumber(uint32_t uNumber)
{
    if (HudIsSimulating())
        return;
    if (HudGadgetIcon* pIcon = GetGadgetIcon())
        pIcon->SetNumber(uNumber & 0xFF);
}

void HudMan::CloseEquipPanel()
{
    if (HudIsSimulating())
        return;
    HudEquipPanel* pPanel = GetEquipPanel();
    // Does nothing unless the panel is marked shown and already has its screen, so an open request
    // whose screen is not built yet is kept.
    if (!pPanel || !IsComponentShown(kHudComponent_EquipPanel) || !pPanel->HasScreen())
        return;
    // The bit is cleared along with the direct Hide; if it stayed set, the next GraphicalUpdate
    // would show the panel again.
    m_Shown &= ~(1u << kHudComponent_EquipPanel);
    pPanel->Hide(false);
}

void HudMan::OpenEquipPanel()
{
    // Shown at once, in the step that asked: the open panel takes the
    // player's input from the game, so a panel that waited for the next
    // drawn frame would take it at a step that depends on the frame rate.
    SetComponentShown(kHudComponent_EquipPanel, true, true);
}

void HudMan::EnableEquipShop()
{
    // During a simulation the pointer is taken as null, so one test covers both the simulation and
    // a panel that does not exist. The calls below use the same form.
    if (HudEquipPanel* pPanel = HudIsSimulating() ? nullptr : GetEquipPanel())
        pPanel->EnableShop();
}

void HudMan::SetEquipPanelFilter(EquipFilter* pFilter)
{
    if (HudEquipPanel* pPanel = HudIsSimulating() ? nullptr : GetEquipPanel())
        pPanel->SetFilter(pFilter);
}

void HudMan::PushEquipFilter(EquipFilter* pFilter)
{
    if (HudEquipPanel* pPanel = HudIsSimulating() ? nullptr : GetEquipPanel())
        pPanel->PushFilter(pFilter);
}

void HudMan::RemoveEquipFilter(EquipFilter* pFilter)
{
    if (HudEquipPanel* pPanel = HudIsSimulating() ? nullptr : GetEquipPanel())
        pPanel->RemoveFromList(pFilter);
}

// Has no simulation test, unlike the calls around it, so the stock can be read during a simulated
// shot. Null without a panel.
EquipPanelList* HudMan::GetEquipStock()
{
    HudEquipPanel* pPanel = GetEquipPanel();
    return pPanel ? pPanel->GetStock() : nullptr;
}

bool HudMan::SelectEquipRow(uint32_t uRow)
{
    HudEquipPanel* pPanel = HudIsSimulating() ? nullptr : GetEquipPanel();
    if (!pPanel)
        return false;
    XString Text;
    // One call gives both the outcome and the prompt. The prompt is shown whatever the outcome, so
    // a refused row can still explain itself.
    const bool bPicked = pPanel->GetSelectPrompt(uRow, &Text);
    if (!Text.IsEmpty())
        ShowCommentary(Text, true, false);
    return bPicked;
}

void HudMan::ShowEquipNumbers(const XVector2f& vWorld, const XVector2f& vOffset, uint32_t uNumber)
{
    if (HudEquipNumbers* pNumbers = HudIsSimulating() ? nullptr : GetEquipNumbers())
        pNumbers->ShowNumber(vWorld, vOffset, uNumber);
}

void HudMan::SetGeneralArrowPosition(float x, float y)
{
    if (HudGeneralArrow* pArrow = HudIsSimulating() ? nullptr : GetGeneralArrow())
        pArrow->SetOffset(x, y);
}

void HudMan::SetGeneralArrowAngle(float fDegrees)
{
    // Converts to radians about z: 90 degrees become about 1.5708. The simulation test is left to
    // SetGeneralArrowRotation.
    SetGeneralArrowRotation({0.0f, 0.0f, fDegrees * 3.14159265358979323846f / 180.0f});
}

void HudMan::SetGeneralArrowRotation(const XVector3f& vRadians)
{
    if (HudGeneralArrow* pArrow = HudIsSimulating() ? nullptr : GetGeneralArrow())
        pArrow->SetRotation(vRadians);
}

// ---- world text ----

uint32_t HudMan::AddWorldText(const XVector2f& vWorld, const char* pszText, uint32_t uColour)
{
    HudWorldTextItems* pTexts = HudIsSimulating() ? nullptr : GetWorldText();
    if (!pTexts)
        return HudWorldTextItems::kFreeHandle;
    // The world text component is shown as soon as a text is added, and RemoveWorldText clears the
    // bit again once the last one has gone. kFreeHandle tells the caller that nothing was added.
    m_Shown |= 1u << kHudComponent_WorldtextItems;
    return pTexts->Add(vWorld, pszText, uColour);
}

void HudMan::RemoveWorldText(uint32_t uHandle)
{
    HudWorldTextItems* pTexts = HudIsSimulating() ? nullptr : GetWorldText();
    if (!pTexts)
        return;
    pTexts->Remove(uHandle);
    if (pTexts->GetCount() == 0)
        m_Shown &= ~(1u << kHudComponent_WorldtextItems);
}

void HudMan::UpdateWorldText(const char* pszText, const XVector2f& vWorld, uint32_t uHandle)
{
    if (HudWorldTextItems* pTexts = HudIsSimulating() ? nullptr : GetWorldText())
        pTexts->SetText(pszText, vWorld, uHandle);
}

void HudMan::ForwardWorldText(uint32_t uHandle, const XVector2f& vWorld)
{
    if (HudWorldTextItems* pTexts = HudIsSimulating() ? nullptr : GetWorldText())
        pTexts->SetPosition(uHandle, vWorld);
}

XVector2f HudMan::GetTrackedGrubPosition(uint32_t uGrub) const
{
    // An index outside the slots gives (0, 0), which a caller cannot tell from a real position
    // there.
    if (!QOR_CHECK(uGrub < HudGrubScreenData::kSlots, "GrubIndex < kMaxGrubsPerRound"))
        return {0.0f, 0.0f};
    return m_Tracker.m_ScreenPos[uGrub];
}

// ---- elements ----

HudBase* HudMan::GetElement(int32_t nComponent) const
{
    return IsComponent(nComponent) ? m_apElements[nComponent].get() : nullptr;
}
HudEquipPanel* HudMan::GetEquipPanel() const { return ElementAs<HudEquipPanel>(m_apElements[kHudComponent_EquipPanel]); }
HudPowerBar* HudMan::GetPowerBar() const { return ElementAs<HudPowerBar>(m_apElements[kHudComponent_Power]); }
HudReticle* HudMan::GetReticle() const { return ElementAs<HudReticle>(m_apElements[kHudComponent_Reticle]); }
HudGadgetIcon* HudMan::GetGadgetIcon() const { return ElementAs<HudGadgetIcon>(m_apElements[kHudComponent_GadgetIcon]); }
HudEquipNumbers* HudMan::GetEquipNumbers() const
{
    return ElementAs<HudEquipNumbers>(m_apElements[kHudComponent_EquipNumbers]);
}
HudGeneralArrow* HudMan::GetGeneralArrow() const
{
    return ElementAs<HudGeneralArrow>(m_apElements[kHudComponent_GeneralArrow]);
}
HudWorldTextItems* HudMan::GetWorldText() const
{
    return ElementAs<HudWorldTextItems>(m_apElements[kHudComponent_WorldtextItems]);
}

// ---- names, arrow and fuse ----

HudGrubName* HudMan::GetGrubNames() const { return ElementAs<HudGrubName>(m_apElements[kHudComponent_GrubName]); }
HudFuseTime* HudMan::GetFuseTime() const { return ElementAs<HudFuseTime>(m_apElements[kHudComponent_FuseTime]); }

void HudMan::ShowGrubName(uint32_t uGrub, bool bShow, uint32_t uMs)
{
    if (HudIsSimulating())
        return;
    NotifyGrub(kHudComponent_GrubName, bShow, uGrub);
    // A pulse is started only when the labels are switched on with a time: 2500 ms pulses for 2.5
    // seconds, 0 shows the labels without a pulse.
    if (HudGrubName* pNames = GetGrubNames(); pNames && bShow && uMs != 0)
        pNames->PulseGrubName(uGrub, static_cast<float>(uMs) / 1000.0f);
}

void HudMan::CycleGrubNameDisplay()
{
    HudGrubName* pNames = HudIsSimulating() ? nullptr : GetGrubNames();
    if (!pNames)
        return;
    pNames->CycleDisplayBehaviour();
    // The current grub's labels come back and its name pulses a while.
    const int32_t nGrub = HudGameState::Get().GetCurrentGrub();
    // The current grub may be -1, so the sign is tested before the cast to unsigned.
    if (nGrub >= 0 && uint32_t(nGrub) < HudGrubScreenData::kSlots)
    {
        pNames->NotifyGrubOn(uint32_t(nGrub));
        pNames->PulseGrubName(uint32_t(nGrub), 10.0f);
    }
}

void HudMan::ShowFuseTime()
{
    HudFuseTime* pFuse = HudIsSimulating() ? nullptr : GetFuseTime();
    if (!pFuse)
        return;
    // The bit is set first so that the next GraphicalUpdate does not hide the element again. The
    // direct Show(true) starts its animation now, and FuseChanged comes after it.
    SetComponentShown(kHudComponent_FuseTime, true, false);
    pFuse->Show(true);
    pFuse->FuseChanged();
}
