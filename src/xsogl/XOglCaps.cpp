/*
 * Probes the driver's extensions into global flags that the rest of the renderer reads. One table
 * ties each extension name to its flag and to the entry points it needs, and ProbeGlCapabilities
 * walks that table from top to bottom. For each row it looks the name up in the driver's extension
 * strings through HasGlExtension, then has XGlResolveAll look for the functions, and stores the
 * combined answer in the flag. A GL context must be current first, because the GL extension string
 * is read from it. The flags belong to the process and not to one context, so a later probe
 * overwrites what an earlier one found.
 */
#include "xsogl/XOglCaps.h"

#include <GL/gl.h>

#include <cstring>

#include "platform/gl/XGlFunctions.h"

// The flags start false, so code that asks before the first probe sees each extension as absent
// and takes its fallback path.
bool g_bPbuffer = false;
bool g_bPixelFormat = false;
bool g_bRenderTexture = false;
bool g_bMultisample = false;
bool g_bFence = false;
bool g_bVertexArrayRange = false;
bool g_bPixelDataRange = false;
bool g_bStencilWrap = false;
bool g_bTransposeMatrix = false;
bool g_bCompiledVertexArray = false;
bool g_bTextureFilterAnisotropic = false;
bool g_bBlendMinMax = false;
bool g_bBlendSubtract = false;
bool g_bTextureCubeMap = false;
bool g_bTextureCompression = false;
bool g_bTextureCompressionS3TC = false;
bool g_bTexture3D = false;
bool g_bPalettedTexture = false;
bool g_bPointParameters = false;
bool g_bFogCoord = false;
bool g_bRegisterCombiners = false;
bool g_bOcclusionQuery = false;
bool g_bTextureBorderClamp = false;
bool g_bNvVertexProgram = false;
bool g_bMultitexture = false;
bool g_bCreateShader = false;
bool g_bShaderObjects = false;
bool g_bVertexProgram = false;
bool g_bVertexShader = false;
bool g_bFramebufferObject = false;
bool g_bVertexBufferObject = false;

