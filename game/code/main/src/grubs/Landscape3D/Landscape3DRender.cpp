// How the landscape reaches the renderer: the mesh instance of "Landscape"
// whose group receives the two multi-shapes, the main and shadow shader
// instances with their programs, render states, uniforms and textures, the
// section geometry and the information image; the two named render
// callbacks; the texture loaders.
//
// Without a graphical resource manager (tools, tests of the maps) the scene
// objects are still made, but no instance, program or bitmap is looked up;
// without the scene classes registered the meshes and the image are kept as
// plain data.
#include <algorithm>
#include <cstring>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/SceneParts.h"
#include "qorhelp/IXCamera.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xmath/XMatrix.h"
#include "xrender/SceneScript.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XBitmapResource.h"
#include "xrm/XCustomResource.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsGeometry.h"

namespace
{
using SceneParts::Drop;
using SceneParts::BindUniform;
using SceneParts::NewUniform;

// The first character in the lowest byte, as the scene script reads a
// pass's code: a shape's tag must equal the code of the pass it is drawn in.
constexpr uint32_t FourCC(const char (&s)[5])
{
    // Going through uint8_t keeps a character above 0x7F from sign-extending into the higher
    // bytes. "NORM" comes out as 0x4D524F4E: 'N' (0x4E) lowest, 'M' (0x4D) highest.
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

// Indexes both c_apszUniform and m_pUniforms, so a new slot goes before kUniformCount and needs
// its name at the same position in the table. It also has to be bound to the shaders that read it
// in CreateRenderObjects.
enum UniformSlot
{
    kInfoFrag,
    kInfoFragRep,
    kInfoTransform,
    kCamPos,
    kIlluminationRect,
    kIlluminationSettings,
    kLightDir,
    kShadowTweak,
    kUniformCount
};
// In the order of UniformSlot. The array has a fixed size, so a forgotten name would compile and
// leave a null pointer in the last slot.
const char* const c_apszUniform[kUniformCount] = {"InfoFrag",         "InfoFragRep",          "InfoTransform",
                                                  "CamPos",           "IlluminationRect",     "IlluminationSettings",
                                                  "LightDir",         "ShadowTweak"};

const char* const c_pszMissingBitmap =
    "pBitmapDesc && \"Landscape texture file not loaded - Has the theme land bundle been loaded?\"";

// Written by UpdateShaderConstantsNow and handed out by GetGlobalLightVector. The starting value
// is what the light matrix gives for three zero angles.
float g_afGlobalLight[3] = {0.0f, 0.0f, 1.0f};
// "InfoTransform" keeps the zero depth of the first landscape updated (the
// same for every landscape).
bool g_bInfoTransformSet = false;
float g_fInfoTransformZ = 0.0f;

// A null uniform is ignored, so setters may run before CreateRenderObjects, after
// ReleaseRenderObjects or when a uniform could not be created.
void SetVector(XUniformVector4f* pUniform, float a, float b, float c, float d)
{
    if (!pUniform)
        return;
    const float v[4] = {a, b, c, d};
    pUniform->SetValue(v);
}

// Creates one render attribute, lets fn fill it in and only then attaches it to the shader. A null
// shader, or an attribute that cannot be created, leaves the state unset without a report.
template <class T, class Fn>
void SetState(XPsShaderInstance* pShader, Fn fn)
{
    if (!pShader)
        return;
    if (T* p = QorCreateHeld<T>())
    {
        fn(p);
        QorSetAttribute(pShader, p);
        // Gives up the reference from creation; the shader's own keeps the attribute alive.
        p->Release();
    }
}

// Returns a held reference that the caller must release, or null if none could be made. A program
// that is not found still yields a reference with name and type but no program. It is reported
// only if pszCheck is given.
XPsProgReference* NewProgram(const char* pszName, PsProgTypeEnum eType, const char* pszCheck)
{
    XPsProgReference* pRef = QorCreateHeld<XPsProgReference>();
    if (!pRef)
        return nullptr;
    pRef->m_strName = pszName;
    pRef->m_eType = eType;
    if (IXGraphicalResourceManager* pManager = GrmGetManager())
    {
        XPsProg* pProg = QorDynamicCast<XPsProg>(pManager->FindShaderProgram(pszName));
        if (pszCheck)
            QOR_CHECK_TEXT(pProg != nullptr, pszCheck);
        if (pProg)
            pRef->SetProg(pProg);
    }
    return pRef;
}

// Returns a held shader whose prototype lists the vertex program first and the fragment program
// second. The caller owns the result, which is null if the shader could not be created.
XPsShaderInstance* NewShader(const char* pszVert, const char* pszFrag, const char* pszVertCheck,
                             const char* pszFragCheck)
{
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    if (pShader && pPrototype)
    {
        // Both programs are looked up before the loop body first runs. Each reference is released
        // once appended, which leaves the prototype as its owner.
        for (XPsProgReference* pRef : {NewProgram(pszVert, kPsProgType_Vert, pszVertCheck),
                                       NewProgram(pszFrag, kPsProgType_Frag, pszFragCheck)})
            if (pRef)
            {
                QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pRef);
                pRef->Release();
            }
        pShader->SetPrototype(pPrototype);
    }
    Drop(pPrototype);
    return pShader;
}

// With bDepthWrite false no depth write attribute is attached at all, which is not the same as
// attaching a disabled one.
void SetRenderStates(XPsShaderInstance* pShader, bool bDepthWrite)
{
    SetState<XCullFace>(pShader, [](XCullFace* p) { p->m_eCullMode = kCullModeBack; });
    SetState<XFillMode>(pShader, [](XFillMode* p) { p->m_eFillMode = kFillModeSolid; });
    SetState<XDepthTest>(pShader, [](XDepthTest* p) {
        p->m_eCompareFunction = kCompareFunctionLessEqual;
        p->m_bEnable = true;
    });
    if (bDepthWrite)
        SetState<XZBufferWriteEnable>(pShader, [](XZBufferWriteEnable* p) { p->m_bEnable = true; });
    SetState<XAlphaTest>(pShader, [](XAlphaTest* p) { p->m_bEnable = false; });
    // Factors one and zero make the result source * 1 + destination * 0, so the land overwrites
    // what is behind it without blending.
    SetState<XBlendModeGL>(pShader, [](XBlendModeGL* p) {
        p->m_eSourceFactor = kBlendFactorOne;
        p->m_eDestFactor = kBlendFactorZero;
    });
}

XPsTextureReference* NewTextureReference(const char* pszSampler)
{
    XPsTextureReference* pRef = QorCreateHeld<XPsTextureReference>();
    if (pRef)
        pRef->m_strPsParameterName = pszSampler;
    return pRef;
}

// Appends the reference itself, not a copy, so one reference can serve several shaders and a later
// change of its map shows in all of them. Null arguments are ignored, which covers the side map
// outside forts and the plain shader without coarse meshes.
void BindTexture(XPsShaderInstance* pShader, XPsTextureReference* pRef)
{
    if (pShader && pRef)
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, pRef);
}

