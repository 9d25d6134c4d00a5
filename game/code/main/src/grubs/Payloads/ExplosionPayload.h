// A bare explosion: a payload that explodes in the step it is activated in
// and leaves play at once, so that a script can set off, anywhere, the
// explosion of a given equipment item (its story carries the item's payload
// story name, from which the explosion manager takes the blast's numbers).
// Its snapshot is the explosion type, then the base's block (153 bytes).
#pragma once

#include "grubs/Payloads/BasePayload.h"

class ExplosionPayload : public BasePayload
{
    QOR_DECLARE_TASK_CLASS(ExplosionPayload, XEntityClass)

public:
    static constexpr uint32_t kSnapshotSize = BasePayload::kSnapshotSize + 4;

    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    // An explosion type that is no equipment item makes no blast: the
    // payload only leaves play.
    void Explode() override;

    int32_t GetExplosionType() const { return m_nExplosionType; }

private:
    int32_t m_nExplosionType = 0;
};
