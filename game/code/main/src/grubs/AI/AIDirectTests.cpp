// The shot search's set-ups for the items that are not simply launched at a
// solved power: animals, magnets, sentry guns, placed and close-range
// explosives, the monolith and bunker buster, strikes and melee weapons.
// Some fly a payload in the computer player's pools like any shot; the
// strikes and melee weapons drive the real gadget through the "AI" input
// source; the monolith and bunker buster start their blast where it would
// happen. All of it runs inside a thinking bracket, which puts the world
// back afterwards.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIPayloadMan.h"
#include "grubs/AI/AIProcessor.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipData.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"

namespace
{
int32_t AllianceOf(const Grub* pGrub)
{
    return pGrub ? MatchSpec::GetTeamAlliance(uint32_t(pGrub->GetTeamIndex())) : -1;
}

void PlaceGrubAt(Grub* pGrub, const float* pf)
{
    if (!pGrub || !pGrub->GetAvatar().IsValid())
        return;
    PhysicsAvatar& a = pGrub->GetAvatar().GetAvatar();
    a.m_vPos = XVector2f{pf[0], pf[1]};
    a.m_vNewPos = a.m_vPos;
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
        pPhysics->UpdateBroadphase(pGrub->GetAvatar().GetIdent());
}

float HalfWidth(Grub* pGrub)
{
    return pGrub && pGrub->GetAvatar().IsValid() ? pGrub->GetAvatar().GetAvatar().m_vHalfExtents.x : 0.0f;
}

void StepPhysics(Grub* pGrub)
{
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
    {
        if (pGrub && pGrub->GetAvatar().IsValid())
            pPhysics->RefreshBroadphase(pGrub->GetAvatar().GetIdent());
        pPhysics->PrepareStep();
        pPhysics->Step();
    }
    AIProcessor::CountSimulatedStep();
}

// A number of an item's datum, false (without a report) when not given.
bool ReadItemNumber(int32_t EquipID, const char* pszPath, float* pf)
{
    const Script::Datum* pDatum = EquipData::GetDatum(EquipID);
    return pDatum && XSUCCEEDED(Script::ToNumber(pDatum, pszPath, pf));
}
} // namespace

// ---- Shared pieces --------------------------------------------------------------------------

// Whether the item's payload has a pool of its kind in the computer's
// pools (an item whose first payload names no kind, as the kamikaze's, has
// nothing to fly there).
bool AIShotMan::FliesInPools(int32_t EquipID)
{
    const Script::Datum* pDatum = EquipData::GetDatum(EquipID);
    const char* pszKind = nullptr;
    if (!pDatum || XFAILED(Script::AsText(pDatum, "?Payload.PayloadID", &pszKind)) || !pszKind || !*pszKind)
        return false;
    const int32_t Kind = PayloadMan::GetPayloadTypeFromName(pszKind);
    return Kind >= 0 && Kind < kPayload_Max && AIPayloadMan::GetKindPoolSize(Kind) > 0;
}


bool AIShotMan::ReadPayloadStoryNumber(int32_t EquipID, const char* pszKey, float* pfValue)
{
    const Script::Datum* pDatum = EquipData::GetDatum(EquipID);
    const char* pszPayload = nullptr;
    if (!pDatum || XFAILED(Script::AsText(pDatum, "?Payload.StoryName", &pszPayload)) || !pszPayload ||
        !*pszPayload)
        return false;
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    rStory.Open(pHelper, pTurn ? pTurn->GetTurnStoryId() : ~0u);
    if (Grub* pGrub = CurrentGrub())
        pGrub->AddStorySource(pHelper);
    XString words = "Gadget PayloadGadget Payload ";
    words += pszPayload;
    rStory.AppendWords(pHelper, words);
    const uint32_t uStory = rStory.Close(pHelper);
    rStory.SetCurrent(uStory);
    const bool bFound = rStory.GetNumber(pszKey, *pfValue);
    rStory.SetCurrent(~0u);
    rStory.Release(uStory);
    return bFound;
}

