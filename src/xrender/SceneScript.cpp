// The scene script's tables and its parser (see SceneScript.h).
#include "xrender/SceneScript.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qorhelp/IXCamera.h"
#include "xbase/Logging.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xrender/XRenderUnit.h"

namespace
{
// Diagnostics of the parser and the validation go to the renderer's error
// log; callers see only the result code.
void Report(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// The text is formatted into a fixed buffer first, so a message longer than 1023 characters is cut
// there rather than failing. The newline is added here, which is why the callers' formats end
// without one.
void Report(const char* pszFormat, ...)
{
    char szBuffer[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    QorGetUnitLogStream(&g_XRenderUnit, XUnitContext::kError)->Printf("%s\n", szBuffer);
}

// Replaces a counted pointer member. The destructors here pass null through it to give up what
// they hold, so a member must start as null or as a held pointer before its first call.
template <class T> void SetCounted(T*& rpMember, T* pNew)
{
    QorSetInterface(rpMember, pNew);
}

// A four-character code from the first four characters of a text, the
// first in the lowest byte, padded with zero bytes.
uint32_t FourCC(const XString& str)
{
    // The loop stops at the shorter of four characters and the text length, so a short text leaves
    // the high bytes zero. "ABCD" gives 0x44434241, "AB" gives 0x4241 and an empty text gives 0.
    // Characters past the fourth are ignored. The cast through uint8_t keeps a character above 127
    // from spreading sign bits over the other bytes.
    uint32_t uCode = 0;
    for (uint32_t i = 0; i < 4 && i < str.GetLength(); ++i)
        uCode |= static_cast<uint32_t>(static_cast<uint8_t>(static_cast<const char*>(str)[i])) << (8 * i);
    return uCode;
}
} // namespace

// ---------------------------------------------------------------------------
// ScenePass

ScenePass::ScenePass() = default;

ScenePass::~ScenePass()
{
    SetCounted<IXUnknown>(m_pCanvasTarget, nullptr);
    SetCounted<IXCamera>(m_pCameraOverride, nullptr);
}

void ScenePass::SetCanvasTarget(IXUnknown* pTarget)
{
    SetCounted(m_pCanvasTarget, pTarget);
}

// Stores the result of the parsed pass header in one go. Unlike SetCanvasIndex, it changes the
// canvas index without touching a target object set through SetCanvasTarget.
void ScenePass::SetParams(int32_t nCanvas, bool bClearColour, bool bClearDepth, float r, float g, float b, float a,
                          float x, float y, float fWidth, float fHeight)
{
    m_nCanvas = nCanvas;
    m_bClearColour = bClearColour;
    m_bClearDepth = bClearDepth;
    m_aClearColour[0] = r;
    m_aClearColour[1] = g;
    m_aClearColour[2] = b;
    m_aClearColour[3] = a;
    SetViewport(x, y, fWidth, fHeight);
}

void ScenePass::SetCameraOverride(IXCamera* pCamera)
{
    SetCounted(m_pCameraOverride, pCamera);
}

HRESULT ScenePass::SetTargetCamera(IXCamera* pCamera)
{
    SetCameraOverride(pCamera);
    return S_OK;
}

// Choosing a canvas by index also drops any target object held by the pass, so the new index is
// not left beside an older target.
void ScenePass::SetCanvasIndex(int32_t nCanvas)
{
    m_nCanvas = nCanvas;
    SetCounted<IXUnknown>(m_pCanvasTarget, nullptr);
}

// Takes four floats, or null to turn colour clearing off. With null the last colour stays stored,
// but the flag says not to use it.
void ScenePass::SetClearColour(const float* pColour)
{
    m_bClearColour = pColour != nullptr;
    if (pColour)
        std::memcpy(m_aClearColour, pColour, sizeof(m_aClearColour));
}

void ScenePass::SetViewport(float x, float y, float fWidth, float fHeight)
{
    m_aViewport[0] = x;
    m_aViewport[1] = y;
    m_aViewport[2] = fWidth;
    m_aViewport[3] = fHeight;
}

// Setting a name clears the resolved pointer, since that belonged to the old name.
// SceneScript::Validate looks the name up among the passes and fills the pointer in again.
void ScenePass::SetShadowSourceName(const XString& strName)
{
    m_strShadowSource = strName;
    m_pShadowSource = nullptr;
}

// Maps a position in this pass's draw list to an index in the script's layer table. It returns -1
// for a position past the end, which GetPassLayer turns into null.
int32_t ScenePass::GetLayerIndex(uint32_t n) const
{
    if (!QOR_CHECK(n < m_Layers.size(), "__n < size()"))
        return -1;
    return m_Layers[n];
}

void ScenePass::GetViewport(float* pViewport) const
{
    std::memcpy(pViewport, m_aViewport, sizeof(m_aViewport));
}

// ---------------------------------------------------------------------------
// SceneLayer

struct SceneLayer::Record
{
    int32_t nIndex = -1;
    XString strName = "UNDEFINED";
    IXCamera* pCamera = nullptr;
    XInteriorNode* pNode = nullptr;
    uint32_t uPrimarySort = kSceneSort_State;
    uint32_t uSecondarySort = kSceneSort_BackToFront;
    bool bEnabled = true;
    std::vector<Callback> callbacks;
    uint32_t uCode = 0;
    SceneLayerView view;

    // A copy shares the camera, the root node and the callback nodes with its source instead of
    // cloning them, so content added under one layer's node shows up in both.
    Record() = default;
    Record(const Record& other)
        : nIndex(other.nIndex), strName(other.strName), uPrimarySort(other.uPrimarySort),
          uSecondarySort(other.uSecondarySort), bEnabled(other.bEnabled), callbacks(other.callbacks),
          uCode(other.uCode), view(other.view)
    {
        // Camera and node are left out of the initialiser list so that they start as null, which
        // SetCounted needs. The callback vector has copied bare pointers, so each node gets one
        // more reference here to match the Release in the destructor.
        SetCounted(pCamera, other.pCamera);
        SetCounted(pNode, other.pNode);
        for (Callback& cb : callbacks)
            cb.pNode->AddRef();
    }
    Record& operator=(const Record&) = delete;
    // Gives back one reference for each callback node, then the node and the camera. This pairs
    // with the references taken in the copy constructor, in AddCallback and through SetCounted.
    ~Record()
    {
        for (Callback& cb : callbacks)
            cb.pNode->Release();
        SetCounted<XInteriorNode>(pNode, nullptr);
        SetCounted<IXCamera>(pCamera, nullptr);
    }
};

// Each layer starts with its own empty root node, under which the content is hung. Creation of the
// node can fail and a constructor cannot report that, so Parser::AddLayer tests GetNode() before
// it accepts the layer.
SceneLayer::SceneLayer() : m_pRecord(new Record)
{
    SetCounted(m_pRecord->pNode, QorCreateInstance<XInteriorNode>());
}

SceneLayer::SceneLayer(const SceneLayer& other) : m_pRecord(new Record(*other.m_pRecord)) {}

SceneLayer& SceneLayer::operator=(const SceneLayer& other)
{
    // The new record is built, with its own references, before reset destroys the old one. Nodes
    // and cameras that both layers share therefore keep a reference throughout the switch.
    if (this != &other)
        m_pRecord.reset(new Record(*other.m_pRecord));
    return *this;
}

SceneLayer::~SceneLayer() = default;

const XString& SceneLayer::GetName() const { return m_pRecord->strName; }
XInteriorNode* SceneLayer::GetNode() const { return m_pRecord->pNode; }
int32_t SceneLayer::GetIndex() const { return m_pRecord->nIndex; }
IXCamera* SceneLayer::GetCamera() const { return m_pRecord->pCamera; }
void SceneLayer::SetView(const SceneLayerView& view) { m_pRecord->view = view; }
const SceneLayerView& SceneLayer::GetView() const { return m_pRecord->view; }
void SceneLayer::SetCamera(IXCamera* pCamera) { SetCounted(m_pRecord->pCamera, pCamera); }
void SceneLayer::SetCode(uint32_t uCode) { m_pRecord->uCode = uCode; }
void SceneLayer::SetEnabled(bool bEnabled) { m_pRecord->bEnabled = bEnabled; }
void SceneLayer::SetIndex(int32_t nIndex) { m_pRecord->nIndex = nIndex; }
const uint32_t* SceneLayer::GetCode() const { return &m_pRecord->uCode; }
bool SceneLayer::IsEnabled() const { return m_pRecord->bEnabled; }
uint32_t SceneLayer::GetNumCallbacks() const { return static_cast<uint32_t>(m_pRecord->callbacks.size()); }
void SceneLayer::SetName(const XString& strName) { m_pRecord->strName = strName; }

void SceneLayer::SetSort(uint32_t uPrimary, uint32_t uSecondary)
{
    m_pRecord->uPrimarySort = uPrimary;
    m_pRecord->uSecondarySort = uSecondary;
}

// Either pointer may be null when the caller wants just one of the two modes.
void SceneLayer::GetSort(uint32_t* puPrimary, uint32_t* puSecondary) const
{
    if (puPrimary)
        *puPrimary = m_pRecord->uPrimarySort;
    if (puSecondary)
        *puSecondary = m_pRecord->uSecondarySort;
}

// Creates a function node for this layer and keeps one reference to it, which the record's
// destructor releases. Callbacks stay in the order in which they were added, and GetCallback
// indexes them in that order.
HRESULT SceneLayer::AddCallback(XSceneFunction pfnFunction, const XString& strArgument)
{
    XSceneFunc* pNode = QorCreateInstance<XSceneFunc>();
    if (!pNode)
        return E_FAIL;
    pNode->AddRef();
    m_pRecord->callbacks.push_back({strArgument, pNode});
    // The node points at the record's copy of the text, whose characters
    // stay where they are while the record lives.
    Callback& cb = m_pRecord->callbacks.back();
    pNode->SetFunction(pfnFunction, const_cast<char*>(static_cast<const char*>(cb.strArgument)));
    return S_OK;
}

XSceneFunc* SceneLayer::GetCallback(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < GetNumCallbacks(), "uIndex<GetNumCallbacks()"))
        return nullptr;
    return m_pRecord->callbacks[uIndex].pNode;
}

