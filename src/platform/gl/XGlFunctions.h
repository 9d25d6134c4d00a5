// The one table of OpenGL entry points. Nothing in the engine links the GL
// library or calls a GL function by its linker name: every call goes through
// g_Gl, which a loader fills. The real loader asks the window system for each
// entry point by name; the recording table answers every call with a stub
// that counts it, so tests and benchmarks can see exactly which GL calls a
// piece of code makes without a GL context.
#pragma once

#include <cstddef>
#include <cstdint>

// The GL scalar types, declared exactly as the system GL header declares
// them (a repeated identical typedef is harmless), so this header stays free
// of GL headers and their prototypes.
typedef unsigned int GLenum;
// A set of flags combined with bitwise OR, unlike GLenum, which carries one value. Clear,
// PushAttrib and PushClientAttrib take it, so a single Clear can name the colour and depth buffers
// together.
typedef unsigned int GLbitfield;
// Carries object names (textures, buffers, framebuffers, lists, shaders, programs) as well as
// plain indices and masks. Zero is not a generated object: binding texture or buffer 0 selects the
// default texture or no buffer, and the delete calls for textures, buffers and framebuffers ignore
// it. That is why the recorder starts its own names at 1.
typedef unsigned int GLuint;
// Signed because some values are meaningful below zero: GetUniformLocation answers -1 for a name
// that is not an active uniform, and the Uniform calls silently ignore location -1. Keep a
// location in a GLint, since in a GLuint a test such as "location < 0" can never hold. TexImage2D
// and TexImage3D also take their internalFormat as GLint, whereas CompressedTexImage2D and
// CopyTexImage2D take a GLenum, so the two kinds of upload need different argument types for the
// same idea.
typedef int GLint;
// Used for counts, image sizes and strides, yet it is signed, so the type does not rule out a
// negative value; GL answers one with an error. In the vector uniform calls the count is of
// vectors, not floats: Uniform4fv with n = 2 reads 8 floats, and UniformMatrix4fv with n = 2 reads
// 32. In the vertex array calls a stride of 0 means tightly packed, so for three floats per vertex
// 0 and 12 describe the same layout.
typedef int GLsizei;
// One byte, and a distinct type from C++ bool. GetBooleanv writes through a GLboolean pointer, so
// the receiving variable has to be a GLboolean and not an int, of which only one byte would be
// set. In the UniformMatrix calls the flag says whether the matrices are stored by rows: GL_FALSE
// takes them column by column, GL_TRUE transposes them on the way in.
typedef unsigned char GLboolean;
// GetString returns a pointer to these, so its result needs a reinterpret_cast to const char*
// before the C string functions will take it. As a colour component in Color4ub the full range
// maps to [0, 1]: 255 becomes 1.0 and 51 becomes 0.2.
typedef unsigned char GLubyte;
// Exactly wide enough for the 16-bit pattern of LineStipple, which GL reads from the lowest bit
// up, each bit repeated factor times. With factor 1 the pattern 0x00FF draws 8 fragments and skips
// 8; with factor 2 it draws 16 and skips 16.
typedef unsigned short GLushort;
// The pointer forms carry no length, so the caller must supply as many floats as the call reads.
// LoadMatrixf and MultMatrixf read 16, column by column, which puts a translation in elements 12,
// 13 and 14. Color4fv and MultiTexCoord4fvARB read 4. For Materialfv and Lightfv the count depends
// on pname: GL_DIFFUSE reads 4, GL_SHININESS reads 1.
typedef float GLfloat;
// Marks a value that GL itself clamps to [0, 1], as in ClearColor and AlphaFunc. The typedef does
// no clamping: it is the same type as GLfloat, so 1.5f passes through the table unchanged.
typedef float GLclampf;
// The double counterpart of GLclampf, used for depth in ClearDepth and DepthRange. DepthRange
// accepts zNear greater than zFar, which reverses the depth mapping, so the two arguments must not
// be sorted.
typedef double GLclampd;
// The same type as GLclampd but without a [0, 1] meaning: Ortho takes its planes in it. Those
// planes may be negative, but left and right, bottom and top, near and far must differ pairwise,
// or GL raises an error and leaves the matrix as it was.
typedef double GLdouble;
// Used behind pointers to untyped memory, whose layout follows from the type, format and stride
// arguments beside them. For the vertex array calls and DrawElements the pointer changes meaning
// once a buffer object is bound to the matching target: it is then a byte offset into that buffer.
// With a position of three floats followed by a normal, the normal's "pointer" is the value 12,
// and it must not be dereferenced.
typedef void GLvoid;
// As wide as a pointer, so a BufferDataARB size is 64 bits on a 64-bit platform where GLsizei
// would stop at 2147483647. Compute the size in this type: the product of two ints overflows
// before it is widened.
typedef ptrdiff_t GLsizeiptrARB;