void AIShotMan::StoryExplosion(const char* pszWords, const float* pfAt)
{
    ExplosionMan* pExplosions = ExplosionMan::GetInstance();
    if (!pExplosions)
        return;
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    rStory.Open(pHelper, pTurn ? pTurn->GetTurnStoryId() : ~0u);
    Grub* pGrub = CurrentGrub();
    if (pGrub)
        pGrub->AddStorySource(pHelper);
    rStory.AppendWords(pHelper, pszWords);
    const uint32_t uStory = rStory.Close(pHelper);
    const float afAt[3] = {pfAt[0], pfAt[1], 0.0f};
    pExplosions->Explode(afAt, uStory, nullptr, false);
    rStory.Release(uStory);
    StepPhysics(pGrub);
}

// ---- Flown in the pools ---------------------------------------------------------------------

uint8_t AIShotMan::SetUpAnimalTest(int32_t EquipID)
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes || m_nNodeCursor >= int32_t(pNodes->GetNumNodes()))
        return 1;
    const int32_t nNode = m_nNodeCursor;
    const uint32_t uFacing = uint32_t(m_nSecondCursor);
    // Animals walk off on their own: every third node is enough.
    if (++m_nSecondCursor > 1)
    {
        m_nSecondCursor = 0;
        m_nNodeCursor += 3;
    }
    NewShot(EquipID);
    m_CurrentShot.m_uSeed = GetRandom();
    m_CurrentShot.m_Facing = uFacing;
    m_CurrentShot.m_Node = nNode;
    pNodes->GetNodePosition(nNode, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    m_CurrentShot.fAimAngle = 0.0f;
    m_CurrentShot.fPower = 0.0f;
    m_CurrentShot.m_fFuseTime = 5.0f;
    StartTest();
    return 0;
}

uint8_t AIShotMan::SetUpMagnetTest()
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    const uint32_t uBudget = GetTestBudget(kEquip_Electromagnet);
    while (pNodes && m_uTestsRun <= uBudget && m_nNodeCursor < int32_t(pNodes->GetNumNodes()))
    {
        const int32_t nNode = m_nNodeCursor;
        const uint32_t uFacing = uint32_t(m_nSecondCursor);
        if (++m_nSecondCursor > 1)
        {
            m_nSecondCursor = 0;
            ++m_nNodeCursor;
        }
        NewShot(kEquip_Electromagnet);
        m_CurrentShot.m_Node = nNode;
        m_CurrentShot.m_Facing = uFacing;
        m_CurrentShot.m_uCrateFlags = pNodes->GetNodeCrateFlags(nNode);
        m_CurrentShot.m_bBlast = 0;
        pNodes->GetNodePosition(nNode, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
        m_CurrentShot.m_afTargetPosition[0] = m_CurrentShot.m_afFiringPosition[0];
        m_CurrentShot.m_afTargetPosition[1] = m_CurrentShot.m_afFiringPosition[1];
        m_SimData.Reset();
        if (CanLaunch())
        {
            StartTest();
            return 0;
        }
    }
    return 1;
}

uint8_t AIShotMan::SetUpSentryGunTest()
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes)
        return 1;
    // A gun is set down only where nothing else stands.
    while (m_nNodeCursor < int32_t(pNodes->GetNumNodes()) && pNodes->GetNodeFlags(m_nNodeCursor) != 0)
        ++m_nNodeCursor;
    if (m_nNodeCursor >= int32_t(pNodes->GetNumNodes()))
        return 1;
    const int32_t nNode = m_nNodeCursor++;
    NewShot(kEquip_SentryGun);
    m_CurrentShot.m_Node = nNode;
    pNodes->GetNodePosition(nNode, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    m_CurrentShot.m_afEndPosition[0] = m_CurrentShot.m_afFiringPosition[0];
    m_CurrentShot.m_afEndPosition[1] = m_CurrentShot.m_afFiringPosition[1];
    m_SimData.Reset();
    ScoreWeapon(false);
    return 0;
}

uint8_t AIShotMan::SetUpRocketYakTest()
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes || pNodes->GetNumNodes() == 0 || ++m_nTargetCursor >= int32_t(m_NumTargets))
        return 1;
    const Target& t = m_aTargets[m_nTargetCursor];
    NewShot(kEquip_RocketYak);
    m_CurrentShot.m_Facing = GetRandom() & 1u;
    m_CurrentShot.m_pTargetGrub = t.m_pGrub;
    m_CurrentShot.m_afTargetPosition[0] = t.x;
    m_CurrentShot.m_afTargetPosition[1] = t.y;
    m_CurrentShot.m_Node = 0;
    pNodes->GetNodePosition(0, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    StartTest();
    return 0;
}

