/*
 * Watches input sources from the pump events of a pop-up item and picks the action that was moved
 * and let go. Show creates the item and allocates a state and a peak array per source; each pump
 * then reaches Scan through the static OnItemEvent, which looks the dialog up by its item. Scan
 * either records a result and closes the item or requests the next pump. Names, counts and arrays
 * share the source's slot index, and the arrays outlive the item until FreeValues.
 */
#include "grubs/Gui/FeControlRemapDialog.h"

#include <cstring>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/FeTextEditDialog.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "xbase/XDebug.h"

namespace
{
constexpr int32_t kEvent_Back = 30;

bool IsPad(const InputSource* pSource)
{
    // A source without a device, or a device without a name, counts as no pad.
    const InputDevice* pDevice = pSource->GetDevice();
    const char* pszDevice = pDevice ? pDevice->GetName().GetText() : nullptr;
    return pszDevice && std::strcmp(pszDevice, "GamePad") == 0;
}

// The dialogs alive, so that an item's event finds the dialog that owns it.
std::vector<FeControlRemapDialog*>& Dialogs()
{
    // Built on first use, inside the first dialog's constructor, so it exists before any dialog
    // registers and is destroyed after dialogs of static lifetime.
    static std::vector<FeControlRemapDialog*> s_Dialogs;
    return s_Dialogs;
}
} // namespace

FeControlRemapDialog::FeControlRemapDialog()
{
    Dialogs().push_back(this);
}

