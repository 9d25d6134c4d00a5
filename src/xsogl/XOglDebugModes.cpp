// The draw action's debug modes: bound spheres drawn over the scene, and
// identification colours, which draw every shader, geometry or
// programmable shape in a colour of its own so that overdraw, sharing and
// batching show on screen. The modes swap methods in the action's own
// dispatch table when switched, so no draw method tests a flag.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "platform/gl/XGlFunctions.h"
#include "platform/shader/IXShaderRuntime.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"

namespace
{
// The cast is unchecked. It holds because SwapMethods puts these methods only into the own table
// of an XOglDrawAction.
XOglDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XOglDrawAction*>(pAction);
}

// The method the action's class binds to a container class: what a swapped
// entry stands in for, whatever the action's own table holds now.
HRESULT CallClassTableMethod(QorClass* pClass, XActionBase* pAction, XContainer* pCtr)
{
    // The lookup reads the class table on purpose. The action's own table may hold
    // ShaderColourMethod for XSimpleShader, and drawing a replacement shader through that entry
    // would assign a slot and come back here without end. With no table n stays 0, so that case
    // and an id past the end both fall to DefaultActionMethod.
    uint32_t n = 0;
    XActionDispatchTable* pTable = XOglDrawAction::c_class.GetClassTable();
    QorActionMethod_t* pMethods = pTable ? pTable->GetMethods(&n) : nullptr;
    const uint32_t nId = pClass->GetContainerId();
    return (pMethods && nId < n ? pMethods[nId] : &DefaultActionMethod)(pAction, pCtr);
}

// Draws a slot's replacement shader as a simple shader.
HRESULT DrawSlotShader(XOglDrawAction* pThis, uint32_t uSlot)
{
    // A replacement that could not be built is passed over with S_OK, so the traversal goes on and
    // the object is drawn with whatever state is in force.
    XContainer* pShader = pThis->GetReplacementShader(uSlot);
    return pShader ? CallClassTableMethod(&XSimpleShader::c_class, pThis, pShader) : S_OK;
}

// The key is the shader's address alone, without m_uKeyBase, so a shader shared between groups
// keeps one colour wherever it is used. The shader's own method is not called.
HRESULT ShaderColourMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    return DrawSlotShader(pThis, pThis->AssignIdSlot(reinterpret_cast<uintptr_t>(pCtr)));
}

// The colour has to be applied before the triangles are drawn. GroupMethod shifts m_uKeyBase by
// the core's address, so one geometry drawn under two cores gets two keys. The result returned is
// that of the geometry; a failed colour does not stop the draw.
HRESULT GeometryColourMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    DrawSlotShader(pThis, pThis->AssignIdSlot(pThis->m_uKeyBase + reinterpret_cast<uintptr_t>(pCtr)));
    return CallClassTableMethod(&XIndexedTriangleSet::c_class, pAction, pCtr);
}

// Programmable shapes take their colour from this table instead, the
// program's output being a constant.
constexpr uint32_t kConstantColourCount = 34;
const float c_aConstantColours[kConstantColourCount][4] = {
    {0, 1, 0, 1},       {1, 0, 0, 1},       {0, 0, 1, 1},       {1, 1, 0, 1},       {0, 1, 1, 1},
    {1, 1, 1, 1},       {0, 0.5f, 0, 1},    {0.5f, 0, 0, 1},    {0, 0, 0.5f, 1},    {0.5f, 0.5f, 0, 1},
    {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0.25f, 0, 1}, {0.25f, 0, 0, 1},  {0, 0, 0.25f, 1},
    {0.25f, 0.25f, 0, 1}, {0, 0.25f, 0.25f, 1}, {0.25f, 0.25f, 0.25f, 1}, {1, 0.5f, 0, 1}, {0, 1, 0.5f, 1},
    {1, 0.5f, 0.5f, 1}, {1, 1, 0.5f, 1},    {0.5f, 1, 0, 1},    {0, 0.5f, 1, 1},    {0.5f, 1, 0.5f, 1},
    {0.5f, 0.5f, 1, 1}, {1, 0.25f, 0, 1},   {0, 1, 0.25f, 1},   {1, 0.25f, 0.25f, 1}, {1, 1, 0.25f, 1},
    {0.25f, 1, 0, 1},   {0, 0.25f, 1, 1},   {0.25f, 1, 0.25f, 1}, {0.25f, 0.25f, 1, 1}};