// The texture map of a loaded bitmap resource, or null.
XOglTextureMap* FindBitmapTexture(const char* pszBitmap)
{
    IXGraphicalResourceManager* pManager = GrmGetManager();
    IXBaseResourceDescriptor* pDescriptor = pManager ? pManager->FindDescriptor(pszBitmap) : nullptr;
    // The type has to be checked before the static_cast below, which does no check of its own.
    if (!pDescriptor || pDescriptor->GetType() != kRDT_Bitmap)
        return nullptr;
    return static_cast<XBitmapDescriptor*>(pDescriptor)->GetTexture();
}

// Null passes straight through, so a missing bitmap reaches CopyFortBlocks as a null image and is
// turned down there.
XImage* ImageOf(XOglTextureMap* pMap)
{
    return pMap ? QorDynamicCast<XImage>(pMap->m_pTexture.Get()) : nullptr;
}

// One rectangle of 4 x 4-pixel blocks copied from the right fort's image
// into the combined one.
struct BlockCopy
{
    int32_t nSourceLeft, nSourceRight;  // columns, end exclusive
    int32_t nSourceTop, nSourceBottom;  // rows downwards, bottom exclusive
    // The destination row counts down together with the source row. A source bottom of -1
    // therefore means that row 0 is still copied.
    int32_t nDestLeft, nDestTop;
};
// The pitches are the full image widths in blocks. CopyFortBlocks uses them to compute offsets
// and, times four, to check the pixel widths.
struct FortPair
{
    int32_t nDestPitch, nSourcePitch; // in blocks
    BlockCopy aCopies[4];
};
// The first two entries together move source columns 0 to 383, rows 767 to 0, to destination
// columns 384 to 767, rows 1023 to 256. The last two put 256 x 256 blocks each into destination
// rows 255 to 0, at columns 256 to 511 and 768 to 1023.
const FortPair c_FortMain = {1024,
                             640,
                             {{0, 384, 767, 383, 384, 1023},
                              {0, 384, 383, -1, 384, 639},
                              {384, 640, 767, 511, 256, 255},
                              {384, 640, 511, 255, 768, 255}}};
// Source columns 0 to 63 go to destination columns 64 to 127, and columns 64 to 127 go to 192 to
// 255, over the same rows 127 to 0. Destination columns 0 to 63 and 128 to 191 keep their content.
const FortPair c_FortSide = {256,
                             128,
                             {{0, 64, 127, 63, 64, 127},
                              {0, 64, 63, -1, 64, 63},
                              {64, 128, 127, 63, 192, 127},
                              {64, 128, 63, -1, 192, 63}}};
// DXT5 stores each 4 x 4 block in 16 bytes. The tables and offsets hold for that format only,
// hence the format check in CopyFortBlocks.
constexpr uint32_t kBlockBytes = 16;
} // namespace

// --- creation ------------------------------------------------------------------------

