/*
 * Checks the calls made on contexts, programs and parameters, keeps their state, and passes the
 * accepted ones to the Backend hooks of a derived runtime. A program moves through a fixed order:
 * creation parses it, compilation translates it and hands the GLSL to the backend, loading marks
 * it ready, and only then can it be bound to its stage. Parameters are resolved by name on demand
 * and hold their own values, which the setters write through one shared routine. A refused call
 * reports through Fail, and GetError reads the error and clears it.
 */
#include "platform/shader/XShaderRuntimeCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// GL numbers its texture units consecutively from this value, so adding a unit index gives that
// unit's enum.
constexpr uint32_t kGlTexture0 = 0x84C0;
constexpr uint32_t kGlInvalidOperation = 0x0502;

// Index into the bound and enabled arrays. Any profile other than the fragment one gives 0, so
// callers check ValidProfile first or use the profile of an existing program, which was checked at
// creation.
uint32_t StageOf(uint32_t uProfile)
{
    return uProfile == kShaderProfileGlslFragment ? 1u : 0u;
}

bool ValidProfile(uint32_t uProfile)
{
    return uProfile == kShaderProfileGlslVertex || uProfile == kShaderProfileGlslFragment;
}

// Column-major 4x4 product a * b.
void Multiply(const float* a, const float* b, float* out)
{
    // Row r of column c sits at c * 4 + r, so row 1 of column 2 is entry 9. The output must not
    // overlap a or b, because they are still read while it is being written.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float f = 0.0f;
            for (int k = 0; k < 4; ++k)
                f += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = f;
        }
}

// Inverse of a 4x4 matrix by cofactors; a singular matrix stays as it is.
void Invert(float* m)
{
    // The cofactors go to a separate array because later ones still need the original entries of
    // m. The same formulas serve row-major and column-major storage, since transposing and
    // inverting can be done in either order.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The determinant reuses four cofactors already computed. Besides zero, the test below rejects
    // an infinite or NaN determinant, so m is overwritten only after a usable division.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f || !std::isfinite(det))
        return;
    for (int k = 0; k < 16; ++k)
        m[k] = inv[k] / det;
}

void Transpose(float* m)
{
    // Starting c at r + 1 visits a pair of mirrored entries once; a full loop would swap them
    // twice and leave the matrix as it was.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(m[r * 4 + c], m[c * 4 + r]);
}

// A listing of nothing but white space counts as empty. The cast is needed because isspace is
// undefined for negative char values.
bool HasText(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
}
} // namespace

const char* IXShaderRuntime::GetErrorString(uint32_t uError)
{
    switch (uError)
    {
    case kShaderNoError:
        return "no error";
    case kShaderInvalidHandle:
        return "invalid handle";
    case kShaderInvalidParameter:
        return "invalid parameter";
    case kShaderCompileFailed:
        return "compilation failed";
    case kShaderLinkFailed:
        return "link failed";
    case kShaderNotCompiled:
        return "program not compiled";
    default:
        return "unknown error";
    }
}

// The program is held through a smart pointer, so the returned address stays good until the
// program is destroyed. Null means an unknown handle; raising the error is left to the caller.
XShaderRuntimeCommon::Program* XShaderRuntimeCommon::FindProgram(uint32_t uProgram)
{
    auto it = m_Programs.find(uProgram);
    return it == m_Programs.end() ? nullptr : it->second.get();
}

XShaderRuntimeCommon::Parameter* XShaderRuntimeCommon::FindParameter(uint32_t uParameter)
{
    auto it = m_Parameters.find(uParameter);
    return it == m_Parameters.end() ? nullptr : &it->second;
}

uint32_t XShaderRuntimeCommon::CreateContext()
{
    // Contexts, programs and parameters draw on the same counter, so a handle of one kind is not
    // mistaken for another kind.
    const uint32_t u = m_uNextHandle++;
    m_Contexts.push_back(u);
    Note("CreateContext", u);
    return u;
}

