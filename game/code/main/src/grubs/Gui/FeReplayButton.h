// One slot of the replays screen: a description ("TextDescriptive") and a
// thumbnail ("Image"), or an empty slot that cannot be pressed.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeButtonItemImpl.h"

class FeReplayButton : public FeButtonItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeReplayButton");

    explicit FeReplayButton(Gui::Data& reader);
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeButtonItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    void ApplyLooks() override;
    virtual void ShowBigText();
    virtual void ShowNormalText();

    // "" shows "ReplayPlaceholder1".
    void SetImage(const char* pszName, uint32_t uParam);
    void SetEmpty();
    void SetFilled();
    void SetDescription(const char* pszText);
    void SetReplayIndex(int32_t nIndex) { m_ReplayIndex = nIndex; }
    int32_t GetReplayIndex() const { return m_ReplayIndex; }

    static bool Register();

private:
    void ShowImage(const char* pszName, uint32_t uParam);

    uint8_t m_TextSize = 0;
    Gui::Colour m_TextColour;
    Gui::Text m_ImageName;
    uint32_t m_ImageParam = 0;
    int32_t m_ReplayIndex = -1;
};
