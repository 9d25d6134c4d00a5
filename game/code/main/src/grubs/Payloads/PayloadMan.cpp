/*
 * Hands payload objects out of pools built at start, activates them with a drop record and answers
 * questions about those in play. Initialise fills the pools from a fixed table; later a drop reads
 * its kind from script data, TakePayload picks an object and renews its handle, and Activate
 * receives the record. The random drops share this path but first let the payload complete its own
 * record. Shared state is the pools and the focused handle, plus two statics that outlive a
 * manager: the serving classes and the drop point finder. A few helpers for stories and turn notes
 * are here too.
 */
#include "grubs/Payloads/PayloadMan.h"

#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/ElectromagnetPayload.h"
#include "grubs/Payloads/PayloadAiHooks.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/WorldClock.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PayloadData.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TurnTrace.h"
#include "script/ScriptDatum.h"
#include "script/ScriptNumber.h"
#include "script/ScriptReport.h"
#include "script/ScriptUtils.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClass.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(PayloadMan, BaseManager, XEntityClass, &CLSID_PayloadMan, &g_GameUnit)

PayloadMan* PayloadMan::c_pTheInstance = nullptr;

using namespace PayloadCommon;

namespace
{
// A row's position in the table is the kind's number. Kinds 0, 11, 12 and 28 have size 0 and are
// also left out of the creation order, so Initialise leaves their pools empty and TakePayload
// fails for them.
struct KindRow
{
    uint32_t uPool;
    uint8_t bRecycle;
};

// Every kind's pool size and recycle flag (1: when the whole pool is in
// play the payload dropped longest ago is taken out of play and reused).
const KindRow kKinds[kPayload_Max] = {
    {0, 0},  {1, 1},  {1, 1}, {1, 1}, {6, 0}, {6, 0},  {1, 1},  {1, 1},  {1, 1},  {1, 1},  {1, 1},  {0, 0}, {0, 0},
    {5, 0},  {10, 0}, {1, 1}, {8, 0}, {1, 1}, {1, 1},  {32, 0}, {1, 1},  {5, 0},  {1, 1},  {1, 1},  {1, 1}, {8, 1},
    {32, 0}, {32, 0}, {0, 0}, {1, 1}, {6, 0}, {16, 0}, {16, 1}, {16, 1}, {16, 0}, {16, 0}, {20, 0}, {1, 1},
};

// The order in which the pools are built: it fixes the order in which the
// payloads join the task tree.
const int32_t kCreationOrder[] = {1, 3,  8, 21, 14, 5,  4,  20, 10, 13, 19, 7,  9,  15, 17, 18, 25,
                                  2, 16, 6, 26, 27, 22, 23, 24, 29, 30, 31, 32, 33, 34, 35, 36, 37};

const char kOutOfPayloads[] = "PayloadMan::Drop : *** FAILURE ***\n\t...out of '%s' type payloads\n";
const char kNotEquipName[] = "PayloadMan::Drop : *** FAILURE ***\n\t...the identifier '%s' is not a valid equip name\n";

// Null means that the kind's own class serves it. The pointer itself is kept, so the GUID behind
// it must stay alive until the last Initialise that reads it.
const GUID* g_apServingClass[kPayload_Max] = {};
PayloadMan::DropPointFinder g_pfnFinder = nullptr;

// kPayload_Max, the answer of a failed name lookup, is out of range here, so an unresolved kind is
// turned away before it can index a table.
bool IsKind(int32_t Kind)
{
    return Kind >= 0 && Kind < kPayload_Max;
}

// Success is judged by the x the search leaves behind: v starts at -1, so a search that writes
// nothing counts as no point found. A point with a negative x is therefore not usable as a drop
// point.
bool LandscapeDropPoint(AvatarHandle* pProbe, float afOut[3])
{
    LandscapeMan* pLand = LandscapeMan::GetInstance();
    if (!pLand)
        return false;
    LandVector v{-1.0f, -1.0f, -1.0f};
    pLand->FindDropPoint(&v, pProbe);
    afOut[0] = v.x;
    afOut[1] = v.y;
    afOut[2] = v.z;
    return v.x >= 0.0f;
}

// The random drops' probe stands in for a crate of about this radius.
constexpr float kProbeRadius = 8.0f;

bool HasDescriptor(const char* pszName)
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    for (int32_t i = 0; pMan && i < static_cast<int32_t>(DESCRIPTORS_MAX); ++i)
    {
        const AvatarDescriptor* d = pMan->GetDescriptorSlot(i);
        // An empty slot ends the search, so descriptors are expected to fill the slots from the
        // front without gaps.
        if (!d)
            break;
        if (d->m_Name == pszName)
            return true;
    }
    return false;
}

