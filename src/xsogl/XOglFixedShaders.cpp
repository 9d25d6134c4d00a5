// The fixed-function shader methods of the OpenGL draw action and the
// screen-text method. A shader applies its render states and binds its
// texture stages through the state manager; the two-texture shaders also
// program the texture environment of units 0 and 1 and leave a reset
// routine behind, which the shape method runs after the geometry so the
// next shape starts from the default environment.
//
// Unit selection and wanted texture targets go through the GL state cache,
// so only changes reach GL.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorProcessor.h"
#include "xbase/XDebug.h"
#include "xs/RenderStateManager.h"
#include "xs/XS_Actions.h"
#include "xs/XCamera.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_CustomShaders.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_SlShaders.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglScreenMatrices.h"
#include "xsogl/XglApiState.h"

namespace
{
XOglDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XOglDrawAction*>(pAction);
}

XStateManager* States(XOglDrawAction* pThis)
{
    return static_cast<XStateManager*>(pThis->GetStateManager());
}

XContainer* At(const QorMFMember& list, uint32_t i)
{
    return static_cast<XContainer*>(list.Elements<IXSerializable*>()[i]);
}

// Applies a shader's render-state attributes through the state manager.
// The list holds serialisable references; the manager takes attributes.
void ApplyAttributes(XOglDrawAction* pThis, const QorMFMember& list)
{
    XStateManager* pStates = States(pThis);
    if (!pStates)
        return;
    static std::vector<XAttribute*> s_Scratch; // main thread only, reused
    const uint32_t n = list.GetCount();
    s_Scratch.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        s_Scratch[i] = QorCast<XAttribute>(At(list, i));
    pStates->ApplyStates(s_Scratch.data(), n);
}

void SetStage(XOglDrawAction* pThis, XTextureStage* pStage, uint32_t nUnit)
{
    if (XStateManager* pStates = States(pThis))
        pStates->SetStageState(pStage, nUnit);
}

XTextureStage* DefaultStage()
{
    return XStateManagerSingleton::Get()->GetDefaultStage();
}

void TexEnv(GLenum pname, GLint param)
{
    g_Gl.TexEnvi(GL_TEXTURE_ENV, pname, param);
}

// The environment a unit has when no shader programs it.
void ResetUnitEnv()
{
    TexEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
    TexEnv(GL_COMBINE_RGB, GL_MODULATE);
    TexEnv(GL_SOURCE0_RGB, GL_TEXTURE);
    TexEnv(GL_OPERAND0_RGB, GL_SRC_COLOR);
    TexEnv(GL_SOURCE1_RGB, GL_PREVIOUS);
    TexEnv(GL_OPERAND1_RGB, GL_SRC_COLOR);
}

void Combine(GLint nFunction, GLint nSource0, GLint nSource1)
{
    TexEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    TexEnv(GL_COMBINE_RGB, nFunction);
    TexEnv(GL_SOURCE0_RGB, nSource0);
    TexEnv(GL_OPERAND0_RGB, GL_SRC_COLOR);
    TexEnv(GL_SOURCE1_RGB, nSource1);
    TexEnv(GL_OPERAND1_RGB, GL_SRC_COLOR);
}

void SetTexGen(GLint nMode, bool bWithR)
{
    g_Gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, nMode);
    g_Gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, nMode);
    if (bWithR)
        g_Gl.TexGeni(GL_R, GL_TEXTURE_GEN_MODE, nMode);
    g_Gl.Enable(GL_TEXTURE_GEN_S);
    g_Gl.Enable(GL_TEXTURE_GEN_T);
    if (bWithR)
        g_Gl.Enable(GL_TEXTURE_GEN_R);
}

void DisableTexGen(bool bWithR)
{
    g_Gl.Disable(GL_TEXTURE_GEN_S);
    g_Gl.Disable(GL_TEXTURE_GEN_T);
    if (bWithR)
        g_Gl.Disable(GL_TEXTURE_GEN_R);
}