// Every entry point the engine uses: return type, name without the "gl"
// prefix, parameter list, argument list.
#define QOR_GL_FUNCTIONS(X)                                                                                   \
    X(const GLubyte*, GetString, (GLenum name), (name))                                                      \
    X(GLenum, GetError, (), ())                                                                              \
    X(void, GetIntegerv, (GLenum pname, GLint* params), (pname, params))                                     \
    X(void, GetFloatv, (GLenum pname, GLfloat* params), (pname, params))                                     \
    X(void, GetBooleanv, (GLenum pname, GLboolean* params), (pname, params))                                 \
    X(void, Enable, (GLenum cap), (cap))                                                                     \
    X(void, Disable, (GLenum cap), (cap))                                                                    \
    X(void, Hint, (GLenum target, GLenum mode), (target, mode))                                              \
    X(void, Clear, (GLbitfield mask), (mask))                                                                \
    X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))                      \
    X(void, ClearDepth, (GLclampd depth), (depth))                                                           \
    X(void, ClearStencil, (GLint s), (s))                                                                    \
    X(void, DepthMask, (GLboolean flag), (flag))                                                             \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                   \
    X(void, DepthFunc, (GLenum func), (func))                                                                \
    X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode))                                           \
    X(void, LightModeli, (GLenum pname, GLint param), (pname, param))                                        \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                \
    X(void, MatrixMode, (GLenum mode), (mode))                                                               \
    X(void, LoadMatrixf, (const GLfloat* m), (m))                                                            \
    X(void, LoadIdentity, (), ())                                                                            \
    X(void, PushMatrix, (), ())                                                                              \
    X(void, PopMatrix, (), ())                                                                               \
    X(void, PushAttrib, (GLbitfield mask), (mask))                                                           \
    X(void, PopAttrib, (), ())                                                                               \
    X(void, PushClientAttrib, (GLbitfield mask), (mask))                                                     \
    X(void, PopClientAttrib, (), ())                                                                         \
    X(void, Begin, (GLenum mode), (mode))                                                                    \
    X(void, End, (), ())                                                                                     \
    X(void, Vertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                          \
    X(void, Vertex2i, (GLint x, GLint y), (x, y))                                                            \
    X(void, Color4fv, (const GLfloat* v), (v))                                                               \
    X(void, TexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))                     \
    X(void, TexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param))                       \
    X(void, MultMatrixf, (const GLfloat* m), (m))                                                            \
    X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                        \
    X(void, Ortho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f)) \
    X(void, TexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                      \
    X(void, Color4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                            \
    X(void, DrawBuffer, (GLenum mode), (mode))                                                               \
    X(void, ReadBuffer, (GLenum mode), (mode))                                                               \
    X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                                        \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels),  \
      (x, y, w, h, format, type, pixels))                                                                    \
    X(void, Finish, (), ())                                                                                  \
    X(void, GenTextures, (GLsizei n, GLuint* names), (n, names))                                             \
    X(void, DeleteTextures, (GLsizei n, const GLuint* names), (n, names))                                    \
    X(void, BindTexture, (GLenum target, GLuint name), (target, name))                                       \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))               \
    X(void, TexImage2D,                                                                                      \
      (GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border, GLenum format,   \
       GLenum type, const GLvoid* pixels),                                                                   \
      (target, level, internalFormat, w, h, border, format, type, pixels))                                   \
    X(GLuint, GenLists, (GLsizei range), (range))                                                            \
    X(void, DeleteLists, (GLuint list, GLsizei range), (list, range))                                        \
    X(void, NewList, (GLuint list, GLenum mode), (list, mode))                                               \
    X(void, EndList, (), ())                                                                                 \
    X(void, CallList, (GLuint list), (list))                                                                 \
    X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                             \
    X(void, EnableClientState, (GLenum array), (array))                                                      \
    X(void, DisableClientState, (GLenum array), (array))                                                     \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p), (size, type, stride, p)) \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const GLvoid* p), (type, stride, p))                 \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p), (size, type, stride, p))  \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p),                     \
      (size, type, stride, p))                                                                               \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                     \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices),                  \
      (mode, count, type, indices))                                                                          \
    X(void, ActiveTextureARB, (GLenum unit), (unit))                                                         \
    X(void, ClientActiveTextureARB, (GLenum unit), (unit))                                                   \
    X(void, MultiTexCoord4fvARB, (GLenum unit, const GLfloat* v), (unit, v))                                 \
    X(void, GenFramebuffersEXT, (GLsizei n, GLuint* names), (n, names))                                      \
    X(void, DeleteFramebuffersEXT, (GLsizei n, const GLuint* names), (n, names))                             \
    X(void, BindFramebufferEXT, (GLenum target, GLuint name), (target, name))                                \
    X(void, FramebufferTexture2DEXT, (GLenum target, GLenum attachment, GLenum textarget, GLuint tex, GLint level), \
      (target, attachment, textarget, tex, level))                                                           \
    X(GLenum, CheckFramebufferStatusEXT, (GLenum target), (target))                                          \
    X(void, GenBuffersARB, (GLsizei n, GLuint* names), (n, names))                                           \
    X(void, DeleteBuffersARB, (GLsizei n, const GLuint* names), (n, names))                                  \
    X(void, BindBufferARB, (GLenum target, GLuint name), (target, name))                                     \
    X(void, BufferDataARB, (GLenum target, GLsizeiptrARB size, const GLvoid* data, GLenum usage),            \
      (target, size, data, usage))                                                                           \
    QOR_GL_STATE_FUNCTIONS(X)                                                                                \
    QOR_GL_TEXTURE_FUNCTIONS(X)                                                                              \
    QOR_GL_SHADER_FUNCTIONS(X)

