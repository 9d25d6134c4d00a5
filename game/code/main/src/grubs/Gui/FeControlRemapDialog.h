// The pop-up that waits for a player to move a control while a binding is
// changed on the controls screen: it watches every action of up to eight
// input sources and closes by itself as soon as one action has been pushed
// beyond 0.4 either way and has come back to exactly 0. The owner then
// reads the action's name and the furthest reading of that movement. There
// are no buttons, and back is swallowed.
//
// The owner's cycle: Clear, AddScanSource per source, Show, wait while
// IsActive, read GetChosenAction / GetChosenValue, then FreeValues and
// Close.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "xbase/XString.h"

class FeControlRemapDialog
{
public:
    static constexpr uint32_t kMaxScanSources = 8;
    // The single-precision threshold a reading must pass.
    static constexpr float kThreshold = 0.4f;
    enum : int32_t
    {
        kState_Rest = 0,
        kState_Moved = 2,
    };

    FeControlRemapDialog();
    // Kills an open item and frees the value arrays still held.
    ~FeControlRemapDialog();
    FeControlRemapDialog(const FeControlRemapDialog&) = delete;
    FeControlRemapDialog& operator=(const FeControlRemapDialog&) = delete;

    void Clear();
    // A ninth source is reported and refused.
    void AddScanSource(const char* pszName);
    // Texts are keys or texts; the layout item is "StandardDialog0".
    void Show(uint32_t uUserMask, const char* pszTitle, const char* pszBodyA, const char* pszBodyB);
    bool IsActive() const;
    void Close();
    void FreeValues();
    bool HandleEvent(Gui::BaseEventImpl* pEvent);
    static bool OnItemEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The result, once IsActive has become false: the device's name of the
    // action (null when none completed) and its furthest reading.
    const char* GetChosenAction() const { return m_ChosenAction; }
    float GetChosenValue() const { return m_ChosenValue; }
    uint32_t GetScanSourceCount() const { return m_uNumScanSources; }
    const Gui::GridItem& GetItem() const { return m_Item; }
    // Per source and action: the state (rest or moved) and the peak; 0
    // outside the arrays.
    int32_t GetState(uint32_t uSource, uint32_t uAction) const;
    float GetPeak(uint32_t uSource, uint32_t uAction) const;

private:
    void Scan();

    Gui::GridItem m_Item;
    uint32_t m_uNumScanSources = 0;
    XString m_ScanSources[kMaxScanSources];
    uint32_t m_uNumValues[kMaxScanSources] = {};
    float* m_pPeaks[kMaxScanSources] = {};
    int32_t* m_Values[kMaxScanSources] = {};
    float m_ChosenValue = 0.0f;
    const char* m_ChosenAction = nullptr;
};
