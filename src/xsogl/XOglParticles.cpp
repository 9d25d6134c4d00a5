// The particle methods of the OpenGL draw action. The simulation keeps each
// emitter's particles as arrays of four floats (position with the life in
// w, rotation, scale and, for geometry emitters, user data); every particle
// is one draw call of a unit quad or of a whole mesh, with its values handed
// to the vertex program as the current texture coordinates of four units.
// The vertex program places, turns and scales the quad or mesh, so the
// world matrix is the identity while particles are drawn.
#include <GL/gl.h>

#include <algorithm>
#include <initializer_list>

#include "particles/XPfxEmitter.h"
#include "particles/XPfxEmitterGeom.h"
#include "platform/gl/XGlFunctions.h"
#include "platform/shader/IXShaderRuntime.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Actions.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_SlShaders.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglProgrammable.h"

namespace
{
XOglDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XOglDrawAction*>(pAction);
}

XContainer* At(const QorMFMember& list, uint32_t i)
{
    return static_cast<XContainer*>(list.Elements<IXSerializable*>()[i]);
}

// The quad every billboard particle is drawn with, fed to the program's
// "INvert.quadPositions" and "INvert.TexCoord1".
const float c_afQuadPositions[16] = {-1, 1, 0, 1, 1, 1, 0, 1, 1, -1, 0, 1, -1, -1, 0, 1};
const float c_afQuadTexCoords[8] = {0, 1, 1, 1, 1, 0, 0, 0};
const char* const c_pszQuadPositions = "INvert.quadPositions";
const char* const c_pszQuadTexCoords = "INvert.TexCoord1";

// The camera in world space, from the inverse view matrix: its position,
// its up axis and its third axis.
struct Camera
{
    XVector3f position, up, third;
};

Camera CameraOf(XOglDrawAction* pThis)
{
    const XMatrix4f& m = pThis->GetInverseViewMatrix();
    return {{m.m41, m.m42, m.m43}, {m.m12, m.m22, m.m32}, {m.m13, m.m23, m.m33}};
}

template <class E>
void StoreCamera(E* pEmitter, const Camera& c)
{
    pEmitter->m_CameraPosition = c.position;
    pEmitter->m_CameraUp = c.up;
    pEmitter->m_CameraDirection = c.third;
}

XPsProg* VertexProgramOf(XContainer* pShader)
{
    auto* pInstance = QorDynamicCast<XPsShaderInstance>(pShader);
    XPsShaderPrototype* pPrototype = pInstance ? pInstance->GetPrototype() : nullptr;
    return pPrototype ? pPrototype->GetVertProg() : nullptr;
}

// A parameter of the program that it uses; 0 when it has none such.
uint32_t UsedParameter(uint32_t uProgram, const char* pszName)
{
    IXShaderRuntime& rt = XShaderRuntime();
    const uint32_t uParameter = uProgram ? rt.GetNamedParameter(uProgram, pszName) : 0;
    return uParameter && rt.IsParameterReferenced(uParameter) ? uParameter : 0;
}

void SetVector(uint32_t uParameter, const XVector3f& v)
{
    XShaderRuntime().SetParameter3f(uParameter, v.x, v.y, v.z);
}

// The static quad on the two varyings (0: the program does not read it).
void BindQuad(const uint32_t auHandles[2])
{
    IXShaderRuntime& rt = XShaderRuntime();
    const float* apData[2] = {c_afQuadPositions, c_afQuadTexCoords};
    const int32_t anSizes[2] = {4, 2};
    for (uint32_t i = 0; i < 2; ++i)
        if (auHandles[i])
        {
            rt.SetParameterPointer(auHandles[i], anSizes[i], GL_FLOAT, 0, apData[i]);
            rt.EnableClientState(auHandles[i]);
        }
}

void UnbindQuad(const uint32_t auHandles[2])
{
    for (uint32_t i = 0; i < 2; ++i)
        if (auHandles[i])
            XShaderRuntime().DisableClientState(auHandles[i]);
}

// The per-particle arrays one draw hands to the program, on consecutive
// texture units from uFirstUnit, and how many particles it draws: up to the
// last live one, and never past the end of any of the arrays.
struct Particles
{
    const float* apArrays[4] = {};
    uint32_t nArrays = 0;
    uint32_t uFirstUnit = 0;
    uint32_t nCount = 0;

