// The pool of the match's physics objects (barrels, theme props, rocks) and
// the handles scripts address them by. A handle holds the slot index in its
// low 16 bits and the slot's generation when it was handed out in its high
// 16 bits: it stays valid while the slot is in use by that hand-out.
#pragma once

#include <cstdint>

#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"

class PhysicsObject;
namespace Script
{
class Stack;
}

class SceneryMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(SceneryMan, XEntityClass)

public:
    static constexpr uint32_t kPhysicsObjects_Max = 10;
    static constexpr uint32_t kSnapshotSize = 2 + 2 * kPhysicsObjects_Max + 1;
    static_assert(kSnapshotSize == 23, "the scenery manager's snapshot");

    SceneryMan();
    ~SceneryMan() override;
    static SceneryMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t) override { return 33; }
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // The first free slot's object, resumed, and its new handle; E_FAIL
    // when all ten are in use.
    HRESULT AllocateObject(PhysicsObject** ppObject, uint32_t* puHandle);
    HRESULT FreeObject(PhysicsObject* pObject);
    bool IsValidHandle(uint32_t uHandle) const;
    PhysicsObject* GetObject(uint32_t uHandle) const;

    // Takes a slot and spawns its object; E_FAIL (reported) when all ten
    // are in use.
    HRESULT SpawnObject(const char* pszTemplate, float x, float y, float fAngle, float fPushFree, uint32_t* puHandle);

    // The script natives.
    static HRESULT Spawn(Script::Stack& s);
    static HRESULT CheckObject(Script::Stack& s);
    static HRESULT GetObjectHealth(Script::Stack& s);
    static HRESULT SetObjectHealth(Script::Stack& s);
    static HRESULT IsPhysicsObjectInRect(Script::Stack& s);

    uint16_t GetInUse() const { return m_uInUse; }
    uint16_t GetGeneration(uint32_t i) const { return i < kPhysicsObjects_Max ? m_auGenerations[i] : 0; }
    PhysicsObject* GetSlot(uint32_t i) const { return i < kPhysicsObjects_Max ? m_apObjects[i].Get() : nullptr; }

private:
    static SceneryMan* c_pTheInstance;

    uint16_t m_uInUse = 0;
    uint16_t m_auGenerations[kPhysicsObjects_Max] = {};
    QorPtr<PhysicsObject> m_apObjects[kPhysicsObjects_Max];
};
