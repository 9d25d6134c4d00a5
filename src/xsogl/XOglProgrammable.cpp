// The programmable-shader methods of the OpenGL draw action: shapes whose
// look comes from vertex and fragment programs. The shader instance binds
// the programs, its texture parameters and uniforms through the shader
// layer; the geometry feeds its vertex streams to the vertex program's
// varyings by name and draws. Parameter handles are looked up once per
// shape and kept until something clears the shape's valid flags, so a
// frame pays for name look-ups only the first time a shape is drawn.
#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "particles/XPfxEmitterGeom.h"
#include "platform/gl/XGlFunctions.h"
#include "platform/shader/IXShaderRuntime.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_SlShaders.h"
#include "xs/XS_Skinning.h"
#include "xs/XS_Shaders.h"
#include "xctr/XMFImpl.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglDrawTexture.h"
#include "xsogl/XOglProgrammable.h"
#include "xsogl/XOglSkinning.h"
#include "xsogl/XglApiState.h"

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

// A program reference stands for the program it found in the library.
XPsProg* Resolved(XPsProg* pProg)
{
    if (auto* pRef = QorDynamicCast<XPsProgReference>(pProg))
        return pRef->GetProg();
    return pProg;
}

// The first referenced parameter of that name in the current shader
// instance's programs, in list order; 0 when none has it.
uint32_t FindParameter(XOglDrawAction* pThis, const char* pszName)
{
    auto* pInstance = QorDynamicCast<XPsShaderInstance>(pThis->m_pSlShaderInstance);
    XPsShaderPrototype* pPrototype = pInstance ? pInstance->GetPrototype() : nullptr;
    if (!pPrototype || !pszName)
        return 0;
    IXShaderRuntime& rt = XShaderRuntime();
    for (uint32_t i = 0; i < pPrototype->GetProgramCount(); ++i)
    {
        XPsProg* pProg = Resolved(pPrototype->GetProgram(i));
        if (!pProg || !pProg->m_uApiHandle)
            continue;
        const uint32_t uParameter = rt.GetNamedParameter(pProg->m_uApiHandle, pszName);
        if (uParameter && rt.IsParameterReferenced(uParameter))
            return uParameter;
    }
    return 0;
}

void ApplyAttributes(XOglDrawAction* pThis, const QorMFMember& list)
{
    auto* pStates = static_cast<XStateManager*>(pThis->GetStateManager());
    if (!pStates)
        return;
    std::vector<XAttribute*> attributes(list.GetCount());
    for (uint32_t i = 0; i < attributes.size(); ++i)
        attributes[i] = QorCast<XAttribute>(At(list, i));
    pStates->ApplyStates(attributes.data(), static_cast<uint32_t>(attributes.size()));
}

// Undoes the shader's texture parameters once the geometry is drawn and
// gives every unit its wanted target again, units beyond those in use none.
void PsReset(XOglDrawAction* pThis, XContainer*)
{
    IXShaderRuntime& rt = XShaderRuntime();
    if (auto* pShape = static_cast<XPsShape*>(pThis->m_pPsShape))
    {
        const uint32_t n = std::min(pThis->m_uBoundTextures, pShape->m_TextureParameterHandles.GetCount());
        for (uint32_t i = 0; i < n; ++i)
            if (const uint32_t uHandle = pShape->GetTextureParameterHandle(i))
            {
                rt.SetTextureParameter(uHandle, 0);
                rt.DisableTextureParameter(uHandle);
            }
    }
    if (!g_pApiState)
        return;
    XglSetActiveUnit(0);
    XglApplyUnitTargets(0);
    for (uint32_t u = 0; u < g_pApiState->m_uImageUnitCount; ++u)
    {
        XglSetActiveUnit(u);
        if (u >= g_pApiState->m_uUnitsInUse)
            XglClearTextureTargets(u);
        XglApplyUnitTargets(u);
    }
    // The next shader's first stage is unit 0's.
    XglSetActiveUnit(0);
}

// The GL texture a shader parameter samples: with texture replacement on,
// the stand-in for the map's image size, which drawing the map made; the
// map's own texture when there is none for that size yet.
uint32_t BoundTextureName(XOglDrawAction* pThis, XTextureMap* pMap)
{
    if (!pMap)
        return 0;
    if (pThis->GetTextureReplacement())
        if (auto* pImage = QorDynamicCast<XImage>(pMap->m_pTexture.Get()))
        {
            uint32_t u = 0, v = 0;
            XglReplacementIndex(pImage, &u, &v);
            if (auto* pStandIn = QorDynamicCast<XTextureMap>(pThis->GetReplacementMap(u, v)))
                return pStandIn->m_uApiHandle;
        }
    return pMap->m_uApiHandle;
}

// ---- shapes ----

HRESULT DrawPsShape(XOglDrawAction* pThis, XPsShape* pShape, XPsMultiShape* pMulti)
{
    const uint32_t uKey = *pThis->GetPlatformValue();
    if (pShape->m_uPassTag && uKey && pShape->m_uPassTag != uKey)
        return S_OK;
    // Particles of an emitter geometry are placed in world space already.
    if (QorDynamicCast<XPfxEmitterGeom>(pShape->m_pGeometry.Get()))
        pThis->SetWorldMatrix(c_IdentityMatrix4f);
    pThis->FlushMatrices();
    pThis->SetPsShape(pShape);
    XContainer* pShader = pShape->m_pShader.Get();
    HRESULT hr = pShader ? QorApplyAction(pThis, pShader) : S_OK;
    for (uint32_t i = 0; i < pShape->m_Uniforms.GetCount(); ++i)
        if (XContainer* p = At(pShape->m_Uniforms, i))
            QorApplyAction(pThis, p);
    pThis->m_puAttribParameters = pShape->m_GeometryParameterHandles.Elements<uint32_t>();
    if (XContainer* pGeometry = pShape->m_pGeometry.Get())
        hr = QorApplyAction(pThis, pGeometry);
    pThis->RecordBounds(pShape);
    if (pMulti)
        for (uint32_t i = 0; i < pMulti->m_Batches.GetCount(); ++i)
            if (XContainer* p = At(pMulti->m_Batches, i))
                QorApplyAction(pThis, p);
    pThis->RunLastDrawCallback(pShader);
    return hr;
}

