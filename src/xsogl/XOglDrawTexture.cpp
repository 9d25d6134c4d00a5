// Texture upload and the texture-stage methods of the OpenGL draw action.
#include "xsogl/XOglDrawTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "platform/gl/XGlFunctions.h"
#include "platform/shader/IXShaderRuntime.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Actions.h"
#include "xs/XS_CustomShaders.h"
#include "xs/XS_Image.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglApiResourceManager.h"
#include "xsogl/XOglCaps.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"

namespace
{
// The engine's 32-bit formats lie in memory as red, green, blue, alpha
// bytes, which is why they upload as GL_RGBA bytes.
const XglUploadFormat c_aUploadFormats[] = {
    {kImageFormat_R8G8B8, 1, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, 0},
    {kImageFormat_A8R8G8B8, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0},
    {kImageFormat_X8R8G8B8, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0},
    {kImageFormat_A1R5G5B5, 2, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, 0},
    {kImageFormat_A8, 1, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, 0},
    {kImageFormat_DXT1, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, 8},
    {kImageFormat_DXT3, 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, 16},
    {kImageFormat_DXT5, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0, 16},
    {kImageFormat_F16RGB, 0, GL_RGB16F_ARB, GL_RGB, GL_FLOAT, 12, 0},
    {kImageFormat_F16RGBA, 0, GL_RGBA16F_ARB, GL_RGBA, GL_FLOAT, 16, 0},
    {kImageFormat_F16RG, 0, GL_RGBA16F_ARB, GL_RGBA, GL_FLOAT, 16, 0},
    {kImageFormat_D24, 0, GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, 4, 0},
    {kImageFormat_D24S8, 0, GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, 4, 0},
};

// GL accepts 1, 2, 4 and 8; anything else is taken as the strictest.
uint64_t RowAlignment(int32_t n)
{
    // Zero, a negative value or 3 therefore gives 8. The result is never 0, which XglPlanUpload
    // relies on because it divides by it.
    return (n == 1 || n == 2 || n == 4) ? static_cast<uint64_t>(n) : 8u;
}

// One text shared by the range checks of XglPlanUpload, so an image is reported the same way
// whether it has too few offsets, offsets out of order or a level that runs past the data.
#define QOR_LEVEL_OUTSIDE "every level of an uploaded image lies inside its data"
} // namespace

// The row index is the mip level. The bytes are copied unchanged into A8R8G8B8 pixels, which the
// upload table sends as GL_RGBA bytes, so each row must stay in red, green, blue, alpha order. If
// kXglMipColourCount grows without new rows here, the added rows are silently zero.
const uint8_t c_aXglMipColours[kXglMipColourCount][4] = {
    {0, 255, 0, 255},     {255, 255, 255, 255}, {255, 128, 128, 255}, {255, 0, 0, 255},   {128, 0, 0, 255},
    {64, 0, 0, 255},      {128, 128, 255, 255}, {0, 0, 255, 255},     {0, 0, 128, 255},   {0, 0, 64, 255},
    {255, 255, 0, 255},   {128, 128, 64, 255},  {64, 64, 0, 255},     {128, 128, 128, 255}, {64, 64, 64, 255}};

// A linear search of the constant table. The returned pointer refers to static storage, so callers
// may keep it and must not free it.
const XglUploadFormat* XglFindUploadFormat(uint32_t eImageFormat)
{
    for (const XglUploadFormat& f : c_aUploadFormats)
        if (f.eImageFormat == eImageFormat)
            return &f;
    return nullptr;
}

