/*
 * Fills the achievement rows from the save data's record for the current GUI user's gamer. Fill
 * does all the work and runs twice or more: from the constructor, then on each entry. It first
 * records what is earned by id, then writes the rows and the total from that record, which
 * IsEarned and GetEarnedCount also read.
 */
#include "grubs/frontend/ScreenAchievementsHandler.h"

#include <cstdio>

#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/PlayerData/Achievements.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/XPlatformServices.h"

ScreenAchievementsHandler::ScreenAchievementsHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    // Filled at once with no gamer's awards (every row not yet earned), so
    // the screen never shows empty rows while it slides in.
    Fill();
}

FeBaseScreenHandler* ScreenAchievementsHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                       const FeScreenArgument&)
{
    return new ScreenAchievementsHandler(parent, screenId);
}

std::string ScreenAchievementsHandler::TitleKey(uint32_t uId)
{
    return std::string("Gui.Achievements.") + Achievements::GetName(uId);
}

void ScreenAchievementsHandler::OnEnter()
{
    Fill();
}

void ScreenAchievementsHandler::Fill()
{
    if (!m_Screen.IsValid())
        return;
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(m_GuiUser);
    const uint64_t uGamer = gamer ? XPlatform::Gamer(gamer.Get()).GetCode() : 0;
    // Fill runs repeatedly, so the count must restart or earlier passes would be added in.
    m_uEarned = 0;
    for (uint32_t uId = 1; uId < kRows; ++uId)
    {
        // Without a gamer the test stops before the lookup, so the code 0 is never looked up.
        // Index 0 of the array stays false.
        m_abEarned[uId] = gamer && SaveGameHelper::IsAchievementUnlocked(uGamer, Achievements::GetName(uId));
        m_uEarned += m_abEarned[uId] ? 1u : 0u;
    }
    // Row r shows id r + 1; the last row of the second column has none.
    char szItem[16];
    for (uint32_t uRow = 0; uRow < kRows; ++uRow)
    {
        const uint32_t uId = uRow + 1;
        // Item names count from 0 but ids from 1: "Name00" shows id 1.
        std::snprintf(szItem, sizeof(szItem), "Name%02u", uRow);
        const Gui::TextItem name(m_Screen.FindItem(szItem));
        std::snprintf(szItem, sizeof(szItem), "State%02u", uRow);
        const Gui::TextItem state(m_Screen.FindItem(szItem));
        // This must come before m_abEarned is read: the last row, 35, gives id 36, one past the
        // array's end.
        if (uId >= Achievements::kNumAchievements)
        {
            name.SetText("");
            state.SetText("");
            continue;
        }
        name.SetTextId(Gui::Hash::Of(TitleKey(uId).c_str()));
        state.SetTextId(Gui::Hash::Of(m_abEarned[uId] ? "Gui.Achievements.Earned" : "Gui.Achievements.NotEarned"));
    }
    char szCount[16], szTotal[16];
    std::snprintf(szCount, sizeof(szCount), "%u", m_uEarned);
    // Id 0 is no achievement, so the total is one less than the number of ids.
    std::snprintf(szTotal, sizeof(szTotal), "%u", Achievements::kNumAchievements - 1);
    Gui::TextItem(m_Screen.FindItem("Count"))
        .SetTextIdReplacing(Gui::Hash::Of("Gui.Achievements.Count"), "count", szCount, "total", szTotal);
}