HRESULT PsShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    return DrawPsShape(Self(pAction), static_cast<XPsShape*>(pCtr), nullptr);
}

HRESULT PsMultiShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pMulti = static_cast<XPsMultiShape*>(pCtr);
    return DrawPsShape(Self(pAction), pMulti, pMulti);
}

// ---- shader instance and programs ----

HRESULT PsShaderInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pInstance = static_cast<XPsShaderInstance*>(pCtr);
    if (XOglContext* pContext = pThis->GetOglContext())
    {
        pContext->EnableVertexProfile();
        pContext->EnableFragmentProfile();
    }
    ApplyAttributes(pThis, pInstance->m_ShaderAttributes);
    pThis->m_pSlShaderInstance = pInstance;
    if (XContainer* pPrototype = pInstance->m_pPrototype.Get())
        QorApplyAction(pAction, pPrototype);

    IXShaderRuntime& rt = XShaderRuntime();
    // An instance without programs has no parameter to bind its textures
    // through (it binds its first texture itself, fixed-function); nor is
    // the current shape then its own when it is drawn by a plain shape, so
    // the handles that shape kept must not be used.
    auto* pShape = pInstance->m_pPrototype.Get() ? static_cast<XPsShape*>(pThis->m_pPsShape) : nullptr;
    const uint32_t nTextures = pInstance->GetTextureCount();
    if (pShape && !pShape->m_bTextureParameterHandlesValid)
    {
        uint32_t* pHandles =
            QorMFGetWritableData<uint32_t>(pShape, &XPsShape::m_TextureParameterHandles, nullptr, nTextures);
        for (uint32_t i = 0; pHandles && i < nTextures; ++i)
        {
            XPsTextureReference* pTexture = pInstance->GetTexture(i);
            pHandles[i] = pTexture ? FindParameter(pThis, pTexture->m_strPsParameterName) : 0;
        }
        pShape->m_bTextureParameterHandlesValid = true;
    }
    const uint32_t nHandles = pShape ? pShape->m_TextureParameterHandles.GetCount() : 0;
    pThis->m_uBoundTextures = nHandles;
    for (uint32_t i = 0; i < nHandles && i < nTextures; ++i)
    {
        const uint32_t uHandle = pShape->GetTextureParameterHandle(i);
        XPsTextureReference* pTexture = pInstance->GetTexture(i);
        if (!uHandle || !pTexture)
            continue;
        const uint32_t uEnum = rt.GetTextureEnum(uHandle);
        if (uEnum != 0 && uEnum != GL_INVALID_OPERATION && g_pApiState)
            XglSetActiveUnit(uEnum - GL_TEXTURE0);
        pThis->m_uOglFlags |= XOglDrawAction::kFlagOwnUnits;
        QorApplyAction(pAction, pTexture);
        rt.SetTextureParameter(uHandle, BoundTextureName(pThis, pTexture->GetTextureMap()));
        rt.EnableTextureParameter(uHandle);
    }
    for (uint32_t i = 0; i < pInstance->m_Uniforms.GetCount(); ++i)
        if (XContainer* p = At(pInstance->m_Uniforms, i))
            QorApplyAction(pAction, p);
    pThis->m_pfnLastDraw = &PsReset;
    return S_OK;
}

// An instance without programs of its own (a font page or a sprite set's
// picture) draws fixed-function, as the fixed-function fonts do: no program
// of an earlier draw may stay bound (its sprites or glyphs would take that
// program's colours, even its uniforms' fill, where they stand), and with
// no parameter to sample the picture through, its first texture is bound on
// unit 0 as a fixed-function stage, modulated by the vertex colours (glyph
// coverage, a picture's pixels). Whatever the last draw left on unit 0 goes
// when the instance has no texture. The state manager's record of unit 0 is
// dropped, so a fixed-function shader drawn next binds its own stage again.
void EndProgramsOfAnEarlierDraw(XOglDrawAction* pThis, XPsShaderInstance* pInstance)
{
    if (pInstance->m_pPrototype.Get())
        return;
    if (XOglContext* pContext = pThis->GetOglContext())
    {
        pContext->DisableVertexProfile();
        pContext->DisableFragmentProfile();
    }
    if (!g_pApiState)
        return;
    XglSetActiveUnit(0);
    XPsTextureReference* pTexture = pInstance->GetTextureCount() ? pInstance->GetTexture(0) : nullptr;
    if (pTexture && pTexture->GetTextureMap())
    {
        pThis->m_uOglFlags &= static_cast<uint8_t>(~XOglDrawAction::kFlagOwnUnits);
        XglSetUnitsInUse(1);
        QorApplyAction(pThis, pTexture);
        if (auto* pStates = static_cast<XStateManager*>(pThis->GetStateManager()))
            pStates->InvalidateFirstStage();
    }
    else
        XglClearTextureTargets(0);
    XglApplyUnitTargets(0);
}

// Fonts drawn with programs are shader instances that also make themselves
// the action's font, for the sprite drawing that reads their glyph tables.
HRESULT PsTexFontMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    pThis->SetFont(pCtr);
    const HRESULT hr = PsShaderInstanceMethod(pAction, pCtr);
    EndProgramsOfAnEarlierDraw(pThis, static_cast<XPsShaderInstance*>(pCtr));
    return hr;
}

