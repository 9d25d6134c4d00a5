// The fields a screen form's record adds after its form part, declared once
// for the form's reader and the layout tree's writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiRecordFields.h"

struct FeBaseScreenRecord
{
    uint8_t uOverlay = 0;
    Gui::Text contents;
    uint32_t uDefaultItem = 0;
    // x and y are stored less half the form's width and height.
    float afOrigin[3] = {};
    // Degrees in the record.
    float afAngles[2] = {};
    uint32_t uMaxFragments = 1;
    uint32_t uNumFragments = 1;
    // uMaxFragments + 1 edges and uMaxFragments x (x, y, z, yaw).
    std::vector<float> edges;
    std::vector<float> fragments;

    template <class V>
    void Fields(V&& v)
    {
        v("overlay", uOverlay);
        v("contents", contents);
        v("defaultItem", Gui::AsName(uDefaultItem));
        v("origin", afOrigin);
        v("angles", afAngles);
        v("maxFragments", uMaxFragments);
        v("fragmentCount", uNumFragments);
        // Counts from outside bytes: saturated, never wrapped (the reader
        // then finds too few bytes and stops).
        const uint64_t uMax = uMaxFragments;
        v("edges", Gui::FloatList{edges, static_cast<uint32_t>(std::min<uint64_t>(uMax + 1, 0xFFFFFFFFu))});
        v("fragments", Gui::FloatList{fragments, static_cast<uint32_t>(std::min<uint64_t>(uMax * 4, 0xFFFFFFFFu))});
    }
};
