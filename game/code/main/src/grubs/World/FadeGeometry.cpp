/*
 * Draws the fade as a full-screen quad whose colour is one uniform shared by all FadeGeometry
 * objects. Create asks the resource manager for a "Fade" instance, OnCreateFadeGeometry fills its
 * root group and leaves the new uniform in g_pFadeColour, and SetColour writes there from then on.
 * The instance belongs to the object, while the uniform is kept until ReleaseUniform or the next
 * build.
 */
#include "grubs/World/FadeGeometry.h"

#include "grubs/Landscape3D/SceneParts.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XCustomResource.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace
{
XUniformVector4f* g_pFadeColour = nullptr;

using SceneParts::Drop;
using SceneParts::NewProgram;
using SceneParts::AddState;

} // namespace

FadeGeometry::~FadeGeometry()
{
    Release();
}

XUniformVector4f* FadeGeometry::GetUniform()
{
    return g_pFadeColour;
}

void FadeGeometry::ReleaseUniform()
{
    Drop(g_pFadeColour);
}

bool FadeGeometry::Create(const char* pszLayer)
{
    // The old instance goes first, so a failed Create leaves none and SetVisible then does
    // nothing.
    Release();
    IXGraphicalResourceManager* pManager = GrmGetManager();
    if (!pManager)
        return false;
    IXResourceInstance* pInstance = nullptr;
    if (XFAILED(pManager->CreateInstance("Fade", &pInstance, pszLayer, false)) || !pInstance)
    {
        // A failing call may still have handed out an instance, which has to be given back.
        if (pInstance)
            pInstance->Release();
        return false;
    }
    m_pInstance = pInstance;
    return true;
}

void FadeGeometry::Release()
{
    Drop(m_pInstance);
}

void FadeGeometry::SetVisible(bool bVisible)
{
    if (m_pInstance)
        m_pInstance->SetVisible(bVisible);
}

void FadeGeometry::SetColour(const float afRgba[4])
{
    // Before the first build there is no uniform and the colour is dropped; the build then starts
    // from the fade manager's current colour.
    if (g_pFadeColour)
        g_pFadeColour->SetValue(afRgba);
}

HRESULT FadeGeometry::OnCreateFadeGeometry(XCustomInstance* pInstance)
{
    XGroup* pRoot = pInstance ? pInstance->GetRootNode() : nullptr;
    if (!pRoot)
        return E_FAIL;
    // Each object is held by a local reference until the Drop calls at the end, which run on
    // success and on failure alike.
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    XPsShape* pShape = QorCreateHeld<XPsShape>();
    XFullScreenQuad* pQuad = QorCreateHeld<XFullScreenQuad>();
    XUniformVector4f* pColour = QorCreateHeld<XUniformVector4f>();
    XUniformInstance* pBinding = QorCreateHeld<XUniformInstance>();
    HRESULT hr = E_FAIL;
    if (pPrototype && pShader && pShape && pQuad && pColour && pBinding)
    {
        for (XPsProgReference* pRef : {NewProgram("Root.SmokeFluid.TransformSmoke.Vert", kPsProgType_Vert),
                                       NewProgram("Root.Fade.Frag", kPsProgType_Frag)})
            if (pRef)
            {
                // A program that could not be made is skipped and does not fail the build.
                QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pRef);
                pRef->Release();
            }
        pShader->SetPrototype(pPrototype);
        // Drawn over everything already on screen, blended by its alpha.
        AddState<XCullFace>(pShader, [](XCullFace* p) { p->m_eCullMode = kCullModeOff; });
        // The test stays enabled but passes every pixel, because in OpenGL a disabled depth test
        // also stops depth writes.
        AddState<XDepthTest>(pShader, [](XDepthTest* p) {
            p->m_bEnable = true;
            p->m_eCompareFunction = kCompareFunctionAlways;
        });
        AddState<XZBufferWriteEnable>(pShader, [](XZBufferWriteEnable* p) { p->m_bEnable = true; });
        AddState<XAlphaTest>(pShader, [](XAlphaTest* p) { p->m_bEnable = false; });
        // The result is colour times alpha plus screen times (1 - alpha): black at alpha 0.25
        // leaves three quarters of the scene's brightness.
        AddState<XBlendModeGL>(pShader, [](XBlendModeGL* p) {
            p->m_eSourceFactor = kBlendFactorSrcAlpha;
            p->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
        });
        pShape->m_strName = "FadeShape";
        pShape->m_pGeometry.Set(pQuad);
        pShape->m_pShader.Set(pShader);

        pColour->m_strName = "FadeColour";
        const FadeMan* pFade = FadeMan::GetInstance();
        static const float c_afClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        pColour->SetValue(pFade ? pFade->GetCurrentColour() : c_afClear);
        pBinding->SetContents(pColour);
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pBinding);
        // The local reference passes to g_pFadeColour; setting pColour to null keeps the Drop
        // below from giving it up.
        Drop(g_pFadeColour);
        g_pFadeColour = pColour;
        pColour = nullptr;
        pRoot->AddChild(pShape);
        hr = S_OK;
    }
    Drop(pPrototype);
    Drop(pShader);
    Drop(pShape);
    Drop(pQuad);
    Drop(pColour);
    Drop(pBinding);
    return hr;
}