// Works from the image and the alignment passed in and makes no GL calls. The list is cleared
// first, but a refusal partway through leaves it sized with only the earlier levels filled, so
// callers must look at the result before using it.
HRESULT XglPlanUpload(const XImage* pImage, bool b3D, int32_t nUnpackAlignment, std::vector<XglUploadLevel>* pLevels)
{
    pLevels->clear();
    const XglUploadFormat* pFormat = XglFindUploadFormat(pImage->m_eFormat);
    if (!QOR_CHECK(pFormat != nullptr, "the image format is one the renderer uploads"))
        return E_FAIL;
    const uint32_t nLevels = pImage->m_uMipLevels;
    const uint64_t uDataSize = pImage->m_Data.GetCount();
    const uint8_t* pData = pImage->m_Data.Elements<uint8_t>();
    const uint32_t* pOffsets = pImage->m_Offsets.Elements<uint32_t>();
    // An image without pixels is still planned. Its levels get sizes and byte counts but a null
    // pData, and GL then reserves storage for the level without reading anything.
    const bool bHasData = uDataSize != 0 && pData != nullptr;
    // The loop below indexes pOffsets by level without looking at the count again, so a short
    // offset list has to be refused here. Without data the offsets are not read and their count
    // does not matter.
    if (!QOR_CHECK(!bHasData || pImage->m_Offsets.GetCount() >= nLevels, QOR_LEVEL_OUTSIDE))
        return E_FAIL;
    uint64_t uDepth = 1;
    if (b3D)
    {
        // The const_cast only serves the cast helper; the image is not changed. An image that is
        // not an XImage3D counts as one slice, the same fallback XglUploadImage uses, so the
        // planned depth and the depth handed to GL agree.
        const XImage3D* p3D = QorDynamicCast<XImage3D>(const_cast<XImage*>(pImage));
        uDepth = p3D ? p3D->m_uDepth : 1;
    }
    // An alignment in the table wins, because XglUploadImage sets that one before sending.
    // Otherwise the plan has to follow the alignment GL has at the moment, or the byte counts
    // would not match what GL reads.
    const uint64_t uAlign = RowAlignment(pFormat->nAlignment ? pFormat->nAlignment : nUnpackAlignment);
    pLevels->resize(nLevels);
    uint32_t w = pImage->m_uWidth, h = pImage->m_uHeight;
    for (uint32_t l = 0; l < nLevels; ++l)
    {
        XglUploadLevel& level = (*pLevels)[l];
        level.uWidth = w;
        level.uHeight = h;
        // Without data, a compressed level's size is counted in whole 4x4 blocks, rounded up on
        // each side: a 10 by 10 DXT1 level is 3 * 3 blocks of 8 bytes, 72 in all.
        if (pFormat->uBlockBytes)
        {
            // A compressed level runs to the next level's offset (the last
            // to the end of the data); GL reads exactly that many bytes.
            if (bHasData)
            {
                const uint64_t uStart = pOffsets[l];
                const uint64_t uEnd = l + 1 < nLevels ? pOffsets[l + 1] : uDataSize;
                // The order of the tests matters: uStart <= uEnd comes first, so the unsigned
                // difference cannot wrap. The INT_MAX limit is there because GL takes the size as
                // a signed 32-bit value. With offsets 0 and 32 and 40 bytes of data, level 0 gets
                // 32 bytes and level 1 gets 8.
                if (!QOR_CHECK(uStart <= uEnd && uEnd <= uDataSize && uEnd - uStart <= INT_MAX, QOR_LEVEL_OUTSIDE))
                    return E_FAIL;
                level.pData = pData + uStart;
                level.uBytes = uEnd - uStart;
            }
            else
                level.uBytes = uint64_t{(w + 3u) / 4u} * ((h + 3u) / 4u) * pFormat->uBlockBytes;
        }
        else
        {
            // Rows start at the unpack alignment; the last row is read
            // without its padding.
            const uint64_t uRow = uint64_t{w} * pFormat->uPixelBytes;
            // Rounds the row up to the alignment. A 3 by 2 F16RGB level has rows of 36 bytes; at
            // alignment 8 the pitch is 40 and the level needs 40 + 36 = 76 bytes, while at
            // alignment 4 it needs 72.
            const uint64_t uPitch = (uRow + uAlign - 1) / uAlign * uAlign;
            const uint64_t nRows = uint64_t{h} * uDepth;
            // Depth slices simply count as further rows. An empty level is given 0 bytes
            // explicitly, since nRows - 1 would wrap for zero rows.
            level.uBytes = nRows && uRow ? uPitch * (nRows - 1) + uRow : 0;
            if (bHasData)
            {
                const uint64_t uStart = pOffsets[l];
                // The start is tested first, so the subtraction cannot wrap. A level that ends
                // exactly at the end of the data is accepted.
                if (!QOR_CHECK(uStart <= uDataSize && level.uBytes <= uDataSize - uStart, QOR_LEVEL_OUTSIDE))
                    return E_FAIL;
                level.pData = pData + uStart;
            }
        }
        // Each side halves on its own and stops at 1, as GL expects of a mip chain: 16x4, 8x2,
        // 4x1, 2x1, 1x1.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return S_OK;
}

// Sends to whatever texture is bound on the active unit, so the caller binds first. The whole
// image is planned before any level is sent; until then GL is only asked for its unpack alignment.
HRESULT XglUploadImage(XImage* pImage, bool b3D, uint32_t uTarget)
{
    if (!QOR_CHECK(pImage != nullptr, "pImage != 0"))
        return E_POINTER;
    const XglUploadFormat* pFormat = XglFindUploadFormat(pImage->m_eFormat);
    // Rows of the formats that keep GL's unpack alignment are read at it.
    GLint nAlignment = 4;
    // Compressed levels have no rows, so they need no alignment. A format missing from the table
    // also skips the query and is refused by the plan just after.
    if (pFormat && !pFormat->nAlignment && !pFormat->uBlockBytes)
        g_Gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &nAlignment);
    std::vector<XglUploadLevel> levels;
    if (XglPlanUpload(pImage, b3D, nAlignment, &levels) < 0)
        return E_FAIL;

    // A successful plan means the format was found, so pFormat is not null from here on. The
    // alignment set here stays in force after the upload, which is why formats without one of
    // their own ask GL for the current value instead of assuming 4.
    if (pFormat->nAlignment)
        g_Gl.PixelStorei(GL_UNPACK_ALIGNMENT, pFormat->nAlignment);
    const bool bCompressed = pFormat->uBlockBytes != 0;
    if (bCompressed)
        QOR_CHECK(g_bTextureCompressionS3TC, "g_bTextureCompressionS3TC");
    // The mip levels of a 2-D texture come from the image. With automatic generation on, sending
    // level 0 would make GL compute the lower levels itself.
    g_Gl.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    // An explicit target takes precedence. Cube faces arrive with b3D false, so each face goes
    // through the 2-D calls below with its own face target.
    const GLenum target = uTarget ? uTarget : (b3D ? GL_TEXTURE_3D : GL_TEXTURE_2D);
    const XImage3D* p3D = b3D ? QorDynamicCast<XImage3D>(pImage) : nullptr;
    const GLsizei nDepth = p3D ? p3D->m_uDepth : 1;
    const GLint nInternal = static_cast<GLint>(pFormat->uInternalFormat);
    // The index in the plan is also the GL mip level number, so the levels must stay in order from
    // the largest down.
    for (uint32_t l = 0; l < levels.size(); ++l)
    {
        const XglUploadLevel& level = levels[l];
        const auto w = static_cast<GLsizei>(level.uWidth), h = static_cast<GLsizei>(level.uHeight);
        if (bCompressed)
        {
            QOR_CHECK(g_bTextureCompression, "g_bTextureCompression");
            g_Gl.CompressedTexImage2D(target, static_cast<GLint>(l), pFormat->uInternalFormat, w, h, 0,
                                      static_cast<GLsizei>(level.uBytes), level.pData);
        }
        else if (b3D)
            g_Gl.TexImage3D(target, static_cast<GLint>(l), nInternal, w, h, nDepth, 0, pFormat->uFormat,
                            pFormat->uType, level.pData);
        else
            g_Gl.TexImage2D(target, static_cast<GLint>(l), nInternal, w, h, 0, pFormat->uFormat, pFormat->uType,
                            level.pData);
    }
    return S_OK;
}

