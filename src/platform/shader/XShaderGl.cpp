/*
 * Turns translated GLSL text into GL shader objects, links them in pairs when programs are bound,
 * and keeps the uniforms of each pair up to date. Programs with the same stage and text share one
 * shader object, and so share the links made from it. Because GL keeps uniform values per linked
 * program, each link records which parameter and version last wrote a location and what stood
 * there after linking. BackendBind ties this together: it finds or makes the link, puts it in use,
 * uploads what changed and restores what an unbound program left. Fixed-function arrays, texture
 * bindings and state matrices go straight to GL.
 */
#include "platform/shader/XShaderGl.h"

#include <algorithm>
#include <vector>

#include "platform/gl/XGlFunctions.h"

namespace
{
constexpr GLenum kGlVertexShader = 0x8B31;
constexpr GLenum kGlFragmentShader = 0x8B30;
constexpr GLenum kGlCompileStatus = 0x8B81;
constexpr GLenum kGlLinkStatus = 0x8B82;
constexpr GLenum kGlInfoLogLength = 0x8B84;
constexpr GLenum kGlTexture0 = 0x84C0;
constexpr GLenum kGlActiveTexture = 0x84E0;
constexpr GLenum kGlClientActiveTexture = 0x84E1;
constexpr GLenum kGlVertexArray = 0x8074;
constexpr GLenum kGlNormalArray = 0x8075;
constexpr GLenum kGlColorArray = 0x8076;
constexpr GLenum kGlTextureCoordArray = 0x8078;
constexpr GLenum kGlUnsignedByte = 0x1401;
constexpr GLenum kGlModelViewMatrix = 0x0BA6;
constexpr GLenum kGlProjectionMatrix = 0x0BA7;
constexpr GLenum kGlTextureMatrix = 0x0BA8;

// Null means the GL runtime serves. The pointer is not owned here, so whoever installs a runtime
// must keep it alive until it is replaced.
IXShaderRuntime* s_pInstalled = nullptr;

// The info log of a shader or program, bounded.
template <class GetLength, class GetLog>
std::string InfoLog(uint32_t uObject, GetLength pfnLength, GetLog pfnLog)
{
    if (!pfnLength || !pfnLog)
        return std::string();
    GLint nLength = 0;
    pfnLength(uObject, kGlInfoLogLength, &nLength);
    // The reported length counts the terminating NUL, so 1 or less means an empty log. The upper
    // clamp keeps a driver's odd answer from asking for more than 65536 bytes.
    nLength = std::clamp<GLint>(nLength, 0, 1 << 16);
    if (nLength <= 1)
        return std::string();
    std::string s(static_cast<size_t>(nLength), '\0');
    GLsizei nWritten = 0;
    pfnLog(uObject, nLength, &nWritten, s.data());
    // GL writes the count without the NUL, so the resize cuts it off: a log "bad" reports length
    // 4, writes 3 and ends as a string of 3.
    s.resize(static_cast<size_t>(std::clamp<GLsizei>(nWritten, 0, nLength)));
    return s;
}

// A uniform's value as GL holds it, element after element (each matrix
// column after column), as the parameter's values are kept. Array
// elements stand at consecutive locations.
std::vector<float> ReadUniform(GLuint uProgram, GLint nLocation, const XShaderType& t, GLsizei nCount)
{
    const uint32_t uComponents = t.Components();
    std::vector<float> values(static_cast<size_t>(nCount) * uComponents, 0.0f);
    // The local buffers below hold 16 values, the size of a 4x4 matrix. A larger type gets zeros
    // instead of a read past them.
    if (uComponents == 0 || uComponents > 16)
        return values;
    for (GLsizei e = 0; e < nCount; ++e)
    {
        float* pOut = values.data() + static_cast<size_t>(e) * uComponents;
        if (t.eBase == XShaderType::kFloat)
        {
            GLfloat af[16] = {};
            if (g_Gl.GetUniformfv)
                g_Gl.GetUniformfv(uProgram, nLocation + e, af);
            std::copy(af, af + uComponents, pOut);
        }
        else
        {
            // Values are kept as floats whatever the type, so integers are read as integers and
            // converted; WriteUniform converts them back.
            GLint an[16] = {};
            if (g_Gl.GetUniformiv)
                g_Gl.GetUniformiv(uProgram, nLocation + e, an);
            std::transform(an, an + uComponents, pOut, [](GLint n) { return static_cast<float>(n); });
        }
    }
    return values;
}

// Writes nCount elements of the type at the location from values kept
// as ReadUniform returns them.
void WriteUniform(GLint nLocation, const XShaderType& t, GLsizei nCount, const std::vector<float>& values)
{
    const float* pf = values.data();
    // A nonzero uCols marks a matrix. For scalars and vectors uCols is 0 and uRows is the number
    // of components. The values must hold nCount times that many floats, as GL reads them without
    // a length.
    if (t.uCols)
    {
        typedef void (*UniformMatrix)(GLint, GLsizei, GLboolean, const GLfloat*);
        // GL names these functions columns first, and the type's rows take the place of GL's
        // columns: uRows 3 and uCols 4 pick apfn[1][2], UniformMatrix3x4fv, which reads 3 columns
        // of 4 floats. The transpose argument stays 0, so the values go over in the order they are
        // kept.
        const UniformMatrix apfn[3][3] = {{g_Gl.UniformMatrix2fv, g_Gl.UniformMatrix2x3fv, g_Gl.UniformMatrix2x4fv},
                                          {g_Gl.UniformMatrix3x2fv, g_Gl.UniformMatrix3fv, g_Gl.UniformMatrix3x4fv},
                                          {g_Gl.UniformMatrix4x2fv, g_Gl.UniformMatrix4x3fv, g_Gl.UniformMatrix4fv}};
        // Sizes outside 2 to 4 have no entry in the table, and an entry is null when the context
        // lacks the function; either way nothing is written.
        if (t.uRows >= 2 && t.uCols >= 2 && t.uRows <= 4 && t.uCols <= 4)
            if (UniformMatrix pfn = apfn[t.uRows - 2][t.uCols - 2])
                pfn(nLocation, nCount, 0, pf);
        return;
    }
    if (t.uRows < 1 || t.uRows > 4)
        return;
    if (t.eBase == XShaderType::kFloat)
    {
        typedef void (*UniformFloat)(GLint, GLsizei, const GLfloat*);
        const UniformFloat apfn[4] = {g_Gl.Uniform1fv, g_Gl.Uniform2fv, g_Gl.Uniform3fv, g_Gl.Uniform4fv};
        if (UniformFloat pfn = apfn[t.uRows - 1])
            pfn(nLocation, nCount, pf);
        return;
    }
    // GL refuses float data for integer uniforms, so the values are converted first; the cast
    // drops the fraction, 2.9 becoming 2.
    std::vector<GLint> ints(values.size());
    std::transform(values.begin(), values.end(), ints.begin(), [](float f) { return static_cast<GLint>(f); });
    typedef void (*UniformInt)(GLint, GLsizei, const GLint*);
    const UniformInt apfn[4] = {g_Gl.Uniform1iv, g_Gl.Uniform2iv, g_Gl.Uniform3iv, g_Gl.Uniform4iv};
    if (UniformInt pfn = apfn[t.uRows - 1])
        pfn(nLocation, nCount, ints.data());
}

// True when the entry points that compiling and linking call without a check of their own are
// present. Others, such as BindAttribLocation, Uniform1i and the info log functions, are tested
// where they are used.
bool HaveGlsl()
{
    return g_Gl.CreateShader && g_Gl.ShaderSource && g_Gl.CompileShader && g_Gl.GetShaderiv && g_Gl.CreateProgram &&
           g_Gl.AttachShader && g_Gl.LinkProgram && g_Gl.GetProgramiv && g_Gl.UseProgram && g_Gl.GetUniformLocation &&
           g_Gl.DeleteShader && g_Gl.DeleteProgram;
}
} // namespace

