/*
 * Shakes a camera for a counted number of logical updates and then puts it back. A "ShakeCamera"
 * command reaches StartShake, which records the base position and makes the first jitter;
 * LogicalUpdate then runs UpdateShake until the counter is 0. The camera is reached only through
 * the function table g_Links, shared by all camera toys, where entries may be null. The intro flag
 * decides whether Place sets the title screen's offset or moves the background camera.
 */
#include "grubs/frontend/ToyCamera.h"

#include <cstdlib>
#include <cstring>

#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/frontend/ToyIds.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(ToyCamera, ToyMoody, XEntityClass, &CLSID_ToyCamera, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(ToyLight, ToyMoody, XEntityClass, &CLSID_ToyLight, &g_GameUnit)

namespace
{
ToyCameraLinks g_Links;

bool HasTitle()
{
    return g_Links.pfnHasTitle && g_Links.pfnHasTitle();
}

bool HasOverride()
{
    return g_Links.pfnHasOverride && g_Links.pfnHasOverride();
}
} // namespace

void ToySetCameraLinks(const ToyCameraLinks& links)
{
    g_Links = links;
}

const ToyCameraLinks& ToyGetCameraLinks()
{
    return g_Links;
}

int32_t ToyCamera::LogicalUpdate(uint32_t uClock)
{
    if (m_ShakeCounter != 0)
        UpdateShake();
    return ToyMoody::LogicalUpdate(uClock);
}

uint32_t ToyCamera::SaveData(uint8_t* pDest)
{
    ToySnapWriter w(pDest);
    w(m_ShakeCounter);
    w(m_LastOffset.x);
    w(m_LastOffset.y);
    w(m_LastOffset.z);
    w(m_ShakeBase.x);
    w(m_ShakeBase.y);
    w(m_ShakeBase.z);
    w(m_IntroCamera);
    return w.Size() + ToyMoody::SaveData(w.Next());
}

uint32_t ToyCamera::LoadData(const uint8_t* pSource)
{
    ToySnapReader r(pSource);
    r(m_ShakeCounter);
    r(m_LastOffset.x);
    r(m_LastOffset.y);
    r(m_LastOffset.z);
    r(m_ShakeBase.x);
    r(m_ShakeBase.y);
    r(m_ShakeBase.z);
    r(m_IntroCamera);
    return r.Size() + ToyMoody::LoadData(r.Next());
}

void ToyCamera::Hide(bool bRelease)
{
    ToyMoody::Hide(bRelease);
    m_ShakeCounter = 0;
    // The title offset is relative, so zero is its rest position.
    if (m_IntroCamera && HasTitle() && g_Links.pfnSetTitleOffset)
    {
        const float afZero[3] = {0.0f, 0.0f, 0.0f};
        g_Links.pfnSetTitleOffset(afZero);
    }
}

HRESULT ToyCamera::CustomCommand(const char* pszCommand, const char* pszParam)
{
    if (!pszCommand || std::strcmp(pszCommand, "ShakeCamera") != 0)
        return E_FAIL;
    if (!QOR_CHECK(pszParam != nullptr, "Must have a param"))
        return E_FAIL;
    const long nStrength = std::strtol(pszParam, nullptr, 10);
    // Negative or non-numeric text becomes 0, which StartShake ignores; the command still returns
    // S_OK.
    StartShake(nStrength > 0 ? static_cast<uint32_t>(nStrength) : 0u);
    return S_OK;
}

void ToyCamera::ReadCameraData(const ToyCameraData& data)
{
    m_IntroCamera = data.IntroCamera ? 1 : 0;
    ReadMoodData(data);
}

void ToyCamera::StartShake(uint32_t uStrength)
{
    // A second shake during a running one is dropped, since its base would be read from an already
    // jittered position.
    if (m_ShakeCounter != 0 || uStrength == 0)
        return;
    if (m_IntroCamera ? !HasTitle() : HasOverride())
        return;
    m_ShakeBase = {0.0f, 0.0f, 0.0f};
    if (!m_IntroCamera)
    {
        float afPosition[3] = {0.0f, 0.0f, 0.0f};
        if (!g_Links.pfnGetPosition || !g_Links.pfnGetPosition(afPosition))
            return;
        m_ShakeBase = {afPosition[0], afPosition[1], afPosition[2]};
    }
    // Set before ShakeStep, which takes its amplitude from the counter. Strength 4 jitters by up
    // to 2 here, then by 2, 1.5 and 1 in the next three updates, and the fourth restores the base.
    m_ShakeCounter = uStrength;
    ShakeStep();
}

void ToyCamera::Place(const XVector3f& position)
{
    const float afPosition[3] = {position.x, position.y, position.z};
    if (m_IntroCamera)
    {
        if (g_Links.pfnSetTitleOffset)
            g_Links.pfnSetTitleOffset(afPosition);
    }
    else if (g_Links.pfnMoveTo)
        g_Links.pfnMoveTo(afPosition, kBlend);
}

void ToyCamera::ShakeStep()
{
    const float a = static_cast<float>(m_ShakeCounter) * 0.5f;
    const float r1 = QorLogicRandFloat();
    const float r2 = QorLogicRandFloat();
    // Maps a random 0 to base - a and 0.5 to the base itself; z is never jittered.
    m_LastOffset = {m_ShakeBase.x - a + r1 * 2.0f * a, m_ShakeBase.y - a + r2 * 2.0f * a, m_ShakeBase.z};
    Place(m_LastOffset);
}

void ToyCamera::UpdateShake()
{
    if (!m_IntroCamera)
    {
        // Another owner moved the camera: the shake ends where it is.
        float afTarget[3] = {0.0f, 0.0f, 0.0f};
        // The comparison is exact: the target must still be the very position ShakeStep last
        // placed.
        if (g_Links.pfnGetTarget && g_Links.pfnGetTarget(afTarget) &&
            (afTarget[0] != m_LastOffset.x || afTarget[1] != m_LastOffset.y || afTarget[2] != m_LastOffset.z))
        {
            m_ShakeCounter = 0;
            return;
        }
        // With the target unchanged, an override only pauses the shake, as the counter is not
        // lowered.
        if (HasOverride())
            return;
    }
    // The last step returns to the exact base instead of jittering, so no offset is left behind.
    if (m_ShakeCounter == 1)
        Place(m_ShakeBase);
    else
        ShakeStep();
    --m_ShakeCounter;
}

// --- The light -------------------------------------------------------------------

void ToyLight::Hide(bool bRelease)
{
    // Show does nothing for a light, so this guard normally keeps the base class's Hide from
    // running.
    if (IsToyActive())
        ToyMoody::Hide(bRelease);
}

HRESULT ToyLight::CustomCommand(const char* pszCommand, const char* pszParam)
{
    if (pszCommand && std::strcmp(pszCommand, "UpdateLook") == 0)
    {
        SetPosition(m_BasePosition.x, m_BasePosition.y, m_BasePosition.z);
        return S_OK;
    }
    return E_FAIL;
}