namespace
{
// A section's strip over uVertices 16-bit positions, zeroed, as both mesh
// levels draw it: the geometry set and its vertex data set (each held) and
// the positions' bytes, or false with nothing held.
bool CreateStripGeometry(const std::vector<uint16_t>& strip, uint32_t uVertices, XPsGeoSet** ppGeoSet,
                         XPsVertexDataSet** ppVertexData, uint8_t** ppBytes)
{
    XPsGeoSet* pGeoSet = QorCreateHeld<XPsGeoSet>();
    XPsVertexDataSet* pVertexData = QorCreateHeld<XPsVertexDataSet>();
    XIndexSet* pIndexSet = QorCreateHeld<XIndexSet>();
    // Eight bytes a vertex: four components of 16 bits, matching the dimensions and format set
    // below.
    uint8_t* pBytes = pVertexData ? QorMFGetWritableData<uint8_t>(pVertexData, &XPsVertexDataSet::m_Data, nullptr,
                                                                   8 * uVertices, kResizeDiscard)
                                  : nullptr;
    uint16_t* pIndices = pIndexSet ? QorMFGetWritableData<uint16_t>(pIndexSet, &XIndexSet::m_Index, nullptr,
                                                                    static_cast<uint32_t>(strip.size()), kResizeDiscard)
                                   : nullptr;
    // The bytes and indices are null when their owning object is, so these three tests cover all
    // five pointers.
    if (!pGeoSet || !pBytes || !pIndices)
    {
        Drop(pGeoSet);
        Drop(pVertexData);
        Drop(pIndexSet);
        return false;
    }
    std::memset(pBytes, 0, 8u * uVertices);
    std::memcpy(pIndices, strip.data(), strip.size() * sizeof(uint16_t));
    pVertexData->m_strPsParameterName = "INvert.Position";
    pVertexData->m_nDimensions = 4;
    pVertexData->m_nFormat = 5122; // signed 16-bit
    pVertexData->m_nElementCount = uVertices;
    pVertexData->m_eUsageType = kPsVertexStreamUsage_Position;
    pVertexData->m_bDynamic = true;
    pVertexData->SetChanged();
    pGeoSet->m_eType = kPsGeoType_IndexedTriangleStrip;
    // A strip of n indices makes n - 2 triangles, degenerate ones included: 10 indices give 8. The
    // subtraction is unsigned, so the strip must not have fewer than two indices.
    pGeoSet->m_uPrimitiveCount = static_cast<uint32_t>(strip.size() - 2);
    pGeoSet->m_pIndexSet.Set(pIndexSet);
    QorMFAppendRef(pGeoSet, &XPsGeoSet::m_VertexData, pVertexData);
    // The geometry set now holds the indices. The vertex data keeps its creation reference, which
    // passes to the caller along with the geometry set.
    Drop(pIndexSet);
    *ppGeoSet = pGeoSet;
    *ppVertexData = pVertexData;
    *ppBytes = pBytes;
    return true;
}
} // namespace

// Builds one mesh and two batches over it, one for the main pass and one for the shadow pass, so
// heights written once serve both. It is all or nothing: on failure the record is left as it was.
void Landscape3D::CreateSectionGeometry(SectionRecord& rRecord)
{
    XUniformVector4f* pScaler = NewUniform<XUniformVector4f>("ShortScaler");
    XPsGeoBatch* apBatch[2] = {QorCreateHeld<XPsGeoBatch>(), QorCreateHeld<XPsGeoBatch>()};
    XPsGeoSet* pGeoSet = nullptr;
    XPsVertexDataSet* pVertexData = nullptr;
    uint8_t* pBytes = nullptr;
    // The strip is tried last because it leaves nothing held when it fails, so only the scaler and
    // the batches have to be dropped here.
    if (!pScaler || !apBatch[0] || !apBatch[1] ||
        !CreateStripGeometry(GetLevel0Strip(), kSectionVertices, &pGeoSet, &pVertexData, &pBytes))
    {
        Drop(pScaler);
        Drop(apBatch[0]);
        Drop(apBatch[1]);
        return;
    }
    // 0.03125 is 1/32: a stored 64 scales to 2.0, and the signed 16-bit range spans -1024 to just
    // under 1024.
    SetVector(pScaler, 0.03125f, 0.03125f, 0.03125f, 0.03125f);
    for (XPsGeoBatch* pBatch : apBatch)
    {
        pBatch->m_pGeometry.Set(pGeoSet);
        // Each batch gets its own instance, but both point at the same scaler uniform.
        if (XUniformInstance* pInstance = QorCreateHeld<XUniformInstance>())
        {
            pInstance->SetContents(pScaler);
            QorMFAppendRef(pBatch, &XPsGeoBatch::m_Uniforms, pInstance);
            pInstance->Release();
        }
    }
    // The creation references move into the record and are given back in ReleaseRenderObjects.
    // pVertices points into the data of pVertexData and must not be used once that is dropped.
    rRecord.pGeoSet = pGeoSet;
    rRecord.pVertexData = pVertexData;
    rRecord.pVertices = reinterpret_cast<int16_t*>(pBytes);
    rRecord.pMainBatch = apBatch[0];
    rRecord.pShadowBatch = apBatch[1];
    rRecord.pScaler = pScaler;
}

