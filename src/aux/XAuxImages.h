// What the image conversions of the auxiliary unit share: a working copy of
// an image in a new format, laid out for its levels, and the step that puts
// the converted copy's fields back into the image, which keeps its
// identity in the graph.
#pragma once

#include <cstdint>

class XImage;

// A new image (one reference) copied from the source, with the format and
// the given level count, its level layout computed; null when the format
// has no layout or memory ran out.
XImage* QorAuxConvertedCopy(XImage* pSource, uint32_t eFormat, uint32_t uMipLevels);
// Copies every field of the converted copy into the image and marks it
// changed; the copy stays the caller's.
void QorAuxTakeOver(XImage* pImage, XImage* pConverted);