    Particles(int32_t nLast, uint32_t uFirst, std::initializer_list<const QorMFMember*> arrays) : uFirstUnit(uFirst)
    {
        nCount = nLast < 0 ? 0u : static_cast<uint32_t>(nLast) + 1;
        for (const QorMFMember* pArray : arrays)
        {
            apArrays[nArrays++] = pArray->Elements<float>();
            nCount = std::min(nCount, pArray->GetCount());
        }
    }
    // Hands particle i to the program.
    void Set(uint32_t i) const
    {
        for (uint32_t k = 0; k < nArrays; ++k)
            g_Gl.MultiTexCoord4fvARB(GL_TEXTURE0 + uFirstUnit + k, apArrays[k] + 4 * i);
    }
    float Life(uint32_t i) const { return apArrays[0][4 * i + 3]; }
};

// A quad per particle through the emitter's four quad indices. With
// smoke-age filtering only particles no older than the smoke age are drawn.
void DrawQuads(const Particles& particles, const QorMFMember& indexs, bool bSmokeOnly, float fSmokeAge)
{
    if (!QOR_CHECK(indexs.GetCount() >= 4, "The emitter needs its four quad indices"))
        return;
    const uint16_t* pIndexs = indexs.Elements<uint16_t>();
    for (uint32_t i = 0; i < particles.nCount; ++i)
    {
        if (bSmokeOnly && !(particles.Life(i) <= fSmokeAge))
            continue;
        particles.Set(i);
        g_Gl.DrawElements(GL_QUADS, 4, GL_UNSIGNED_SHORT, pIndexs);
    }
}

// The mesh once per particle: its streams fed through the current shape's
// handles, its indices bound, then the shader's own reset.
void DrawMeshes(XOglDrawAction* pThis, XPsGeoSet* pGeo, const Particles& particles, XContainer* pShader)
{
    const uint32_t nHandles = XOglBindPsStreams(pThis, pGeo);
    const bool bIndexed = pGeo->m_pIndexSet.Get() != nullptr;
    if (bIndexed)
        QorApplyAction(pThis, pGeo->m_pIndexSet.Get());
    else
    {
        pThis->m_pIndices = nullptr;
        pThis->m_uIndexCount = 0;
    }
    const GLsizei nIndices = static_cast<GLsizei>(pThis->m_uIndexCount);
    for (uint32_t i = 0; i < particles.nCount; ++i)
    {
        particles.Set(i);
        if (pGeo->m_eType == kPsGeoType_IndexedTriangles && pThis->m_pIndices)
            g_Gl.DrawElements(GL_TRIANGLES, nIndices, pThis->m_IndexType, pThis->m_pIndices);
        else if (pGeo->m_eType == kPsGeoType_IndexedTriangleStrip && pThis->m_pIndices)
            g_Gl.DrawElements(GL_TRIANGLE_STRIP, nIndices, pThis->m_IndexType, pThis->m_pIndices);
        else if (pGeo->m_eType == kPsGeoType_Quads)
            g_Gl.DrawArrays(GL_QUADS, 0, bIndexed ? nIndices : static_cast<GLsizei>(4 * pGeo->m_uPrimitiveCount));
    }
    XOglUnbindPsStreams(pThis, nHandles);
    pThis->RunLastDrawCallback(pShader);
}

// Makes the mesh shape current with world = identity and draws its shader.
void BeginMeshShape(XOglDrawAction* pThis, XShape* pShape, XContainer* pShader)
{
    pThis->SetWorldMatrix(c_IdentityMatrix4f);
    pThis->FlushMatrices();
    // Only a programmable shape keeps the parameter handles the shader
    // methods cache per shape.
    pThis->SetPsShape(QorDynamicCast<XPsShape>(pShape));
    QorApplyAction(pThis, pShader);
}

// ---- point emitters ----