// Unit 0 back to the default, keeping its third combiner argument at the
// constant colour's alpha.
void ResetUnitZero()
{
    XglSetActiveUnit(0);
    ResetUnitEnv();
    TexEnv(GL_SOURCE2_RGB, GL_CONSTANT);
    TexEnv(GL_OPERAND2_RGB, GL_SRC_ALPHA);
}

// ---- reset routines ----

void ResetTwoUnits(XOglDrawAction* pThis, XContainer*)
{
    XglSetActiveUnit(1);
    ResetUnitEnv();
    ResetUnitZero();
    pThis->m_uOglFlags &= static_cast<uint8_t>(~(XOglDrawAction::kFlagOwnUnits | XOglDrawAction::kFlagMultiTexCoords));
}

void ResetCubeReflection(XOglDrawAction* pThis, XContainer*)
{
    XglSetActiveUnit(1);
    g_Gl.MatrixMode(GL_TEXTURE);
    g_Gl.PopMatrix();
    g_Gl.MatrixMode(GL_MODELVIEW);
    DisableTexGen(true);
    ResetUnitEnv();
    ResetUnitZero();
    pThis->m_uOglFlags &= static_cast<uint8_t>(~XOglDrawAction::kFlagOwnUnits);
}

void ResetSphereMap(XOglDrawAction*, XContainer*)
{
    XglSetActiveUnit(1);
    DisableTexGen(false);
    TexEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
    XglSetActiveUnit(0);
}

void ResetTextureMatrix(XOglDrawAction*, XContainer*)
{
    g_Gl.MatrixMode(GL_TEXTURE);
    g_Gl.LoadIdentity();
    g_Gl.MatrixMode(GL_MODELVIEW);
}

// ---- shaders ----

// The programmable state another shape left in force is put back first.
bool EndProgrammable(XOglDrawAction* pThis)
{
    if (!pThis->m_pSlGeoState && !pThis->m_pSlShaderInstance)
        return false;
    pThis->ResetApiState();
    return true;
}

HRESULT SimpleShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XSimpleShader* pShader = static_cast<XSimpleShader*>(pCtr);
    pThis->m_uOglFlags &= static_cast<uint8_t>(~XOglDrawAction::kFlagOwnUnits);
    if (EndProgrammable(pThis))
    {
        pThis->m_pSlGeoState = nullptr;
        pThis->m_pSlShaderInstance = nullptr;
    }
    ApplyAttributes(pThis, pShader->m_Attributes);
    // The first stage is unit 0's, and a stage binds on the active unit: a
    // programmable draw before may have left another unit active.
    XglSetActiveUnit(0);
    XglSetUnitsInUse(1);
    XTextureStage* pFirst =
        pShader->m_TextureStages.GetCount() ? QorCast<XTextureStage>(At(pShader->m_TextureStages, 0)) : nullptr;
    if (pFirst)
        SetStage(pThis, pFirst, 0);
    else
    {
        SetStage(pThis, DefaultStage(), 0);
        XglClearTextureTargets(g_pApiState->m_uActiveUnit);
    }
    XglApplyUnitTargets(0);
    return S_OK;
}

HRESULT MultiTexFontMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XMultiTexFont* pFont = static_cast<XMultiTexFont*>(pCtr);
    pThis->SetFont(pFont);
    pThis->m_uOglFlags &= static_cast<uint8_t>(~XOglDrawAction::kFlagOwnUnits);
    EndProgrammable(pThis);
    XglSetActiveUnit(0);
    XglSetUnitsInUse(1);
    ApplyAttributes(pThis, pFont->m_Attributes);
    XTextureStage* pStage = nullptr;
    if (pThis->m_uFontPage < pFont->m_FontPages.GetCount())
        if (auto* pPage = QorCast<XMultiTexFontPage>(At(pFont->m_FontPages, pThis->m_uFontPage)))
            pStage = QorCast<XTextureStage>(pPage->m_pTexture.Get());
    SetStage(pThis, pStage ? pStage : DefaultStage(), 0);
    return S_OK;
}

