// The RTG text geometry loader: line reading, the sections of the format,
// and the scene graph built from them.
//
// The file is outside input. Lines are cut from a block buffer (one read of
// the stream per 64 KB, not per line); every number is parsed whole, every
// index is checked against the table it addresses, every table is sized by
// a count that the remaining bytes of the stream could hold, and anything
// else throws the loader's exception, which Load turns into a logged
// failure after dropping what it built.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "aux/XMeshBuilder.h"
#include "aux/XRtgLoader.h"
#include "aux/XSAuxUnit.h"
#include "qorhelp/IXResourceManager.h"
#include "xbase/IXStream.h"
#include "xbase/Logging.h"
#include "xbase/QorObject.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/XLogStream.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Image.h"
#include "xs/XS_Main.h"
#include "xs/XS_Search.h"
#include "xs/XS_Shaders.h"

namespace
{
// The scene-graph type of the graph the loader stores.
constexpr GUID c_SceneGraphType = {0xE4DBE66A, 0x86FA, 0x456B, {0xA7, 0x3F, 0xF9, 0x13, 0x0E, 0x12, 0xDF, 0xEB}};
// A read takes at most this many bytes: a longer line arrives in pieces.
constexpr uint32_t kPieceBytes = 255;
// The block must be larger than a piece: Next refills when fewer than kPieceBytes are left, and
// the refill has to make room for at least one whole piece.
constexpr uint32_t kBlockBytes = 65536;
// The deepest hierarchy level a file may use. Each level can cost an action
// several nested visits (group, core, children), and deeper graphs cannot
// be walked, or released, without exhausting the stack.
constexpr uint64_t kMaxLevels = XActionBase::kMaxDepth / 4;

// The text sits in a fixed buffer, so composing the message needs no heap string; Fail cuts longer
// text to 127 characters.
struct RTGException
{
    char szText[128];
};

// Lines cut from the stream the way the format is read: each read takes up
// to 255 bytes and ends after the first line feed in them (a carriage
// return before it is dropped), so a longer line is several lines. Every
// read counts as a line.
class LineReader
{
public:
    explicit LineReader(IXStream* pStream) : m_pStream(pStream)
    {
        // Finds the size with three seeks. For a stream of 500 bytes standing at 100, the first
        // reports 100, the second 500, and the third goes back to 100, leaving 400 to read. If a
        // seek fails the count stays 0 and the reader acts as if the input were empty.
        uint32_t nPosition = 0, nEnd = 0;
        // A seek reports where the stream was before it moved.
        if (XSUCCEEDED(pStream->Seek(0, kSeekEnd, &nPosition)) && XSUCCEEDED(pStream->Seek(0, kSeekCurrent, &nEnd)) &&
            XSUCCEEDED(pStream->Seek(nPosition, kSeekSet, nullptr)))
            m_nRemaining = nEnd >= nPosition ? nEnd - nPosition : 0;
        m_nTotal = m_nRemaining;
        m_Block.resize(kBlockBytes);
    }

    // The next line's text (without its line feed, cut at a NUL byte);
    // false at the end of the input.
    bool Next(std::string* pLine)
    {
        // Refilling as soon as fewer than 255 bytes are left keeps a line from being split at the
        // end of the block. Once the stream is used up, the last bytes are handed out as they are.
        if (m_nAvailable < kPieceBytes && m_nRemaining > 0)
            Refill();
        if (m_nAvailable == 0)
            return false;
        const uint32_t nPiece = std::min(m_nAvailable, kPieceBytes);
        const char* p = reinterpret_cast<const char*>(m_Block.data()) + m_nStart;
        const char* pFeed = static_cast<const char*>(std::memchr(p, '\n', nPiece));
        uint32_t nText = pFeed ? static_cast<uint32_t>(pFeed - p) : nPiece;
        // nTaken is kept apart from nText, so the line feed, a dropped carriage return and
        // whatever follows a NUL are still consumed. A line of 300 characters comes out as 255 and
        // then 45, and moves m_nLine on by two.
        const uint32_t nTaken = pFeed ? nText + 1 : nPiece;
        if (pFeed && nText > 0 && p[nText - 1] == '\r')
            --nText;
        const char* pNul = static_cast<const char*>(std::memchr(p, '\0', nText));
        if (pNul)
            nText = static_cast<uint32_t>(pNul - p);
        pLine->assign(p, nText);
        m_nStart += nTaken;
        m_nAvailable -= nTaken;
        ++m_nLine;
        return true;
    }

    int32_t GetLine() const { return m_nLine; }
    // Bytes of the stream from where the load started.
    uint64_t GetTotal() const { return m_nTotal; }

private:
    // Moves the unread bytes to the front and reads behind them; memmove is needed because the two
    // ranges can overlap. Next copies its text out of the block, so callers hold no pointer that
    // this could spoil.
    void Refill()
    {
        std::memmove(m_Block.data(), m_Block.data() + m_nStart, m_nAvailable);
        m_nStart = 0;
        while (m_nRemaining > 0 && m_nAvailable < kBlockBytes)
        {
            const uint32_t nWant = static_cast<uint32_t>(std::min<uint64_t>(kBlockBytes - m_nAvailable, m_nRemaining));
            uint32_t nRead = 0;
            const HRESULT hr = m_pStream->Read(m_Block.data() + m_nAvailable, nWant, &nRead);
            // A count larger than asked for would carry m_nAvailable past the block, so it ends
            // the input just as an error does.
            if (XFAILED(hr) || nRead == 0 || nRead > nWant)
            {
                // The stream ended before its size said: what arrived is all.
                m_nRemaining = 0;
                break;
            }
            m_nAvailable += nRead;
            m_nRemaining -= nRead;
        }
    }