void XShaderRuntimeCommon::DestroyContext(uint32_t uContext)
{
    Note("DestroyContext", uContext);
    auto it = std::find(m_Contexts.begin(), m_Contexts.end(), uContext);
    if (it == m_Contexts.end())
        return Fail(kShaderInvalidHandle);
    m_Contexts.erase(it);
    // The handles are gathered first because DestroyProgram erases from m_Programs, which would
    // invalidate the iterator of a loop running over it.
    std::vector<uint32_t> owned;
    for (const auto& p : m_Programs)
        if (p.second->uContext == uContext)
            owned.push_back(p.first);
    for (uint32_t u : owned)
        DestroyProgram(u);
    m_Listings.erase(uContext);
}

void XShaderRuntimeCommon::SetAutoCompile(uint32_t uContext, XShaderCompileMode eMode)
{
    Note("SetAutoCompile", uContext, eMode);
    // Programs are always compiled when asked: creation only reads them.
}

// Null means that no listing is kept for the context, and an unknown context raises no error. The
// text belongs to the runtime: creating or compiling a program in the context, or destroying the
// context, can drop it, so a caller that needs it longer must copy it.
const char* XShaderRuntimeCommon::GetLastListing(uint32_t uContext)
{
    auto it = m_Listings.find(uContext);
    return it == m_Listings.end() ? nullptr : it->second.c_str();
}

// Reading the error resets it, so a second call straight after returns kShaderNoError.
uint32_t XShaderRuntimeCommon::GetError()
{
    const uint32_t u = m_uError;
    m_uError = kShaderNoError;
    return u;
}

uint32_t XShaderRuntimeCommon::GetLatestProfile(XShaderProfileClass eClass)
{
    Note("GetLatestProfile", eClass);
    // A class other than the fragment one gets the vertex profile, without an error.
    return eClass == kShaderProfileClassFragment ? kShaderProfileGlslFragment : kShaderProfileGlslVertex;
}

void XShaderRuntimeCommon::SetOptimalOptions(uint32_t uProfile)
{
    Note("SetOptimalOptions", uProfile);
}

// Enabling a stage is separate from binding a program to it. Either change calls BackendBind, so
// the backend can work out the active pair again.
void XShaderRuntimeCommon::EnableProfile(uint32_t uProfile)
{
    Note("EnableProfile", uProfile);
    if (!ValidProfile(uProfile))
        return Fail(kShaderInvalidHandle);
    m_abEnabled[StageOf(uProfile)] = true;
    BackendBind();
}

void XShaderRuntimeCommon::DisableProfile(uint32_t uProfile)
{
    Note("DisableProfile", uProfile);
    if (!ValidProfile(uProfile))
        return Fail(kShaderInvalidHandle);
    m_abEnabled[StageOf(uProfile)] = false;
    BackendBind();
}

void XShaderRuntimeCommon::UnbindProgram(uint32_t uProfile)
{
    Note("UnbindProgram", uProfile);
    if (!ValidProfile(uProfile))
        return Fail(kShaderInvalidHandle);
    // Only the stage's slot is cleared. The program stays compiled and loaded and can be bound
    // again without repeating those steps.
    m_auBound[StageOf(uProfile)] = 0;
    BackendBind();
}

// The result is 0 both for a stage with nothing bound and for an unknown profile; neither is
// logged or raised as an error.
uint32_t XShaderRuntimeCommon::GetBoundProgram(uint32_t uProfile) const
{
    return ValidProfile(uProfile) ? m_auBound[StageOf(uProfile)] : 0;
}

