/*
 * Runs a round's grub placement as two nested state machines advanced by LogicalUpdate: the
 * placement state picks between placing grubs in one go and the teleport-in sequence, whose own
 * step handles one grub at a time. Both machines, the camera hold and the count of grubs still to
 * place live in m_Ld, which is saved and loaded as raw bytes. The count ties the phases together:
 * Initialise sets it, each placement takes one off, and what remains decides whether teleport-in
 * has work. The turn's team, grub and remaining time are kept in BaseTurnStats, not here.
 * Initialise has to run after the grubs exist.
 */
#include "grubs/Grubs/BaseGrubPlacerLogic.h"

#include <cstring>
#include <string>

#include "grubs/Director/CameraMan.h"
#include "grubs/Director/GrubGroupMan.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClassManager.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(BaseGrubPlacerLogic, BaseEntity, XEntityClass, &CLSID_BaseGrubPlacerLogic, &g_GameUnit)

namespace
{
GrubPlacerHooks g_DefaultHooks;
// Null selects g_DefaultHooks in Get, so callers in this code can use the hooks without a test.
GrubPlacerHooks* g_pHooks = nullptr;

// The numbers are the input indices of eInput and have to stay in step with it; WaitHotSeat reads
// the same three entries by index.
const InputChannelBinding kBindings[] = {{"TargetSelect", 0}, {"TargetLeftRight", 1}, {"TargetUpDown", 2}};
// Shared by all placers: built on the first event.
InputChannelMap g_InputMap;

constexpr uint32_t kRoundType_Forts = 1;
// Kept clear at both ends of each axis when a random sample is drawn, so the span drawn from is
// the world size less 80.
constexpr float kRandomMargin = 40.0f;
constexpr float kAboveWater = 20.0f;
constexpr float kDiscRadius = 16.0f;
constexpr float kLedgeWidth = 60.0f;
constexpr float kLedgeHeight = 16.0f;
// A body more than this far above the ground found below it gets a ledge to stand on.
constexpr float kDropLimit = 25.0f;
constexpr float kSearchRange = 384.0f;
// A sample that took more draws than this gets a disc of land, unless a ledge was added or the
// body already touched something.
constexpr uint32_t kDiscAfterDraws = 20;

LandscapeMan* Landscape()
{
    return LandscapeMan::GetInstance();
}

bool IsFortsRound()
{
    // The index is tested first because it is negative when no round is current, and then there is
    // no game type to ask for.
    return MatchSpec::GetCurrentRoundIndex() >= 0 && MatchSpec::GetCurrentRoundGameType() == kRoundType_Forts;
}

int32_t AllianceOfTeam(int32_t nTeam)
{
    // -1 stands for "no alliance"; the cast is reached just for a non-negative team, so a negative
    // one cannot turn into a huge index.
    return nTeam >= 0 && uint32_t(nTeam) < MatchSpec::GetNumTeams() ? MatchSpec::GetTeamAlliance(uint32_t(nTeam)) : -1;
}

bool IsTeamUnit(int32_t nTeam, int32_t nUnit)
{
    // The team is checked before its grub count is looked up, so a bad team index stops here and
    // does not reach the second query. QOR_CHECK hands back the condition, which lets the function
    // both report and answer.
    const bool bTeam = QOR_CHECK(nTeam >= 0 && uint32_t(nTeam) < MatchSpec::GetActiveRoundNumTeams(), "Index < m_Count");
    return bTeam && QOR_CHECK(nUnit >= 0 && uint32_t(nUnit) < MatchSpec::GetActiveRoundTeamNumGrubs(uint32_t(nTeam)),
                              "Index < m_Count");
}

uint32_t PlacementOf(const Grub* pGrub)
{
    const int32_t nTeam = pGrub->GetTeamIndex();
    const int32_t nUnit = pGrub->GetUnitIndex();
    // ~0u equals no placement kind and is above kPlacement_Teleport, so such a grub is neither
    // counted by CountGrubsToPlace nor placed by PlaceAllGrubs.
    if (!IsTeamUnit(nTeam, nUnit))
        return ~0u;
    return MatchSpec::GetActiveRoundGrubPlacement(uint32_t(nTeam), uint32_t(nUnit));
}

// The GUI user of the local player whose match slot is the team, -1 none.
int32_t GuiUserOfSlot(uint32_t uSlot)
{
    uint32_t auPeeps[UserMan::kMaxGuiUsers] = {};
    const uint32_t uCount = UserMan::GetActivePeeps(auPeeps);
    // The first local player found in the slot answers for it; later ones in the same slot are not
    // looked at.
    for (uint32_t i = 0; i < uCount; ++i)
        if (UserMan::GetPeepSlot(auPeeps[i]) == static_cast<int32_t>(uSlot))
            return UserMan::GetGuiUser(auPeeps[i]);
    return -1;
}

uint32_t UserBit(int32_t nGuiUser)
{
    // User 2 gives 0b100. A user of -1 or of 8 and above gives 0, which adds nobody to a mask and
    // avoids a shift by a negative count.
    return nGuiUser >= 0 && nGuiUser < 8 ? (1u << nGuiUser) : 0u;
}
} // namespace