uint8_t AIShotMan::SetUpPlacedTest(int32_t EquipID)
{
    QOR_CHECK(EquipID == kEquip_Mine || EquipID == kEquip_Dynamite,
              "(EquipID == kEquip_Mine) || (EquipID == kEquip_Dynamite)");
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes)
        return 1;
    // The target cursor walks the nodes: a charge is only worth placing
    // where another grub stands, and a mine not by a magnet.
    for (;;)
    {
        if (++m_nTargetCursor >= int32_t(pNodes->GetNumNodes()))
            return 1;
        float x = 0.0f, y = 0.0f;
        pNodes->GetNodePosition(m_nTargetCursor, &x, &y);
        if (EquipID == kEquip_Mine)
        {
            uint32_t uFlags = 0;
            int32_t nGrub = -1;
            pNodes->ProbeVicinity(x, y, &uFlags, &nGrub);
            if (uFlags & (AIVicinity::kMagnet | AIVicinity::kMagnetPolarised))
                continue;
        }
        if (pNodes->GetNodeFlags(m_nTargetCursor) & AIVicinity::kGrub)
            break;
    }
    NewShot(EquipID);
    m_CurrentShot.m_Facing = GetRandom() & 1u;
    m_CurrentShot.m_Node = m_nTargetCursor;
    pNodes->GetNodePosition(m_nTargetCursor, &m_CurrentShot.m_afFiringPosition[0],
                            &m_CurrentShot.m_afFiringPosition[1]);
    m_CurrentShot.m_bBlast = 1;
    m_CurrentShot.m_fFuseTime = EquipID == kEquip_Dynamite ? GetRandomFuseTime(EquipID) : 0.0f;
    StartTest();
    return 0;
}

uint8_t AIShotMan::SetUpCloseRangeTest(int32_t EquipID, uint8_t bBlast)
{
    QOR_CHECK(EquipID == kEquip_Kamikaze || EquipID == kEquip_FlameOrb,
              "(EquipID == kEquip_Kamikaze) || (EquipID == kEquip_FlameOrb)");
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes)
        return 1;
    // The target cursor is the side (0 left, 1 right), the node cursor the
    // node: the first target level with the node on that side.
    for (;;)
    {
        if (++m_nTargetCursor > 1)
        {
            ++m_nNodeCursor;
            m_nTargetCursor = 0;
        }
        if (m_nNodeCursor >= int32_t(pNodes->GetNumNodes()))
            return 1;
        float x = 0.0f, y = 0.0f;
        pNodes->GetNodePosition(m_nNodeCursor, &x, &y);
        const Target* pFound = nullptr;
        for (uint32_t u = 0; u < m_NumTargets && !pFound; ++u)
        {
            const Target& t = m_aTargets[u];
            const bool bSide = m_nTargetCursor == 0 ? t.x < x : t.x > x;
            if (t.y > y - 10.0f && t.y < y + 10.0f && bSide)
                pFound = &t;
        }
        if (!pFound)
            continue;
        const uint32_t uSide = uint32_t(m_nTargetCursor);
        if (Grub* pGrub = CurrentGrub())
            pGrub->SetFacing(int32_t(uSide));
        NewShot(EquipID);
        m_CurrentShot.m_Facing = uSide;
        m_CurrentShot.m_fFuseTime = GetRandomFuseTime(EquipID);
        m_CurrentShot.m_afFiringPosition[0] = x;
        m_CurrentShot.m_afFiringPosition[1] = y;
        m_CurrentShot.m_pTargetGrub = pFound->m_pGrub;
        m_CurrentShot.m_afTargetPosition[0] = pFound->x;
        m_CurrentShot.m_afTargetPosition[1] = pFound->y;
        if (pFound->m_pGrub)
        {
            float z = 0.0f;
            pFound->m_pGrub->GetPosition(m_CurrentShot.m_afTargetPosition[0], m_CurrentShot.m_afTargetPosition[1],
                                         z);
        }
        PickWedgeAngle(m_CurrentShot);
        m_CurrentShot.m_Node = m_nNodeCursor;
        m_CurrentShot.m_bBlast = bBlast;
        StartTest();
        return 0;
    }
}