uint32_t XShaderRuntimeCommon::CreateProgram(uint32_t uContext, const char* pszSource, uint32_t uProfile,
                                             const char* pszEntry, const char* const* ppszOptions)
{
    Note("CreateProgram", uContext, uProfile);
    if (std::find(m_Contexts.begin(), m_Contexts.end(), uContext) == m_Contexts.end() || !ValidProfile(uProfile))
    {
        Fail(kShaderInvalidHandle);
        return 0;
    }
    // The previous listing goes before parsing, so what GetLastListing returns afterwards belongs
    // to this attempt.
    m_Listings.erase(uContext);
    auto p = std::make_unique<Program>();
    p->uContext = uContext;
    p->uProfile = uProfile;
    // On a parse failure the listing is copied out first, because the program and its translator
    // are freed on return. No handle is used up, and the caller gets 0.
    if (!p->translator.Parse(pszSource, pszEntry, uProfile == kShaderProfileGlslFragment, ppszOptions))
    {
        m_Listings[uContext] = p->translator.GetListing();
        Fail(kShaderCompileFailed);
        return 0;
    }
    p->bParsed = true;
    const uint32_t u = m_uNextHandle++;
    m_Programs[u] = std::move(p);
    return u;
}

void XShaderRuntimeCommon::DestroyProgram(uint32_t uProgram)
{
    Note("DestroyProgram", uProgram);
    Program* p = FindProgram(uProgram);
    if (!p)
        return Fail(kShaderInvalidHandle);
    // The order matters: the slots are cleared and the backend told before BackendDestroy, so it
    // no longer finds this program bound. Its parameters and the program itself are erased last,
    // since the backend hook still receives the program and may need them.
    for (uint32_t& uBound : m_auBound)
        if (uBound == uProgram)
            uBound = 0;
    BackendBind();
    BackendDestroy(*p);
    for (uint32_t u : p->parameters)
        m_Parameters.erase(u);
    m_Programs.erase(uProgram);
}

void XShaderRuntimeCommon::CompileProgram(uint32_t uProgram)
{
    Note("CompileProgram", uProgram);
    Program* p = FindProgram(uProgram);
    if (!p)
        return Fail(kShaderInvalidHandle);
    m_Listings.erase(p->uContext);
    // Both flags fall before the attempt, so a failed compilation does not leave the program
    // marked usable by an earlier success. Even after a successful one, LoadProgram must be called
    // again before BindProgram accepts the program.
    p->bCompiled = false;
    p->bLoaded = false;
    std::string strListing;
    // The backend sees the program only if translation worked. The listing therefore comes from
    // the translator on a translation failure and from the backend otherwise.
    bool bOk = p->translator.Translate(p->strGlsl);
    if (!bOk)
        strListing = p->translator.GetListing();
    else
        bOk = BackendCompile(*p, strListing);
    // Stored whether or not the compilation succeeded, so warnings from a good compilation can be
    // read too.
    if (HasText(strListing))
        m_Listings[p->uContext] = strListing;
    if (!bOk)
        return Fail(kShaderCompileFailed);
    p->bCompiled = true;
}

bool XShaderRuntimeCommon::IsProgramCompiled(uint32_t uProgram)
{
    Program* p = FindProgram(uProgram);
    return p && p->bCompiled;
}

void XShaderRuntimeCommon::LoadProgram(uint32_t uProgram)
{
    Note("LoadProgram", uProgram);
    Program* p = FindProgram(uProgram);
    if (!p)
        return Fail(kShaderInvalidHandle);
    // Loading does no backend work; it only records that a compiled program may be bound.
    if (!p->bCompiled)
        return Fail(kShaderNotCompiled);
    p->bLoaded = true;
}

void XShaderRuntimeCommon::BindProgram(uint32_t uProgram)
{
    Note("BindProgram", uProgram);
    Program* p = FindProgram(uProgram);
    if (!p)
        return Fail(kShaderInvalidHandle);
    if (!p->bLoaded)
        return Fail(kShaderNotCompiled);
    // The program's own profile picks the slot, so binding a fragment program replaces the bound
    // fragment program and leaves the vertex one alone.
    m_auBound[StageOf(p->uProfile)] = uProgram;
    BackendBind();
}

