// The scene camera: eye point, target and up vector give the view matrix
// (world to view, row vectors), recomputed when one of them changed; the
// frustum is kept for projection.
#pragma once

#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObject.h"

#include "xs/XSUnit.h"

class XCamera : public QorObject<IXCamera, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XCamera)
    QOR_BEGIN_INTERFACE_MAP(XCamera)
        QOR_INTERFACE_ENTRY(IXCamera)
    QOR_END_INTERFACE_MAP()

public:
    void SetPosition(float x, float y, float z) override;
    void SetTarget(float x, float y, float z) override;
    void SetUpVector(float x, float y, float z) override;
    void SetFrustum(float fLeft, float fRight, float fBottom, float fTop, float fNear, float fFar) override;
    void GetViewMatrix(float afMatrix[16]) override;
    const float* GetFrustum() const { return m_afFrustum; }

private:
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_afTarget[3] = {0.0f, 0.0f, -1.0f};
    float m_afUp[3] = {0.0f, 1.0f, 0.0f};
    float m_afFrustum[6] = {-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f};
    float m_afView[16] = {};
    bool m_bDirty = true;
};
