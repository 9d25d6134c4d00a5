/*
 * Turns a compiled module stream into linked code in one forward pass, where later steps check
 * their numbers against what earlier ones stored. The global buffer is sized first, then split
 * into exports, published by address through the arena, and imports, bound to what the arena finds
 * once the dependencies are loaded. The code words follow, and the rebase and link tables then tag
 * and patch them in place. A failed step leaves its partial result behind, and the destructor
 * gives back to the arena what was recorded as taken or published. Unlink later cuts imports whose
 * target module is going.
 */
#include "script/ScriptChunk.h"

#include <cstring>
#include <iterator>

#include "script/ScriptReport.h"
#include "xbase/StreamReader.h"
#include "xbase/XBoundedReader.h"
#include "xbase/XDebug.h"

namespace
{
// What a stream that cannot tell its size may still claim.
constexpr uint64_t kMaxUnboundedBytes = 64u << 20;

// A count read from the module must describe entries that can still be in
// the stream (each at least nMinBytes long) before anything is sized by it.
bool CountFits(StreamReader& reader, uint32_t nCount, uint32_t nMinBytes)
{
    // The bound is tested on a 64-bit product, as a 32-bit one could wrap: 0x40000000 entries of 4
    // bytes would come out as 0 and pass. When the bounds cannot be set up, the fixed limit
    // applies, which lets through at most 16777216 entries of 4 bytes.
    XBoundedStreamReader bounds;
    if (XFAILED(bounds.Begin(reader.GetStream())))
        return static_cast<uint64_t>(nCount) * nMinBytes <= kMaxUnboundedBytes;
    return bounds.CanHold(nCount, nMinBytes);
}

HRESULT TooMany(const char* pszReader)
{
    Script::Report(Script::kReport_Failure, "Script::Chunk::%s : *** FAILURE ***\n\t...section count exceeds the bytes left in the stream\n", pszReader);
    return E_FAIL;
}
} // namespace

namespace Script
{
// The arena is borrowed, not owned. It must outlive the chunk, because the destructor still calls
// it, and it must not be null for a module that has exports, dependencies or imports, since those
// loaders use it unchecked.
Chunk::Chunk(Arena* pArena) : m_pArena(pArena) {}

// Undoes exactly what loading achieved, even after a load that stopped halfway: both lists hold
// only names and keys whose arena call succeeded. A failure here is reported and the loop goes on,
// so one bad entry does not keep the rest registered. The exports are withdrawn while m_Globals
// still exists, as members are destroyed only after this body.
Chunk::~Chunk()
{
    QOR_CHECK(m_Refs == 0, "m_Refs == 0");
    if (m_pArena)
    {
        for (const std::string& name : m_Depends)
            if (XFAILED(m_pArena->FreeScript(name.c_str())))
                Report(kReport_Continue, "\t...from Script::Chunk::~Chunk\n");
        for (uint32_t nKey : m_ExportKeys)
            if (XFAILED(m_pArena->Remove(nKey)))
                Report(kReport_Continue, "\t...from Script::Chunk::~Chunk\n");
    }
}

// The table order is the order of the sections in the stream. A section outside the range is
// passed over without reading a byte, so the reader must already stand at section nFirst. Calling
// with 0 to 2 and later with 2 to 11 on the same reader equals one full Load.
HRESULT Chunk::LoadSections(StreamReader& reader, uint32_t nFirst, uint32_t nEnd)
{
    HRESULT (Chunk::*const apfnSections[])(StreamReader&) = {
        &Chunk::LoadGlobal, &Chunk::LoadExport, &Chunk::LoadDepend, &Chunk::LoadImport,
        &Chunk::LoadSource, &Chunk::LoadRebase, &Chunk::LoadLinker, &Chunk::LoadStatic,
        &Chunk::LoadInline, &Chunk::LoadAsynch, &Chunk::LoadRecode,
    };
    static_assert(std::size(apfnSections) == kSectionCount);
    uint32_t i = 0;
    for (auto pfn : apfnSections)
    {
        HRESULT hr = i >= nFirst && i < nEnd ? (this->*pfn)(reader) : S_OK;
        if (XFAILED(hr))
            return hr;
        ++i;
    }
    return S_OK;
}

HRESULT Chunk::LoadGlobal(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadGlobal : *** FAILURE ***\n\t...couldn't load global data buffer size\n");
        return hr;
    }
    // Every global is an export or an import, each with a 4-byte key still
    // to come.
    if (!CountFits(reader, n, 4))
        return TooMany("LoadGlobal");
    m_Globals.resize(n);
    return S_OK;
}