namespace
{
// Sampling tables by engine value; 0 leaves the GL value as it is.
constexpr GLint c_aWrap[] = {0, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, 0};
// Filters that stay within one level. They serve magnification, for which GL takes no mipmap
// filters, and minification when mipmapping is off.
constexpr GLint c_aFilter[] = {GL_NEAREST, GL_NEAREST, GL_LINEAR, GL_LINEAR, GL_LINEAR};
// Indexed by the minification filter, for a mip filter of "nearest". The first half of a GL name
// is the filter inside a level and the second half is how levels are chosen; here a single level
// is picked.
constexpr GLint c_aMinMipNearest[] = {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                      GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_NEAREST};
// The same index for the other mip filters, which blend two levels. Index 1 gives
// GL_NEAREST_MIPMAP_LINEAR: the nearest texel of each of two levels, mixed.
constexpr GLint c_aMinMipLinear[] = {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR,
                                     GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};

// Values read from files may lie outside a table: they leave GL as it is.
template <size_t N>
GLint Lookup(const GLint (&table)[N], uint32_t e)
{
    // The bound comes from the array's own size, so a table can grow without a change here. A wrap
    // value of 9, for example, yields 0, which SetParameter skips.
    return e < N ? table[e] : 0;
}

void SetParameter(GLenum target, GLenum pname, GLint value)
{
    // Zero can stand for "leave it" because none of the GL wrap or filter names in the tables has
    // that value.
    if (value)
        g_Gl.TexParameteri(target, pname, value);
}
} // namespace

