#include "platform/gl/XGlRecorder.h"

#include <GL/gl.h>

#include <algorithm>
#include <map>
#include <type_traits>

namespace
{
// The member initialisers are the state after a reset, because Reset simply assigns a fresh
// object.
struct RecorderState
{
    // Equals the sum of auCalls: Record raises both together and ClearCounts zeroes both.
    uint64_t uTotal = 0;
    uint32_t auCalls[kGl_Count] = {};
    bool bLogging = false;
    std::vector<XGlCall> log;
    std::string strExtensions;
    std::string strPlatform;
    std::string strVendor = "Recorder";
    // Answers for GetIntegerv and GetBooleanv by pname; a name that is not present reads as 0.
    std::map<uint32_t, int32_t> integers;
    std::vector<std::string> missing;
    uint32_t uFramebufferStatus = GL_FRAMEBUFFER_COMPLETE_EXT;
    // Room for one error only: raising a second before the first is read replaces it.
    uint32_t uPendingError = GL_NO_ERROR;
    // One counter shared by textures, framebuffers, buffers and lists, so names do not repeat
    // across kinds. After a reset, generating 2 textures gives 1 and 2, GenLists(3) then returns
    // 3, and the next name is 6.
    GLuint uNextName = 1;
};
RecorderState s_State;

// Reduces an argument to an integer for the log. Pointers become 0, so logs do not depend on
// memory addresses, and floats lose their fraction: 0.75 is logged as 0 and -1.5 as -1.
template <class T>
int64_t ArgValue(T v)
{
    if constexpr (std::is_pointer_v<T>)
        return 0;
    else
        return static_cast<int64_t>(v);
}

// Counting happens whether or not logging is on. uFunction indexes auCalls unchecked, so it has to
// be below kGl_Count.
template <class... Args>
void Record(uint32_t uFunction, Args... args)
{
    ++s_State.uTotal;
    ++s_State.auCalls[uFunction];
    if (!s_State.bLogging)
        return;
    XGlCall call{uFunction, {}};
    // The extra 0 keeps the array from having zero length for calls without arguments, such as
    // Finish.
    const int64_t anValues[] = {ArgValue(args)..., 0};
    // Arguments past the eighth are dropped: TexImage2D has nine and loses its pixel pointer,
    // TexImage3D has ten and loses type and pixels.
    for (size_t i = 0; i < sizeof...(Args) && i < 8; ++i)
        call.anArgs[i] = anValues[i];
    s_State.log.push_back(call);
}

// The generic stubs count, log and answer zero; each records under its own
// id through kGl_Current.
#define Record(...) Record(kGl_Current __VA_OPT__(, ) __VA_ARGS__)
} // namespace