HRESULT Chunk::LoadExport(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadExport : *** FAILURE ***\n\t...couldn't load export table size\n");
        return hr;
    }
    // This check also bounds the reserve and the indexing below: the global count has already been
    // measured against the stream, so no further size check is needed here.
    if (n > m_Globals.size())
    {
        Report(kReport_Failure, "Script::Chunk::LoadExport : *** FAILURE ***\n\t...size of export table exceeds size of global buffer\n");
        return E_FAIL;
    }
    m_ExportKeys.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t nKey = 0;
        if (XFAILED(hr = reader.LoadEndian32(&nKey)))
        {
            Report(kReport_Failure, "Script::Chunk::LoadExport : *** FAILURE ***\n\t...couldn't load  export ident\n");
            return hr;
        }
        if (XFAILED(hr = m_Globals[i].Read(reader)))
            return hr;
        // The value is read before its address is published, so a module that looks the key up
        // finds it already filled.
        if (XFAILED(hr = m_pArena->Insert(nKey, &m_Globals[i])))
            return hr;
        // Only what went in is withdrawn again.
        m_ExportKeys.push_back(nKey);
        m_nExports = i + 1;
    }
    m_nExports = n;
    return S_OK;
}

// Must run before LoadImport, so that the modules named here have had their chance to publish the
// values the imports look up. The smallest entry is 4 bytes, a length word with an empty name.
HRESULT Chunk::LoadDepend(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadDepend : *** FAILURE ***\n\t...couldn't load dependent script buffer size\n");
        return hr;
    }
    if (!CountFits(reader, n, 4))
        return TooMany("LoadDepend");
    m_Depends.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t nSize = 0;
        if (XFAILED(hr = reader.LoadEndian32(&nSize)))
        {
            Report(kReport_Failure, "Script::Chunk::LoadDepend : *** FAILURE ***\n\t...couldn't load dependent script name size\n");
            return hr;
        }
        // Tested before the bytes are read, as szName is a fixed buffer. A length of 256 is still
        // accepted and leaves the last of the 257 bytes zero.
        if (nSize > kMaxDependName)
        {
            Report(kReport_Failure, "Script::Chunk::LoadDepend : *** FAILURE ***\n\t...dependent script name size too large\n");
            return E_FAIL;
        }
        char szName[kMaxDependName + 1] = {};
        if (XFAILED(hr = reader.ReadBytes(szName, nSize)))
        {
            Report(kReport_Failure, "Script::Chunk::LoadDepend : *** FAILURE ***\n\t...couldn't load dependent script name\n");
            return hr;
        }
        // The name ends at its zero byte, or at the end of the run.
        std::string name(szName, strnlen(szName, nSize));
        // The name is recorded only after its load succeeded. A name listed twice is loaded twice
        // and recorded twice, so the destructor frees it twice and the calls stay balanced.
        if (XFAILED(hr = m_pArena->LoadScript(name.c_str())))
            return hr;
        m_Depends.push_back(name);
    }
    return S_OK;
}

HRESULT Chunk::LoadImport(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadImport : *** FAILURE ***\n\t...couldn't load import table size\n");
        return hr;
    }
    // Exports and imports must fill the global buffer exactly: with 10 globals and 3 exports only
    // 7 imports pass, neither 6 nor 8. The sum is 64-bit, because 1 export and 0xFFFFFFFF imports
    // would otherwise wrap to 0.
    if (static_cast<uint64_t>(m_nExports) + n != m_Globals.size())
    {
        Report(kReport_Failure, "Script::Chunk::LoadImport : *** FAILURE ***\n\t...size of import table exceeds size of global buffer\n");
        return E_FAIL;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t nKey = 0;
        if (XFAILED(hr = reader.LoadEndian32(&nKey)))
        {
            Report(kReport_Failure, "Script::Chunk::LoadImport : *** FAILURE ***\n\t...couldn't load import hash\n");
            return hr;
        }
        Value* pFound = m_pArena->Lookup(nKey);
        if (!pFound)
        {
            Report(kReport_Failure, "Script::Chunk::LoadImport : *** FAILURE ***\n\t...the value 0x%.8X is undefined\n", nKey);
            return E_FAIL;
        }
        // A found value that is itself a reference is followed one step, so the import refers to
        // the target rather than to the entry in between. Unlink compares that target's address
        // with the range of the departing module.
        if (pFound->GetType() == Value::kType_Xref)
            pFound->GetXref(&pFound);
        // Imports lie behind the exports: with 3 exports, import 0 is global 3. The keys are kept
        // in the same order, so that Unlink can pair key i with global m_nExports + i.
        m_Globals[m_nExports + i].SetXref(*pFound);
        m_ImportKeys.push_back(nKey);
    }
    return S_OK;
}