// The fixed-function render state the attribute methods set.
#define QOR_GL_STATE_FUNCTIONS(X)                                                                             \
    X(void, LineWidth, (GLfloat width), (width))                                                             \
    X(void, LineStipple, (GLint factor, GLushort pattern), (factor, pattern))                                \
    X(void, ShadeModel, (GLenum mode), (mode))                                                               \
    X(void, CullFace, (GLenum mode), (mode))                                                                 \
    X(void, Materialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))                     \
    X(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params))           \
    X(void, ColorMaterial, (GLenum face, GLenum mode), (face, mode))                                         \
    X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                             \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                           \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))                      \
    X(void, DepthRange, (GLclampd zNear, GLclampd zFar), (zNear, zFar))                                      \
    X(void, LightModelfv, (GLenum pname, const GLfloat* params), (pname, params))                            \
    X(void, Lightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))                      \
    X(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))            \
    X(void, PolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                                 \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                                 \
    X(void, BlendEquationEXT, (GLenum mode), (mode))

// Texture upload, sampling state and read-back.
#define QOR_GL_TEXTURE_FUNCTIONS(X)                                                                           \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))             \
    X(void, TexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params))         \
    X(void, TexImage3D,                                                                                      \
      (GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLsizei d, GLint border,      \
       GLenum format, GLenum type, const GLvoid* pixels),                                                    \
      (target, level, internalFormat, w, h, d, border, format, type, pixels))                                \
    X(void, CompressedTexImage2D,                                                                            \
      (GLenum target, GLint level, GLenum internalFormat, GLsizei w, GLsizei h, GLint border, GLsizei size,  \
       const GLvoid* data),                                                                                  \
      (target, level, internalFormat, w, h, border, size, data))                                             \
    X(void, GetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels),           \
      (target, level, format, type, pixels))                                                                 \
    X(void, GetTexParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params))        \
    X(void, GetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint* params),               \
      (target, level, pname, params))                                                                        \
    X(void, GetTexEnviv, (GLenum target, GLenum pname, GLint* params), (target, pname, params))             \
    X(void, CopyTexImage2D,                                                                                  \
      (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei w, GLsizei h, GLint border), \
      (target, level, internalFormat, x, y, w, h, border))