// GL keeps these settings in the texture object, so the texture must be bound before this is
// called. It also marks the 2-D target as wanted on the active unit, so a cube texture has to ask
// for its own target again afterwards.
bool XglApplySampler(XTextureStage* pStage)
{
    XglWantTextureTarget(GL_TEXTURE_2D);
    SetParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Lookup(c_aWrap, pStage->m_eAddressModeS));
    SetParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Lookup(c_aWrap, pStage->m_eAddressModeT));
    SetParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Lookup(c_aFilter, pStage->m_eMagFilter));
    // A mip filter of "never" (or one past the enumeration) samples
    // without mipmapping, like "none".
    const uint32_t eMip = pStage->m_eMipFilter;
    const bool bMipmapped = eMip >= kFilterModeNearest && eMip <= kFilterModeAnisotropic;
    // With minification index 2, no mipmapping gives GL_LINEAR, a mip filter of "nearest" gives
    // GL_LINEAR_MIPMAP_NEAREST, and the remaining ones give GL_LINEAR_MIPMAP_LINEAR.
    const GLint nMin = !bMipmapped                      ? Lookup(c_aFilter, pStage->m_eMinFilter)
                       : eMip == kFilterModeNearest     ? Lookup(c_aMinMipNearest, pStage->m_eMinFilter)
                                                        : Lookup(c_aMinMipLinear, pStage->m_eMinFilter);
    SetParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nMin);
    // The anisotropy parameter belongs to an extension, and GL raises an error for it where the
    // extension is absent.
    if (g_bTextureFilterAnisotropic)
        g_Gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, pStage->m_fMaxAnisotropy);
    return bMipmapped;
}

// Since each level has one flat colour, the colours on screen show which level GL samples. Only
// the source's size and level count are read, not its pixels. Doubling both sides calls for one
// more level: 64x32 with 7 levels becomes 128x64 with 8. After a failure pCopy may be partly
// changed and should be dropped.
HRESULT XglBuildMipColourImage(const XImage* pSource, XImage* pCopy)
{
    if (!QOR_CHECK(pSource != nullptr && pCopy != nullptr, "pSource != 0 && pCopy != 0"))
        return E_POINTER;
    // The copy is twice the source on each side and one level deeper, all
    // in 16-bit fields.
    if (!QOR_CHECK(pSource->m_uWidth <= 0x7FFF && pSource->m_uHeight <= 0x7FFF && pSource->m_uMipLevels < 0xFFFF,
                   "the mip-colour image of the source fits 16-bit sizes"))
        return E_FAIL;
    pCopy->m_eFormat = kImageFormat_A8R8G8B8;
    // The limit checked above keeps the cast exact: 0x7FFF doubled is 65534, while 0x8000 doubled
    // would be cut to 0.
    pCopy->m_uWidth = static_cast<uint16_t>(pSource->m_uWidth * 2);
    pCopy->m_uHeight = static_cast<uint16_t>(pSource->m_uHeight * 2);
    pCopy->m_uMipLevels = static_cast<uint16_t>(pSource->m_uMipLevels + 1);
    const uint32_t nLevels = pCopy->m_uMipLevels;
    // Format, size and level count must be set before this call, as the image is all it is given
    // to work from.
    const HRESULT hr = XImage::AllocateMipLevels(pCopy);
    if (hr < 0)
        return hr;
    // The paint loop reads one offset per level, so the count is confirmed before any is used.
    const uint32_t uCount = pCopy->m_Offsets.GetCount();
    if (!QOR_CHECK(uCount == nLevels, "uCount == nLevels"))
        return E_FAIL;
    uint8_t* pData = QorMFGetWritableData<uint8_t>(pCopy, &XImage::m_Data, nullptr, pCopy->m_Data.GetCount());
    const uint32_t* pOffsets = pCopy->m_Offsets.Elements<uint32_t>();
    for (uint32_t l = 0; l < nLevels; ++l)
    {
        XImageLevelLayout layout;
        if (!XsImageLevelLayout(kImageFormat_A8R8G8B8, pCopy->m_uWidth, pCopy->m_uHeight, l, &layout))
            return E_FAIL;
        // Level 14 takes the last row, and so does every deeper level.
        const uint8_t* pColour = c_aXglMipColours[std::min(l, kXglMipColourCount - 1)];
        uint8_t* p = pData + pOffsets[l];
        for (uint64_t i = 0; i < layout.uSize / 4; ++i)
            std::memcpy(p + i * 4, pColour, 4);
    }
    return S_OK;
}

// ---- the draw action's methods ----