void GrubPlacerHooks::Set(GrubPlacerHooks* pHooks)
{
    // The pointer has to stay valid while installed: the placer calls through it on later steps
    // and possibly from its destructor.
    g_pHooks = pHooks;
}

GrubPlacerHooks& GrubPlacerHooks::Get()
{
    return g_pHooks ? *g_pHooks : g_DefaultHooks;
}

// ---------------------------------------------------------------------------
// Life

BaseGrubPlacerLogic::BaseGrubPlacerLogic()
{
    // SaveData copies the block byte for byte, so it starts fully defined. Zero also happens to be
    // kState_Constructed and kStep_None.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_Input.Reset();
    // Grub index 0 is a real grub, so "none to kill" has to be -1 and cannot come from the zero
    // fill.
    m_Ld.m_GrubToKill = -1;
    m_Ld.m_tCamReqId = kInvalidCameraRequestId;
}

BaseGrubPlacerLogic::~BaseGrubPlacerLogic()
{
    // Comes before the helper is released, because ending the targeting passes m_pTargetHelper to
    // the hooks.
    EndRunningTargeting();
    // The link holds this object's address as its callback argument, so it has to go before the
    // object does. An owner of 0 means that Initialise did not get as far as defining it.
    if (m_uLinkOwner != 0)
        LogicalGuiInput::UndefineLink(kLinkName, m_uLinkOwner);
    if (m_pTeleportInHelper)
        m_pTeleportInHelper->Release();
    if (m_pTargetHelper)
        m_pTargetHelper->Release();
}

void BaseGrubPlacerLogic::Initialise()
{
    // Looking the class up by name keeps this code free of a dependency on the gadgets. With no
    // such class the helper stays null and is handed to the hooks as null.
    if (QorClass* pClass = QorClassManager::FindClass("TargetHelper"); pClass && pClass->GetCreateFunction())
    {
        // Held by the placer as well as the tree, so it lives as long as the
        // placer whether or not a tree takes it.
        m_pTargetHelper = static_cast<TaskObject*>(pClass->GetCreateFunction()());
        m_pTargetHelper->AddRef();
        m_pTargetHelper->Initialise();
        if (TaskMan* pTaskMan = TaskMan::GetInstance())
            pTaskMan->AddChild(this, m_pTargetHelper);
    }
    CountGrubsToPlace();
    m_uLinkOwner = LogicalGuiInput::NewOwnerId();
    // Defining the link names the callback; input is routed to it once SelectNextTeleportGrub
    // attaches it to the channel.
    LogicalGuiInput::DefineLink(kLinkName, m_uLinkOwner, &BaseGrubPlacerLogic::OnInputLink, this);
}

void BaseGrubPlacerLogic::CountGrubsToPlace()
{
    // Counting adds to the field, so a second run on top of an earlier count would double it.
    QOR_CHECK(m_Ld.m_uNumGrubsToPlace == 0, "m_Ld.m_uNumGrubsToPlace == 0");
    GrubMan* pGrubMan = GrubMan::GetInstance();
    if (!QOR_CHECK(pGrubMan != nullptr, "pGrubMan != 0"))
        return;
    for (uint32_t i = 0; i < pGrubMan->GetNumGrubs(); ++i)
    {
        const Grub* pGrub = pGrubMan->GetGrubByIndex(int32_t(i));
        // Takes in fixed, random and teleport grubs (0, 1 and 2). With 2 fixed, 3 random and 4
        // teleporting the count starts at 9, and PlaceAllGrubs brings it down to 4.
        if (pGrub && PlacementOf(pGrub) <= kPlacement_Teleport)
            ++m_Ld.m_uNumGrubsToPlace;
    }
}

uint32_t BaseGrubPlacerLogic::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    // The base class's bytes follow the block, and LoadData has to read them in the same order.
    // kSnapshotSize allows one byte for them after the 60 of the block.
    return sizeof(m_Ld) + BaseEntity::SaveData(pDest + sizeof(m_Ld));
}

uint32_t BaseGrubPlacerLogic::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseEntity::LoadData(pSource + sizeof(m_Ld));
}

int32_t BaseGrubPlacerLogic::LogicalUpdate(uint32_t)
{
    // One state is handled per call, so a request made by the round logic is acted on at the next
    // logical update.
    switch (m_Ld.m_PlacementState)
    {
    case kState_Constructed: m_Ld.m_PlacementState = kState_Idle; break;
    case kState_Idle:
    case kState_PlacementFinished:
    case kState_Done: break;
    case kState_PlacementRequested: PlaceAllGrubs(); break;
    case kState_TeleportIn: UpdateTeleportIn(); break;
    default: QOR_CHECK(false, "0 && \"Invalid Grub Placer State\""); break;
    }
    // WaitHotSeat and UpdateTargeting take the same 33 off the turn time per call, so these
    // figures have to be kept in agreement.
    return 33;
}