// The GLSL entry points the shader layer compiles, links and feeds programs
// through (GL 2.1).
#define QOR_GL_SHADER_FUNCTIONS(X)                                                                            \
    X(GLuint, CreateShader, (GLenum type), (type))                                                           \
    X(void, DeleteShader, (GLuint shader), (shader))                                                         \
    X(void, ShaderSource, (GLuint shader, GLsizei n, const char* const* strings, const GLint* lengths),       \
      (shader, n, strings, lengths))                                                                         \
    X(void, CompileShader, (GLuint shader), (shader))                                                        \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint* params), (shader, pname, params))              \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei* length, char* log),                     \
      (shader, size, length, log))                                                                           \
    X(GLuint, CreateProgram, (), ())                                                                         \
    X(void, DeleteProgram, (GLuint program), (program))                                                      \
    X(void, AttachShader, (GLuint program, GLuint shader), (program, shader))                                \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const char* name), (program, index, name))    \
    X(void, LinkProgram, (GLuint program), (program))                                                        \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint* params), (program, pname, params))           \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei size, GLsizei* length, char* log),                   \
      (program, size, length, log))                                                                          \
    X(void, UseProgram, (GLuint program), (program))                                                         \
    X(GLint, GetUniformLocation, (GLuint program, const char* name), (program, name))                       \
    X(void, GetUniformfv, (GLuint program, GLint location, GLfloat* v), (program, location, v))             \
    X(void, GetUniformiv, (GLuint program, GLint location, GLint* v), (program, location, v))               \
    X(void, Uniform1i, (GLint location, GLint v), (location, v))                                             \
    X(void, Uniform1fv, (GLint location, GLsizei n, const GLfloat* v), (location, n, v))                     \
    X(void, Uniform2fv, (GLint location, GLsizei n, const GLfloat* v), (location, n, v))                     \
    X(void, Uniform3fv, (GLint location, GLsizei n, const GLfloat* v), (location, n, v))                     \
    X(void, Uniform4fv, (GLint location, GLsizei n, const GLfloat* v), (location, n, v))                     \
    X(void, Uniform1iv, (GLint location, GLsizei n, const GLint* v), (location, n, v))                       \
    X(void, Uniform2iv, (GLint location, GLsizei n, const GLint* v), (location, n, v))                       \
    X(void, Uniform3iv, (GLint location, GLsizei n, const GLint* v), (location, n, v))                       \
    X(void, Uniform4iv, (GLint location, GLsizei n, const GLint* v), (location, n, v))                       \
    X(void, UniformMatrix2fv, (GLint location, GLsizei n, GLboolean t, const GLfloat* v), (location, n, t, v)) \
    X(void, UniformMatrix3fv, (GLint location, GLsizei n, GLboolean t, const GLfloat* v), (location, n, t, v)) \
    X(void, UniformMatrix4fv, (GLint location, GLsizei n, GLboolean t, const GLfloat* v), (location, n, t, v)) \
    X(void, UniformMatrix2x3fv, (GLint location, GLsizei n, GLboolean t, const GLfloat* v), (location, n, t, v)) \
    X(void, UniformMatrix3x2fv, (GLint location, GLsizei n, GLboolean t, const GLfloat* v), (location, n, t, v)) \
    X(void, UniformMatrix2x4fv, (GLint location, GLsizei n, GLboolean t, const GLfloat* v), (location, n, t, v)) \
    X(void, UniformMatrix4x2fv, (GLint location, GLsizei n, GLboolean t, const GLfloat* v), (location, n, t, v)) \
    X(void, UniformMatrix3x4fv, (GLint location, GLsizei n, GLboolean t, const GLfloat* v), (location, n, t, v)) \
    X(void, UniformMatrix4x3fv, (GLint location, GLsizei n, GLboolean t, const GLfloat* v), (location, n, t, v)) \
    X(void, VertexAttribPointer,                                                                             \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* p),         \
      (index, size, type, normalized, stride, p))                                                            \
    X(void, EnableVertexAttribArray, (GLuint index), (index))                                                \
    X(void, DisableVertexAttribArray, (GLuint index), (index))

