/*
 * Upload sends one BGRA frame to a texture, choosing first between a mapped pixel buffer and the
 * caller's memory, then between defining the texture and replacing its pixels. The function table
 * is shared by the whole process and filled on the first query made with a context current; the
 * buffer and the record of the last defined texture belong to one object. ReleasePixelBuffer does
 * not check for a context itself, so its caller must have one current.
 */
#include "platform/movie/XGlMovieUpload.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>

namespace
{
// The pixel-buffer functions, looked up once per process: the engine keeps
// one GL context.
struct BufferFunctions
{
    PFNGLDELETEBUFFERSPROC pDeleteBuffers = nullptr;
    PFNGLGENBUFFERSPROC pGenBuffers = nullptr;
    PFNGLBINDBUFFERPROC pBindBuffer = nullptr;
    PFNGLMAPBUFFERPROC pMapBuffer = nullptr;
    PFNGLBUFFERDATAPROC pBufferData = nullptr;
    PFNGLUNMAPBUFFERPROC pUnmapBuffer = nullptr;
    // Set even when a function is missing, so a failed lookup is not repeated for every frame.
    bool bLookedUp = false;
    bool bAvailable = false;
};
BufferFunctions g_Buffers;

template <class T>
void Find(T* ppfn, const char* pszName)
{
    *ppfn = reinterpret_cast<T>(SDL_GL_GetProcAddress(pszName));
}
} // namespace

XGlMovieUpload::XGlMovieUpload() = default;

XGlMovieUpload::~XGlMovieUpload()
{
    if (SDL_GL_GetCurrentContext())
        ReleasePixelBuffer();
}

bool XGlMovieUpload::HasPixelBuffers()
{
    // Without a context the lookup is put off, not recorded as failed, so a later call can still
    // succeed.
    if (!g_Buffers.bLookedUp && SDL_GL_GetCurrentContext())
    {
        Find(&g_Buffers.pDeleteBuffers, "glDeleteBuffers");
        Find(&g_Buffers.pGenBuffers, "glGenBuffers");
        Find(&g_Buffers.pBindBuffer, "glBindBuffer");
        Find(&g_Buffers.pMapBuffer, "glMapBuffer");
        Find(&g_Buffers.pBufferData, "glBufferData");
        Find(&g_Buffers.pUnmapBuffer, "glUnmapBuffer");
        g_Buffers.bAvailable = g_Buffers.pDeleteBuffers && g_Buffers.pGenBuffers && g_Buffers.pBindBuffer &&
                               g_Buffers.pMapBuffer && g_Buffers.pBufferData && g_Buffers.pUnmapBuffer;
        g_Buffers.bLookedUp = true;
    }
    return g_Buffers.bAvailable;
}

uint32_t XGlMovieUpload::CreateTexture()
{
    GLuint uTexture = 0;
    if (!SDL_GL_GetCurrentContext())
        return 0;
    glGenTextures(1, &uTexture);
    return uTexture;
}

void XGlMovieUpload::DeleteTexture(uint32_t uTexture)
{
    GLuint u = uTexture;
    if (u && SDL_GL_GetCurrentContext())
        glDeleteTextures(1, &u);
}

void XGlMovieUpload::ReleasePixelBuffer()
{
    if (m_uPBO && g_Buffers.bAvailable)
    {
        GLuint u = m_uPBO;
        g_Buffers.pDeleteBuffers(1, &u);
    }
    m_uPBO = 0;
    m_uPBOSize = 0;
}

bool XGlMovieUpload::Upload(uint32_t uTexture, bool bDefine, const uint8_t* pPixels, uint32_t uWidth,
                            uint32_t uHeight)
{
    if (!uTexture || !pPixels || !uWidth || !uHeight || !SDL_GL_GetCurrentContext())
        return false;
    // GL keeps errors until they are read; older ones are cleared here so that the result below
    // speaks for this upload alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Four bytes per pixel with no padding between rows: 640 x 480 gives 1,228,800 bytes.
    const uint32_t uBytes = uWidth * uHeight * 4;
    const void* pSource = pPixels;
    bool bBuffer = HasPixelBuffers();
    if (bBuffer)
    {
        // The buffer is made for the frame size, and made again when the
        // size changes: a smaller one would be overrun by the copy.
        if (m_uPBO && m_uPBOSize != uBytes)
            ReleasePixelBuffer();
        if (!m_uPBO)
        {
            GLuint u = 0;
            g_Buffers.pGenBuffers(1, &u);
            m_uPBO = u;
            g_Buffers.pBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_uPBO);
            // The null pointer reserves storage without filling it; the pixels arrive through the
            // mapping below.
            g_Buffers.pBufferData(GL_PIXEL_UNPACK_BUFFER, uBytes, nullptr, GL_STREAM_DRAW);
            m_uPBOSize = uBytes;
        }
        g_Buffers.pBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_uPBO);
        void* pMapped = g_Buffers.pMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
        if (pMapped)
        {
            std::memcpy(pMapped, pPixels, uBytes);
            // GL may not read from a buffer while it is mapped, so this comes before the texture
            // call.
            g_Buffers.pUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
            pSource = nullptr; // offset 0 of the bound buffer
        }
        else
        {
            // A buffer that cannot be mapped: upload from memory this time.
            g_Buffers.pBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            // pSource still points at the caller's pixels, which GL would take for a buffer offset
            // if the buffer had stayed bound.
            bBuffer = false;
        }
    }
    // A texture of another size is defined anew: replacing pixels past its
    // edge would be an error, and a larger texture would show stale pixels.
    if (uTexture != m_uTexture || uWidth != m_uTextureWidth || uHeight != m_uTextureHeight)
        bDefine = true;
    glBindTexture(GL_TEXTURE_2D, uTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (bDefine)
    {
        // The default minifying filter expects mipmaps, and a texture with only level 0 would be
        // incomplete under it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(uWidth), static_cast<GLsizei>(uHeight), 0,
                     GL_BGRA, GL_UNSIGNED_BYTE, pSource);
        // Only one texture is remembered, so uploads that alternate between two textures define
        // each of them every time.
        m_uTexture = uTexture;
        m_uTextureWidth = uWidth;
        m_uTextureHeight = uHeight;
    }
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(uWidth), static_cast<GLsizei>(uHeight), GL_BGRA,
                        GL_UNSIGNED_BYTE, pSource);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A buffer left bound would make later texture uploads elsewhere read their pointers as
    // offsets into it.
    if (bBuffer)
        g_Buffers.pBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}
