// A frame the game program's window presented, read back for the drawn
// checks of the programs run in-process: rows from the bottom, red, green,
// blue, window pixels counted from the bottom left.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "xbase/QorObjectHelpers.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XS_Image.h"
#include "xsogl/XOglWindow.h"

struct WindowPicture
{
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    std::vector<uint8_t> rgb;

    bool Empty() const { return rgb.empty(); }
    const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(static_cast<size_t>(y) * nWidth + x) * 3]; }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < nWidth && y < nHeight; }
    // The largest difference of a channel at one pixel between two frames.
    int32_t Difference(const WindowPicture& other, int32_t x, int32_t y) const
    {
        int32_t nDiff = 0;
        for (int c = 0; c < 3; ++c)
            nDiff = std::max(nDiff, std::abs(int32_t(At(x, y)[c]) - int32_t(other.At(x, y)[c])));
        return nDiff;
    }
    // The frame as a binary PPM (top row first), for looking at a failure.
    void WritePpm(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        std::fprintf(f, "P6 %d %d 255\n", nWidth, nHeight);
        for (int32_t y = nHeight - 1; y >= 0; --y)
            std::fwrite(At(0, y), 1, static_cast<size_t>(nWidth) * 3, f);
        std::fclose(f);
    }
};

// The window's current frame; empty without the OpenGL window.
inline WindowPicture ReadWindowPicture()
{
    WindowPicture picture;
    auto* pRenderer = QorDynamicCast<XOpenGLRenderManager>(QorGetRenderManager());
    if (!pRenderer || !pRenderer->GetOglWindow())
        return picture;
    XOglWindow* pWindow = pRenderer->GetOglWindow();
    int32_t nWidth = 0, nHeight = 0;
    pWindow->GetSize(&nWidth, &nHeight);
    XImage* pImage = QorCreateHeld<XImage>();
    if (nWidth > 0 && nHeight > 0 && pWindow->ReadPixels(0, 0, nWidth, nHeight, pImage, 0, 0) >= 0 &&
        pImage->m_Data.GetCount() >= static_cast<uint32_t>(nWidth * nHeight * 3))
    {
        picture.nWidth = nWidth;
        picture.nHeight = nHeight;
        picture.rgb.assign(pImage->m_Data.Elements<uint8_t>(),
                           pImage->m_Data.Elements<uint8_t>() + static_cast<size_t>(nWidth) * nHeight * 3);
    }
    pImage->Release();
    return picture;
}