// The GL runtime is created on the first call that finds no other installed, so a process that
// installs its own beforehand need not create it here.
IXShaderRuntime& XShaderRuntime()
{
    return s_pInstalled ? *s_pInstalled : XShaderGl::Instance();
}

// The answer is null when the GL runtime was serving, and passing that null back restores it, so a
// caller can save and restore without a special case.
IXShaderRuntime* XShaderSetRuntime(IXShaderRuntime* pRuntime)
{
    IXShaderRuntime* pOld = s_pInstalled;
    s_pInstalled = pRuntime;
    return pOld;
}

XShaderGl& XShaderGl::Instance()
{
    static XShaderGl s_Gl;
    return s_Gl;
}

uint32_t XShaderGl::GetCurrentGlProgram() const
{
    // m_nCurrent is an index into m_Links, or -1 when no link is in use; the answer is then 0,
    // which is no GL program.
    return m_nCurrent >= 0 ? m_Links[static_cast<size_t>(m_nCurrent)].uGlProgram : 0;
}

bool XShaderGl::BackendCompile(Program& program, std::string& strListing)
{
    // A program compiled again leaves its old shader and links behind.
    BackendDestroy(program);
    if (!HaveGlsl())
    {
        strListing = "(0) : error: the GL context has no GLSL support\n";
        return false;
    }
    const bool bFragment = program.translator.IsFragment();
    // The stage is part of the key because equal text compiled for the other stage needs a
    // different shader object.
    const auto key = std::make_pair(bFragment, program.strGlsl);
    if (auto it = m_Shaders.find(key); it != m_Shaders.end())
    {
        // The same text compiles the same way: its shader and its report
        // serve this program too.
        ++it->second.uUsers;
        program.uBackend = it->second.uGlShader;
        strListing = it->second.strListing;
        return true;
    }
    const GLuint uShader = g_Gl.CreateShader(bFragment ? kGlFragmentShader : kGlVertexShader);
    if (!uShader)
    {
        strListing = "(0) : error: no shader object\n";
        return false;
    }
    const char* pszText = program.strGlsl.c_str();
    g_Gl.ShaderSource(uShader, 1, &pszText, nullptr);
    g_Gl.CompileShader(uShader);
    GLint nStatus = 0;
    g_Gl.GetShaderiv(uShader, kGlCompileStatus, &nStatus);
    strListing = InfoLog(uShader, g_Gl.GetShaderiv, g_Gl.GetShaderInfoLog);
    // A rejected text is not entered in m_Shaders, so asking again compiles it again. uBackend is
    // still 0 from BackendDestroy, which keeps the program out of AttachShader.
    if (!nStatus)
    {
        if (strListing.empty())
            strListing = "(0) : error: the GL compiler rejected the program\n";
        g_Gl.DeleteShader(uShader);
        return false;
    }
    Shader& shader = m_Shaders[key];
    shader.uGlShader = uShader;
    shader.uUsers = 1;
    // The log is kept on success too, since it may hold warnings that later programs of the same
    // text must also report.
    shader.strListing = strListing;
    program.uBackend = uShader;
    return true;
}

