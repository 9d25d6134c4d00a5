// The screen data of the round's grubs that the HUD manager keeps and
// shares by pointer with its elements: each grub slot's place in the HUD
// frame and the frame size of one world unit, filled every frame before the
// elements update, the activity each slot holds (-1: none), and where the
// aim's marks (the power bar and the reticle) stand this frame, which the
// grubs' name plates keep clear of.
#pragma once

#include <cstdint>

#include "grubs/framework/GrubLimits.h"
#include "xmath/XVector2.h"

struct HudGrubScreenData
{
    static constexpr uint32_t kSlots = GrubLimits::kMaxGrubsPerRound;

    // A mark drawn along the aim: a segment of the HUD frame and the half
    // of its thickness (a point for a mark that is a square).
    struct AimMark
    {
        bool bShown = false;
        XVector2f vFrom = {0.0f, 0.0f};
        XVector2f vTo = {0.0f, 0.0f};
        float fHalfWidth = 0.0f;
    };
    enum : uint32_t
    {
        kAimMark_PowerBar,
        kAimMark_Reticle,
        kAimMarks
    };

    int32_t m_GrubCount = 0;
    XVector2f m_ScreenPos[kSlots] = {};
    int32_t m_ActivityKey[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    XVector2f m_UnitSize = {0.0f, 0.0f};
    // Each filled by its element's update, which comes before the name
    // plates' in the HUD's order.
    AimMark m_AimMarks[kAimMarks] = {};

    // Every activity slot emptied (nothing ended) and the count taken from
    // the grub tracker's; positions and unit size stay.
    HudGrubScreenData& Init(int32_t nGrubCount)
    {
        for (int32_t& n : m_ActivityKey)
            n = -1;
        m_GrubCount = nGrubCount;
        return *this;
    }
};