// The kind-of test comes before the object is made, because CreatePool casts the result to
// BasePayload without a further check. Null covers an unregistered class, one of another family
// and one with no create function.
TaskObject* CreateByClass(const GUID& Class)
{
    QorClass* pClass = QorGetRezur()->FindClass(&Class);
    if (!pClass || !pClass->IsKindOf(&BasePayload::c_class) || !pClass->GetCreateFunction())
        return nullptr;
    return static_cast<TaskObject*>(pClass->GetCreateFunction()());
}
} // namespace

uint32_t PayloadCommon::BaseStory()
{
    // The value ~0u stands for no story. The turn's story is preferred, the round's fills in when
    // there is no turn or it has none, and ~0u goes back to the caller when both are missing.
    uint32_t uStory = ~0u;
    if (const BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
        uStory = pTurn->GetTurnStoryId();
    if (uStory == ~0u)
        if (const BaseRoundStats* pRound = BaseRoundStats::GetInstance())
            uStory = pRound->GetRoundStoryId();
    return uStory;
}

// Builds a new story from the base and the words and returns its id. The callers here give that id
// back with Release once the drop is done, while ids from BaseStory are used without a release.
uint32_t PayloadCommon::AddWords(uint32_t uBase, const char* pszWords)
{
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, uBase);
    rStory.AppendWords(pHelper, pszWords);
    return rStory.Close(pHelper);
}

uint32_t PayloadCommon::RoundTurnCount()
{
    const BaseRoundStats* pStats = BaseRoundStats::GetInstance();
    return pStats ? pStats->GetGameTurns() : 0;
}

// The caller owns the mark. In turn 5 the first call stores 5 and writes the line, and a second
// call finds 5 and returns. A simulated shot neither writes nor moves the mark, so the real event
// can still be noted.
void PayloadCommon::NoteOncePerTurn(uint32_t& ruNotedTurn, const char* pszLine)
{
    if (IsSimulating() || ruNotedTurn == RoundTurnCount())
        return;
    ruNotedTurn = RoundTurnCount();
    TurnTrace::NoteLine(pszLine);
}

