/*
 * Answers seven of the round's hook rows for grubs: a small Link object overrides them and
 * forwards each one to a free function of the same name. The round hands over plain task pointers,
 * so each function taking one checks the task's runtime class before casting, and a null or
 * foreign task becomes a fixed answer or no action. The live-grub search and the victory speech
 * look up their managers on every call and do nothing without them.
 */
#include "grubs/Grubs/GrubRoundLink.h"

#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubTracker.h"
#include "grubs/Match/RoundLogicHooksChain.h"

namespace
{
// The round made its placer by the level's class id: anything not of the
// placer's kind counts as no placer.
BaseGrubPlacerLogic* AsPlacer(TaskObject* pTask)
{
    // The class test is what makes the static_cast below valid; kinds derived from the placer pass
    // too.
    if (!pTask || !pTask->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseGrubPlacerLogic)))
        return nullptr;
    return static_cast<BaseGrubPlacerLogic*>(pTask);
}

// The grubs' calls; every other one goes on to the hooks installed before.
class Link : public RoundLogicHooksChain
{
public:
    int32_t GetPlacementState(TaskObject* p) override { return GrubRoundLink::GetPlacementState(p); }
    void StartPlacement(TaskObject* p) override { GrubRoundLink::StartPlacement(p); }
    void StartTeleportIn(TaskObject* p) override { GrubRoundLink::StartTeleportIn(p); }
    int32_t GetTeleportStep(TaskObject* p) override { return GrubRoundLink::GetTeleportStep(p); }
    void SetUpGrubStats(TaskObject* p) override { GrubRoundLink::SetUpGrubStats(p); }
    bool FindLiveGrub(uint32_t uTeam, float afPosition[3]) override { return GrubRoundLink::FindLiveGrub(uTeam, afPosition); }
    void SpeakVictory(uint32_t uAlliance) override { GrubRoundLink::SpeakVictory(uAlliance); }
};

// One object serves the whole program, so Install(true) and Install(false) act on the same link.
Link g_Link;
} // namespace

namespace GrubRoundLink
{
void Install(bool bInstall)
{
    g_Link.Install(bInstall);
}

int32_t GetPlacementState(TaskObject* pTask)
{
    BaseGrubPlacerLogic* pPlacer = AsPlacer(pTask);
    // Without a placer the state reads 3, the same as from a placer whose own state is 3.
    return pPlacer ? int32_t(pPlacer->GetData().m_PlacementState) : 3;
}

void StartPlacement(TaskObject* pTask)
{
    if (BaseGrubPlacerLogic* pPlacer = AsPlacer(pTask))
        pPlacer->RequestPlacement();
}

void StartTeleportIn(TaskObject* pTask)
{
    if (BaseGrubPlacerLogic* pPlacer = AsPlacer(pTask))
        pPlacer->RequestTeleportIn();
}

int32_t GetTeleportStep(TaskObject* pTask)
{
    BaseGrubPlacerLogic* pPlacer = AsPlacer(pTask);
    return pPlacer ? int32_t(pPlacer->GetData().m_TeleportStep) : 9;
}

void SetUpGrubStats(TaskObject* pTask)
{
    // Same guard as AsPlacer, for the statistics class: a null or other task sets nothing up.
    if (pTask && pTask->GetClass()->IsKindOf(XRUNTIME_CLASS(GrubStats)))
        static_cast<GrubStats*>(pTask)->SetupForMatch();
}

// The first grub of the team still in play with health left, in round
// order.
bool FindLiveGrub(uint32_t uTeam, float afPosition[3])
{
    const GrubMan* pGrubs = GrubMan::GetInstance();
    const GrubTracker* pTracker = pGrubs ? pGrubs->GetTracker() : nullptr;
    // On every false return afPosition is left unwritten, so the caller must test the result
    // first.
    if (!pTracker)
        return false;
    for (uint32_t i = 0; i < pTracker->GetCount(); ++i)
    {
        const int32_t n = int32_t(i);
        if (pTracker->GetGrubTeam(n) != int32_t(uTeam) || !pTracker->IsGrubInPlay(n) || pTracker->GetGrubHealth(n) <= 0)
            continue;
        float x = 0.0f;
        float y = 0.0f;
        // A grub without a position is passed over, and the search goes on to its teammates.
        if (!pTracker->GetGrubPosition(n, x, y))
            continue;
        afPosition[0] = x;
        afPosition[1] = y;
        afPosition[2] = 0.0f;
        return true;
    }
    return false;
}

void SpeakVictory(uint32_t uAlliance)
{
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->OnVictory(uAlliance);
}
} // namespace GrubRoundLink
