// The climbing rope's drawing objects: the "ClimbingRope" custom resource
// (whose instance callback "ClimbingRopeCreate" gives it an interior node),
// and below it the programmable shape "ClimbingRopeShape" with the rope's
// shader ("Root.ClimbingRope.Vert" / ".Frag", the two matrices, the rope
// texture as "Texture0"), its render states and the ribbon's geometry: 98
// triangles of 16-bit indices over two vertex streams whose buffers the
// ribbon rewrites in place.
#include "grubs/Gadgets/ClimbingRopeGadget.h"

#include <cstring>

#include "grubs/Landscape3D/SceneParts.h"
#include "grubs/framework/GameApp.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/XDebug.h"
#include "xrm/XBitmapResource.h"
#include "xrm/XCustomResource.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

using namespace SceneParts;

// Builds, refreshes and tears down the scene objects that show the rope's ribbon.
// CreateRopeGraphics makes a hidden instance, hangs a shape with its shader and geometry below it
// and keeps the addresses of the two vertex buffers. PushRibbon later copies the ribbon's arrays
// to those addresses and marks the streams changed, and ReleaseRopeGraphics gives the references
// back. StartCreator has to run before the instance is made, since its callback supplies the
// interior node the shape hangs under. The shared state is m_pGraphics: while it is null, pushing
// and releasing do nothing.
struct ClimbingRopeGadget::RopeGraphics
{
    IXResourceInstance* pInstance = nullptr;
    XPsShape* pShape = nullptr;
    XPsGeoSet* pGeo = nullptr;
    XPsVertexDataSet* apStreams[2] = {nullptr, nullptr};
    float* apBuffers[2] = {nullptr, nullptr};
};

HRESULT ClimbingRopeGadget::OnClimbingRopeCreate(XCustomInstance* pInstance)
{
    if (!pInstance)
        return E_POINTER;
    XInteriorNode* pNode = QorCreateHeld<XInteriorNode>();
    if (!pNode)
        return E_FAIL;
    const HRESULT hr = pInstance->SetContent(pNode);
    // The result is already in hr, so the creation reference is given back whether SetContent
    // succeeded or failed.
    pNode->Release();
    return hr;
}

int32_t ClimbingRopeGadget::StartCreator()
{
    GameApp::SetCreationCallback("ClimbingRopeCreate", &ClimbingRopeGadget::OnClimbingRopeCreate);
    return 0;
}

int32_t ClimbingRopeGadget::StopCreator()
{
    // Registering null under the same name undoes StartCreator.
    GameApp::SetCreationCallback("ClimbingRopeCreate", nullptr);
    return 0;
}