// The default value, magenta, does not occur in the table above, so a magenta shape points to a
// constant that was not set.
const char c_szConstantColourProgram[] =
    "struct v2p {\tfloat4 Position     : POSITION;};struct p2f{\tfloat4 Color : COLOR;};uniform float4 ConstantColor "
    "=float4(1,0,1,1);void main(in v2p IN , out p2f OUT ){\tfloat4 fragColour = ConstantColor;\tOUT.Color = "
    "fragColour;}";

// Stands in for every fragment program while geometry colours are on.
HRESULT ConstantColourProgramMethod(XActionBase* pAction, XContainer*)
{
    XOglDrawAction* pThis = Self(pAction);
    IXShaderRuntime& rt = XShaderRuntime();
    auto* pProg = static_cast<XPsProg*>(pThis->m_pConstantColourProgram.Get());
    // The program is made on first use and kept by the action. It is given its source and compiled
    // again whenever it reports a change.
    if (!pProg || pProg->IsChanged())
    {
        if (!pProg)
        {
            pProg = QorCreateHeld<XPsFragProg>();
            if (!pProg)
                return E_FAIL;
            pThis->m_pConstantColourProgram = pProg;
            // Drops the creation reference. The action's member now keeps the program alive, which
            // is why pProg can still be used below.
            pProg->Release();
        }
        pProg->SetShaderProg(c_szConstantColourProgram);
        if (XOglContext* pContext = pThis->GetOglContext())
            pContext->CompileProgram(pProg);
        // The parameter belongs to the compiled program, so it is looked up again after every
        // compile. Zero means there is none, and the colour is then not set.
        pThis->m_uConstantColourParameter =
            pProg->m_uApiHandle ? rt.GetNamedParameter(pProg->m_uApiHandle, "ConstantColor") : 0;
    }
    // The key comes from the shape being drawn, not from the fragment program passed in, which
    // many shapes may share. Slots past the table wrap round: slot 40 takes entry 6, the same dark
    // green as slot 6.
    const uint32_t uSlot = pThis->AssignIdSlot(pThis->m_uKeyBase + reinterpret_cast<uintptr_t>(pThis->m_pPsShape));
    if (pThis->m_uConstantColourParameter)
        rt.SetParameter4fv(pThis->m_uConstantColourParameter, c_aConstantColours[uSlot % kConstantColourCount]);
    pThis->m_pFragmentProgram = pProg;
    rt.BindProgram(pProg->m_uApiHandle);
    return S_OK;
}

// A one-texel image of the colour, as red, green, blue, alpha bytes.
XImage* MakeTexel(const uint8_t aRgba[4])
{
    // The caller receives the creation reference and must release it. Null is returned when the
    // image or its storage cannot be made.
    XImage* pImage = QorCreateHeld<XImage>();
    if (!pImage)
        return nullptr;
    // AllocateMipLevels is given nothing but the image, so format, size and level count must be
    // filled in first. The check for at least four bytes guards the copy below.
    pImage->m_eFormat = kImageFormat_A8R8G8B8;
    pImage->m_uWidth = 1;
    pImage->m_uHeight = 1;
    pImage->m_uMipLevels = 1;
    uint8_t* pData = nullptr;
    if (XSUCCEEDED(XImage::AllocateMipLevels(pImage)) && pImage->m_Data.GetCount() >= 4)
        pData = QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, pImage->m_Data.GetCount());
    if (!pData)
    {
        pImage->Release();
        return nullptr;
    }
    std::memcpy(pData, aRgba, 4);
    return pImage;
}

// The point of the bounds sphere with its index: the poles, then nine
// rings of twenty from the top down.
XCoord3f SpherePoint(uint32_t i)
{
    if (i == 0)
        return {0.0f, 1.0f, 0.0f};
    if (i == XOglDrawAction::kSpherePoints - 1)
        return {0.0f, -1.0f, 0.0f};
    // Rings are numbered 1 to 9 and ring 5 is the equator. Index 25 gives r = 1 + 24 / 20 = 2 and
    // j = 4: latitude 90 - 2 * 18 = 54 degrees, so y is about 0.81 and rho about 0.59, at 4 * 18 =
    // 72 degrees round the axis.
    const uint32_t r = 1 + (i - 1) / 20, j = (i - 1) % 20;
    const double kPi = 3.14159265358979323846;
    const double y = std::sin((1.0 - r / 5.0) * kPi / 2.0);
    const double rho = std::sqrt(1.0 - y * y);
    const double t = j * 2.0 * kPi / 20.0;
    return {static_cast<float>(rho * std::cos(t)), static_cast<float>(y), static_cast<float>(rho * std::sin(t))};
}
} // namespace