// Has to run after CreateSectionGeometry, whose batches it points at the coarse mesh. The full
// mesh stays in the record, so a batch can be pointed back at it. The coarse strip and the plain
// blocks are made in two stages, and the first stands even if the second fails.
void Landscape3D::CreateCoarseGeometry(SectionRecord& rRecord)
{
    XPsGeoSet* pGeoSet = nullptr;
    XPsVertexDataSet* pVertexData = nullptr;
    uint8_t* pBytes = nullptr;
    if (!CreateStripGeometry(GetLevel1Strip(), kCoarseVertices, &pGeoSet, &pVertexData, &pBytes))
        return;
    // Both passes draw the section through it, with the full mesh's scale.
    for (XPsGeoBatch* pBatch : {rRecord.pMainBatch, rRecord.pShadowBatch})
        if (pBatch)
            pBatch->m_pGeometry.Set(pGeoSet);
    rRecord.pCoarseGeoSet = pGeoSet;
    rRecord.pCoarseVertexData = pVertexData;
    rRecord.pCoarseVertices = reinterpret_cast<int16_t*>(pBytes);
    // The vertices are still the zeroes from CreateStripGeometry, so the mesh is marked as needing
    // its heights.
    rRecord.bCoarseStale = true;
    // The plain blocks: a list of their own over the same vertices, one
    // batch for each pass that draws them, with the same scale.
    XPsGeoSet* pPlain = QorCreateHeld<XPsGeoSet>();
    XIndexSet* pIndexSet = QorCreateHeld<XIndexSet>();
    XPsGeoBatch* apBatch[2] = {QorCreateHeld<XPsGeoBatch>(), QorCreateHeld<XPsGeoBatch>()};
    // The coarse strip is already in the record and stays in use; only the plain fields remain
    // unset.
    if (!pPlain || !pIndexSet || !apBatch[0] || !apBatch[1])
    {
        Drop(pPlain);
        Drop(pIndexSet);
        Drop(apBatch[0]);
        Drop(apBatch[1]);
        return;
    }
    pPlain->m_eType = kPsGeoType_IndexedTriangles;
    // Starts empty, with no indices reserved. Unlike the strips this is a plain triangle list, so
    // each triangle will take three indices.
    pPlain->m_uPrimitiveCount = 0;
    pPlain->m_pIndexSet.Set(pIndexSet);
    // Sharing the vertex data means that a height written to the coarse mesh moves the plain
    // blocks too; only the index lists differ.
    QorMFAppendRef(pPlain, &XPsGeoSet::m_VertexData, pVertexData);
    Drop(pIndexSet);
    for (XPsGeoBatch* pBatch : apBatch)
    {
        pBatch->m_pGeometry.Set(pPlain);
        // The scaler is null if CreateSectionGeometry failed for this record; the batches are then
        // made without a scale.
        if (XUniformInstance* pInstance = rRecord.pScaler ? QorCreateHeld<XUniformInstance>() : nullptr)
        {
            pInstance->SetContents(rRecord.pScaler);
            QorMFAppendRef(pBatch, &XPsGeoBatch::m_Uniforms, pInstance);
            pInstance->Release();
        }
    }
    rRecord.pPlainGeoSet = pPlain;
    rRecord.pPlainBatch = apBatch[0];
    rRecord.pPlainShadowBatch = apBatch[1];
    rRecord.uPlainTriangles = 0;
}

// Leaves m_pInfo pointing at kImageRows * kImageColumns * 4 bytes, inside the image if there is
// one and otherwise in m_pOwnInfo. Code that writes through m_pInfo need not know which. A further
// call keeps the existing buffer and only clears it.
void Landscape3D::CreateInformationImage()
{
    if (!m_pInfoImage)
    {
        m_pInfoImage = QorCreateHeld<XImage>();
        if (m_pInfoImage)
        {
            m_pInfoImage->m_uWidth = kImageColumns;
            m_pInfoImage->m_uHeight = kImageRows;
            m_pInfoImage->m_uMipLevels = 1;
            m_pInfoImage->m_eFormat = kImageFormat_A8R8G8B8;
            m_pInfoImage->m_bModifiable = true;
            // The size, level count and format must be set before this call. On failure the image
            // is dropped, which is why the pointer is tested again below.
            if (XFAILED(XImage::AllocateMipLevels(m_pInfoImage)))
                Drop(m_pInfoImage);
        }
        if (m_pInfoImage)
        {
            m_pInfo = QorMFGetWritableData<uint8_t>(m_pInfoImage, &XImage::m_Data, nullptr,
                                                    static_cast<uint32_t>(kImageRows * kImageColumns * 4));
            m_pInfoMap = QorCreateHeld<XOglTextureMap>();
            if (m_pInfoMap)
            {
                m_pInfoMap->m_pTexture.Set(m_pInfoImage);
                // Clamping keeps linear filtering at the border from mixing in texels of the
                // opposite edge. The image has a single level, so there is no mip filter.
                m_pInfoMap->m_eAddressModeS = kAddressModeClamp;
                m_pInfoMap->m_eAddressModeT = kAddressModeClamp;
                m_pInfoMap->m_eMagFilter = kFilterModeLinear;
                m_pInfoMap->m_eMinFilter = kFilterModeLinear;
                m_pInfoMap->m_eMipFilter = kFilterModeNone;
            }
        }
    }
    // Also reached when the image exists but gave no writable data.
    if (!m_pInfo)
    {
        m_pOwnInfo.reset(new uint8_t[static_cast<size_t>(kImageRows) * kImageColumns * 4]);
        m_pInfo = m_pOwnInfo.get();
    }
    std::memset(m_pInfo, 0, static_cast<size_t>(kImageRows) * kImageColumns * 4);
}

