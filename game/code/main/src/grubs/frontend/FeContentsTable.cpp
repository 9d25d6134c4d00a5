/*
 * Places seven groups of screen contents on a grid of columns and rows and turns the step between
 * two screens into a transition number. FeGetTransitionKind looks both screens up through
 * FindRegion, which searches g_Table, so FeBuildContentsTable must have run before a step can be
 * found.
 */
#include "grubs/frontend/FeContentsTable.h"

#include <vector>

#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeBaseScreen.h"

namespace
{
struct Region
{
    Gui::Text contents;
    int32_t nColumn;
    int32_t nRow;
};
std::vector<Region> g_Table;

// The region of the screen's contents; false when it has none in the table
// (the last matching record counts).
bool FindRegion(const Gui::BaseItemImpl* pScreen, int32_t& nColumn, int32_t& nRow)
{
    const auto* pForm = pScreen && pScreen->IsKindOf(FeBaseScreen::g_TypeId) ? static_cast<const FeBaseScreen*>(pScreen)
                                                                              : nullptr;
    if (!pForm || pForm->m_Contents.IsEmpty())
        return false;
    bool bFound = false;
    for (const Region& region : g_Table)
        if (region.contents == pForm->m_Contents)
        {
            nColumn = region.nColumn;
            nRow = region.nRow;
            bFound = true;
        }
    return bFound;
}
} // namespace

void FeBuildContentsTable()
{
    g_Table = {{"ContentsMainMenu", 0, 0},       {"ContentsAudio", 0, -1},       {"ContentsManageGrubs", 1, -1},
               {"ContentsLeaderboards", -1, 0},  {"ContentsCustomisation", 1, 0}, {"ContentsOnline", 1, 1},
               {"ContentsCampaign", -1, 1}};
}

void FeClearContentsTable()
{
    g_Table.clear();
}

uint32_t FeGetContentsCount()
{
    return static_cast<uint32_t>(g_Table.size());
}

int32_t FeGetTransitionKind(const Gui::BaseItemImpl* pOld, const Gui::BaseItemImpl* pNew)
{
    const GameState* pState = GameState::GetInstance();
    // Tested before the null checks, so in a match even a missing screen gives 10.
    if (pState && pState->GetCurrent() == kGameState_InMatch)
        return 10;
    if (!pOld || !pNew)
        return 8;
    if (pOld->GetName() == Gui::Hash("ScreenTitle"))
        return 9;
    int32_t nOldColumn = 0, nOldRow = 0, nNewColumn = 0, nNewRow = 0;
    if (!FindRegion(pOld, nOldColumn, nOldRow) || !FindRegion(pNew, nNewColumn, nNewRow))
        return 8;
    const int32_t dx = nNewColumn - nOldColumn, dy = nNewRow - nOldRow;
    // ContentsCampaign (-1, 1) to ContentsCustomisation (1, 0) has dx 2 and gives 8. The test also
    // keeps both indexes below within 0 to 2.
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
        return 8;
    // From ContentsMainMenu (0, 0) to ContentsAudio (0, -1), dx is 0 and dy is -1, so
    // c_Kinds[0][1] gives 5.
    static const int32_t c_Kinds[3][3] = {{6, 5, 7}, {3, 10, 4}, {1, 0, 2}}; // [dy + 1][dx + 1]
    return c_Kinds[dy + 1][dx + 1];
}
