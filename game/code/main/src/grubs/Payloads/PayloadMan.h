// The payload manager: one fixed pool of payload objects per payload kind,
// built once when the round makes the manager, from which every drop takes
// a free payload (or, for a recycled kind, the one dropped longest ago) and
// activates it with the drop record. It also serves the payload script
// functions, the random crate and barrel drops of the turn logic and the
// landscape objects, and the queries other subsystems make about payloads in
// play. While the computer player simulates a shot every drop goes to its
// own pools instead (PayloadAiHooks).
//
// A payload is named by its handle: the low 16 bits kind * 38 + the index in
// the kind's pool, the high 16 bits a generation that moves on whenever the
// payload is handed out or leaves play, so a kept handle of a reused payload
// finds nothing.
//
// A kind whose payload class is not in this program yet is served by a
// placeholder, so that pools and handles have their full shape; the pool
// check answers that such a kind has no pool and every drop refuses it.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"
#include "xbase/XTypes.h"
#include "xmath/XVector2.h"

namespace Script
{
class Datum;
class Stack;
} // namespace Script

class AvatarHandle;
class BasePayload;
struct PayloadDrop;

class PayloadMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(PayloadMan, XEntityClass)

public:
    // Places per kind in a handle; no pool is larger.
    static constexpr uint32_t kPoolStride = 38;
    // Bits 14 and 15 of a handle's place: never set by a pool.
    static constexpr uint32_t kSimulatedBits = 0xC000;
    static constexpr uint32_t kPlaceMask = 0x3FFF;
    // Positions a query writes at most.
    static constexpr uint32_t kMaxPositions = 16;
    static constexpr uint32_t kDataSize = 5;

    PayloadMan();
    ~PayloadMan() override;
    static PayloadMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override { return 33; }
    void Shutdown() override;
    uint32_t GetDataSize() override { return kDataSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // The kinds: names, pool sizes, recycle flags.
    // The kind's name; "[unknown payload]" for 11, 12 and values outside
    // 0 .. 38, "kPayload_Max" for 38.
    static const char* GetPayloadTypeName(int32_t Kind);
    // The first kind 0 .. 37 whose name equals the text without regard to
    // case (11 and 12 as "[unknown payload]"); kPayload_Max when none does.
    static int32_t GetPayloadTypeFromName(const char* pszName);
    static uint32_t GetKindPoolSize(int32_t Kind);
    static bool IsKindRecycled(int32_t Kind);
    // Serves a kind with another registered class from the next manager on
    // (tests and benchmarks); null serves the kind's own class again.
    static void ServeKindWith(int32_t Kind, const GUID* pClass);

    // Pools.
    void CreatePool(int32_t Kind, uint32_t uCount, bool bRecycle, const GUID& Class);
    // The kind's pool exists.
    bool HasPool(int32_t Kind) const;
    bool IsRecycled(int32_t Kind) const;
    uint32_t GetPoolSize(int32_t Kind) const;
    BasePayload* GetPoolPayload(int32_t Kind, uint32_t uIndex) const;
    // A free payload of the kind (see the recycle rule); S_OK or E_FAIL.
    HRESULT TakePayload(int32_t Kind, BasePayload** ppPayload);
    // A pool's first payload out of play or, in a pool that recycles, its
    // earliest dropped (the first among equal times) taken out of play for
    // reuse; null when a pool that does not recycle has none free. The
    // computer player's own pools take the same way.
    static BasePayload* TakeFromPool(const std::vector<QorPtr<BasePayload>>& rPayloads, bool bRecycle);
    bool HasFreePayload(int32_t Kind) const;
    // Null for a handle with bit 14 or 15 set, a place outside the pools or
    // a generation that is not the payload's.
    BasePayload* GetPayloadFromHandle(uint32_t Handle) const;
    // The kind of the datum's (index + 1)-th "Payload" entry (its
    // "PayloadID"); kPayload_Max, reported, when it does not read.
    static int32_t GetDropKind(const Script::Datum* pDatum, uint32_t uIndex);

    // Drops.
    HRESULT Drop(const PayloadDrop& rDrop);
    void DropBarrel(const float afXY[2]);
    // One poison pellet of the poison gun's item, as a poisonous physics
    // object leaks it: at the point, going along the direction (its
    // velocity the direction x 80), in the turn's story; false when the
    // item's data is missing or the drop is refused.
    bool DropPoison(const float afXY[2], const float afDirection[2]);
    void DropEquipmentPayload(int32_t EquipID, const float afXY[2], int32_t Kind, uint8_t uFlag);
    // Standalone kinds (eStandalonePayload); the first of the list is taken.
    void SpawnRandomPayloads(const int32_t* pKinds, uint32_t uKinds, uint32_t uCount);
    // The landscape's drop point search for the probe (null: none); false
    // when no point was found.
    bool FindDropPoint(float& x, float& y, float& z, AvatarHandle* pProbe = nullptr);
    // The drop point search (tests replace it; null restores the
    // landscape's own). It answers false when no point was found.
    typedef bool (*DropPointFinder)(AvatarHandle* pProbe, float afOut[3]);
    static DropPointFinder SetDropPointFinder(DropPointFinder pfn);

    // Queries.
    uint32_t GetPayloadPositions(int32_t Kind, XVector2f* pOut);
    uint32_t GetCratePositions(int32_t Kind, XVector2f* pOut, int32_t nTeam);
    void StepElectromagnets();
    void SnapshotElectromagnets();
    void NotifyRoundReady();
    void NotifyRoundIntro();
    uint32_t GetFocusedPayload() const { return m_uFocusedPayload; }
    void ClearFocusedPayload() { m_uFocusedPayload = 0; }

    // The script functions' bodies (their rows are installed by the unit).
    static HRESULT ScriptDropHook(Script::Stack& rStack);
    static HRESULT SpawnRandomPayloadsHook(Script::Stack& rStack);
    static HRESULT ScriptGetPayloadHealthHook(Script::Stack& rStack);
    static HRESULT ScriptSetPayloadHealthHook(Script::Stack& rStack);
    static HRESULT ScriptIsPayloadInRectHook(Script::Stack& rStack);
    static HRESULT ScriptIsPayloadTypeInRectHook(Script::Stack& rStack);
    static void InstallNatives(bool bInstall);

private:
    struct Pool
    {
        uint8_t m_bRecycle = 0;
        std::vector<QorPtr<BasePayload>> m_Payloads;
    };

    // Takes a payload of the datum's kind, completes the random drop and
    // activates it; the name is what a failure names.
    void DropRandom(PayloadDrop& rDrop, const char* pszName);

    static PayloadMan* c_pTheInstance;
    uint32_t m_uFocusedPayload = 0;
    Pool m_aPools[kPayload_Max];
    uint32_t m_uReserved = 0;
};