// ---- method swaps ----

HRESULT XOglDrawAction::SwapMethods(bool bOn, const MethodSwap* pSwaps, uint32_t nSwaps)
{
    // Entries are removed by class and method together, so a mode must pass the same pairs for off
    // as it did for on. Without an own table nothing is changed, and the callers leave their flag
    // as it was.
    XActionDispatchTable* pTable = GetOwnTable();
    if (!pTable)
        return E_FAIL;
    for (uint32_t i = 0; i < nSwaps; ++i)
        if (bOn)
            pTable->AddMethod(pSwaps[i].pClass, pSwaps[i].pfnMethod, 1);
        else
            pTable->RemoveMethod(pSwaps[i].pClass, pSwaps[i].pfnMethod);
    return S_OK;
}

void XOglDrawAction::SetShaderIdColours(bool bOn)
{
    // A repeated call does nothing, so a pair is neither added twice nor removed without having
    // been added.
    if (bOn == m_bShaderIdColours)
        return;
    const MethodSwap aSwaps[] = {{&XSimpleShader::c_class, &ShaderColourMethod},
                                 {&XMultiTexShader::c_class, &ShaderColourMethod}};
    if (XSUCCEEDED(SwapMethods(bOn, aSwaps, 2)))
        m_bShaderIdColours = bOn;
}

void XOglDrawAction::SetGeometryIdColours(bool bOn)
{
    if (bOn == m_bGeometryIdColours)
        return;
    // The two-texture shader would leave its units and reset routine in
    // force under the colour; it is skipped.
    const MethodSwap aSwaps[] = {{&XIndexedTriangleSet::c_class, &GeometryColourMethod},
                                 {&XMultiTexShader::c_class, &DefaultActionMethod},
                                 {&XPsFragProg::c_class, &ConstantColourProgramMethod}};
    if (XSUCCEEDED(SwapMethods(bOn, aSwaps, 3)))
        m_bGeometryIdColours = bOn;
}

// ---- identification colours ----

void XOglDrawAction::IdSlotColour(uint32_t uSlot, uint8_t aRgba[4])
{
    // The slot is read as three base-5 digits, red the lowest, and each digit becomes a level from
    // 51 to 255, so no channel is black. Slot 37 has the digits 2, 2, 1 and gives 153, 153, 102.
    // Colours are distinct for slots below 125; at 125 blue would be 51 * 6 = 306, which does not
    // fit a byte.
    aRgba[0] = static_cast<uint8_t>(51 * (1 + uSlot % 5));
    aRgba[1] = static_cast<uint8_t>(51 * (1 + (uSlot / 5) % 5));
    aRgba[2] = static_cast<uint8_t>(51 * (1 + uSlot / 25));
    aRgba[3] = 255;
}

uint32_t XOglDrawAction::AssignIdSlot(uintptr_t uKey)
{
    for (KeyNode& node : m_Keys)
        if (node.uKey == uKey)
        {
            // Begin clears this mark on every key and End drops the keys still without it. A key
            // that misses a frame therefore gets a new slot, and probably another colour, when it
            // returns.
            node.bUsed = true;
            return node.uSlot;
        }
    const uint32_t uSlot = m_uNextSlot;
    m_Keys.push_front({uKey, uSlot, true});
    // The counter goes back to 0 after the last slot, which keeps every slot a valid index for
    // GetReplacementShader. Slots still in use are not skipped, so after a wrap two keys can share
    // a colour.
    m_uNextSlot = uSlot + 1 < kNumReplacementShaders ? uSlot + 1 : 0;
    return uSlot;
}