// Both two-texture shaders need a second image unit; without one the shape
// is drawn with the attributes alone and no reset is left behind, since it
// would select the missing unit.
// Registers the reset, applies the attributes and, with two units, binds the
// first stage on unit 0 as a 2-D texture; false when there is one unit.
bool BeginTwoUnits(XOglDrawAction* pThis, XOglDrawAction::LastDrawCallback_t pfnReset, const QorMFMember& attributes,
                   XTextureStage* pFirst)
{
    const bool bTwoUnits = g_pApiState->m_uImageUnitCount >= 2;
    if (bTwoUnits)
        pThis->m_pfnLastDraw = pfnReset;
    ApplyAttributes(pThis, attributes);
    if (!bTwoUnits)
        return false;
    pThis->m_uOglFlags |= XOglDrawAction::kFlagOwnUnits;
    XglSetUnitsInUse(2);
    XglSetActiveUnit(0);
    XglWantTextureTarget(GL_TEXTURE_2D);
    SetStage(pThis, pFirst, 0);
    return true;
}

HRESULT LightmapShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XLightmapShader* pShader = static_cast<XLightmapShader*>(pCtr);
    QOR_CHECK(pShader->GetDiffuse() != nullptr, "pShader->GetDiffuse() != 0");
    QOR_CHECK(pShader->GetLightmap() != nullptr, "pShader->GetLightmap() != 0");
    if (!BeginTwoUnits(pThis, &ResetTwoUnits, pShader->m_Attributes, pShader->GetDiffuse()))
        return S_OK;
    Combine(GL_MODULATE, GL_TEXTURE0, GL_TEXTURE1);
    XglSetActiveUnit(1);
    SetStage(pThis, pShader->GetLightmap(), 1);
    XglWantTextureTarget(GL_TEXTURE_2D);
    Combine(GL_MODULATE, GL_PREVIOUS, GL_PRIMARY_COLOR);
    return S_OK;
}

// The reflection of a cube map follows the view: the model-view's rotation
// part, scaled by the inverse of its determinant and transposed, is
// multiplied onto unit 1's texture matrix.
void LoadCubeReflectionMatrix()
{
    float af[16] = {};
    g_Gl.GetFloatv(GL_MODELVIEW_MATRIX, af);
    af[12] = af[13] = af[14] = 0.0f;
    XMatrix4f m;
    static_assert(sizeof(m) == sizeof(af));
    std::memcpy(&m, af, sizeof(af));
    const float fDet = m.Determinant();
    // A singular model-view would fill the texture matrix with infinities.
    if (QOR_CHECK(fDet != 0.0f, "A cube reflection needs an invertible model-view matrix"))
        for (float& f : af)
            f /= fDet;
    float afT[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            afT[c * 4 + r] = af[r * 4 + c];
    g_Gl.MatrixMode(GL_TEXTURE);
    g_Gl.PushMatrix();
    g_Gl.MultMatrixf(afT);
    g_Gl.MatrixMode(GL_MODELVIEW);
}

HRESULT MultiTexShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XMultiTexShader* pShader = static_cast<XMultiTexShader*>(pCtr);
    XTextureStage* pLayer2 = pShader->GetLayer2();
    const bool bCube = QorIsKindOf<XCubeTextureMap>(pLayer2);
    QOR_CHECK(pShader->GetLayer1() != nullptr, "pShader->GetLayer1() != 0");
    QOR_CHECK(pLayer2 != nullptr, "pShader->GetLayer2() != 0");
    if (!BeginTwoUnits(pThis, bCube ? &ResetCubeReflection : &ResetTwoUnits, pShader->m_Attributes,
                       pShader->GetLayer1()))
        return S_OK;
    // Unit 0 blends Layer1 into Layer2 by the alpha of Layer1's texel (cube
    // case) or of the vertex colour.
    Combine(GL_INTERPOLATE, GL_TEXTURE0, GL_TEXTURE1);
    TexEnv(GL_SOURCE2_RGB, bCube ? GL_TEXTURE0 : GL_PRIMARY_COLOR);
    TexEnv(GL_OPERAND2_RGB, GL_ONE_MINUS_SRC_ALPHA);
    XglSetActiveUnit(1);
    SetStage(pThis, pLayer2, 1);
    if (bCube)
    {
        XglWantTextureTarget(GL_TEXTURE_CUBE_MAP);
        LoadCubeReflectionMatrix();
        SetTexGen(GL_REFLECTION_MAP, true);
        g_Gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g_Gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        g_Gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
    else
        XglWantTextureTarget(GL_TEXTURE_2D);
    Combine(GL_MODULATE, GL_PREVIOUS, GL_PRIMARY_COLOR);
    return S_OK;
}

HRESULT EnvironmentMapShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XEnvironmentMapShader* pShader = static_cast<XEnvironmentMapShader*>(pCtr);
    XOglTextureMap* pReflection = QorCast<XOglTextureMap>(pShader->m_pReflectionTexture.Get());
    ApplyAttributes(pThis, pShader->m_Attributes);
    pThis->m_uOglFlags |= XOglDrawAction::kFlagOwnUnits;
    XglSetUnitsInUse(2);
    XglSetActiveUnit(0);
    XglWantTextureTarget(GL_TEXTURE_2D);
    SetStage(pThis, QorCast<XTextureStage>(pShader->m_pBaseTexture.Get()), 0);
    XglApplyUnitTargets(0);
    XglSetActiveUnit(1);
    XglWantTextureTarget(GL_TEXTURE_2D);
    SetStage(pThis, pReflection, 1);
    XglApplyUnitTargets(1);
    switch (pShader->m_eBlendType)
    {
    case kOglBlendReplace:
        TexEnv(GL_TEXTURE_ENV_MODE, GL_REPLACE);
        break;
    case kOglBlendModulate:
        TexEnv(GL_TEXTURE_ENV_MODE, GL_MODULATE);
        break;
    case kOglBlendDecal:
        TexEnv(GL_TEXTURE_ENV_MODE, GL_DECAL);
        break;
    case kOglBlendAdd:
        TexEnv(GL_TEXTURE_ENV_MODE, GL_ADD);
        break;
    default:
        QOR_CHECK(false, "false");
        break;
    }
    SetTexGen(GL_SPHERE_MAP, false);
    pThis->m_pfnLastDraw = &ResetSphereMap;
    XglSetActiveUnit(0);
    pThis->m_uOglFlags &= static_cast<uint8_t>(~XOglDrawAction::kFlagOwnUnits);
    return S_OK;
}

