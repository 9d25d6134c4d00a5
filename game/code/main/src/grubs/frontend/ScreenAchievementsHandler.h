// The achievements as the game shows them: a row for each of the player's
// achievements, its title and whether the entering player's gamer has
// earned it (the save data's record of the awards), and how many of them
// are earned. The platform is still asked to show its own view of them;
// this screen is what the player sees wherever the platform has none.
// Back leaves, as on every screen.
#pragma once

#include <cstdint>
#include <string>

#include "grubs/frontend/FeScreenHandler.h"

struct FeScreenArgument;

class ScreenAchievementsHandler : public FeBaseScreenHandler
{
public:
    // Achievement id 0 is no achievement: the rows show ids 1 on.
    static constexpr uint32_t kRows = 36;

    ScreenAchievementsHandler(const Gui::Object& parent, Gui::Hash screenId);
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);

    void OnEnter() override;
    // What the rows were filled with: earned or not for each id from 1.
    bool IsEarned(uint32_t uId) const { return uId < kRows && m_abEarned[uId]; }
    uint32_t GetEarnedCount() const { return m_uEarned; }
    // The text key of an achievement's title.
    static std::string TitleKey(uint32_t uId);

private:
    void Fill();

    bool m_abEarned[kRows] = {};
    uint32_t m_uEarned = 0;
};
