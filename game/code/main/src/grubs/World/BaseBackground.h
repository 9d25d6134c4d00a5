// A theme's background: the large mesh behind the landscape, the water
// plane whose shader waves follow the camera and which rises with the water
// level, the foreground mesh, the cavern walls of cavern levels, the
// ambient sounds and the wind items, small meshes drifting across the sky
// with the wind. Settings come from the theme and from
// "scripts:/Scripts/Background.txt".
//
// The record m_Ld is the snapshot image. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/World/BackgroundMeshes.h"
#include "grubs/framework/BaseEntity.h"

class IXSoundInstance;

namespace Script
{
class Datum;
}

class BaseBackground : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseBackground, XEntityClass)

public:
    static constexpr uint32_t kMaxWindItems = 20;
    static constexpr uint32_t kNumWindOffsets = 3;
    static constexpr uint32_t kNumLanes = 8;
    static constexpr const char* kDataPath = "scripts:/Scripts/Background.txt";

    struct Data
    {
        uint8_t BackgroundShown;
        uint8_t ForegroundShown;
        uint8_t SuddenDeath;
        uint8_t WindStarted;
        uint32_t NextWindSpawn;
        uint8_t WindInUse[kMaxWindItems];
        uint32_t WindLane;
        AvatarHandle CavernBorders[3];
        uint8_t Reserved[8];
    };
    static_assert(sizeof(Data) == 64, "the background's snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    BaseBackground();
    ~BaseBackground() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uNow) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    // The wind items' places come back with their meshes.
    void PostLoad() override;

    void SetVisible(bool bVisible);
    bool IsVisible() const { return m_Ld.BackgroundShown != 0; }
    void SetSecondVisible(bool bVisible);
    void SetForegroundVisible(bool bVisible);
    void StartAmbientSound();
    void StartIntroTrack();
    void OnEvent(uint32_t uType);
    void UpdateScreenSize();

    // The mesh the forwarders address: the background mesh, or the second
    // one with the flag; -1 when it is missing.
    int32_t GetMesh(bool bSecond) const { return bSecond ? m_SecondMesh : m_BackgroundMesh; }
    // The background's mesh entities (children of the background).
    BackgroundMeshes& GetMeshes() { return m_Meshes; }

    // Wind items (read by tests and the render set-up).
    uint32_t GetNumWindItems() const { return m_NumWindItems; }
    const char* GetWindItemName(uint32_t i) const;
    int32_t GetWindItemMesh(uint32_t i) const { return i < m_NumWindItems ? m_WindMeshes[i] : -1; }
    const float* GetWindItemPosition(uint32_t i) const { return m_WindPos[i < kMaxWindItems ? i : 0]; }
    float GetWindVelocity() const { return m_WindVelocity; }
    float GetDriftY() const { return m_DriftY; }
    uint32_t GetMaxWindParticles() const { return m_MaxWindParticles; }
    const float* GetWaveInfoX() const { return m_WaveX; }
    const float* GetWaveInfoZ() const { return m_WaveZ; }
    const Data& GetData() const { return m_Ld; }
    const float* GetOffset() const { return m_Offset; }

    static constexpr float kLeaveMargin = 300.0f;

private:
    void CreateMeshes();
    void CreateCavernBorders(float fWidth, float fHeight);
    void ReadThemeSettings();
    void CreateWindItems();
    void SetUpLight();
    void SpawnWindItem(uint32_t uNow);
    void MoveWindItems();
    void FreeWindItem(uint32_t i);
    void PlaceWaterMeshes();

    Data m_Ld = {};
    BackgroundMeshes m_Meshes;
    Script::Datum* m_pDatum = nullptr;
    int32_t m_BackgroundMesh = -1;
    int32_t m_SecondMesh = -1;
    int32_t m_ForegroundMesh = -1;
    int32_t m_WaterMesh = -1;
    int32_t m_CavernMesh = -1;
    uint32_t m_NumWindItems = 0;
    int32_t m_WindMeshes[kMaxWindItems] = {};
    char m_WindNames[kMaxWindItems][16] = {};
    float m_WindPos[kMaxWindItems][3] = {};
    float m_WindVelocity = 0.0f;
    float m_DriftY = 0.0f;
    float m_DriftZ = 0.0f;
    uint32_t m_MaxWindParticles = 3;
    uint32_t m_WindGap = 7000;
    float m_WindTilt = 1.0f;
    bool m_bWindSolid = true;
    float m_WaveX[4] = {0.1f, 0.0f, 0.11f, 0.0f};
    float m_WaveZ[4] = {0.12f, 0.0f, 0.23f, 0.0f};
    float m_Offset[3] = {};
    IXSoundInstance* m_pAmbient = nullptr;
    IXSoundInstance* m_apPositional[3] = {};
    IXSoundInstance* m_pIntro = nullptr;
};
