// Cameras: the run-time camera XCamera (never archived, created through the
// central registry), the scene node XSceneCamera that carries a lens as
// authored, and the matrix entries that carry one matrix each into a
// display list.
#pragma once

#include "qorhelp/IXCamera.h"
#include "xbase/QorObject.h"
#include "xs/XS_Core.h"

// A lens as authored: focal length in millimetres, aperture (width,
// height) in inches, clip distances.
#define XS_XSCENECAMERA(CLASS, FIELD)                                                                       \
    CLASS(XSceneCamera, XNode, "{1EB62FEE-6ADD-4105-81FC-65F0E70542BB}", 0)                                 \
    FIELD(Float32, m_fFocalLength, "FocalLength", Single, 0.0f)                                             \
    FIELD(Float32, m_fNearClip, "NearClip", Single, 0.0f)                                                   \
    FIELD(Float32, m_fFarClip, "FarClip", Single, 0.0f)                                                     \
    FIELD(Vector2f, m_Aperture, "Aperture", Single, {})

XS_PLAIN_CLASS(XSceneCamera, XNode, XS_XSCENECAMERA)

// One matrix for the draw action: a world matrix here, the view and the
// projection in the subclasses. Archives of version 0 stored a frustum
// mask, which is read and dropped.
#define XS_XMATRIXENTRY(CLASS, FIELD)                                                                       \
    CLASS(XMatrixEntry, XContainer, "{CDE7DFF9-2195-4355-AD0D-01CD046938B9}", 1)                            \
    FIELD(Uint16, m_uFrustumIntersectionMask, "FrustumIntersectionMask", Single, 0, .Obsolete(1))           \
    FIELD(Matrix4f, m_Matrix, "Matrix", Single, c_IdentityMatrix4f)

XS_PLAIN_CLASS(XMatrixEntry, XContainer, XS_XMATRIXENTRY)

#define XS_XPROJECTIONMATRIXENTRY(CLASS, FIELD)                                                             \
    CLASS(XProjectionMatrixEntry, XMatrixEntry, "{6FB60C8C-6D1D-4E7F-92C2-B5ECA14E48E9}", 0)

XS_PLAIN_CLASS(XProjectionMatrixEntry, XMatrixEntry, XS_XPROJECTIONMATRIXENTRY)

#define XS_XVIEWMATRIXENTRY(CLASS, FIELD) CLASS(XViewMatrixEntry, XMatrixEntry, "{6734C849-75B9-4057-A32A-47E7DB1BBE23}", 0)

XS_PLAIN_CLASS(XViewMatrixEntry, XMatrixEntry, XS_XVIEWMATRIXENTRY)

// The camera. Three out-of-date flags drive lazy rebuilds: the view (set by
// the position, target and up setters), the camera matrix (set by those and
// by setting a view matrix or a scene camera) and the inverse projection
// (set by every projection rebuild).
class XCamera : public QorObject<IXCamera, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XCamera)
    QOR_BEGIN_INTERFACE_MAP(XCamera)
        QOR_INTERFACE_ENTRY(IXCamera)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Reserved() override { return 0; }
    const XMatrix4f& GetViewMatrix() override;
    const XMatrix4f& GetCameraMatrix() override;
    HRESULT SetViewMatrix(const XMatrix4f& view) override;
    const XMatrix4f& GetProjectionMatrix() override { return m_Projection; }
    const XMatrix43f& GetInverseProjection() override;
    const XCameraFrustum& GetFrustum() override { return m_Frustum; }
    HRESULT SetFrustum(const XCameraFrustum& frustum) override;
    HRESULT SetPosition(float x, float y, float z) override;
    HRESULT SetTarget(float x, float y, float z) override;
    HRESULT SetUp(float x, float y, float z) override;
    const XVector3f& GetPosition() override { return m_Position; }
    const XVector3f& GetTarget() override { return m_Target; }
    const XVector3f& GetUp() override { return m_Up; }
    HRESULT SetFromSceneCamera(XSceneCamera* pCamera, uint32_t nIndex, IXCameraTransformSource* pSource) override;
    HRESULT Unproject(const XVector3f& in, XVector3f& out) override;
    HRESULT Project(const XVector3f& in, XVector3f& out) override;

private:
    void RebuildProjection();
    void RebuildView();

    XMatrix4f m_View = c_IdentityMatrix4f;
    XMatrix4f m_Camera = c_IdentityMatrix4f;
    XMatrix4f m_Projection = c_IdentityMatrix4f;
    XMatrix43f m_InverseProjection = c_IdentityMatrix43f;
    XCameraFrustum m_Frustum = {-1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 300.0f, 0};
    XVector3f m_Position = {0.0f, 0.0f, 0.0f};
    XVector3f m_Target = {0.0f, 0.0f, -1.0f};
    XVector3f m_Up = {0.0f, 1.0f, 0.0f};
    bool m_bViewOutOfDate = true;
    bool m_bCameraOutOfDate = true;
    bool m_bInverseProjectionOutOfDate = true;
};
