// The screen data of the round's grubs that the HUD manager keeps and
// shares by pointer with its elements: each grub slot's place in the HUD
// frame and the frame size of one world unit, filled every frame before the
// elements update, and the activity each slot holds (-1: none).
#pragma once

#include <cstdint>

#include "grubs/framework/GrubLimits.h"
#include "xmath/XVector2.h"

struct HudGrubScreenData
{
    static constexpr uint32_t kSlots = GrubLimits::kMaxGrubsPerRound;

    int32_t m_GrubCount = 0;
    XVector2f m_ScreenPos[kSlots] = {};
    int32_t m_ActivityKey[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    XVector2f m_UnitSize = {0.0f, 0.0f};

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