PayloadMan::PayloadMan()
{
    // A second manager made while one exists is reported and does not replace the first.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

PayloadMan::~PayloadMan()
{
    // The test keeps the destruction of such a second manager from clearing the pointer to the
    // first.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// Kinds ------------------------------------------------------------------------

const char* PayloadMan::GetPayloadTypeName(int32_t Kind)
{
    return EquipEnum::GetPayloadTypeName(Kind);
}

int32_t PayloadMan::GetPayloadTypeFromName(const char* pszName)
{
    return EquipEnum::GetPayloadTypeFromName(pszName);
}

// Answers from the table and needs no manager, while GetPoolSize counts the objects that were
// really created.
uint32_t PayloadMan::GetKindPoolSize(int32_t Kind)
{
    return IsKind(Kind) ? kKinds[Kind].uPool : 0;
}

bool PayloadMan::IsKindRecycled(int32_t Kind)
{
    return IsKind(Kind) && kKinds[Kind].bRecycle != 0;
}

// Objects already in a pool keep their class; the choice is read when Initialise next builds the
// pools.
void PayloadMan::ServeKindWith(int32_t Kind, const GUID* pClass)
{
    if (QOR_CHECK(IsKind(Kind), "Kind >= 0 && Kind < kPayload_Max"))
        g_apServingClass[Kind] = pClass;
}

// Pools ------------------------------------------------------------------------

void PayloadMan::Initialise()
{
    // Old payloads are dropped first, because CreatePool expects an empty list and checks for it.
    for (Pool& rPool : m_aPools)
    {
        rPool.m_bRecycle = 0;
        rPool.m_Payloads.clear();
    }
    for (int32_t Kind : kCreationOrder)
    {
        // The GUID is copied here, with the replacement class taking precedence over the kind's
        // own.
        const GUID Class = g_apServingClass[Kind] ? *g_apServingClass[Kind] : GetPayloadClassId(Kind);
        CreatePool(Kind, kKinds[Kind].uPool, kKinds[Kind].bRecycle != 0, Class);
    }
    PayloadData::Load();
    // Zero can stand for no focused payload: it would decode to kind 0, index 0, and kind 0 has no
    // payloads. The first real place is 38, for kind 1.
    m_uFocusedPayload = 0;
    m_uReserved = 0;
}

// The count must not exceed kPoolStride, or handles would overlap: index 38 of kind 4 would be 4 *
// 38 + 38 = 190, which is also index 0 of kind 5.
void PayloadMan::CreatePool(int32_t Kind, uint32_t uCount, bool bRecycle, const GUID& Class)
{
    if (!QOR_CHECK(IsKind(Kind), "Kind >= 0 && Kind < kPayload_Max"))
        return;
    Pool& rPool = m_aPools[Kind];
    QOR_CHECK(rPool.m_Payloads.empty(), "List->m_Head == 0");
    rPool.m_bRecycle = bRecycle ? 1 : 0;
    rPool.m_Payloads.clear();
    rPool.m_Payloads.reserve(uCount);
    TaskMan* pTaskMan = TaskMan::GetInstance();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        TaskObject* pObject = CreateByClass(Class);
        // A class that cannot be created leaves the pool short or empty, and HasPool then answers
        // false for an empty one.
        if (!QOR_CHECK(pObject != nullptr, "the payload kind's class is not registered"))
            break;
        BasePayload* pPayload = static_cast<BasePayload*>(pObject);
        rPool.m_Payloads.emplace_back(pPayload);
        // Kind and handle are set before Initialise so that the payload already has its identity
        // when that runs. The first handle has generation 0: kind 4, index 3 gives 4 * 38 + 3 =
        // 155.
        pPayload->SetPayloadID(Kind);
        pPayload->SetHandle(static_cast<uint32_t>(Kind) * kPoolStride + i);
        pPayload->Initialise();
        if (pTaskMan)
            pTaskMan->AddChild(this, pPayload);
        // Pooled payloads sit in the task tree from the start but begin suspended, since none has
        // been dropped yet.
        pPayload->Suspend();
    }
}

void PayloadMan::Shutdown()
{
    for (Pool& rPool : m_aPools)
    {
        // Clearing lets go of the pool's references, and shrinking also gives back the list's
        // storage. The payload data loaded in Initialise is released after the pools.
        rPool.m_Payloads.clear();
        rPool.m_Payloads.shrink_to_fit();
    }
    PayloadData::Release();
}

uint32_t PayloadMan::SaveData(uint8_t* pDest)
{
    // The layout is four bytes of handle, then one byte for the suspended flag, which makes the
    // five of kDataSize. LoadData must read the same layout, and a change to it must change
    // kDataSize. The payloads themselves are not written here.
    std::memcpy(pDest, &m_uFocusedPayload, sizeof(m_uFocusedPayload));
    pDest[4] = IsSuspended() ? 1 : 0;
    return kDataSize;
}

uint32_t PayloadMan::LoadData(const uint8_t* pSource)
{
    // The handle is restored as it was, so it finds a payload only if that payload's generation
    // matches again.
    std::memcpy(&m_uFocusedPayload, pSource, sizeof(m_uFocusedPayload));
    if (pSource[4])
        Suspend();
    else
        Resume();
    return kDataSize;
}

bool PayloadMan::HasPool(int32_t Kind) const
{
    return IsKind(Kind) && !m_aPools[Kind].m_Payloads.empty();
}

bool PayloadMan::IsRecycled(int32_t Kind) const
{
    return IsKind(Kind) && m_aPools[Kind].m_bRecycle != 0;
}

uint32_t PayloadMan::GetPoolSize(int32_t Kind) const
{
    return IsKind(Kind) ? static_cast<uint32_t>(m_aPools[Kind].m_Payloads.size()) : 0;
}

BasePayload* PayloadMan::GetPoolPayload(int32_t Kind, uint32_t uIndex) const
{
    // A bad kind has size 0, so the index test fails first and the pool array is not touched.
    return uIndex < GetPoolSize(Kind) ? m_aPools[Kind].m_Payloads[uIndex].Get() : nullptr;
}

// One pass does both jobs: the first payload out of play ends it at once, and otherwise the oldest
// so far is remembered. With all in play and drop times 500, 300, 300, the second payload is the
// one reused.
BasePayload* PayloadMan::TakeFromPool(const std::vector<QorPtr<BasePayload>>& rPayloads, bool bRecycle)
{
    BasePayload* pOldest = nullptr;
    for (const QorPtr<BasePayload>& rPayload : rPayloads)
    {
        if (!rPayload->IsInPlay())
            return rPayload.Get();
        // Strictly earlier wins: among equal times the first in the pool.
        if (!pOldest || rPayload->GetDropTime() < pOldest->GetDropTime())
            pOldest = rPayload.Get();
    }
    if (!bRecycle || !pOldest)
        return nullptr;
    // The old drop must be ended before the object is handed out, or the new one would start on a
    // payload still in play.
    pOldest->RemoveFromPlay();
    return pOldest;
}

HRESULT PayloadMan::TakePayload(int32_t Kind, BasePayload** ppPayload)
{
    *ppPayload = nullptr;
    // Fails with a null payload for a bad kind, an empty pool or a pool that is used up and does
    // not recycle. Success does not activate the payload; the callers follow with Activate.
    if (!IsKind(Kind) || m_aPools[Kind].m_Payloads.empty())
        return E_FAIL;
    BasePayload* pTaken = TakeFromPool(m_aPools[Kind].m_Payloads, m_aPools[Kind].m_bRecycle != 0);
    if (!pTaken)
        return E_FAIL;
    // The step touches the generation bits alone, so the place in the low bits stays the same and
    // a generation overflow simply wraps. Handles kept from the payload's earlier use stop
    // matching.
    const uint32_t uHandle = pTaken->GetPayloadHandle() + BasePayload::kGeneration;
    pTaken->SetHandle(uHandle);
    *ppPayload = pTaken;
    return S_OK;
}

// Recycling is not considered: when a recycled pool is wholly in play this answers false, though
// TakePayload would still succeed by reusing the oldest.
bool PayloadMan::HasFreePayload(int32_t Kind) const
{
    if (!IsKind(Kind))
        return false;
    for (const QorPtr<BasePayload>& rPayload : m_aPools[Kind].m_Payloads)
        if (!rPayload->IsInPlay())
            return true;
    return false;
}

BasePayload* PayloadMan::GetPayloadFromHandle(uint32_t Handle) const
{
    // The largest place a pool can give is 37 * 38 + 37 = 1443, far below bit 14, so a handle with
    // either bit set cannot belong here.
    if (Handle & kSimulatedBits)
        return nullptr;
    // Handle 0x0002009B has place 155, so kind 155 / 38 = 4 and index 155 - 152 = 3. If that
    // payload's handle is 0x0003009B by now, the comparison fails and the caller gets null.
    const uint32_t uPlace = Handle & kPlaceMask;
    const int32_t Kind = static_cast<int32_t>(uPlace / kPoolStride);
    const uint32_t uIndex = uPlace - static_cast<uint32_t>(Kind) * kPoolStride;
    BasePayload* pPayload = IsKind(Kind) ? GetPoolPayload(Kind, uIndex) : nullptr;
    return pPayload && pPayload->GetPayloadHandle() == Handle ? pPayload : nullptr;
}

int32_t PayloadMan::GetDropKind(const Script::Datum* pDatum, uint32_t uIndex)
{
    const Script::Datum* pEntry = nullptr;
    if (pDatum)
    {
        uint32_t nCursor = 0;
        // The cursor carries on from one match to the next, so index 1 takes two finds and ends on
        // the second entry. Running out early leaves the entry null, which is reported below.
        for (uint32_t i = 0; i <= uIndex; ++i)
            if (!(pEntry = pDatum->FindNext("Payload", &nCursor)))
                break;
    }
    if (!QOR_CHECK(pEntry != nullptr, "Child != 0"))
        return kPayload_Max;
    const char* pszKind = nullptr;
    const HRESULT Result = Script::AsText(pEntry, "PayloadID", &pszKind);
    if (!QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)"))
        return kPayload_Max;
    const int32_t Kind = GetPayloadTypeFromName(pszKind);
    QOR_CHECK(Kind != kPayload_Max, "Enum != kPayload_Max");
    return Kind;
}

// Drops ------------------------------------------------------------------------

HRESULT PayloadMan::Drop(const PayloadDrop& rDrop)
{
    // The test comes before anything is taken, so a simulated shot leaves the real pools and the
    // focused handle alone.
    if (IsSimulating())
        return GetPayloadAiHooks().Drop(rDrop);
    const int32_t Kind = GetDropKind(rDrop.m_Array, rDrop.m_PayloadIndex);
    if (Kind == kPayload_Max)
        return E_FAIL;
    BasePayload* pPayload = nullptr;
    HRESULT hr = TakePayload(Kind, &pPayload);
    if (XFAILED(hr))
        return hr;
    hr = pPayload->Activate(rDrop);
    // Focus moves only after a successful activation and when the record asks for it. The handle
    // is read after TakePayload, so it carries the new generation.
    if (XSUCCEEDED(hr) && rDrop.m_Enable[2])
        m_uFocusedPayload = pPayload->GetPayloadHandle();
    return hr;
}

// Differs from Drop in three ways: it does not turn to the simulation's pools, it reports a pool
// that has run out, and it lets the payload fill in the record. The record is therefore not const,
// and completion must come before Activate.
void PayloadMan::DropRandom(PayloadDrop& rDrop, const char* pszName)
{
    const int32_t Kind = GetDropKind(rDrop.m_Array, 0);
    if (Kind == kPayload_Max)
        return;
    BasePayload* pPayload = nullptr;
    if (XFAILED(TakePayload(Kind, &pPayload)))
    {
        Script::Report(Script::kReport_Failure, kOutOfPayloads, pszName);
        return;
    }
    const HRESULT hRes = pPayload->CompleteRandomDrop(rDrop);
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes) && \"a random payload must complete its own drop information\"");
    pPayload->Activate(rDrop);
}

