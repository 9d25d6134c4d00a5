// The computer player's own payload pools. While it simulates, every drop
// (a gadget's, a chained one, the shot search's own) is served from these
// pools instead of the live payload manager's, so trial shells, grenades
// and animals never touch the payloads really in play. The pools' payloads
// are ordinary payloads of their kinds, made by the kinds' class ids as the
// live pools make theirs, and lie suspended in the task tree under this
// manager: they run only when UpdateSimulation steps them, never in the
// tree's own update. A handle is kind * 38 + the index in the pool; no
// generation moves in a simulation.
//
// A child of the AI manager, one instance; main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"
#include "xbase/XTypes.h"
#include "xmath/XVector2.h"

class BasePayload;
struct PayloadDrop;

// What stepping a trial shot's payloads reads and writes: whether and
// where it first hit something, where it was last and how far it went, and
// the trial's simulated time in ms.
struct AISimData
{
    uint8_t m_bHit = 0;
    XVector2f m_vFirstContact{0.0f, 0.0f};
    XVector2f m_vLastPosition{0.0f, 0.0f};
    float m_fPathLength = 0.0f;
    uint32_t m_uElapsed = 0;
};

class AIPayloadMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(AIPayloadMan, XEntityClass)

public:
    static constexpr uint32_t kPoolStride = 38;
    // The electromagnet trial: at rest after this long, over after that.
    static constexpr uint32_t kMagnetRestMs = 100;
    static constexpr uint32_t kMagnetMaxMs = 10000;

    AIPayloadMan();
    ~AIPayloadMan() override;
    static AIPayloadMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }
    void Shutdown() override;

    // The pool sizes and recycle flags of the simulation (0: no pool).
    static uint32_t GetKindPoolSize(int32_t Kind);
    static bool IsKindRecycled(int32_t Kind);

    void CreatePool(int32_t Kind, uint32_t uCount, bool bRecycle, const GUID& Class);
    uint32_t GetPoolSize(int32_t Kind) const;
    BasePayload* GetPoolPayload(int32_t Kind, uint32_t uIndex) const;
    // The first payload of the kind not in play, else (a pool that may
    // recycle) the one dropped first, taken out of play; S_OK or E_FAIL.
    HRESULT TakePayload(int32_t Kind, BasePayload** ppPayload);
    // Activates a simulated payload from the drop record; false when the
    // record names no kind or the kind's pool has nothing free.
    bool Drop(const PayloadDrop& rDrop);
    // Steps the current kind's payloads once; true when the trial shot has
    // finished (nothing of the kind ran).
    bool UpdateSimulation(AISimData& rSim);
    int32_t GetCurrentKind() const { return m_CurrentKind; }
    void SetCurrentKind(int32_t Kind) { m_CurrentKind = Kind; }
    // Takes every simulated payload out of play (the bracket's end, while
    // the simulation still runs) and forgets the current kind.
    void EndSimulation();

private:
    struct Pool
    {
        uint8_t m_bRecycle = 0;
        std::vector<QorPtr<BasePayload>> m_Payloads;
    };

    static AIPayloadMan* c_pTheInstance;
    int32_t m_CurrentKind = kPayload_Max;
    Pool m_aPools[kPayload_Max];
    bool m_bDataLoaded = false;
};
