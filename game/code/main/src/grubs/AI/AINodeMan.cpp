/*
 * Keeps the places a computer grub can reach as a tree in a fixed array, and hands out the move
 * tests that make it grow. Reset empties the store, queues and test state, then adds the root;
 * AddNode probes a place, stores it and queues its moves; GetNextTest leaves the next pair in
 * m_TestNode and m_TestMove. Results come back as further nodes or as marks on existing ones.
 * Vicinity look-ups share one parked avatar and the global g_AIVicinity, so two probes must not
 * overlap.
 */
#include "grubs/AI/AINodeMan.h"

#include <cstring>

#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/DynamicWaterMan.h"
#include "xbase/XDebug.h"

AINodeMan* AINodeMan::c_pTheInstance = nullptr;

namespace
{
// The vicinity explorer's categories, as bit numbers of its mask.
enum : uint32_t
{
    // These bits choose what a look searches for and differ from the AIVicinity flags that report
    // the finds: 0x10 is a mine here but a barrel there. The two sets must not be mixed.
    kCat_Grub = 1u << 0,
    kCat_Dynamite = 1u << 1,
    kCat_Girder = 1u << 2,
    kCat_Magnet = 1u << 3,
    kCat_Mine = 1u << 4,
    kCat_SentryGun = 1u << 5,
    kCat_Barrel = 1u << 6,
    kCat_Object = 1u << 7,
    kCat_Flame = 1u << 8,
    kCat_WeaponCrate = 1u << 9,
    kCat_UtilityCrate = 1u << 10,
    kCat_HealthCrate = 1u << 11,
    kCat_CoinCrate = 1u << 12,
};
// The probe's box while it looks for objects, and for grubs.
constexpr float kObjectHalf = 18.0f;
constexpr float kGrubHalf = 6.0f;

// The queue a move's tests go on: walks, jumps, back flips.
uint32_t QueueOfMove(uint32_t uMove)
{
    // Relies on the moves being numbered in pairs: 0 and 1 go to queue 0, 2 and 3 to queue 1, 4
    // and 5 to queue 2. Reordering the move enum changes which queue a move lands on.
    return uMove / 2;
}
} // namespace

void AINodeMan::Register()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "(c_pTheInstance == 0) && \"AINodeMan already instanced!\""))
        c_pTheInstance = this;
    CreateProbe();
    m_ParachuteLink.Install();
}

AINodeMan::AINodeMan()
{
    Register();
    AICpuCharacter* pCharacter = new AICpuCharacter();
    AIWeights::LoadCpuCharacterFile(pCharacter);
    // The size is that of the whole member, so the weights of every level are copied and the
    // loaded character can be deleted straight away.
    std::memcpy(m_CPUScore, pCharacter->m_aNode, sizeof(m_CPUScore));
    delete pCharacter;
}

AINodeMan::AINodeMan(const AINodeScore aWeights[AIWeights::kNumLevels])
{
    Register();
    // An array parameter is really a pointer, so the size has to come from the member. The caller
    // must supply kNumLevels full records.
    std::memcpy(m_CPUScore, aWeights, sizeof(m_CPUScore));
}

AINodeMan::~AINodeMan()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    m_ParachuteLink.Remove();
    // Only the registered instance clears the pointer; destroying another one leaves the
    // registered one reachable.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    // The physics may already be gone at shutdown, and then there is no manager left to destroy
    // the avatar through.
    if (m_Probe.IsOwner() && PhysicsMan::GetInstance())
        m_Probe.Destroy();
}

void AINodeMan::CreateProbe()
{
    // Without physics the handle stays invalid, and Probe then answers no flags and no grub.
    if (!PhysicsMan::GetInstance())
        return;
    m_Probe.Create(kAS_Box, -1);
    if (!m_Probe.IsValid())
        return;
    m_Probe.SetExtents(kObjectHalf, kObjectHalf);
    m_Probe.SetAngle(0.0f);
    m_Probe.ResetCategories();
    m_Probe.Disable();
}