HRESULT CloudShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XCloudShader* pShader = static_cast<XCloudShader*>(pCtr);
    pThis->m_pfnLastDraw = &ResetTextureMatrix;
    ApplyAttributes(pThis, pShader->m_Attributes);
    if (XTextureStage* pBase = QorCast<XTextureStage>(pShader->m_pBaseTexture.Get()))
    {
        GLint nMode = GL_MODELVIEW;
        g_Gl.GetIntegerv(GL_MATRIX_MODE, &nMode);
        g_Gl.MatrixMode(GL_TEXTURE);
        g_Gl.LoadIdentity();
        g_Gl.Translatef(pShader->m_fBaseOffsetU, pShader->m_fBaseOffsetV, 0.0f);
        SetStage(pThis, pBase, 0);
        g_Gl.MatrixMode(static_cast<GLenum>(nMode));
    }
    else
        SetStage(pThis, DefaultStage(), 0);
    return S_OK;
}

// ---- screen text ----

// One string: square glyphs of the font size from (x, y) rightwards. A
// byte the font has no glyph for is skipped like a space.
void EmitString(const XString& str, int32_t x, int32_t y, int32_t s, const XCoord2f* pCoords,
                const XVector2f* pSizes, uint32_t nGlyphs)
{
    const char* psz = str;
    for (uint32_t k = 0; k < str.GetLength(); ++k, x += s)
    {
        const auto c = static_cast<unsigned char>(psz[k]);
        if (c == ' ' || c >= nGlyphs)
            continue;
        const float u = pCoords[c].x, v = pCoords[c].y;
        const float du = pSizes[c].x, dv = pSizes[c].y;
        g_Gl.TexCoord2f(u, v);
        g_Gl.Vertex2i(x, y + s);
        g_Gl.TexCoord2f(u + du, v);
        g_Gl.Vertex2i(x + s, y + s);
        g_Gl.TexCoord2f(u + du, v + dv);
        g_Gl.Vertex2i(x + s, y);
        g_Gl.TexCoord2f(u, v + dv);
        g_Gl.Vertex2i(x, y);
    }
}

