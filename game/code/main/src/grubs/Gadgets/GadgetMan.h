// The gadget manager: owns every gadget of a match and drives the one the
// current grub holds. At start it creates the four shared input helpers and
// one gadget per gadget kind through the class registry (a kind whose class
// is not registered yet keeps an empty slot), hands each gadget the helpers
// and the array of all gadgets, and from then on keeps the current kind. The
// grub equips items through Equip and passes its update record to Process
// once per logical step; the manager forwards it to the current gadget and
// then follows the chaining and deselection requests the gadget raised.
// Also the name lookups of the gadget kinds. A singleton; main thread only.
#pragma once

#include <cstdint>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"

class XString;

// Who equips: the item, the grub's team and slot, its entity handle, story
// and avatar.
struct GadgetOwner
{
    int32_t m_EquipID = kEquip_Nothing;
    int32_t m_Team = -1;
    int32_t m_Grub = -1;
    uint32_t m_EntityHandle = ~0u;
    uint32_t m_Story = ~0u;
    AvatarHandle m_Avatar;
};

class GadgetMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(GadgetMan, XEntityClass)

public:
    struct Data
    {
        int32_t m_GadgetID;
        // The flag in the first byte, the rest zero.
        uint32_t m_AllowSelect;
    };
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    GadgetMan();
    ~GadgetMan() override;
    static GadgetMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    // Tracks the target, fuse-time and aim helpers and adds them to the
    // computer player's simulation snapshot.
    virtual void PrepareSimulation();

    void Equip(const GadgetOwner& rOwner);
    void Process(GadgetUpdate& rUpdate);
    void Deselect();
    // The item's "ResourceMesh", "AttachmentPoint", "AimAnim", "HoldAnim",
    // "FireAnim" and "DeploymentTime" (each output empty or 0 when unread).
    static void GetEquipGadgetData(int32_t EquipID, XString* pMesh, XString* pAttachment, XString* pHoldAnim,
                                   XString* pAimAnim, XString* pFireAnim, float* pDeploymentTime);

    // The computer player's shot.
    void SetFuseIndex(uint32_t Index);
    void SetAimAngle(int32_t Facing, float fDegrees);
    void SetTargetPosition(float x, float y);
    void SelectGrub(int32_t Team, int32_t Grub);

    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetAllowSelect(bool bAllow) { m_Ld.m_AllowSelect = bAllow ? 1 : 0; }
    bool GetAllowSelect() const { return (m_Ld.m_AllowSelect & 0xFF) != 0; }
    int32_t GetCurrentGadgetID() const { return m_Ld.m_GadgetID; }
    BaseGadget* GetCurrentGadget() const { return GetGadget(m_Ld.m_GadgetID); }
    BaseGadget* GetGadget(int32_t GadgetID) const;
    BaseGadget* const* GetGadgets() const { return m_apGadgets; }
    TargetHelper* GetTargetHelper() const { return m_TargetHelper; }
    FuseTimeHelper* GetFuseTimeHelper() const { return m_FuseTimeHelper; }
    AimAngleHelper* GetAimAngleHelper() const { return m_AimAngleHelper; }
    GrubSelectHelper* GetGrubSelectHelper() const { return m_pGrubSelectHelper; }

    // The kind's name; "[unknown gadget]" for a value of no kind.
    static const char* GetGadgetName(int32_t eGadget);
    // The first kind whose name equals the text without regard to case;
    // kGadget_Max when none does. A null text is a caller error, reported.
    static int32_t GetGadgetFromName(const char* pszName);

    // Serves a kind with another registered class from the next manager on
    // (the gadget tests script stand-in gadgets this way); null serves the
    // kind's own class again, and a class that is not registered leaves the
    // kind without a gadget.
    static void ServeKindWith(int32_t Kind, const GUID* pClass);

private:
    void CreateGadget(int32_t Kind);
    void SetCurrent(int32_t GadgetID) { m_Ld.m_GadgetID = GadgetID; }

    static GadgetMan* c_pTheInstance;
    Data m_Ld = {kGadget_Null, 0};
    BaseGadget* m_apGadgets[kGadget_Max] = {};
    TargetHelper* m_TargetHelper = nullptr;
    FuseTimeHelper* m_FuseTimeHelper = nullptr;
    AimAngleHelper* m_AimAngleHelper = nullptr;
    GrubSelectHelper* m_pGrubSelectHelper = nullptr;
    // The references the manager holds on its children.
    QorPtr<TaskObject> m_apOwned[kGadget_Max + 4];
    bool m_abReported[kGadget_Max] = {};
    bool m_bEnabled = true;
};

namespace EquipEnum
{
// For the computer player's simulation: adds the gadget that serves the
// item to the simulation snapshot and registers its tracked block. An item
// outside the table, or of a kind with no gadget, is reported and adds
// nothing.
void SnapshotGadget(int32_t EquipID, BaseGadget* const* ppGadgets);
} // namespace EquipEnum