// ---- The node store --------------------------------------------------------

void AINodeMan::ClearTestQueues()
{
    for (AIQueue& q : m_aQueues)
        q.Reset();
}

void AINodeMan::Reset(float x, float y)
{
    // The count must be 0 and the queues empty before AddNode runs below: that makes the start
    // node 0, exempts it from the mine and flame test, and keeps its freshly queued moves.
    m_NumNodes = 0;
    std::memset(m_aNodes, 0, sizeof(m_aNodes));
    ClearTestQueues();
    m_TestNode = kInvalidNodeId;
    m_TestMove = kNoMove;
    ClearTestRecord();
    Grub* pGrub = GetActiveGrub();
    // The parent of -1 marks the end of the chain when a path is followed back from a node.
    AddNode(x, y, kInvalidNodeId, kNoMove, 0, false, false, IsGrubUnderwaterAt(pGrub, x, y));
}

void AINodeMan::AddNode(float x, float y, int32_t nParent, int32_t nMove, uint32_t uFlags, bool bNeedsParachute,
                        bool bWasBlasted, bool bIsUnderwater)
{
    if (!QOR_CHECK(m_NumNodes < kMaxNodes, "AINodeMan::AddNode() - Too many nodes added!"))
        return;
    uint32_t uProbeFlags = 0;
    int32_t nProbeGrub = -1;
    ProbeVicinity(x, y, &uProbeFlags, &nProbeGrub);
    // Flags the caller collected on the way join the probed ones, so the mine and flame test below
    // looks at both.
    uFlags |= uProbeFlags;
    // A grub does not stop next to a mine or a flame; where it starts is
    // kept all the same.
    if (m_NumNodes > 0 && (uFlags & (AIVicinity::kMine | AIVicinity::kFlame)) != 0)
        return;
    // Nodes are only appended, so an index stays valid for parents and queued tests until the next
    // Reset.
    const uint32_t uNode = m_NumNodes;
    AINode& n = m_aNodes[uNode];
    // Fields not set below, such as the outcome, blocked walks and score, start at zero.
    std::memset(&n, 0, sizeof(n));
    n.x = x;
    n.y = y;
    n.m_Parent = nParent;
    n.m_Move = nMove;
    n.m_bNeedsParachute = bNeedsParachute ? 1 : 0;
    n.m_bWasBlasted = bWasBlasted ? 1 : 0;
    n.m_bIsUnderwater = bIsUnderwater ? 1 : 0;
    n.m_Flags = uFlags;
    n.m_ProbeGrub = nProbeGrub;
    ++m_NumNodes;
    for (uint32_t uMove = 0; uMove < kAIMove_Count; ++uMove)
    {
        AIQueue& q = m_aQueues[QueueOfMove(uMove)];
        // A pair is two entries, node first, and GetNextTest reads them in that order. Each node
        // puts two pairs on each queue, so 60 nodes can put 240 entries on one.
        q.Push(uNode);
        q.Push(uMove);
    }
}

void AINodeMan::GetNextTest()
{
    // After the shot the grub wants to get away: jumps and back flips go
    // before walks.
    static const uint32_t s_auBefore[3] = {0, 1, 2};
    static const uint32_t s_auAfter[3] = {1, 2, 0};
    const uint32_t* pOrder = m_nShotPhase == 2 ? s_auAfter : s_auBefore;
    // The order is gone through afresh on each call. Before the shot a jump is handed out only
    // when no walk of any node is waiting, and a node found by that jump puts its own walks in
    // front again.
    for (uint32_t k = 0; k < 3; ++k)
    {
        AIQueue& q = m_aQueues[pOrder[k]];
        if (q.GetLength() < 2)
            continue;
        const uint32_t uNode = q.Peek(0);
        const uint32_t uMove = q.Peek(1);
        // The pair is taken off before it is checked, so a bad one is reported once and dropped.
        q.Pop(2);
        const bool bNode = QOR_CHECK(uNode < m_NumNodes, "AINodeMan::GetNextTest() - Invalid Node Id!");
        const bool bMove =
            QOR_CHECK(uMove < kAIMove_Count && QueueOfMove(uMove) == pOrder[k], "AINodeMan::GetNextTest() - Invalid Move!");
        if (!bNode || !bMove)
            continue;
        m_TestNode = int32_t(uNode);
        m_TestMove = int32_t(uMove);
        return;
    }
    m_TestNode = kInvalidNodeId;
    m_TestMove = kNoMove;
}