XContainer* XOglDrawAction::GetReplacementShader(uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < kNumReplacementShaders, "uIndex < kNumReplacementShaders"))
        return nullptr;
    if (XContainer* pShader = m_apReplacementShaders[uIndex].Get())
        return pShader;
    if (m_Palette.empty())
    {
        m_Palette.resize(kNumReplacementShaders);
        for (uint32_t k = 0; k < kNumReplacementShaders; ++k)
            IdSlotColour(k, m_Palette[k].data());
    }
    XImage* pImage = MakeTexel(m_Palette[uIndex].data());
    auto* pMap = QorCreateHeld<XOglTextureMap>();
    auto* pLighting = QorCreateHeld<XLightingEnable>();
    auto* pShader = QorCreateHeld<XSimpleShader>();
    // The shader is cached only when all four objects exist. After a failure the entry stays
    // empty, null is returned and the next request tries again.
    if (pImage && pMap && pLighting && pShader)
    {
        pMap->m_pTexture.Set(pImage);
        pLighting->m_bEnable = true;
        pLighting->m_AmbientColor = {1.0f, 1.0f, 1.0f, 1.0f};
        QorMFAppendRef(pShader, &XSimpleShader::m_TextureStages, pMap);
        QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, pLighting);
        m_apReplacementShaders[uIndex] = pShader;
    }
    // Gives up the creation references on success and failure alike. On success the cache holds
    // the shader, and the shader its parts.
    for (XContainer* p : {static_cast<XContainer*>(pImage), static_cast<XContainer*>(pMap),
                          static_cast<XContainer*>(pLighting), static_cast<XContainer*>(pShader)})
        if (p)
            p->Release();
    return m_apReplacementShaders[uIndex].Get();
}

// ---- bound spheres ----

void XOglDrawAction::SetDrawBounds(bool bOn)
{
    m_bDrawBounds = bOn;
}

void XOglDrawAction::RecordBounds(const XNode* pNode)
{
    // The flag is also switched off by SkinShapeMethod and DrawBoundSpheres, which keeps the nodes
    // drawn meanwhile out of the list.
    if (!m_bDrawBounds || !pNode)
        return;
    const XBoundSphere& s = pNode->m_Bounds;
    // Maps the unit sphere onto the node's bounds: scale by the radius, move to the centre, then
    // apply the world matrix. With radius 2 and centre (5, 0, 0), the top pole (0, 1, 0) lands at
    // (5, 2, 0) before the world matrix. The product is stored now because the action's world
    // matrix changes as the traversal goes on, while the spheres are drawn after it.
    XMatrix4f sphere;
    sphere.SetScale(s.Radius, s.Radius, s.Radius);
    sphere.m41 = s.x;
    sphere.m42 = s.y;
    sphere.m43 = s.z;
    XMatrix4f world;
    XMatrix4f::Multiply(world, sphere, GetWorldMatrix());
    m_BoundSpheres.push_back(world);
}

