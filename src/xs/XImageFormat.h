// The pixel formats of the engine's images, by number. Render surfaces and
// the scene script name their targets with these numbers.
#pragma once

#include <cstdint>

// Gives each pixel format a fixed number in an unsigned 32-bit type. The numbers run from 0 to 38
// without a gap, so kImageFormat_Count, 39, is one past the last format and not a format itself: a
// value is in range when it is below it. Since surfaces and scripts refer to formats by number, an
// existing entry must keep its value, and a new one belongs just before the count, which then
// moves up.
enum ImageFormat : uint32_t
{
    kImageFormat_R8G8B8 = 0,
    kImageFormat_A8R8G8B8 = 1,
    kImageFormat_X8R8G8B8 = 2,
    kImageFormat_X1R5G5B5 = 3,
    kImageFormat_A1R5G5B5 = 4,
    kImageFormat_R5G6B5 = 5,
    kImageFormat_A8 = 6,
    kImageFormat_P8 = 7,
    kImageFormat_P4 = 8,
    kImageFormat_DXT1 = 9,
    kImageFormat_DXT3 = 10,
    kImageFormat_DXT5 = 11,
    kImageFormat_NgcRGBA8 = 12,
    kImageFormat_NgcRGB5A3 = 13,
    kImageFormat_NgcR5G6B5 = 14,
    kImageFormat_NgcIA8 = 15,
    kImageFormat_NgcIA4 = 16,
    kImageFormat_NgcI8 = 17,
    kImageFormat_NgcI4 = 18,
    kImageFormat_NgcCI12A4 = 19,
    kImageFormat_NgcCI8 = 20,
    kImageFormat_NgcCI4 = 21,
    kImageFormat_NgcCMPR = 22,
    kImageFormat_NgcIndirect = 23,
    kImageFormat_P2P8 = 24,
    kImageFormat_P2P4 = 25,
    kImageFormat_Linear = 26,
    kImageFormat_F16RGB = 27,
    kImageFormat_F16RGBA = 28,
    kImageFormat_F32RGB = 29,
    kImageFormat_F32RGBA = 30,
    kImageFormat_F16RG = 31,
    kImageFormat_D16 = 32,
    kImageFormat_D24 = 33,
    kImageFormat_D32 = 34,
    kImageFormat_FD32 = 35,
    kImageFormat_D24S8 = 36,
    kImageFormat_A8R8G8B8_SCE = 37,
    kImageFormat_X8R8G8B8_LE = 38,
    kImageFormat_Count = 39,
};
