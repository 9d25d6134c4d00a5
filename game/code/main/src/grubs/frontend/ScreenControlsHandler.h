// The controls screen of one device kind ("Keyboard" or "GamePad"): the
// player's remappable channels, 11 rows at a time, each with its binding;
// a row captures a new input through the remap pop-up and the binding
// rules (ControlBindings.h) write it into a working copy of the player's
// binder, which back checks, loads into the live binder and saves.
#pragma once

#include <cstdint>
#include <string>

#include "grubs/Gui/FeControlRemapDialog.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/frontend/ControlBindings.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

namespace Script
{
class Datum;
}

class ScreenControlsHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kNumVisibleSlots = 11;
    static constexpr const char* kRemapPath = "scripts:/scripts/ControlRemap.txt";

    ScreenControlsHandler(const Gui::Object& parent, Gui::Hash screenId, const char* pszDevice);
    ~ScreenControlsHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnControlsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    const char* GetDevice() const { return m_pszDevice; }
    const Script::Datum* GetWorkingBinder() const { return m_pBinderDatum; }
    uint32_t GetFirstVisible() const { return m_FirstVisible; }
    uint32_t GetSlotChannel(uint32_t uRow) const { return uRow < kNumVisibleSlots ? m_SlotChannel[uRow] : 0u; }
    bool IsLeaving() const { return m_bLeaving; }
    bool IsCapturing() const { return m_eSub == kSub_Remap; }
    bool IsShowingInvalid() const { return m_eSub == kSub_Invalid; }
    const FeControlRemapDialog& GetRemapDialog() const { return m_RemapDialog; }
    FeStandardDialog& GetDialog() { return m_Dialog; }

private:
    enum Sub
    {
        kSub_None,
        kSub_Remap,
        kSub_Invalid,
    };
    bool IsRemappable(const char* pszChannel) const;
    void CopyBinder();
    void CountRemappable();
    void RefreshSlots();
    void ShowSlot(uint32_t uRow, const Script::Datum* pChannel);
    void UpdateArrows();
    bool ScrollUp();
    bool ScrollDown();
    bool IsShownChannel(uint32_t uChannel) const;
    uint32_t FirstShown() const;
    void StartCapture(uint32_t uChannel);
    void ShowRemap();
    void UpdateRemap();
    void UpdateInvalidDialog();
    void OnBack();
    void AcceptAndLeave();
    void ReportChanges();
    Script::Datum* DefaultBinder() const; // one reference for the caller

    const char* m_pszDevice;
    Script::Datum* m_pHelperScriptDatum = nullptr;
    Script::Datum* m_pBinderDatum = nullptr;
    uint32_t m_FirstVisible = 0;
    uint32_t m_LastRemappable = 0;
    uint32_t m_SlotChannel[kNumVisibleSlots] = {};
    bool m_bCanScrollDown = false;
    int32_t m_SelectedChannel = -1;
    Sub m_eSub = kSub_None;
    bool m_bLeaving = false;
    FeControlRemapDialog m_RemapDialog;
    FeStandardDialog m_Dialog;
    ControlBindings::Capture m_Capture;
    std::string m_RemapText;
    std::string m_Title;
};
