// The light methods of the OpenGL draw action. Each light switched on takes
// the next fixed-function GL light and a record of what a programmable
// shader needs of it (colours, eye-space position and directions,
// attenuation, spot cone), which a light-data uniform copies into the
// shader's light structure.
//
// The scene's lights take indices from 0 for the whole frame; a light scope
// allocates above them and, when it ends, switches off what lies above its
// own lights. Lights are only switched on while the scene's lights or a
// light scope are drawn; a scoped light met elsewhere only remembers where
// it is, so a later scope can use it.
#include <GL/gl.h>

#include <cmath>
#include <string>

#include "platform/gl/XGlFunctions.h"
#include "platform/shader/IXShaderRuntime.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Lights.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglDrawAction.h"

namespace
{
XOglDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XOglDrawAction*>(pAction);
}

bool LightsAllowed(const XOglDrawAction* pThis)
{
    return (pThis->m_uOglFlags & XOglDrawAction::kFlagLightsAllowed) != 0;
}

bool InLightScope(const XOglDrawAction* pThis)
{
    return (pThis->m_uOglFlags & XOglDrawAction::kFlagInLightScope) != 0;
}

// Steps every light kind but the plain spot light starts with: true when
// the light is to be switched on. A scoped light outside a scope keeps the
// world-view matrix for the scope that will use it.
bool ShouldSwitchOn(XOglDrawAction* pThis, XLight* pLight)
{
    if (!LightsAllowed(pThis))
        return false;
    if (pLight->m_bScoped && !InLightScope(pThis))
    {
        pLight->m_CapturedTransform = pThis->GetModelViewMatrix();
        return false;
    }
    return true;
}

GLenum GlLight(int32_t nIndex)
{
    return static_cast<GLenum>(GL_LIGHT0 + nIndex);
}

// Colours into GL and the record (alpha 1).
void SetColours(XLight* pLight, GLenum uLight, XOglDrawAction::LightRecord& r)
{
    const float afAmbient[4] = {pLight->m_AmbientColor.r, pLight->m_AmbientColor.g, pLight->m_AmbientColor.b, 1.0f};
    g_Gl.Lightfv(uLight, GL_AMBIENT, afAmbient);
    r.afDiffuse[0] = pLight->m_DiffuseColor.r;
    r.afDiffuse[1] = pLight->m_DiffuseColor.g;
    r.afDiffuse[2] = pLight->m_DiffuseColor.b;
    r.afDiffuse[3] = 1.0f;
    g_Gl.Lightfv(uLight, GL_DIFFUSE, r.afDiffuse);
    r.afSpecular[0] = pLight->m_SpecularColor.r;
    r.afSpecular[1] = pLight->m_SpecularColor.g;
    r.afSpecular[2] = pLight->m_SpecularColor.b;
    r.afSpecular[3] = 1.0f;
    g_Gl.Lightfv(uLight, GL_SPECULAR, r.afSpecular);
}

// Flushes the matrices, takes an index and sets the colours; no light
// casts a shadow here. Null when all eight lights are on (reported by the
// allocation).
XOglDrawAction::LightRecord* StartLight(XOglDrawAction* pThis, XLight* pLight, GLenum& uLight)
{
    pThis->FlushMatrices();
    const int32_t nIndex = pThis->AllocateLightIndex();
    if (nIndex < 0)
        return nullptr;
    uLight = GlLight(nIndex);
    XOglDrawAction::LightRecord& r = *pThis->m_LightRecords[static_cast<size_t>(nIndex)];
    SetColours(pLight, uLight, r);
    r.fShadow = 0.0f;
    return &r;
}

// StartLight for the kinds that check ShouldSwitchOn first. Null when the
// light stays off.
XOglDrawAction::LightRecord* SwitchOnLight(XOglDrawAction* pThis, XLight* pLight, GLenum& uLight)
{
    return ShouldSwitchOn(pThis, pLight) ? StartLight(pThis, pLight, uLight) : nullptr;
}

// A light at the local origin: GL transforms the position by the loaded
// model-view matrix; the record takes its translation row.
void SetPointPosition(XOglDrawAction* pThis, XPointLight* pLight, GLenum uLight, XOglDrawAction::LightRecord& r)
{
    const XMatrix4f& m = pThis->GetModelViewMatrix();
    g_Gl.LoadMatrixf(&m.m11);
    static const float c_afOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    g_Gl.Lightfv(uLight, GL_POSITION, c_afOrigin);
    r.afPosition[0] = m.m41;
    r.afPosition[1] = m.m42;
    r.afPosition[2] = m.m43;
    r.afPosition[3] = 1.0f;
    g_Gl.Lightf(uLight, GL_CONSTANT_ATTENUATION, pLight->m_fConstantAttenuation);
    g_Gl.Lightf(uLight, GL_LINEAR_ATTENUATION, pLight->m_fLinearAttenuation);
    g_Gl.Lightf(uLight, GL_QUADRATIC_ATTENUATION, pLight->m_fQuadraticAttenuation);
    r.fConstantAttenuation = pLight->m_fConstantAttenuation;
    r.fLinearAttenuation = pLight->m_fLinearAttenuation;
    r.fQuadraticAttenuation = pLight->m_fQuadraticAttenuation;
}