void BaseGrubPlacerLogic::RequestTeleportIn()
{
    m_Ld.m_PlacementState = kState_TeleportIn;
    // With nothing left to place the sequence is finished at once, and IsTeleportInFinished is
    // true before any update. Call this after the initial placement, when the count holds just the
    // grubs still waiting.
    m_Ld.m_TeleportStep = m_Ld.m_uNumGrubsToPlace != 0 ? kStep_Start : kStep_Finished;
}

bool BaseGrubPlacerLogic::OnInputLink(void* pPlacer, const PropertyInputEvent& rEvent)
{
    return HandlePropertyInputEvent(static_cast<BaseGrubPlacerLogic*>(pPlacer)->m_Ld.m_Input, g_InputMap, kBindings,
                                    rEvent);
}

uint32_t BaseGrubPlacerLogic::Now() const
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

void BaseGrubPlacerLogic::SetHudFlag(uint32_t uByte, uint32_t uBit, bool bSet)
{
    // The HUD is output and not part of the snapshot, so it is left alone while WorldIsSimulating
    // answers true. No placement decision may depend on what was sent here.
    if (!WorldIsSimulating())
        GrubPlacerHooks::Get().SetHudFlag(uByte, uBit, bSet);
}

// ---------------------------------------------------------------------------
// Initial placement

void BaseGrubPlacerLogic::PlaceAllGrubs()
{
    GrubMan* pGrubMan = GrubMan::GetInstance();
    if (QOR_CHECK(pGrubMan != nullptr, "pGrubMan != 0"))
    {
        for (uint32_t i = 0; i < pGrubMan->GetNumGrubs(); ++i)
        {
            Grub* pGrub = pGrubMan->GetGrubByIndex(int32_t(i));
            // A grub already in play is reported and skipped, so it is not moved and not counted
            // down.
            if (!QOR_CHECK(pGrub != nullptr && pGrub->IsInPlay() == false, "pGrub != 0 && pGrub->IsInPlay() == false"))
                continue;
            // Teleporting grubs match neither branch: they stay out of play and in the count,
            // which is how teleport-in finds them later.
            const uint32_t uPlacement = PlacementOf(pGrub);
            if (uPlacement == kPlacement_Fixed)
                PlaceAtFixedPosition(pGrub);
            else if (uPlacement == kPlacement_Random)
                PlaceAtSpawnPoint(pGrub);
        }
    }
    // Set even when there is no grub manager, so that a caller polling IsPlacementFinished is not
    // left waiting.
    m_Ld.m_PlacementState = kState_PlacementFinished;
}

void BaseGrubPlacerLogic::PutInPlay(Grub* pGrub)
{
    // The test makes a repeated call harmless, which PlaceAtSpawnPoint relies on when its fallback
    // has already run DormantTest.
    if (!pGrub->IsInPlay())
        pGrub->SetInPlay(true, true);
}

// Decides whether a grub that has just been placed joins the game. A dormant one keeps its
// position on the landscape but is marked not playable and is not put in play; without a current
// round no grub counts as dormant.
void BaseGrubPlacerLogic::DormantTest(Grub* pGrub)
{
    const int32_t nTeam = pGrub->GetTeamIndex();
    const int32_t nUnit = pGrub->GetUnitIndex();
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    if (nRound >= 0 && IsTeamUnit(nTeam, nUnit) &&
        MatchSpec::IsRoundGrubDormant(uint32_t(nRound), uint32_t(nTeam), uint32_t(nUnit)))
    {
        if (TeamLogic* pTeams = TeamLogic::GetInstance())
            pTeams->SetGrubPlayable(nTeam, nUnit, false);
        return;
    }
    PutInPlay(pGrub);
}

void BaseGrubPlacerLogic::PlaceAtFixedPosition(Grub* pGrub)
{
    if (!QOR_CHECK(pGrub != nullptr, "pGrub != 0"))
        return;
    const int32_t nTeam = pGrub->GetTeamIndex();
    const int32_t nUnit = pGrub->GetUnitIndex();
    if (IsTeamUnit(nTeam, nUnit))
    {
        const MatchPosition& rAt = MatchSpec::GetActiveRoundGrubPosition(uint32_t(nTeam), uint32_t(nUnit));
        pGrub->PlaceAt(true, rAt.x, rAt.y);
    }
    // This and PlaceAtSpawnPoint each count their grub down once; a new way of placing has to do
    // the same or teleport-in will run the wrong number of turns.
    --m_Ld.m_uNumGrubsToPlace;
    DormantTest(pGrub);
}