// If no instance can be made, m_pGraphics stays null, so PushRibbon and ReleaseRopeGraphics simply
// return afterwards.
void ClimbingRopeGadget::CreateRopeGraphics()
{
    if (!QOR_CHECK(m_pGraphics == nullptr, "m_pRopeShape == 0: Rope graphics already initialized"))
        return;
    // The ribbon is drawn with the world's other 3-D objects: an instance in
    // no layer would never be drawn.
    IXResourceInstance* pInstance = nullptr;
    const HRESULT hRes = QorHelp::GrmCreateInstance("ClimbingRope", &pInstance, kRibbonLayer, false);
    if (!QOR_CHECK(hRes >= 0 && pInstance, "((HRESULT)(hRes) >= 0)"))
        return;
    auto* pCustom = static_cast<XCustomInstance*>(pInstance);
    // The content is the node OnClimbingRopeCreate put there. If it is missing or of another type
    // the cast gives null, and the instance's root node becomes the parent instead.
    XInteriorNode* pParent = QorDynamicCast<XInteriorNode>(pCustom->GetContent());
    if (!pParent)
        pParent = pCustom->GetRootNode();
    // Set before the parts are checked: if one is missing, m_pGraphics stays set with whatever was
    // made, and ReleaseRopeGraphics is what clears it. Until then the check at the top refuses a
    // second creation.
    m_pGraphics = new RopeGraphics;
    RopeGraphics& g = *m_pGraphics;
    g.pInstance = pInstance;
    g.pShape = QorCreateHeld<XPsShape>();
    g.pGeo = QorCreateHeld<XPsGeoSet>();
    XIndexSet* pIndexSet = QorCreateHeld<XIndexSet>();
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    if (!g.pShape || !g.pGeo || !pIndexSet || !pShader || !pPrototype || !pParent)
    {
        // These three are held by locals alone, so they have to be dropped before leaving; the
        // instance, shape and geometry stay in g for ReleaseRopeGraphics.
        Drop(pIndexSet);
        Drop(pShader);
        Drop(pPrototype);
        return;
    }
    g.pShape->m_strName = "ClimbingRopeShape";
    for (XPsProgReference* pRef : {NewProgram("Root.ClimbingRope.Frag", kPsProgType_Frag),
                                   NewProgram("Root.ClimbingRope.Vert", kPsProgType_Vert)})
        if (pRef)
        {
            QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pRef);
            pRef->Release();
        }
    pShader->SetPrototype(pPrototype);
    XUniform* pWorldView = NewUniform<XUniformWorldViewMatrix>("xWorldView");
    XUniform* pWorldViewProjection = NewUniform<XUniformWorldViewProjectionMatrix>("xWorldViewProjection");
    BindUniform(pShader, pWorldView);
    BindUniform(pShader, pWorldViewProjection);
    Drop(pWorldView);
    Drop(pWorldViewProjection);

    // The indices and the starting texture coordinates come from the ribbon.
    if (uint16_t* pIndices = QorMFGetWritableData<uint16_t>(pIndexSet, &XIndexSet::m_Index, nullptr,
                                                             RopeRibbon::kMaxIndices, kResizeDiscard))
        std::memcpy(pIndices, m_Ribbon.GetIndices(), RopeRibbon::kMaxIndices * sizeof(uint16_t));
    g.pGeo->m_eType = kPsGeoType_IndexedTriangles;
    // Starts at the full count; PushRibbon replaces it with the number of triangles the ribbon
    // currently uses.
    g.pGeo->m_uPrimitiveCount = RopeRibbon::kMaxTriangles;
    g.pGeo->m_pIndexSet.Set(pIndexSet);
    // A row's place in this table is also its index in apStreams and apBuffers. PushRibbon relies
    // on positions being 0 and texture coordinates being 1.
    struct Stream
    {
        const char* pszName;
        int32_t nDimensions;
        int32_t nBinding;
        const float* pSource;
    } const aStreams[2] = {{"INvert.Position", 3, 1, m_Ribbon.GetPositions()},
                           {"INvert.TexCoord1", 2, 8, m_Ribbon.GetTexCoords()}};
    for (uint32_t s = 0; s < 2; ++s)
    {
        XPsVertexDataSet* pSet = QorCreateHeld<XPsVertexDataSet>();
        // A stream that could not be made leaves null in both arrays, which PushRibbon tests for.
        if (!pSet)
            continue;
        // Four bytes to a float: a vertex takes 3 * 4 = 12 bytes in the position stream and 2 * 4
        // = 8 in the texture stream. PushRibbon copies the same sizes, so both places must change
        // together.
        const uint32_t uBytes = RopeRibbon::kMaxVertices * static_cast<uint32_t>(aStreams[s].nDimensions) * 4u;
        uint8_t* pBytes = QorMFGetWritableData<uint8_t>(pSet, &XPsVertexDataSet::m_Data, nullptr, uBytes, kResizeDiscard);
        if (pBytes)
            std::memcpy(pBytes, aStreams[s].pSource, uBytes);
        pSet->m_strPsParameterName = aStreams[s].pszName;
        pSet->m_nDimensions = aStreams[s].nDimensions;
        pSet->m_nFormat = 5126; // 32-bit float
        pSet->m_nElementCount = static_cast<int32_t>(RopeRibbon::kMaxVertices);
        pSet->m_eUsageType = static_cast<PsVertexStreamUsageEnum>(aStreams[s].nBinding);
        pSet->m_bDynamic = true;
        pSet->SetChanged();
        QorMFAppendRef(g.pGeo, &XPsGeoSet::m_VertexData, pSet);
        // The creation reference is not released here but passes to apStreams, so the gadget holds
        // the stream for as long as it writes through the matching apBuffers address.
        g.apStreams[s] = pSet;
        g.apBuffers[s] = reinterpret_cast<float*>(pBytes);
    }

    // The texture: found among the loaded bitmaps; the ribbon is built
    // without it all the same.
    if (XPsTextureReference* pTexture = QorCreateHeld<XPsTextureReference>())
    {
        pTexture->m_strPsParameterName = "Texture0";
        IXGraphicalResourceManager* pManager = GrmGetManager();
        IXBaseResourceDescriptor* pDescriptor = pManager ? pManager->FindDescriptor("RopeTexture") : nullptr;
        // The type is tested before the static_cast, because the lookup goes by name alone.
        XOglTextureMap* pMap = pDescriptor && pDescriptor->GetType() == kRDT_Bitmap
                                   ? static_cast<XBitmapDescriptor*>(pDescriptor)->GetTexture()
                                   : nullptr;
        if (QOR_CHECK(pMap != nullptr, "Could not find rope texture resource"))
            pTexture->m_pTextureMap.Set(pMap);
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, pTexture);
        pTexture->Release();
    }
    AddState<XCullFace>(pShader, [](XCullFace* p) { p->m_eCullMode = static_cast<CullMode>(0); });
    AddState<XDepthTest>(pShader, [](XDepthTest* p) {
        p->m_bEnable = true;
        p->m_eCompareFunction = static_cast<CompareFunction>(7);
    });
    AddState<XZBufferWriteEnable>(pShader, [](XZBufferWriteEnable* p) { p->m_bEnable = true; });
    AddState<XBlendModeGL>(pShader, [](XBlendModeGL* p) {
        p->m_eSourceFactor = static_cast<BlendFactor>(7);
        p->m_eDestFactor = static_cast<BlendFactor>(6);
    });
    g.pShape->m_pGeometry.Set(g.pGeo);
    g.pShape->m_pShader.Set(pShader);
    pParent->AddChild(g.pShape);
    Drop(pIndexSet);
    Drop(pShader);
    Drop(pPrototype);
    // Hidden until PushRibbon runs with m_bRibbonShown set.
    pInstance->SetVisible(false);
}