// Random drops keep no owner grub: grub 0 is a real grub, and what they
// place would act as that grub's.
void PayloadMan::DropBarrel(const float afXY[2])
{
    Script::Datum* pDatum = PayloadData::GetDatum(kSP_Barrel);
    if (!pDatum)
        return;
    PayloadDrop drop;
    // The base story is used as it is, with no words added, so there is no story to release at the
    // end.
    drop.m_StoryID = BaseStory();
    drop.m_Position[0] = afXY[0];
    drop.m_Position[1] = afXY[1];
    drop.m_Array = pDatum;
    drop.m_PayloadIndex = 0;
    drop.m_Time = GameTime();
    DropRandom(drop, PayloadData::GetName(kSP_Barrel));
    // Data from PayloadData::GetDatum is released by its user, here after the drop has finished
    // with it. Data from EquipData::GetDatum is not released by the functions here.
    pDatum->Release();
}

bool PayloadMan::DropPoison(const float afXY[2], const float afDirection[2])
{
    const Script::Datum* pDatum = EquipData::GetDatum(kEquip_PoisonGun);
    if (!QOR_CHECK(pDatum != nullptr, "pDatum"))
        return false;
    PayloadDrop drop;
    drop.m_StoryID = BaseStory();
    drop.m_Array = pDatum;
    drop.m_PayloadIndex = 0;
    drop.m_Time = GameTime();
    drop.m_Position[0] = afXY[0];
    drop.m_Position[1] = afXY[1];
    drop.m_Direction[0] = afDirection[0];
    drop.m_Direction[1] = afDirection[1];
    // The direction is not normalised, so its length scales the speed: (0.6, 0.8) gives (48, 64),
    // a speed of 80.
    drop.m_Velocity[0] = afDirection[0] * 80.0f;
    drop.m_Velocity[1] = afDirection[1] * 80.0f;
    return XSUCCEEDED(Drop(drop));
}

