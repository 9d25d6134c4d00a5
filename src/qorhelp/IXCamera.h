// The camera interface: a viewpoint and a frustum turned into the view and
// projection matrices scenes are culled and drawn with, and the mapping of
// points between world space and the screen. The scene graph implements it
// (XCamera); the application creates it by class id through the central
// registry.
//
// Matrices are for row vectors: a point p maps to p·M, translation in the
// fourth row.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"
#include "xbase/XInterfaceIds.h"
#include "xmath/XMatrix.h"
#include "xmath/XVector3.h"

inline constexpr GUID CLSID_XCamera = {0xFFE4C5F7, 0x607D, 0x4DAC, {0x9B, 0xCC, 0x95, 0x38, 0xB4, 0x09, 0xCF, 0xB7}};

class XSceneCamera;

// The frustum, read and written whole. For a perspective frustum left,
// right, bottom and top are slopes at unit distance (tangents of the half
// angles), not extents at the near plane.
struct XCameraFrustum
{
    float fLeft, fRight, fBottom, fTop;
    float fNear, fFar;
    uint8_t bOrthographic;
};

// What gives a camera the world matrix of a scene camera node (the scene
// object keeps the transform chains of its cameras).
class IXCameraTransformSource : public IXUnknown
{
public:
    // Points *ppMatrix at the world matrix of the scene camera (nIndex as
    // the caller passed it), or sets it null when there is none.
    virtual HRESULT GetCameraTransform(XSceneCamera* pCamera, uint32_t nIndex, const XMatrix43f** ppMatrix) = 0;
};
inline constexpr GUID IID_IXCameraTransformSource = {0x94F2F7DB, 0x0465, 0x4DE8, {0x91, 0x9A, 0xF2, 0xDE, 0xE5, 0xDC, 0xFF, 0x7F}};
QOR_DECLARE_IID(IXCameraTransformSource, IID_IXCameraTransformSource);

class IXCamera : public IXUnknown
{
public:
    // Stands for nothing: returns 0.
    virtual HRESULT Reserved() = 0;
    // Rebuilt from position, target and up first when they changed.
    virtual const XMatrix4f& GetViewMatrix() = 0;
    // The inverse of the view matrix, rebuilt when out of date.
    virtual const XMatrix4f& GetCameraMatrix() = 0;
    // Replaces the view matrix (position, target and up are not updated).
    virtual HRESULT SetViewMatrix(const XMatrix4f& view) = 0;
    virtual const XMatrix4f& GetProjectionMatrix() = 0;
    // The affine inverse of the projection's 4x3 part, rebuilt when out of
    // date.
    virtual const XMatrix43f& GetInverseProjection() = 0;
    virtual const XCameraFrustum& GetFrustum() = 0;
    // Copies the frustum and rebuilds the projection.
    virtual HRESULT SetFrustum(const XCameraFrustum& frustum) = 0;
    virtual HRESULT SetPosition(float x, float y, float z) = 0;
    virtual HRESULT SetTarget(float x, float y, float z) = 0;
    virtual HRESULT SetUp(float x, float y, float z) = 0;
    virtual const XVector3f& GetPosition() = 0;
    virtual const XVector3f& GetTarget() = 0;
    virtual const XVector3f& GetUp() = 0;
    // Frustum from the node's lens, view from its world matrix as the source
    // gives it.
    virtual HRESULT SetFromSceneCamera(XSceneCamera* pCamera, uint32_t nIndex, IXCameraTransformSource* pSource) = 0;
    // Screen point with depth to world point, and back.
    virtual HRESULT Unproject(const XVector3f& in, XVector3f& out) = 0;
    virtual HRESULT Project(const XVector3f& in, XVector3f& out) = 0;
};
QOR_DECLARE_IID(IXCamera, IID_IXCamera);