// A paged font draws the page the sprite drawing is on.
HRESULT PsMultiTexFontMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pFont = static_cast<XPsMultiTexFont*>(pCtr);
    pThis->SetFont(pFont);
    XPsMultiTexFontPage* pPage = pFont->GetPage(pThis->m_uFontPage);
    if (!pPage)
        return S_OK;
    const HRESULT hr = PsShaderInstanceMethod(pAction, pPage);
    EndProgramsOfAnEarlierDraw(pThis, pPage);
    return hr;
}

HRESULT PsShaderPrototypeMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pPrototype = static_cast<XPsShaderPrototype*>(pCtr);
    for (uint32_t i = 0; i < pPrototype->GetProgramCount(); ++i)
        if (XPsProg* pProg = pPrototype->GetProgram(i))
            QorApplyAction(pAction, pProg);
    pPrototype->ClearChanged();
    return S_OK;
}

HRESULT BindProgram(XOglDrawAction* pThis, XPsProg* pProg, bool bVertex)
{
    if (pProg->IsChanged())
        if (XOglContext* pContext = pThis->GetOglContext())
            pContext->CompileProgram(pProg);
    (bVertex ? pThis->m_pVertexProgram : pThis->m_pFragmentProgram) = pProg;
    XShaderRuntime().BindProgram(pProg->m_uApiHandle);
    return S_OK;
}

HRESULT PsVertProgMethod(XActionBase* pAction, XContainer* pCtr)
{
    return BindProgram(Self(pAction), static_cast<XPsProg*>(pCtr), true);
}

HRESULT PsFragProgMethod(XActionBase* pAction, XContainer* pCtr)
{
    return BindProgram(Self(pAction), static_cast<XPsProg*>(pCtr), false);
}

HRESULT PsSkinnedVertProgMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pProg = static_cast<XPsSkinnedVertProg*>(pCtr);
    if (pProg->m_uBoneCount == 0)
        return S_OK;
    XOglDrawAction* pThis = Self(pAction);
    // The bone matrices carry the world transform.
    pThis->SetWorldMatrix(c_IdentityMatrix4f);
    pThis->FlushMatrices();
    return BindProgram(pThis, pProg, true);
}

HRESULT PsProgReferenceMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pRef = static_cast<XPsProgReference*>(pCtr);
    XPsProg* pProg = pRef->GetProg();
    if (!pProg || pProg->IsChanged())
    {
        IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
        pProg = pManager ? QorCast<XPsProg>(pManager->FindShaderProgram(pRef->m_strName)) : nullptr;
        QOR_CHECK(pProg != nullptr, "pProg && \"Can't find prog int library!\"");
        pRef->SetProg(pProg);
    }
    return pProg ? QorApplyAction(pAction, pProg) : S_OK;
}

// ---- geometry ----

} // namespace

uint32_t XOglBindPsStreams(XOglDrawAction* pThis, XPsGeoSet* pGeo)
{
    auto* pShape = QorDynamicCast<XPsShape>(pThis->m_pPsShape);
    IXShaderRuntime& rt = XShaderRuntime();
    const uint32_t nSets = pGeo->GetStreamCount();
    if (pShape && !pShape->m_bGeometryParameterHandlesValid)
    {
        auto* pVert = static_cast<XPsProg*>(pThis->m_pVertexProgram);
        uint32_t* pHandles =
            QorMFGetWritableData<uint32_t>(pShape, &XPsShape::m_GeometryParameterHandles, nullptr, nSets);
        for (uint32_t i = 0; pHandles && i < nSets; ++i)
        {
            XPsVertexDataSet* pSet = pGeo->GetStream(i);
            pHandles[i] = pVert && pVert->m_uApiHandle && pSet
                              ? rt.GetNamedParameter(pVert->m_uApiHandle, pSet->m_strPsParameterName)
                              : 0;
        }
        pShape->m_bGeometryParameterHandlesValid = true;
    }
    // The shape's handles, read afresh: sizing them may have moved them.
    const uint32_t nHandles = pShape ? std::min(nSets, pShape->m_GeometryParameterHandles.GetCount()) : 0;
    const uint32_t* pHandles = pShape ? pShape->m_GeometryParameterHandles.Elements<uint32_t>() : nullptr;
    pThis->m_puAttribParameters = pHandles;
    for (uint32_t i = 0; i < nHandles; ++i)
    {
        pThis->m_uAttribParameter = pHandles[i];
        if (XPsVertexDataSet* pSet = pGeo->GetStream(i))
            QorApplyAction(pThis, pSet);
    }
    pThis->m_uAttribParameter = 0;
    return nHandles;
}

void XOglUnbindPsStreams(XOglDrawAction* pThis, uint32_t nHandles)
{
    IXShaderRuntime& rt = XShaderRuntime();
    for (uint32_t i = 0; i < nHandles; ++i)
        if (const uint32_t uHandle = pThis->m_puAttribParameters[i])
            rt.DisableClientState(uHandle);
}

namespace
{
HRESULT PsGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pGeo = static_cast<XPsGeoSet*>(pCtr);
    const uint32_t nHandles = XOglBindPsStreams(pThis, pGeo);

    if (XContainer* pIndexSet = pGeo->m_pIndexSet.Get())
    {
        QorApplyAction(pAction, pIndexSet);
        const uint32_t uNumPrimitives = pGeo->m_uPrimitiveCount;
        if (QOR_CHECK(uNumPrimitives > 0, "uNumPrimitives > 0 && \"Bad primitive count!\""))
        {
            if (pGeo->m_eType == kPsGeoType_IndexedTriangles)
                g_Gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * uNumPrimitives), pThis->m_IndexType,
                                  pThis->m_pIndices);
            else if (pGeo->m_eType == kPsGeoType_IndexedTriangleStrip)
                g_Gl.DrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(uNumPrimitives + 2), pThis->m_IndexType,
                                  pThis->m_pIndices);
        }
    }
    else if (pGeo->m_eType == kPsGeoType_Quads)
        g_Gl.DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(4 * pGeo->m_uPrimitiveCount));
    XOglUnbindPsStreams(pThis, nHandles);
    return S_OK;
}