HRESULT DirectionalLightMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    GLenum uLight = 0;
    XOglDrawAction::LightRecord* pRecord = SwitchOnLight(pThis, static_cast<XLight*>(pCtr), uLight);
    if (!pRecord)
        return S_OK;
    // The light shines along its local +Z axis, whose eye-space image is
    // the third row of the world-view matrix.
    const XMatrix4f& m = pThis->GetModelViewMatrix();
    g_Gl.LoadMatrixf(&m.m11);
    static const float c_afAlongZ[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    g_Gl.Lightfv(uLight, GL_POSITION, c_afAlongZ);
    const float d[3] = {m.m31, m.m32, m.m33};
    pRecord->afPosition[0] = d[0];
    pRecord->afPosition[1] = d[1];
    pRecord->afPosition[2] = d[2];
    pRecord->afPosition[3] = 0.0f;
    // Half-way between the light and a viewer looking down -Z. A light
    // shining straight at the viewer has no half-way direction: zero
    // rather than a division by zero.
    const float h[3] = {d[0], d[1], d[2] + 1.0f};
    const float fLength = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    for (int i = 0; i < 3; ++i)
        pRecord->afHalfDirection[i] = fLength > 0.0f ? h[i] / fLength : 0.0f;
    g_Gl.Enable(uLight);
    return S_OK;
}

HRESULT PointLightMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XPointLight* pLight = static_cast<XPointLight*>(pCtr);
    GLenum uLight = 0;
    XOglDrawAction::LightRecord* pRecord = SwitchOnLight(pThis, pLight, uLight);
    if (!pRecord)
        return S_OK;
    SetPointPosition(pThis, pLight, uLight, *pRecord);
    pRecord->fSpotCosCutoff = -1.0f; // no cone
    g_Gl.Enable(uLight);
    return S_OK;
}

// A point light shining down its local -Z axis. Null when no light is left.
XOglDrawAction::LightRecord* SetUpSpot(XOglDrawAction* pThis, XSpotLight* pLight, GLenum& uLight)
{
    XOglDrawAction::LightRecord* pRecord = StartLight(pThis, pLight, uLight);
    if (!pRecord)
        return nullptr;
    SetPointPosition(pThis, pLight, uLight, *pRecord);
    static const float c_afDown[3] = {0.0f, 0.0f, -1.0f};
    g_Gl.Lightfv(uLight, GL_SPOT_DIRECTION, c_afDown);
    const XMatrix4f& m = pThis->GetModelViewMatrix();
    pRecord->afSpotDirection[0] = -m.m31;
    pRecord->afSpotDirection[1] = -m.m32;
    pRecord->afSpotDirection[2] = -m.m33;
    g_Gl.Enable(uLight);
    return pRecord;
}

HRESULT SpotLightMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    GLenum uLight = 0;
    if (LightsAllowed(pThis))
        SetUpSpot(pThis, static_cast<XSpotLight*>(pCtr), uLight);
    return S_OK;
}

HRESULT OglSpotLightMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XOglSpotLight* pLight = static_cast<XOglSpotLight*>(pCtr);
    if (!ShouldSwitchOn(pThis, pLight))
        return S_OK;
    GLenum uLight = 0;
    XOglDrawAction::LightRecord* pRecord = SetUpSpot(pThis, pLight, uLight);
    if (!pRecord)
        return S_OK;
    g_Gl.Lightf(uLight, GL_SPOT_EXPONENT, pLight->m_fExponent);
    g_Gl.Lightf(uLight, GL_SPOT_CUTOFF, pLight->m_fCutoff);
    pRecord->fSpotExponent = pLight->m_fExponent;
    pRecord->fSpotCosCutoff = std::cos(pLight->m_fCutoff / 57.295776f);
    return S_OK;
}

HRESULT LightScopeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XLightScope* pScope = static_cast<XLightScope*>(pCtr);
    constexpr uint8_t uBits = XOglDrawAction::kFlagLightsAllowed | XOglDrawAction::kFlagInLightScope;
    pThis->m_uLightsInUse = pThis->m_uLightBase;
    pThis->m_uOglFlags |= uBits;
    for (uint32_t i = 0; i < pScope->m_Lights.GetCount(); ++i)
        if (XContainer* pLight = static_cast<XContainer*>(pScope->m_Lights.Elements<IXSerializable*>()[i]))
            QorApplyAction(pAction, pLight);
    pThis->m_uOglFlags &= static_cast<uint8_t>(~uBits);
    pThis->EndOfLights();
    return S_OK;
}