    IXStream* m_pStream;
    std::vector<uint8_t> m_Block;
    uint32_t m_nStart = 0, m_nAvailable = 0;
    uint64_t m_nRemaining = 0, m_nTotal = 0;
    int32_t m_nLine = 0;
};

// Tokens at blanks, tabs and line feeds.
void Tokenise(const std::string& line, std::vector<std::string>* pTokens)
{
    pTokens->clear();
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n'))
            ++i;
        const size_t nStart = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\n')
            ++i;
        // Runs of separators give no empty token, so callers may read character 0 of any token.
        if (i > nStart)
            pTokens->emplace_back(line, nStart, i - nStart);
    }
}

bool EndsWith(const char* psz, const char* pszTail)
{
    const size_t n = std::strlen(psz), m = std::strlen(pszTail);
    // The length test keeps psz + n - m from pointing before the string.
    return n >= m && std::strcmp(psz + n - m, pszTail) == 0;
}

// A new T with one reference; the load fails without one.
template <class T>
T* NewContainer()
{
    // The caller owns the reference added here. It should go into a Held at once, or an exception
    // thrown before its release would leak the object.
    T* p = QorCreateInstance<T>();
    if (!p)
        throw std::bad_alloc();
    p->AddRef();
    return p;
}

// One counted reference, released with the holder.
template <class T>
class Held
{
public:
    Held() = default;
    // Takes over a reference the caller already has and adds none; where two holders share an
    // object, the code calls AddRef for the second.
    explicit Held(T* p) : m_p(p) {}
    ~Held() { Reset(nullptr); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    Held& operator=(Held&& o) noexcept
    {
        if (this != &o)
        {
            // The reference moves from o to this holder, so the object's count does not change. o
            // must then be emptied, or both would release it.
            Reset(o.m_p);
            o.m_p = nullptr;
        }
        return *this;
    }
    void Reset(T* p)
    {
        // The old reference goes first, so p must not be the pointer already held unless it brings
        // a second reference with it.
        if (m_p)
            m_p->Release();
        m_p = p;
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }

private:
    T* m_p = nullptr;
};

struct Material
{
    Held<XOglTextureMap> Texture;
    Held<XMaterial> pMaterial;
    std::string Name;
    float fAlpha = 1.0f;
};

// Whatever a node's block leaves out keeps these values, which describe no movement, rotation or
// scaling.
struct Transform
{
    float aRows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    float aTranslate[3] = {0, 0, 0};
    float aRotate[3] = {0, 0, 0};
    float aScale[3] = {1, 1, 1};
    float aRotatePivot[3] = {0, 0, 0};
    float aScalePivot[3] = {0, 0, 0};
};

enum Switch
{
    kVertNorms,
    kVertColors,
    kTexCoords,
    kPolyNorms,
    kHierarchy,
    kLocal,
    kIndexCounters,
    kMaterials,
    kAnimation,
    kAllNodes,
    kDecomp,
    kDegrees,
    kSwitchCount
};
// The position of a name here is the index Parse stores its value under, so the order must match
// enum Switch.
const char* const c_apszSwitches[kSwitchCount] = {
    "OUTPUT_VERT_NORMS", "OUTPUT_VERT_COLORS", "OUTPUT_TEX_COORDS", "OUTPUT_POLY_NORMS",
    "OUTPUT_HIERARCHY",  "OUTPUT_LOCAL",       "SHOW_INDEX_COUNTERS", "OUTPUT_MATERIALS",
    "OUTPUT_ANIMATION",  "OUTPUT_ALL_NODES",   "OUTPUT_DECOMP",     "OUTPUT_DEGREES"};

// Reads the stream line by line into m_Tokens; each section method consumes lines up to its own
// end and then returns to Parse. Nodes must come before the objects that use them, because Object
// looks its node up in the tree that Hierarchy built. The tree and the materials are held by
// members, so an exception from any depth releases them when the parser is destroyed.
class RtgParser
{
public:
    RtgParser(IXStream* pStream, IXSearchAction* pSearch, bool bKeepPaths, bool bLoadTextures)
        : m_Reader(pStream), m_pSearch(pSearch), m_bKeepPaths(bKeepPaths), m_bLoadTextures(bLoadTextures)
    {
    }

