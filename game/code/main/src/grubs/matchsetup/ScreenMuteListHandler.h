// The chat mute list of online play: the listed players on four buttons,
// "Button0" to "Button3", above "Back". Its navigation runs down the
// buttons to "Back" and back up past the buttons the list leaves hidden,
// and a button it selects is selected for every GUI user at once, since
// whoever entered the screen, the list is the session's.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

class ScreenMuteListHandler : public FeBaseScreenHandler
{
public:
    static constexpr int32_t kNumButtons = 4;

    ScreenMuteListHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenMuteListHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);

    // The links built, "Button0" selected and the links applied.
    void OnEnter() override;

    // Empties the links and adds each item's candidates per direction, in
    // order of preference; nothing is applied yet.
    void BuildNavLinks();
    // The links onto the screen's form: each item gets its first usable
    // candidate.
    void ApplyNavLinks() const;
    // "Button<n>" becomes the selected item of all five GUI users; a number
    // that names no button changes nothing.
    void SelectButton(int32_t nButton) const;

    const GuiNavLinks& GetNavLinks() const { return m_NavLinks; }

private:
    GuiNavLinks m_NavLinks;
};