void ClimbingRopeGadget::ReleaseRopeGraphics()
{
    if (!m_pGraphics)
        return;
    RopeGraphics& g = *m_pGraphics;
    // Drops the gadget's own references before the instance goes. The apBuffers addresses belong
    // to the streams, so they are not freed separately and must not be used after this.
    for (XPsVertexDataSet*& p : g.apStreams)
        Drop(p);
    Drop(g.pGeo);
    Drop(g.pShape);
    if (g.pInstance)
        g.pInstance->Release();
    delete m_pGraphics;
    m_pGraphics = nullptr;
}

// Hands the ribbon's current state to the scene. Visibility is set before the early return, so a
// ribbon that has just been switched off is hidden even though its vertices are no longer copied.
void ClimbingRopeGadget::PushRibbon()
{
    if (!m_pGraphics)
        return;
    RopeGraphics& g = *m_pGraphics;
    if (g.pGeo)
        g.pGeo->m_uPrimitiveCount = m_Ribbon.GetTriangleCount();
    if (g.pInstance)
        g.pInstance->SetVisible(m_bRibbonShown);
    if (!m_bRibbonShown)
        return;
    // The full vertex capacity is copied whatever the ribbon's length; the triangle count set
    // above limits what is drawn. The address dates from creation, so the stream's data must not
    // be resized in between.
    if (g.apBuffers[0])
        std::memcpy(g.apBuffers[0], m_Ribbon.GetPositions(), RopeRibbon::kMaxVertices * 3 * sizeof(float));
    if (g.apBuffers[1])
        std::memcpy(g.apBuffers[1], m_Ribbon.GetTexCoords(), RopeRibbon::kMaxVertices * 2 * sizeof(float));
    // The copies above write straight to memory, so the streams have to be told that their
    // contents changed.
    for (XPsVertexDataSet* p : g.apStreams)
        if (p)
            p->SetChanged();
}
