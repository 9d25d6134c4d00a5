/*
 * Plays the action blocks of mood groups one step at a time. StartMood takes a mood's fixed start
 * block and PickRandomAction draws one by weight; both point the cursor at it and return its first
 * "Do" step through NextStep, which can then be called again until it fails. There is one cursor
 * for the whole program, so starting another action drops the one in progress. Action counts and
 * weight totals are worked out once and written back into the mood's datum.
 */
#include "grubs/framework/ResourceGroupMoods.h"

#include <cstring>

#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

using Script::Datum;

namespace
{
// The mood cursor: the action block being played and the position from
// which its next step is searched.
const Datum* g_pLastScriptDatum = nullptr;
uint32_t g_uLastActionIndex = 0xFFFFFFFFu;

// The index must be valid, since the result of GetGroup is used without a test. Callers compare it
// with the count or take it from FindGroupByName.
Datum* MoodsBlock(uint32_t uIndex)
{
    Datum* pMoods = ResourceGroupMan::GetGroup(kResourceType_Moods, uIndex)->Find("Moods");
    QOR_CHECK(pMoods != nullptr, "Child != 0");
    return pMoods;
}

// The weight of an action: its "?PlayChance", 1 without one.
uint32_t Weight(const Datum* pAction)
{
    uint32_t uWeight = 1;
    Script::ToNumber(pAction, "?PlayChance", &uWeight);
    return uWeight;
}

// Position 0 makes the next search begin at the block's first child. The block is borrowed, with
// no reference taken.
void StartAction(const Datum* pAction)
{
    g_pLastScriptDatum = pAction;
    g_uLastActionIndex = 0;
}
} // namespace

namespace ResourceGroupMoods
{
uint32_t GetMoodCount()
{
    return ResourceGroupMan::GetGroupCount(kResourceType_Moods);
}

uint32_t GetNumActions(uint32_t uIndex)
{
    if (uIndex >= GetMoodCount())
        return 0;
    Datum* pMoods = MoodsBlock(uIndex);
    if (!pMoods)
        return 0;
    uint32_t uCount = 0;
    // A count already in the block wins, whether it came from the data or from an earlier call
    // that stored it below.
    if (Script::ToNumber(pMoods, "?NumActions", &uCount) == S_OK)
        return uCount;
    // The count is of entries spelled exactly so; the walk of the actions
    // compares without regard to case.
    for (int32_t n = 0; n < pMoods->GetCount(); ++n)
        if (std::strcmp(pMoods->GetChild(n)->GetName().GetText(), "Action") == 0)
            ++uCount;
    Script::AddNumber(pMoods, "NumActions", uCount);
    return uCount;
}

uint32_t GetNumActionsByName(const char* pszName)
{
    uint32_t uIndex = 0;
    // An unknown name gives E_FAIL as an unsigned number, far above any real count and distinct
    // from the 0 of a mood without actions.
    if (ResourceGroupMan::FindGroupByName(kResourceType_Moods, pszName, &uIndex) != S_OK)
        return static_cast<uint32_t>(E_FAIL);
    return GetNumActions(uIndex);
}

HRESULT StartMood(const char* pszName, uint32_t* pCommand, const char** ppArguments)
{
    uint32_t uIndex = 0;
    if (!QOR_CHECK(ResourceGroupMan::FindGroupByName(kResourceType_Moods, pszName, &uIndex) == S_OK,
                   "Could not find the group we were looking for"))
        return E_FAIL;
    const Datum* pMoods = MoodsBlock(uIndex);
    const Datum* pStart = pMoods ? pMoods->Find("StartAction") : nullptr;
    if (!pStart)
        return E_FAIL;
    // Reached only when the start block exists; on the failures above, the cursor stays as it was,
    // whereas PickRandomAction clears it first.
    StartAction(pStart);
    return NextStep(pCommand, ppArguments, "Do");
}

HRESULT PickRandomAction(const char* pszName, uint32_t* pCommand, const char** ppArguments)
{
    ClearCursor();
    uint32_t uIndex = 0;
    if (ResourceGroupMan::FindGroupByName(kResourceType_Moods, pszName, &uIndex) != S_OK)
        return E_FAIL;
    Datum* pMoods = MoodsBlock(uIndex);
    if (!QOR_CHECK(pMoods != nullptr, "There was no data called 'Moods'"))
        return E_FAIL;
    const uint32_t uActions = GetNumActions(uIndex);
    uint32_t uTotal = 0;
    // The total is summed on the first pick and stored, so later picks read it back instead of
    // walking the actions.
    if (Script::ToNumber(pMoods, "?MaxChance", &uTotal) != S_OK)
    {
        uint32_t uCursor = 0;
        for (uint32_t u = 0; u < uActions; ++u)
            if (const Datum* pAction = pMoods->FindNext("Action", &uCursor))
                uTotal += Weight(pAction);
        Script::AddNumber(pMoods, "MaxChance", uTotal);
    }
    // All weights zero: nothing can be chosen, and nothing is drawn.
    if (uTotal == 0)
        return E_FAIL;
    // One draw is made per pick. With weights 1, 3 and 2 the total is 6; a draw of 3 is not below
    // the first sum, 1, but is below the second, 4, so the second action is chosen. An action of
    // weight 0 never raises the sum and so is never chosen.
    const uint32_t uDraw = QorLogicRand() % uTotal;
    uint32_t uSum = 0;
    uint32_t uCursor = 0;
    for (uint32_t u = 0; u < uActions; ++u)
    {
        const Datum* pAction = pMoods->FindNext("Action", &uCursor);
        if (!pAction)
            break;
        uSum += Weight(pAction);
        if (uDraw < uSum)
        {
            StartAction(pAction);
            return NextStep(pCommand, ppArguments, "Do");
        }
    }
    return E_FAIL;
}

HRESULT NextStep(uint32_t* pCommand, const char** ppArguments, const char* pszKey)
{
    if (!QOR_CHECK(g_pLastScriptDatum != nullptr, "No Action has been set up"))
        return E_FAIL;
    // The search moves the shared position on, so calls with different keys advance through the
    // same block together.
    const Datum* pStep = g_pLastScriptDatum->FindNext(pszKey, &g_uLastActionIndex);
    if (!pStep)
    {
        ClearCursor();
        return E_FAIL;
    }
    const char* pszText = pStep->GetValue().GetText();
    if (!QOR_CHECK(pszText != nullptr, "This should be a pointerto something"))
        return E_FAIL;
    // "Wait 2 5" gives the hash of "Wait" and the arguments "2 5", which point into the step's own
    // text. Without a space the arguments are null; with only a trailing space they are empty.
    if (const char* pszSpace = std::strchr(pszText, ' '))
    {
        *pCommand = Script::Token::CalcHash(static_cast<uint32_t>(pszSpace - pszText), pszText);
        *ppArguments = pszSpace + 1;
    }
    else
    {
        *pCommand = Script::Token::CalcHash(pszText);
        *ppArguments = nullptr;
    }
    return S_OK;
}

// The manager's destructor calls this before it releases the groups, because the cursor points
// into one of them.
void ClearCursor()
{
    g_pLastScriptDatum = nullptr;
    g_uLastActionIndex = 0xFFFFFFFFu;
}

const Datum* GetCurrentAction()
{
    return g_pLastScriptDatum;
}

uint32_t GetCursorPosition()
{
    return g_uLastActionIndex;
}
} // namespace ResourceGroupMoods