namespace
{
// An unchecked cast. It holds because these methods are registered for XOglDrawAction at the end
// of the texture section, so the action they receive is one.
XOglDrawAction* Self(XActionBase* pAction)
{
    return static_cast<XOglDrawAction*>(pAction);
}

// The flag is set while a multi-texture stage or a two-texture shader hands out the units itself.
bool OwnUnits(XActionBase* pAction)
{
    return (Self(pAction)->m_uOglFlags & XOglDrawAction::kFlagOwnUnits) != 0;
}

// Without the flag test, a texture drawn as one stage of several would cut the units in use back
// to one and switch off its neighbours.
void UseOneUnit(XActionBase* pAction)
{
    if (!OwnUnits(pAction))
        XglSetUnitsInUse(1);
}

// A stage without a generator resets the state explicitly; otherwise the generation set up by an
// earlier stage would carry over to this one.
void ApplyTextureGen(XActionBase* pAction, XTextureStage* pStage)
{
    if (XContainer* pGen = pStage->m_pTextureGen.Get())
        QorApplyAction(pAction, pGen);
    else
        XglResetTexGen();
}

// Makes the stage's texture object and records it in the GL object ledger,
// so it goes with the stage.
bool CreateTextureName(XTextureStage* pStage)
{
    // The name starts at 0 so that a failed call can be recognised. Zero also means "no texture
    // yet" in m_uApiHandle, and that is what makes the draw methods come here.
    GLuint u = 0;
    g_Gl.GenTextures(1, &u);
    if (!QOR_CHECK(u != 0, "glGenTextures made a name"))
        return false;
    // The reference obtained from Get is given back once the name is registered.
    if (XOglApiResourceManager* pLedger = XOglApiResourceManager::Get())
    {
        pLedger->RegisterTexture(pStage, u);
        pLedger->Release();
    }
    pStage->m_uApiHandle = u;
    return true;
}

// Reached through the action when TextureMapMethod applies its image; by then the map's texture is
// already bound.
HRESULT ImageMethod(XActionBase*, XContainer* pCtr)
{
    return XglUploadImage(static_cast<XImage*>(pCtr), false, 0);
}

HRESULT Image3DMethod(XActionBase*, XContainer* pCtr)
{
    return XglUploadImage(static_cast<XImage*>(pCtr), true, 0);
}

// Sets sampling and coordinate generation without binding a texture. DrawCube also calls it
// directly when it sets up a new cube texture.
HRESULT TextureStageMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pStage = static_cast<XTextureStage*>(pCtr);
    UseOneUnit(pAction);
    XglApplySampler(pStage);
    ApplyTextureGen(pAction, pStage);
    return S_OK;
}

// The order is create, bind, set sampling, then upload, because sampling and upload both act on
// the bound texture. If the texture field holds no image, the unit's targets are cleared and the
// call succeeds, so the geometry is drawn untextured.
HRESULT TextureMapMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pMap = static_cast<XTextureMap*>(pCtr);
    XImage* pImage = QorCast<XImage>(pMap->m_pTexture.Get());
    if (!pImage)
    {
        XglClearTextureTargets(g_pApiState->m_uActiveUnit);
        return S_OK;
    }
    bool bUpload = false;
    if (pMap->m_uApiHandle == 0)
    {
        if (!CreateTextureName(pMap))
            return E_FAIL;
        bUpload = true;
    }
    // A changed image is sent again into the same texture object. A new texture with a changed
    // image still uploads only once, since both cases raise the same flag.
    if (pImage->IsChanged())
    {
        pImage->ClearChanged();
        bUpload = true;
    }
    g_Gl.BindTexture(GL_TEXTURE_2D, pMap->m_uApiHandle);
    const bool bMipmapped = XglApplySampler(pMap);
    ApplyTextureGen(pAction, pMap);
    // A single level cannot be mipmapped: GL would see an incomplete
    // texture and sample nothing.
    if (pImage->m_uMipLevels <= 1 && bMipmapped)
        g_Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    HRESULT hr = S_OK;
    if (bUpload)
    {
        // The image is applied through the action rather than uploaded directly, so the method
        // bound to its class does the work.
        UseOneUnit(pAction);
        hr = QorApplyAction(pAction, pImage);
    }
    XglWantTextureTarget(GL_TEXTURE_2D);
    return hr;
}

// The environment belongs to the texture unit, not to the texture object, so it has to be set on
// each draw. Replace and unknown blend values both end as GL_REPLACE.
void ApplyEnvironment(XOglTextureMap* pMap)
{
    GLint nMode = GL_REPLACE;
    switch (pMap->m_eBlend)
    {
    case kOglBlendModulate:
        nMode = GL_MODULATE;
        break;
    case kOglBlendDecal:
        nMode = GL_DECAL;
        break;
    case kOglBlendBlend:
        // Only GL_BLEND uses this constant colour here. The cast requires m_BlendColor to be four
        // consecutive floats.
        g_Gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, reinterpret_cast<const GLfloat*>(&pMap->m_BlendColor));
        nMode = GL_BLEND;
        break;
    case kOglBlendAdd:
        nMode = GL_ADD;
        break;
    default:
        break;
    }
    g_Gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, nMode);
}

HRESULT OglTextureMapMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pMap = static_cast<XOglTextureMap*>(pCtr);
    UseOneUnit(pAction);
    const HRESULT hr = TextureMapMethod(pAction, pCtr);
    // Without a texture the unit's targets were just cleared, so the environment is left alone.
    if (pMap->m_pTexture.Get())
        ApplyEnvironment(pMap);
    return hr;
}

