// The camera of the round's fly-over. The flight is authored as the
// animated resource "Camera": the locators "Cam" (the eye) and "Aim" (the
// point looked at) moved by the clip "In". While the clip plays the camera
// takes the two locators' world positions every frame, exactly, without
// blending, clamping or look delay.
#pragma once

#include "grubs/Camera/LocalCamera.h"
#include "xbase/QorPtr.h"

class XMeshInstance;

enum eIntroFlag : uint32_t
{
    kIntroFlag_Playing = 4,
    kIntroFlag_Finished = 5,
};

// The render layers of the cameras' animated resources.
inline constexpr const char* kCameraMeshLayers = "MainBack:Background,BackgroundShadow:Shadow";

class IntroCam : public LocalCamera
{
    QOR_DECLARE_TASK_CLASS(IntroCam, XEntityClass)

public:
    IntroCam();
    ~IntroCam() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t) override { return 33; }
    int32_t GraphicalUpdate(uint32_t uClock) override;

    // Plays "In" once from its start (nothing without the resource).
    void Start();
    bool IsPlaying() { return GetFlag(kIntroFlag_Playing); }
    bool IsFinished() { return GetFlag(kIntroFlag_Finished); }
    XMeshInstance* GetMesh() const { return m_pMesh.Get(); }

private:
    QorPtr<XMeshInstance> m_pMesh;
    int32_t m_nPlay = -1;
};
