// What the driver offers. Probed once per context when it is first made
// current; an extension counts as available only when the driver lists it
// and every one of its entry points resolves through the GL loader.
#pragma once

extern bool g_bPbuffer;
extern bool g_bPixelFormat;
extern bool g_bRenderTexture;
extern bool g_bMultisample;
extern bool g_bFence;
extern bool g_bVertexArrayRange;
extern bool g_bPixelDataRange;
extern bool g_bStencilWrap;
extern bool g_bTransposeMatrix;
extern bool g_bCompiledVertexArray;
extern bool g_bTextureFilterAnisotropic;
extern bool g_bBlendMinMax;
extern bool g_bBlendSubtract;
extern bool g_bTextureCubeMap;
extern bool g_bTextureCompression;
extern bool g_bTextureCompressionS3TC;
extern bool g_bTexture3D;
extern bool g_bPalettedTexture;
extern bool g_bPointParameters;
extern bool g_bFogCoord;
extern bool g_bRegisterCombiners;
extern bool g_bOcclusionQuery;
extern bool g_bTextureBorderClamp;
extern bool g_bNvVertexProgram;
extern bool g_bMultitexture;
extern bool g_bCreateShader;
extern bool g_bShaderObjects;
extern bool g_bVertexProgram;
extern bool g_bVertexShader;
extern bool g_bFramebufferObject;
extern bool g_bVertexBufferObject;

// Whether the driver lists the extension, as a whole word of the GL
// extension string or else of the window system's. An empty name or one
// with a space is never listed (and no string is read).
bool HasGlExtension(const char* pszName);
// Sets every boolean above; needs a current context.
void ProbeGlCapabilities();

// One probed extension: its name, the boolean it sets and its entry points.
struct XGlCapability
{
    const char* pszName;
    bool* pbAvailable;
    const char* const* ppszEntryPoints;
};
// The probed extensions in probe order (the compression extension twice:
// first with its entry points, then listed only), ending with a null name.
const XGlCapability* XGlCapabilities();