HRESULT PsVertexDataSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    const uint32_t uHandle = Self(pAction)->m_uAttribParameter;
    if (!uHandle)
        return S_OK;
    auto* pSet = static_cast<XPsVertexDataSet*>(pCtr);
    IXShaderRuntime& rt = XShaderRuntime();
    rt.EnableClientState(uHandle);
    rt.SetParameterPointer(uHandle, pSet->m_nDimensions, static_cast<uint32_t>(pSet->m_nFormat), 0,
                           pSet->m_Data.Elements<uint8_t>());
    return S_OK;
}

// ---- textures ----

HRESULT PsTextureReferenceMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pTexture = static_cast<XPsTextureReference*>(pCtr);
    if (XContainer* pMap = pTexture->m_pTextureMap.Get())
        return QorApplyAction(pAction, pMap);
    return S_OK;
}

// ---- uniforms ----

HRESULT UniformInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pInstance = static_cast<XUniformInstance*>(pCtr);
    XUniform* pUniform = pInstance->GetContents();
    if (!pInstance->m_uParameterHandle && pUniform)
        pInstance->m_uParameterHandle = FindParameter(pThis, pUniform->GetUniformName());
    pThis->m_uUniformParameter = pInstance->m_uParameterHandle;
    if (pThis->m_uUniformParameter && pUniform)
        QorApplyAction(pAction, pUniform);
    return S_OK;
}

HRESULT UniformFloatMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShaderRuntime().SetParameter1f(Self(pAction)->m_uUniformParameter, static_cast<XUniformFloat*>(pCtr)->m_fValue);
    return S_OK;
}

HRESULT UniformVector2fMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShaderRuntime().SetParameter2fv(Self(pAction)->m_uUniformParameter,
                                     &static_cast<XUniformVector2f*>(pCtr)->m_Value.x);
    return S_OK;
}

HRESULT UniformVector4fMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShaderRuntime().SetParameter4fv(Self(pAction)->m_uUniformParameter,
                                     &static_cast<XUniformVector4f*>(pCtr)->m_Value.x);
    return S_OK;
}

HRESULT UniformMatrix4fMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShaderRuntime().SetMatrixParameterfc(Self(pAction)->m_uUniformParameter,
                                          reinterpret_cast<const float*>(&static_cast<XUniformMatrix4f*>(pCtr)->m_Value));
    return S_OK;
}

// The array's bytes are its floats: four bytes a value.
HRESULT UniformMatrixArrayMethod(XActionBase* pAction, XContainer* pCtr)
{
    const uint32_t uParameter = Self(pAction)->m_uUniformParameter;
    if (!uParameter)
        return S_OK;
    auto* pArray = static_cast<XUniformMatrixArray*>(pCtr);
    XShaderRuntime().SetParameterValuefc(uParameter, static_cast<int32_t>(pArray->GetFloatCount()),
                                         reinterpret_cast<const float*>(pArray->m_Data.Elements<uint8_t>()));
    return S_OK;
}

HRESULT UniformTimeMethod(XActionBase* pAction, XContainer*)
{
    XOglDrawAction* pThis = Self(pAction);
    XShaderRuntime().SetParameter1f(pThis->m_uUniformParameter, pThis->GetTime());
    return S_OK;
}

HRESULT UniformWorldViewMethod(XActionBase* pAction, XContainer*)
{
    XShaderRuntime().SetStateMatrixParameter(Self(pAction)->m_uUniformParameter, kShaderModelViewMatrix,
                                             kShaderMatrixIdentity);
    return S_OK;
}

HRESULT UniformWorldViewProjectionMethod(XActionBase* pAction, XContainer*)
{
    XShaderRuntime().SetStateMatrixParameter(Self(pAction)->m_uUniformParameter, kShaderModelViewProjectionMatrix,
                                             kShaderMatrixIdentity);
    return S_OK;
}

HRESULT UniformViewMatrixInverseMethod(XActionBase* pAction, XContainer*)
{
    XOglDrawAction* pThis = Self(pAction);
    if (pThis->m_uUniformParameter)
        XShaderRuntime().SetMatrixParameterfc(pThis->m_uUniformParameter,
                                              reinterpret_cast<const float*>(&pThis->GetInverseViewMatrix()));
    return S_OK;
}

// The shared draw-action operations are called with a reference held, as
// they may replace what the action points to.
template <HRESULT (*Fn)(XActionBase*, XContainer*)>
HRESULT Held(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    pThis->AddRef();
    const HRESULT hr = Fn(pAction, pCtr);
    pThis->Release();
    return hr;
}