    // The graph set of the whole stream (one reference).
    IXGraphSet* Parse();

private:
    [[noreturn]] void Fail(const char* pszMessage) const
    {
        RTGException e;
        std::snprintf(e.szText, sizeof(e.szText), "%s(%d) : Exception: %s\n", "RTG File", m_Reader.GetLine(),
                      pszMessage);
        throw e;
    }
    // The next non-empty line's tokens; at the end of the input, inside a
    // section, the file is cut short.
    bool NextTokens()
    {
        std::string line;
        while (m_Reader.Next(&line))
        {
            Tokenise(line, &m_Tokens);
            if (!m_Tokens.empty())
                return true;
        }
        return false;
    }
    void RequireTokens()
    {
        if (!NextTokens())
            Fail("Parse error : unexpected end of file");
    }
    // The reference points into m_Tokens, so it is good only until the next line is read.
    const std::string& Token(size_t i) const
    {
        if (i >= m_Tokens.size())
            Fail("Parse error : missing value");
        return m_Tokens[i];
    }
    float Float(size_t i) const { return ParseFloat(Token(i).c_str()); }
    float ParseFloat(const char* psz) const
    {
        // std::from_chars takes no leading plus sign, so one is stepped over. The number must use
        // up the whole token: "1.5x" fails instead of reading as 1.5.
        if (*psz == '+')
            ++psz;
        float f = 0.0f;
        const char* pEnd = psz + std::strlen(psz);
        const auto result = std::from_chars(psz, pEnd, f);
        if (result.ec != std::errc() || result.ptr != pEnd)
            Fail("Parse error : bad number");
        return f;
    }
    int64_t Integer(const char* psz) const
    {
        if (*psz == '+')
            ++psz;
        int64_t n = 0;
        const char* pEnd = psz + std::strlen(psz);
        const auto result = std::from_chars(psz, pEnd, n);
        if (result.ec != std::errc() || result.ptr != pEnd)
            Fail("Parse error : bad number");
        return n;
    }
    // An index or count: not negative and below the limit.
    uint32_t Index(const char* psz, uint64_t nLimit, const char* pszWhat) const
    {
        // Parsing as a signed 64-bit number lets "-1" and "4294967296" be seen as they are and
        // refused, before the cast could turn them into valid-looking indices.
        const int64_t n = Integer(psz);
        if (n < 0 || static_cast<uint64_t>(n) >= nLimit)
            Fail(pszWhat);
        return static_cast<uint32_t>(n);
    }
    // A table of this many entries must fit in the stream, one line each.
    uint32_t Count(const char* psz) const { return Index(psz, m_Reader.GetTotal() / 2 + 1, "Parse error : count too large"); }

    Material& MaterialRecord(const char* pszNumber);
    void MaterialList();
    void TextureFrom(Material& material, const char* pszPath);
    void Hierarchy();
    void NodeTransform(XGroup* pNode);
    void Object();
    void Polygon(IXMeshBuilder* pBuilder);
    void BuildObject(IXMeshBuilder* pBuilder, XInteriorNode* pNode);

    LineReader m_Reader;
    IXSearchAction* m_pSearch;
    bool m_bKeepPaths, m_bLoadTextures;
    std::vector<std::string> m_Tokens;
    bool m_aSwitches[kSwitchCount] = {};
    uint32_t m_nObjects = 0, m_nMaterials = 0;

    std::map<uint32_t, Material> m_Materials;
    Held<XNode> m_Root;
    // These pointers are not counted; the tree under m_Root keeps the nodes alive.
    std::vector<XNode*> m_Levels; // the last node made at each level
    // Added to each level written in the file: 0 while the file's top node is the root, 1 once a
    // made root sits above it.
    uint32_t m_nLevelOffset = 0;
    Held<XBlendModeGL> m_BlendA, m_BlendB;
    Held<XZBufferWriteEnable> m_DepthWrite;