// The handle of the first referenced parameter of that name among the
// current shader instance's programs, 0 when none has it.
uint32_t FindLightParameter(XPsShaderPrototype* pPrototype, const std::string& strName)
{
    if (!pPrototype)
        return 0;
    IXShaderRuntime& runtime = XShaderRuntime();
    XPsProg* apProgs[] = {pPrototype->GetVertProg(), pPrototype->GetSkinnedVertProg(), pPrototype->GetFragProg()};
    for (XPsProg* pProg : apProgs)
    {
        if (!pProg || !pProg->m_uApiHandle)
            continue;
        const uint32_t uParameter = runtime.GetNamedParameter(pProg->m_uApiHandle, strName.c_str());
        if (uParameter && runtime.IsParameterReferenced(uParameter))
            return uParameter;
    }
    return 0;
}

HRESULT UniformLightDataMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XUniformLightData* pUniform = static_cast<XUniformLightData*>(pCtr);
    if (pThis->m_LightRecords.empty())
        return S_OK;
    if (pUniform->GetHandleCount() == 0)
    {
        uint32_t* pHandles = QorMFGetWritableData<uint32_t>(pUniform, &XUniformLightData::m_LightDataHandles,
                                                            nullptr, kLDH_Count);
        if (!pHandles)
            return S_OK;
        XPsShaderInstance* pInstance = QorDynamicCast<XPsShaderInstance>(pThis->m_pSlShaderInstance);
        XPsShaderPrototype* pPrototype = pInstance ? pInstance->GetPrototype() : nullptr;
        const std::string strBase = static_cast<const char*>(pUniform->m_strName);
        for (uint32_t i = 0; i < kLDH_Count; ++i)
            pHandles[i] = FindLightParameter(pPrototype, strBase + XUniformLightData::c_apszLightDataSuffix[i]);
    }
    const XOglDrawAction::LightRecord* r = pThis->GetLightRecord(pUniform->m_uLightIndex);
    if (!pUniform->GetHandle(kLDH_Diffuse) || !r)
        return S_OK;
    IXShaderRuntime& runtime = XShaderRuntime();
    runtime.SetParameter4fv(pUniform->GetHandle(kLDH_Diffuse), r->afDiffuse);
    runtime.SetParameter4fv(pUniform->GetHandle(kLDH_Specular), r->afSpecular);
    runtime.SetParameter4fv(pUniform->GetHandle(kLDH_Position), r->afPosition);
    runtime.SetParameter3fv(pUniform->GetHandle(kLDH_SpotDirection), r->afSpotDirection);
    runtime.SetParameter3fv(pUniform->GetHandle(kLDH_HalfDirection), r->afHalfDirection);
    runtime.SetParameter1f(pUniform->GetHandle(kLDH_ConstantExp), r->fConstantAttenuation);
    runtime.SetParameter1f(pUniform->GetHandle(kLDH_LinearExp), r->fLinearAttenuation);
    runtime.SetParameter1f(pUniform->GetHandle(kLDH_QuadraticExp), r->fQuadraticAttenuation);
    runtime.SetParameter1f(pUniform->GetHandle(kLDH_SpotExp), r->fSpotExponent);
    runtime.SetParameter1f(pUniform->GetHandle(kLDH_SpotCosCutoff), r->fSpotCosCutoff);
    if (const uint32_t uShadow = pUniform->GetHandle(kLDH_Shadow))
        runtime.SetParameter1f(uShadow, r->fShadow);
    return S_OK;
}

const XMethodBinding c_XOglLightMethods[] = {
    {&XLightScope::c_clsid, &LightScopeMethod, 1, 0},
    {&XDirectionalLight::c_clsid, &DirectionalLightMethod, 1, 0},
    {&XPointLight::c_clsid, &PointLightMethod, 1, 0},
    {&XSpotLight::c_clsid, &SpotLightMethod, 1, 0},
    {&XOglSpotLight::c_clsid, &OglSpotLightMethod, 1, 0},
    {&XUniformLightData::c_clsid, &UniformLightDataMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglLightMethods)

int32_t XOglDrawAction::AllocateLightIndex()
{
    const uint32_t uIndex = m_uLightsInUse;
    // GL has no light past the eighth; switching one on would touch some
    // other state or fail, and ending the lights would never switch it off.
    if (!QOR_CHECK(uIndex < kMaxLights, "More than eight lights at once: the light is not switched on"))
        return -1;
    if (uIndex >= m_LightRecords.size())
        m_LightRecords.push_back(std::make_unique<LightRecord>());
    m_uLightsInUse = static_cast<uint8_t>(uIndex + 1);
    return static_cast<int32_t>(uIndex);
}

void XOglDrawAction::EndOfLights()
{
    for (uint32_t i = m_uLightsInUse; i < kMaxLights; ++i)
    {
        g_Gl.Disable(static_cast<GLenum>(GL_LIGHT0 + i));
        if (i < m_LightRecords.size())
            for (float& f : m_LightRecords[i]->afDiffuse)
                f = 0.0f;
    }
}

void XOglDrawAction::BeginSceneLights()
{
    m_uLightsInUse = 0;
    m_uOglFlags |= kFlagLightsAllowed;
}

void XOglDrawAction::EndSceneLights()
{
    m_uOglFlags &= static_cast<uint8_t>(~kFlagLightsAllowed);
    m_uLightBase = m_uLightsInUse;
    EndOfLights();
}