FeControlRemapDialog::~FeControlRemapDialog()
{
    Close();
    FreeValues();
    std::vector<FeControlRemapDialog*>& dialogs = Dialogs();
    for (size_t i = 0; i < dialogs.size(); ++i)
        if (dialogs[i] == this)
        {
            dialogs.erase(dialogs.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

void FeControlRemapDialog::Clear()
{
    // Readies the object for another round without touching an open item. The arrays must go too,
    // because Show refuses a slot that still holds one.
    m_ChosenValue = 0.0f;
    FreeValues();
    m_uNumScanSources = 0;
    for (XString& name : m_ScanSources)
        name = "";
    m_ChosenAction = nullptr;
}

void FeControlRemapDialog::AddScanSource(const char* pszName)
{
    if (!QOR_CHECK(m_uNumScanSources < kMaxScanSources, "m_uNumScanSources < kMaxScanSources"))
        return;
    m_ScanSources[m_uNumScanSources++] = pszName ? pszName : "";
}

void FeControlRemapDialog::Show(uint32_t uUserMask, const char* pszTitle, const char* pszBodyA, const char* pszBodyB)
{
    Gui::ListItem main(Gui::GetMainItem().Get());
    // m_Item is set only once CreateChild has returned, so an event sent from within that call
    // finds no dialog by the new item.
    m_Item = Gui::GridItem(main.CreateChild(Gui::Hash::Of("StandardDialog0"), &OnItemEvent).Get());
    // A null or empty title leaves the layout's own text in place, whereas the body is always
    // overwritten.
    if (m_Item.Get() && pszTitle && *pszTitle)
        if (Gui::TextItemImpl* pTitle = Gui::Cast<Gui::TextItemImpl>(m_Item->FindItem("Title")))
            pTitle->SetText(Gui::Text(Gui::LookupText(pszTitle)));
    QOR_CHECK(pszBodyA != nullptr && pszBodyB != nullptr, "pBodyTextA != 0 && pBodyTextB != 0");
    if (Gui::FlowItemImpl* pBody = m_Item.Get() ? Gui::Cast<Gui::FlowItemImpl>(m_Item->FindItem("Body")) : nullptr)
    {
        // The two parts on two lines.
        const XString body = XString(Gui::LookupText(pszBodyA ? pszBodyA : "")) + "\n" +
                             Gui::LookupText(pszBodyB ? pszBodyB : "");
        pBody->SetText(Gui::Text(body));
    }
    // A mask of 256 or more is reported and not applied.
    if (m_Item.Get() && QOR_CHECK(uUserMask < 256, "UserMask < 256"))
        m_Item->SetUserMask(uUserMask);
    QOR_CHECK(m_uNumScanSources > 0 && "Control Remapping dialog doesn't have any sources to scan",
              "m_uNumScanSources > 0 && \"Control Remapping dialog doesn't have any sources to scan\"");
    for (uint32_t u = 0; u < m_uNumScanSources; ++u)
    {
        // A source that fails a check here is skipped without stopping the others; its slot stays
        // without arrays.
        InputSource* pSource = InputSystem::FindSource(m_ScanSources[u]);
        if (!QOR_CHECK(pSource, "pSource && \"Control remap unable to find source device\""))
            continue;
        if (!QOR_CHECK(m_Values[u] == nullptr,
                       "m_Values[uSource] == 0 && \"Control remap trying to create a value array when one already "
                       "exists\""))
            continue;
        m_uNumValues[u] = pSource->GetDevice() ? pSource->GetDevice()->GetActionCount() : 0;
        if (!QOR_CHECK(m_uNumValues[u] != 0,
                       "m_uNumValues[uSource] != 0 && \"Control remap doesn't have a device with any actions\""))
            continue;
        // The trailing parentheses zero both arrays: every action starts at rest with a peak of 0.
        m_pPeaks[u] = new float[m_uNumValues[u]]();
        m_Values[u] = new int32_t[m_uNumValues[u]]();
    }
    // Starts the scanning; Scan keeps it going.
    if (m_Item.Get())
        m_Item->RequestPump();
}

bool FeControlRemapDialog::IsActive() const
{
    // An item that exists but is hidden counts as inactive too.
    return m_Item.Get() && m_Item->AreAnyFlags(Gui::kBaseFlag_Visible);
}

void FeControlRemapDialog::Close()
{
    FeCloseDialogItem(m_Item);
}

void FeControlRemapDialog::FreeValues()
{
    // Goes through every slot, not just those in use, so it works whatever the source count is.
    // Nulling the pointers makes a second call harmless.
    for (uint32_t u = 0; u < kMaxScanSources; ++u)
    {
        if (m_Values[u])
        {
            delete[] m_Values[u];
            m_uNumValues[u] = 0;
            m_Values[u] = nullptr;
        }
        if (m_pPeaks[u])
        {
            delete[] m_pPeaks[u];
            m_pPeaks[u] = nullptr;
        }
    }
}

int32_t FeControlRemapDialog::GetState(uint32_t uSource, uint32_t uAction) const
{
    return uSource < kMaxScanSources && m_Values[uSource] && uAction < m_uNumValues[uSource]
               ? m_Values[uSource][uAction]
               : 0;
}

float FeControlRemapDialog::GetPeak(uint32_t uSource, uint32_t uAction) const
{
    return uSource < kMaxScanSources && m_pPeaks[uSource] && uAction < m_uNumValues[uSource]
               ? m_pPeaks[uSource][uAction]
               : 0.0f;
}

bool FeControlRemapDialog::HandleEvent(Gui::BaseEventImpl* pEvent)
{
    if (!pEvent)
        return false;
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        Scan();
        return true;
    case kEvent_Back:
        return true;
    default:
        return false;
    }
}

bool FeControlRemapDialog::OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The item is the only link back to the dialog; an item that no dialog holds is reported as
    // unhandled.
    for (FeControlRemapDialog* pDialog : Dialogs())
        if (pItem && pDialog->m_Item.Get() == pItem)
            return pDialog->HandleEvent(pEvent);
    return false;
}

void FeControlRemapDialog::Scan()
{
    QOR_CHECK(m_uNumScanSources != 0 && "Control Remap dialog has no sources to scan on!",
              "m_uNumScanSources != 0 && \"Control Remap dialog has no sources to scan on!\"");
    bool bDone = false;
    for (uint32_t u = 0; u < m_uNumScanSources; ++u)
    {
        InputSource* pSource = InputSystem::FindSource(m_ScanSources[u]);
        // A source Show could not find has no arrays and is passed over.
        if (!QOR_CHECK(pSource, "pInputSource != 0 && \"Control Remap has invalid input source\"") || !m_Values[u])
            continue;
        const uint32_t uCount = m_uNumValues[u];
        // A pad pulled out forgets the movements of its actions. Only pads
        // report their connection: nothing marks the keyboard's source
        // connected, and its keys are read whatever its status.
        if (IsPad(pSource) && pSource->GetStatus() != InputSource::kStatus_Connected)
        {
            // At rest, a reading of 0 after the pad returns completes nothing until the control
            // passes the threshold again.
            for (uint32_t i = 0; i < uCount; ++i)
                m_Values[u][i] = kState_Rest;
            continue;
        }
        // Two limits apply: the arrays were sized by the device's action count in Show, and the
        // source may offer fewer values.
        for (uint32_t i = 0; i < uCount && i < pSource->GetValueCount(); ++i)
        {
            const float v = pSource->GetValue(i);
            // Readings of 0.5, -0.9, 0.3 and 0 mark the action moved, raise the peak to 0.5 and
            // then -0.9, change nothing at 0.3, and complete at 0 with -0.9 chosen.
            if (v > kThreshold || v < -kThreshold)
            {
                m_Values[u][i] = kState_Moved;
                const float fPeak = m_pPeaks[u][i];
                // Compares sizes but stores the signed reading, so the result also tells the
                // direction.
                if ((v < 0.0f ? -v : v) > (fPeak < 0.0f ? -fPeak : fPeak))
                    m_pPeaks[u][i] = v;
            }
            else if (v == 0.0f && m_Values[u][i] == kState_Moved)
            {
                // The loops run on after a hit, so when two actions complete in the same pass, the
                // later one in source and action order wins.
                m_ChosenAction = pSource->GetDevice()->GetActionName(i).GetText();
                m_ChosenValue = m_pPeaks[u][i];
                bDone = true;
            }
        }
    }
    if (bDone)
        Close();
    else if (m_Item.Get())
        m_Item->RequestPump();
}
