// The toss gadgets with a mode that the player switches with "FuseNext"
// before throwing: the magnet (attract or repel) and the mole (leap up or
// dig down). Each keeps a one-channel input record on a link of its own and
// the tweak ids of its item's two "Poser" children, the first for mode 1.
// Equipping switches once, so a use starts in mode 0 with its commentary.
// The plug-hole toss shows a plug model at the grub while the throw plays.
#pragma once

#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/Gadgets/TossGadget.h"
#include "grubs/framework/PropertyInput.h"

// The shared part of the magnet and the mole (no run-time class of its own).
class ModeTossGadget : public TossGadget
{
public:
    struct Data
    {
        PropertyInput<1> m_Input;
        uint32_t m_LinkId;
        uint32_t m_PoserTweakIds[2];
    };

    ModeTossGadget(const char* pszLinkName = "MagnetTossGadget") : m_Link(pszLinkName, kInputLink_Channel) {}
    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + TossGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Setup(int32_t EquipID, Script::Datum* pItemDatum, int32_t Team, int32_t Grub, AvatarHandle Avatar,
               uint32_t OwnerHandle, uint32_t OwnerStory) override;
    uint32_t GetPoserTweakId() override { return m_Md.m_PoserTweakIds[m_Td.m_Mode == 1 ? 0 : 1]; }
    void Equip() override;
    void Unequip() override;

    PropertyInput<1>& GetModeInput() { return m_Md.m_Input; }
    uint32_t GetModeLinkId() const { return m_Md.m_LinkId; }

protected:
    static bool OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    bool IsModeClicked() const { return m_Md.m_Input.GetState(0).IsClicked(); }

    Data m_Md = {};
    HelperLink m_Link;
};

class MagnetTossGadget : public ModeTossGadget
{
    QOR_DECLARE_TASK_CLASS(MagnetTossGadget, XEntityClass)

public:
    MagnetTossGadget() : ModeTossGadget("MagnetTossGadget") {}
    void ToggleMode() override;
    void OnWaitFire(GadgetUpdate& rUpdate) override;
    void BeginThrow() override;
    // The "Gadget" key of the colour the mode gives the shader.
    const char* GetColourKey() const;
};

class MoleTossGadget : public ModeTossGadget
{
    QOR_DECLARE_TASK_CLASS(MoleTossGadget, XEntityClass)

public:
    MoleTossGadget() : ModeTossGadget("MoleTossGadget") {}
    void Unequip() override;
    void ToggleMode() override;
    void OnWaitFire(GadgetUpdate& rUpdate) override;
    void BeginThrow() override;
    void OnFinishing(GadgetUpdate& rUpdate) override;
    // The draw and hold animations of the mode.
    const char* GetDrawAnimName() const { return m_Td.m_Mode == 1 ? "UpMoleDrawAnim" : "DownMoleDrawAnim"; }
    const char* GetHoldAnimName() const { return m_Td.m_Mode == 1 ? "UpMoleHoldAnim" : "DownMoleHoldAnim"; }
};

class PlugHoleTossGadget : public TossGadget
{
    QOR_DECLARE_TASK_CLASS(PlugHoleTossGadget, XEntityClass)

public:
    static constexpr const char* kModel = "3DPlug";

    void Initialise() override;
    uint32_t GetDataSize() override { return sizeof(uint32_t) + TossGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Equip() override;
    void Unequip() override;
    void BeginThrow() override;
    void OnThrow(GadgetUpdate& rUpdate) override;
    void OnThrown(GadgetUpdate& rUpdate) override;

    uint32_t GetPlugTime() const { return m_PlugTime; }

private:
    void PlugAtRest();
    void PlugAway();

    uint32_t m_PlugTime = 0;
};