HRESULT ScreenTextMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XScreenText* pText = static_cast<XScreenText*>(pCtr);
    GLint anViewport[4] = {};
    g_Gl.GetIntegerv(GL_VIEWPORT, anViewport);
    XglPushScreenMatrices(anViewport);

    const uint32_t nCount = pText->m_Text.GetCount();
    const uint32_t nPositions = pText->m_Position.GetCount();
    const uint32_t nSizes = pText->m_FontSize.GetCount();
    const uint32_t nColors = pText->m_Color.GetCount();
    QOR_CHECK(nCount == nPositions, "nCount == nPositionCount");
    QOR_CHECK(nCount == nSizes, "nCount == nSizeCount");
    QOR_CHECK(nCount == nColors, "nCount == nColorCount");
    // Only strings that have all their values are drawn.
    const uint32_t n = std::min({nCount, nPositions, nSizes, nColors});

    XTexFont* pFont = QorCast<XTexFont>(pThis->GetFont());
    const uint32_t nGlyphs = pFont ? std::min(pFont->m_CharCoords.GetCount(), pFont->m_CharSizes.GetCount()) : 0;
    g_Gl.Begin(GL_QUADS);
    if (QOR_CHECK(pFont != nullptr, "Screen text needs a current texture font"))
    {
        const XString* pStrings = pText->m_Text.Elements<XString>();
        const XCoord2f* pPositions = pText->m_Position.Elements<XCoord2f>();
        const uint16_t* pSizes = pText->m_FontSize.Elements<uint16_t>();
        const XColor4f* pColors = pText->m_Color.Elements<XColor4f>();
        for (uint32_t i = 0; i < n; ++i)
        {
            g_Gl.Color4fv(&pColors[i].r);
            EmitString(pStrings[i], static_cast<int32_t>(pPositions[i].x), static_cast<int32_t>(pPositions[i].y),
                       pSizes[i], pFont->m_CharCoords.Elements<XCoord2f>(), pFont->m_CharSizes.Elements<XVector2f>(),
                       nGlyphs);
        }
    }
    g_Gl.End();
    // The colour changed behind the cache: the next flush gives it again.
    g_pApiState->m_bColorApplied = false;

    XglPopScreenMatrices();
    return S_OK;
}

// The shape: its shader, then its geometry, then whatever the shader left
// to undo; with draw bounds on, its bounding sphere is recorded last.
// Inside a display list a simple shader drawn by the simple-shader method
// starts a run, which the next shapes of the same shader continue.
HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XShape* pShape = static_cast<XShape*>(pCtr);
    pThis->FlushMatrices();
    XContainer* pShader = pShape->m_pShader.Get();
    HRESULT hr = S_OK;
    const bool bContinues = pThis->m_bBatching && pShader && pThis->ContinuesRun(pShader);
    if (!bContinues)
        pThis->m_pRepeatSet = nullptr;
    if (bContinues)
        ++pThis->m_uBatchedShapes;
    else if (pShader)
    {
        hr = QorApplyAction(pAction, pShader);
        const uint32_t nId = pShader->m_uClassId;
        const bool bSimple = pThis->m_bBatching && nId == XSimpleShader::c_class.GetContainerId() &&
                             nId < pAction->m_nMethodCount && pAction->m_pMethods[nId] == &SimpleShaderMethod &&
                             !pThis->m_pfnLastDraw;
        pThis->StartRun(bSimple ? pShader : nullptr);
    }
    else
        pThis->EndRun();
    if (XContainer* pGeometry = pShape->m_pGeometry.Get())
    {
        if (bContinues && pThis->RepeatPlainTriangles(pGeometry))
            hr = S_OK;
        else if (pThis->m_bBatching && pThis->DrawPlainTriangles(pGeometry))
            hr = S_OK;
        else
        {
            pThis->m_pRepeatSet = nullptr;
            hr = QorApplyAction(pAction, pGeometry);
        }
    }
    else
        pThis->m_pRepeatSet = nullptr;
    if (pThis->m_pfnLastDraw)
        pThis->m_pRepeatSet = nullptr;
    pThis->RunLastDrawCallback(pShader);
    pThis->RecordBounds(pShape);
    return hr;
}


} // namespace

