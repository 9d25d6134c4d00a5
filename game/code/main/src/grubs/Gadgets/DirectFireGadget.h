// The base of the gadgets that hit along the aim at once instead of
// launching a payload (shotgun, machine pistol, water pistol): the ray cast
// with its water test, the shell-casing and impact effects, and the marking
// of grubs in the line of fire (one grub examined per scan, the next scan
// at least 200 ms later).
#pragma once

#include "grubs/Gadgets/AngledGadget.h"

class DirectFireGadget : public AngledGadget
{
    QOR_DECLARE_TASK_CLASS(DirectFireGadget, XEntityClass)

public:
    static constexpr uint32_t kScanInterval = 200;
    static constexpr uint32_t kRayFlags = 0x1D;
    struct Data
    {
        uint32_t m_Unused0;
        uint32_t m_Unused1;
        uint32_t m_NextScanTime;
        uint32_t m_ScanIndex;
    };
    // What a ray found.
    struct RayHit
    {
        float m_Point[2] = {0.0f, 0.0f};
        uint16_t m_AvatarIndex = 0xFFFF;
        uint32_t m_AvatarKey = 0;
        bool m_bWater = false;
    };

    void Initialise() override;
    uint32_t GetDataSize() override { return sizeof(Data) + AngledGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void Unequip() override;
    void Equip() override;
    void OnReady(GadgetUpdate& rUpdate) override;
    void StopFireEffects() override;

    virtual const char* GetShellEffectName() { return "MachinePistolShellsFireFX"; }
    virtual const char* GetImpactEffectName() { return "DustySmallFX"; }

    void StartShellEffect(GadgetUpdate& rUpdate);
    void PlayImpactEffect(float x, float y);
    // True on a hit of a valid avatar beyond the muzzle; a ray that ends
    // below the water sets the water flag and the crossing point.
    bool CastRay(GadgetUpdate& rUpdate, RayHit& rHit);
    // Examines the next grub for the line of fire.
    void ScanLineOfFire(GadgetUpdate& rUpdate);

    const Data& GetDirectData() const { return m_Dd; }
    int32_t GetShellEffect() const { return m_ShellEffect; }

protected:
    // A story of the source story and "Payload <the gadget kind's round>"
    // explodes at the point; the round's name is shared with the data
    // build, which refuses story data that does not describe it.
    void ExplodeRound(int32_t Gadget, float x, float y, bool bFlag);
    void TellNotTargeted();

    int32_t m_ShellEffect = -1;
    uint32_t m_Unused = 0;
    Data m_Dd = {};
};