void BaseGrubPlacerLogic::GetSpawnRange(bool bForts, int32_t nAlliance, int32_t* pMin, int32_t* pMax)
{
    *pMin = *pMax = 0;
    // 0 and 0 tell the spawn search to use the whole width. In a forts round alliances 0 and 2 get
    // 32 to 734 and alliances 1 and 3 get 800 to 1502, which leaves a gap in the middle; -1 is
    // treated as odd.
    if (!bForts)
        return;
    const bool bEven = nAlliance >= 0 && (nAlliance & 1) == 0;
    *pMin = bEven ? 32 : 800;
    *pMax = bEven ? 734 : 1502;
}

LandVector BaseGrubPlacerLogic::PlaceAtSpawnPoint(Grub* pGrub)
{
    LandVector point = {0.0f, 0.0f, 0.0f};
    if (!QOR_CHECK(pGrub != nullptr, "pGrub != 0"))
        return point;
    int32_t nMin = 0, nMax = 0;
    GetSpawnRange(IsFortsRound(), AllianceOfTeam(pGrub->GetTeamIndex()), &nMin, &nMax);
    LandscapeMan* pLand = Landscape();
    // On success the search has filled in the point. Without a landscape manager, or with no spot
    // found, the random fallback chooses one and places the grub itself.
    if (pLand && pLand->FindGrubSpawnPoint(&pGrub->GetAvatar(), int32_t(kSpawnMask), &point, nMin, nMax, kSpawnTries,
                                           kSpawnClearance))
        pGrub->PlaceAt(true, point.x, point.y);
    else
        point = PlaceAtRandomPoint(pGrub);
    // Counted here for both routes, since PlaceAtRandomPoint leaves the count alone.
    --m_Ld.m_uNumGrubsToPlace;
    DormantTest(pGrub);
    return point;
}

LandVector BaseGrubPlacerLogic::PlaceAtRandomPoint(Grub* pGrub)
{
    LandVector point = ChooseRandomPoint(&pGrub->GetAvatar(), nullptr);
    pGrub->PlaceAt(false, point.x, point.y);
    DormantTest(pGrub);
    return point;
}

// Draws a point above the water, then shapes the land there so that a body can stand. It changes
// the landscape and uses up logic random numbers, so call it just for a point that will be used,
// and keep the order and number of draws the same to keep the simulation repeatable.
LandVector BaseGrubPlacerLogic::ChooseRandomPoint(void* pAvatar, uint32_t* puDraws)
{
    LandVector point = {0.0f, 0.0f, 0.0f};
    LandscapeMan* pMan = Landscape();
    if (!pMan)
        return point;
    BaseLandscape& rLand = pMan->GetLandscape();
    LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
    const float W = rLand.GetWorldWidth();
    const float H = rLand.GetWorldHeight();
    float hx = 0.0f, hy = 0.0f;
    rHooks.GetAvatarExtent(pAvatar, &hx, &hy);
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();

    uint32_t n = 0;
    float x = 0.0f, y = 0.0f;
    for (;;)
    {
        // With W at 1920 a draw of 0 gives 40, 0.5 gives 960, and values near 1 approach 1880.
        x = QorLogicRandFloat() * (W - 2.0f * kRandomMargin) + kRandomMargin;
        y = QorLogicRandFloat() * (H - 2.0f * kRandomMargin) + kRandomMargin;
        ++n;
        // Without turn statistics there is no water level to compare with, and the first sample is
        // taken.
        if (!pTurn || y > pTurn->GetWaterLevel() + kAboveWater)
            break;
        // Water near the top leaves no sample above it: after the bound the
        // highest sample height is taken (the landscape's top when even that
        // is under the water's margin), so placement always ends.
        if (n >= kMaxRandomDraws)
        {
            // With H at 696 the highest sample is 656. Water at 600 needs a height above 620, so
            // 656 is used; water at 650 needs more than 670, so the top, 696, is used.
            const float fHighest = H - kRandomMargin;
            y = fHighest > pTurn->GetWaterLevel() + kAboveWater ? fHighest : H;
            break;
        }
    }

    // The body is tested hy above the sample, so that the sample lies at its lower edge and not at
    // its middle.
    rHooks.PlaceAvatar(pAvatar, x, y + hy);
    // The body would touch something here, so a disc is added at the sample and the answer is the
    // sample itself, without the hy lift.
    if (rHooks.ExploreOverlaps(pAvatar, int32_t(kSpawnMask)))
    {
        rLand.AddCircle(x, y, kDiscRadius);
        point = {x, y, 0.0f};
    }
    else
    {
        point = {x, y + hy, 0.0f};
        const float fBody = y + hy;
        // A body point inside land looks upwards for free space, one in the open looks downwards
        // for ground. A height found above the body makes fBody - h negative, so it cannot count
        // as a drop.
        const float h = rLand.IsPointSolid(x, fBody) ? rLand.FirstFreeAbove(x, fBody, kSearchRange)
                                                     : rLand.FirstSolidBelow(x, fBody, kSearchRange);
        // With the body at 310, ground at 290 is a drop of 20 and needs nothing, while ground at
        // 280 is a drop of 30 and gets a ledge. A negative answer gets one too. For a sample y of
        // 300 the ledge is asked for at 292, half its height lower.
        if (h < 0.0f || (h > 0.0f && fBody - h > kDropLimit))
            rLand.AddLedge(x, y - kLedgeHeight * 0.5f, kLedgeHeight, kLedgeWidth);
        else if (n > kDiscAfterDraws)
        {
            rLand.AddCircle(x, y, kDiscRadius);
            point = {x, y, 0.0f};
        }
    }
    if (puDraws)
        *puDraws = n;
    return point;
}