// Walks the recorded keys rather than the rest of the buffer, so after a partial load only imports
// that were really bound are visited. The range is half open: a target equal to pEnd belongs to
// something else and is kept. An import used by several links gives one record for each, so links
// 2 and 5 on one import yield two entries with the same key.
void Chunk::Unlink(const Value* pBegin, const Value* pEnd)
{
    for (size_t i = 0; i < m_ImportKeys.size(); ++i)
    {
        Value& import = m_Globals[m_nExports + i];
        Value* pTarget = nullptr;
        if (import.GetType() != Value::kType_Xref || XFAILED(import.GetXref(&pTarget)) || pTarget < pBegin || pTarget >= pEnd)
            continue;
        import.Clear();
        for (size_t k = 0; k < m_Links.size(); ++k)
            if (m_Links[k].pValue == &import)
            {
                // A null pValue alone does not mean a dropped import, since links to native
                // functions have one too. The record in m_Unlinked is what tells them apart.
                m_Links[k].pValue = nullptr;
                m_Unlinked.emplace_back(static_cast<uint32_t>(k), m_ImportKeys[i]);
            }
    }
}

// The key is written only when the result is true; otherwise the caller's variable is left
// untouched.
bool Chunk::IsUnlinked(uint32_t nLink, uint32_t* pKey) const
{
    for (const auto& [nIndex, nKey] : m_Unlinked)
        if (nIndex == nLink)
        {
            *pKey = nKey;
            return true;
        }
    return false;
}

// m_nCode excludes the extra zero word, and so do the tags. Offsets tested against m_nCode can
// therefore never name that word, and GetTag must not be asked for it.
HRESULT Chunk::LoadSource(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadSource : *** FAILURE ***\n\t...couldn't load source buffer size\n");
        return hr;
    }
    if (!CountFits(reader, n, 4))
        return TooMany("LoadSource");
    // One zero word past the end: an opcode the machine never accepts, so
    // running off the end of the code is caught where the next opcode is
    // read.
    m_Code.assign(static_cast<size_t>(n) + 1, 0);
    m_nCode = n;
    m_Tags.assign(n, kWord_Plain);
    for (uint32_t i = 0; i < n; ++i)
        if (XFAILED(hr = reader.LoadEndian32(&m_Code[i])))
        {
            Report(kReport_Failure, "Script::Chunk::LoadSource : *** FAILURE ***\n\t...couldn't load source buffer instructions\n");
            return hr;
        }
    return S_OK;
}

HRESULT Chunk::LoadRebase(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadRebase : ** FAILURE ***\n\t...couldn't load rebase table size\n");
        return hr;
    }
    if (!CountFits(reader, n, 4))
        return TooMany("LoadRebase");
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t k = 0;
        if (XFAILED(hr = reader.LoadEndian32(&k)))
        {
            Report(kReport_Failure, "Script::Chunk::LoadRebase : *** FAILURE ***\n\t...couldn't load rebase offset\n");
            return hr;
        }
        // The range test comes first, as it guards the tag lookup. The tag test refuses an offset
        // listed twice, so a word is given at most one role.
        if (k >= m_nCode || m_Tags[k] != kWord_Plain)
        {
            Report(kReport_Failure, "Script::Chunk::LoadRebase : *** FAILURE ***\n\t...rebase offset exceeds source buffer size\n");
            return E_FAIL;
        }
        // The word stays a word offset; it must name a word of the code.
        if (m_Code[k] >= m_nCode)
        {
            Report(kReport_Failure, "Script::Chunk::LoadRebase : *** FAILURE ***\n\t...invalid rebased address in source buffer instruction\n");
            return E_FAIL;
        }
        m_Tags[k] = kWord_Rebased;
    }
    return S_OK;
}

