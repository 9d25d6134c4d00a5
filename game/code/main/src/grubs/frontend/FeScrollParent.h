// The scrolling grid: a form that measures its children, fits as many
// columns and rows as its size takes, places every child at a cell, scrolls
// its window of cells smoothly (or by pages in snap mode), keeps the
// focused cell in view, links the cells for pad navigation, pages on the
// page channels and drives four scroll-indicator items through GUI chat
// topics. Its children are scroll children (FeScrollItems.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiFormItemImpl.h"

// The fields a scroll grid's record adds after its form part.
struct FeScrollParentRecord
{
    uint8_t uHorizontal = 0;
    uint32_t auTopics[4] = {}; // up, down, left, right
    float fMinColumnGap = 0.0f;
    float fMinRowGap = 0.0f;
    uint8_t uForceMaxGridWidth = 0;

    template <class V> void Fields(V&& v)
    {
        v("horizontal", uHorizontal);
        v("topicUp", Gui::AsName(auTopics[0]));
        v("topicDown", Gui::AsName(auTopics[1]));
        v("topicLeft", Gui::AsName(auTopics[2]));
        v("topicRight", Gui::AsName(auTopics[3]));
        v("minColumnGap", fMinColumnGap);
        v("minRowGap", fMinRowGap);
        v("forceColumns", uForceMaxGridWidth);
    }
};

class FeScrollChildImpl;

class FeScrollParent : public Gui::FormItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeScrollParent");

    explicit FeScrollParent(Gui::Data& reader);
    ~FeScrollParent() override;
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || Gui::FormItemImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    bool HandleEvent(Gui::BaseEventImpl* pEvent) override;
    Gui::Vector2 GetSize() override;
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;
    // The overlay pass of the children (the focused one last).
    virtual int32_t LayoutOverlays(int32_t nDrawOrder, const Gui::Transform& world);
    // The per-pump glide of the window.
    virtual void UpdateScroll();

    void Reset();
    void Refresh();
    void SetSnapToPosition(bool bSnap) { m_bSnapToPosition = bSnap; }
    void MakeGridPointInView(uint32_t x, uint32_t y);
    // 0 up, 1 down, 2 left, 3 right.
    void ScrollPage(uint32_t uUser, uint32_t uDirection);
    bool SetFocusToItemWithParam(uint32_t uUser, uint32_t uParameter, bool bForce);
    int32_t FindItemAt(uint32_t x, uint32_t y) const;
    bool IsFocusAtOrigin() const;
    int32_t GetFocusIndex() const { return m_nFocus; }
    void RequestBottomRowFocus(uint32_t uUser) { m_nBottomRowUser = static_cast<int32_t>(uUser); }
    void RequestMarkedFocus(uint32_t uUser) { m_nMarkedUser = static_cast<int32_t>(uUser); }
    // Forces a column count (at most 10; reported above and clamped).
    void SetForceMaxGridWidth(uint8_t uColumns);

    uint32_t GetVisibleGridX() const { return m_uVisibleGridX; }
    uint32_t GetVisibleGridY() const { return m_uVisibleGridY; }
    uint32_t GetActualGridX() const { return m_uActualGridX; }
    uint32_t GetActualGridY() const { return m_uActualGridY; }
    float GetColumnGap() const { return m_fColumnGap; }
    float GetRowGap() const { return m_fRowGap; }
    float GetCurrentGridX() const { return m_fCurrentGridX; }
    float GetCurrentGridY() const { return m_fCurrentGridY; }
    float GetTargetGridX() const { return m_fTargetGridX; }
    float GetTargetGridY() const { return m_fTargetGridY; }
    Gui::Vector2 GetCellCentre(int32_t nChild) const;
    // The child's link in a direction (0 up to 3 right), -1 for none.
    int32_t GetLink(int32_t nChild, uint32_t uDirection) const;
    uint32_t GetIndicatorState(uint32_t uTopic) const { return m_auIndicatorStates[uTopic]; }
    bool IsHorizontal() const { return (m_uFlags & 1) != 0; }

    // The engine milliseconds the glide runs on (tests install a clock).
    static void SetClock(uint32_t (*pfnClock)());
    static bool Register();

private:
    void GridLayout();
    void PositionPass();
    void UpdateIndicators();
    void BuildLinks();
    void BuildSnapLinks();
    void ServePendingFocus();
    void ServeMarkedFocus();
    FeScrollChildImpl* ChildAt(int32_t nIndex) const;
    void QueuePump();

    uint32_t m_uFlags = 0;
    uint32_t m_auTopics[4] = {};
    uint32_t m_auIndicatorStates[4] = {};
    float m_fMinColumnGap = 0.0f, m_fMinRowGap = 0.0f;
    uint8_t m_ForceMaxGridWidth = 0;
    bool m_bSnapToPosition = false;
    bool m_bForceRefresh = false;
    uint32_t m_uVisibleGridY = 0, m_uVisibleGridX = 0;
    float m_fColumnGap = 10.0f, m_fRowGap = 10.0f;
    uint32_t m_uActualGridX = 0, m_uActualGridY = 0;
    int32_t m_nBottomRowUser = -1;
    int32_t m_nMarkedUser = -1;
    float m_fCurrentGridX = 0.0f, m_fCurrentGridY = 0.0f;
    float m_fTargetGridX = 0.0f, m_fTargetGridY = 0.0f;
    int32_t m_nFocus = -1;
    // Per child the child up, down, left and right (-1 none): cells made
    // from one record share a name, so the form's name-keyed link table
    // cannot tell them apart.
    std::vector<std::array<int32_t, 4>> m_GridLinks;
    std::vector<Gui::Vector2> m_Sizes;
    std::vector<Gui::Vector2> m_Centres;
    int32_t m_nScrollTime = -1;
    int32_t m_nLaidOut = -1;
    bool m_bLastVisible = true;
};