// ---------------------------------------------------------------------------
// The tables

struct SceneScript::Impl
{
    struct Function
    {
        XString strName;
        XSceneFunction pfnFunction;
    };
    // Surfaces and canvases are stored by value, so a pointer from GetSurface or FindCanvas can go
    // stale when a later Parse adds to the table. Passes and layers sit behind unique_ptr and keep
    // their address as the tables grow. The parser's pLastLayer and the passes' shadow source
    // pointers depend on that.
    std::vector<SceneSurface> m_Surfaces;
    std::vector<SceneCanvas> m_Canvases;
    std::vector<std::unique_ptr<ScenePass>> m_Passes;
    std::vector<Function> m_Functions;
    std::vector<std::unique_ptr<SceneLayer>> m_Layers;
};

// The display size is the reference for relative surface sizes, and the size of a pass that uses
// no canvas. It must be known before Parse, because sizes are worked out to pixels while the text
// is read.
SceneScript::SceneScript(int16_t nDisplayWidth, int16_t nDisplayHeight)
    : m_pImpl(new Impl), m_nDisplayWidth(nDisplayWidth), m_nDisplayHeight(nDisplayHeight)
{
}

// Release deletes the script when its count reaches zero, so the check holds on that path.
// Deleting a script directly while somebody still holds a reference trips it.
SceneScript::~SceneScript()
{
    QOR_CHECK(m_uRefs == 0, "m_uRefs == 0");
}

// Answers to two interface ids, both with the same pointer, and adds a reference that the caller
// must release. The output is set to null before the id is tested, so a refused id does not leave
// an old pointer behind.
HRESULT SceneScript::QueryInterface(REFGUID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IXOglRenderTargetSet && riid != IID_IXUnknown)
        return E_NOINTERFACE;
    *ppv = static_cast<IXOglRenderTargetSet*>(this);
    AddRef();
    return S_OK;
}

// The render targets offered by name are the passes. Null is filtered here because FindPass hands
// the name straight to the comparison.
IXOglNamedTarget* SceneScript::FindTarget(const char* pszName)
{
    return pszName ? FindPass(pszName) : nullptr;
}

uint32_t SceneScript::Release()
{
    // The count is copied to a local because the member no longer exists after delete this.
    const uint32_t uRefs = --m_uRefs;
    if (uRefs == 0)
        delete this;
    return uRefs;
}

