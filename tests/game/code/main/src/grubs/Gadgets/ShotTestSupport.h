// The test bed of the aimed, thrown and dropped gadgets: the gadgets' test
// bed with recording fakes of the payload seam (every drop record kept) and
// of the shot world (every call logged, answers set by the test), steps run
// as logical updates so that the logic random stream may be drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/ShotWorld.h"

class TaskManager;

class RecordingPayloads : public PayloadDropHooks
{
public:
    bool GetPayloadCollision(int32_t EquipID, PayloadDrop& rDrop, float fOwnerX, float fOwnerY) override;
    bool Drop(const PayloadDrop& rDrop) override;

    bool m_bFits = true;
    uint32_t m_Checks = 0;
    std::vector<PayloadDrop> m_Drops;
};

class RecordingWorld : public ShotWorldHooks
{
public:
    void GetLaunchPoint(int32_t GrubIdent, int32_t EquipID, int32_t Facing, float fAim, float* pDirection,
                        float* pOffset) override;
    void GetAvatarVelocity(uint16_t Index, float* pX, float* pY) override;
    bool IsAvatarValid(uint16_t Index, uint32_t Key) override { return Index != 0xFFFF; }
    uint32_t GetAvatarKey(uint16_t Index) override { return 9; }
    float RayCast(const float* pFrom, const float* pTo, uint32_t Flags, float* pPoint, uint16_t* pIndex,
                  uint32_t* pKey) override;
    void SetAvatarStateParameter(uint16_t Index, float fValue) override;
    void Explode(float x, float y, uint32_t Story, const char* pszEffect, bool bFlag) override;
    void PlaySplash(uint32_t Kind, float x, float y) override;
    void RequestAddWater(float x, float y, int32_t Amount, float fSpreadX, float fSpreadY, float vx, float vy) override;
    bool GetWaterLevel(float* pLevel) override;
    void PlaySound(const char* pszPath) override { Log(std::string("Sound(") + pszPath + ")"); }
    void PlaySoundAt(const char* pszPath, float x, float y) override { Log(std::string("Sound(") + pszPath + ")"); }
    void PlayWaterSplash(float x, float y, float fSpeed) override;
    int32_t CreateParticleEffect(const char* pszName) override;
    void StartParticleEffectAt(int32_t Id, float x, float y) override { Log("EffectStart"); }
    void AttachParticleEffect(int32_t Id, uint16_t AvatarIndex, uint32_t AvatarKey) override { Log("EffectAttach"); }
    void ReleaseParticleEffect(int32_t Id) override;
    void PlayTransientEffect(const char* pszName, float x, float y) override { Log(std::string("Effect(") + pszName + ")"); }
    int32_t BeginActivity(uint32_t OwnerHandle, bool bBusy, int32_t Value) override;
    void EndActivity(int32_t Key) override;
    uint32_t GetGrubCount() override { return m_GrubCount; }
    bool IsGrubInPlay(int32_t GrubIdent) override { return true; }
    void GetTrackedGrubPosition(int32_t GrubIdent, float* pX, float* pY) override;
    float GetGrubClassValue(uint32_t Index, int32_t GrubIdent) override { return Index == 0 ? 10.0f : 1.0f; }
    uint16_t GetGrubAvatar(int32_t GrubIdent) override { return static_cast<uint16_t>(100 + GrubIdent); }
    void SetGrubTargeted(int32_t GrubIdent, bool bTargeted) override;
    bool IsTurnInterrupted() override { return m_bInterrupted; }
    float GetShotPower() override { return m_ShotPower; }
    void SetShotPower(float fPower) override { m_ShotPower = fPower; }
    void SetMagnetMode(uint8_t Mode) override { Log("MagnetMode(" + std::to_string(Mode) + ")"); }
    void SetMoleMode(uint8_t Mode) override { Log("MoleMode(" + std::to_string(Mode) + ")"); }
    void ClearTargetPosition() override { Log("TargetCleared"); }
    bool IsRectClear(float x, float y, float fHalfWidth, float fHalfHeight) override { return m_bRoom; }
    void ShowCommentary(const char* pszText) override { Log(std::string("Commentary(") + pszText + ")"); }
    void SetHudElementValue(int32_t Component, uint32_t Slot, float fValue) override { Log("HudValue"); }
    void SetHudElementVector(int32_t Component, float x, float y, float z) override { Log("HudVector"); }
    void PlaceModel(const char* pszName, float x, float y, bool bShow) override;
    void PlayModelAnim(const char* pszName, const char* pszAnim) override { Log("ModelAnim"); }
    float GetModelAnimLength(const char* pszName, const char* pszAnim) override { return 0.5f; }

    void Log(const std::string& s) { m_Log.push_back(s); }
    size_t Count(const std::string& prefix) const;
    // Calls that show or play something (sounds, effects, HUD, models,
    // commentary, activities, targeted flags).
    size_t PresentationCalls() const;

    std::vector<std::string> m_Log;
    float m_Direction[3] = {0.6f, 0.8f, 0.0f};
    float m_Offset[3] = {0.0f, 0.0f, 0.0f};
    float m_Velocity[2] = {0.0f, 0.0f};
    // The ray's answer: fraction (below 0 nothing), point and avatar.
    float m_RayFraction = -1.0f;
    float m_RayPoint[2] = {0.0f, 0.0f};
    uint16_t m_RayAvatar = 0xFFFF;
    bool m_bWater = false;
    float m_WaterLevel = 0.0f;
    uint32_t m_GrubCount = 0;
    bool m_bInterrupted = false;
    float m_ShotPower = 0.0f;
    bool m_bRoom = true;
    int32_t m_NextEffect = 0;
    int32_t m_NextActivity = 0;
    int32_t m_LiveActivities = 0;
    int32_t m_LiveEffects = 0;
    std::vector<float> m_Water;
    std::vector<float> m_Explosions;
    std::vector<float> m_ModelAt;
    // Called with each explosion's story while it is alive, for tests that
    // read what the story does.
    std::function<void(uint32_t Story)> m_OnExplode;
};

class ShotFixture : public GadgetFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // One logical step (the logic random stream may be drawn).
    GadgetUpdate Step(bool bContact = true);
    GadgetUpdate StepWith(GadgetUpdate Update);
    void Hold(BaseGadget* pGadget) { pGadget->GetInput().SetPositive(BaseGadget::kInput_Fire, 1.0f); }
    void Release(BaseGadget* pGadget) { pGadget->GetInput().SetReleased(BaseGadget::kInput_Fire, 0.0f); }

    TaskManager* m_pTaskManager = nullptr;
    RecordingPayloads m_Payloads;
    RecordingWorld m_World;
};

// The "Gadget" entries every aimed test item carries.
extern const char kShotItem[];