namespace
{
// A is a parenthesised list, so "Record A" becomes a use of the Record macro, which puts
// kGl_Current in front. type_identity_t<R>() gives a zero value for pointer return types too,
// which could not be written as R() directly, and is also valid for void.
#define QOR_GL_STUB_WITH_ID(R, N, P, A)                                                                       \
    R Stub##N P                                                                                               \
    {                                                                                                         \
        constexpr uint32_t kGl_Current = kGl_##N;                                                             \
        Record A;                                                                                             \
        return std::type_identity_t<R>();                                                                     \
    }
// Must expand while the Record macro is defined. After the #undef, Record is the plain template
// again, and the functions below pass their id themselves.
QOR_GL_FUNCTIONS(QOR_GL_STUB_WITH_ID)
#undef QOR_GL_STUB_WITH_ID
#undef Record

const GLubyte* ModelGetString(GLenum name)
{
    Record(kGl_GetString, name);
    const std::string* p = nullptr;
    static const std::string s_strOther = "Recorder";
    switch (name)
    {
    case GL_EXTENSIONS:
        p = &s_State.strExtensions;
        break;
    case GL_VENDOR:
        p = &s_State.strVendor;
        break;
    // Any other name, GL_VERSION and GL_RENDERER included, gets the same fixed text.
    default:
        p = &s_strOther;
        break;
    }
    // Points into the stored string, so it is good only until that string is set again or the
    // state is reset.
    return reinterpret_cast<const GLubyte*>(p->c_str());
}

// Reading clears the error, so a loop that calls GetError until GL_NO_ERROR ends after one error.
GLenum ModelGetError()
{
    Record(kGl_GetError);
    const GLenum e = s_State.uPendingError;
    s_State.uPendingError = GL_NO_ERROR;
    return e;
}

// Writes one value whatever pname is; for a query with several results, such as GL_VIEWPORT, the
// other elements keep what the caller put there.
void ModelGetIntegerv(GLenum pname, GLint* params)
{
    Record(kGl_GetIntegerv, pname, params);
    auto it = s_State.integers.find(pname);
    if (params)
        *params = it == s_State.integers.end() ? 0 : it->second;
}

// Reads the same map as ModelGetIntegerv, with any non-zero value as GL_TRUE.
void ModelGetBooleanv(GLenum pname, GLboolean* params)
{
    Record(kGl_GetBooleanv, pname, params);
    auto it = s_State.integers.find(pname);
    if (params)
        *params = (it != s_State.integers.end() && it->second) ? GL_TRUE : GL_FALSE;
}

// A null array or a count of 0 or less still records the call but uses up no names.
void GenNames(uint32_t uFunction, GLsizei n, GLuint* names)
{
    Record(uFunction, n, names);
    for (GLsizei i = 0; names && i < n; ++i)
        names[i] = s_State.uNextName++;
}
void ModelGenTextures(GLsizei n, GLuint* names) { GenNames(kGl_GenTextures, n, names); }
void ModelGenFramebuffers(GLsizei n, GLuint* names) { GenNames(kGl_GenFramebuffersEXT, n, names); }
void ModelGenBuffers(GLsizei n, GLuint* names) { GenNames(kGl_GenBuffersARB, n, names); }

// Reserves a contiguous block and returns its first name. The clamp keeps a negative range from
// moving the counter back onto names already given out.
GLuint ModelGenLists(GLsizei range)
{
    Record(kGl_GenLists, range);
    const GLuint u = s_State.uNextName;
    s_State.uNextName += static_cast<GLuint>(std::max(range, 0));
    return u;
}

// Every shader compiles and every program links, with an empty log: a
// program made while GL is recorded is used as a driver's would be, not
// rejected and made again.
constexpr GLenum kGlCompileStatus = 0x8B81, kGlLinkStatus = 0x8B82;
void ModelGetShaderiv(GLuint shader, GLenum pname, GLint* params)
{
    Record(kGl_GetShaderiv, shader, pname, params);
    // Other queries, the log length among them, answer 0. GetShaderInfoLog is a plain stub that
    // writes neither text nor length, so callers have to go by this 0.
    if (params)
        *params = pname == kGlCompileStatus ? 1 : 0;
}

void ModelGetProgramiv(GLuint program, GLenum pname, GLint* params)
{
    Record(kGl_GetProgramiv, program, pname, params);
    if (params)
        *params = pname == kGlLinkStatus ? 1 : 0;
}

GLenum ModelCheckFramebufferStatus(GLenum target)
{
    Record(kGl_CheckFramebufferStatusEXT, target);
    return s_State.uFramebufferStatus;
}

// Fills each slot with its generic stub first, then replaces those that need a real answer; in the
// opposite order the stubs would overwrite the models.
XGlFunctions MakeStubs()
{
    XGlFunctions t;
#define QOR_GL_FILL(R, N, P, A) t.N = &Stub##N;
    QOR_GL_FUNCTIONS(QOR_GL_FILL)
#undef QOR_GL_FILL
    t.GetString = &ModelGetString;
    t.GetError = &ModelGetError;
    t.GetIntegerv = &ModelGetIntegerv;
    t.GetBooleanv = &ModelGetBooleanv;
    t.GenTextures = &ModelGenTextures;
    t.GenFramebuffersEXT = &ModelGenFramebuffers;
    t.GenBuffersARB = &ModelGenBuffers;
    t.GenLists = &ModelGenLists;
    t.CheckFramebufferStatusEXT = &ModelCheckFramebufferStatus;
    t.GetShaderiv = &ModelGetShaderiv;
    t.GetProgramiv = &ModelGetProgramiv;
    return t;
}

// The resolver handed to XGlLoad; pszName must not be null. Names outside the table get the Finish
// stub, so a call through one is counted under kGl_Finish.
void* ResolveRecorded(const char* pszName)
{
    // Checked before the table, so a listed name is absent whether it belongs to the table or to
    // an extension.
    for (const std::string& str : s_State.missing)
        if (str == pszName)
            return nullptr;
    static const XGlFunctions s_Stubs = MakeStubs();
    const uint32_t uId = XGlFunctionIdOf(pszName);
    if (uId < kGl_Count)
    {
        // The table's own slots are filled from the stub table by id.
        void* const* ppSlots = reinterpret_cast<void* const*>(&s_Stubs);
        // Works because members and ids share one order: id 1, kGl_GetError, reads the second
        // pointer, which is ModelGetError.
        return ppSlots[uId];
    }
    // Any other entry point (an extension's functions the probe asks for)
    // resolves to a harmless placeholder.
    return reinterpret_cast<void*>(&StubFinish);
}

const char* RecordedPlatformExtensions()
{
    return s_State.strPlatform.c_str();
}
} // namespace