// ---- Queries ---------------------------------------------------------------

bool AINodeMan::CheckNode(int32_t nNode, const char* pszText) const
{
    // The file and line reported are those of this helper, so the text is what tells the callers
    // apart.
    return QorCheck(nNode >= 0 && uint32_t(nNode) < m_NumNodes, __FILE__, __LINE__, pszText);
}

const AINode* AINodeMan::GetNode(int32_t nNode) const
{
    // Unlike the other queries this one gives null without a report. The pointer leads into the
    // store itself, so Reset wipes what it points at.
    return nNode >= 0 && uint32_t(nNode) < m_NumNodes ? &m_aNodes[nNode] : nullptr;
}

void AINodeMan::GetNodePosition(int32_t nNode, float* pfX, float* pfY) const
{
    if (!CheckNode(nNode, "AINodeMan::GetNodePosition() - Invalid Node Id!"))
    {
        *pfX = 0.0f;
        *pfY = 0.0f;
        return;
    }
    *pfX = m_aNodes[nNode].x;
    *pfY = m_aNodes[nNode].y;
}

int32_t AINodeMan::GetParent(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetParent() - Invalid Node Id!") ? m_aNodes[nNode].m_Parent : kInvalidNodeId;
}

int32_t AINodeMan::GetMove(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetMove() - Invalid Node Id!") ? m_aNodes[nNode].m_Move : kNoMove;
}

bool AINodeMan::GetNodeIsUnderwater(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetNodeIsUnderwater() - Invalid Node Id!") &&
           m_aNodes[nNode].m_bIsUnderwater != 0;
}

bool AINodeMan::GetNodeWasBlasted(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetNodeWasBlasted() - Invalid Node Id!") && m_aNodes[nNode].m_bWasBlasted != 0;
}

bool AINodeMan::GetNodeNeedsParachute(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetNodeNeedsParachute() - Invalid Node Id!") &&
           m_aNodes[nNode].m_bNeedsParachute != 0;
}

uint32_t AINodeMan::GetNodeFlags(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetNodeFlags() - Invalid Node Id!") ? m_aNodes[nNode].m_Flags : 0;
}

int32_t AINodeMan::GetNodeProbeGrub(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetNodeProbeGrub() - Invalid Node Id!") ? m_aNodes[nNode].m_ProbeGrub : -1;
}

uint32_t AINodeMan::GetNodeBlockedWalks(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetNodeBlockedWalks() - Invalid Node Id!") ? m_aNodes[nNode].m_BlockedWalks
                                                                                    : 0;
}

uint32_t AINodeMan::GetNodeOutcome(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetNodeOutcome() - Invalid Node Id!") ? m_aNodes[nNode].m_Outcome : 0;
}

float AINodeMan::GetNodeScore(int32_t nNode) const
{
    return CheckNode(nNode, "AINodeMan::GetNodeScore() - Invalid Node Id!") ? m_aNodes[nNode].m_fTotalScore : 0.0f;
}

void AINodeMan::SetNodeOutcome(int32_t nNode, uint32_t uOutcome)
{
    if (CheckNode(nNode, "AINodeMan::SetNodeOutcome() - Invalid Node Id!"))
        m_aNodes[nNode].m_Outcome = uOutcome;
}