namespace
{
// An empty list, for extensions that bring new constants but no functions. It still goes to
// XGlResolveAll, with nothing to resolve, whereas a null list pointer skips that call altogether.
const char* const c_apszNone[] = {nullptr};
// The lists from here on carry no length: the closing null is what ends them, so a new name has to
// go in before it. The names are the exact exported ones, suffix included.
const char* const c_apszPbuffer[] = {"wglCreatePbufferARB", "wglGetPbufferDCARB", "wglReleasePbufferDCARB",
                                     "wglDestroyPbufferARB", "wglQueryPbufferARB", nullptr};
const char* const c_apszPixelFormat[] = {"wglGetPixelFormatAttribivARB", "wglGetPixelFormatAttribfvARB",
                                         "wglChoosePixelFormatARB", nullptr};
const char* const c_apszRenderTexture[] = {"wglBindTexImageARB", "wglReleaseTexImageARB",
                                           "wglSetPbufferAttribARB", nullptr};
const char* const c_apszFence[] = {"glDeleteFencesNV", "glGenFencesNV", "glIsFenceNV", "glTestFenceNV",
                                   "glGetFenceivNV", "glFinishFenceNV", "glSetFenceNV", nullptr};
const char* const c_apszVertexArrayRange[] = {"glFlushVertexArrayRangeNV", "glVertexArrayRangeNV", nullptr};
const char* const c_apszPixelDataRange[] = {"glPixelDataRangeNV", "glFlushPixelDataRangeNV", nullptr};
const char* const c_apszTransposeMatrix[] = {"glLoadTransposeMatrixfARB", "glLoadTransposeMatrixdARB",
                                             "glMultTransposeMatrixfARB", "glMultTransposeMatrixdARB", nullptr};
const char* const c_apszCompiledVertexArray[] = {"glLockArraysEXT", "glUnlockArraysEXT", nullptr};
// GL_EXT_blend_subtract adds constants for this same function but has an empty list in the table.
// Its flag therefore says nothing about glBlendEquationEXT; code that calls the function needs
// g_bBlendMinMax as well.
const char* const c_apszBlendMinMax[] = {"glBlendEquationEXT", nullptr};
// Covers the 1D, 2D and 3D uploads, whole and partial, and the read-back. One function that does
// not resolve turns the whole flag off, even for code that uploads 2D images and nothing else.
const char* const c_apszTextureCompression[] = {
    "glCompressedTexImage3DARB",    "glCompressedTexImage2DARB",    "glCompressedTexImage1DARB",
    "glCompressedTexSubImage3DARB", "glCompressedTexSubImage2DARB", "glCompressedTexSubImage1DARB",
    "glGetCompressedTexImageARB",   nullptr};
const char* const c_apszTexture3D[] = {"glTexImage3DEXT", nullptr};
const char* const c_apszPalettedTexture[] = {"glColorTableEXT", "glColorSubTableEXT", "glGetColorTableEXT",
                                             "glGetColorTableParameterivEXT", "glGetColorTableParameterfvEXT",
                                             nullptr};
const char* const c_apszPointParameters[] = {"glPointParameterfEXT", "glPointParameterfvEXT", nullptr};
const char* const c_apszFogCoord[] = {"glFogCoordfEXT", "glFogCoordfvEXT", "glFogCoorddEXT", "glFogCoorddvEXT",
                                      "glFogCoordPointerEXT", nullptr};
const char* const c_apszRegisterCombiners[] = {
    "glCombinerParameterfvNV", "glCombinerParameterfNV", "glCombinerParameterivNV", "glCombinerParameteriNV",
    "glCombinerInputNV",       "glCombinerOutputNV",     "glFinalCombinerInputNV",  nullptr};
const char* const c_apszOcclusionQuery[] = {"glGenOcclusionQueriesNV", "glDeleteOcclusionQueriesNV",
                                            "glIsOcclusionQueryNV",    "glBeginOcclusionQueryNV",
                                            "glEndOcclusionQueryNV",   "glGetOcclusionQueryivNV",
                                            "glGetOcclusionQueryuivNV", nullptr};
const char* const c_apszNvVertexProgram[] = {"glBindProgramNV", "glDeleteProgramsNV", "glExecuteProgramNV",
                                             "glGenProgramsNV", "glLoadProgramNV",    "glTrackMatrixNV",
                                             nullptr};
const char* const c_apszMultitexture[] = {"glActiveTextureARB",   "glClientActiveTextureARB",
                                          "glMultiTexCoord1fARB", "glMultiTexCoord2fARB",
                                          "glMultiTexCoord3fARB", "glMultiTexCoord4fARB", nullptr};
const char* const c_apszCreateShader[] = {"glCreateShader", nullptr};
// Shader objects and program objects share one set of calls here: glDeleteObjectARB deletes both
// kinds, and glGetObjectParameterivARB and glGetInfoLogARB report on both.
const char* const c_apszShaderObjects[] = {
    "glDeleteObjectARB",       "glCreateShaderObjectARB", "glShaderSourceARB",     "glCompileShaderARB",
    "glCreateProgramObjectARB", "glAttachObjectARB",      "glLinkProgramARB",      "glUseProgramObjectARB",
    "glGetObjectParameterivARB", "glGetInfoLogARB",       "glGetUniformLocationARB", "glUniform1iARB",
    "glUniform4fvARB",         "glUniformMatrix4fvARB",   nullptr};
// The generic vertex attribute array functions are checked here and not in the vertex shader list,
// although GLSL vertex shaders feed their attributes through them too.
const char* const c_apszVertexProgram[] = {
    "glVertexAttribPointerARB", "glEnableVertexAttribArrayARB", "glDisableVertexAttribArrayARB",
    "glProgramStringARB",       "glBindProgramARB",             "glDeleteProgramsARB",
    "glGenProgramsARB",         "glProgramEnvParameter4fARB",   "glProgramLocalParameter4fARB",
    "glGetProgramivARB",        nullptr};
// Holds just the attribute name and location functions. Code that also points attribute arrays at
// data relies on functions checked under g_bVertexProgram.
const char* const c_apszVertexShader[] = {"glBindAttribLocationARB", "glGetActiveAttribARB",
                                          "glGetAttribLocationARB", nullptr};
// Seventeen names must resolve before g_bFramebufferObject is set. A driver that lacks just
// glFramebufferTexture1DEXT, for instance, counts as having no framebuffer objects, though 2D
// targets might work.
const char* const c_apszFramebufferObject[] = {
    "glIsRenderbufferEXT",         "glBindRenderbufferEXT",        "glDeleteRenderbuffersEXT",
    "glGenRenderbuffersEXT",       "glRenderbufferStorageEXT",     "glGetRenderbufferParameterivEXT",
    "glIsFramebufferEXT",          "glBindFramebufferEXT",         "glDeleteFramebuffersEXT",
    "glGenFramebuffersEXT",        "glCheckFramebufferStatusEXT",  "glFramebufferTexture1DEXT",
    "glFramebufferTexture2DEXT",   "glFramebufferTexture3DEXT",    "glFramebufferRenderbufferEXT",
    "glGetFramebufferAttachmentParameterivEXT", "glGenerateMipmapEXT", nullptr};
const char* const c_apszVertexBufferObject[] = {
    "glBindBufferARB",       "glDeleteBuffersARB",    "glGenBuffersARB",      "glIsBufferARB",
    "glBufferDataARB",       "glBufferSubDataARB",    "glGetBufferSubDataARB", "glMapBufferARB",
    "glUnmapBufferARB",      "glGetBufferParameterivARB", "glGetBufferPointervARB", nullptr};

// A null entry-point list marks the second look at the compression
// extension: listed is enough.
const XGlCapability c_aCapabilities[] = {
    {"WGL_ARB_pbuffer", &g_bPbuffer, c_apszPbuffer},
    {"WGL_ARB_pixel_format", &g_bPixelFormat, c_apszPixelFormat},
    {"WGL_ARB_render_texture", &g_bRenderTexture, c_apszRenderTexture},
    {"WGL_ARB_multisample", &g_bMultisample, c_apszNone},
    {"GL_ARB_multisample", &g_bMultisample, c_apszNone},
    {"GL_NV_fence", &g_bFence, c_apszFence},
    {"GL_NV_vertex_array_range", &g_bVertexArrayRange, c_apszVertexArrayRange},
    {"GL_NV_pixel_data_range", &g_bPixelDataRange, c_apszPixelDataRange},
    {"GL_EXT_stencil_wrap", &g_bStencilWrap, c_apszNone},
    {"GL_ARB_transpose_matrix", &g_bTransposeMatrix, c_apszTransposeMatrix},
    {"GL_EXT_compiled_vertex_array", &g_bCompiledVertexArray, c_apszCompiledVertexArray},
    {"GL_EXT_texture_filter_anisotropic", &g_bTextureFilterAnisotropic, c_apszNone},
    {"GL_EXT_stencil_wrap", &g_bStencilWrap, c_apszNone},
    {"GL_EXT_blend_minmax", &g_bBlendMinMax, c_apszBlendMinMax},
    {"GL_EXT_blend_subtract", &g_bBlendSubtract, c_apszNone},
    {"GL_ARB_texture_cube_map", &g_bTextureCubeMap, c_apszNone},
    {"GL_ARB_texture_compression", &g_bTextureCompression, c_apszTextureCompression},
    {"GL_ARB_texture_compression", &g_bTextureCompressionS3TC, nullptr},
    {"GL_EXT_texture3D", &g_bTexture3D, c_apszTexture3D},
    {"GL_EXT_paletted_texture", &g_bPalettedTexture, c_apszPalettedTexture},
    {"GL_EXT_point_parameters", &g_bPointParameters, c_apszPointParameters},
    {"GL_EXT_fog_coord", &g_bFogCoord, c_apszFogCoord},
    {"GL_NV_register_combiners", &g_bRegisterCombiners, c_apszRegisterCombiners},
    {"GL_NV_occlusion_query", &g_bOcclusionQuery, c_apszOcclusionQuery},
    {"GL_ARB_texture_border_clamp", &g_bTextureBorderClamp, c_apszNone},
    {"GL_NV_vertex_program", &g_bNvVertexProgram, c_apszNvVertexProgram},
    {"GL_ARB_multitexture", &g_bMultitexture, c_apszMultitexture},
    {"GL_CreateShader", &g_bCreateShader, c_apszCreateShader},
    {"GL_ARB_shader_objects", &g_bShaderObjects, c_apszShaderObjects},
    {"GL_ARB_vertex_program", &g_bVertexProgram, c_apszVertexProgram},
    {"GL_ARB_vertex_shader", &g_bVertexShader, c_apszVertexShader},
    {"GL_EXT_framebuffer_object", &g_bFramebufferObject, c_apszFramebufferObject},
    {"GL_ARB_vertex_buffer_object", &g_bVertexBufferObject, c_apszVertexBufferObject},
    {nullptr, nullptr, nullptr},
};

// The name as a whole word of the space-separated list: an occurrence
// counts when it starts the list or follows a space, and ends the list or
// is followed by a space.
bool ListHasWord(const char* pszList, const char* pszName)
{
    // GetString can return null, for example without a current context; a missing list then
    // contains no words.
    if (!pszList)
        return false;
    // The name must not be empty: strstr would find an empty name at any position, and stepping on
    // by one could then run past the end of the list. HasGlExtension turns such names away before
    // calling.
    const size_t uLength = std::strlen(pszName);
    // Goes on after a failed hit, because the name may first turn up inside a longer one. Looking
    // for GL_EXT_texture in "GL_EXT_texture3D GL_EXT_texture", the first hit is followed by '3'
    // and is passed over; the second follows a space and ends the list, so the answer is true.
    for (const char* p = std::strstr(pszList, pszName); p; p = std::strstr(p + 1, pszName))
    {
        // The test for the list's start comes first, so p[-1] is not read in front of the string.
        const bool bStart = p == pszList || p[-1] == ' ';
        const char cEnd = p[uLength];
        if (bStart && (cEnd == ' ' || cEnd == 0))
            return true;
    }
    return false;
}
} // namespace