// The kind to take comes from the caller and is not read from the item's data. Missing data or a
// pool with nothing to give ends the call without a report.
void PayloadMan::DropEquipmentPayload(int32_t EquipID, const float afXY[2], int32_t Kind, uint8_t uFlag)
{
    Script::Datum* pDatum = EquipData::GetDatum(EquipID);
    if (!pDatum)
        return;
    const uint32_t uStory = AddWords(BaseStory(), "Source Script Gadget NullGadget");
    PayloadDrop drop;
    drop.m_StoryID = uStory;
    drop.m_Position[0] = afXY[0];
    drop.m_Position[1] = afXY[1];
    drop.m_Array = pDatum;
    drop.m_PayloadIndex = 0;
    drop.m_Time = GameTime();
    // The flag's meaning depends on the item. For the electromagnet 0 gives mode 1 and other
    // values give mode 0. For the sentry gun it is a team: with 4 teams, 3 stays 3 and 4 becomes
    // -1. The plug hole gets -1 whatever the flag is.
    if (EquipID == kEquip_Electromagnet)
        drop.m_Mode[1] = uFlag ? 0 : 1;
    else if (EquipID == kEquip_SentryGun)
        drop.m_Team = uFlag < MatchSpec::GetNumTeams() ? static_cast<int32_t>(uFlag) : -1;
    else if (EquipID == kEquip_PlugHole)
        drop.m_Team = -1;
    BasePayload* pPayload = nullptr;
    if (XSUCCEEDED(TakePayload(Kind, &pPayload)))
    {
        const HRESULT hRes = pPayload->CompleteRandomDrop(drop);
        QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes) && \"a random payload must complete its own drop information\"");
        pPayload->Activate(drop);
    }
    // Released outside the branch, so the story is given back whether or not a payload was taken.
    GetStoryHooks().Release(uStory);
}

