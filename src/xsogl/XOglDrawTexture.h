// Texture upload and texture stages: images become GL textures with their
// mip levels (compressed, float, depth, 3-D and cube faces included), and
// the stage containers set sampling, texture environment, texture units and
// texture matrices. The draw action binds the stage methods per class; the
// functions here are what those methods, and the shaders that bind several
// units themselves, share.
//
// Image pixels come from archives. Before anything reaches GL every level
// is planned: where it starts in "Data" and how many bytes GL will read
// from there (rows padded to the unpack alignment, every depth slice), and
// an image whose levels do not lie inside its data is refused whole.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

class XImage;
class XTextureStage;

// How one image format reaches GL. nAlignment 0 leaves the unpack
// alignment as GL has it; uPixelBytes is what GL reads per texel (0 for the
// block-compressed formats, whose level sizes come from the offsets).
struct XglUploadFormat
{
    uint32_t eImageFormat;
    int32_t nAlignment;
    uint32_t uInternalFormat;
    uint32_t uFormat;
    uint32_t uType;
    uint32_t uPixelBytes;
    uint32_t uBlockBytes; // bytes per 4x4 block of a compressed format
};

// The upload-table row of an image format, or null when the format cannot
// be uploaded.
const XglUploadFormat* XglFindUploadFormat(uint32_t eImageFormat);

// One level as GL will read it: its size, where its bytes start (null when
// the image has no pixels) and how many bytes GL reads from there.
struct XglUploadLevel
{
    uint32_t uWidth = 0, uHeight = 0;
    const uint8_t* pData = nullptr;
    uint64_t uBytes = 0;
};

// Plans every level of the image. nUnpackAlignment is GL's current unpack
// alignment, used for the formats whose row lies at GL's alignment. E_FAIL,
// reported, when the format is not in the upload table or a level does not
// lie inside "Data" (too few offsets, an offset past the end, a compressed
// level whose next offset lies before it, or more bytes than remain).
HRESULT XglPlanUpload(const XImage* pImage, bool b3D, int32_t nUnpackAlignment, std::vector<XglUploadLevel>* pLevels);

// Uploads every level of the image to the bound texture. uTarget 0 means
// GL_TEXTURE_3D with b3D, else GL_TEXTURE_2D; a cube face passes its face
// target. S_OK, or E_FAIL with nothing sent to GL when the plan refuses the
// image.
HRESULT XglUploadImage(XImage* pImage, bool b3D, uint32_t uTarget);

// Applies the stage's wrap, filter and anisotropy to the active unit's 2-D
// target; true when the stage asks for mipmapping.
bool XglApplySampler(XTextureStage* pStage);

// Where an image's stand-in lies in the texture replacement table: log2 of
// its width and height. Sizes past the table are reported and share its
// last entry.
void XglReplacementIndex(const XImage* pImage, uint32_t* pu, uint32_t* pv);

// The mip-level colours of the texture replacement, level 0 first (red,
// green, blue, alpha).
inline constexpr uint32_t kXglMipColourCount = 15;
extern const uint8_t c_aXglMipColours[kXglMipColourCount][4];

// Fills pCopy as the false-colour image of pSource: A8R8G8B8, twice the
// source's width and height and one level more, each level painted with
// its mip colour (levels past the colour list keep the last colour). E_FAIL,
// reported, when a doubled side would not fit the 16-bit size fields or the
// level count would pass them.
HRESULT XglBuildMipColourImage(const XImage* pSource, XImage* pCopy);