// Bits add up here, so both walks of a node can be blocked, while SetNodeOutcome replaces the
// earlier outcome.
void AINodeMan::SetNodeBlockedWalk(int32_t nNode, uint32_t uBit)
{
    if (CheckNode(nNode, "AINodeMan::SetNodeBlockedWalk() - Invalid Node Id!"))
        m_aNodes[nNode].m_BlockedWalks |= uBit;
}

void AINodeMan::SetNodeScore(int32_t nNode, float fScore)
{
    if (CheckNode(nNode, "AINodeMan::SetNodeScore() - Invalid Node Id!"))
        m_aNodes[nNode].m_fTotalScore = fScore;
}

void AINodeMan::SetNodeIsUnderwater(int32_t nNode, bool bUnderwater)
{
    if (CheckNode(nNode, "AINodeMan::SetNodeIsUnderwater() - Invalid Node Id!"))
        m_aNodes[nNode].m_bIsUnderwater = bUnderwater ? 1 : 0;
}

bool AINodeMan::IsInsideNode(int32_t nNode, float x, float y) const
{
    if (!CheckNode(nNode, "AINodeMan::IsInsideNode() - Invalid Node Id!"))
        return false;
    const float dx = x - m_aNodes[nNode].x;
    const float dy = y - m_aNodes[nNode].y;
    // The area is a square with its edges left out. For a node at (100, 100), (105, 105) is the
    // same place although it is about 7.1 away, and (106, 100) is a new one.
    return dx < kNodeSize && dx > -kNodeSize && dy < kNodeSize && dy > -kNodeSize;
}

bool AINodeMan::AreAllNodesUnderwater() const
{
    for (uint32_t u = 0; u < m_NumNodes; ++u)
        if (m_aNodes[u].m_bIsUnderwater == 0)
            return false;
    // An empty store also answers true.
    return true;
}

bool AINodeMan::IsNearExistingNode(float x, float y) const
{
    for (uint32_t u = 0; u < m_NumNodes; ++u)
        if (IsInsideNode(int32_t(u), x, y))
            return true;
    return false;
}

int32_t AINodeMan::SelectBestNode() const
{
    // Starting from the root means the grub stays put when all totals are equal. An empty store
    // also gives 0, so the answer alone does not prove that a node exists.
    int32_t nBest = 0;
    for (uint32_t u = 1; u < m_NumNodes; ++u)
        if (m_aNodes[u].m_fTotalScore > m_aNodes[nBest].m_fTotalScore)
            nBest = int32_t(u);
    return nBest;
}

// ---- Probe and water -------------------------------------------------------

void AINodeMan::ProbeVicinity(float x, float y, uint32_t* puFlags, int32_t* pnGrub)
{
    const float fGrubHalf = m_nShotPhase == 2 ? kObjectHalf : kGrubHalf;
    Probe(x, y, kObjectHalf, kObjectHalf, fGrubHalf, fGrubHalf, puFlags, pnGrub);
}

void AINodeMan::ProbeVicinity(float x, float y, float fHalfW, float fHalfH, uint32_t* puFlags, int32_t* pnGrub)
{
    // Only the object and grub looks take the given box; crates and barrels keep their fixed ones.
    Probe(x, y, fHalfW, fHalfH, fHalfW, fHalfH, puFlags, pnGrub);
}

