// The postmaster: what happens when two avatars meet. Every avatar has one
// sensor of its own and, under each of the 40 sensor slots, a category; a
// sensor's tables turn the other avatar's category into a handler index and
// the handler that receives the contacts. Sensors, categories and avatar
// tags are static tokens, made once while the token table is open.
#pragma once

#include <cstdint>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/framework/TaskObject.h"

enum SensorType : uint32_t
{
    kSensorType_Sensor = 0,
    kSensorType_Explorer = 1,
};

class Postmaster : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(Postmaster, XEntityClass)

public:
    Postmaster();
    ~Postmaster() override;
    static Postmaster* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t) override { return 33; }

    // Sets all 40 categories of the avatar from its tags, then the weapon
    // rules.
    static void ClassifyAvatar(const char* pszTags, const AvatarHandle& Avatar);
    static void ClassifyAvatarForWeapons(const AvatarHandle& Avatar, const char* pszTags);

    uint32_t m_uSensorCount = 0;

private:
    static Postmaster* c_pTheInstance;
};

// The name hash of a mask type (h = 5381, then h*33 XOR each character).
uint32_t Postmaster_MaskTypeId(const char* pszTypeName);

void Postmaster_RegisterSensors(Postmaster* pPostmaster);
// The sensor id a name was registered under (0: none).
uint32_t Postmaster_GetSensorId(const char* pszName);
uint32_t Postmaster_GetShapeShifterId();
uint32_t Postmaster_GetSensorMaskId(uint32_t uSensor);
void Postmaster_SetSensorMaskId(uint32_t uSensor, uint32_t uMaskId);
uint32_t Postmaster_GetSensorType(uint32_t uSensor);
PostmasterHandler Postmaster_GetHandler(uint32_t uSensor, uint32_t uIndex);
int32_t Postmaster_GetHandlerIndex(uint32_t uSensor, uint32_t uToken);
void Postmaster_SetHandlerIndex(uint32_t uSensor, uint32_t uToken, int32_t nIndex);
void Postmaster_SetHandler(uint32_t uSensor, uint32_t uToken, PostmasterHandler pHandler);
void Postmaster_CopyDefaultCategories(uint32_t* pCategories);
ShapeTestSelector Postmaster_GetShapeTestSelector(uint32_t uCatA, uint32_t uCatB);
void Postmaster_InstallShapeTestSelectors();
// Empties every table (tests and tools).
void Postmaster_ClearTables();

// The collision handlers by name; a registered name whose handler belongs
// to a later subsystem is bound to a placeholder that lets the pair collide
// and queues nothing.
PostmasterHandler Postmaster_FindHandler(const char* pszName);
// A sensor's category index by name (-1: none).
int32_t Postmaster_FindCategory(const char* pszSensor, const char* pszCategory);
bool Postmaster_PlaceholderHandler(PhysicsContact* pContact);

// The shape-test selectors.
PhysicsPairTest SelectPairTest(PhysicsMan* pMan, const PhysicsCheck& rCheck, bool* pbSwapped);
PhysicsPairTest SelectPairTestNarrowFirst(PhysicsMan* pMan, const PhysicsCheck& rCheck, bool* pbSwapped);
PhysicsPairTest SelectPairTestNarrowSecond(PhysicsMan* pMan, const PhysicsCheck& rCheck, bool* pbSwapped);