// May be called again: the instance and texture references are made only if missing, and
// everything from the programs on is skipped once the main shader exists. The instance comes first
// because creating it delivers the group that the shapes are added to at the end.
void Landscape3D::CreateRenderObjects()
{
    IXGraphicalResourceManager* pManager = GrmGetManager();
    // 1. The instance: the resource calls OnCreateLandscapeGeometry, which
    // keeps the group the shapes go into.
    if (pManager && !m_pInstance)
    {
        IXResourceInstance* pInstance = nullptr;
        // OnCreateLandscapeGeometry finds its landscape through ms_pSelf, so that has to be set
        // before this call.
        const HRESULT hr = pManager->CreateInstance("Landscape", &pInstance, "Main:Landscape,ForegroundShadow:Shadow", false);
        if (QOR_CHECK(XSUCCEEDED(hr), "XSUCCEEDED(Result)"))
            m_pInstance = pInstance;
        else if (pInstance)
            pInstance->Release();
    }
    // 3. The texture references of the theme's land.
    if (!m_pMainMap)
        m_pMainMap = NewTextureReference("MainMap");
    // Outside forts the side map stays null, and the later steps pass over it.
    if (m_bFort && !m_pSideMap)
        m_pSideMap = NewTextureReference("SideMap");
    // 4. Hidden until drawn.
    if (m_pInstance)
        m_pInstance->SetVisible(false);
    if (m_pMainShader)
        return;
    // 5. Programs and shaders.
    m_pMainShader = NewShader("Root.Landscape.TransformLodLand.Vert",
                              m_bFort ? "Root.Landscape.RenderLodLandFort.Frag" : "Root.Landscape.RenderLodLand.Frag",
                              "m_pTransformLodLandProg", "m_pRenderLodLandProg");
    m_pShadowShader = NewShader("Root.Landscape.TransformLodLandShadow.Vert", "Root.Landscape.RenderLodLandShadow.Frag",
                                nullptr, "m_pRenderLodLandShadowProg");
    // The plain blocks' programs come with the coarse meshes, which list
    // them.
    if (m_bCoarse)
        m_pPlainShader = NewShader("Root.Landscape.TransformLodLand.Vert",
                                   m_bFort ? "Root.Landscape.RenderLodLandFortPlain.Frag"
                                           : "Root.Landscape.RenderLodLandPlain.Frag",
                                   nullptr, "m_pRenderLodLandPlainProg");
    // 6. Render states.
    SetRenderStates(m_pMainShader, true);
    SetRenderStates(m_pShadowShader, false);
    // Null without coarse meshes, which SetState ignores.
    SetRenderStates(m_pPlainShader, true);
    // 7. Uniforms.
    for (int32_t i = 0; i < kUniformCount; ++i)
        m_pUniforms[i] = NewUniform<XUniformVector4f>(c_apszUniform[i]);
    // These four are not kept in members: once bound they are dropped below, and the shader keeps
    // them. Their values come from the renderer, not from SetVector.
    XUniform* pModelViewProj = NewUniform<XUniformWorldViewProjectionMatrix>("ModelViewProj");
    XUniform* pShadowMatrix = NewUniform<XUniformShadowMatrix>("ShadowMatrix");
    // The canvas named here is the one the "ShadowMap" proxy texture below samples, so the two
    // names must stay the same.
    XUniformTextureSize* pShadowSize = NewUniform<XUniformTextureSize>("ShadowSize");
    if (pShadowSize)
        pShadowSize->m_strRenderCanvasBufferName = "Shadow";
    XUniformProxy* pShadowColour = NewUniform<XUniformProxy>("Shadowcolour");
    if (pShadowColour)
        pShadowColour->m_strProxyName = "Themeshadowcolour";
    // The same uniform objects are bound to several shaders, so one SetVector reaches each program
    // that uses the value. The main shader takes all of them, the other two a subset.
    for (XUniform* p : {pModelViewProj, pShadowMatrix, static_cast<XUniform*>(pShadowSize),
                        static_cast<XUniform*>(m_pUniforms[kInfoFrag]), static_cast<XUniform*>(m_pUniforms[kInfoFragRep]),
                        static_cast<XUniform*>(m_pUniforms[kInfoTransform]), static_cast<XUniform*>(m_pUniforms[kCamPos]),
                        static_cast<XUniform*>(m_pUniforms[kIlluminationRect]),
                        static_cast<XUniform*>(m_pUniforms[kIlluminationSettings]), static_cast<XUniform*>(pShadowColour),
                        static_cast<XUniform*>(m_pUniforms[kLightDir]), static_cast<XUniform*>(m_pUniforms[kShadowTweak])})
        BindUniform(m_pMainShader, p);
    for (XUniform* p : {pModelViewProj, static_cast<XUniform*>(m_pUniforms[kInfoTransform]),
                        static_cast<XUniform*>(m_pUniforms[kCamPos])})
        BindUniform(m_pShadowShader, p);
    for (XUniform* p : {pModelViewProj, static_cast<XUniform*>(m_pUniforms[kInfoFrag]),
                        static_cast<XUniform*>(m_pUniforms[kInfoTransform]), static_cast<XUniform*>(m_pUniforms[kLightDir])})
        if (m_pPlainShader)
            BindUniform(m_pPlainShader, p);
    Drop(pModelViewProj);
    Drop(pShadowMatrix);
    Drop(pShadowSize);
    Drop(pShadowColour);
    if (m_bFort)
        SetVector(m_pUniforms[kShadowTweak], 3.5f, -0.5f, 0.0f, 0.0f);
    else
        SetVector(m_pUniforms[kShadowTweak], 3.5f, -0.5f, 0.0018f, 22.0f);
    // SetLightDirection may have been called before the uniform existed. It stores the vector in
    // m_afLightDir, and this line applies it now.
    SetVector(m_pUniforms[kLightDir], m_afLightDir[0], m_afLightDir[1], m_afLightDir[2], m_afLightDir[3]);
    // 8. Textures: the theme's land (a stand-in when the theme has none),
    // the information image and three surfaces of the render pipeline.
    if (pManager)
    {
        if (!BindBitmap(m_pMainMap, "Landscape02", false))
            BindBitmap(m_pMainMap, "DummyTexture", true);
        if (m_pSideMap && !BindBitmap(m_pSideMap, "Landscape01", false))
            BindBitmap(m_pSideMap, "DummyTexture", true);
    }
    // The plain shader shares the references: a theme's textures bound
    // later reach both.
    for (XPsShaderInstance* pShader : {m_pMainShader, m_pPlainShader})
    {
        BindTexture(pShader, m_pMainMap);
        BindTexture(pShader, m_pSideMap);
    }
    // Has to come before the "NormalMap" reference, which takes the texture map made here.
    CreateInformationImage();
    if (XPsTextureReference* pNormal = NewTextureReference("NormalMap"))
    {
        pNormal->m_pTextureMap.Set(m_pInfoMap);
        BindTexture(m_pMainShader, pNormal);
        BindTexture(m_pPlainShader, pNormal);
        pNormal->Release();
    }
    // Each pair is the sampler name and the render canvas it reads. Only the main shader gets
    // them; the plain shader has the land textures and the information image alone.
    static const char* const c_aProxies[3][2] = {
        {"IlluminationMap", "ILC"}, {"ShadowMap", "Shadow"}, {"ambientmap", "ObstructionMap"}};
    for (const auto& proxy : c_aProxies)
        if (XPsProxyTexture* p = QorCreateHeld<XPsProxyTexture>())
        {
            p->m_strPsParameterName = proxy[0];
            p->m_strRenderCanvasBufferName = proxy[1];
            BindTexture(m_pMainShader, p);
            p->Release();
        }
    // 9. The two shapes the sections are drawn through.
    m_pMainShape = QorCreateHeld<XPsMultiShape>();
    m_pShadowShape = QorCreateHeld<XPsMultiShape>();
    if (m_pMainShape)
    {
        m_pMainShape->m_strName = "3DLandscape";
        // The plain shape below carries the same tag, so full and plain blocks are drawn in the
        // same pass with different shaders.
        m_pMainShape->m_uPassTag = FourCC("NORM");
        m_pMainShape->m_pShader.Set(m_pMainShader);
    }
    if (m_pShadowShape)
    {
        m_pShadowShape->m_strName = "3DLandscapeShadow";
        m_pShadowShape->m_uPassTag = FourCC("SHAD");
        m_pShadowShape->m_pShader.Set(m_pShadowShader);
    }
    if (m_pPlainShader)
        m_pPlainShape = QorCreateHeld<XPsMultiShape>();
    if (m_pPlainShape)
    {
        m_pPlainShape->m_strName = "3DLandscapePlain";
        m_pPlainShape->m_uPassTag = FourCC("NORM");
        m_pPlainShape->m_pShader.Set(m_pPlainShader);
    }
    // Without an instance the shapes are made but belong to no group. With one, a null group means
    // that the callback did not run or found no root node.
    if (m_pInstance && QOR_CHECK(m_pGroup != nullptr, "m_pGroup != 0"))
        for (XPsMultiShape* pShape : {m_pMainShape, m_pShadowShape, m_pPlainShape})
            if (pShape)
                m_pGroup->AddChild(pShape);
}