void AINodeMan::Probe(float x, float y, float fObjectW, float fObjectH, float fGrubW, float fGrubH, uint32_t* puFlags,
                      int32_t* pnGrub)
{
    *puFlags = 0;
    *pnGrub = -1;
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || !m_Probe.IsValid())
        return;
    const uint32_t uSensor = Postmaster_GetSensorId("AIVicinityExplorer");
    PhysicsAvatar& rAvatar = m_Probe.GetAvatar();
    // The probe is a live avatar (made once, parked disabled): it goes back
    // to where it was parked, so probing inside a trial leaves the physics
    // as the trial found it.
    const PhysicsAvatar Parked = rAvatar;
    const PhysicsWork ParkedWork = m_Probe.GetWork();
    rAvatar.SetVelocity(XVector2f{0.0f, 0.0f});
    m_Probe.GetWork().m_vImpulse = XVector2f{0.0f, 0.0f};
    m_Probe.Enable();
    m_Probe.SetPosition(XVector2f{x, y});
    // Cleared once before the four looks and read once after them, so nothing from an earlier
    // probe leaks into the answer.
    g_AIVicinity.uFlags = 0;
    g_AIVicinity.nGrubRoundIndex = -1;
    struct Look
    {
        // Half extents: {2, 40} is a box 4 wide and 80 high, and the barrel look is 72 by 72.
        float fHalfW, fHalfH;
        uint32_t uMask;
    };
    // Crates are found above and below (a thin upright box), objects in
    // the object box, barrels, whose blast reaches further, in twice that,
    // and grubs touching a grub-sized box (the object box after the shot,
    // when the grub keeps its distance).
    const Look looks[4] = {
        {2.0f, 40.0f, kCat_WeaponCrate | kCat_UtilityCrate | kCat_HealthCrate | kCat_CoinCrate},
        {fObjectW, fObjectH, kCat_Dynamite | kCat_Girder | kCat_Magnet | kCat_Mine | kCat_SentryGun |
                                       kCat_Object | kCat_Flame},
        {2.0f * kObjectHalf, 2.0f * kObjectHalf, kCat_Barrel},
        {fGrubW, fGrubH, kCat_Grub},
    };
    for (const Look& l : looks)
    {
        m_Probe.SetExtents(l.fHalfW, l.fHalfH);
        pPhysics->ExploreAvatar(m_Probe.GetIdent(), uSensor, l.uMask);
    }
    *puFlags = g_AIVicinity.uFlags;
    *pnGrub = (g_AIVicinity.uFlags & AIVicinity::kGrub) ? g_AIVicinity.nGrubRoundIndex : -1;
    // The saved records go back last, so that whatever these calls change in them is overwritten
    // too.
    m_Probe.SetExtents(kObjectHalf, kObjectHalf);
    m_Probe.Disable();
    rAvatar = Parked;
    m_Probe.GetWork() = ParkedWork;
}

bool AINodeMan::IsGrubUnderwaterAt(Grub* pGrub, float x, float y, uint32_t* puCount)
{
    if (puCount)
        *puCount = 0;
    const DynamicWaterMan* pWater = DynamicWaterMan::GetInstance();
    if (!pWater || !pGrub || !pGrub->GetAvatar().IsValid())
        return false;
    // The size comes from the live grub but the place from the caller, so a spot the grub has not
    // reached can be asked about.
    const XVector2f vHalf = pGrub->GetAvatar().GetAvatar().m_vHalfExtents;
    float fTop = -1000.0f;
    uint32_t uCount = 0;
    pWater->GetWaterTop(x - vHalf.x, y - vHalf.y, x + vHalf.x, y + vHalf.y, &fTop, &uCount);
    if (puCount)
        *puCount = uCount;
    // y is the middle of the box. With 3 drops and the highest at 50, a grub at 49 is under water
    // and one at 50 is not; with 2 drops the answer is false at any height.
    return uCount > 2 && y < fTop;
}

Grub* AINodeMan::GetActiveGrub() const
{
    // The grub under test comes first, so tests can run without any turn or grub manager.
    if (m_pGrubUnderTest)
        return m_pGrubUnderTest;
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    GrubMan* pGrubs = GrubMan::GetInstance();
    if (!pTurn || !pGrubs)
        return nullptr;
    return pGrubs->FindGrub(int32_t(pTurn->GetGrubIndex()));
}

void AINodeMan::FadeGrubValues()
{
    // A value of 100 fades to 85, then 72.25, and is about 52 after four calls; negative values
    // shrink towards 0 in the same way.
    for (float& f : m_afGrubValues)
        f *= 0.85f;
}