// Gives up the program's share of its shader. The GL object and its links go only with the last
// user: with two programs on one text, the first call takes uUsers from 2 to 1 and stops there. A
// program without a shader only has its cached locations removed.
void XShaderGl::BackendDestroy(Program& program)
{
    // The program's values leave the links it took part in.
    for (Link& link : m_Links)
        for (uint32_t uParameter : program.parameters)
            link.locations.erase(uParameter);
    if (!program.uBackend)
        return;
    const uint32_t uGlShader = program.uBackend;
    program.uBackend = 0;
    // Found by its GL name: a program compiled again has its new text
    // already when it lets the old shader go.
    const auto it = std::find_if(m_Shaders.begin(), m_Shaders.end(),
                                 [&](const auto& entry) { return entry.second.uGlShader == uGlShader; });
    // The test also does the counting: the decrement runs for each entry found, and only a count
    // that reaches 0 goes on to the deletion.
    if (it == m_Shaders.end() || --it->second.uUsers > 0)
        return;
    m_Shaders.erase(it);
    DropLinks(uGlShader);
    if (g_Gl.DeleteShader)
        g_Gl.DeleteShader(uGlShader);
}

// Drops the links that use the GL shader (0: none, only settles the index
// of the link in use).
void XShaderGl::DropLinks(uint32_t uGlShader)
{
    // Remembered by GL name because erasing shifts the indices. With links A, B and C and C in use
    // at index 2, dropping A leaves C at index 1, which the loop at the end finds again.
    const uint32_t uCurrent = GetCurrentGlProgram();
    for (size_t k = 0; k < m_Links.size();)
    {
        Link& link = m_Links[k];
        // A link without one of its stages records shader 0 there, so without the first test a
        // call with 0 would drop all such links.
        if (uGlShader && (link.uVertexShader == uGlShader || link.uFragmentShader == uGlShader))
        {
            // GL puts off deleting a program while it is in use, so it is released first. Its name
            // then matches no remaining link and m_nCurrent stays -1.
            if (link.uGlProgram == uCurrent && g_Gl.UseProgram)
                g_Gl.UseProgram(0);
            if (link.uGlProgram && g_Gl.DeleteProgram)
                g_Gl.DeleteProgram(link.uGlProgram);
            m_Links.erase(m_Links.begin() + static_cast<std::ptrdiff_t>(k));
        }
        else
            ++k;
    }
    m_nCurrent = -1;
    for (size_t k = 0; k < m_Links.size(); ++k)
        if (uCurrent && m_Links[k].uGlProgram == uCurrent)
            m_nCurrent = static_cast<int32_t>(k);
}