    // The object being read.
    std::vector<float> m_Vertices, m_Normals, m_TexCoords, m_Colors;
    // Points into m_Materials, which works because a std::map does not move its records when
    // others are added.
    Material* m_pMaterial = nullptr;
    // Counts corners across the whole object, not one polygon, since the colour table is indexed
    // by it.
    uint32_t m_nCorner = 0;
};

IXGraphSet* RtgParser::Parse()
{
    // One set of blend and depth attributes is made up front and shared by the shaders of
    // translucent objects, so a change to one of them reaches all its users.
    m_BlendA.Reset(NewContainer<XBlendModeGL>());
    m_BlendA->m_eSourceFactor = kBlendFactorSrcAlpha;
    m_BlendA->m_eDestFactor = kBlendFactorOneMinusSrcAlpha;
    m_BlendB.Reset(NewContainer<XBlendModeGL>());
    m_BlendB->m_eSourceFactor = kBlendFactorOne;
    m_BlendB->m_eDestFactor = kBlendFactorOne;
    m_DepthWrite.Reset(NewContainer<XZBufferWriteEnable>());
    m_DepthWrite->m_bEnable = false;

    // Only here, between sections, is the end of the stream a normal end; inside a section
    // RequireTokens turns it into a failure.
    while (NextTokens())
    {
        const std::string& key = m_Tokens[0];
        if (key == "HEADER_TITLE" || key == "HEADER_VERSION")
            continue;
        if (key == "NUMBER_OF_OBJECTS")
        {
            m_nObjects = Count(Token(1).c_str());
            continue;
        }
        const char* const* pSwitch = std::find(c_apszSwitches, c_apszSwitches + kSwitchCount, key);
        if (pSwitch != c_apszSwitches + kSwitchCount)
        {
            // "off" (second letter f) turns a switch off; anything else on.
            const std::string& value = Token(1);
            m_aSwitches[pSwitch - c_apszSwitches] = !(value.size() > 1 && value[1] == 'f');
            continue;
        }
        if (key == "MATERIAL_LIST")
        {
            m_nMaterials = Count(Token(1).c_str());
            MaterialList();
        }
        else if (key == "HIERARCHY_LIST")
            Hierarchy();
        else if (key == "OBJECT_START")
            Object();
        else
            Fail("Parse error");
    }

    // The graph set is created last, when no more parsing can fail, as an exception would not
    // release this raw pointer. A file without a hierarchy gives a set to which no graph was
    // added.
    IXGraphSet* pSet = nullptr;
    if (XFAILED(QorGetRezur()->CreateInstance(CLSID_XGraphSet, IID_IXGraphSet, reinterpret_cast<void**>(&pSet))) ||
        !pSet)
        throw std::bad_alloc();
    if (m_Root.Get())
        pSet->AddGraph(c_SceneGraphType, m_Root.Get(), "geometry");
    return pSet;
}

Material& RtgParser::MaterialRecord(const char* pszNumber)
{
    // A number not seen before gets a new record, so USES_MATERIAL can name a material that the
    // list lacks: it then has no texture and an alpha of 1.
    const uint32_t n = Index(pszNumber, UINT32_MAX, "Parse error : bad material number");
    Material& material = m_Materials[n];
    if (!material.pMaterial.Get())
        material.pMaterial.Reset(NewContainer<XMaterial>());
    return material;
}

void RtgParser::MaterialList()
{
    Material* pCurrent = nullptr;
    // Fails on a property line that comes before the first MATERIAL line, when there is no record
    // to write to.
    auto current = [&]() -> Material& {
        if (!pCurrent)
            Fail("Parse error!");
        return *pCurrent;
    };
    // The fourth component is fixed at 1; transparency is kept apart in fAlpha, where a written
    // 0.25 becomes 0.75.
    auto colour = [&]() { return XColor4f{Float(1), Float(2), Float(3), 1.0f}; };
    for (;;)
    {
        RequireTokens();
        const std::string& key = m_Tokens[0];
        if (key == "END_MATERIAL_LIST")
            return;
        if (key == "MATERIAL")
            pCurrent = &MaterialRecord(Token(1).c_str());
        else if (key == "NAME")
            current().Name = m_Tokens.size() > 1 ? m_Tokens[1] : std::string();
        else if (key == "AMBIENT")
            current().pMaterial->m_Ambient = colour();
        else if (key == "DIFFUSE")
            current().pMaterial->m_Diffuse = colour();
        else if (key == "SPECULAR")
            current().pMaterial->m_Specular = colour();
        else if (key == "EMMISION")
            current().pMaterial->m_Emissive = colour();
        else if (key == "SHININESS")
            current().pMaterial->m_fPower = Float(1);
        else if (key == "TRANSPARENCY")
            current().fAlpha = 1.0f - Float(1);
        else if (key == "TEXTURE_NAME")
            continue;
        else if (key == "FILENAME")
        {
            if (Token(1) != "color")
                Fail("Parse error! Expected 'color'.");
            if (Token(2) != "file")
                Fail("Parse error! Expected 'file'.");
            TextureFrom(current(), Token(3).c_str());
        }
        else if (key == "TEXTURE_FILENAME")
            TextureFrom(current(), Token(1).c_str());
        else
            Fail("Parse error!");
    }
}

void RtgParser::TextureFrom(Material& material, const char* pszPath)
{
    const char* pszName = pszPath;
    // Each separator of either kind moves the start on, so "art\wood/oak.tif" ends as "oak.tif".
    // With paths kept, the name is the text as written.
    if (!m_bKeepPaths)
        for (const char* p = pszPath; *p; ++p)
            if (*p == '/' || *p == '\\')
                pszName = p + 1;
    Held<XOglTextureMap> texture(NewContainer<XOglTextureMap>());
    texture->m_eBlend = kOglBlendModulate;
    XImage* pImage = nullptr;
    if (m_bLoadTextures)
        if (IXResourceManager* pCache = QorGetResourceManager())
            if (XFAILED(pCache->GetImage(pszName, &pImage)))
                pImage = nullptr;
    if (pImage)
    {
        texture->m_pTexture.Set(pImage);
        // Drops the reference that GetImage handed out; the texture map's field holds its own.
        pImage->Release();
    }
    else
    {
        // With loading off, no cache or a failed load, the texture map names its image through an
        // external reference. A missing picture therefore does not fail the load, and BuildObject
        // can still read the name.
        Held<XExternalReference> reference(NewContainer<XExternalReference>());
        reference->m_strResourceName = pszName;
        texture->m_pTexture.Set(reference.Get());
    }
    material.Texture = std::move(texture);
}

void RtgParser::Hierarchy()
{
    if (Token(1).empty() || Token(1)[0] != 'H')
        Fail("Hierarchy parse error.");
    const uint32_t nNodes = Count(Token(2).c_str());
    // With two or more nodes announced, a root is made before any is read, because several of them
    // may be top-level. Written level 0 then means level 1, below that root.
    if (nNodes >= 2 && !m_Root.Get())
    {
        XGroup* pRoot = NewContainer<XGroup>();
        pRoot->m_strName = "root";
        m_Root.Reset(pRoot);
        m_Levels.assign(1, pRoot);
        m_nLevelOffset = 1;
    }
    for (;;)
    {
        RequireTokens();
        if (m_Tokens[0] == "END_HIERARCHY_LIST")
            return;
        // A node can sit at most one level below the deepest so far.
        const uint64_t nLevel =
            Index(m_Tokens[0].c_str(), m_Levels.size() + 1, "Hierarchy parse error.") + uint64_t{m_nLevelOffset};
        if (nLevel >= kMaxLevels)
            Fail("Hierarchy parse error.");
        Held<XGroup> node(NewContainer<XGroup>());
        node->m_strName = Token(2).c_str();
        if (nLevel == 0)
        {
            if (!m_Root.Get())
            {
                m_Root.Reset(node.Get());
                // The node now has two holders, node and m_Root, and needs a reference for each.
                // The new root below is treated the same way.
                node.Get()->AddRef();
                m_Levels.assign(1, node.Get());
            }
            else
            {
                // A second top-level node: both go under a new root.
                Held<XInteriorNode> root(NewContainer<XInteriorNode>());
                root->AddChild(m_Root.Get());
                root->AddChild(node.Get());
                // The old root has moved down one level, and the offset of 1 makes later written
                // levels fit the new depth. The table starts again with the new node, so what
                // follows goes below it and not below the old root.
                m_Levels.assign({root.Get(), node.Get()});
                m_Root = Held<XNode>(root.Get());
                root.Get()->AddRef();
                m_nLevelOffset = 1;
            }
        }
        else
        {
            // Index tested the written level without the offset. With only a made root in the
            // table, a written 1 passes there (1 < 2) but becomes level 2, past the single entry,
            // and is stopped here.
            if (nLevel > m_Levels.size())
                Fail("Hierarchy parse error.");
            XInteriorNode* pParent = QorDynamicCast<XInteriorNode>(m_Levels[nLevel - 1]);
            if (!pParent)
                Fail("Hierarchy parse error.");
            pParent->AddChild(node.Get());
            // Cuts off the previous branch, so that a later node cannot attach to it. With root,
            // A, B, C in the table, a node D at level 2 leaves root, A, D; level 4 is then refused
            // until D has a child.
            m_Levels.resize(nLevel);
            m_Levels.push_back(node.Get());
        }
        // Called last because it reads further lines, which replace the tokens the level and name
        // came from.
        NodeTransform(node.Get());
    }
}

void RtgParser::NodeTransform(XGroup* pNode)
{
    Transform t;
    auto three = [&](float* pOut) {
        for (int i = 0; i < 3; ++i)
            pOut[i] = Float(1 + i);
    };
    // The block has no end keyword, so it ends at the line expected last: "ltm3:" when
    // OUTPUT_DECOMP is on, "rPiv:" otherwise. Lines with other unknown keys are passed over until
    // then.
    const char* pszLast = m_aSwitches[kDecomp] ? "ltm3:" : "rPiv:";
    for (;;)
    {
        RequireTokens();
        const std::string& key = m_Tokens[0];
        if (key == "tran:")
            three(t.aTranslate);
        else if (key == "rot:")
        {
            three(t.aRotate);
            // Degrees in the file become radians: 90 / 180 * 3.1415927 is about 1.5708.
            for (float& f : t.aRotate)
                f = f / 180.0f * 3.1415927f;
        }
        else if (key == "scal:")
            three(t.aScale);
        else if (key == "rPiv:")
            three(t.aRotatePivot);
        else if (key == "sPiv:")
            three(t.aScalePivot);
        else if (key.size() == 5 && key.compare(0, 3, "ltm") == 0 && key[3] >= '0' && key[3] <= '3' && key[4] == ':')
        {
            // The digit in the key picks the row, so "ltm2:" fills aRows[2]. The fourth value must
            // be present, but it is only checked for being 0 or 1 and is not stored.
            three(t.aRows[key[3] - '0']);
            const float xx = Float(4);
            QOR_CHECK(xx == 0.0f || xx == 1.0f, "xx == 0.0f || xx == 1.0f");
        }
        if (key == pszLast)
            break;
    }
    const bool bIdentity = t.aTranslate[0] == 0 && t.aTranslate[1] == 0 && t.aTranslate[2] == 0 &&
                           t.aRotate[0] == 0 && t.aRotate[1] == 0 && t.aRotate[2] == 0 && t.aScale[0] == 1 &&
                           t.aScale[1] == 1 && t.aScale[2] == 1;
    // Such a node gets no core at all. The matrix rows and the pivots take no part in the test.
    if (bIdentity)
        return;
    const bool bPivot = t.aTranslate[0] != t.aRotatePivot[0] || t.aTranslate[1] != t.aRotatePivot[1] ||
                        t.aTranslate[2] != t.aRotatePivot[2];
    Held<XTransform> transform;
    if (bPivot)
    {
        XPivotTransform* p = NewContainer<XPivotTransform>();
        // The pivot is stored relative to the translation: "tran:" 10 0 0 with "rPiv:" 12 0 0
        // gives (2, 0, 0). When the two are equal the difference is zero and a plain XTransform is
        // enough.
        p->m_RotatePivot = {t.aRotatePivot[0] - t.aTranslate[0], t.aRotatePivot[1] - t.aTranslate[1],
                            t.aRotatePivot[2] - t.aTranslate[2]};
        transform.Reset(p);
    }
    else
        transform.Reset(NewContainer<XTransform>());
    // Copies twelve floats in one go, so m_Matrix must be laid out as four rows of three floats
    // without gaps.
    std::memcpy(&transform->m_Matrix, t.aRows, sizeof(t.aRows));
    transform->m_Translate = {t.aTranslate[0], t.aTranslate[1], t.aTranslate[2]};
    transform->m_Rotate = {t.aRotate[0], t.aRotate[1], t.aRotate[2]};
    transform->m_Scale = {t.aScale[0], t.aScale[1], t.aScale[2]};
    pNode->SetCore(transform.Get());
}

void RtgParser::Object()
{
    XInteriorNode* pNode = nullptr;
    const std::string& name = Token(1);
    // The object's shapes go onto the hierarchy node of the same name. Without a tree, a match, or
    // a match that is an interior node, the load fails.
    if (m_Root.Get())
    {
        m_pSearch->SetSearchName(name.c_str());
        if (m_pSearch->Apply(m_Root.Get()) == S_OK)
            pNode = QorDynamicCast<XInteriorNode>(m_pSearch->GetResult());
    }
    if (!pNode)
        Fail("Parse error : no such node name");
    uint32_t nV = 0, nN = 0, nT = 0, nP = 0;
    for (size_t i = 2; i < m_Tokens.size(); ++i)
    {
        // Each count is a letter and a number, in any order: "v8 p6" means 8 vertices and 6
        // polygons. A count left out is 0, and an index into that table is then refused.
        const char c = m_Tokens[i][0];
        uint32_t* pCount = c == 'v' ? &nV : c == 'n' ? &nN : c == 't' ? &nT : c == 'p' ? &nP : nullptr;
        if (pCount)
            *pCount = Count(m_Tokens[i].c_str() + 1);
    }
    // The tables get their full size before their data arrives, which lets the lines come in any
    // order; entries without a line stay zero.
    m_Vertices.assign(size_t{nV} * 3, 0.0f);
    m_Normals.assign(size_t{nN} * 3, 0.0f);
    m_TexCoords.assign(size_t{nT} * 2, 0.0f);
    m_Colors.clear();
    m_pMaterial = nullptr;
    m_nCorner = 0;

    Held<IXMeshBuilder> builder;
    {
        IXMeshBuilder* p = nullptr;
        if (XFAILED(QorGetRezur()->CreateInstance(CLSID_XMeshBuilder, IID_IXMeshBuilder, reinterpret_cast<void**>(&p))) ||
            !p)
            throw std::bad_alloc();
        builder.Reset(p);
    }
    builder->DisableOption(1);
    builder->DisableOption(2);
    builder->SetBuildMode(1);
    builder->SetPositionTolerance(0.001f);
    builder->SetTexCoordTolerance(1.0f / 512.0f);
    builder->EnableOutput(IXMeshBuilder::kOutputTexUnit0);
    // Polygon tests the same switch before it calls Normal, so the two places must change
    // together.
    if (m_aSwitches[kVertNorms])
        builder->EnableOutput(IXMeshBuilder::kOutputNormals);
    builder->EnableOutput(IXMeshBuilder::kOutputColors);

    // Reads n lines of an index and its values into the table.
    auto table = [&](std::vector<float>& values, uint32_t nCount, uint32_t nWidth, const char* pszWhat) {
        for (uint32_t i = 0; i < nCount; ++i)
        {
            RequireTokens();
            // The table's size gives the limit, and a repeated index overwrites the earlier
            // values. A TEXCOORD line "2 0.5 0.25" writes places 4 and 5.
            const uint32_t n = Index(m_Tokens[0].c_str(), values.size() / nWidth, pszWhat);
            for (uint32_t k = 0; k < nWidth; ++k)
                values[size_t{n} * nWidth + k] = Float(1 + k);
        }
    };
    bool bHaveLine = false;
    for (;;)
    {
        if (!bHaveLine)
            RequireTokens();
        bHaveLine = false;
        // A copy, not a reference, because the table readers below replace m_Tokens.
        const std::string key = m_Tokens[0];
        if (key == "OBJECT_END")
            break;
        if (key == "USES_MATERIAL")
            m_pMaterial = &MaterialRecord(Token(1).c_str());
        else if (key == "VERTEX")
            table(m_Vertices, nV, 3, "Parse error : vertex index out of range");
        else if (key == "NORMAL")
            table(m_Normals, nN, 3, "Parse error : normal index out of range");
        else if (key == "TEXCOORD")
            table(m_TexCoords, nT, 2, "Parse error : texture coordinate index out of range");
        else if (key == "POLYGON")
            for (uint32_t i = 0; i < nP; ++i)
            {
                RequireTokens();
                // Polygons are resolved at once against the tables, colours and material alpha
                // read so far, so those must stand before POLYGON in the file.
                Polygon(builder.Get());
            }
        else if (key == "COLOR")
        {
            // Until the next table's keyword, which is then read as a line
            // of the object. The table grows to the largest index, which
            // the stream must be able to hold.
            for (;;)
            {
                RequireTokens();
                const std::string& first = m_Tokens[0];
                if (first == "NORMAL" || first == "POLYGON" || first == "VERTEX" || first == "TEXCOORD")
                {
                    bHaveLine = true;
                    break;
                }
                const uint32_t n = Index(first.c_str(), m_Reader.GetTotal(), "Parse error : colour index out of range");
                // Index 5 in an empty table makes 24 floats; records skipped on the way stay zero,
                // which Polygon treats like a corner without a colour.
                if (m_Colors.size() < (size_t{n} + 1) * 4)
                    m_Colors.resize((size_t{n} + 1) * 4, 0.0f);
                for (int k = 0; k < 4; ++k)
                    m_Colors[size_t{n} * 4 + k] = static_cast<float>(Integer(Token(1 + k).c_str())) / 255.0f;
            }
        }
        else
            Fail("Parse error");
    }
    BuildObject(builder.Get(), pNode);
}

void RtgParser::Polygon(IXMeshBuilder* pBuilder)
{
    std::vector<uint32_t> groups[3]; // vertex, normal, texture-coordinate indices
    const uint64_t aLimits[3] = {m_Vertices.size() / 3, m_Normals.size() / 3, m_TexCoords.size() / 2};
    const char* const apszRange[3] = {"Parse error : vertex index out of range", "Parse error : normal index out of range",
                                      "Parse error : texture coordinate index out of range"};
    int nGroup = -1;
    // Token 0 is not looked at. A token starting with v, n or t switches the group and the numbers
    // after it belong there, so "v 0 1 2 t 4 5 6" makes three corners with texture coordinates and
    // no normals.
    for (size_t i = 1; i < m_Tokens.size(); ++i)
    {
        const char c = m_Tokens[i][0];
        if (c == 'v' || c == 'n' || c == 't')
        {
            nGroup = c == 'v' ? 0 : (c == 'n' ? 1 : 2);
            continue;
        }
        if (nGroup < 0)
            Fail("Parse error");
        groups[nGroup].push_back(Index(m_Tokens[i].c_str(), aLimits[nGroup], apszRange[nGroup]));
    }
    const size_t nCorners = groups[0].size();
    // A group may be missing, but one that is present must have an entry for each corner, or the
    // loop below would read past its end.
    if ((!groups[1].empty() && groups[1].size() != nCorners) || (!groups[2].empty() && groups[2].size() != nCorners))
        Fail("Vertex count mismatch!");

    // Colours are taken by the running corner number; a corner past the
    // colour table has none (all zero).
    auto colour = [&](uint64_t nCorner, int k) {
        return nCorner * 4 + k < m_Colors.size() ? m_Colors[nCorner * 4 + k] : 0.0f;
    };
    const float fAlpha = m_pMaterial ? m_pMaterial->fAlpha : 1.0f;
    // White is used when the material is nearly opaque and each corner's colour alpha is next to
    // zero, as in an object without a COLOR table. A written alpha of 2 (2 / 255 = 0.008) still
    // counts as zero, 3 (0.012) does not.
    bool bWhite = fAlpha > 0.98f;
    for (size_t k = 0; bWhite && k < nCorners; ++k)
        bWhite = colour(uint64_t{m_nCorner} + k, 3) <= 0.01f;

    pBuilder->BeginPolygon();
    for (size_t k = 0; k < nCorners; ++k)
    {
        if (m_aSwitches[kVertNorms])
        {
            const float* n = groups[1].empty() ? nullptr : &m_Normals[size_t{groups[1][k]} * 3];
            pBuilder->Normal(n ? n[0] : 0.0f, n ? n[1] : 0.0f, n ? n[2] : 0.0f);
        }
        const float* t = groups[2].empty() ? nullptr : &m_TexCoords[size_t{groups[2][k]} * 2];
        pBuilder->TexCoord(t ? t[0] : 0.0f, t ? t[1] : 0.0f, 0);
        if (bWhite)
            pBuilder->Color(1.0f, 1.0f, 1.0f, 1.0f);
        else
            pBuilder->Color(colour(m_nCorner, 0), colour(m_nCorner, 1), colour(m_nCorner, 2),
                            colour(m_nCorner, 3) * fAlpha);
        const float* v = &m_Vertices[size_t{groups[0][k]} * 3];
        pBuilder->Vertex(v[0], v[1], v[2]);
        // Carries on from polygon to polygon, so the second of two quads takes colour records 4 to
        // 7. The test for white reads ahead from this number without moving it.
        ++m_nCorner;
    }
    pBuilder->EndPolygon();
}

void RtgParser::BuildObject(IXMeshBuilder* pBuilder, XInteriorNode* pNode)
{
    Held<XSimpleShader> shader(NewContainer<XSimpleShader>());
    // Used for an object that names no material: alpha 1, an empty name and no texture.
    Material none;
    const Material& material = m_pMaterial ? *m_pMaterial : none;
    shader->m_strName = material.Name.c_str();
    const uint32_t nSets = pBuilder->Build();
    // With no geometry the node gets no shape, and the shader is released on return.
    if (nSets == 0)
        return;
    XOglTextureMap* pTexture = material.Texture.Get();
    if (pTexture)
        QorMFAppendRef(shader.Get(), &XSimpleShader::m_TextureStages, pTexture);
    // The exact comparison holds for opaque materials because 1.0f - 0.0f is exactly 1. Other
    // alphas get blending and no depth writes, so that a translucent surface does not hide what is
    // drawn behind it later.
    if (material.fAlpha != 1.0f)
    {
        // The name an image is known by: its own, or the one an unloaded
        // texture refers to it by.
        std::string image;
        if (pTexture)
        {
            if (XImage* pImage = QorDynamicCast<XImage>(pTexture->m_pTexture.Get()))
                image = static_cast<const char*>(pImage->m_strName);
            else if (XExternalReference* pRef = QorDynamicCast<XExternalReference>(pTexture->m_pTexture.Get()))
                image = static_cast<const char*>(pRef->m_strResourceName);
        }
        // The blend is picked by a case-sensitive name ending: a match adds the colour to the
        // picture (factors one and one), anything else mixes by source alpha.
        const bool bAdditive = EndsWith(image.c_str(), "Sgpneon128.tif") || EndsWith(material.Name.c_str(), "TubeFloor");
        QorMFAppendRef(shader.Get(), &XSimpleShader::m_Attributes, bAdditive ? m_BlendB.Get() : m_BlendA.Get());
        QorMFAppendRef(shader.Get(), &XSimpleShader::m_Attributes, m_DepthWrite.Get());
        if (pTexture)
        {
            // The texture map belongs to the material, so this change also reaches objects built
            // earlier with that material.
            pTexture->m_BlendColor = {1.0f, 1.0f, 1.0f, 1.0f};
            pTexture->m_eBlend = kOglBlendModulate;
        }
    }
    for (uint32_t i = 0; i < nSets; ++i)
    {
        Held<XShape> shape(NewContainer<XShape>());
        shape->m_pGeometry.Set(pBuilder->GetGeoSet(i, nullptr));
        shape->m_pShader.Set(shader.Get());
        pNode->AddChild(shape.Get());
    }
}

// Keeps the options and the search action between loads. The tables and the tree of one load live
// in a parser on Load's stack, so the next load starts with empty ones.
class XRtgLoader : public QorObject<IXRtgLoader, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XRtgLoader)
    QOR_BEGIN_INTERFACE_MAP(XRtgLoader)
        QOR_INTERFACE_ENTRY(IXRtgLoader)
        QOR_INTERFACE_ENTRY(IXGeometryLoader)
    QOR_END_INTERFACE_MAP()