// ---------------------------------------------------------------------------
// Teleport-in

void BaseGrubPlacerLogic::UpdateTeleportIn()
{
    const BaseTurnEnder* pEnder = BaseTurnEnder::GetInstance();
    // Tested ahead of the switch so that an abort wins over whichever step is current; the switch
    // then sees kStep_Finished and does nothing.
    if (pEnder && pEnder->GetSignal() == BaseFlowEnder::kSignal_Abort)
    {
        // Has to come before the step is overwritten, because it looks at the step to tell whether
        // targeting is running.
        EndRunningTargeting();
        SetHudFlag(0, 7, true);
        m_Ld.m_TeleportStep = kStep_Finished;
    }
    switch (m_Ld.m_TeleportStep)
    {
    case kStep_None:
    case kStep_Finished: break;
    case kStep_Start: StartTeleportIn(); break;
    case kStep_BeginHotSeat: BeginHotSeat(); break;
    case kStep_WaitHotSeat: WaitHotSeat(); break;
    case kStep_Targeting: UpdateTargeting(); break;
    case kStep_Camera: UpdateCamera(); break;
    case kStep_ApplyDamage: ApplyTeleportDamage(); break;
    case kStep_KillDead: KillDeadGrubs(); break;
    case kStep_FinishGrub: FinishTeleportGrub(); break;
    default: QOR_CHECK(false, "0 && \"Invalid TeleportIn State \""); break;
    }
}

uint32_t BaseGrubPlacerLogic::ReadTeleportTime(const char* pszKey) const
{
    uint32_t u = 0;
    // The key is turned into a query, such as "?TeleportHotSeatTime". A missing datum or a failed
    // read gives 0, which makes the wait that uses it end at its first check.
    if (m_pTeleportInHelper && XFAILED(Script::ToNumber(m_pTeleportInHelper, (std::string("?") + pszKey).c_str(), &u)))
        u = 0;
    return u;
}

void BaseGrubPlacerLogic::StartTeleportIn()
{
    UserMan::EnableGameChannels();
    Script::Datum* pDatum = Script::Datum::Load(kTeleportInPath);
    // The previous datum is released first, so a second teleport-in does not leak it; the
    // destructor releases the last one.
    if (m_pTeleportInHelper)
        m_pTeleportInHelper->Release();
    m_pTeleportInHelper = pDatum;
    GrubPlacerHooks::Get().PrepareTargetHelper(m_pTargetHelper, m_pTeleportInHelper, 384.0f, 192.0f);
    SetHudFlag(1, 1, true);
    SelectNextTeleportGrub();
}

