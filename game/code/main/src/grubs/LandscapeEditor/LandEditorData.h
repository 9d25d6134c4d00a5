// The editor's landscape settings as the landscape generator reads them:
// the seed, type, mask variant and theme of the landscape being edited, and
// its switches, all off in the editor (no random objects, no forts, no
// solid outside). Placed objects are never reported through it: the
// editor's own round carries them.
#pragma once

#include <cstdint>

#include "grubs/Landscape3D/LandData.h"

class LandEditorData final : public LandData
{
public:
    uint32_t GetSeed() const override { return m_uSeed; }
    uint32_t GetLandType() const override { return m_uLandType; }
    uint32_t GetTheme() const override { return m_uTheme; }
    bool GetForts() const override { return m_bForts; }
    bool GetLandFlag4() const override { return m_bLandFlag4; }
    bool GetLandFlag5() const override { return m_bLandFlag5; }
    bool GetLandFlag6() const override { return m_bLandFlag6; }
    bool GetSolidOutside() const override { return m_bSolidOutside; }
    bool HasPlacedObjects() const override { return m_bObjectsPlaced; }
    uint32_t GetMinesQuantity() const override { return m_uMines; }
    uint32_t GetBarrelsQuantity() const override { return m_uBarrels; }
    uint32_t GetPhysicsObjectsQuantity() const override { return m_uPhysicsObjects; }
    uint32_t GetMagnetsQuantity() const override { return m_uMagnets; }
    bool GetWaterOn() const override { return m_bWaterOn; }
    int32_t GetMaskVariant() const override { return m_nMaskVariant; }

    void SetSeed(uint32_t u) { m_uSeed = u; }
    void SetLandType(uint32_t u) { m_uLandType = u; }
    void SetMaskVariant(int32_t n) { m_nMaskVariant = n; }
    void SetTheme(uint32_t u) { m_uTheme = u; }
    void SetObjectsPlaced(bool b) { m_bObjectsPlaced = b; }
    // The seven switches (slots 3 to 8 and 13) off and the four random
    // object quantities none, as every editor landscape starts.
    void ClearSettings();

private:
    uint32_t m_uSeed = 0;
    uint32_t m_uLandType = 0;
    int32_t m_nMaskVariant = 0;
    uint32_t m_uTheme = 0;
    bool m_bForts = false;
    bool m_bLandFlag4 = false;
    bool m_bLandFlag5 = false;
    bool m_bLandFlag6 = false;
    bool m_bSolidOutside = false;
    bool m_bWaterOn = false;
    bool m_bObjectsPlaced = false;
    uint32_t m_uMines = 0;
    uint32_t m_uBarrels = 0;
    uint32_t m_uPhysicsObjects = 0;
    uint32_t m_uMagnets = 0;
};