// Replaces the global index in a code word with an index into m_Links. If word 12 holds global 5
// and is the first entry, link 0 is bound to global 5 and word 12 becomes 0. Needs the filled
// globals and the loaded code, so it runs after LoadImport and LoadSource.
HRESULT Chunk::LoadLinker(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadLinker : ** FAILURE ***\n\t...couldn't load linker table size\n");
        return hr;
    }
    if (!CountFits(reader, n, 4))
        return TooMany("LoadLinker");
    m_Links.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t k = 0;
        if (XFAILED(hr = reader.LoadEndian32(&k)))
        {
            Report(kReport_Failure, "Script::Chunk::LoadLinker : *** FAILURE ***\n\t...couldn't linker offset\n");
            return hr;
        }
        // The tag test matters doubly here: a word that was already linked holds a link index,
        // which a second pass would misread as a global index.
        if (k >= m_nCode || m_Tags[k] != kWord_Plain)
        {
            Report(kReport_Failure, "Script::Chunk::LoadLinker : *** FAILURE ***\n\t...linker offset exceeds source buffer size\n");
            return E_FAIL;
        }
        uint32_t g = m_Code[k];
        if (g >= m_Globals.size())
        {
            Report(kReport_Failure, "Script::Chunk::LoadLinker : *** FAILURE ***\n\t...linker offset exceeds global buffer size\n");
            return E_FAIL;
        }
        // The link points at this module's own entry, also for an import. Unlink relies on that
        // when it searches the links for the import's address.
        Link link = {&m_Globals[g], nullptr};
        // A native function is resolved once, at load time: the link then carries only the
        // function entry and no value.
        if (m_Globals[g].Is(Value::kType_Trap))
        {
            if (XFAILED(hr = m_Globals[g].GetMethod(&link.pNative)))
                return hr;
            link.pValue = nullptr;
        }
        m_Code[k] = static_cast<uint32_t>(m_Links.size());
        m_Links.push_back(link);
        m_Tags[k] = kWord_Linked;
    }
    return S_OK;
}

HRESULT Chunk::LoadStatic(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadStatic : *** FAILURE ***\n\t...couldn't load static buffer size\n");
        return hr;
    }
    if (!CountFits(reader, n, 4))
        return TooMany("LoadStatic");
    m_Statics.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        if (XFAILED(hr = m_Statics[i].Read(reader)))
            return hr;
    return S_OK;
}

HRESULT Chunk::LoadInline(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadInline : *** FAILURE ***\n\t...couldn't read inline buffer size\n");
        return hr;
    }
    if (!CountFits(reader, n, 1))
        return TooMany("LoadInline");
    m_Inline.resize(n);
    // An empty buffer skips both the read and the terminator test, where n - 1 would wrap to
    // 0xFFFFFFFF.
    if (n != 0 && XFAILED(hr = reader.ReadBytes(m_Inline.data(), n)))
    {
        Report(kReport_Failure, "Script::Chunk::LoadInline : *** FAILURE ***\n\t...couldn't read inline buffer data\n");
        return hr;
    }
    // Every text pushed from the buffer must end inside it.
    if (n != 0 && m_Inline[n - 1] != 0)
    {
        Report(kReport_Failure, "Script::Chunk::LoadInline : *** FAILURE ***\n\t...inline buffer does not end with a terminated text\n");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT Chunk::LoadAsynch(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadAsynch: *** FAILURE ***\n\t...couldn't read asynch buffer size\n");
        return hr;
    }
    if (!CountFits(reader, n, 8))
        return TooMany("LoadAsynch");
    m_Events.resize(n);
    for (Event& e : m_Events)
    {
        if (XFAILED(hr = reader.LoadEndian32(&e.nKey)) || XFAILED(hr = reader.LoadEndian32(&e.nOffset)))
        {
            Report(kReport_Failure, "Script::Chunk::LoadAsynch : *** FAILURE ***\n\t...couldn't read asynch buffer data\n");
            return hr;
        }
        // Handlers must start on a real code word, so this section has to follow LoadSource. A
        // module without code can have no events.
        if (e.nOffset >= m_nCode)
        {
            Report(kReport_Failure, "Script::Chunk::LoadAsynch : *** FAILURE ***\n\t...asynch offset exceeds source buffer size\n");
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT Chunk::LoadRecode(StreamReader& reader)
{
    uint32_t n = 0;
    HRESULT hr = reader.LoadEndian32(&n);
    if (XFAILED(hr))
    {
        Report(kReport_Failure, "Script::Chunk::LoadRecode : *** FAILURE ***\n\t...couldn't read recode offset\n");
        return hr;
    }
    // The marker for no recode point is let through before the range test, which it would fail.
    // The member is set only after the check, so a refused offset leaves it at kNoRecode.
    if (n != kNoRecode && n >= m_nCode)
    {
        Report(kReport_Failure, "Script::Chunk::LoadRecode : *** FAILURE ***\n\t...recode offset exceeds source buffer size\n");
        return E_FAIL;
    }
    m_nRecode = n;
    return S_OK;
}
} // namespace Script