// Advances the turn until the team whose turn it is has a grub that is neither in play nor knocked
// out, then makes that grub current in BaseTurnStats and opens the input channel for its player.
// One call handles the whole search, so teams without waiting grubs cost no logical steps.
void BaseGrubPlacerLogic::SelectNextTeleportGrub()
{
    GrubMan* pGrubMan = GrubMan::GetInstance();
    TeamLogic* pTeams = TeamLogic::GetInstance();
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    bool bFound = false;
    for (uint32_t c = 0; !bFound; ++c)
    {
        if (pTeams)
            pTeams->AdvanceTurn();
        const int32_t nTeam = pTurn ? int32_t(pTurn->GetTeamIndex()) : -1;
        for (uint32_t i = 0; pGrubMan && i < pGrubMan->GetNumGrubs() && !bFound; ++i)
        {
            Grub* pGrub = pGrubMan->GetGrubByIndex(int32_t(i));
            if (pGrub && pGrub->GetTeamIndex() == nTeam && !pGrub->IsInPlay() && !pGrub->IsKnockedOut())
            {
                bFound = true;
                if (pTurn)
                {
                    // i is the index among all grubs and the unit index is the place within the
                    // team. Both are written before StartCurrentGrubTurn and CurrentGrub below,
                    // which work on the current grub.
                    pTurn->SetGrubIndex(i);
                    pTurn->SetUnitIndex(uint32_t(pGrub->GetUnitIndex()));
                }
            }
        }
        // Bounds the search when no team has a waiting grub: c runs from 0 to 101, so the turn is
        // advanced at most 102 times before teleport-in is ended.
        if (c > 100)
        {
            m_Ld.m_TeleportStep = kStep_Finished;
            return;
        }
    }
    if (pGrubMan)
    {
        pGrubMan->StartCurrentGrubTurn();
        if (Grub* pGrub = CurrentGrub())
        {
            pGrub->SetActive(false);
            pGrub->GetData().m_FlagsA = uint8_t(pGrub->GetData().m_FlagsA & ~kGrubA_MovementLocked);
        }
    }
    const uint32_t uTeam = pTurn ? pTurn->GetTeamIndex() : 0;
    // Remembered in m_Ld because WaitHotSeat, UpdateTargeting and EndRunningTargeting must all
    // agree on whether a cursor is in use for this grub.
    const bool bCpu = uTeam < MatchSpec::GetNumTeams() && MatchSpec::IsTeamCpu(uTeam);
    m_Ld.m_bCpuTeam = bCpu ? 1 : 0;
    // A team with no local player gives the channel to nobody, so no
    // earlier player keeps control of it; a computer team's placement may
    // be watched by every local human player.
    uint32_t uMask = UserBit(GuiUserOfSlot(uTeam));
    if (bCpu)
        for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
            if (MatchSpec::GetTeamCpuCharacter(t).GetLength() == 0)
                uMask |= UserBit(GuiUserOfSlot(t));
    // Done afresh for each grub and undone by FinishTeleportGrub, so the user mask follows the
    // team whose turn it is.
    LogicalGuiInput::AttachLink(kLinkName, kLinkChannel, m_uLinkOwner);
    LogicalGuiInput::SetUserMask(kLinkChannel, uMask & 0xFFu);
    m_Ld.m_TeleportStep = kStep_BeginHotSeat;
}

void BaseGrubPlacerLogic::BeginHotSeat()
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // Matched by TurnOver in KillDeadGrubs once this grub's damage and deaths are done.
    GetTurnOnlineHooks().TeamPlays(pTurn ? pTurn->GetTeamIndex() : 0);
    if (pTurn)
        pTurn->SetTurnTimeLeft(ReadTeleportTime("TeleportHotSeatTime"));
    SetHudFlag(0, 0, true);
    SetHudFlag(1, 5, true);
    // Has the first waiting step drop input edges gathered earlier, so that an old press does not
    // skip the pause.
    m_Ld.m_bClearInputEdges = 1;
    m_Ld.m_TeleportStep = kStep_WaitHotSeat;
}

void BaseGrubPlacerLogic::WaitHotSeat()
{
    if (m_Ld.m_bClearInputEdges)
    {
        m_Ld.m_bClearInputEdges = 0;
        m_Ld.m_Input.ClearEdges();
    }
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const uint32_t uLeft = pTurn ? pTurn->GetTurnTimeLeftMs() : 0;
    // 33 or less counts as used up, which keeps the unsigned subtraction from wrapping. A pause of
    // 1000 counts down for 30 steps to 10 and ends on the 31st. A null pTurn gives 0 and does not
    // enter this block.
    if (uLeft > 33)
    {
        pTurn->SetTurnTimeLeft(uLeft - 33);
        bool bPress = false;
        for (uint32_t i = 0; i < 3; ++i)
            if (m_Ld.m_Input.GetFilter(i) && m_Ld.m_Input.GetState(i).IsPressed())
                bPress = true;
        // A press of any of the three inputs falls through and ends the pause early, just as
        // running out of time does.
        if (!bPress)
            return;
    }
    SetHudFlag(1, 5, false);
    SetHudFlag(0, 7, false);
    if (pTurn)
        pTurn->SetTurnTimeLeft(ReadTeleportTime("TeleportAllowedTime"));
    // A computer team gets no cursor; UpdateTargeting places its grub on the next step.
    if (!m_Ld.m_bCpuTeam)
        GrubPlacerHooks::Get().BeginTargeting(m_pTargetHelper, this);
    m_Ld.m_TeleportStep = kStep_Targeting;
}

// Looks the grub up anew on each call from the index in BaseTurnStats, so the placer holds no grub
// pointer between steps. Null when a manager is absent or the index is out of range.
Grub* BaseGrubPlacerLogic::CurrentGrub() const
{
    GrubMan* pGrubMan = GrubMan::GetInstance();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pGrubMan || !pTurn || pTurn->GetGrubIndex() >= pGrubMan->GetNumGrubs())
        return nullptr;
    return pGrubMan->GetGrubByIndex(int32_t(pTurn->GetGrubIndex()));
}