uint32_t SceneScript::GetNumPasses() const { return static_cast<uint32_t>(m_pImpl->m_Passes.size()); }

ScenePass* SceneScript::GetPass(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_pImpl->m_Passes.size(), "uPassIndex < m_pImpl->m_Passes.size()"))
        return nullptr;
    return m_pImpl->m_Passes[uIndex].get();
}

// Returns the first pass of that name. ParsePass does not refuse a repeated pass name, so a later
// pass with the same name can be reached by index but not by this lookup.
ScenePass* SceneScript::FindPass(const char* pszName) const
{
    for (const auto& pPass : m_pImpl->m_Passes)
        if (pPass->GetName().Compare(pszName) == 0)
            return pPass.get();
    return nullptr;
}

// Functions must be registered before the Parse of a script that calls them, since the parser
// resolves the name on the spot. A second registration under a taken name fails and leaves the
// first in place.
HRESULT SceneScript::RegisterFunction(XSceneFunction pfnFunction, const char* pszName)
{
    for (const Impl::Function& f : m_pImpl->m_Functions)
        if (f.strName.Compare(pszName) == 0)
        {
            Report("Callback already registered with that name! (%s)", pszName);
            return E_FAIL;
        }
    m_pImpl->m_Functions.push_back({XString(pszName), pfnFunction});
    return S_OK;
}

uint32_t SceneScript::GetNumCanvases() const { return static_cast<uint32_t>(m_pImpl->m_Canvases.size()); }

const SceneCanvas* SceneScript::GetCanvas(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_pImpl->m_Canvases.size(), "uCanvasIndex < m_pImpl->m_Canvases.size()"))
        return nullptr;
    return &m_pImpl->m_Canvases[uIndex];
}

const SceneCanvas* SceneScript::FindCanvas(const char* pszName) const
{
    const int32_t n = FindCanvasIndex(pszName);
    return n < 0 ? nullptr : &m_pImpl->m_Canvases[static_cast<size_t>(n)];
}

SceneCanvas* SceneScript::FindCanvas(const char* pszName)
{
    const int32_t n = FindCanvasIndex(pszName);
    return n < 0 ? nullptr : &m_pImpl->m_Canvases[static_cast<size_t>(n)];
}

int32_t SceneScript::FindCanvasIndex(const char* pszName) const
{
    for (size_t i = 0; i < m_pImpl->m_Canvases.size(); ++i)
        if (m_pImpl->m_Canvases[i].strName.Compare(pszName) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

uint32_t SceneScript::GetNumLayers() const { return static_cast<uint32_t>(m_pImpl->m_Layers.size()); }

// Goes from pass to draw list position to layer table index, and returns null when any of these
// steps is out of range. Two passes can lead to the same layer object when the script declares it
// as shared.
const SceneLayer* SceneScript::GetPassLayer(uint32_t uPass, uint32_t uPosition) const
{
    const ScenePass* pPass = GetPass(uPass);
    if (!pPass)
        return nullptr;
    const int32_t nLayer = pPass->GetLayerIndex(uPosition);
    return nLayer < 0 ? nullptr : GetLayer(static_cast<uint32_t>(nLayer));
}

SceneLayer* SceneScript::GetPassLayer(uint32_t uPass, uint32_t uPosition)
{
    // The writable overloads run the const lookup and cast the result back, so the range checks
    // exist once. The cast is sound because this object is itself not const here.
    return const_cast<SceneLayer*>(static_cast<const SceneScript*>(this)->GetPassLayer(uPass, uPosition));
}

const SceneLayer* SceneScript::GetLayer(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_pImpl->m_Layers.size(), "uLayerIndex < m_pImpl->m_Layers.size()"))
        return nullptr;
    return m_pImpl->m_Layers[uIndex].get();
}

SceneLayer* SceneScript::GetLayer(uint32_t uIndex)
{
    return const_cast<SceneLayer*>(static_cast<const SceneScript*>(this)->GetLayer(uIndex));
}

const SceneLayer* SceneScript::FindLayer(const char* pszName) const
{
    const int32_t n = FindLayerIndex(pszName);
    return n < 0 ? nullptr : m_pImpl->m_Layers[static_cast<size_t>(n)].get();
}

SceneLayer* SceneScript::FindLayer(const char* pszName)
{
    const int32_t n = FindLayerIndex(pszName);
    return n < 0 ? nullptr : m_pImpl->m_Layers[static_cast<size_t>(n)].get();
}