HRESULT DrawEmitterBillboards(XOglDrawAction* pThis, XPfxEmitter* pEmitter, const Camera& camera,
                              const Particles& particles)
{
    auto* pShape = QorDynamicCast<XShape>(pEmitter->m_pMeshShape.Get());
    XContainer* pShader = pShape ? pShape->m_pShader.Get() : nullptr;
    if (QorDynamicCast<XSlShaderInstance>(pShader))
        return S_FALSE;
    XPsProg* pVert = VertexProgramOf(pShader);
    if (!pVert)
        return E_FAIL;
    BeginMeshShape(pThis, pShape, pShader);
    const uint32_t uProgram = pVert->m_uApiHandle;
    IXShaderRuntime& rt = XShaderRuntime();
    const uint32_t uCameraPosition = uProgram ? rt.GetNamedParameter(uProgram, "cameraPosition") : 0;
    const uint32_t uCameraUp = uProgram ? rt.GetNamedParameter(uProgram, "cameraUp") : 0;
    if (uCameraPosition && uCameraUp)
    {
        SetVector(uCameraUp, camera.up);
        SetVector(uCameraPosition, camera.position);
    }
    const uint32_t auQuad[2] = {UsedParameter(uProgram, c_pszQuadPositions),
                                UsedParameter(uProgram, c_pszQuadTexCoords)};
    BindQuad(auQuad);
    DrawQuads(particles, pEmitter->m_Indexs, pEmitter->m_uRenderAsFlags == 3, pEmitter->m_fPromoteToSmokeAge);
    UnbindQuad(auQuad);
    return S_OK;
}

HRESULT DrawEmitterMeshes(XOglDrawAction* pThis, XPfxEmitter* pEmitter, const Particles& particles)
{
    auto* pShape = QorDynamicCast<XShape>(pEmitter->m_pMeshShape.Get());
    if (!QOR_CHECK(pShape != nullptr, "pPfxEmitter->GetMeshShape()"))
        return S_OK;
    auto* pShader = QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get());
    if (!pShader)
        return S_FALSE;
    auto* pGeo = QorDynamicCast<XPsGeoSet>(pShape->m_pGeometry.Get());
    if (!pGeo || !VertexProgramOf(pShader))
        return S_OK;
    BeginMeshShape(pThis, pShape, pShader);
    DrawMeshes(pThis, pGeo, particles, pShader);
    return S_OK;
}

HRESULT PfxEmitterMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pEmitter = static_cast<XPfxEmitter*>(pCtr);
    const uint32_t uKey = *pThis->GetDrawKey();
    if (pEmitter->m_uPassTag && uKey && pEmitter->m_uPassTag != uKey)
        return S_OK;
    if (!pEmitter->m_bEnabled || !pEmitter->m_bVisible || !pEmitter->m_bIsInitialized)
        return S_OK;
    // Finding the last live particle also points the emitter at its pool.
    const int32_t nLast = pEmitter->GetLastActiveParticle();
    if (nLast < 0 || !pEmitter->m_pPos)
        return S_OK;
    const Camera camera = CameraOf(pThis);
    StoreCamera(pEmitter, camera);
    const Particles particles(nLast, 1, {&pEmitter->m_Positions, &pEmitter->m_Rotations, &pEmitter->m_Scales});
    const HRESULT hr = pEmitter->m_bDrawAsMesh ? DrawEmitterMeshes(pThis, pEmitter, particles)
                                               : DrawEmitterBillboards(pThis, pEmitter, camera, particles);
    for (uint32_t i = 0; i < pEmitter->m_Children.GetCount(); ++i)
        if (XContainer* pChild = At(pEmitter->m_Children, i))
            QorApplyAction(pThis, pChild);
    return hr;
}

HRESULT PfxEffectMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pEffect = static_cast<XPfxEffect*>(pCtr);
    pThis->SetWorldMatrix(c_IdentityMatrix4f);
    pThis->FlushMatrices();
    for (uint32_t i = 0; i < pEffect->m_Emitters.GetCount(); ++i)
        if (XContainer* pEmitter = At(pEffect->m_Emitters, i))
            QorApplyAction(pThis, pEmitter);
    return S_OK;
}

// ---- geometry emitters (the geometry of a programmable shape) ----