// An unknown or uncompiled program yields a reference to a shared empty string, so the result can
// be used without a check. Otherwise the reference points into the program and must not outlive
// it.
const std::string& XShaderRuntimeCommon::GetGlsl(uint32_t uProgram) const
{
    static const std::string c_strNone;
    auto it = m_Programs.find(uProgram);
    return it == m_Programs.end() || !it->second->bCompiled ? c_strNone : it->second->strGlsl;
}

uint32_t XShaderRuntimeCommon::GetNamedParameter(uint32_t uProgram, const char* pszName)
{
    Note("GetNamedParameter", uProgram);
    Program* p = FindProgram(uProgram);
    if (!p || !pszName)
    {
        Fail(kShaderInvalidHandle);
        return 0;
    }
    // Asking again for the same path returns the existing handle, so its values are kept and no
    // second copy appears.
    for (uint32_t u : p->parameters)
        if (m_Parameters[u].strPath == pszName)
            return u;
    XShaderParameterInfo info;
    // A name the translator cannot resolve gives 0 without raising an error, unlike a bad program
    // handle or a null name. Callers can therefore probe for optional parameters.
    if (!p->translator.Resolve(pszName, info))
        return 0;
    const uint32_t u = m_uNextHandle++;
    Parameter& param = m_Parameters[u];
    param.uHandle = u;
    param.uProgram = uProgram;
    param.strPath = pszName;
    param.info = info;
    // Values start at zero, with room for the whole array: 3 components and an nArray of 5 make 15
    // floats, while an nArray of 0 still gets room for one element. Types that are not numeric
    // keep an empty array, which Store refuses.
    if (info.type.IsNumeric())
        param.values.assign(info.type.Components() * static_cast<size_t>(std::max(info.nArray, 1)), 0.0f);
    p->parameters.push_back(u);
    return u;
}

bool XShaderRuntimeCommon::IsParameterReferenced(uint32_t uParameter)
{
    Parameter* p = FindParameter(uParameter);
    return p && p->info.bReferenced;
}

// Works only for a parameter whose root array was declared without a size, and only if the
// translator accepts the new size.
void XShaderRuntimeCommon::SetArraySize(uint32_t uParameter, int32_t nSize)
{
    Note("SetArraySize", uParameter, static_cast<uint32_t>(nSize));
    Parameter* p = FindParameter(uParameter);
    Program* pProgram = p ? FindProgram(p->uProgram) : nullptr;
    if (!pProgram || !p->info.bUnsizedRoot || !pProgram->translator.SetArraySize(p->info.uRoot, nSize))
        return Fail(kShaderInvalidParameter);
    p->info.nArray = nSize;
    // The storage is rebuilt at the new length and zeroed, so values set earlier are lost and must
    // be set after the size.
    if (p->info.type.IsNumeric())
        p->values.assign(p->info.type.Components() * static_cast<size_t>(nSize), 0.0f);
}

// The setters all end here. The call is logged before it is checked, so refused calls show in the
// log as well.
void XShaderRuntimeCommon::Store(uint32_t uParameter, const float* pValues, size_t nValues, bool bColumns,
                                 const char* pszCall)
{
    Note(pszCall, uParameter, static_cast<uint32_t>(nValues));
    Parameter* p = FindParameter(uParameter);
    if (!p || !pValues || p->values.empty() || p->info.eKind != XShaderParameterInfo::kUniform)
        return Fail(kShaderInvalidParameter);
    const XShaderType& t = p->info.type;
    // Surplus input is dropped, and short input leaves the remaining values as they were.
    const size_t nCount = std::min(nValues, p->values.size());
    if (t.uCols && bColumns)
    {
        // Given column after column of the matrix; kept row after row,
        // which is how the GLSL matrix holds its columns.
        const size_t nRows = t.uRows, nCols = t.uCols, nElement = nRows * nCols;
        for (size_t k = 0; k < nCount; ++k)
        {
            // Here e is the array element, r the row and c the column. With 3 rows and 2 columns
            // an element has 6 values: input 4 is row 1, column 1 and lands at 1 * 2 + 1 = 3,
            // while input 7 is row 1, column 0 of element 1 and lands at 6 + 2 = 8.
            const size_t e = k / nElement, r = (k % nElement) % nRows, c = (k % nElement) / nRows;
            p->values[e * nElement + r * nCols + c] = pValues[k];
        }
    }
    else
        std::copy(pValues, pValues + nCount, p->values.begin());
    p->bSet = true;
    // The version grows on every accepted store, even of equal values, so a backend can compare it
    // with the version it last sent. It has to change before the upload hook runs.
    ++p->uVersion;
    BackendUpload(*p);
}