// The records stay in m_Sections, emptied. Dropping the main shader also clears the guard in
// CreateRenderObjects, so a later call there builds everything anew.
void Landscape3D::ReleaseRenderObjects()
{
    for (SectionRecord& rRecord : m_Sections)
    {
        Drop(rRecord.pScaler);
        Drop(rRecord.pShadowBatch);
        Drop(rRecord.pMainBatch);
        Drop(rRecord.pVertexData);
        Drop(rRecord.pGeoSet);
        Drop(rRecord.pCoarseVertexData);
        Drop(rRecord.pCoarseGeoSet);
        Drop(rRecord.pPlainBatch);
        Drop(rRecord.pPlainShadowBatch);
        Drop(rRecord.pPlainGeoSet);
        rRecord.uPlainTriangles = 0;
        // This and pCoarseVertices are plain pointers into the vertex data or the record's own
        // buffer, both released here, so they must not survive.
        rRecord.pVertices = nullptr;
        rRecord.pOwnVertices.reset();
        rRecord.pCoarseVertices = nullptr;
        rRecord.pOwnCoarseVertices.reset();
    }
    Drop(m_pMainShape);
    Drop(m_pShadowShape);
    Drop(m_pPlainShape);
    for (XUniformVector4f*& p : m_pUniforms)
        Drop(p);
    Drop(m_pMainMap);
    Drop(m_pSideMap);
    Drop(m_pMainShader);
    Drop(m_pShadowShader);
    Drop(m_pPlainShader);
    Drop(m_pInfoMap);
    Drop(m_pInfoImage);
    // Pointed into the image just dropped or into m_pOwnInfo, which goes next.
    m_pInfo = nullptr;
    m_pOwnInfo.reset();
    Drop(m_pGroup);
    Drop(m_pInstance);
}

// --- callbacks -----------------------------------------------------------------------

HRESULT Landscape3D::OnCreateLandscapeGeometry(XCustomInstance* pInstance)
{
    // The callback is given no landscape, so it works on the one in ms_pSelf.
    Landscape3D* pSelf = ms_pSelf;
    if (!QOR_CHECK(pSelf != nullptr, "ms_pSelf") || !pInstance)
        return E_FAIL;
    XGroup* pGroup = pInstance->GetRootNode();
    // The new group is held before the old one is dropped; in the other order, getting the same
    // group again could destroy it. A null root node is stored too, and CreateRenderObjects
    // reports it.
    if (pGroup)
        pGroup->AddRef();
    Drop(pSelf->m_pGroup);
    pSelf->m_pGroup = pGroup;
    return S_OK;
}

// Does nothing while the landscape is hidden or absent, so the uniforms and the global light
// vector keep their last values.
void Landscape3D::UpdateShaderConstants()
{
    if (ms_pSelf && ms_pSelf->m_bVisible)
        ms_pSelf->UpdateShaderConstantsNow();
}

const float* Landscape3D::GetGlobalLightVector()
{
    // Points at the shared array, not a copy: the contents change with the next constants update.
    return g_afGlobalLight;
}