// Here, with the display list's streak that flushes a matrix per shape.
HRESULT XOglDrawAction::ApplyMatrices()
{
    g_Gl.LoadMatrixf(reinterpret_cast<const float*>(&GetModelViewMatrix()));
    return S_OK;
}

namespace
{
// How many entries ahead DisplayListMethod asks for an entry's memory.
constexpr uint32_t kPrefetchAhead = 16;

// Asks for the first lines of the entry kPrefetchAhead places after i.
inline void PrefetchEntryAhead(void* const* ppEntries, uint32_t i, uint32_t nCount)
{
    if (i + kPrefetchAhead < nCount)
    {
        const char* pAhead = static_cast<const char*>(ppEntries[i + kPrefetchAhead]);
        __builtin_prefetch(pAhead);
        __builtin_prefetch(pAhead + 64);
        __builtin_prefetch(pAhead + 127);
    }
}

// Draws the streak that starts at entry i (see DisplayListMethod) and
// returns the first entry it did not draw (i when it drew none). Between
// its entries only world matrices are set and flushed and the repeats'
// GL calls made: neither the list nor the repeated set can change, so
// they are read once.
uint32_t DrawStreak(XOglDrawAction* pThis, void* const* ppEntries, uint32_t i, uint32_t nCount,
                    XContainer* pStreakShader, bool bStandardMatrix)
{
    XContainer* pSet = pThis->m_pRepeatSet;
    XOglDrawAction::PlainRepeat repeat;
    if (!pSet || !pThis->PlainRepeatOf(pSet, repeat))
        return i;
    const uint32_t nShape = XShape::c_class.GetContainerId();
    const uint32_t nMatrix = XMatrixEntry::c_class.GetContainerId();
    const auto nVertices = static_cast<int32_t>(repeat.nPrimitives * 3);
    uint32_t nDrawn = 0;
    for (; i < nCount; ++i)
    {
        PrefetchEntryAhead(ppEntries, i, nCount);
        auto* pEntry = static_cast<XContainer*>(ppEntries[i]);
        if (!pEntry)
            continue;
        const uint32_t nId = pEntry->m_uClassId;
        if (nId == nMatrix && bStandardMatrix)
        {
            pThis->SetWorldMatrix(static_cast<XMatrixEntry*>(pEntry)->m_Matrix);
            continue;
        }
        if (nId != nShape)
            break;
        auto* pShape = static_cast<XShape*>(pEntry);
        if (pShape->m_pShader.Get() != pStreakShader || pShape->m_pGeometry.Get() != pSet || pThis->m_pfnLastDraw)
            break;
        // ShapeMethod's steps for a continuing run and a repeated set (see
        // DrawPlainRepeat; its bookkeeping is done once, below).
        pThis->FlushOwnMatrices();
        g_Gl.VertexPointer(3, GL_FLOAT, 0, repeat.pVertices);
        g_Gl.DrawArrays(GL_TRIANGLES, 0, nVertices);
        ++nDrawn;
        if (pThis->m_bDrawBounds)
            pThis->RecordBounds(pShape);
    }
    if (nDrawn)
    {
        pThis->m_pWeightSet = nullptr;
        pThis->m_uVertexCount = repeat.nCoords;
        pThis->m_uTriangleCount += repeat.nPrimitives * nDrawn;
        pThis->m_uPlainTriangleDraws += nDrawn;
        pThis->m_uRepeatedPlainDraws += nDrawn;
        pThis->m_uBatchedShapes += nDrawn;
        pThis->m_uStreakShapes += nDrawn;
    }
    return i;
}

// The entries in order, as the standard method draws them; shapes and the
// matrices between them may batch their shaders (see ShaderRun), anything
// else ends the run before and after it is drawn.
HRESULT DisplayListMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    XDisplayList* pList = static_cast<XDisplayList*>(pCtr);
    const bool bSaved = pThis->m_bBatching;
    pThis->m_bBatching = QorGetFastPathsEnabled();
    pThis->EndRun();
    pThis->m_pRepeatSet = nullptr;
    const uint32_t nShape = XShape::c_class.GetContainerId();
    const uint32_t nMatrix = XMatrixEntry::c_class.GetContainerId();
    const bool bStandardShape = nShape < pAction->m_nMethodCount && pAction->m_pMethods[nShape] == &ShapeMethod;
    const bool bStandardMatrix =
        nMatrix < pAction->m_nMethodCount && pAction->m_pMethods[nMatrix] == &XDrawAction::DrawMatrixEntry;
    // While a shape has just drawn a repeat of its set in a continuing run,
    // and since then only standard world-matrix entries came (which set the
    // world matrix and nothing else), what the run's check reads is as it
    // read then: the next shape of that shader and set repeats without
    // checking again. Any other entry ends the streak.
    XContainer* pStreakShader = nullptr;
    HRESULT hrLast = S_OK;
    for (uint32_t i = 0; i < pList->m_Children.GetCount(); ++i)
    {
        // The entries lie apart on the heap and each draw waits on its
        // entry's first lines: those of an entry a few ahead are asked
        // for now. The list is read again each time: a function entry may
        // run code that changes it.
        const uint32_t nCount = pList->m_Children.GetCount();
        void* const* ppEntries = pList->m_Children.Elements<void*>();
        PrefetchEntryAhead(ppEntries, i, nCount);
        auto* pEntry = static_cast<XContainer*>(ppEntries[i]);
        if (!pEntry)
            continue;
        if (pStreakShader && bStandardShape && pAction->m_nDepth < XActionBase::kMaxDepth)
        {
            const uint32_t nNext = DrawStreak(pThis, ppEntries, i, nCount, pStreakShader, bStandardMatrix);
            pStreakShader = nullptr;
            if (nNext != i)
            {
                i = nNext - 1;
                continue;
            }
        }
        pStreakShader = nullptr;
        const uint32_t nId = pEntry->m_uClassId;
        const bool bInRun = nId == nShape || nId == nMatrix;
        if (!bInRun)
            pThis->EndRun();
        // Only a shape, or a world matrix set by the standard method, keeps
        // a plain set's repeat.
        if (nId != nShape && (nId != nMatrix || nId >= pAction->m_nMethodCount ||
                              pAction->m_pMethods[nId] != &XDrawAction::DrawMatrixEntry))
            pThis->m_pRepeatSet = nullptr;
        // The entry's method called here as QorApplyAction calls it; a
        // class past the table, or the depth limit, is left to it.
        HRESULT hr;
        const uint32_t nRepeatsBefore = pThis->m_uRepeatedPlainDraws;
        if (nId < pAction->m_nMethodCount && pAction->m_nDepth < XActionBase::kMaxDepth)
        {
            ++pAction->m_nDepth;
            hr = pAction->m_pMethods[nId](pAction, pEntry);
            --pAction->m_nDepth;
            // A shape that continued the run and repeated its set starts a
            // streak.
            if (nId == nShape && bStandardShape && pThis->m_pRepeatSet &&
                pThis->m_uRepeatedPlainDraws != nRepeatsBefore)
                pStreakShader = static_cast<XShape*>(pEntry)->m_pShader.Get();
        }
        else
            hr = QorApplyAction(pAction, pEntry);
        if (hr < 0)
            hrLast = hr;
        if (!bInRun)
            pThis->EndRun();
    }
    pThis->EndRun();
    pThis->m_pRepeatSet = nullptr;
    pThis->m_bBatching = bSaved;
    return hrLast;
}

