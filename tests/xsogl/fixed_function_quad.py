#!/usr/bin/python3
"""Draws the fixed-function scene of XOglPyOpenGlCompareTest on its own.

An independent program for the renderer's comparison test: it makes its own
GL context through EGL (Mesa's surfaceless platform, no display), draws the
same two shapes with the same fixed-function calls the renderer should
issue, and writes the 32 x 32 RGBA pixels of the result, bottom row first,
to the file named on the command line.

The scene, into a framebuffer with an RGBA8 colour texture and a packed
24/8 depth-stencil texture, cleared to (0.1, 0.2, 0.6, 1), depth 1,
stencil 0:
  1. the mask: an untextured quad over x, y in [-1, 0.5] at z = 0, depth
     test LESS, stencil ALWAYS 1 with REPLACE on pass, no blending;
  2. the textured quad over the whole window, z from -0.8 on the left to
     0.9 on the right, texture coordinates 0..2 (repeat, linear filters,
     modulate), blended with source alpha and one minus source alpha,
     depth test LESS, stencil EQUAL 1 keeping the stencil.

With --check it only tells whether PyOpenGL can be used here.
Exit status 0 on success; 2 when the context cannot be made; 3 when
PyOpenGL is missing.
"""
import ctypes
import os
import sys

os.environ.setdefault("PYOPENGL_PLATFORM", "egl")
os.environ.setdefault("EGL_PLATFORM", "surfaceless")

try:
    from OpenGL import EGL
    from OpenGL import GL
    from OpenGL.raw.GL.VERSION import GL_1_0 as RawGL
except ImportError as error:
    print("fixed_function_quad: PyOpenGL is missing (%s)" % error, file=sys.stderr)
    sys.exit(3)

SIZE = 32

MASK_CORNERS = [(-1.0, -1.0, 0.0), (0.5, -1.0, 0.0), (0.5, 0.5, 0.0), (-1.0, 0.5, 0.0)]
MASK_COLOUR = (40, 200, 60, 255)

QUAD_CORNERS = [(-1.0, -1.0, -0.8), (1.0, -1.0, 0.9), (1.0, 1.0, 0.9), (-1.0, 1.0, -0.8)]
QUAD_COLOURS = [(255, 230, 200, 255), (200, 255, 230, 255), (230, 200, 255, 220), (255, 255, 255, 255)]
QUAD_TEXCOORDS = [(0.0, 0.0), (2.0, 0.0), (2.0, 2.0), (0.0, 2.0)]
INDICES = [0, 1, 2, 0, 2, 3]


def texels():
    """4 x 4 RGBA texels: colours by position, alpha by column."""
    alphas = (255, 192, 128, 64)
    out = bytearray()
    for y in range(4):
        for x in range(4):
            out += bytes((60 * x + 20, 200 - 50 * y, (90 * (x + y)) % 256, alphas[x]))
    return bytes(out)


def make_context():
    display = EGL.eglGetDisplay(EGL.EGL_DEFAULT_DISPLAY)
    major, minor = EGL.EGLint(), EGL.EGLint()
    if not EGL.eglInitialize(display, ctypes.pointer(major), ctypes.pointer(minor)):
        return None
    attributes = [EGL.EGL_SURFACE_TYPE, EGL.EGL_PBUFFER_BIT, EGL.EGL_RED_SIZE, 8, EGL.EGL_GREEN_SIZE, 8,
                  EGL.EGL_BLUE_SIZE, 8, EGL.EGL_RENDERABLE_TYPE, EGL.EGL_OPENGL_BIT, EGL.EGL_NONE]
    config, count = EGL.EGLConfig(), EGL.EGLint()
    if not EGL.eglChooseConfig(display, (EGL.EGLint * len(attributes))(*attributes), ctypes.pointer(config), 1,
                               ctypes.pointer(count)) or count.value < 1:
        return None
    surface = EGL.eglCreatePbufferSurface(display, config,
                                          (EGL.EGLint * 5)(EGL.EGL_WIDTH, SIZE, EGL.EGL_HEIGHT, SIZE, EGL.EGL_NONE))
    if not EGL.eglBindAPI(EGL.EGL_OPENGL_API):
        return None
    context = EGL.eglCreateContext(display, config, EGL.EGL_NO_CONTEXT, None)
    if not context or not EGL.eglMakeCurrent(display, surface, surface, context):
        return None
    return display