HRESULT DrawGeomQuads(XOglDrawAction* pThis, XPfxEmitterGeom* pEmitter, const Camera& camera,
                      const Particles& particles)
{
    auto* pVert = VertexProgramOf(pThis->m_pSlShaderInstance);
    if (!pVert)
        return E_FAIL;
    const uint32_t uProgram = pVert->m_uApiHandle;
    uint32_t auQuad[2] = {};
    if (auto* pShape = QorDynamicCast<XPsShape>(pThis->m_pPsShape))
    {
        if (!pShape->m_bGeometryParameterHandlesValid)
        {
            if (uint32_t* p = QorMFGetWritableData<uint32_t>(pShape, &XPsShape::m_GeometryParameterHandles, nullptr, 2))
            {
                p[0] = UsedParameter(uProgram, c_pszQuadPositions);
                p[1] = UsedParameter(uProgram, c_pszQuadTexCoords);
            }
            pShape->m_bGeometryParameterHandlesValid = true;
        }
        for (uint32_t i = 0; i < 2; ++i)
            auQuad[i] = pShape->GetGeometryParameterHandle(i);
    }
    BindQuad(auQuad);

    if (pEmitter->m_uCameraPositionUniform == 0xFFFFFFFFu)
    {
        IXShaderRuntime& rt = XShaderRuntime();
        pEmitter->m_uCameraPositionUniform = uProgram ? rt.GetNamedParameter(uProgram, "cameraPos") : 0;
        pEmitter->m_uCameraUpUniform = uProgram ? rt.GetNamedParameter(uProgram, "cameraUp") : 0;
        pEmitter->m_uCameraLookAtUniform = uProgram ? rt.GetNamedParameter(uProgram, "cameraLookAt") : 0;
    }
    if (pEmitter->m_uCameraPositionUniform && pEmitter->m_uCameraUpUniform)
    {
        SetVector(pEmitter->m_uCameraUpUniform, camera.up);
        SetVector(pEmitter->m_uCameraPositionUniform, camera.position);
        SetVector(pEmitter->m_uCameraLookAtUniform, camera.third);
    }
    DrawQuads(particles, pEmitter->m_Indexs, false, 0.0f);
    UnbindQuad(auQuad);
    return S_OK;
}

HRESULT DrawGeomMeshes(XOglDrawAction* pThis, XPfxEmitterGeom* pEmitter, const Particles& particles)
{
    auto* pGeo = QorDynamicCast<XPsGeoSet>(pEmitter->m_pMeshGeoSet.Get());
    if (!QOR_CHECK(pGeo != nullptr, "pPfxEmitter->GetMeshGeoSet()") || !VertexProgramOf(pThis->m_pSlShaderInstance))
        return S_OK;
    DrawMeshes(pThis, pGeo, particles, pThis->m_pSlShaderInstance);
    return S_OK;
}

HRESULT PfxEmitterGeomMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pEmitter = static_cast<XPfxEmitterGeom*>(pCtr);
    if (!pEmitter->m_bEnabled || !pEmitter->m_bVisible || !pEmitter->m_bIsInitialized)
        return S_OK;
    const int32_t nLast = pEmitter->GetLastActiveParticle();
    if (nLast < 0 || !pEmitter->m_pPos)
        return S_OK;
    // Particles face every way; the culling switch is put back afterwards.
    const bool bCullingDisabled = pThis->GetCullingDisabled();
    pThis->SetCullingDisabled(true);
    const Camera camera = CameraOf(pThis);
    StoreCamera(pEmitter, camera);
    const Particles particles(
        nLast, 0, {&pEmitter->m_Positions, &pEmitter->m_Rotations, &pEmitter->m_Scales, &pEmitter->m_UserData});
    const HRESULT hr = pEmitter->m_bDrawAsMesh ? DrawGeomMeshes(pThis, pEmitter, particles)
                                               : DrawGeomQuads(pThis, pEmitter, camera, particles);
    pThis->SetCullingDisabled(bCullingDisabled);
    return hr;
}

const XMethodBinding c_XOglParticleMethods[] = {{&XPfxEffect::c_clsid, &PfxEffectMethod, 1, 0},
                                                {&XPfxEmitter::c_clsid, &PfxEmitterMethod, 1, 0},
                                                {&XPfxEmitterGeom::c_clsid, &PfxEmitterGeomMethod, 1, 0},
                                                {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglParticleMethods)