// Finds or makes the link for two program handles, either of which may be 0, but at least one must
// name a program, since a failed link reports to its context. The pointer goes into m_Links and
// holds only until that vector next changes.
XShaderGl::Link* XShaderGl::MakeLink(uint32_t uVertex, uint32_t uFragment)
{
    Program* pVertex = FindProgram(uVertex);
    Program* pFragment = FindProgram(uFragment);
    const uint32_t uVertexShader = pVertex ? pVertex->uBackend : 0;
    const uint32_t uFragmentShader = pFragment ? pFragment->uBackend : 0;
    // Compared by shader object and not by program handle, so programs of the same text find the
    // same link. A recorded failure is also returned here, without a second report.
    for (Link& link : m_Links)
        if (link.uVertexShader == uVertexShader && link.uFragmentShader == uFragmentShader)
            return &link;
    if (!HaveGlsl())
        return nullptr;
    Link link;
    link.uVertexShader = uVertexShader;
    link.uFragmentShader = uFragmentShader;
    link.uGlProgram = g_Gl.CreateProgram();
    for (uint32_t uShader : {uVertexShader, uFragmentShader})
        if (uShader)
            g_Gl.AttachShader(link.uGlProgram, uShader);
    // Programs of the same text declare the same attributes and samplers,
    // so whichever of them makes the link sets them for all.
    if (pVertex && g_Gl.BindAttribLocation)
        for (const auto& attribute : pVertex->translator.GetGenericAttributes())
            g_Gl.BindAttribLocation(link.uGlProgram, attribute.second, attribute.first.c_str());
    // Attribute locations take effect only at linking, so they must be bound before this call.
    g_Gl.LinkProgram(link.uGlProgram);
    GLint nStatus = 0;
    g_Gl.GetProgramiv(link.uGlProgram, kGlLinkStatus, &nStatus);
    link.bLinked = nStatus != 0;
    if (!link.bLinked)
    {
        // A pair that does not link stays recorded as such: it is not
        // linked again on every bind.
        std::string strListing = InfoLog(link.uGlProgram, g_Gl.GetProgramiv, g_Gl.GetProgramInfoLog);
        if (strListing.empty())
            strListing = "(0) : error: the programs do not link\n";
        // With both stages present, the listing goes to the context of the fragment program.
        m_Listings[(pFragment ? pFragment : pVertex)->uContext] = strListing;
        Fail(kShaderLinkFailed);
    }
    m_Links.push_back(link);
    return &m_Links.back();
}

