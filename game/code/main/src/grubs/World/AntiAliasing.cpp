/*
 * Draws the finished picture once more through a smoothing shader on a full-screen quad, and
 * switches that detour on and off in the scene script. The creation callback finds the live object
 * through a static pointer and hangs one shared shape under the new instance's root. Building that
 * shape is also the test of whether the smoothing can be offered, so SetMode makes the instance
 * before it looks at the supported modes. Passes, layers and canvases are looked up by name at
 * each use, which lets Refresh repeat the whole setup on a new script.
 */
#include "grubs/World/AntiAliasing.h"

#include "grubs/Landscape3D/SceneParts.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XCustomResource.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"

AntiAliasing* AntiAliasing::c_pTheInstance = nullptr;
const char* const AntiAliasing::kLayer = "AAPass:AALayer";
const char* const AntiAliasing::kPass = "AAPass";
const char* const AntiAliasing::kSourcePass = "PostProcess";
const char* const AntiAliasing::kCanvas = "AACanvas";
const char* const AntiAliasing::kProgram = "Root.FXAA.Frag";

namespace
{
// The quad's vertex program: position, texture coordinate and colour
// passed on unchanged.
const char c_szVertexProgram[] = "struct VIN { float4 Position : POSITION; float2 TexCoord : TEXCOORD0;"
                                 " float4 Colour : COLOR0; };\n"
                                 "struct VOUT { float4 Position : POSITION; float2 TexCoord : TEXCOORD0;"
                                 " float4 Colour : COLOR0; };\n"
                                 "VOUT vs(VIN IN) { VOUT OUT; OUT.Position = IN.Position;"
                                 " OUT.TexCoord = IN.TexCoord; OUT.Colour = IN.Colour; return OUT; }\n";

using SceneParts::Drop;
using SceneParts::AddState;

XOpenGLRenderManager* Renderer()
{
    // Null both when there is no render manager and when it is of another kind, so callers test
    // the result.
    return dynamic_cast<XOpenGLRenderManager*>(QorGetRenderManager());
}

SceneScript* Script()
{
    IXRenderManager* pRender = QorGetRenderManager();
    return pRender ? pRender->GetSceneScript() : nullptr;
}

void CopyGuiCamera()
{
    IXRenderManager* pRender = QorGetRenderManager();
    SceneScript* pScript = Script();
    // A script can only come from a render manager, so once one is found pRender needs no test of
    // its own below.
    if (!pScript || !pScript->FindLayer("PostProcess:Gui1") || !pScript->FindLayer(AntiAliasing::kLayer))
        return;
    pRender->SetLayerCamera(AntiAliasing::kLayer, pRender->GetLayerCamera("PostProcess:Gui1"));
}

void EnablePass(const char* pszPass, bool bEnabled)
{
    SceneScript* pScript = Script();
    // A name the script does not know is passed over silently.
    if (ScenePass* pPass = pScript ? pScript->FindPass(pszPass) : nullptr)
        pPass->SetEnabled(bEnabled);
}
} // namespace