public:
    ~XRtgLoader() override
    {
        if (m_pSearch)
            m_pSearch->Release();
    }

    HRESULT Load(IXStream* pStream, uint32_t, IXGraphSet** ppGraphSet) override
    {
        // The result is cleared before the other checks, so that each later failure leaves the
        // caller a null pointer.
        if (!ppGraphSet)
            return E_POINTER;
        *ppGraphSet = nullptr;
        if (!pStream)
            return E_INVALIDARG;
        // Made on first use and kept for later loads; the destructor releases it.
        if (!m_pSearch)
        {
            m_pSearch = XSearchAction::Create();
            if (!m_pSearch)
                return E_FAIL;
        }
        pStream->AddRef();
        // Takes over the reference added above. Declared outside the try block, it outlives the
        // parser, whose reader keeps only a plain pointer to the stream.
        Held<IXStream> stream(pStream);
        try
        {
            RtgParser parser(pStream, m_pSearch, m_bKeepPaths, m_bLoadTextures);
            *ppGraphSet = parser.Parse();
            return S_OK;
        }
        catch (const RTGException& e)
        {
            // By the time a handler runs, the parser has been destroyed and its holders have
            // released what was built.
            XSAux::QorGetWarningStream()->Printf("%s", e.szText);
        }
        catch (const std::bad_alloc&)
        {
            XSAux::QorGetWarningStream()->Printf("RTG File : out of memory\n");
        }
        return E_FAIL;
    }
    HRESULT SetKeepTexturePaths(bool bKeep) override
    {
        m_bKeepPaths = bKeep;
        return S_OK;
    }
    HRESULT SetLoadTextures(bool bLoad) override
    {
        m_bLoadTextures = bLoad;
        return S_OK;
    }

private:
    XSearchAction* m_pSearch = nullptr;
    bool m_bKeepPaths = false;
    bool m_bLoadTextures = false;
};
} // namespace

QOR_IMPLEMENT_CLASS(XRtgLoader, XRtgLoader, &CLSID_XRtgLoader, &g_XSAuxUnit)