bool XShaderGl::IsBound(uint32_t uProgram) const
{
    // Handles are compared, not shaders: of two programs sharing one text, only the one actually
    // bound counts. Index 0 is the vertex stage and index 1 the fragment stage.
    return uProgram && ((m_abEnabled[0] && m_auBound[0] == uProgram) || (m_abEnabled[1] && m_auBound[1] == uProgram));
}

// Brings GL in line with the enabled profiles and their bound programs. The other methods take
// m_nCurrent to be the link of that pair, so this has to run after either changes.
void XShaderGl::BackendBind()
{
    const uint32_t uVertex = m_abEnabled[0] ? m_auBound[0] : 0;
    const uint32_t uFragment = m_abEnabled[1] ? m_auBound[1] : 0;
    if (!g_Gl.UseProgram)
        return;
    if (!uVertex && !uFragment)
    {
        // Program 0 is set only when a link was in use; otherwise GL's current program is left
        // alone.
        if (m_nCurrent >= 0)
            g_Gl.UseProgram(0);
        m_nCurrent = -1;
        return;
    }
    // MakeLink adds at most one link, so a changed size afterwards tells a new link from one
    // found.
    const size_t nBefore = m_Links.size();
    Link* pLink = MakeLink(uVertex, uFragment);
    if (!pLink || !pLink->bLinked)
    {
        if (m_nCurrent >= 0)
            g_Gl.UseProgram(0);
        m_nCurrent = -1;
        return;
    }
    const int32_t nIndex = static_cast<int32_t>(pLink - m_Links.data());
    if (nIndex != m_nCurrent)
    {
        // Has to come before the uploads, because the glUniform functions write to the program in
        // use.
        g_Gl.UseProgram(pLink->uGlProgram);
        m_nCurrent = nIndex;
    }
    const bool bNew = m_Links.size() != nBefore;
    for (uint32_t uProgram : {uVertex, uFragment})
        if (Program* p = FindProgram(uProgram))
            for (uint32_t uParameter : p->parameters)
            {
                // Values set while the program was not bound reach GL here. Upload skips those the
                // link already holds, so binding again without changes writes nothing.
                Parameter& param = m_Parameters[uParameter];
                if (param.bSet)
                    Upload(*pLink, param);
            }
    // Other programs of the same text drew with the link since these did:
    // what they set and these did not goes back to the linked value.
    if (pLink->uLastVertex != uVertex || pLink->uLastFragment != uFragment)
    {
        pLink->uLastVertex = uVertex;
        pLink->uLastFragment = uFragment;
        for (auto& [nLocation, held] : pLink->held)
        {
            if (!held.first)
                continue;
            if (const Parameter* pHolder = FindParameter(held.first); pHolder && IsBound(pHolder->uProgram))
                continue;
            // Say A and B share a text, A set a location to 0.5 and B never set it. When B is
            // bound the holder is still A's parameter, so the linked value is written back. The
            // pair of zeros matches no parameter, so A's 0.5 is uploaded again when A returns.
            held = std::make_pair(0u, 0u);
            const auto def = pLink->defaults.find(nLocation);
            if (def != pLink->defaults.end())
                WriteUniform(nLocation, def->second.type, def->second.nCount, def->second.values);
        }
    }
    // Sampler units are part of the linked program's state and the translator fixes them, so
    // setting them once per link is enough. Upload passes over samplers, which makes this the
    // place where they are set.
    if (bNew && g_Gl.Uniform1i)
        for (uint32_t uProgram : {uVertex, uFragment})
            if (Program* p = FindProgram(uProgram))
                // Every sampler of the program takes its unit, looked up or not.
                for (const auto& sampler : p->translator.GetSamplers())
                {
                    const GLint nLocation = g_Gl.GetUniformLocation(pLink->uGlProgram, sampler.first.c_str());
                    if (nLocation >= 0)
                        g_Gl.Uniform1i(nLocation, sampler.second);
                }
}