def make_framebuffer():
    colour, depth = GL.glGenTextures(2)
    GL.glBindTexture(GL.GL_TEXTURE_2D, colour)
    GL.glTexImage2D(GL.GL_TEXTURE_2D, 0, GL.GL_RGBA8, SIZE, SIZE, 0, GL.GL_RGBA, GL.GL_UNSIGNED_BYTE, None)
    GL.glBindTexture(GL.GL_TEXTURE_2D, depth)
    # The raw entry point: the wrapped one has no array type for packed
    # depth-stencil texels, and no texels are given anyway.
    RawGL.glTexImage2D(GL.GL_TEXTURE_2D, 0, GL.GL_DEPTH24_STENCIL8, SIZE, SIZE, 0, GL.GL_DEPTH_STENCIL,
                       GL.GL_UNSIGNED_INT_24_8, None)
    GL.glBindTexture(GL.GL_TEXTURE_2D, 0)
    framebuffer = GL.glGenFramebuffers(1)
    GL.glBindFramebuffer(GL.GL_FRAMEBUFFER, framebuffer)
    GL.glFramebufferTexture2D(GL.GL_FRAMEBUFFER, GL.GL_COLOR_ATTACHMENT0, GL.GL_TEXTURE_2D, colour, 0)
    GL.glFramebufferTexture2D(GL.GL_FRAMEBUFFER, GL.GL_DEPTH_ATTACHMENT, GL.GL_TEXTURE_2D, depth, 0)
    GL.glFramebufferTexture2D(GL.GL_FRAMEBUFFER, GL.GL_STENCIL_ATTACHMENT, GL.GL_TEXTURE_2D, depth, 0)
    return GL.glCheckFramebufferStatus(GL.GL_FRAMEBUFFER) == GL.GL_FRAMEBUFFER_COMPLETE


def draw(corners, colours, texcoords=None):
    GL.glBegin(GL.GL_TRIANGLES)
    for i in INDICES:
        GL.glColor4ub(*colours[i])
        if texcoords:
            GL.glTexCoord2f(*texcoords[i])
        GL.glVertex3f(*corners[i])
    GL.glEnd()


def main():
    if len(sys.argv) != 2:
        print("usage: fixed_function_quad.py OUTPUT | --check", file=sys.stderr)
        return 1
    if sys.argv[1] == "--check":
        return 0
    if not make_context():
        print("fixed_function_quad: no EGL context", file=sys.stderr)
        return 2
    if not make_framebuffer():
        print("fixed_function_quad: framebuffer incomplete", file=sys.stderr)
        return 2

    GL.glViewport(0, 0, SIZE, SIZE)
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadIdentity()
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadIdentity()
    GL.glShadeModel(GL.GL_SMOOTH)
    GL.glClearColor(0.1, 0.2, 0.6, 1.0)
    GL.glClearDepth(1.0)
    GL.glClearStencil(0)
    GL.glClear(GL.GL_COLOR_BUFFER_BIT | GL.GL_DEPTH_BUFFER_BIT | GL.GL_STENCIL_BUFFER_BIT)
    for cap in (GL.GL_LIGHTING, GL.GL_CULL_FACE, GL.GL_ALPHA_TEST):
        GL.glDisable(cap)

    # The mask.
    GL.glDisable(GL.GL_TEXTURE_2D)
    GL.glDisable(GL.GL_BLEND)
    GL.glEnable(GL.GL_DEPTH_TEST)
    GL.glDepthFunc(GL.GL_LESS)
    GL.glEnable(GL.GL_STENCIL_TEST)
    GL.glStencilFunc(GL.GL_ALWAYS, 1, 0xFF)
    GL.glStencilOp(GL.GL_KEEP, GL.GL_KEEP, GL.GL_REPLACE)
    draw(MASK_CORNERS, [MASK_COLOUR] * 4)

    # The textured quad.
    texture = GL.glGenTextures(1)
    GL.glBindTexture(GL.GL_TEXTURE_2D, texture)
    GL.glPixelStorei(GL.GL_UNPACK_ALIGNMENT, 1)
    GL.glTexImage2D(GL.GL_TEXTURE_2D, 0, GL.GL_RGBA8, 4, 4, 0, GL.GL_RGBA, GL.GL_UNSIGNED_BYTE, texels())
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_WRAP_S, GL.GL_REPEAT)
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_WRAP_T, GL.GL_REPEAT)
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_MAG_FILTER, GL.GL_LINEAR)
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_MIN_FILTER, GL.GL_LINEAR)
    GL.glTexEnvi(GL.GL_TEXTURE_ENV, GL.GL_TEXTURE_ENV_MODE, GL.GL_MODULATE)
    GL.glEnable(GL.GL_TEXTURE_2D)
    GL.glEnable(GL.GL_BLEND)
    GL.glBlendFunc(GL.GL_SRC_ALPHA, GL.GL_ONE_MINUS_SRC_ALPHA)
    GL.glStencilFunc(GL.GL_EQUAL, 1, 0xFF)
    GL.glStencilOp(GL.GL_KEEP, GL.GL_KEEP, GL.GL_KEEP)
    draw(QUAD_CORNERS, QUAD_COLOURS, QUAD_TEXCOORDS)

    GL.glFinish()
    GL.glPixelStorei(GL.GL_PACK_ALIGNMENT, 1)
    pixels = GL.glReadPixels(0, 0, SIZE, SIZE, GL.GL_RGBA, GL.GL_UNSIGNED_BYTE)
    with open(sys.argv[1], "wb") as out:
        out.write(bytes(pixels))
    return 0


if __name__ == "__main__":
    sys.exit(main())
