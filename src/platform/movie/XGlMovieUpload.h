// Copies movie frames into an OpenGL texture of the current context:
// through a pixel buffer object when the driver offers the six buffer
// functions, else straight from the frame's memory. The first upload to a
// texture (or one of a new size) defines it; later ones only replace its
// pixels. The pixel buffer follows the frame size too.
#pragma once

#include <cstdint>

class XGlMovieUpload
{
public:
    XGlMovieUpload();
    ~XGlMovieUpload();
    XGlMovieUpload(const XGlMovieUpload&) = delete;
    XGlMovieUpload& operator=(const XGlMovieUpload&) = delete;

    // Looks the buffer functions up in the current context (once).
    bool HasPixelBuffers();
    // A new texture name of the current context; DeleteTexture frees one.
    static uint32_t CreateTexture();
    static void DeleteTexture(uint32_t uTexture);

    // Uploads w x h BGRA pixels. bDefine asks for the texture to be
    // (re)defined with linear filters and no mipmaps, as the first upload
    // must; an upload whose size differs from the texture's defines it too.
    // Leaves no texture or buffer bound. False when GL reports an error.
    bool Upload(uint32_t uTexture, bool bDefine, const uint8_t* pPixels, uint32_t uWidth, uint32_t uHeight);

    // Deletes the pixel buffer (the next upload makes a new one).
    void ReleasePixelBuffer();
    uint32_t GetPixelBuffer() const { return m_uPBO; }
    uint32_t GetPixelBufferSize() const { return m_uPBOSize; }
    // Forgets the buffer without deleting it, for a context that is gone.
    void ForgetPixelBuffer() { m_uPBO = 0; m_uPBOSize = 0; }

private:
    uint32_t m_uPBO = 0;
    uint32_t m_uPBOSize = 0;
    uint32_t m_uTexture = 0;       // the texture last defined
    uint32_t m_uTextureWidth = 0;  // and its size
    uint32_t m_uTextureHeight = 0;
};