static_assert(sizeof(XGlFunctions) == kGl_Count * sizeof(void*), "the table is one pointer per entry point");

// The reset comes first so that the list of missing names is empty when the table is resolved,
// which leaves no slot null.
void XGlRecorder::Install()
{
    Reset();
    XGlLoad(&ResolveRecorded, &RecordedPlatformExtensions);
}

// Leaves g_Gl alone: slots made null by SetMissing stay null until the next load.
void XGlRecorder::Reset()
{
    s_State = RecorderState{};
}

uint64_t XGlRecorder::TotalCalls()
{
    return s_State.uTotal;
}

uint32_t XGlRecorder::Calls(uint32_t uFunction)
{
    return uFunction < kGl_Count ? s_State.auCalls[uFunction] : 0;
}

// Switching logging off keeps the calls already logged.
void XGlRecorder::SetLogging(bool bOn)
{
    s_State.bLogging = bOn;
}

// A reference to the live log, which grows with later logged calls and is emptied by ClearCounts
// and Reset; copy it to keep a snapshot.
const std::vector<XGlCall>& XGlRecorder::Log()
{
    return s_State.log;
}

// Clears only the counts and the log. The logging switch, the configured answers, a pending error
// and the name counter carry on.
void XGlRecorder::ClearCounts()
{
    s_State.uTotal = 0;
    std::fill(std::begin(s_State.auCalls), std::end(s_State.auCalls), 0u);
    s_State.log.clear();
}

// Null is stored as an empty string, since a std::string cannot be built from a null pointer.
void XGlRecorder::SetExtensions(const char* psz)
{
    s_State.strExtensions = psz ? psz : "";
}

void XGlRecorder::SetPlatformExtensions(const char* psz)
{
    s_State.strPlatform = psz ? psz : "";
}

void XGlRecorder::SetVendor(const char* psz)
{
    s_State.strVendor = psz ? psz : "";
}

// SetInteger(GL_MAX_TEXTURE_SIZE, 2048) makes GetIntegerv answer 2048 and GetBooleanv GL_TRUE for
// that name.
void XGlRecorder::SetInteger(uint32_t uName, int32_t nValue)
{
    s_State.integers[uName] = nValue;
}

// Takes full names such as "glActiveTextureARB" and replaces the earlier list, so an empty one
// brings the slots back. The list must be stored before the load, which reads it through
// ResolveRecorded.
void XGlRecorder::SetMissing(std::vector<std::string> names)
{
    s_State.missing = std::move(names);
    // Entry points of the table itself are re-resolved so a missing one
    // shows as a null slot.
    XGlLoad(&ResolveRecorded, &RecordedPlatformExtensions);
}

// Stays in force for each later check, whatever the target, until changed or reset.
void XGlRecorder::SetFramebufferStatus(uint32_t uStatus)
{
    s_State.uFramebufferStatus = uStatus;
}

// Handed out by the next GetError and then cleared.
void XGlRecorder::RaiseError(uint32_t uError)
{
    s_State.uPendingError = uError;
}