void BaseGrubPlacerLogic::UpdateTargeting()
{
    BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    GrubPlacerHooks& rHooks = GrubPlacerHooks::Get();
    Grub* pGrub = CurrentGrub();
    if (m_Ld.m_bCpuTeam)
    {
        if (pTurn)
            pTurn->SetTurnTimeLeft(0);
        AutomaticPlacement(pGrub);
        return;
    }
    const uint32_t uLeft = pTurn ? pTurn->GetTurnTimeLeftMs() : 0;
    // The same limit as in WaitHotSeat. It also catches a null pTurn, whose time reads as 0, so
    // the code below can use pTurn without a test.
    if (uLeft < 34)
    {
        if (pTurn)
            pTurn->SetTurnTimeLeft(0);
        rHooks.EndTargeting(m_pTargetHelper);
        AutomaticPlacement(pGrub);
        return;
    }
    pTurn->SetTurnTimeLeft(uLeft - 33);
    // False means the player is still aiming. With the default hooks this is true at once and no
    // target follows, so the grub is placed automatically on the first targeting step.
    if (!rHooks.UpdateTargeting(m_pTargetHelper))
        return;
    float x = 0.0f, y = 0.0f;
    if (pGrub && rHooks.GetChosenTarget(m_pTargetHelper, &x, &y))
    {
        pGrub->PlaceAt(false, x, y);
        --m_Ld.m_uNumGrubsToPlace;
        PutInPlay(pGrub);
        rHooks.EndTargeting(m_pTargetHelper);
        m_Ld.m_TeleportStep = kStep_ApplyDamage;
        return;
    }
    // Targeting ended without a usable point, so the grub goes to a spawn point as if time had run
    // out.
    pTurn->SetTurnTimeLeft(0);
    AutomaticPlacement(pGrub);
}

// The step and the team flag together tell whether BeginTargeting was called for this grub, so
// this may be called at any moment and does nothing when no cursor is running.
void BaseGrubPlacerLogic::EndRunningTargeting()
{
    // A player's cursor left running would keep asking a placer that has
    // stopped (or is gone) about its points.
    if (m_Ld.m_TeleportStep == kStep_Targeting && !m_Ld.m_bCpuTeam)
        GrubPlacerHooks::Get().EndTargeting(m_pTargetHelper);
}

void BaseGrubPlacerLogic::AutomaticPlacement(Grub* pGrub)
{
    if (!QOR_CHECK(pGrub != nullptr, "pGrub != 0"))
    {
        // Nobody to place: the turn goes on without a camera hold.
        m_Ld.m_TeleportStep = kStep_ApplyDamage;
        return;
    }
    // This also takes the grub off the count, so the callers must not do it again.
    const LandVector point = PlaceAtSpawnPoint(pGrub);
    QOR_CHECK(m_Ld.m_tCamReqId == kInvalidCameraRequestId,
              "m_Ld.m_tCamReqId == kInvalidCameraRequestId && \"A camera request shouldn't already be pending\"");
    CameraMan* pCameras = CameraMan::GetInstance();
    m_Ld.m_tCamReqId = pCameras ? pCameras->RequestCamera(kRequestTypeCamera_Target) : kInvalidCameraRequestId;
    m_Ld.m_CamTarget[0] = point.x;
    m_Ld.m_CamTarget[1] = point.y;
    // 0 marks a hold that has not started; UpdateCamera sets the real end time on its first step.
    m_Ld.m_CamEndTime = 0;
    m_Ld.m_TeleportStep = kStep_Camera;
}

void BaseGrubPlacerLogic::UpdateCamera()
{
    // Without a camera manager there is no request; the hold still runs so
    // the pause after an automatic placement is the same.
    QOR_CHECK(m_Ld.m_tCamReqId != kInvalidCameraRequestId || !CameraMan::GetInstance(),
              "m_Ld.m_tCamReqId != kInvalidCameraRequestId && \"A camera request should be pending\"");
    CameraMan* pCameras = CameraMan::GetInstance();
    if (m_Ld.m_CamEndTime == 0)
    {
        if (pCameras && m_Ld.m_tCamReqId != kInvalidCameraRequestId)
            pCameras->SetTargetPosition(TargetPoint{m_Ld.m_CamTarget[0], m_Ld.m_CamTarget[1]}, m_Ld.m_tCamReqId, 0.0f);
        // The first step points the camera and starts the clock: at time 10000 the end is 12500,
        // and the first step at or after that moves on.
        m_Ld.m_CamEndTime = Now() + kCameraHoldMs;
        return;
    }
    if (Now() < m_Ld.m_CamEndTime)
        return;
    if (pCameras && m_Ld.m_tCamReqId != kInvalidCameraRequestId)
        pCameras->WithdrawRequest(m_Ld.m_tCamReqId);
    // The request id and end time are cleared so the next automatic placement finds no pending
    // request and starts a hold of its own.
    m_Ld.m_tCamReqId = kInvalidCameraRequestId;
    m_Ld.m_CamTarget[0] = m_Ld.m_CamTarget[1] = 0.0f;
    m_Ld.m_CamEndTime = 0;
    m_Ld.m_TeleportStep = kStep_ApplyDamage;
}

