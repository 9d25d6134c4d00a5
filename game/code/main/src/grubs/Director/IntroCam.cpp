/*
 * Plays the fly-over clip and drives the camera from two locators on its mesh. Initialise creates
 * the mesh, Start plays the clip and raises the playing flag, and GraphicalUpdate copies the
 * locators each frame until the clip ends. Start needs the mesh, so it has to follow Initialise.
 */
#include "grubs/Director/IntroCam.h"

#include "grubs/Camera/CameraWorld.h"
#include "grubs/Director/DirectorIds.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"
#include "xmath/XMatrix.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"

QOR_IMPLEMENT_TASK_CLASS(IntroCam, LocalCamera, XEntityClass, &CLSID_IntroCam, &g_GameUnit)

IntroCam::IntroCam() = default;

IntroCam::~IntroCam() = default;

void IntroCam::Initialise()
{
    LocalCamera::Initialise();
    QorPtr<XMeshInstance> pMesh;
    const HRESULT hr = GrmCreateInstance<XMeshInstance>("Camera", pMesh, kCameraMeshLayers, false);
    QOR_CHECK(XSUCCEEDED(hr) && pMesh, "Failed to create camera intro mesh");
    m_pMesh = pMesh;
    m_nPlay = -1;
    if (m_pMesh)
        m_pMesh->SetPosition(XVector3f{GetCameraWorldHooks().GetLandscapeWidth() * 0.5f, 0.0f, 0.0f}, true);
}

void IntroCam::Start()
{
    uint32_t uClip = 0;
    if (!m_pMesh || XFAILED(m_pMesh->FindAnim("In", &uClip)))
        return;
    // The handle goes through a local, so a failed PlayAnim leaves m_nPlay and the flags as they
    // were.
    int32_t nHandle = -1;
    if (XFAILED(m_pMesh->PlayAnim(uClip, false, 1.0f, 0.0f, 0.0f, &nHandle)))
        return;
    m_nPlay = nHandle;
    SetFlag(kIntroFlag_Playing, true);
}

int32_t IntroCam::GraphicalUpdate(uint32_t)
{
    if (!m_pMesh || !GetFlag(kIntroFlag_Playing))
        return 0;
    XMatrix43f m;
    if (XSUCCEEDED(m_pMesh->GetLocatorTransform("Cam", &m)))
        WritePosition(m.m41, m.m42, m.m43);
    if (XSUCCEEDED(m_pMesh->GetLocatorTransform("Aim", &m)))
        WriteLookAt(m.m41, m.m42, m.m43);
    // The locators are read before this test, so the clip's last pose still reaches the camera.
    if (m_pMesh->IsAnimFinished(m_nPlay))
    {
        SetFlag(kIntroFlag_Playing, false);
        SetFlag(kIntroFlag_Finished, true);
    }
    return 0;
}