void BindSampler(XSlTextureMap* pMap, uint32_t uTexture)
{
    IXShaderRuntime& runtime = XShaderRuntime();
    runtime.SetTextureParameter(pMap->m_uSlApiHandle, uTexture);
    runtime.EnableTextureParameter(pMap->m_uSlApiHandle);
}

HRESULT SlTextureMapMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pMap = static_cast<XSlTextureMap*>(pCtr);
    // The plain map method must run first: on the first draw it creates m_uApiHandle, and binding
    // earlier would hand the shader texture 0.
    const HRESULT hr = OglTextureMapMethod(pAction, pCtr);
    BindSampler(pMap, pMap->m_uApiHandle);
    return hr;
}

// The six faces in field order (right, left, top, bottom, front, back).
struct CubeFaces
{
    // Entry i goes to pTargets[i], so both arrays must keep the same face order. A null entry is
    // skipped by the upload.
    XImage* apImages[6] = {};
    const GLenum* pTargets = nullptr;
};

// Here the third and fourth faces, top and bottom, are +Y and -Y, the reverse of the shader cube's
// table below.
constexpr GLenum c_aCubeMapTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                         GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                         GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
// The shader cube's "Top" is the -Y face and its "Bottom" the +Y face.
constexpr GLenum c_aSlCubeTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                        GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
                                        GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

// The face fields of either cube class in field order.
template <class Cube>
std::array<XContainer*, 6> FaceFields(Cube* pCube)
{
    // The order must match both target tables. Swapping two fields here would put their images on
    // each other's faces without any error.
    return {pCube->m_pRight.Get(), pCube->m_pLeft.Get(),  pCube->m_pTop.Get(),
            pCube->m_pBottom.Get(), pCube->m_pFront.Get(), pCube->m_pBack.Get()};
}

// Faces are uploaded only when the texture object is made.
HRESULT DrawCube(XActionBase* pAction, XTextureStage* pStage, const CubeFaces& faces)
{
    // Clearing the targets keeps a texture left on the unit by an earlier draw from showing on
    // this geometry.
    if (!g_bTextureCubeMap)
    {
        XglClearTextureTargets(g_pApiState->m_uActiveUnit);
        return E_FAIL;
    }
    XglWantTextureTarget(GL_TEXTURE_CUBE_MAP);
    bool bNew = false;
    if (pStage->m_uApiHandle == 0)
    {
        if (!CreateTextureName(pStage))
            return E_FAIL;
        bNew = true;
    }
    g_Gl.BindTexture(GL_TEXTURE_CUBE_MAP, pStage->m_uApiHandle);
    // Later draws only bind. The sampling stays in the texture object, so changes to the stage's
    // sampling fields or its faces after the first draw do not reach GL through this function.
    if (!bNew)
        return S_OK;
    HRESULT hr = TextureStageMethod(pAction, pStage);
    if (hr < 0)
        return hr;
    XglApplySampler(pStage);
    ApplyTextureGen(pAction, pStage);
    // The sampling calls above asked for the unit's 2-D target; the unit
    // samples the cube from this first draw on.
    XglWantTextureTarget(GL_TEXTURE_CUBE_MAP);
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (!faces.apImages[i])
            continue;
        hr = XglUploadImage(faces.apImages[i], false, faces.pTargets[i]);
        if (hr < 0)
            return hr;
    }
    return S_OK;
}

// The faces of this class are images themselves; a field holding anything else becomes null and
// its face is skipped.
HRESULT CubeTextureMapMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pCube = static_cast<XCubeTextureMap*>(pCtr);
    CubeFaces faces;
    const std::array<XContainer*, 6> apFaces = FaceFields(pCube);
    for (uint32_t i = 0; i < 6; ++i)
        faces.apImages[i] = QorCast<XImage>(apFaces[i]);
    faces.pTargets = c_aCubeMapTargets;
    return DrawCube(pAction, pCube, faces);
}

// The faces here are texture maps, so the image is found one step further in. The sampling
// settings of those maps are not used.
HRESULT SlCubeTextureMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pCube = static_cast<XSLCubeTexture*>(pCtr);
    CubeFaces faces;
    const std::array<XContainer*, 6> apFaces = FaceFields(pCube);
    for (uint32_t i = 0; i < 6; ++i)
        if (XTextureMap* pFace = QorCast<XTextureMap>(apFaces[i]))
            faces.apImages[i] = QorCast<XImage>(pFace->m_pTexture.Get());
    faces.pTargets = c_aSlCubeTargets;
    const HRESULT hr = DrawCube(pAction, pCube, faces);
    if (hr < 0)
        return hr;
    // These act on the cube texture that DrawCube leaves bound, so they must follow it, and they
    // override the stage's own settings on every draw. Clamping in all three directions keeps
    // filtering at a face's edge from wrapping to its opposite side, and a minification filter
    // without mipmaps lets faces with a single level work.
    g_Gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g_Gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g_Gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    g_Gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g_Gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    return hr;
}