// Names are compared whole. A layer belonging to one pass is stored as pass, colon, layer, such as
// "Main:Scene", while a shared layer is stored under its bare name. With a repeated name the first
// entry wins.
int32_t SceneScript::FindLayerIndex(const char* pszName) const
{
    if (!pszName)
        return -1;
    for (size_t i = 0; i < m_pImpl->m_Layers.size(); ++i)
        if (m_pImpl->m_Layers[i]->GetName().Compare(pszName) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

uint32_t SceneScript::GetNumSurfaces() const { return static_cast<uint32_t>(m_pImpl->m_Surfaces.size()); }

const SceneSurface* SceneScript::GetSurface(uint32_t uIndex) const
{
    if (!QOR_CHECK(uIndex < m_pImpl->m_Surfaces.size(), "uSurfaceIndex < m_pImpl->m_Surfaces.size()"))
        return nullptr;
    return &m_pImpl->m_Surfaces[uIndex];
}

SceneSurface* SceneScript::GetSurface(uint32_t uIndex)
{
    return const_cast<SceneSurface*>(static_cast<const SceneScript*>(this)->GetSurface(uIndex));
}

const SceneSurface* SceneScript::FindSurface(const char* pszName) const
{
    const int32_t n = FindSurfaceIndex(pszName);
    return n < 0 ? nullptr : &m_pImpl->m_Surfaces[static_cast<size_t>(n)];
}

int32_t SceneScript::FindSurfaceIndex(const char* pszName) const
{
    for (size_t i = 0; i < m_pImpl->m_Surfaces.size(); ++i)
        if (m_pImpl->m_Surfaces[i].strName.Compare(pszName) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// The parser

class SceneScript::Parser
{
public:
    // m_p is the single read position, moved forward by each reading step. The text is not copied,
    // so it must outlive the parser. Finished definitions go straight into the script's tables and
    // are not taken back when a later one fails.
    Parser(SceneScript& script, const char* pszText) : m_Script(script), m_Impl(*script.m_pImpl), m_p(pszText) {}

    // Reads one definition a round until the text ends or one fails. An empty text succeeds
    // without defining anything, whereas a text of nothing but blanks or comments ends in the
    // error branch, because bAny is still false.
    HRESULT Run()
    {
        bool bAny = false;
        while (*m_p)
        {
            SkipBlanks();
            if (!*m_p && bAny)
                break; // blanks and comments after the last definition
            HRESULT hr;
            // Keywords are matched character for character, including the single blanks inside
            // them and at their end. "Define  Surface" with two blanks, or with a comment between
            // the words, is not recognised.
            if (Match("Define Surface "))
                hr = ParseSurface();
            else if (Match("Define Canvas "))
                hr = ParseCanvas();
            else if (Match("Define Pass "))
                hr = ParsePass();
            else
            {
                SyntaxError("a surface/canvas/pass definition");
                Report("Expected a surface/canvas/pass definition");
                return E_FAIL;
            }
            bAny = true;
            if (XFAILED(hr))
                return hr;
        }
        return S_OK;
    }

private:
    void SkipBlanks()
    {
        // Blanks and comments can alternate, so the loop runs until neither is found. A line
        // comment stops at its newline, which the next round skips as a blank. A block comment
        // without an end takes the rest of the text, leaving the position on the terminating zero.
        for (;;)
        {
            while (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n')
                ++m_p;
            if (m_p[0] == '/' && m_p[1] == '/')
            {
                while (*m_p && *m_p != '\n')
                    ++m_p;
            }
            else if (m_p[0] == '/' && m_p[1] == '*')
            {
                const char* pEnd = std::strstr(m_p + 2, "*/");
                m_p = pEnd ? pEnd + 2 : m_p + std::strlen(m_p);
            }
            else
                return;
        }
    }

    // The keyword, compared over its whole length, at the position.
    bool Match(const char* pszKeyword)
    {
        // The position moves past the keyword on a match and stays put otherwise, so callers can
        // try one keyword after another. No word boundary is tested: a keyword without a trailing
        // blank, such as Code, may be followed directly by a quote.
        const size_t n = std::strlen(pszKeyword);
        if (std::strncmp(m_p, pszKeyword, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    // Reads a name in single or double quotes. The mark that opens it must close it, so 'a "b" c'
    // is one name; there are no escapes, and an empty pair of quotes gives an empty text. Blanks
    // after the closing mark are skipped too, which lets callers test *m_p for a bracket right
    // away. On failure rOut keeps its old value.
    bool ReadQuoted(XString& rOut)
    {
        SkipBlanks();
        const char cMark = *m_p;
        if (cMark != '\'' && cMark != '"')
            return false;
        const char* pEnd = std::strchr(m_p + 1, cMark);
        if (!pEnd)
            return false;
        rOut.Assign(m_p + 1, static_cast<uint32_t>(pEnd - m_p - 1));
        m_p = pEnd + 1;
        SkipBlanks();
        return true;
    }

    // An integer as atoi reads it (leading blanks, a sign, digits), held
    // within 32 bits; the run of digits and minus signs at the position is
    // consumed.
    int32_t ReadInteger()
    {
        // The value is read through a separate pointer, and the position is moved afterwards by
        // its own rule. Without digits the result is 0 and the position moves past no more than
        // blanks.
        const char* p = m_p;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
            ++p;
        bool bNegative = false;
        if (*p == '-' || *p == '+')
            bNegative = *p++ == '-';
        int64_t nValue = 0;
        while (*p >= '0' && *p <= '9')
        {
            // The value is capped after every digit so that a long run of digits cannot overflow
            // 64 bits. 99999999999 is cut to 2147483648 at its tenth digit and again at its
            // eleventh, and ends as 2147483647 below. The cap is one above the positive limit so
            // that -2147483648 can still be read.
            nValue = nValue * 10 + (*p++ - '0');
            if (nValue > 0x80000000LL)
                nValue = 0x80000000LL;
        }
        if (bNegative)
            nValue = -nValue;
        if (nValue > 0x7FFFFFFF)
            nValue = 0x7FFFFFFF;
        while (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n' || *m_p == '\v' || *m_p == '\f')
            ++m_p;
        m_p += std::strspn(m_p, "1234567890-");
        return static_cast<int32_t>(nValue);
    }

    // A size: pixels, "%n" of the reference, or "n/d" of the reference.
    // False for a zero denominator.
    bool ReadSize(int64_t nReference, int64_t* pnValue)
    {
        // The percent sign stands before its number. With a reference of 1280, "%50" gives 1280 *
        // 50 / 100 = 640 and "2/3" gives 2560 / 3 = 853, rounded towards zero. Multiplying before
        // dividing matters: 2 / 3 on its own would already be 0. The products are formed in 64
        // bits because the numbers read can be as large as 32 bits allow.
        const bool bPercentage = *m_p == '%';
        if (bPercentage)
            ++m_p;
        const int64_t nNumber = ReadInteger();
        bool bFraction = false;
        int64_t nDenominator = 1;
        if (*m_p == '/')
        {
            ++m_p;
            bFraction = true;
            nDenominator = ReadInteger();
        }
        // The check reports a size written with both marks but does not stop the parse. The
        // fraction then decides, since it is tested first.
        QOR_CHECK((bFraction & bPercentage) == false,
                  "(bFraction & bPercentage) == false && \"You cannot have both a percentage sign and a numerator/denominator\"");
        if (bFraction)
        {
            if (nDenominator == 0)
            {
                SyntaxError("a denominator other than 0");
                return false;
            }
            *pnValue = nReference * nNumber / nDenominator;
        }
        else if (bPercentage)
            *pnValue = nReference * nNumber / 100;
        else
            *pnValue = nNumber;
        return true;
    }

    // A surface's width or height: 1 to 32767 pixels.
    bool ReadSurfaceSize(int16_t nReference, int16_t* pnValue)
    {
        // The range is tested on the 64-bit value, before the cast to 16 bits could wrap it into
        // something that looks valid. Relative sizes can fail here as well: "%1" of a display 64
        // pixels wide comes to 0 and is refused.
        int64_t nValue = 0;
        if (!ReadSize(nReference, &nValue))
            return false;
        if (nValue <= 0 || nValue > 32767)
        {
            Report("Surface size %lld is out of range (1 to 32767)", static_cast<long long>(nValue));
            return false;
        }
        *pnValue = static_cast<int16_t>(nValue);
        return true;
    }

    // Unlike a surface size, a viewport value has no range check, so zero and negative offsets are
    // accepted. Only the low 32 bits of the computed size are kept.
    bool ReadViewportValue(int32_t nReference, float* pfValue)
    {
        int64_t nValue = 0;
        if (!ReadSize(nReference, &nValue))
            return false;
        *pfValue = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(nValue)));
        return true;
    }

    // Moves past the next occurrence of the character.
    bool PassOver(char c)
    {
        // Whatever stands between the position and the character is skipped without being looked
        // at, and the search can run to the end of the text. When the character is not found the
        // position does not move.
        const char* p = std::strchr(m_p, c);
        if (!p)
            return false;
        m_p = p + 1;
        return true;
    }

    // Reports the line around the position, split there.
    void SyntaxError(const char* pszExpected)
    {
        const char* pText = m_Script.m_pszText;
        if (!pText)
            return;
        const char* pStart = m_p;
        while (pStart > pText && pStart[-1] != '\n')
            --pStart;
        const char* pEnd = m_p;
        while (*pEnd && *pEnd != '\n')
            ++pEnd;
        uint32_t uLine = 1;
        for (const char* p = pText; p < m_p; ++p)
            uLine += *p == '\n';
        Report("Syntax error : expected %s at: Line %u after: %.*s *HERE* %.*s", pszExpected, uLine,
               static_cast<int>(m_p - pStart), pStart, static_cast<int>(pEnd - m_p), m_p);
    }

    // Reads name, format, width and height in that fixed order. The surface enters the table as
    // the last step, so a failure on the way leaves the table as it was.
    HRESULT ParseSurface()
    {
        SceneSurface surface;
        if (!ReadQuoted(surface.strName))
        {
            SyntaxError("a surface name");
            return E_FAIL;
        }
        if (m_Script.FindSurfaceIndex(surface.strName) >= 0)
        {
            Report("%s defined twice", static_cast<const char*>(surface.strName));
            return E_FAIL;
        }
        SkipBlanks();
        XString strFormat;
        if (!Match("Format ") || !ReadQuoted(strFormat))
        {
            SyntaxError("'Format '");
            return E_FAIL;
        }
        // Maps the format names of the script to image formats. A new format needs just a row
        // here, as long as its name differs from the others.
        static const struct
        {
            const char* pszName;
            uint32_t uFormat;
        } c_aFormats[] = {
            {"RGB8", kImageFormat_R8G8B8},      {"ARGB8", kImageFormat_A8R8G8B8}, {"RGBF", kImageFormat_F16RGB},
            {"RGBAF", kImageFormat_F16RGBA},    {"RGF", kImageFormat_F16RG},      {"DEPTH24", kImageFormat_D24},
            {"DEPTH32", kImageFormat_D32},      {"DEPTH24STENCIL8", kImageFormat_D24S8},
        };
        bool bKnown = false;
        for (const auto& f : c_aFormats)
            if (strFormat.Compare(f.pszName) == 0)
            {
                surface.uFormat = f.uFormat;
                bKnown = true;
            }
        if (!bKnown)
        {
            Report("Invalid surface format specified: %s", static_cast<const char*>(strFormat));
            return E_FAIL;
        }
        SkipBlanks();
        if (!Match("Width "))
        {
            SyntaxError("'Width '");
            return E_FAIL;
        }
        SkipBlanks();
        // A relative width refers to the display width, and the height below to the display
        // height. On a display of 1280 by 720, "Width 1/2 Height 1/2" makes a surface of 640 by
        // 360.
        if (!ReadSurfaceSize(m_Script.m_nDisplayWidth, &surface.nWidth))
            return E_FAIL;
        SkipBlanks();
        if (!Match("Height "))
        {
            SyntaxError("'Height '");
            return E_FAIL;
        }
        SkipBlanks();
        if (!ReadSurfaceSize(m_Script.m_nDisplayHeight, &surface.nHeight))
            return E_FAIL;
        m_Impl.m_Surfaces.push_back(surface);
        return S_OK;
    }

    // "None" (-1) or the quoted name of a defined surface.
    bool ReadSurfaceReference(int32_t* pnSurface)
    {
        // The name is looked up at once, so a surface must be defined above the canvas that uses
        // it. Both "None" and an unknown name leave -1 in the output, and the return value tells
        // them apart.
        SkipBlanks();
        if (Match("None"))
        {
            *pnSurface = -1;
            return true;
        }
        XString strName;
        if (!ReadQuoted(strName))
        {
            SyntaxError("'None' or a surface name");
            return false;
        }
        *pnSurface = m_Script.FindSurfaceIndex(strName);
        if (*pnSurface < 0)
        {
            Report("Surface %s not found", static_cast<const char*>(strName));
            return false;
        }
        return true;
    }

    // Reads the colour surface and then the depth surface, each with an optional NoResolve that
    // belongs to the surface just before it. A canvas with None for both still parses; Validate is
    // what rejects it, along with surfaces of different sizes.
    HRESULT ParseCanvas()
    {
        SceneCanvas canvas;
        if (!ReadQuoted(canvas.strName))
        {
            Report("Expected a canvas name");
            return E_FAIL;
        }
        if (m_Script.FindCanvasIndex(canvas.strName) >= 0)
        {
            Report("Canvas defined twice: %s", static_cast<const char*>(canvas.strName));
            return E_FAIL;
        }
        SkipBlanks();
        if (!Match("Colour "))
        {
            Report("Expected 'Colour'");
            return E_FAIL;
        }
        if (!ReadSurfaceReference(&canvas.nColourSurface))
            return E_FAIL;
        SkipBlanks();
        if (Match("NoResolve"))
            canvas.bResolveColour = 0;
        SkipBlanks();
        if (!Match("Depth "))
        {
            Report("Expected 'Depth'");
            return E_FAIL;
        }
        if (!ReadSurfaceReference(&canvas.nDepthSurface))
            return E_FAIL;
        SkipBlanks();
        if (Match("NoResolve"))
            canvas.bResolveDepth = 0;
        m_Impl.m_Canvases.push_back(canvas);
        return S_OK;
    }

    // A new layer at the end of the table; refused when the table is full.
    SceneLayer* AddLayer(const XString& strName)
    {
        if (m_Impl.m_Layers.size() >= SceneScript::kMaxLayers)
        {
            Report("Too many layers: at most %u fit", SceneScript::kMaxLayers);
            return nullptr;
        }
        auto pLayer = std::make_unique<SceneLayer>();
        // The layer's constructor cannot report that its root node was not made, so it is tested
        // here, before the layer enters the table.
        if (!pLayer->GetNode())
            return nullptr;
        pLayer->SetName(strName);
        // The index is the table size before the push, which is the slot the layer is about to
        // take. Passes store these indices, so layers must not be removed or reordered afterwards.
        pLayer->SetIndex(static_cast<int32_t>(m_Impl.m_Layers.size()));
        m_Impl.m_Layers.push_back(std::move(pLayer));
        return m_Impl.m_Layers.back().get();
    }

    // Reads a mode name up to cEnd and stops on that character, which the caller steps over. False
    // means that cEnd is missing. An unknown name still returns true but leaves *puMode untouched,
    // and the caller detects that by its starting value. The name must fill the whole stretch, so
    // a blank before the comma or bracket makes it unknown.
    bool ReadSortMode(char cEnd, uint32_t* puMode)
    {
        const char* pEnd = std::strchr(m_p, cEnd);
        if (!pEnd)
            return false;
        // The position in this list is the value handed out, so the order must agree with the
        // kSceneSort constants.
        static const char* const c_apszModes[] = {"State", "BackToFront", "FrontToBack", "Unsorted"};
        const size_t n = static_cast<size_t>(pEnd - m_p);
        bool bFound = false;
        for (uint32_t i = 0; i < 4; ++i)
            if (std::strlen(c_apszModes[i]) == n && std::strncmp(m_p, c_apszModes[i], n) == 0)
            {
                *puMode = i;
                bFound = true;
            }
        m_p = pEnd;
        if (!bFound)
            Report("Unrecognised sorting method");
        return true;
    }

    // Reads the header (name, code, canvas, options) and then the layer list in braces. The pass
    // is held locally and joins the table at the closing brace, so a failed pass is dropped.
    // Layers already read for it stay in the layer table, because they are added one at a time.
    HRESULT ParsePass()
    {
        auto pPass = std::make_unique<ScenePass>();
        XString strName;
        if (!ReadQuoted(strName))
        {
            SyntaxError("a pass name");
            return E_FAIL;
        }
        pPass->SetName(strName);
        SkipBlanks();
        if (Match("Code"))
        {
            XString strCode;
            if (!ReadQuoted(strCode))
            {
                SyntaxError("a pass code");
                return E_FAIL;
            }
            pPass->SetCode(FourCC(strCode));
        }
        SkipBlanks();
        if (!Match("Using Canvas "))
        {
            Report("Expected 'Using Canvas'");
            return E_FAIL;
        }
        SkipBlanks();
        int32_t nCanvas = -1;
        // This size is the default viewport and the reference for relative viewport values. It is
        // the display's size unless the canvas has a surface.
        int32_t nWidth = m_Script.m_nDisplayWidth, nHeight = m_Script.m_nDisplayHeight;
        if (!Match("None"))
        {
            XString strCanvas;
            if (!ReadQuoted(strCanvas) || (nCanvas = m_Script.FindCanvasIndex(strCanvas)) < 0)
            {
                Report("Invalid canvas specified: %s", static_cast<const char*>(strCanvas));
                Report("Available canvases are:");
                for (const SceneCanvas& c : m_Impl.m_Canvases)
                    Report("%s", static_cast<const char*>(c.strName));
                return E_FAIL;
            }
            const SceneCanvas& canvas = m_Impl.m_Canvases[static_cast<size_t>(nCanvas)];
            // The colour surface gives the size, and the depth surface does so for a canvas with
            // depth alone. When both exist, Validate later insists that they match, so the choice
            // makes no difference in an accepted script.
            const int32_t nSurface = canvas.nColourSurface >= 0 ? canvas.nColourSurface : canvas.nDepthSurface;
            if (nSurface >= 0)
            {
                nWidth = m_Impl.m_Surfaces[static_cast<size_t>(nSurface)].nWidth;
                nHeight = m_Impl.m_Surfaces[static_cast<size_t>(nSurface)].nHeight;
            }
        }
        float aViewport[4] = {0, 0, static_cast<float>(nWidth), static_cast<float>(nHeight)};
        float aColour[4] = {};
        bool bClearColour = false, bClearDepth = false, bEnabled = true;
        XString strShadowSource;
        SkipBlanks();
        // One round can take several options that follow each other in the order of the tests
        // below; Clear Depth written before Clear Colour takes a second round. A round that leaves
        // bMatched false without reaching '{' ends in an error, which also keeps a text that stops
        // in mid-header from looping forever.
        while (*m_p != '{')
        {
            bool bMatched = false;
            SkipBlanks();
            if (Match("Viewport"))
            {
                // The four values are x, y, width and height, so horizontal ones refer to the
                // width and vertical ones to the height. On a target of 1280 by 720, (0, 0, 1/2,
                // 1/2) becomes 0, 0, 640, 360.
                const int32_t aReference[4] = {nWidth, nHeight, nWidth, nHeight};
                for (int i = 0; i < 4; ++i)
                    if (!PassOver(i == 0 ? '(' : ',') || !ReadViewportValue(aReference[i], &aViewport[i]))
                    {
                        SyntaxError("a viewport");
                        return E_FAIL;
                    }
                SkipBlanks();
                if (*m_p != ')')
                {
                    Report("Expected ')'");
                    return E_FAIL;
                }
                ++m_p;
                bMatched = true;
            }
            SkipBlanks();
            if (Match("Clear Colour"))
            {
                for (int i = 0; i < 4; ++i)
                {
                    if (!PassOver(i == 0 ? '(' : ','))
                    {
                        SyntaxError("a clear colour");
                        return E_FAIL;
                    }
                    // The script writes 0 to 255 and the pass stores fractions: 255 becomes 1.0
                    // and 20 about 0.078. Values are not clamped, so 510 would give 2.0.
                    aColour[i] = static_cast<float>(ReadInteger()) / 255.0f;
                }
                SkipBlanks();
                if (*m_p != ')')
                {
                    Report("Expected ) after Clear Colour");
                    return E_FAIL;
                }
                ++m_p;
                bClearColour = true;
                bMatched = true;
            }
            SkipBlanks();
            if (Match("Clear Depth"))
            {
                bClearDepth = true;
                bMatched = true;
            }
            SkipBlanks();
            if (Match("Disabled"))
            {
                bEnabled = false;
                bMatched = true;
            }
            SkipBlanks();
            if (Match("Shadow From "))
            {
                if (!ReadQuoted(strShadowSource))
                {
                    SyntaxError("a shadow pass name");
                    return E_FAIL;
                }
            }
            SkipBlanks();
            if (!bMatched && *m_p != '{')
            {
                SyntaxError("a pass option or '{'");
                Report("Syntax error reading pass description");
                return E_FAIL;
            }
        }
        ++m_p;
        pPass->SetParams(nCanvas, bClearColour, bClearDepth, aColour[0], aColour[1], aColour[2], aColour[3],
                         aViewport[0], aViewport[1], aViewport[2], aViewport[3]);

        // These carry over from one entry of the list to the next. Disabled and Code apply to the
        // next layer of this pass and are then reset, while a sort order stays in force until
        // another Sort or the end of the pass. A shared layer neither takes the sort and code nor
        // resets them.
        bool bNextEnabled = true;
        uint32_t uPrimary = kSceneSort_State, uSecondary = kSceneSort_BackToFront, uNextCode = 0;
        SceneLayer* pLastLayer = nullptr;
        for (;;)
        {
            SkipBlanks();
            if (*m_p == '}')
            {
                // The shadow source is stored by name and resolved in Validate, once all passes
                // are known. A pass may therefore name a shadow pass that is defined further down.
                ++m_p;
                pPass->SetEnabled(bEnabled);
                pPass->SetShadowSourceName(strShadowSource);
                m_Impl.m_Passes.push_back(std::move(pPass));
                return S_OK;
            }
            if (Match("Call Function "))
            {
                XString strFunction, strArgument;
                if (!ReadQuoted(strFunction))
                {
                    SyntaxError("a function name");
                    return E_FAIL;
                }
                if (*m_p == '(')
                {
                    ++m_p;
                    if (!ReadQuoted(strArgument) || *m_p != ')')
                    {
                        SyntaxError("a quoted argument and ')'");
                        return E_FAIL;
                    }
                    ++m_p;
                }
                // Searches the functions registered on the script. RegisterFunction refuses
                // repeated names, so at most one entry matches.
                const Impl::Function* pFunction = nullptr;
                for (const Impl::Function& f : m_Impl.m_Functions)
                    if (f.strName.Compare(strFunction) == 0)
                        pFunction = &f;
                if (!pFunction)
                {
                    Report("Function %s has not been registered", static_cast<const char*>(strFunction));
                    return E_FAIL;
                }
                // A call belongs to the layer written before it, so there must already be one in
                // this pass. After a Shared entry the callback goes to the shared layer itself,
                // and so concerns every pass that lists it.
                if (!pLastLayer)
                {
                    Report("You can only specify a callback AFTER a layer - create a dummy layer in necessary.");
                    return E_FAIL;
                }
                if (XFAILED(pLastLayer->AddCallback(pFunction->pfnFunction, strArgument)))
                    return E_FAIL;
                continue;
            }
            if (Match("Shared "))
            {
                XString strLayer;
                if (!ReadQuoted(strLayer))
                {
                    SyntaxError("a shared layer name");
                    return E_FAIL;
                }
                // A colon is what separates pass and layer in the full names. Refusing it here
                // keeps a Shared entry from reaching a layer that belongs to one pass.
                if (strLayer.Find(':') >= 0)
                {
                    Report("A layer name must not contain a reference to another pass");
                    return E_FAIL;
                }
                // The enabled flag is stored in the layer, not in the pass's list, so switching it
                // off here would switch it off for the other passes that share the layer.
                if (!bNextEnabled)
                {
                    Report("You cannot specify a shared layer as being disabled");
                    return E_FAIL;
                }
                // The first mention creates the layer and later ones, in this pass or another,
                // find it by its bare name. Each mention adds the same index to the draw list of
                // its pass.
                SceneLayer* pLayer = m_Script.FindLayer(strLayer);
                if (!pLayer && !(pLayer = AddLayer(strLayer)))
                    return E_FAIL;
                pPass->AddLayerIndex(pLayer->GetIndex());
                pLastLayer = pLayer;
                continue;
            }
            if (Match("Sort("))
            {
                SkipBlanks();
                // The starting value lies above the valid modes. ReadSortMode leaves it in place
                // for an unknown name, and the comparison below then fails the parse. The current
                // sort order is replaced after both names have proved valid.
                uint32_t uNewPrimary = 0xFFFFFFFFu, uNewSecondary = 0xFFFFFFFFu;
                if (!ReadSortMode(',', &uNewPrimary))
                {
                    Report("Comma expected after Sort command");
                    return E_FAIL;
                }
                ++m_p;
                SkipBlanks();
                if (!ReadSortMode(')', &uNewSecondary))
                {
                    Report("Closing bracket expected after Sort command");
                    return E_FAIL;
                }
                ++m_p;
                if (uNewPrimary > kSceneSort_Unsorted || uNewSecondary > kSceneSort_Unsorted)
                    return E_FAIL;
                uPrimary = uNewPrimary;
                uSecondary = uNewSecondary;
                continue;
            }
            if (Match("Disabled "))
            {
                bNextEnabled = false;
                continue;
            }
            if (Match("Code"))
            {
                XString strCode;
                if (!ReadQuoted(strCode))
                {
                    SyntaxError("a layer code");
                    return E_FAIL;
                }
                uNextCode = FourCC(strCode);
                continue;
            }
            XString strLayer;
            if (!ReadQuoted(strLayer))
            {
                Report("Error reading layer name in pass %s", static_cast<const char*>(strName));
                SyntaxError("a layer name");
                return E_FAIL;
            }
            // The pass name is put in front so that two passes can each have a layer of the same
            // short name. Pass "Main" with layer "Hud" gives "Main:Hud", the name that callers
            // pass to FindLayer.
            const XString strFull = strName + ":" + strLayer;
            SceneLayer* pLayer = AddLayer(strFull);
            if (!pLayer)
                return E_FAIL;
            pLayer->SetEnabled(bNextEnabled);
            pLayer->SetSort(uPrimary, uSecondary);
            pLayer->SetCode(uNextCode);
            // A name written twice in one pass: the list takes the first.
            pPass->AddLayerIndex(m_Script.FindLayerIndex(strFull));
            pLastLayer = m_Script.FindLayer(strFull);
            bNextEnabled = true;
            uNextCode = 0;
        }
    }

    SceneScript& m_Script;
    Impl& m_Impl;
    const char* m_p;
};

// Adds the definitions of the text to the tables, which are not emptied first: a second call
// extends the script, and a surface or canvas name from the first call counts as taken. The text
// is needed just for the duration of the call.
HRESULT SceneScript::Parse(const char* pszText)
{
    if (!pszText)
        return E_FAIL;
    m_pszText = pszText;
    const HRESULT hr = Parser(*this, pszText).Run();
    // Validation runs even when parsing failed, so that the log also shows problems in the part
    // that was read. Its error code takes precedence; otherwise the parser's result is returned.
    const HRESULT hrValid = Validate();
    m_pszText = nullptr;
    return XFAILED(hrValid) ? hrValid : hr;
}

// Checks the references between the tables and, on the way, connects shadow passes with the passes
// that use them. It carries on after an error so that one run reports as many as it can, and
// returns E_FAIL if there was any. The order matters: the last step reads the shadow marks set by
// the one before it.
HRESULT SceneScript::Validate()
{
    HRESULT hr = S_OK;
    // Treats -1, meaning no surface, and an index past the table alike.
    const auto surfaceValid = [this](int32_t n) { return n >= 0 && static_cast<size_t>(n) < m_pImpl->m_Surfaces.size(); };
    for (size_t i = 0; i < m_pImpl->m_Canvases.size(); ++i)
    {
        const SceneCanvas& c = m_pImpl->m_Canvases[i];
        if (!surfaceValid(c.nColourSurface) && !surfaceValid(c.nDepthSurface))
        {
            Report("Canvas %u (%s) has no surfaces", static_cast<unsigned>(i), static_cast<const char*>(c.strName));
            hr = E_FAIL;
        }
        else if (surfaceValid(c.nColourSurface) && surfaceValid(c.nDepthSurface))
        {
            const SceneSurface& a = m_pImpl->m_Surfaces[static_cast<size_t>(c.nColourSurface)];
            const SceneSurface& b = m_pImpl->m_Surfaces[static_cast<size_t>(c.nDepthSurface)];
            if (a.nWidth != b.nWidth || a.nHeight != b.nHeight)
            {
                Report("Surfaces referenced by canvas %u (%s) are different sizes", static_cast<unsigned>(i),
                       static_cast<const char*>(c.strName));
                hr = E_FAIL;
            }
        }
    }
    // The count is made signed for comparison with the passes' signed indices. An index of -1 is
    // let through, as it stands for a pass that uses no canvas.
    const int32_t nCanvases = static_cast<int32_t>(m_pImpl->m_Canvases.size());
    for (const auto& pPass : m_pImpl->m_Passes)
        if (pPass->GetCanvasIndex() != -1 && pPass->GetCanvasIndex() >= nCanvases)
        {
            Report("Pass %s) has an invalid canvas index (%d)", static_cast<const char*>(pPass->GetName()),
                   pPass->GetCanvasIndex());
            hr = E_FAIL;
        }
    for (const auto& pPass : m_pImpl->m_Passes)
    {
        if (pPass->GetShadowSourceName().IsEmpty())
            continue;
        ScenePass* pSource = FindPass(pPass->GetShadowSourceName());
        if (!pSource)
        {
            Report("Pass %s) has an invalid shadow source (%s)", static_cast<const char*>(pPass->GetName()),
                   static_cast<const char*>(pPass->GetShadowSourceName()));
            hr = E_FAIL;
            continue;
        }
        // Keeping a bare pointer works because the passes are held by unique_ptr and do not move
        // when the table grows. The source is marked as a shadow pass here, since nothing in the
        // script text says so directly.
        pPass->SetShadowSource(pSource);
        pSource->SetShadowPass(true);
        const int32_t nCanvas = pSource->GetCanvasIndex();
        if (nCanvas < 0 || nCanvas >= nCanvases)
        {
            Report("Shadow pass %s does NOT have a valid canvas", static_cast<const char*>(pSource->GetName()));
            Report("Shadow passes MUST have a valid canvas or a shadow texture will not be produced.");
            hr = E_FAIL;
            continue;
        }
        const SceneCanvas& c = m_pImpl->m_Canvases[static_cast<size_t>(nCanvas)];
        // Both surfaces of the source's canvas are marked, since a shadow pass may draw to colour,
        // depth or both. The marks sit on the surfaces because one surface can belong to several
        // canvases.
        if (surfaceValid(c.nColourSurface))
            m_pImpl->m_Surfaces[static_cast<size_t>(c.nColourSurface)].bShadowTarget = 1;
        if (surfaceValid(c.nDepthSurface))
            m_pImpl->m_Surfaces[static_cast<size_t>(c.nDepthSurface)].bShadowTarget = 1;
    }
    // Follows each marked surface to every canvas that uses it, and from there to the passes. Say
    // surface S belongs to canvases A and B and a shadow pass draws to A: an ordinary pass on B
    // would draw over the shadow texture, and is reported although it does not share the canvas.
    // This has to wait until the loop above has marked all shadow passes, or one not yet marked
    // would be reported as ordinary.
    for (size_t s = 0; s < m_pImpl->m_Surfaces.size(); ++s)
    {
        if (!m_pImpl->m_Surfaces[s].bShadowTarget)
            continue;
        for (size_t c = 0; c < m_pImpl->m_Canvases.size(); ++c)
        {
            const SceneCanvas& canvas = m_pImpl->m_Canvases[c];
            if (canvas.nColourSurface != static_cast<int32_t>(s) && canvas.nDepthSurface != static_cast<int32_t>(s))
                continue;
            for (const auto& pPass : m_pImpl->m_Passes)
                if (pPass->GetCanvasIndex() == static_cast<int32_t>(c) && !pPass->IsShadowPass())
                {
                    Report("Shadow target surface %s) is referenced by a none-shadow pass (%s)",
                           static_cast<const char*>(m_pImpl->m_Surfaces[s].strName),
                           static_cast<const char*>(pPass->GetName()));
                    hr = E_FAIL;
                }
        }
    }
    return hr;
}
