// The per-grub choices made with the gadget controls (aim angle, fuse
// selection, shot power, target position, the magnet and mole modes), kept
// for the whole round so they are there again at that grub's next turn,
// with the two values the computer player leaves for its shot and the
// values HUD elements share.
//
// A singleton entity of the round's flow. Every per-grub accessor works on
// the current grub of the turn statistics (reported when there is none or
// its index is outside 0-15: reads answer 0, writes are skipped). m_Ld is
// the snapshot image. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/GrubLimits.h"
#include "grubs/framework/PropertyArray.h"
#include "xbase/XTypes.h"

inline constexpr GUID CLSID_UISettings = {0x675FBE9E, 0xEC4B, 0x4FAD, {0xA3, 0x62, 0x93, 0x11, 0xDF, 0x89, 0x3C, 0x35}};

class UISettings : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(UISettings, XEntityClass)

public:
    static constexpr int32_t kMaxGrubsPerRound = static_cast<int32_t>(GrubLimits::kMaxGrubsPerRound);
    static constexpr float kDefaultAimAngle = 0.25f;

    struct Vector2
    {
        float x;
        float y;
    };

    struct Data
    {
        PropertyArray<int32_t, kMaxGrubsPerRound> m_AiShotValue;
        PropertyArray<float, kMaxGrubsPerRound> m_ShotPower;
        PropertyArray<Vector2, kMaxGrubsPerRound> m_AiShotVector;
        PropertyArray<uint8_t, kMaxGrubsPerRound> m_MagnetMode;
        PropertyArray<uint8_t, kMaxGrubsPerRound> m_MoleMode;
        PropertyArray<float, kMaxGrubsPerRound> m_AimAngle;
        PropertyArray<int32_t, kMaxGrubsPerRound> m_FuseIndex;
        PropertyArray<uint8_t, kMaxGrubsPerRound> m_TargetPositionSet;
        PropertyArray<Vector2, kMaxGrubsPerRound> m_TargetPosition;
        int32_t m_FuseTime;
        int32_t m_AimFacing;
    };
    static_assert(sizeof(Data) == 568, "the UI settings' snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    UISettings();
    ~UISettings() override;
    static UISettings* GetInstance() { return c_pTheInstance; }

    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    const Data& GetData() const { return m_Ld; }

    int32_t GetAiShotValue() const { return m_Ld.m_AiShotValue.Get(CurrentGrub()); }
    void SetAiShotValue(int32_t n) { m_Ld.m_AiShotValue.Set(CurrentGrub(), n); }
    float GetShotPower() const { return m_Ld.m_ShotPower.Get(CurrentGrub()); }
    void SetShotPower(float f) { m_Ld.m_ShotPower.Set(CurrentGrub(), f); }
    Vector2 GetAiShotVector() const { return m_Ld.m_AiShotVector.Get(CurrentGrub()); }
    void SetAiShotVector(const Vector2& v) { m_Ld.m_AiShotVector.Set(CurrentGrub(), v); }
    // 1 attract, 0 repel.
    uint8_t GetMagnetMode() const { return m_Ld.m_MagnetMode.Get(CurrentGrub()); }
    void SetMagnetMode(uint8_t u) { m_Ld.m_MagnetMode.Set(CurrentGrub(), u); }
    // 1 leap up, 0 dig down.
    uint8_t GetMoleMode() const { return m_Ld.m_MoleMode.Get(CurrentGrub()); }
    void SetMoleMode(uint8_t u) { m_Ld.m_MoleMode.Set(CurrentGrub(), u); }
    float GetAimAngle() const { return m_Ld.m_AimAngle.Get(CurrentGrub()); }
    void SetAimAngle(float f) { m_Ld.m_AimAngle.Set(CurrentGrub(), f); }
    int32_t GetFuseIndex() const { return m_Ld.m_FuseIndex.Get(CurrentGrub()); }
    void SetFuseIndex(int32_t n) { m_Ld.m_FuseIndex.Set(CurrentGrub(), n); }

    void SetTargetPosition(const Vector2& v);
    bool IsTargetPositionSet() const { return m_Ld.m_TargetPositionSet.Get(CurrentGrub()) != 0; }
    // Reported when no target is set (the stored value is answered).
    Vector2 GetTargetPosition() const;
    void ClearTargetPosition() { m_Ld.m_TargetPositionSet.Set(CurrentGrub(), 0); }

    int32_t GetFuseTime() const { return m_Ld.m_FuseTime; }
    void SetFuseTime(int32_t n) { m_Ld.m_FuseTime = n; }
    int32_t GetAimFacing() const { return m_Ld.m_AimFacing; }
    void SetAimFacing(int32_t n) { m_Ld.m_AimFacing = n; }
    float GetNameLabelHeight() const { return m_NameLabelHeight; }
    void SetNameLabelHeight(float f) { m_NameLabelHeight = f; }

private:
    // The turn statistics' current grub; -1 (reported) without one.
    static int32_t CurrentGrub();

    static UISettings* c_pTheInstance;
    Data m_Ld;
    float m_NameLabelHeight = 0.0f;
};
