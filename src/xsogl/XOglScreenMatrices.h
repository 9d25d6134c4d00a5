// Drawing straight in clip space or in window pixels, whatever the scene's
// camera left loaded: both matrices are saved and replaced, and put back
// afterwards with the model-view matrix current, as the draw action keeps it.
#pragma once

#include <GL/gl.h>

#include "platform/gl/XGlFunctions.h"

// Both matrices saved and set to identity. With a viewport given, the
// projection maps its pixels instead, from the top left with y down.
inline void XglPushScreenMatrices(const GLint* pnPixelViewport = nullptr)
{
    g_Gl.MatrixMode(GL_PROJECTION);
    g_Gl.PushMatrix();
    g_Gl.LoadIdentity();
    if (pnPixelViewport)
        g_Gl.Ortho(0.0, pnPixelViewport[2], pnPixelViewport[3], 0.0, -1.0, 1.0);
    g_Gl.MatrixMode(GL_MODELVIEW);
    g_Gl.PushMatrix();
    g_Gl.LoadIdentity();
}

// Undoes XglPushScreenMatrices.
inline void XglPopScreenMatrices()
{
    g_Gl.MatrixMode(GL_PROJECTION);
    g_Gl.PopMatrix();
    g_Gl.MatrixMode(GL_MODELVIEW);
    g_Gl.PopMatrix();
}