bool HasGlExtension(const char* pszName)
{
    // A name with a space could match two neighbouring entries as if they were one, so it is
    // refused before any list is searched.
    if (!pszName || !*pszName || std::strchr(pszName, ' '))
        return false;
    // GetString is tested because this can be called before the GL functions are loaded; the
    // search then moves on to the window system's list.
    if (g_Gl.GetString &&
        ListHasWord(reinterpret_cast<const char*>(g_Gl.GetString(GL_EXTENSIONS)), pszName))
        return true;
    // WGL extensions are commonly listed by the window system and not in the GL string, hence the
    // second list. The platform may supply no such function, which counts as not listed.
    XGlPlatformExtensions pfnPlatform = XGlGetPlatformExtensions();
    return pfnPlatform && ListHasWord(pfnPlatform(), pszName);
}

void ProbeGlCapabilities()
{
    // Stops at the row with the null name. The && order matters: entry points are looked up only
    // for listed extensions, since a loader may return an address for a function the driver does
    // not support.
    for (const XGlCapability* p = c_aCapabilities; p->pszName; ++p)
        *p->pbAvailable = HasGlExtension(p->pszName) && (!p->ppszEntryPoints || XGlResolveAll(p->ppszEntryPoints));
}

// The table is static and lives as long as the program, so the caller frees nothing and reads rows
// until the null name.
const XGlCapability* XGlCapabilities()
{
    return c_aCapabilities;
}
