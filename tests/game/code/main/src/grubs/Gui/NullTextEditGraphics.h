// A text edit item's drawing that draws nothing, for tests of the items
// and dialogs that hold a text edit but are not about what it shows.
#pragma once

#include "grubs/Gui/GuiTextEditItemImpl.h"

namespace GuiTest
{
struct NullTextEditGraphics : Gui::TextEditGraphics
{
    void SetText(const char*) override {}
    float GetTextWidth() override { return 0.0f; }
    float GetScaleX() override { return 1.0f; }
    bool GetGlyphPlacement(uint32_t, float*, float*) override { return false; }
    void SetJustification(int32_t) override {}
    void SetBackLayer(bool) override {}
    void SetColour(const Gui::Colour&) override {}
    void SetBackColour(const Gui::Colour&) override {}
    void SetTextOn(bool) override {}
    void PlaceText(int32_t, const Gui::Transform&) override {}
    void SetCaretOn(bool) override {}
    void SetCaretTranslation(float, float, float) override {}
    void PlaceCaret(int32_t, float, float) override {}
};
} // namespace GuiTest