// Returns the finder set before, null for the landscape's own, so a caller can put it back
// afterwards.
PayloadMan::DropPointFinder PayloadMan::SetDropPointFinder(DropPointFinder pfn)
{
    DropPointFinder pOld = g_pfnFinder;
    g_pfnFinder = pfn;
    return pOld;
}

bool PayloadMan::FindDropPoint(float& x, float& y, float& z, AvatarHandle* pProbe)
{
    float af[3] = {-1.0f, -1.0f, -1.0f};
    // A replaced finder has to pass two tests: it must answer true and leave an x of at least 0.
    // The coordinates are copied out even on failure, so callers must go by the result.
    const bool bFound = (g_pfnFinder ? g_pfnFinder : &LandscapeDropPoint)(pProbe, af);
    x = af[0];
    y = af[1];
    z = af[2];
    return bFound && x >= 0.0f;
}

void PayloadMan::SpawnRandomPayloads(const int32_t* pKinds, uint32_t uKinds, uint32_t uCount)
{
    if (!pKinds || uKinds == 0)
        return;
    // The probe: a crate-shaped avatar owned by no entity, placed by the
    // search where a crate would land.
    AvatarHandle probe;
    // The shape is chosen before Create because the avatar is made either for a descriptor or as a
    // circle, and the matching setter follows below.
    const bool bCrateShape = HasDescriptor("Crate");
    probe.Create(bCrateShape ? kAS_Descriptor : kAS_Circle, -1);
    if (probe.IsValid())
    {
        // Without the crate's descriptor a circle of the crate's size
        // stands in for it.
        if (bCrateShape)
            probe.SetDescriptor("Crate");
        else
            probe.SetRadius(kProbeRadius);
        probe.SetSensor("PayloadSensor");
        probe.SetCategoryBitsA(0x1FF);
        probe.SetCategoryBitsB(0);
        probe.Disable();
        probe.SetFlags(kAF_Flag2);
        PhysicsWork& w = probe.GetWork();
        w.m_fWaterThreshold = w.m_fWaterMassFactor = w.m_fWaterQueryFactor = w.m_fWaterDrag = w.m_fWaterCap = 0.0f;
        probe.SetSensor("CrateSensor");
        probe.SetCategoryBitsA(0x3F);
        w.m_fRestThreshold = 0.003f;
        w.m_uRestCounter = 0;
    }
    for (uint32_t i = 0; i < uCount; ++i)
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // A failed search uses up its turn and is not repeated, so asking for 5 payloads may place
        // fewer. If the probe could not be created, the search runs without one.
        if (!FindDropPoint(x, y, z, probe.IsValid() ? &probe : nullptr))
            continue;
        // One kind is drawn from the list for each point; the draw is part
        // of the simulation's stream even with one kind to choose from.
        (void)QorLogicRand();
        const int32_t Kind = pKinds[0];
        // The same entry is used on each pass, so a bad kind would fail again and the loop ends
        // instead of going on. The break still reaches the probe's Destroy below.
        if (Kind < 0 || Kind >= kSP_Max)
        {
            Script::Report(Script::kReport_Failure, kNotEquipName, PayloadData::GetName(kSP_Max));
            break;
        }
        Script::Datum* pDatum = PayloadData::GetDatum(Kind);
        if (!pDatum)
            continue;
        const uint32_t uStory = AddWords(BaseStory(), "Source Script Gadget NullGadget");
        PayloadDrop drop;
        drop.m_StoryID = uStory;
        drop.m_Position[0] = x;
        drop.m_Position[1] = y;
        drop.m_Array = pDatum;
        drop.m_PayloadIndex = 0;
        drop.m_Time = GameTime();
        DropRandom(drop, PayloadData::GetName(Kind));
        GetStoryHooks().Release(uStory);
        pDatum->Release();
    }
    if (probe.IsValid())
        probe.Destroy();
}