// Stage i goes to unit i. A stage list longer than the image units is
// drawn as far as the units go, with a report: the unit tables hold 16.
HRESULT MultiTextureStageMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pMulti = static_cast<XMultiTextureStage*>(pCtr);
    XOglDrawAction* pThis = Self(pAction);
    uint32_t nStages = pMulti->m_TextureStages.GetCount();
    if (!QOR_CHECK(nStages <= g_pApiState->m_uImageUnitCount, "the stages fit the texture image units"))
        nStages = g_pApiState->m_uImageUnitCount;
    XContainer* const* ppStages = pMulti->m_TextureStages.Elements<XContainer*>();
    // Set before any stage is applied, so that UseOneUnit does nothing while the stages are drawn.
    pThis->m_uOglFlags |= XOglDrawAction::kFlagOwnUnits;
    XglSetUnitsInUse(nStages);
    for (uint32_t i = 0; i < nStages; ++i)
    {
        // A stage binds and sets its state on the active unit, so the unit is selected first. A
        // null stage still has its unit's targets applied.
        XglSetActiveUnit(i);
        if (ppStages[i])
            QorApplyAction(pAction, ppStages[i]);
        XglApplyUnitTargets(i);
    }
    // Single-texture drawing works on the active unit, so unit 0 is selected again. Clearing the
    // flag lets the next single texture reduce the units in use to one.
    XglSetActiveUnit(0);
    pThis->m_uOglFlags &= static_cast<uint8_t>(~XOglDrawAction::kFlagOwnUnits);
    return S_OK;
}

// Replaces the active unit's texture matrix. The mode must return to GL_MODELVIEW, because
// ApplyMatrices loads its matrix without selecting a mode and would otherwise overwrite the
// texture matrix.
void LoadTextureMatrix(const XTextureMatrix* pMatrix)
{
    g_Gl.MatrixMode(GL_TEXTURE);
    g_Gl.LoadMatrixf(reinterpret_cast<const GLfloat*>(&pMatrix->m_Matrix));
    g_Gl.MatrixMode(GL_MODELVIEW);
}

HRESULT TextureMatrixMethod(XActionBase*, XContainer* pCtr)
{
    LoadTextureMatrix(static_cast<XTextureMatrix*>(pCtr));
    return S_OK;
}

HRESULT TexturePlacement2DMethod(XActionBase*, XContainer* pCtr)
{
    auto* pPlacement = static_cast<XTexturePlacement2D*>(pCtr);
    // Must come before the load, which reads m_Matrix as it stands.
    pPlacement->UpdateMatrix();
    LoadTextureMatrix(pPlacement);
    return S_OK;
}

// Reports success without touching GL, so applying a generator that is bound to this method leaves
// coordinate generation as it was.
HRESULT TextureGenMethod(XActionBase*, XContainer*)
{
    return S_OK;
}

// A stand-in of the map's class with every field of the map, its own
// texture object and the mip-colour copy of the image; null when the copy
// cannot be made.
XOglTextureMap* MakeReplacement(XOglTextureMap* pMap, XImage* pImage)
{
    IXUnknown* pUnk = pMap->GetClass()->CreateInstance();
    XContainer* pMade = pUnk ? QorDynamicCast<XContainer>(static_cast<IXSerializable*>(pUnk)) : nullptr;
    auto* pCopy = QorCast<XOglTextureMap>(pMade);
    if (!pCopy)
        return nullptr;
    // This reference passes to the caller and ends up owned by the replacement table. The failure
    // paths below give it back.
    pCopy->AddRef();
    auto* pColours = QorCreateInstance<XImage>();
    if (!pColours || pCopy->CopyFrom(pMap) < 0)
    {
        pCopy->Release();
        return nullptr;
    }
    pColours->AddRef();
    pCopy->m_uApiHandle = 0;
    const HRESULT hr = XglBuildMipColourImage(pImage, pColours);
    // The image is attached before the result is tested, so releasing the copy on failure also
    // lets go of the image.
    pCopy->m_pTexture.Set(pColours);
    pColours->Release();
    if (hr < 0)
    {
        pCopy->Release();
        return nullptr;
    }
    return pCopy;
}

