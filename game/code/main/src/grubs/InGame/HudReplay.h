// The button prompts shown while an instant replay plays: skip, restart
// and save, in the replay layer so that they stay over the replay's
// picture. The save prompt can be withdrawn while the others stay; a new
// show brings it back.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/Hud/HudBase.h"
#include "grubs/Hud/HudViews.h"
#include "xmath/XVector2.h"

class HudReplay : public HudBase
{
public:
    enum ePrompt : uint32_t
    {
        kPrompt_Skip,
        kPrompt_Restart,
        kPrompt_Save,
        kPrompt_Count
    };
    // The prompts' texts and their heights, top to bottom, each starting at
    // x 16.
    static constexpr const char* kTextKeys[kPrompt_Count] = {"Text.ReplaySkipPsp", "Text.ReplayRestartPsp",
                                                             "Text.ReplaySave"};
    static constexpr float kY[kPrompt_Count] = {60.0f, 40.0f, 20.0f};

    ~HudReplay() override;

    void Load() override;
    void Unload() override;
    void LoadSettings(const Script::Datum* pRoot) override;
    void PostLoad() override;
    void Show(bool bAnimate) override;
    void Hide(bool bAnimate) override;

    // The save prompt withdrawn until the next show.
    void HideSavePrompt();
    bool IsSavePromptEnabled() const { return m_bSaveEnabled != 0; }

private:
    void Layout();

    XVector2f m_vLButton = {0.0f, 0.0f}, m_vRButton = {0.0f, 0.0f}, m_vDotSize = {0.0f, 0.0f};
    float m_fButtonSize = 0.0f, m_fDotGap = 0.0f;
    std::unique_ptr<HudTextView> m_apText[kPrompt_Count];
    // 0 after Load, 1 hidden, 2 shown.
    uint8_t m_uState = 0;
    uint8_t m_bSaveEnabled = 1;
};