void Landscape3D::UpdateShaderConstantsNow()
{
    XMatrix43f light;
    light.SetScale(1.0f, 1.0f, 1.0f);
    light.RotateX(m_afLightAngles[0]);
    light.RotateY(m_afLightAngles[1]);
    light.RotateZ(m_afLightAngles[2]);
    // The third row is the z axis turned by the three light angles. As the matrix starts at unit
    // scale, it stays a unit vector.
    g_afGlobalLight[0] = light.m31;
    g_afGlobalLight[1] = light.m32;
    g_afGlobalLight[2] = light.m33;
    if (!g_bInfoTransformSet)
    {
        g_fInfoTransformZ = m_fZeroDepth;
        g_bInfoTransformSet = true;
    }
    const float fBackDepth = m_fDepth * m_fBackLayer;
    SetVector(m_pUniforms[kInfoFrag], 768.0f, 384.0f, m_fDepth, fBackDepth);
    // The same four values as "InfoFrag" in units of 192, so the first two are 4 and 2. A change
    // to one vector has to be made in the other.
    SetVector(m_pUniforms[kInfoFragRep], 768.0f / 192.0f, 384.0f / 192.0f, m_fDepth / 192.0f, fBackDepth / 192.0f);
    SetVector(m_pUniforms[kIlluminationRect], 1.0f / 1152.0f, 1.0f / 512.0f, 1.0f / 6.0f, 0.0f);
    SetVector(m_pUniforms[kIlluminationSettings], 0.009765625f, 0.01953125f, 0.0f, 0.0f);
    SetVector(m_pUniforms[kInfoTransform], 0.0f, 0.0f, g_fInfoTransformZ, 0.0f);
}

// The uniform receives the opposite of the given direction: (1, 2, 3) is stored as (-1, -2, -3,
// 0). This is separate from m_afLightAngles, which feed the global light vector.
void Landscape3D::SetLightDirection(float x, float y, float z)
{
    m_afLightDir[0] = -x;
    m_afLightDir[1] = -y;
    m_afLightDir[2] = -z;
    m_afLightDir[3] = 0.0f;
    SetVector(m_pUniforms[kLightDir], -x, -y, -z, 0.0f);
}

// Spreads the rebuilding over calls: each call takes at most one entry from one queue, with
// heights before image and image before smoothing. With three height entries and two image entries
// waiting, the first image entry is handled on the fourth call.
void Landscape3D::Update(IXCamera* pMainCamera, IXCamera* pShadowCamera, float fWaterLevel)
{
    if (!m_HeightDirty.empty())
    {
        RefreshSectionHeights(m_HeightDirty.front());
        PopFront(m_HeightDirty);
    }
    else if (!m_ImageDirty.empty())
    {
        // A reference into the queue, so the entry may be popped only after the region has been
        // rebuilt.
        const Section& s = m_ImageDirty.front();
        // Clips the 64 x 64 section to the 768 x 384 map. Column 11 gives 704 to 768, while column
        // -1 gives 0 to 0, an empty region.
        const int32_t x0 = std::max(s.sx * 64, 0), y0 = std::max(s.sy * 64, 0);
        const int32_t x1 = std::min(s.sx * 64 + 64, 768), y1 = std::min(s.sy * 64 + 64, 384);
        RebuildRegion(x0, y0, x1, y1, nullptr);
        PopFront(m_ImageDirty);
    }
    else if (!m_SmoothDirty.empty())
    {
        SmoothSection(m_SmoothDirty.front());
        PopFront(m_SmoothDirty);
    }
    else
        PopFront(m_SpareDirty);
    // Both refreshes run on every call, after the queue step, so that they see the heights it has
    // just changed.
    RefreshCoarseMeshes();
    RefreshDrawnTriangles();

    // The camera constants, the level of detail and the visible sections.
    if (pMainCamera)
    {
        // Without a main camera, "CamPos" and the level of detail stay as the last call left them.
        const XVector3f& pos = pMainCamera->GetPosition();
        SetVector(m_pUniforms[kCamPos], pos.x, pos.y, pos.z, 1.0f);
        SelectLod(pos.z);
    }
    // The land flags are renewed first, then both cameras are culled, and the draw lists are
    // rebuilt last so that they follow this call's results.
    for (SectionRecord& rRecord : m_Sections)
        rRecord.bHoldsLand = SectionHoldsLand(rRecord);
    CullSections(pMainCamera, fWaterLevel, false);
    CullSections(pShadowCamera, fWaterLevel, true);
    RebuildDrawLists();
}

// --- textures ------------------------------------------------------------------------

bool Landscape3D::BindBitmap(XPsTextureReference* pReference, const char* pszBitmap, bool bReport)
{
    // Looked up before the reference is tested, so a missing bitmap is reported even when there is
    // nothing to bind it to. The result is true only if the reference now holds the bitmap.
    XOglTextureMap* pMap = FindBitmapTexture(pszBitmap);
    if (!pMap)
    {
        // The reference keeps what it had.
        if (bReport)
            QOR_CHECK_TEXT(false, c_pszMissingBitmap);
        return false;
    }
    if (!pReference)
        return false;
    // This changes the bitmap's own texture map, so it affects every other user of that map as
    // well.
    pMap->m_eMipFilter = kFilterModeNone;
    pReference->m_pTextureMap.Set(pMap);
    pReference->m_bDataModified = true;
    return true;
}

void Landscape3D::LoadLandscapeTextures()
{
    BindBitmap(m_pMainMap, "Landscape02", true);
    if (m_pSideMap)
        BindBitmap(m_pSideMap, "Landscape01", true);
}