XContainer* XOglDrawAction::GetBoundsSphere()
{
    if (XContainer* pShape = m_pBoundsSphere.Get())
        return pShape;
    auto* pShape = QorCreateHeld<XShape>();
    auto* pShader = QorCreateHeld<XSimpleShader>();
    auto* pCull = QorCreateHeld<XCullFace>();
    auto* pBlend = QorCreateHeld<XBlendModeGL>();
    auto* pDepth = QorCreateHeld<XDepthTest>();
    auto* pWrite = QorCreateHeld<XZBufferWriteEnable>();
    auto* pGeometry = QorCreateHeld<XIndexedTriangleSet>();
    auto* pCoords = QorCreateHeld<XCoord3fSet>();
    auto* pIndices = QorCreateHeld<XIndexSet>();
    auto* pColour = QorCreateHeld<XConstColorSet>();
    // The colour set is left out of this list because the sphere can do without it; a failure of
    // any other object gives up the whole shape.
    XContainer* const apMade[] = {pShape, pShader, pCull, pBlend, pDepth, pWrite, pGeometry, pCoords, pIndices};
    bool bMade = true;
    for (XContainer* p : apMade)
        bMade = bMade && p;
    XCoord3f* pPoints =
        bMade ? QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, kSpherePoints) : nullptr;
    uint16_t* pIndex =
        bMade ? QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr, kSphereTriangles * 3) : nullptr;
    if (pPoints && pIndex)
    {
        // Both sides of the sphere are drawn, so it also shows from inside. The depth test lets
        // the scene hide it, while depth writes stay off so that spheres do not hide one another.
        pCull->m_eCullMode = kCullModeOff;
        pBlend->m_eSourceFactor = kBlendFactorSrcAlpha;
        pBlend->m_eDestFactor = kBlendFactorOne;
        pDepth->m_bEnable = true;
        pDepth->m_eCompareFunction = kCompareFunctionLessEqual;
        pWrite->m_bEnable = false;
        for (XContainer* p : {static_cast<XContainer*>(pCull), static_cast<XContainer*>(pBlend),
                              static_cast<XContainer*>(pDepth), static_cast<XContainer*>(pWrite)})
            QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, p);

        for (uint32_t i = 0; i < kSpherePoints; ++i)
            pPoints[i] = SpherePoint(i);
        uint32_t n = 0;
        auto Triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
            QOR_CHECK(a < kSpherePoints && b < kSpherePoints && c < kSpherePoints, "Invalid index");
            QOR_CHECK(n < kSphereTriangles * 3, "Invalid poly index");
            if (n >= kSphereTriangles * 3)
                return;
            pIndex[n++] = static_cast<uint16_t>(a);
            pIndex[n++] = static_cast<uint16_t>(b);
            pIndex[n++] = static_cast<uint16_t>(c);
        };
        // The top cap is a fan from point 0 round ring 1, points 1 to 20. The loop ends with (0,
        // 19, 20), and the extra triangle closes the ring.
        for (uint32_t j = 0; j < 19; ++j)
            Triangle(0, j + 1, j + 2);
        Triangle(0, 20, 1);
        // The bottom cap walks ring 9, points 161 to 180, backwards, which gives it the same
        // winding as the top cap.
        for (uint32_t j = 0; j < 19; ++j)
            Triangle(181, 180 - j, 179 - j);
        Triangle(181, 161, 180);
        // Here s is the first point of each of the eight upper rings, and each step splits one
        // quad between two rings into two triangles. The last step must wrap to the ring's start:
        // s = 21, j = 19 gives a = 40, b = 60, c = 41, d = 21. Caps and bands make 20 + 20 + 8 *
        // 20 * 2 = 360 triangles.
        for (uint32_t s = 1; s <= 141; s += 20)
            for (uint32_t j = 0; j < 20; ++j)
            {
                const uint32_t a = s + j, b = a + 20;
                const uint32_t c = j == 19 ? s + 20 : a + 21;
                const uint32_t d = j == 19 ? s : a + 1;
                Triangle(a, b, c);
                Triangle(a, c, d);
            }
        pGeometry->m_uPrimitiveCount = kSphereTriangles;
        pGeometry->m_pCoordSet.Set(pCoords);
        pGeometry->m_pIndexSet.Set(pIndices);
        // Faint white, added over the scene.
        if (pColour)
        {
            pColour->m_Color = {1.0f, 1.0f, 1.0f, 0.1f};
            pGeometry->m_pColorSet.Set(pColour);
        }
        pShape->m_pShader.Set(pShader);
        pShape->m_pGeometry.Set(pGeometry);
        // The shape is kept only once it is complete, so a failed attempt leaves the member empty
        // and the next call builds anew.
        m_pBoundsSphere = pShape;
    }
    for (XContainer* p : apMade)
        if (p)
            p->Release();
    if (pColour)
        pColour->Release();
    return m_pBoundsSphere.Get();
}

void XOglDrawAction::DrawBoundSpheres()
{
    XContainer* pSphere = GetBoundsSphere();
    if (!pSphere || m_BoundSpheres.empty())
        return;
    // The spheres count as debug triangles, not as the scene's.
    const uint32_t nSceneTriangles = m_uTriangleCount;
    // The sphere is itself a shape. Were its bounds recorded while it is drawn, the list would
    // grow under the loop that walks it.
    m_bDrawBounds = false;
    for (const XMatrix4f& m : m_BoundSpheres)
    {
        SetWorldMatrix(m);
        QorApplyAction(this, pSphere);
    }
    // The flag is set to true, not to a saved value, so this method may be called only while the
    // mode is on, as Apply does.
    m_bDrawBounds = true;
    // With 1000 scene triangles and two spheres of 360, the count reaches 1720; 720 go to the
    // debug count and the scene's returns to 1000.
    m_uDebugTriangleCount += m_uTriangleCount - nSceneTriangles;
    m_uTriangleCount = nSceneTriangles;
}