bool BaseGrubPlacerLogic::IsWorldSettled() const
{
    const ActivityMan* pActivities = ActivityMan::GetInstance();
    // With no activity manager there is nothing to wait for, and the steps that depend on this go
    // straight on.
    if (!pActivities)
        return true;
    float fWater = 0.0f, fPhysics = 0.0f;
    if (const Script::Datum* pOptions = GameOptions::GetRoot())
    {
        if (XFAILED(Script::ToNumber(pOptions, "?WaterThreshold", &fWater)))
            fWater = 0.0f;
        if (XFAILED(Script::ToNumber(pOptions, "?PhysicsThreshold", &fPhysics)))
            fPhysics = 0.0f;
    }
    // Thresholds that cannot be read stay 0, so water and physics then have to be completely
    // still. All three conditions have to hold at the same moment.
    return !pActivities->IsAnyBusy() && pActivities->GetWaterActivity() <= fWater &&
           pActivities->GetPhysicsActivity() <= fPhysics;
}

// Forms a loop with KillDeadGrubs: damage is applied and one grub is chosen, that grub is killed,
// and control comes back here until none is left to kill. Each half waits for the world to settle,
// so damage caused by one death is applied before the next grub is chosen.
void BaseGrubPlacerLogic::ApplyTeleportDamage()
{
    if (!IsWorldSettled())
        return;
    GrubMan* pGrubMan = GrubMan::GetInstance();
    if (pGrubMan)
    {
        pGrubMan->ApplyAllPendingDamage();
        m_Ld.m_GrubToKill = pGrubMan->FindGrubToKill();
    }
    else
        m_Ld.m_GrubToKill = -1;
    if (GrubGroupMan* pSpeech = GrubGroupMan::GetInstance())
        pSpeech->OnTurnDamageDone();
    m_Ld.m_TeleportStep = kStep_KillDead;
}

void BaseGrubPlacerLogic::KillDeadGrubs()
{
    if (!IsWorldSettled())
        return;
    if (m_Ld.m_GrubToKill == -1)
    {
        m_Ld.m_TeleportStep = kStep_FinishGrub;
        GetTurnOnlineHooks().TurnOver();
        return;
    }
    GrubMan* pGrubMan = GrubMan::GetInstance();
    if (Grub* pGrub = pGrubMan ? pGrubMan->GetGrubByIndex(m_Ld.m_GrubToKill) : nullptr)
        pGrub->Kill();
    // Back to the damage step, not on to the next grub, because a death may have hurt others.
    m_Ld.m_TeleportStep = kStep_ApplyDamage;
}

void BaseGrubPlacerLogic::FinishTeleportGrub()
{
    // Detached before the next grub is selected, since that selection attaches the link again.
    LogicalGuiInput::DetachLink(kLinkName, kLinkChannel, m_uLinkOwner);
    // Placements by cursor and by spawn point have both lowered the count, so what is left is the
    // number of grubs still waiting.
    if (m_Ld.m_uNumGrubsToPlace != 0)
    {
        SelectNextTeleportGrub();
        return;
    }
    SetHudFlag(0, 7, true);
    m_Ld.m_TeleportStep = kStep_Finished;
}

// ---------------------------------------------------------------------------
// The cursor's question

bool BaseGrubPlacerLogic::IsPointFree(void* pAvatar, float x, float y, int32_t nFortsAlliance)
{
    LandscapeMan* pMan = Landscape();
    if (!pMan)
        return false;
    const float W = pMan->GetLandscape().GetWorldWidth();
    float lo = 1.0f, hi = W - 1.0f;
    if (nFortsAlliance >= 0)
    {
        // With W at 1920 the middle is 959.5: even alliances may use x between 1 and 959.5, odd
        // ones between 959.5 and 1919. The bounds themselves are refused, so neither side gets the
        // middle line.
        const float mid = (W - 1.0f) * 0.5f;
        if ((nFortsAlliance & 1) == 0)
            hi = mid;
        else
            lo = mid;
    }
    // Written as a negated range test so that an x that is not a number is refused too.
    if (!(lo < x && x < hi))
        return false;
    LandscapeManHooks& rHooks = LandscapeMan::GetHooks();
    // The overlap test works on the avatar where it stands, so asking about a point moves the body
    // there.
    rHooks.PlaceAvatar(pAvatar, x, y);
    return !rHooks.ExploreOverlaps(pAvatar, int32_t(kTargetMask));
}

bool BaseGrubPlacerLogic::TargetCallback::IsTargetValid(float x, float y)
{
    Grub* pGrub = m_pOwner->CurrentGrub();
    if (!pGrub)
        return false;
    // -1 outside a forts round lifts the restriction to one half of the landscape.
    const int32_t nAlliance = IsFortsRound() ? AllianceOfTeam(pGrub->GetTeamIndex()) : -1;
    return IsPointFree(&pGrub->GetAvatar(), x, y, nAlliance);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GrubPlacerHooks", g_pHooks != nullptr)