void XShaderRuntimeCommon::SetParameter1f(uint32_t uParameter, float x)
{
    Store(uParameter, &x, 1, false, "SetParameter1f");
}

void XShaderRuntimeCommon::SetParameter3f(uint32_t uParameter, float x, float y, float z)
{
    const float af[3] = {x, y, z};
    Store(uParameter, af, 3, false, "SetParameter3f");
}

// The fixed-size setters pass their values in storage order. On a wider parameter only the leading
// values change; on a 4x4 matrix SetParameter4fv would fill its first row.
void XShaderRuntimeCommon::SetParameter2fv(uint32_t uParameter, const float* pValues)
{
    Store(uParameter, pValues, 2, false, "SetParameter2fv");
}

void XShaderRuntimeCommon::SetParameter3fv(uint32_t uParameter, const float* pValues)
{
    Store(uParameter, pValues, 3, false, "SetParameter3fv");
}

void XShaderRuntimeCommon::SetParameter4fv(uint32_t uParameter, const float* pValues)
{
    Store(uParameter, pValues, 4, false, "SetParameter4fv");
}

void XShaderRuntimeCommon::SetMatrixParameterfc(uint32_t uParameter, const float* pValues)
{
    Parameter* p = FindParameter(uParameter);
    // The count covers one matrix, so for an array of matrices only the first element is set;
    // SetParameterValuefc reaches further ones. Anything that is not a matrix gives 0 and is
    // refused.
    const size_t n = p && p->info.type.uCols ? p->info.type.Components() : 0;
    if (!n)
    {
        // Logged here because Store, which normally logs the call, is not reached on this path.
        Note("SetMatrixParameterfc", uParameter);
        return Fail(kShaderInvalidParameter);
    }
    Store(uParameter, pValues, n, true, "SetMatrixParameterfc");
}

void XShaderRuntimeCommon::SetParameterValuefc(uint32_t uParameter, int32_t nValues, const float* pValues)
{
    // A negative count becomes 0, because converting it to size_t directly would give a huge
    // number. For matrices the input is read column after column, so 32 values fill the first two
    // elements of a 4x4 array; for other types the column flag has no effect.
    Store(uParameter, pValues, static_cast<size_t>(std::max(nValues, 0)), true, "SetParameterValuefc");
}

void XShaderRuntimeCommon::SetStateMatrixParameter(uint32_t uParameter, XShaderStateMatrix eMatrix,
                                                   XShaderMatrixTransform eTransform)
{
    Parameter* p = FindParameter(uParameter);
    // The matrix is always 16 floats, so only a 4x4 parameter is accepted.
    if (!p || p->info.type.uRows != 4 || p->info.type.uCols != 4)
    {
        Note("SetStateMatrixParameter", uParameter, eMatrix);
        return Fail(kShaderInvalidParameter);
    }
    float m[16];
    // The backend is asked only for the two factors. With column vectors, projection * modelview
    // applies the modelview matrix first; swapping the factors would give a different transform.
    if (eMatrix == kShaderModelViewProjectionMatrix)
    {
        float mv[16], proj[16];
        BackendStateMatrix(kShaderModelViewMatrix, mv);
        BackendStateMatrix(kShaderProjectionMatrix, proj);
        Multiply(proj, mv, m);
    }
    else
        BackendStateMatrix(eMatrix, m);
    // The combined transform passes through both this step and the transpose below. If the matrix
    // is singular, Invert leaves it alone and the transform goes on with the matrix as read.
    if (eTransform == kShaderMatrixInverse || eTransform == kShaderMatrixInverseTranspose)
        Invert(m);
    if (eTransform == kShaderMatrixTranspose || eTransform == kShaderMatrixInverseTranspose)
        Transpose(m);
    // GL reports its matrices column after column, as the program's
    // matrices are given.
    Store(uParameter, m, 16, true, "SetStateMatrixParameter");
}