void Landscape3D::LoadPreviewTextures(const char* pszTheme)
{
    // The theme name is put in front: "Abc" gives "AbcPreviewLandscape02", and a null theme gives
    // "PreviewLandscape02".
    XString strName;
    strName.Format("%sPreviewLandscape02", pszTheme ? pszTheme : "");
    BindBitmap(m_pMainMap, strName, true);
    // Undoes the hiding done in CreateRenderObjects, even if the preview bitmap was not found.
    if (m_pInstance)
        m_pInstance->SetVisible(true);
}

bool Landscape3D::CopyFortBlocks(XImage* pDest, XImage* pSource, bool bSideMap)
{
    if (!pDest || !pSource)
        return false;
    // Together the two checks mean both images are DXT5, so blocks can be copied as raw bytes
    // without decoding.
    if (!QOR_CHECK(pDest->m_eFormat == pSource->m_eFormat,
                   "CopyData.pImageDest->GetFormat() == CopyData.pImageSrc->GetFormat() && \"Fort landscape images "
                   "are different formats\"") ||
        !QOR_CHECK(pDest->m_eFormat == kImageFormat_DXT5,
                   "CopyData.pImageDest->GetFormat() == kImageFormat_DXT5 && \"Fort Landscape only support DXT5 "
                   "format\""))
        return false;
    const FortPair& rPair = bSideMap ? c_FortSide : c_FortMain;
    // The rows the table reaches in each image, in blocks.
    int32_t nDestRows = 0, nSourceRows = 0;
    for (const BlockCopy& c : rPair.aCopies)
    {
        // The top rows are inclusive indices, so the highest one plus one is the number of rows
        // needed. The main table gives 768 source and 1024 destination rows.
        nSourceRows = std::max(nSourceRows, c.nSourceTop + 1);
        nDestRows = std::max(nDestRows, c.nDestTop + 1);
    }
    const uint64_t uDestBytes = static_cast<uint64_t>(nDestRows) * rPair.nDestPitch * kBlockBytes;
    // Widths must match exactly because the offsets depend on the pitch, while heights and data
    // may be larger. The main pair needs 2560 x 3072 pixels or higher as source and 4096 x 4096 or
    // higher as destination.
    const uint64_t uSourceBytes = static_cast<uint64_t>(nSourceRows) * rPair.nSourcePitch * kBlockBytes;
    // Images of other sizes than the table's would be copied out of place
    // or past their ends: they are left as they are.
    if (pDest->m_uWidth != 4 * rPair.nDestPitch || pDest->m_uHeight < 4 * nDestRows ||
        pSource->m_uWidth != 4 * rPair.nSourcePitch || pSource->m_uHeight < 4 * nSourceRows ||
        pDest->m_Data.GetCount() < uDestBytes || pSource->m_Data.GetCount() < uSourceBytes)
    {
        QorPrintf("Fort landscape images of %ux%u and %ux%u do not fit the fort layout: not combined\n",
                  static_cast<unsigned>(pDest->m_uWidth), static_cast<unsigned>(pDest->m_uHeight),
                  static_cast<unsigned>(pSource->m_uWidth), static_cast<unsigned>(pSource->m_uHeight));
        return false;
    }
    // Asks for the count the array already has, so its size does not change.
    uint8_t* pTo = QorMFGetWritableData<uint8_t>(pDest, &XImage::m_Data, nullptr, pDest->m_Data.GetCount());
    const uint8_t* pFrom = pSource->m_Data.Elements<uint8_t>();
    if (!pTo || !pFrom)
        return false;
    for (const BlockCopy& c : rPair.aCopies)
    {
        // One row of the rectangle is contiguous in both images. The first main entry copies 384 *
        // 16 = 6144 bytes a row, for the 384 rows from 767 down to 384.
        const size_t nRowBytes = static_cast<size_t>(c.nSourceRight - c.nSourceLeft) * kBlockBytes;
        for (int32_t r = c.nSourceTop, d = c.nDestTop; r > c.nSourceBottom; --r, --d)
            std::memcpy(pTo + (static_cast<size_t>(d) * rPair.nDestPitch + c.nDestLeft) * kBlockBytes,
                        pFrom + (static_cast<size_t>(r) * rPair.nSourcePitch + c.nSourceLeft) * kBlockBytes, nRowBytes);
    }
    // Marks the image as changed once all the blocks are in place.
    pDest->SetChanged();
    return true;
}

void Landscape3D::LoadFortTextures()
{
    // The right half is written into the image of "Fort_02" itself, which is then bound. If
    // "Fort_R_02" is missing or does not fit, the copy is refused and "Fort_02" is bound as it
    // stands.
    XOglTextureMap* pMain = FindBitmapTexture("Fort_02");
    QOR_CHECK_TEXT(pMain != nullptr, c_pszMissingBitmap);
    if (pMain)
    {
        CopyFortBlocks(ImageOf(pMain), ImageOf(FindBitmapTexture("Fort_R_02")), false);
        BindBitmap(m_pMainMap, "Fort_02", true);
    }
    // Handled apart from the main map, so a missing main bitmap does not stop the side map. The
    // images are combined even when there is no side reference to bind them to.
    XOglTextureMap* pSide = FindBitmapTexture("Fort_01");
    QOR_CHECK_TEXT(pSide != nullptr, c_pszMissingBitmap);
    if (pSide)
    {
        CopyFortBlocks(ImageOf(pSide), ImageOf(FindBitmapTexture("Fort_R_01")), true);
        if (m_pSideMap)
            BindBitmap(m_pSideMap, "Fort_01", true);
    }
}