AntiAliasing::AntiAliasing()
{
    // A second object is reported and does not take the place of the first.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

AntiAliasing::~AntiAliasing()
{
    QOR_CHECK(c_pTheInstance == this, "c_pTheInstance == this");
    // Only the registered object clears the pointer; destroying another one leaves the first
    // reachable.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    Drop(m_pSource);
    Drop(m_pFrame);
    Drop(m_pShape);
    Drop(m_pInstance);
}

HRESULT AntiAliasing::OnCreateGeometry(XCustomInstance* pInstance)
{
    XGroup* pRoot = pInstance ? pInstance->GetRootNode() : nullptr;
    // S_OK is answered even if nothing was hung under the root, so a missing shape does not show
    // in the result.
    if (c_pTheInstance && pRoot)
        c_pTheInstance->BuildGeometry(pRoot);
    return S_OK;
}

void AntiAliasing::BuildGeometry(XGroup* pRoot)
{
    // A build that failed leaves m_pShape null, so the next instance tries again.
    if (!m_pShape)
        BuildShape();
    if (pRoot && m_pShape)
        pRoot->AddChild(m_pShape);
}

void AntiAliasing::BuildShape()
{
    // The fragment program from the library; compiled here to learn whether
    // the card runs it. Without it there is nothing to compile, and mode 1
    // stays unsupported.
    XPsProgReference* pFragRef = QorCreateHeld<XPsProgReference>();
    if (pFragRef)
    {
        pFragRef->m_strName = kProgram;
        pFragRef->m_eType = kPsProgType_Frag;
        IXGraphicalResourceManager* pManager = GrmGetManager();
        XPsProg* pProg = pManager ? QorDynamicCast<XPsProg>(pManager->FindShaderProgram(kProgram)) : nullptr;
        if (QOR_CHECK(pProg != nullptr, "Can't find prog int library!"))
        {
            pFragRef->SetProg(pProg);
            XOpenGLRenderManager* pRender = Renderer();
            XOglContext* pContext = pRender ? pRender->GetOglContext() : nullptr;
            // Compiling needs the live OpenGL context. The mask starts at 1 (mode 0 only); setting
            // bit 1 makes it 3, modes 0 and 1.
            if (pContext && XSUCCEEDED(pContext->CompileProgram(pProg)))
                m_uSupportedModes |= 1u << 1;
        }
    }
    XPsVertProg* pVert = QorCreateHeld<XPsVertProg>();
    if (pVert)
    {
        pVert->SetShaderProg(c_szVertexProgram);
        pVert->SetChanged();
    }
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    XFullScreenQuad* pQuad = QorCreateHeld<XFullScreenQuad>();
    // The shape is made even when the program did not compile, as long as the parts exist; the
    // mode mask, not the shape, decides whether it may be shown.
    if (QOR_CHECK(pVert != nullptr, "pAAVertProg") && QOR_CHECK(pFragRef != nullptr, "pAAFragProg") && pPrototype &&
        pShader && pQuad)
    {
        // The prototype joins the two programs, while the render states, the texture and the
        // uniform hang on the shader instance.
        QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pVert);
        QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pFragRef);
        pShader->SetPrototype(pPrototype);
        // The picture replaces what is on screen: no culling, no depth, no
        // blending.
        AddState<XCullFace>(pShader, [](XCullFace* p) { p->m_eCullMode = kCullModeOff; });
        AddState<XDepthTest>(pShader, [](XDepthTest* p) {
            // The test is on but lets every pixel pass, so the quad is drawn whatever the depth
            // buffer holds.
            p->m_bEnable = true;
            p->m_eCompareFunction = kCompareFunctionAlways;
        });
        AddState<XZBufferWriteEnable>(pShader, [](XZBufferWriteEnable* p) { p->m_bEnable = false; });
        AddState<XAlphaTest>(pShader, [](XAlphaTest* p) { p->m_bEnable = false; });
        AddState<XBlendModeGL>(pShader, [](XBlendModeGL* p) {
            // Source times one plus destination times zero: 0.3 drawn over 0.8 gives 0.3.
            p->m_eSourceFactor = kBlendFactorOne;
            p->m_eDestFactor = kBlendFactorZero;
        });
        if ((m_pShape = QorCreateHeld<XPsShape>()) != nullptr)
        {
            m_pShape->m_strName = "AntiAliasing";
            m_pShape->m_pGeometry.Set(pQuad);
            m_pShape->m_pShader.Set(pShader);
        }
        if ((m_pSource = QorCreateHeld<XPsProxyTexture>()) != nullptr)
        {
            // The proxy has no picture of its own: it names a canvas buffer and the program
            // parameter through which that buffer is read.
            m_pSource->m_strRenderCanvasBufferName = "AASurfaceCol";
            m_pSource->m_strPsParameterName = "texture0";
            QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, m_pSource);
        }
        XUniformInstance* pBinding = QorCreateHeld<XUniformInstance>();
        if ((m_pFrame = QorCreateHeld<XUniformVector2f>()) != nullptr && pBinding)
        {
            m_pFrame->m_strName = "rcpFrame";
            // Filled in before it is bound, so the uniform already holds the pixel size if the
            // screen size is known by now.
            ApplyFrameSize();
            pBinding->SetContents(m_pFrame);
            QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pBinding);
        }
        Drop(pBinding);
    }
    // The local references end here whether or not the shape was made; parts that were joined up
    // stay alive through what holds them.
    Drop(pFragRef);
    Drop(pVert);
    Drop(pPrototype);
    Drop(pShader);
    Drop(pQuad);
}

void AntiAliasing::ApplyFrameSize()
{
    XOpenGLRenderManager* pRender = Renderer();
    if (!m_pFrame || !pRender)
        return;
    int32_t nWidth = 0, nHeight = 0;
    pRender->GetScreenSize(&nWidth, &nHeight);
    // Guards the divisions below; the previous value stays in place while the screen has no size.
    if (nWidth <= 0 || nHeight <= 0)
        return;
    // The size of one pixel in texture coordinates: 1280 x 720 gives 0.00078125 and about 0.00139.
    m_pFrame->m_Value = XVector2f{1.0f / static_cast<float>(nWidth), 1.0f / static_cast<float>(nHeight)};
    m_pFrame->m_bDataModified = true;
}

void AntiAliasing::EnsureInstance()
{
    if (m_pInstance)
        return;
    IXGraphicalResourceManager* pManager = GrmGetManager();
    IXResourceInstance* pInstance = nullptr;
    // An instance handed back together with a failure code is still released, and m_pInstance
    // stays null so that a later call can try again.
    if (!pManager || XFAILED(pManager->CreateInstance("AntiAlias", &pInstance, kLayer, false)) || !pInstance)
    {
        if (pInstance)
            pInstance->Release();
        return;
    }
    m_pInstance = pInstance;
    CopyGuiCamera();
    // The pass stays off until SetMode turns it on, so creating the instance alone changes nothing
    // on screen.
    EnablePass(kPass, false);
}

int32_t AntiAliasing::SetMode(uint32_t uMode)
{
    EnsureInstance();
    // The range test has to come first, because shifting a 32-bit value by 32 or more is
    // undefined. With a mask of 3, mode 1 gives 3 & 2 = 2 and is accepted, while mode 2 gives 3 &
    // 4 = 0 and is refused.
    if (uMode >= 32 || (m_uSupportedModes & (1u << uMode)) == 0)
        return 1;
    m_uMode = uMode;
    SceneScript* pScript = Script();
    // The pass and the canvas must change together: a source pass drawing into the canvas with
    // this pass off would leave its picture unseen.
    EnablePass(kPass, uMode == 1);
    // Canvas index -1 sends the source pass back to the screen.
    if (ScenePass* pPost = pScript ? pScript->FindPass(kSourcePass) : nullptr)
        pPost->SetCanvasIndex(uMode == 1 ? pScript->FindCanvasIndex(kCanvas) : -1);
    return 0;
}

void AntiAliasing::Refresh()
{
    ApplyFrameSize();
    CopyGuiCamera();
    // The mode is applied again although its number is the same, because a newly parsed script
    // knows nothing of the earlier switch.
    SetMode(m_uMode);
}