// Draws the stand-in for the map's image size instead of the map.
HRESULT ReplacementMethod(XActionBase* pAction, XContainer* pCtr)
{
    XOglDrawAction* pThis = Self(pAction);
    auto* pMap = static_cast<XOglTextureMap*>(pCtr);
    XImage* pImage = QorCast<XImage>(pMap->m_pTexture.Get());
    if (!pImage)
        return OglTextureMapMethod(pAction, pCtr);
    uint32_t u = 0, v = 0;
    XglReplacementIndex(pImage, &u, &v);
    auto* pSl = QorDynamicCast<XSlTextureMap>(pMap);
    XContainer*& rEntry = pThis->m_apReplacementMaps[u][v];
    if (!rEntry || (pSl && !QorDynamicCast<XSlTextureMap>(rEntry)))
    {
        XOglTextureMap* pMade = MakeReplacement(pMap, pImage);
        if (!pMade) // no stand-in for this image: it shows as it is
            return pSl ? SlTextureMapMethod(pAction, pCtr) : OglTextureMapMethod(pAction, pCtr);
        if (rEntry)
            rEntry->Release();
        rEntry = pMade;
    }
    auto* pReplacement = static_cast<XOglTextureMap*>(rEntry);
    // Called directly rather than through the action: while replacement is on, the action's entry
    // for these classes is ReplacementMethod itself, and going through it would recurse.
    const HRESULT hr = OglTextureMapMethod(pAction, pReplacement);
    // The drawn map's sampler is the one its shader reads.
    if (pSl)
        BindSampler(pSl, pReplacement->m_uApiHandle);
    return hr;
}

// The null row ends the table. A new texture class needs a row here to get a method of its own.
const XMethodBinding c_XOglTextureMethods[] = {
    {&XImage::c_clsid, &ImageMethod, 1, 0},
    {&XImage3D::c_clsid, &Image3DMethod, 1, 0},
    {&XTextureStage::c_clsid, &TextureStageMethod, 1, 0},
    {&XTextureMap::c_clsid, &TextureMapMethod, 1, 0},
    {&XOglTextureMap::c_clsid, &OglTextureMapMethod, 1, 0},
    {&XSlTextureMap::c_clsid, &SlTextureMapMethod, 1, 0},
    {&XCubeTextureMap::c_clsid, &CubeTextureMapMethod, 1, 0},
    {&XSLCubeTexture::c_clsid, &SlCubeTextureMethod, 1, 0},
    {&XMultiTextureStage::c_clsid, &MultiTextureStageMethod, 1, 0},
    {&XTextureMatrix::c_clsid, &TextureMatrixMethod, 1, 0},
    {&XTexturePlacement2D::c_clsid, &TexturePlacement2DMethod, 1, 0},
    {&XTextureGen::c_clsid, &TextureGenMethod, 1, 0},
    {&XGenericTextureGen::c_clsid, &TextureGenMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

// Adds these methods to the draw action's class; the shader and shape methods are registered for
// the same class from a table of their own.
QOR_ACTION_METHODS(XOglDrawAction, &CLSID_XOglDrawAction, c_XOglTextureMethods)

namespace
{
// floor(log2 n), 0 for 0.
uint32_t Log2(uint32_t n)
{
    // Counts the shifts until nothing is left: 300 becomes 150, 75, 37, 18, 9, 4, 2, 1, so the
    // result is 8.
    uint32_t u = 0;
    while (n >>= 1)
        ++u;
    return u;
}
} // namespace

void XglReplacementIndex(const XImage* pImage, uint32_t* pu, uint32_t* pv)
{
    // Sizes that are not powers of two round down, so 1000x256 gives 9 and 8. The checks only
    // report; the clamping afterwards limits the index.
    uint32_t u = Log2(pImage->m_uWidth), v = Log2(pImage->m_uHeight);
    QOR_CHECK(u <= XOglDrawAction::kMaxMapPow, "u <= XOglDrawAction::kMaxMapPow");
    QOR_CHECK(v <= XOglDrawAction::kMaxMapPow, "v <= XOglDrawAction::kMaxMapPow");
    *pu = std::min(u, XOglDrawAction::kMaxMapPow - 1);
    *pv = std::min(v, XOglDrawAction::kMaxMapPow - 1);
}

// Returns S_FALSE when the mode is already as asked, so the methods are not swapped twice.
HRESULT XOglDrawAction::SetTextureReplacement(bool bOn)
{
    if (bOn == m_bTextureReplacement)
        return S_FALSE;
    // Bound for the two classes alone (mode 1 does not reach derived
    // classes), so cube textures keep their own methods.
    const MethodSwap aSwaps[] = {{&XOglTextureMap::c_class, &ReplacementMethod},
                                 {&XSlTextureMap::c_class, &ReplacementMethod}};
    // The count must match the rows of aSwaps. The member flag changes only after the swap
    // succeeds, so after a failure it still describes the methods in force and the call can be
    // repeated.
    const HRESULT hr = SwapMethods(bOn, aSwaps, 2);
    if (XFAILED(hr))
        return hr;
    m_bTextureReplacement = bOn;
    return S_OK;
}

