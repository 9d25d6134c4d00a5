// The render manager's debug-text overlay: text written through a text
// stream into a memory buffer, drawn in screen pixels with a texture font
// made from a font image, then forgotten.
//
// The font image is a grid of 16 x 16-pixel glyph cells, numbered row by
// row from the top of the image and left to right, so glyph n is the
// character of code n. The buffered text is laid out one line per string of
// the overlay's screen text: a line ends at a line feed or at the end of the
// text, an empty line only moves down, and every line moves down by the line
// height. Drawing empties the buffer, so a frame shows what was written
// since the last one.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class IXAction;
class IXResourceManager;
class XMemoryStream;
class XScreenText;
class XShape;
class XTexFont;
class XTextStream;

class XRenderDebugText
{
public:
    // Bytes the text buffer holds before it has to grow.
    static constexpr uint32_t kReservedBytes = 2048;
    // Pixels each line moves down; also the glyphs' size on screen.
    static constexpr uint32_t kLineHeight = 12;
    // Pixels of a glyph cell in the font image, both ways.
    static constexpr uint32_t kGlyphCell = 16;
    // The shape's name.
    static constexpr const char* c_pszSceneName = "Debug Text";

    XRenderDebugText();
    ~XRenderDebugText();
    XRenderDebugText(const XRenderDebugText&) = delete;
    XRenderDebugText& operator=(const XRenderDebugText&) = delete;

    // Builds the scene from the font image, which the manager loads (or
    // finds cached), and returns the text stream writing into the buffer;
    // the overlay keeps it. When the image cannot be had (no manager, a
    // failed load) the overlay has no scene, and the stream still takes
    // text. A second call builds the scene again and returns the same
    // stream. Null only when the buffer could not be made.
    XTextStream* Create(const char* pszFontImage, IXResourceManager* pManager);

    XTextStream* GetTextStream() const { return m_pTextStream; }
    // The "Debug Text" shape, null without a font.
    XShape* GetScene() const { return m_pScene; }
    // The shape's screen text (null without a scene).
    XScreenText* GetScreenText() const;
    // The bytes written since the last drawing.
    uint32_t GetTextSize() const;

    // The overlay is drawn only while enabled; Create enables it.
    void Enable(bool bEnable) { m_bEnabled = bEnable; }
    bool IsEnabled() const { return m_bEnabled; }

    // Lays the buffered text out into the screen text.
    void Layout();
    // Lays the text out, draws the scene with the draw action (nothing
    // without a scene or while disabled), then empties the buffer whatever
    // was drawn. The draw action's result, else 0.
    HRESULT Draw(IXAction* pDrawAction);
    // Empties the buffer.
    void ClearText();

    // Fills the font's glyph tables for an image of the size: one glyph per
    // whole cell, (width / 16) x (height / 16) of them.
    static void SetGlyphGrid(XTexFont* pFont, uint32_t uWidth, uint32_t uHeight);

    // The colour every line is drawn in (red, green, blue, alpha).
    float m_afDrawRecord[4] = {1.0f, 0.0f, 0.5f, 0.5f};
    // The top left of the first line, in pixels.
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    uint32_t m_uLineHeight = kLineHeight;

private:
    void ReleaseScene();

    XMemoryStream* m_pBuffer = nullptr; // one reference
    XTextStream* m_pTextStream = nullptr;
    XShape* m_pScene = nullptr; // one reference
    bool m_bEnabled = false;
};