// Queries ----------------------------------------------------------------------

uint32_t PayloadMan::GetPayloadPositions(int32_t Kind, XVector2f* pOut)
{
    // The output needs room for kMaxPositions entries. With 20 of a pool's 32 payloads in play,
    // the first 16 in pool order are written and the rest are left out.
    uint32_t n = 0;
    if (!IsKind(Kind))
        return 0;
    for (const QorPtr<BasePayload>& rPayload : m_aPools[Kind].m_Payloads)
    {
        if (!rPayload->IsInPlay())
            continue;
        if (n == kMaxPositions)
            return kMaxPositions;
        pOut[n++] = rPayload->GetAvatarPosition();
    }
    return n;
}

uint32_t PayloadMan::GetCratePositions(int32_t Kind, XVector2f* pOut, int32_t nTeam)
{
    // Kinds outside the crate range and team numbers not in the match give 0 positions. A valid
    // team does not narrow the result.
    if (Kind < kPayload_HealthCrate || Kind > kPayload_CoinCrate || nTeam < 0 ||
        static_cast<uint32_t>(nTeam) >= MatchSpec::GetNumTeams())
        return 0;
    // Team-specific crates come with the crates' own class; until then every
    // crate in play is open to all.
    return GetPayloadPositions(Kind, pOut);
}

// The electromagnets in play that pull (a magnet whose life span is over
// moves nothing; a kind served by another class has no pull to ask).
void PayloadMan::StepElectromagnets()
{
    for (const QorPtr<BasePayload>& rPayload : m_aPools[kPayload_Electromagnet].m_Payloads)
    {
        if (!rPayload->IsInPlay())
            continue;
        // The class test guards the cast, since ServeKindWith may have put another class in this
        // pool. Such a payload skips the strength question and is updated.
        if (rPayload->GetClass()->IsKindOf(&ElectromagnetPayload::c_class) &&
            !(static_cast<ElectromagnetPayload*>(rPayload.Get())->GetStrength() > 0.0f))
            continue;
        rPayload->LogicalUpdate(0);
    }
}

void PayloadMan::SnapshotElectromagnets()
{
    // Unlike StepElectromagnets, this does not ask for the strength, so a magnet in play whose
    // pull is over is still added.
    for (const QorPtr<BasePayload>& rPayload : m_aPools[kPayload_Electromagnet].m_Payloads)
        if (rPayload->IsInPlay())
        {
            GetPayloadAiHooks().AddEntity(rPayload.Get());
            rPayload->RegisterProperties();
        }
}

void PayloadMan::NotifyRoundReady()
{
    // Payloads out of play are told too. The order is by kind and then by index, not the order in
    // which the pools were created.
    for (const Pool& rPool : m_aPools)
        for (const QorPtr<BasePayload>& rPayload : rPool.m_Payloads)
            rPayload->OnRoundReady();
}

void PayloadMan::NotifyRoundIntro()
{
    for (const Pool& rPool : m_aPools)
        for (const QorPtr<BasePayload>& rPayload : rPool.m_Payloads)
            rPayload->OnRoundIntro();
}