const XMethodBinding c_XOglFixedShaderMethods[] = {
    {&XDisplayList::c_clsid, &DisplayListMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XSimpleShader::c_clsid, &SimpleShaderMethod, 1, 0},
    // Bound again here: the simple-shader binding would otherwise take over
    // the font, a simple shader itself, and it would never become current.
    {&XTexFont::c_clsid, &XDrawAction::DrawTexFont, 1, 0},
    {&XMultiTexShader::c_clsid, &MultiTexShaderMethod, 1, 0},
    {&XLightmapShader::c_clsid, &LightmapShaderMethod, 1, 0},
    {&XEnvironmentMapShader::c_clsid, &EnvironmentMapShaderMethod, 1, 0},
    {&XCloudShader::c_clsid, &CloudShaderMethod, 1, 0},
    {&XMultiTexFont::c_clsid, &MultiTexFontMethod, 1, 0},
    {&XScreenText::c_clsid, &ScreenTextMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglFixedShaderMethods)

void XOglDrawAction::DrawPlainRepeat(const PlainRepeat& repeat)
{
    // As BindSets with the coordinates' method, then the draw.
    m_pWeightSet = nullptr;
    g_Gl.VertexPointer(3, GL_FLOAT, 0, repeat.pVertices);
    m_uVertexCount = repeat.nCoords;
    g_Gl.DrawArrays(GL_TRIANGLES, 0, static_cast<int32_t>(repeat.nPrimitives * 3));
    m_uTriangleCount += repeat.nPrimitives;
    ++m_uPlainTriangleDraws;
    ++m_uRepeatedPlainDraws;
}

static bool SameUnits(const uint8_t* a, const uint8_t* b)
{
    uint64_t x[2], y[2];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

bool XOglDrawAction::ContinuesRun(XContainer* pShader) const
{
    const XStateManager* pStates = static_cast<const XStateManager*>(
        const_cast<XOglDrawAction*>(this)->GetStateManager());
    const XglApiState* pApi = g_pApiState;
    return pShader == m_Run.pShader && pStates && pApi && pApi == m_Run.pApiState &&
           pStates->GetEpoch() == m_Run.uEpoch && m_uOglFlags == m_Run.uOglFlags && !m_pfnLastDraw &&
           m_pSlGeoState == m_Run.pSlGeoState && m_pSlShaderInstance == m_Run.pSlShaderInstance &&
           pApi->m_uActiveUnit == m_Run.uActiveUnit && pApi->m_uUnitsInUse == m_Run.uUnitsInUse &&
           SameUnits(pApi->m_WantedUnits, m_Run.aWantedUnits) && SameUnits(pApi->m_ApiUnits, m_Run.aApiUnits);
}

void XOglDrawAction::StartRun(XContainer* pShader)
{
    XStateManager* pStates = States(this);
    if (!pShader || !pStates || !g_pApiState)
    {
        EndRun();
        return;
    }
    m_Run.pShader = pShader;
    m_Run.pApiState = g_pApiState;
    m_Run.pSlGeoState = m_pSlGeoState;
    m_Run.pSlShaderInstance = m_pSlShaderInstance;
    m_Run.uEpoch = pStates->GetEpoch();
    m_Run.uOglFlags = m_uOglFlags;
    m_Run.uActiveUnit = g_pApiState->m_uActiveUnit;
    m_Run.uUnitsInUse = g_pApiState->m_uUnitsInUse;
    std::memcpy(m_Run.aWantedUnits, g_pApiState->m_WantedUnits, sizeof m_Run.aWantedUnits);
    std::memcpy(m_Run.aApiUnits, g_pApiState->m_ApiUnits, sizeof m_Run.aApiUnits);
}

void XOglDrawAction::RunLastDrawCallback(XContainer* pShader)
{
    if (LastDrawCallback_t pfn = m_pfnLastDraw)
    {
        m_pfnLastDraw = nullptr;
        pfn(this, pShader);
    }
}

void XOglDrawAction::ResetApiState()
{
    if (XOglContext* pContext = GetOglContext())
    {
        pContext->DisableVertexProfile();
        pContext->DisableFragmentProfile();
    }
    XglSetClientActiveUnit(0);
    if (XStateManager* pStates = States(this))
        for (uint32_t n = 0; n < g_pApiState->m_uImageUnitCount; ++n)
            pStates->SetStageState(DefaultStage(), n);
    XglResetClientArrays();
    XglApplyUnitTargets(0);
}