void XShaderGl::Upload(Link& link, Parameter& param)
{
    const XShaderType& t = param.info.type;
    if (param.info.eKind != XShaderParameterInfo::kUniform || !t.IsNumeric())
        return;
    // A parameter that is no array has nArray below 1 and counts as one element.
    const GLsizei nCount = std::max(param.info.nArray, 1);
    const uint32_t uHandle = param.uHandle;
    auto it = link.locations.find(uHandle);
    if (it == link.locations.end())
    {
        // The result is cached even when it is -1, so a uniform the linker removed is not looked
        // up at each bind. Parameters of different programs can map to the same location, hence
        // defaults are recorded only for the first, before it writes.
        const GLint nFound = g_Gl.GetUniformLocation(link.uGlProgram, param.info.strGlsl.c_str());
        it = link.locations.emplace(uHandle, nFound).first;
        // What the location holds before any program writes it (its
        // initialiser, or zeros): a program that never sets the value
        // finds it again after another program of the link has.
        if (nFound >= 0 && !link.defaults.count(nFound))
            link.defaults[nFound] = Default{t, nCount, ReadUniform(link.uGlProgram, nFound, t, nCount)};
    }
    const int32_t nLocation = it->second;
    if (nLocation < 0)
        return;
    if (!param.bSet || param.values.empty())
        return;
    // Handle and version together name the value in GL. If the pair is (7, 2), parameter 7 at
    // version 2 is skipped, while version 3 or another parameter is written. A change of values
    // must therefore change uVersion, or it never reaches GL.
    auto& held = link.held[nLocation];
    if (held.first == uHandle && held.second == param.uVersion)
        return;
    held = std::make_pair(uHandle, param.uVersion);
    WriteUniform(nLocation, t, nCount, param.values);
}

void XShaderGl::BackendUpload(Parameter& param)
{
    // Nothing is lost by returning here or when the program is not bound: BackendBind uploads each
    // set parameter later.
    if (m_nCurrent < 0)
        return;
    if (IsBound(param.uProgram))
        Upload(m_Links[static_cast<size_t>(m_nCurrent)], param);
}

void XShaderGl::BackendTexture(Parameter& param, bool bEnable)
{
    if (!g_Gl.ActiveTextureARB || !g_Gl.BindTexture || !g_Gl.GetIntegerv)
        return;
    static const GLenum c_aTargets[] = {0x0DE0, 0x0DE1, 0x806F, 0x8513};
    // The table follows the order of the sampler types from kSampler1D on, so the parameter must
    // be one of those four; other types would index outside it.
    const GLenum eTarget = c_aTargets[param.info.type.eBase - XShaderType::kSampler1D];
    GLint nActive = static_cast<GLint>(kGlTexture0);
    // The active unit is global GL state that later texture calls depend on, so it is put back
    // after the binding. Disabling binds texture 0 to the unit.
    g_Gl.GetIntegerv(kGlActiveTexture, &nActive);
    g_Gl.ActiveTextureARB(kGlTexture0 + static_cast<GLenum>(param.info.nSamplerUnit));
    g_Gl.BindTexture(eTarget, bEnable ? param.uTexture : 0);
    g_Gl.ActiveTextureARB(static_cast<GLenum>(nActive));
}