uint32_t XShaderRuntimeCommon::GetTextureEnum(uint32_t uParameter)
{
    Parameter* p = FindParameter(uParameter);
    // Failure is reported through the return value alone: a parameter without a sampler unit
    // yields the GL error code, and GetError does not change. A sampler on unit 2 yields 0x84C0 +
    // 2 = 0x84C2.
    if (!p || p->info.nSamplerUnit < 0)
        return kGlInvalidOperation;
    return kGlTexture0 + static_cast<uint32_t>(p->info.nSamplerUnit);
}

void XShaderRuntimeCommon::SetTextureParameter(uint32_t uParameter, uint32_t uTexture)
{
    Note("SetTextureParameter", uParameter, uTexture);
    Parameter* p = FindParameter(uParameter);
    if (!p || p->info.nSamplerUnit < 0)
        return Fail(kShaderInvalidParameter);
    // The texture is only remembered here; no backend hook runs, unlike in EnableTextureParameter,
    // which hands the parameter with its stored texture to the backend.
    p->uTexture = uTexture;
}

void XShaderRuntimeCommon::EnableTextureParameter(uint32_t uParameter)
{
    Note("EnableTextureParameter", uParameter);
    Parameter* p = FindParameter(uParameter);
    // A negative unit marks a parameter that is not a sampler, and such a parameter never reaches
    // the texture hook.
    if (!p || p->info.nSamplerUnit < 0)
        return Fail(kShaderInvalidParameter);
    BackendTexture(*p, true);
}

void XShaderRuntimeCommon::DisableTextureParameter(uint32_t uParameter)
{
    Note("DisableTextureParameter", uParameter);
    Parameter* p = FindParameter(uParameter);
    if (!p || p->info.nSamplerUnit < 0)
        return Fail(kShaderInvalidParameter);
    BackendTexture(*p, false);
}

void XShaderRuntimeCommon::EnableClientState(uint32_t uParameter)
{
    Note("EnableClientState", uParameter);
    Parameter* p = FindParameter(uParameter);
    // Only a parameter with an input source can be fed from an array; uniforms and samplers
    // without one are refused.
    if (!p || p->info.eSource == kShaderInputNone)
        return Fail(kShaderInvalidParameter);
    BackendClientState(*p, true);
}

void XShaderRuntimeCommon::DisableClientState(uint32_t uParameter)
{
    Note("DisableClientState", uParameter);
    Parameter* p = FindParameter(uParameter);
    if (!p || p->info.eSource == kShaderInputNone)
        return Fail(kShaderInvalidParameter);
    BackendClientState(*p, false);
}

void XShaderRuntimeCommon::SetParameterPointer(uint32_t uParameter, int32_t nSize, uint32_t uType, int32_t nStride,
                                               const void* pData)
{
    Note("SetParameterPointer", uParameter, static_cast<uint32_t>(nSize));
    Parameter* p = FindParameter(uParameter);
    // Vertex arrays take 1 to 4 components. A stride of 0 is allowed, and in GL it means tightly
    // packed elements. The type and the data pointer go to the backend unchecked, so a null
    // pointer is passed on too.
    if (!p || p->info.eSource == kShaderInputNone || nSize < 1 || nSize > 4 || nStride < 0)
        return Fail(kShaderInvalidParameter);
    BackendPointer(*p, nSize, uType, nStride, pData);
}