// The indices of the entry points, for the recording table's counters.
enum XGlFunctionId : uint32_t
{
// Pastes only the name and ignores the other three columns, so GetString becomes kGl_GetString =
// 0, GetError kGl_GetError = 1 and GetIntegerv kGl_GetIntegerv = 2. A name listed twice fails to
// compile here as a repeated enumerator.
#define QOR_GL_ID(R, N, P, A) kGl_##N,
    // The nested state, texture and shader lists expand at the end of the main one, so their ids
    // follow on without a gap and kGl_Count, which comes after them, equals the number of entry
    // points. Adding an entry in the middle shifts the ids behind it. The name array, the struct
    // and the recorder's stubs shift with it once rebuilt, but a number written to disk or
    // hard-coded would not.
    QOR_GL_FUNCTIONS(QOR_GL_ID)
#undef QOR_GL_ID
    kGl_Count
};

// One function pointer per entry point, in the order of XGlFunctionId, called as g_Gl.Clear(mask).
// The recorder depends on this shape: it reads the struct as an array of pointers indexed by id,
// and its static_assert fails if the size is anything but kGl_Count pointers. So new members have
// to come from QOR_GL_FUNCTIONS, not be written in by hand. A slot may be null after a load, so
// code using an entry point that a driver may lack must test the slot first.
struct XGlFunctions
{
// Turns a row into a typed pointer: the row for Clear becomes void(*Clear)(GLbitfield mask) =
// nullptr. The initialisers make a default-constructed table entirely null, which XGlLoad relies
// on when it assigns XGlFunctions{} to wipe the old one.
#define QOR_GL_MEMBER(R, N, P, A) R(*N) P = nullptr;
    // Has to use the same list as the enum above. A separate or reordered list would still compile
    // and could keep the size right, yet an id would then pick a neighbouring function with a
    // different signature.
    QOR_GL_FUNCTIONS(QOR_GL_MEMBER)
#undef QOR_GL_MEMBER
};

// The table every GL call goes through. Empty (all null) until a loader
// fills it.
extern XGlFunctions g_Gl;

// Resolves one entry point by its full name ("glClear"); null when absent.
typedef void* (*XGlResolver)(const char* pszName);
// The window-system extension string (the counterpart of the GL extension
// string for the context's platform), or null when there is none.
typedef const char* (*XGlPlatformExtensions)();

// Fills g_Gl through the resolver and keeps it as the resolver of extension
// entry points. Answers how many entry points did not resolve (their slots
// stay null).
uint32_t XGlLoad(XGlResolver pfnResolve, XGlPlatformExtensions pfnPlatform = nullptr);
// The resolver and platform-extension source the table was last loaded
// with (null before any load).
XGlResolver XGlGetResolver();
// Answers the function, not the string, so the caller makes a second call to get the text. There
// are two nulls to test: the function is null before a load and after a load that left out the
// second argument, and the string it returns may be null as well.
XGlPlatformExtensions XGlGetPlatformExtensions();
// True when every name of the null-terminated list resolves through the
// current resolver (an empty list resolves trivially).
bool XGlResolveAll(const char* const* ppszNames);
// The name of an entry point ("glClear").
const char* XGlFunctionName(uint32_t uId);
// The table entry of a full name ("glClear"), or kGl_Count when it is not
// one of the table's names.
uint32_t XGlFunctionIdOf(const char* pszName);
