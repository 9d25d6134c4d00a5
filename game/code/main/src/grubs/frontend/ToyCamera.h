// The camera toy: moods shake the front end's camera through it. The step
// ShakeCamera sends it "ShakeCamera" with a strength n, and the toy jitters
// the front-end background camera (or, for the intro camera, the title
// screen's camera offset) for n logical steps with an amplitude falling
// from n/2 to 1, then puts it back. The light toy is a moody toy class that
// no toy type creates; it never becomes active.
#pragma once

#include <cstdint>

#include "grubs/frontend/ToyMoody.h"

struct ToyCameraData;

// What the camera toy moves: the front-end background camera and the
// title screen's camera offset. The front end installs its own; tests
// theirs. Null entries: no camera, no title screen.
struct ToyCameraLinks
{
    // The camera's current and target positions.
    bool (*pfnGetPosition)(float afPosition[3]) = nullptr;
    bool (*pfnGetTarget)(float afPosition[3]) = nullptr;
    // Moves the camera to the position keeping its orientation.
    void (*pfnMoveTo)(const float afPosition[3], float fBlend) = nullptr;
    // Another owner holds the camera for now.
    bool (*pfnHasOverride)() = nullptr;
    // The title screen exists, and its camera offset.
    bool (*pfnHasTitle)() = nullptr;
    void (*pfnSetTitleOffset)(const float afOffset[3]) = nullptr;
};
void ToySetCameraLinks(const ToyCameraLinks& links);
const ToyCameraLinks& ToyGetCameraLinks();

class ToyCamera : public ToyMoody
{
    QOR_DECLARE_TASK_CLASS(ToyCamera, XEntityClass)

public:
    // The own block: counter, last offset, base position, intro flag.
    static constexpr uint32_t kBlockSize = 4 + 12 + 12 + 1;
    static constexpr float kBlend = 10.0f;

    ToyCamera() { m_TypeMask |= kToyType_Camera; }

    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return kBlockSize + ToyMoody::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Hide(bool bRelease) override;
    bool IsIdle() override { return m_ShakeCounter == 0; }
    HRESULT CustomCommand(const char* pszCommand, const char* pszParam) override;

    void ReadCameraData(const ToyCameraData& data);
    void StartShake(uint32_t uStrength);
    void UpdateShake();
    uint32_t GetShakeCounter() const { return m_ShakeCounter; }
    XVector3f GetLastOffset() const { return m_LastOffset; }
    XVector3f GetShakeBase() const { return m_ShakeBase; }
    bool IsIntroCamera() const { return m_IntroCamera != 0; }

private:
    void ShakeStep();
    void Place(const XVector3f& position);

    uint32_t m_ShakeCounter = 0;
    XVector3f m_LastOffset = {0.0f, 0.0f, 0.0f};
    XVector3f m_ShakeBase = {0.0f, 0.0f, 0.0f};
    uint8_t m_IntroCamera = 0;
};

class ToyLight : public ToyMoody
{
    QOR_DECLARE_TASK_CLASS(ToyLight, XEntityClass)

public:
    ToyLight() { m_TypeMask |= kToyType_Light; }
    // A light never becomes active.
    void Show(bool) override {}
    void Hide(bool bRelease) override;
    HRESULT AttachToToy(ToyPositioned*, const char*) override { return E_FAIL; }
    HRESULT SetVisibility(bool) override { return S_OK; }
    bool IsIdle() override { return true; }
    HRESULT CustomCommand(const char* pszCommand, const char* pszParam) override;
};
