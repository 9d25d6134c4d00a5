// The strike hooks' camera and clock defaults: the camera manager's
// requests, and the application's time scale through the camera manager's
// own hooks. Without a camera manager every request is refused (-1).
#include "grubs/Director/CameraMan.h"
#include "grubs/Director/CameraManHooks.h"
#include "grubs/Gadgets/StrikeWorld.h"

int32_t StrikeHooks::RequestCameraTarget(uint32_t OwnerHandle, int32_t Value)
{
    CameraMan* pCamera = CameraMan::GetInstance();
    // The sign is tested before the cast because a negative Value would become a huge unsigned
    // zoom value: -1 comes back as -1 and no request is made.
    if (!pCamera || Value < 0)
        return -1;
    return static_cast<int32_t>(pCamera->RequestZoom(static_cast<uint32_t>(Value)));
}

void StrikeHooks::WithdrawCameraRequest(int32_t RequestId)
{
    // A caller may hand back the -1 of a refused request; it is dropped here before the cast could
    // turn it into a request id.
    if (CameraMan* pCamera = CameraMan::GetInstance(); pCamera && RequestId >= 0)
        pCamera->WithdrawRequest(static_cast<CameraRequestId>(RequestId));
}

int32_t StrikeHooks::RequestCameraLock(uint32_t /*OwnerHandle*/)
{
    CameraMan* pCamera = CameraMan::GetInstance();
    // The owner handle plays no part, so the returned id is the caller's only hold on the lock and
    // is needed to move or withdraw it.
    return pCamera ? static_cast<int32_t>(pCamera->RequestCamera(kRequestTypeCamera_Target)) : -1;
}

void StrikeHooks::SetCameraTargetPosition(int32_t RequestId, float x, float y, float /*z*/)
{
    // Only x and y reach the camera manager; z is dropped.
    if (CameraMan* pCamera = CameraMan::GetInstance(); pCamera && RequestId >= 0)
        pCamera->SetTargetPosition(TargetPoint{x, y}, static_cast<CameraRequestId>(RequestId), 0.0f);
}

void StrikeHooks::SetCameraLockPositions(int32_t RequestId, float x0, float y0, float x1, float y1)
{
    // Both points go over in one call, so the camera never holds one new point beside one old one.
    if (CameraMan* pCamera = CameraMan::GetInstance(); pCamera && RequestId >= 0)
        pCamera->SetTargetPositions(TargetPoint{x0, y0}, TargetPoint{x1, y1}, static_cast<CameraRequestId>(RequestId), 0.0f);
}

void StrikeHooks::StepCameraZoom(int32_t RequestId, float fStep)
{
    if (CameraMan* pCamera = CameraMan::GetInstance(); pCamera && RequestId >= 0)
        pCamera->AdjustZoom(static_cast<CameraRequestId>(RequestId), fStep);
}

void StrikeHooks::SetTimeScale(float fScale) { GetCameraManHooks().SetTimeScale(fScale); }
