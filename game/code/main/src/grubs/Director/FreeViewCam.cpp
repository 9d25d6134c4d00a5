/*
 * Looks up the free camera's two blend speeds under the name of the device that moved it last.
 */
#include "grubs/Director/FreeViewCam.h"

#include "grubs/Director/DirectorIds.h"
#include "grubs/framework/GameUnit.h"

QOR_IMPLEMENT_TASK_CLASS(FreeViewCam, LocalCamera, XEntityClass, &CLSID_FreeViewCam, &g_GameUnit)

namespace
{
// Indexed by eDevice, so the order must match.
const char* const kDevices[] = {"Keyboard", "Gamepad", "Mouse"};
}

float FreeViewCam::GetPositionBlendSpeed()
{
    return ReadFloat("FreeCam", kDevices[m_uDevice], "PositionBlendSpeed");
}

float FreeViewCam::GetLookAtBlendSpeed()
{
    return ReadFloat("FreeCam", kDevices[m_uDevice], "LookAtBlendSpeed");
}