const XMethodBinding c_XOglProgrammableMethods[] = {
    {&XPsShape::c_clsid, &PsShapeMethod, 1, 0},
    {&XPsMultiShape::c_clsid, &PsMultiShapeMethod, 1, 0},
    {&XPsShaderInstance::c_clsid, &PsShaderInstanceMethod, 1, 0},
    {&XPsShaderPrototype::c_clsid, &PsShaderPrototypeMethod, 1, 0},
    {&XPsTexFont::c_clsid, &PsTexFontMethod, 1, 0},
    {&XPsMultiTexFontPage::c_clsid, &PsShaderInstanceMethod, 1, 0},
    {&XPsMultiTexFont::c_clsid, &PsMultiTexFontMethod, 1, 0},
    {&XPsVertProg::c_clsid, &PsVertProgMethod, 1, 0},
    {&XPsSkinnedVertProg::c_clsid, &PsSkinnedVertProgMethod, 1, 0},
    {&XPsFragProg::c_clsid, &PsFragProgMethod, 1, 0},
    {&XPsProgReference::c_clsid, &PsProgReferenceMethod, 1, 0},
    {&XPsGeoSet::c_clsid, &PsGeoSetMethod, 1, 0},
    {&XPsVertexDataSet::c_clsid, &PsVertexDataSetMethod, 1, 0},
    {&XPsTextureReference::c_clsid, &PsTextureReferenceMethod, 1, 0},
    {&XPsProxyTexture::c_clsid, &Held<&XDrawAction::DrawProxyTexture>, 1, 0},
    {&XUniformInstance::c_clsid, &UniformInstanceMethod, 1, 0},
    {&XUniformFloat::c_clsid, &UniformFloatMethod, 1, 0},
    {&XUniformVector2f::c_clsid, &UniformVector2fMethod, 1, 0},
    {&XUniformVector4f::c_clsid, &UniformVector4fMethod, 1, 0},
    {&XUniformMatrix4f::c_clsid, &UniformMatrix4fMethod, 1, 0},
    {&XUniformMatrixArray::c_clsid, &UniformMatrixArrayMethod, 1, 0},
    {&XUniformTime::c_clsid, &UniformTimeMethod, 1, 0},
    {&XUniformGameTime::c_clsid, &UniformTimeMethod, 1, 0},
    {&XUniformWorldViewMatrix::c_clsid, &UniformWorldViewMethod, 1, 0},
    {&XUniformWorldViewProjectionMatrix::c_clsid, &UniformWorldViewProjectionMethod, 1, 0},
    {&XUniformViewMatrixInverse::c_clsid, &UniformViewMatrixInverseMethod, 1, 0},
    {&XUniformShadowMatrix::c_clsid, &Held<&XDrawAction::DrawUniformShadowMatrix>, 1, 0},
    {&XUniformTextureSize::c_clsid, &Held<&XDrawAction::DrawUniformTextureSize>, 1, 0},
    {&XUniformProxy::c_clsid, &Held<&XDrawAction::DrawUniformProxy>, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglProgrammableMethods)

void XOglDrawAction::SetPsShape(XContainer* pShape)
{
    if (pShape)
        pShape->AddRef();
    if (m_pPsShape)
        m_pPsShape->Release();
    m_pPsShape = pShape;
}

// ---- shading-language shaders and geometry ----

void XOglDrawAction::SetBoundSlShader(XContainer* pShader)
{
    if (pShader)
        pShader->AddRef();
    if (m_pBoundSlShader)
        m_pBoundSlShader->Release();
    m_pBoundSlShader = pShader;
}

namespace
{
bool ValidHandle(int64_t n)
{
    return n != 0 && n != -1;
}

// A parameter of the bound programs by name: the vertex program first,
// then the skinned one; only one the program uses counts.
uint32_t FindSlParameter(const XSlShader::Selection& sel, const char* pszName)
{
    IXShaderRuntime& rt = XShaderRuntime();
    for (XSlProg* pProg : {static_cast<XSlProg*>(sel.pVert), static_cast<XSlProg*>(sel.pSkinned)})
    {
        if (!pProg || !ValidHandle(static_cast<int32_t>(pProg->m_uApiHandle)))
            continue;
        const uint32_t uParameter = rt.GetNamedParameter(pProg->m_uApiHandle, pszName);
        if (uParameter && rt.IsParameterReferenced(uParameter))
            return uParameter;
    }
    return 0;
}

// A varying kept in its cache: looked up while the cache is -1, by the
// first name, else the second; dropped (0) when the program does not use
// it.
uint32_t CachedParameter(int32_t& nCache, uint32_t uProgram, const char* pszFirst, const char* pszSecond)
{
    if (nCache == -1)
    {
        IXShaderRuntime& rt = XShaderRuntime();
        uint32_t uParameter = uProgram ? rt.GetNamedParameter(uProgram, pszFirst) : 0;
        if (!uParameter && uProgram)
            uParameter = rt.GetNamedParameter(uProgram, pszSecond);
        if (uParameter && !rt.IsParameterReferenced(uParameter))
            uParameter = 0;
        nCache = static_cast<int32_t>(uParameter);
    }
    return static_cast<uint32_t>(nCache);
}

void LoadMatrices(const int32_t* pHandles)
{
    IXShaderRuntime& rt = XShaderRuntime();
    if (ValidHandle(pHandles[kVPH_WorldViewProj]))
        rt.SetStateMatrixParameter(static_cast<uint32_t>(pHandles[kVPH_WorldViewProj]),
                                   kShaderModelViewProjectionMatrix, kShaderMatrixIdentity);
    if (ValidHandle(pHandles[kVPH_WorldView]))
        rt.SetStateMatrixParameter(static_cast<uint32_t>(pHandles[kVPH_WorldView]), kShaderModelViewMatrix,
                                   kShaderMatrixIdentity);
}

// Every shading-language geometry looks its streams and named data up again
// at its next draw: a vertex program compiled anew (new text, or a new GL
// context after a display change) has new parameters, and the per-program
// "resolved" word only reaches the first geometry drawn with it.
void ForgetSlStreamHandles()
{
    for (Qor_IdObjectRootBase* p = XSlGeoSet::c_class.GetFirstInstance(); p; p = p->m_pNextInstance)
    {
        auto* pGeo = static_cast<XSlGeoSet*>(static_cast<XContainer*>(p));
        for (uint32_t i = 0; i < pGeo->m_VertexData.GetCount(); ++i)
            if (auto* pSet = QorCast<XVertexDataSet>(At(pGeo->m_VertexData, i)))
            {
                pSet->m_nSlHandle = -1;
                if (auto* pPalette = QorDynamicCast<XPaletteWeightSet>(pSet))
                    pPalette->m_nSlIndexHandle = pPalette->m_nSlWeightHandle = -1;
            }
        for (uint32_t i = 0; i < pGeo->m_Attributes.GetCount(); ++i)
            if (auto* pAttribute = QorCast<XNamedAttribute>(At(pGeo->m_Attributes, i)))
                pAttribute->m_uApiHandle = 0;
    }
}

// The shader of shapes with shading-language geometry: its selected
// programs, compiled when marked changed, bound for their stages. The
// geometry drawn next feeds the vertex program. A shader whose vertex
// program is missing or did not compile binds nothing, and its geometry
// then draws nothing.
HRESULT SlShaderInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    pThis->SetBoundSlShader(nullptr);
    XSlShader* pShader = static_cast<XSlShaderInstance*>(pCtr)->GetSlShader();
    XOglContext* pContext = pThis->GetOglContext();
    if (!pShader || !pContext)
        return S_OK;
    const XSlShader::Selection sel = pShader->SelectPrograms();
    XSlProg* pVertex = sel.pVert ? static_cast<XSlProg*>(sel.pVert) : sel.pSkinned;
    const bool bRecompiled = pVertex && pVertex->IsChanged() && pVertex->m_bCompiled;
    pContext->CompileSlShader(pShader);
    if (bRecompiled && pVertex->m_uApiHandle)
        ForgetSlStreamHandles();
    if (!pVertex || !pVertex->m_uApiHandle)
        return S_OK;
    IXShaderRuntime& rt = XShaderRuntime();
    pContext->EnableVertexProfile();
    rt.BindProgram(pVertex->m_uApiHandle);
    // Without a fragment program of its own the shader must not pair with
    // the one a shape drawn before left bound.
    if (sel.pFrag && sel.pFrag->m_uApiHandle)
    {
        pContext->EnableFragmentProfile();
        rt.BindProgram(sel.pFrag->m_uApiHandle);
    }
    else
        pContext->DisableFragmentProfile();
    pThis->SetBoundSlShader(pShader);
    return S_OK;
}

struct SlStream
{
    uint32_t uParameter;
    enum Kind : uint8_t
    {
        kCoord,
        kNormal,
        kTangent, // binormals and tangents: no fixed-function array
        kColour,
        kTexCoord,
        kSkin, // palette indices and weights
    } eKind;
    uint32_t uTexUnit;
};

// What one draw binds: the streams to tear down and the fewest vertices
// any bound stream holds.
struct SlBinding
{
    std::vector<SlStream> used;
    uint32_t nVertices = UINT32_MAX;

    void Point(SlStream::Kind eKind, uint32_t uParameter, int32_t nSize, uint32_t uType, const void* pData,
               uint32_t nCount, uint32_t uTexUnit = 0)
    {
        if (!uParameter)
            return;
        IXShaderRuntime& rt = XShaderRuntime();
        rt.EnableClientState(uParameter);
        rt.SetParameterPointer(uParameter, nSize, uType, 0, pData);
        used.push_back({uParameter, eKind, uTexUnit});
        nVertices = std::min(nVertices, nCount);
    }
};

// Normals, binormals and tangents: skinned with palette weights when the
// program does not skin (each kind into its own scratch array, as all are
// bound at once), as they are otherwise.
void PointDirections(XOglDrawAction* pThis, SlBinding& binding, SlStream::Kind eKind, uint32_t uParameter,
                     const QorMFMember& elements, std::vector<float>& scratch, bool bSoftwareSkinning)
{
    if (!uParameter)
        return;
    const uint32_t nCount = elements.GetCount();
    const float* pData = elements.Elements<float>();
    if (bSoftwareSkinning && nCount)
        pData = XOglSkinPaletteNormals(pThis, pData, nCount, scratch);
    binding.Point(eKind, uParameter, 3, GL_FLOAT, pData, nCount);
}

// Hardware skinning: the palette indices and weights, three a vertex, feed
// the program's "skinIndxs" and "skinWeights" inputs and the bones its
// "skinMatrixs", one 3x4 matrix each; the positions go in as they are.
// False, and no positions bound, when the program lacks one of the three or
// the weights do not fit the vertices and the bones (reported).
bool BindSkinStreams(XOglDrawAction* pThis, XSlSkinnedVertProg* pProg, uint32_t nVertices, SlBinding& binding)
{
    auto* pPalette = QorCast<XPaletteWeightSet>(pThis->m_pWeightSet);
    if (!QOR_CHECK(pPalette != nullptr, "A skinning program takes palette weights"))
        return false;
    const uint32_t uProgram = pProg->m_uApiHandle;
    const uint32_t uIndices = CachedParameter(pPalette->m_nSlIndexHandle, uProgram, "INvert.skinIndxs", "IN.skinIndxs");
    const uint32_t uWeights =
        CachedParameter(pPalette->m_nSlWeightHandle, uProgram, "INvert.skinWeights", "IN.skinWeights");
    if (!uIndices || !uWeights || !ValidHandle(pProg->m_nSkinMatrixHandle))
        return false;
    // The program indexes its bones with what it reads.
    const XMatrix4f* pBones = pThis->GetSkinPalette();
    const uint32_t nBones = pBones ? std::min<uint32_t>(pThis->GetBoneCount(), pProg->m_uBoneCount) : 0;
    if (!QOR_CHECK(pBones != nullptr, "A skinned geometry needs the bones of its shape") ||
        !QOR_CHECK(pPalette->m_uWeightCount == 3, "A skinning program takes three weights a vertex") ||
        !XOglPaletteCovers(pPalette, nVertices) ||
        !XSkinIndicesBelow(pPalette->m_Indices.Elements<uint8_t>(), 3ull * nVertices, nBones))
        return false;
    // Column c of a bone's 3x4 matrix is row c of its 4x4 matrix without
    // the last element, so that mul(matrix, float4(p, 1)) is p x bone.
    std::vector<float>& columns = pThis->m_SkinPaletteColumns;
    columns.resize(12u * nBones);
    for (uint32_t b = 0; b < nBones; ++b)
    {
        const float* pRows = &pBones[b].m11;
        for (uint32_t c = 0; c < 4; ++c)
            for (uint32_t r = 0; r < 3; ++r)
                columns[12 * b + 3 * c + r] = pRows[4 * c + r];
    }
    XShaderRuntime().SetParameterValuefc(static_cast<uint32_t>(pProg->m_nSkinMatrixHandle),
                                         static_cast<int32_t>(columns.size()), columns.data());
    binding.Point(SlStream::kSkin, uWeights, 3, GL_FLOAT, pPalette->m_Weight.Elements<float>(), nVertices);
    binding.Point(SlStream::kSkin, uIndices, 3, GL_UNSIGNED_BYTE, pPalette->m_Indices.Elements<uint8_t>(), nVertices);
    return true;
}

HRESULT SlGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pGeo = static_cast<XSlGeoSet*>(pCtr);
    auto* pShader = QorCast<XSlShader>(pThis->m_pBoundSlShader);
    if (!pShader)
        return S_OK;
    const XSlShader::Selection sel = pShader->SelectPrograms();
    if (!sel.pVert && !sel.pSkinned)
        return S_OK;
    const bool bHardwareSkinning = !sel.pVert;
    XSlProg* pBinding = sel.pVert ? static_cast<XSlProg*>(sel.pVert) : static_cast<XSlProg*>(sel.pSkinned);
    const int32_t* pBindingHandles = sel.pVert ? sel.pVert->m_aHandles : sel.pSkinned->m_aHandles;
    uint32_t& uResolved = sel.pVert ? sel.pVert->m_uReserved : sel.pSkinned->m_uReserved;
    const uint32_t uProgram = pBinding->m_uApiHandle;
    // Programmable state is in force: a fixed-function shader drawn next
    // puts GL back first.
    pThis->m_pSlGeoState = pGeo;
    pThis->m_pWeightSet = nullptr;
    IXShaderRuntime& rt = XShaderRuntime();

    for (uint32_t i = 0; i < pGeo->m_Attributes.GetCount(); ++i)
        if (auto* pAttribute = QorCast<XNamedAttribute>(At(pGeo->m_Attributes, i));
            pAttribute && !ValidHandle(static_cast<int32_t>(pAttribute->m_uApiHandle)))
            pAttribute->m_uApiHandle = FindSlParameter(sel, pAttribute->m_strName);

    LoadMatrices(pBindingHandles);

    // The weights first, as the positions and directions read them
    // whatever the order of the sets. A skinning program takes the bones
    // with the world transform in them.
    bool bWeights = false;
    for (uint32_t i = 0; i < pGeo->m_VertexData.GetCount(); ++i)
        if (auto* pWeights = QorDynamicCast<XWeightSet>(At(pGeo->m_VertexData, i)))
        {
            if (!uResolved)
                if (auto* pPalette = QorDynamicCast<XPaletteWeightSet>(pWeights))
                    pPalette->m_nSlIndexHandle = pPalette->m_nSlWeightHandle = -1;
            QorApplyAction(pAction, pWeights);
            bWeights = true;
        }
    if (bWeights && bHardwareSkinning)
    {
        rt.BindProgram(uProgram);
        pThis->SetWorldMatrix(c_IdentityMatrix4f);
        pThis->FlushMatrices();
        LoadMatrices(sel.pSkinned->m_aHandles);
    }
    const bool bSoftwareSkinning = pThis->m_pWeightSet && !bHardwareSkinning;

    SlBinding binding;
    bool bCoords = false, bColours = false;
    uint32_t nTexCoordSets = 0;
    for (uint32_t i = 0; i < pGeo->m_VertexData.GetCount(); ++i)
    {
        auto* pSet = QorCast<XVertexDataSet>(At(pGeo->m_VertexData, i));
        if (!pSet || QorDynamicCast<XWeightSet>(pSet))
            continue;
        if (!uResolved)
            pSet->m_nSlHandle = -1;
        int32_t& nHandle = pSet->m_nSlHandle;
        if (auto* pCoords = QorDynamicCast<XCoord3fSet>(pSet))
        {
            if (bCoords)
                continue;
            bCoords = true;
            const uint32_t uParameter = CachedParameter(nHandle, uProgram, "INvert.Position", "IN.Position");
            const uint32_t nCount = pCoords->m_Elements.GetCount();
            const float* pPositions = pCoords->m_Elements.Elements<float>();
            bool bBind = true;
            if (pThis->m_pWeightSet && bHardwareSkinning)
                bBind = uParameter && BindSkinStreams(pThis, sel.pSkinned, nCount, binding);
            else if (bSoftwareSkinning && QorCast<XPaletteWeightSet>(pThis->m_pWeightSet) && uParameter)
                pPositions = XOglSkinPositions(pThis, pPositions, nCount);
            if (bBind)
                binding.Point(SlStream::kCoord, uParameter, 3, GL_FLOAT, pPositions, nCount);
            pThis->m_uVertexCount = nCount;
        }
        else if (auto* pNormals = QorDynamicCast<XNormal3fSet>(pSet))
            PointDirections(pThis, binding, SlStream::kNormal,
                            CachedParameter(nHandle, uProgram, "INvert.Normal", "IN.Normal"), pNormals->m_Elements,
                            pThis->m_SkinnedNormals, bSoftwareSkinning);
        else if (auto* pBinormals = QorDynamicCast<XBinormal3fSet>(pSet))
            PointDirections(pThis, binding, SlStream::kTangent,
                            CachedParameter(nHandle, uProgram, "INvert.Binormal", "IN.Binormal"),
                            pBinormals->m_Elements, pThis->m_SkinnedBasis[0], bSoftwareSkinning);
        else if (auto* pTangents = QorDynamicCast<XTangent3fSet>(pSet))
            PointDirections(pThis, binding, SlStream::kTangent,
                            CachedParameter(nHandle, uProgram, "INvert.Tangent", "IN.Tangent"), pTangents->m_Elements,
                            pThis->m_SkinnedBasis[1], bSoftwareSkinning);
        else if (QorDynamicCast<XMultiTexCoordSet>(pSet))
        {
            // Bound by the fixed-function method, which counts its
            // vertices in the action's vertex count.
            XglSetUnitsInUse(2);
            const uint32_t nSaved = pThis->m_uVertexCount;
            pThis->m_uVertexCount = binding.nVertices;
            QorApplyAction(pAction, pSet);
            binding.nVertices = pThis->m_uVertexCount;
            pThis->m_uVertexCount = nSaved;
            nTexCoordSets += 2;
        }
        else if (auto* pTexCoords = QorDynamicCast<XTexCoord2fSet>(pSet))
        {
            if (nTexCoordSets >= 2)
                continue;
            const uint32_t uParameter = nTexCoordSets == 0
                                            ? CachedParameter(nHandle, uProgram, "INvert.TexCoord1", "IN.TexCoord1")
                                            : CachedParameter(nHandle, uProgram, "INvert.TexCoord2", "IN.TexCoord2");
            binding.Point(SlStream::kTexCoord, uParameter, 2, GL_FLOAT, pTexCoords->m_Elements.Elements<float>(),
                          pTexCoords->m_Elements.GetCount(), nTexCoordSets);
            ++nTexCoordSets;
        }
        else if (auto* pColours = QorDynamicCast<XColor4ubSet>(pSet))
        {
            if (bColours)
                continue;
            bColours = true;
            // Colour bytes reach the program as 0..1, as the layer feeds
            // byte varyings.
            binding.Point(SlStream::kColour, CachedParameter(nHandle, uProgram, "INvert.Colour", "IN.Colour"), 4,
                          GL_UNSIGNED_BYTE, pColours->m_Elements.Elements<uint8_t>(), pColours->m_Elements.GetCount());
        }
    }
    if (sel.pVert)
        sel.pVert->m_uReserved = 1;
    if (sel.pSkinned)
        sel.pSkinned->m_uReserved = 1;

    if (XContainer* pIndexSet = pGeo->m_pIndexSet.Get())
        QorApplyAction(pAction, pIndexSet);
    else
        pThis->m_pIndices = nullptr;

    // Indices come from client memory: a draw that would read past the
    // bound index array, or without one, or whose indices run past a bound
    // stream, is refused with a report.
    const uint32_t nPrimitives = pGeo->m_uPrimitiveCount;
    const bool bIndicesFit = nPrimitives == 0 || QOR_CHECK(!pThis->m_pIndices || pThis->m_uMaxIndex < binding.nVertices,
                                                           "A draw reads past the bound vertex arrays");
    auto fits = [&](uint64_t nStart, uint64_t nCount) {
        return bIndicesFit && QOR_CHECK(pThis->m_pIndices && nStart + nCount <= pThis->m_uIndexCount,
                                        "The geometry's primitives must stay inside its index array");
    };
    if (pGeo->m_eType == 0)
    {
        if (nPrimitives && fits(0, 3ull * nPrimitives))
            g_Gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * nPrimitives), pThis->m_IndexType,
                              pThis->m_pIndices);
    }
    else if (pGeo->m_eType == 1)
    {
        const uint32_t nStrips = std::min(nPrimitives, pGeo->m_StripLength.GetCount());
        QOR_CHECK(nStrips == nPrimitives, "Every strip needs its length");
        const uint16_t* pLengths = pGeo->m_StripLength.Elements<uint16_t>();
        uint64_t nStart = 0;
        for (uint32_t i = 0; i < nStrips; ++i)
        {
            const uint32_t nLength = pLengths[i];
            if (!fits(nStart, nLength))
                break;
            g_Gl.DrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(nLength), pThis->m_IndexType,
                              pThis->m_pIndices + nStart);
            if (nLength > 2)
                pThis->m_uTriangleCount += nLength - 2;
            nStart += nLength;
        }
    }

    for (const SlStream& s : binding.used)
    {
        if (s.eKind == SlStream::kSkin)
            continue;
        rt.DisableClientState(s.uParameter);
        if (!g_pApiState)
            continue;
        switch (s.eKind)
        {
        case SlStream::kCoord:
            g_pApiState->m_WantedArrays[kXglVertexArray] = g_pApiState->m_ApiArrays[kXglVertexArray] = 0;
            break;
        case SlStream::kNormal:
            g_pApiState->m_WantedArrays[kXglNormalArray] = g_pApiState->m_ApiArrays[kXglNormalArray] = 0;
            break;
        case SlStream::kColour:
            g_pApiState->m_WantedArrays[kXglColorArray] = g_pApiState->m_ApiArrays[kXglColorArray] = 0;
            break;
        case SlStream::kTexCoord:
            XglSetClientActiveUnit(s.uTexUnit);
            XglMarkTexCoordArrayOff();
            g_pApiState->m_WantedArrays[kXglTexCoordArray] = g_pApiState->m_ApiArrays[kXglTexCoordArray] = 0;
            break;
        default:
            break;
        }
    }
    if (g_pApiState)
        XglSetClientActiveUnit(0);
    for (const SlStream& s : binding.used)
        if (s.eKind == SlStream::kSkin)
            rt.DisableClientState(s.uParameter);
    pThis->m_uTriangleCount += nPrimitives;
    return S_OK;
}

const XMethodBinding c_XOglSlGeometryMethods[] = {{&XSlShaderInstance::c_clsid, &SlShaderInstanceMethod, 1, 0},
                                                  {&XSlGeoSet::c_clsid, &SlGeoSetMethod, 1, 0},
                                                  {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglSlGeometryMethods)