// ---- Blasts started where they would happen ---------------------------------------------------

uint8_t AIShotMan::SetUpMonolithTest()
{
    if (++m_nTargetCursor >= int32_t(m_NumTargets))
        return 1;
    SimulateMonolith(uint32_t(m_nTargetCursor));
    return 0;
}

void AIShotMan::SimulateMonolith(uint32_t uTarget)
{
    if (!QOR_CHECK(uTarget < m_NumTargets, "AIShotMan::SimulateMonolith() - Invalid Target Id!"))
        return;
    AINodeMan* pNodes = AINodeMan::GetInstance();
    NewShot(kEquip_Monolith);
    m_CurrentShot.fAimAngle = 0.0f;
    m_CurrentShot.m_Facing = 0;
    m_CurrentShot.m_Node = 0;
    if (pNodes && pNodes->GetNumNodes() > 0)
        pNodes->GetNodePosition(0, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    const Target& t = m_aTargets[uTarget];
    m_CurrentShot.m_pTargetGrub = t.m_pGrub;
    m_CurrentShot.m_afTargetPosition[0] = m_CurrentShot.m_afEndPosition[0] = t.x;
    m_CurrentShot.m_afTargetPosition[1] = m_CurrentShot.m_afEndPosition[1] = t.y;
    float fRange = 0.0f, fShock = 0.0f;
    const bool bRange = ReadPayloadStoryNumber(kEquip_Monolith, "Exp-Range", &fRange);
    // A story without a shock value gives nothing to weigh: the candidate
    // is left out rather than scored as harmless.
    if (!QOR_CHECK(bRange, "XSUCCEEDED(Result)") || !ReadPayloadStoryNumber(kEquip_Monolith, "Exp-Shock", &fShock))
        return;
    m_SimData.Reset();
    FillMonolithHits(t.x, fRange, fShock);
    ScoreWeapon(false);
}

void AIShotMan::FillMonolithHits(float fTargetX, float fRange, float fShock)
{
    GrubMan* pGrubs = GrubMan::GetInstance();
    if (!pGrubs)
        return;
    const float w = fRange + 50.0f;
    uint32_t uFilled = 0;
    for (uint32_t u = 0; u < pGrubs->GetNumGrubs() && uFilled < kMaxHits; ++u)
    {
        Grub* pGrub = pGrubs->FindGrub(int32_t(u));
        if (!QOR_CHECK(pGrub != nullptr, "pGrub != 0"))
            continue;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        pGrub->GetPosition(x, y, z);
        if (fTargetX - w < x && x < fTargetX + w)
        {
            Hit& h = m_SimData.m_aHits[uFilled++];
            h.m_pEntity = pGrub;
            h.m_afPush[0] = h.m_afPush[1] = 0.0f;
            h.m_fDamage = fShock;
            h.m_fHealthGain = 0.0f;
        }
    }
}

uint8_t AIShotMan::SetUpBunkerBusterTest()
{
    if (++m_nTargetCursor >= int32_t(m_NumTargets))
        return 1;
    AINodeMan* pNodes = AINodeMan::GetInstance();
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const Target& t = m_aTargets[m_nTargetCursor];
    NewShot(kEquip_BunkerBuster);
    m_CurrentShot.m_pTargetGrub = t.m_pGrub;
    m_CurrentShot.m_afTargetPosition[0] = t.x;
    m_CurrentShot.m_afTargetPosition[1] = t.y;
    m_CurrentShot.m_Node = 0;
    if (pNodes && pNodes->GetNumNodes() > 0)
        pNodes->GetNodePosition(0, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    if (!pLand || !pNodes)
        return 0;
    const float H = pLand->GetWorldHeight();
    // The bomb drills only so deep: a target under more land than that is
    // out of its reach. An item that does not say how deep reaches no
    // buried target.
    const float k = pLand->GetSolidDepth(t.x, H, t.y);
    if (k > 0.0f)
    {
        float d = 0.0f;
        ReadItemNumber(kEquip_BunkerBuster, "Payload.AI_PreditcedBurrowDistance", &d);
        if (d < k)
            return 0;
    }
    m_CurrentShot.m_afEndPosition[0] = t.x;
    m_CurrentShot.m_afEndPosition[1] = t.y;
    float c = 0.0f;
    QOR_CHECK(ReadItemNumber(kEquip_BunkerBuster, "Payload.CollisionWidth", &c), "XSUCCEEDED(Result)");
    const float r = 1.5f * (t.m_pGrub ? GrubStats::FindClassValue(t.m_pGrub->GetGrubIndex(), "CollisionBoxHeight", 0.0f)
                                      : 0.0f);
    const float L = std::fabs(H - t.y);
    const float h = (L - r) * 0.5f;
    if (h > 0.0f)
    {
        // Whatever stands in the column above the target takes the bomb
        // first: a grub, or any object but a girder.
        uint32_t uFlags = 0;
        int32_t nGrub = -1;
        pNodes->ProbeVicinity(t.x, H - h + r, c, h, &uFlags, &nGrub);
        if (nGrub >= 0 || (uFlags != 0 && !(uFlags & AIVicinity::kGirder)))
            return 0;
    }
    XString words = "Gadget PayloadGadget Payload ";
    const char* pszPayload = nullptr;
    const Script::Datum* pDatum = EquipData::GetDatum(kEquip_BunkerBuster);
    if (pDatum && XSUCCEEDED(Script::AsText(pDatum, "?Payload.StoryName", &pszPayload)) && pszPayload)
        words += pszPayload;
    m_SimData.Reset();
    StoryExplosion(words, m_CurrentShot.m_afTargetPosition);
    ScoreWeapon(false);
    return 0;
}

// The lightning strike and the bomber bird: the round's grubs in turn, each
// from both directions (the second cursor alternates; the grub moves on as
// it comes back to the first). Null once the grubs are used up.
Grub* AIShotMan::NextStrikeGrub(int32_t* pnDirection)
{
    GrubMan* pGrubs = GrubMan::GetInstance();
    while (pGrubs)
    {
        const int32_t nOld = m_nSecondCursor;
        if (nOld == 0 && ++m_nTargetCursor >= int32_t(pGrubs->GetNumGrubs()))
            return nullptr;
        m_nSecondCursor = nOld == 0 ? 1 : 0;
        *pnDirection = nOld;
        if (Grub* pGrub = pGrubs->FindGrub(m_nTargetCursor))
            return pGrub;
        QOR_CHECK(false, "pGrub != 0");
    }
    return nullptr;
}

uint8_t AIShotMan::SetUpCalledStrike(int32_t EquipID)
{
    const bool bBolt = EquipID == kEquip_LightningStrike;
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const float fWater = pTurn ? pTurn->GetWaterLevel() : -1000.0f;
    Grub* pShooter = CurrentGrub();
    for (;;)
    {
        int32_t nDirection = 0;
        Grub* g = NextStrikeGrub(&nDirection);
        if (!g)
            return 1;
        // The bolt brings a fallen friend back; otherwise only enemies.
        if (AllianceOf(g) == AllianceOf(pShooter) && !(bBolt && g->IsInState(kGrubState_Dead)))
            continue;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        g->GetPosition(x, y, z);
        // The bolt comes down only on a grub under open sky above the water.
        if (bBolt && !(y > fWater))
            continue;
        if (bBolt && pLand)
        {
            LandVector to{x, pLand->GetWorldHeight(), 0.0f};
            if (pLand->LineHit(LandVector{x, y, 0.0f}, &to))
                continue;
        }
        NewShot(EquipID);
        m_CurrentShot.m_Node = 0;
        m_CurrentShot.m_uStrikeDirection = uint32_t(nDirection);
        if (AINodeMan* pNodes = AINodeMan::GetInstance())
            if (pNodes->GetNumNodes() > 0)
                pNodes->GetNodePosition(0, &m_CurrentShot.m_afFiringPosition[0],
                                        &m_CurrentShot.m_afFiringPosition[1]);
        // The bolt's round bursts just above the grub, the bird's grenades
        // where it stands.
        m_CurrentShot.m_pTargetGrub = g;
        m_CurrentShot.m_afTargetPosition[0] = m_CurrentShot.m_afEndPosition[0] = x;
        m_CurrentShot.m_afTargetPosition[1] = m_CurrentShot.m_afEndPosition[1] = y + (bBolt ? 1.0f : 0.0f);
        m_SimData.Reset();
        StoryExplosion(bBolt ? "Payload LightningStrikeRound" : "Payload BomberBirdGrenadeRound",
                       m_CurrentShot.m_afTargetPosition);
        ScoreWeapon(false);
        return 0;
    }
}

// ---- Through the real gadget ---------------------------------------------------------------------

void AIShotMan::DriveFire(bool bDown, bool bPress)
{
    GadgetMan* pGadgets = GadgetMan::GetInstance();
    BaseGadget* pGadget = pGadgets ? pGadgets->GetCurrentGadget() : nullptr;
    if (!pGadget)
        return;
    // A key's press shows for one step; held, it stays down.
    PropertyInput<3>& rInput = pGadget->GetInput();
    rInput.ClearEdges();
    if (!bDown)
        rInput.SetReleased(BaseGadget::kInput_Fire, 0.0f);
    else if (bPress)
        rInput.SetPositive(BaseGadget::kInput_Fire, 1.0f);
}

bool AIShotMan::HoldFireUntilReport(uint32_t uMaxTries)
{
    AIGrubMan* pHands = AIGrubMan::GetInstance();
    if (!pHands)
        return false;
    Grub* pGrub = CurrentGrub();
    // A gadget acts on a press it is ready for, and it may not be ready at
    // the first (a grub still turning to face its target): each try presses
    // again until it answers.
    for (uint32_t uTry = 0; uTry < uMaxTries && !m_abReports[0]; ++uTry)
    {
        pHands->SetInput(AIGrubMan::kSlot_Fire, 1.0f);
        pHands->PushInputNow();
        DriveFire(true, true);
        StepPhysics(pGrub);
        StepCurrentGrub();
    }
    if (!m_abReports[0])
    {
        pHands->ReleaseAll();
        DriveFire(false, false);
        return false;
    }
    pHands->SetInput(AIGrubMan::kSlot_Fire, 0.0f);
    pHands->PushInputNow();
    DriveFire(false, false);
    return true;
}

bool AIShotMan::StepUntilFinished(uint32_t uMaxSteps)
{
    for (uint32_t u = 0; u < uMaxSteps && !m_abReports[1]; ++u)
        GrubStep();
    if (m_abReports[1])
        return true;
    if (AIGrubMan* pHands = AIGrubMan::GetInstance())
        pHands->ReleaseAll();
    return false;
}

AIShotMan::eCandidate AIShotMan::NextStrikeCandidate(int32_t EquipID)
{
    // The second cursor alternates the direction; the target moves on as
    // it comes back to the first.
    const int32_t nOld = m_nSecondCursor;
    if (nOld == 0 && ++m_nTargetCursor >= int32_t(m_NumTargets))
        return kNoMore;
    m_nSecondCursor = nOld == 0 ? 1 : 0;
    const Target& t = m_aTargets[m_nTargetCursor];
    if (EquipID == kEquip_WaterStrike && !t.m_bMarked)
        return kSkip;
    NewShot(EquipID);
    m_CurrentShot.m_uStrikeDirection = uint32_t(nOld);
    m_CurrentShot.m_pTargetGrub = t.m_pGrub;
    m_CurrentShot.m_afTargetPosition[0] = t.x;
    m_CurrentShot.m_afTargetPosition[1] = t.y;
    m_CurrentShot.m_Node = 0;
    if (AINodeMan* pNodes = AINodeMan::GetInstance())
        if (pNodes->GetNumNodes() > 0)
            pNodes->GetNodePosition(0, &m_CurrentShot.m_afFiringPosition[0],
                                    &m_CurrentShot.m_afFiringPosition[1]);
    return kCandidate;
}

uint8_t AIShotMan::SetUpStrikeTest(int32_t EquipID)
{
    const eCandidate e = NextStrikeCandidate(EquipID);
    if (e == kNoMore)
        return 1;
    if (e == kSkip)
        return 0;
    return RunStrikeTest(false);
}

uint8_t AIShotMan::RunStrikeTest(bool bRecordFlag)
{
    AIGrubMan* pHands = AIGrubMan::GetInstance();
    GadgetMan* pGadgets = GadgetMan::GetInstance();
    Grub* pGrub = CurrentGrub();
    m_SimData.Reset();
    m_SimData.m_Shot = m_CurrentShot;
    // The napalm strike's bombs fall as the air strike's do.
    const int32_t nSimulated = m_CurrentShot.EquipID == kEquip_NapalmStrike ? kEquip_AirStrike : m_CurrentShot.EquipID;
    m_SimData.m_Shot.EquipID = nSimulated;
    if (!pHands || !pGadgets || !pGrub)
        return 1;
    PlaceGrubAt(pGrub, m_CurrentShot.m_afFiringPosition);
    if (nSimulated != m_EquipUnderTest)
        EquipEnum::SnapshotGadget(nSimulated, pGadgets->GetGadgets());
    // The bombs the gadget lets go land in the pools of their kind.
    if (AIPayloadMan* pPools = AIPayloadMan::GetInstance())
        pPools->SetCurrentKind(PayloadMan::GetDropKind(EquipData::GetDatum(nSimulated), 0));
    m_abReports[0] = m_abReports[1] = 0;
    pGrub->SelectEquipment(nSimulated);
    if (BaseGadget* pGadget = pGadgets->GetCurrentGadget())
        pGadget->SetGadgetWatcher(&m_Watcher);
    m_uElapsed = 0;
    for (uint32_t u = 0; u < 2; ++u)
    {
        StepPhysics(pGrub);
        StepCurrentGrub();
    }
    // The gadget reports once it is ready for a target.
    m_abReports[1] = 0;
    for (uint32_t uTry = 0; uTry < kMaxFireTries && !m_abReports[0]; ++uTry)
    {
        StepPhysics(pGrub);
        StepCurrentGrub();
    }
    if (!m_abReports[0])
    {
        pHands->ReleaseAll();
        return 1;
    }
    m_abReports[0] = 0;
    if (TargetHelper* pTarget = pGadgets->GetTargetHelper())
    {
        pTarget->SetPosition(m_CurrentShot.m_afTargetPosition[0], m_CurrentShot.m_afTargetPosition[1]);
        pTarget->SetStrikeDirection(m_CurrentShot.m_uStrikeDirection);
    }
    // While simulating, the helper judges the place it is on as it steps:
    // one step at the new place before the press, or the press meets the
    // old place's verdict.
    StepPhysics(pGrub);
    StepCurrentGrub();
    for (float fPress : {1.0f, 0.0f})
    {
        pHands->SetInput(AIGrubMan::kSlot_TargetSelect, fPress);
        pHands->PushInputNow();
        if (TargetHelper* pTarget = pGadgets->GetTargetHelper())
        {
            PropertyInput<8>& rInput = pTarget->GetInput();
            rInput.ClearEdges();
            if (fPress != 0.0f)
                rInput.SetPositive(TargetHelper::kInput_Select, 1.0f);
            else
                rInput.SetReleased(TargetHelper::kInput_Select, 0.0f);
        }
        StepPhysics(pGrub);
        StepCurrentGrub();
    }
    // The bombs are away when the gadget reports again.
    if (!HoldFireUntilReport(kMaxStrikeTries))
        return 1;
    AIPayloadMan* pPools = AIPayloadMan::GetInstance();
    m_SimData.m_Payload.m_uElapsed = 0;
    for (uint32_t u = 0; u < kMaxTestSteps; ++u)
    {
        StepPhysics(pGrub);
        if (!pPools || pPools->UpdateSimulation(m_SimData.m_Payload))
            break;
        m_SimData.m_Payload.m_uElapsed += 33;
    }
    m_CurrentShot.m_afEndPosition[0] = m_SimData.m_Payload.m_vLastPosition.x;
    m_CurrentShot.m_afEndPosition[1] = m_SimData.m_Payload.m_vLastPosition.y;
    ScoreWeapon(bRecordFlag);
    return 0;
}

bool AIShotMan::ResimulateSelectedStrike()
{
    AIShot* pShot = m_pSelectedShot;
    if (!pShot || (pShot->EquipID != kEquip_AirStrike && pShot->EquipID != kEquip_NapalmStrike &&
                   pShot->EquipID != kEquip_WaterStrike))
        return false;
    // No item is under test while the shot is chosen: the strike's gadget
    // is listed in the snapshot by the test itself.
    m_EquipUnderTest = kEquip_Nothing;
    m_CurrentShot = *pShot;
    if (RunStrikeTest(true) != 0)
        return false;
    *pShot = m_CurrentShot;
    ShareSelectedShot();
    return true;
}

bool AIShotMan::NextMeleeCandidate(int32_t EquipID)
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    GrubMan* pGrubs = GrubMan::GetInstance();
    Grub* pShooter = CurrentGrub();
    if (!pNodes || !pGrubs)
        return false;
    for (;;)
    {
        if (++m_nTargetCursor > 1)
        {
            ++m_nNodeCursor;
            m_nTargetCursor = 0;
        }
        if (m_nNodeCursor >= int32_t(pNodes->GetNumNodes()))
            return false;
        if (!(pNodes->GetNodeFlags(m_nNodeCursor) & AIVicinity::kGrub))
            continue;
        Grub* g = pGrubs->FindGrub(pNodes->GetNodeProbeGrub(m_nNodeCursor));
        if (!QOR_CHECK(g != nullptr, "pGrub != 0") || AllianceOf(g) == AllianceOf(pShooter))
            continue;
        float x = 0.0f, y = 0.0f, gx = 0.0f, gy = 0.0f, gz = 0.0f;
        pNodes->GetNodePosition(m_nNodeCursor, &x, &y);
        g->GetPosition(gx, gy, gz);
        // A grub standing over the node cannot be swung at from it.
        if (std::fabs(gx - x) <= HalfWidth(pShooter) + HalfWidth(g))
            continue;
        NewShot(EquipID);
        m_CurrentShot.m_afTargetPosition[0] = gx;
        m_CurrentShot.m_afTargetPosition[1] = gy;
        m_CurrentShot.m_pTargetGrub = g;
        m_CurrentShot.m_Facing = uint32_t(m_nTargetCursor);
        m_CurrentShot.m_afFiringPosition[0] = x;
        m_CurrentShot.m_afFiringPosition[1] = y;
        m_CurrentShot.m_Node = m_nNodeCursor;
        m_CurrentShot.m_bBlast = 1;
        PickWedgeAngle(m_CurrentShot);
        return true;
    }
}

uint8_t AIShotMan::SetUpMeleeTest(int32_t EquipID)
{
    QOR_CHECK(EquipID == kEquip_FlameFist || EquipID == kEquip_Prod || EquipID == kEquip_BaseballBat,
              "(EquipID == kEquip_FlameFist) || (EquipID == kEquip_Prod) || (EquipID == kEquip_BaseballBat)");
    if (!NextMeleeCandidate(EquipID))
        return 1;
    GadgetMan* pGadgets = GadgetMan::GetInstance();
    Grub* pGrub = CurrentGrub();
    if (!pGadgets || !pGrub || !AIGrubMan::GetInstance())
        return 1;
    m_SimData.Reset();
    m_SimData.m_Shot = m_CurrentShot;
    PlaceGrubAt(pGrub, m_CurrentShot.m_afFiringPosition);
    pGrub->SelectEquipment(EquipID);
    if (BaseGadget* pGadget = pGadgets->GetCurrentGadget())
        pGadget->SetGadgetWatcher(&m_Watcher);
    m_abReports[0] = m_abReports[1] = 0;
    m_uElapsed = 0;
    GrubStep();
    if (AimAngleHelper* pAim = pGadgets->GetAimAngleHelper())
    {
        const uint32_t f = m_CurrentShot.m_Facing;
        const float fAngle = f == 0 ? -m_CurrentShot.fAimAngle : (f == 1 ? m_CurrentShot.fAimAngle : 0.0f);
        pAim->SetAimAngle(int32_t(f), fAngle);
    }
    pGrub->SetFacing(int32_t(m_CurrentShot.m_Facing));
    GrubStep();
    // A weapon that does not swing, or never finishes its swing, ends the
    // item's tests: the next node would do no better.
    if (!HoldFireUntilReport(kMaxFireTries) || !StepUntilFinished(kMaxFinishSteps))
        return 1;
    ProcessTestResult();
    if (m_CurrentShot.m_bBlast && !BlastHitGrub())
    {
        m_SimData.m_uPhase = 1;
        uint32_t uSteps = 0;
        while (!StepBlastedGrub() && ++uSteps < kMaxTestSteps)
            continue;
    }
    ScoreWeapon(false);
    return 0;
}