void XShaderGl::BackendClientState(Parameter& param, bool bEnable)
{
    const uint32_t uIndex = param.info.uSourceIndex;
    // Generic inputs use numbered attribute arrays; the other sources use the fixed-function
    // arrays, which GL switches by name.
    if (param.info.eSource == kShaderInputGeneric)
    {
        auto pfn = bEnable ? g_Gl.EnableVertexAttribArray : g_Gl.DisableVertexAttribArray;
        if (pfn)
            pfn(uIndex);
        return;
    }
    auto pfn = bEnable ? g_Gl.EnableClientState : g_Gl.DisableClientState;
    if (!pfn)
        return;
    switch (param.info.eSource)
    {
    case kShaderInputVertex:
        return pfn(kGlVertexArray);
    case kShaderInputNormal:
        return pfn(kGlNormalArray);
    case kShaderInputColor:
        return pfn(kGlColorArray);
    case kShaderInputTexCoord:
        if (g_Gl.ClientActiveTextureARB && g_Gl.GetIntegerv)
        {
            // Each texture unit has its own coordinate array, chosen by the client active unit.
            // That is separate from the active unit BackendTexture changes, and it is restored so
            // other array calls still reach the unit they expect.
            GLint nActive = static_cast<GLint>(kGlTexture0);
            g_Gl.GetIntegerv(kGlClientActiveTexture, &nActive);
            g_Gl.ClientActiveTextureARB(kGlTexture0 + uIndex);
            pfn(kGlTextureCoordArray);
            g_Gl.ClientActiveTextureARB(static_cast<GLenum>(nActive));
        }
        return;
    default:
        Fail(kShaderInvalidParameter);
        return;
    }
}

// GL keeps the address of a client array and reads it when drawing, so pData must stay valid until
// the draws that use it are done.
void XShaderGl::BackendPointer(Parameter& param, int32_t nSize, uint32_t uType, int32_t nStride, const void* pData)
{
    const uint32_t uIndex = param.info.uSourceIndex;
    switch (param.info.eSource)
    {
    case kShaderInputGeneric:
        // Unsigned bytes are normalised, so 255 arrives as 1.0, as for a colour; other types keep
        // their value, a short 255 arriving as 255.0.
        if (g_Gl.VertexAttribPointer)
            g_Gl.VertexAttribPointer(uIndex, nSize, uType, uType == kGlUnsignedByte, nStride, pData);
        return;
    case kShaderInputVertex:
        if (g_Gl.VertexPointer)
            g_Gl.VertexPointer(nSize, uType, nStride, pData);
        return;
    case kShaderInputNormal:
        // NormalPointer takes no size and always reads three components, so another size is
        // reported as an error instead of being misread.
        if (g_Gl.NormalPointer && nSize == 3)
            g_Gl.NormalPointer(uType, nStride, pData);
        else
            Fail(kShaderInvalidParameter);
        return;
    case kShaderInputColor:
        if (g_Gl.ColorPointer && nSize >= 3)
            g_Gl.ColorPointer(nSize, uType, nStride, pData);
        else
            Fail(kShaderInvalidParameter);
        return;
    case kShaderInputTexCoord:
        if (g_Gl.ClientActiveTextureARB && g_Gl.TexCoordPointer && g_Gl.GetIntegerv)
        {
            GLint nActive = static_cast<GLint>(kGlTexture0);
            g_Gl.GetIntegerv(kGlClientActiveTexture, &nActive);
            g_Gl.ClientActiveTextureARB(kGlTexture0 + uIndex);
            g_Gl.TexCoordPointer(nSize, uType, nStride, pData);
            g_Gl.ClientActiveTextureARB(static_cast<GLenum>(nActive));
        }
        return;
    default:
        Fail(kShaderInvalidParameter);
        return;
    }
}

void XShaderGl::BackendStateMatrix(XShaderStateMatrix eMatrix, float* pOut)
{
    // Indexed by eMatrix, so the order must follow the enum. The third entry names the modelview
    // matrix: no product is formed here.
    static const GLenum c_aNames[] = {kGlModelViewMatrix, kGlProjectionMatrix, kGlModelViewMatrix, kGlTextureMatrix};
    // Starts from the identity, whose ones stand at 0, 5, 10 and 15, so pOut is defined even when
    // GL cannot be asked. It must have room for 16 floats.
    for (int k = 0; k < 16; ++k)
        pOut[k] = (k % 5) == 0 ? 1.0f : 0.0f;
    if (g_Gl.GetFloatv && eMatrix <= kShaderTextureMatrix)
        g_Gl.GetFloatv(c_aNames[eMatrix], pOut);
}
