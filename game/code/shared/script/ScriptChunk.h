// A compiled script module: the code words, the global buffer (exports
// then imports), the initial statics, the inline texts, the event entry
// points, the names of the modules it depends on and the optional recode
// point. Read once from a ".lef" stream and shared by every machine that
// runs the script; machines write into it only through its globals.
//
// Code addresses are kept as word offsets into the code: a rebased operand
// holds the offset of its destination, and a linked operand holds an index
// into the module's link table (a global entry or a native function), so
// that the code stays 32-bit words on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/ScriptValue.h"
#include "xbase/XTypes.h"

class StreamReader;

namespace Script
{
typedef HRESULT (*NativeEntry)(class Stack& stack, class Store* pStore);

// An entry of the native function table: what a method value points at.
struct Native
{
    NativeEntry pfnEntry;
    const char* pszName;
};

class Chunk
{
public:
    // How a module publishes its exports, finds its imports and loads the
    // modules it depends on.
    class Arena
    {
    public:
        virtual ~Arena() = default;
        virtual HRESULT Insert(uint32_t nKey, Value* pValue) = 0;
        virtual Value* Lookup(uint32_t nKey) = 0;
        virtual HRESULT Remove(uint32_t nKey) = 0;
        virtual HRESULT LoadScript(const char* pszName) = 0;
        virtual HRESULT FreeScript(const char* pszName) = 0;
    };

    struct Event
    {
        uint32_t nKey;
        uint32_t nOffset; // code word offset of the handler
    };

    // A bound operand: a global entry or a native function.
    struct Link
    {
        Value* pValue;
        const Native* pNative;
    };

    // What a code word is, as the loader left it.
    enum WordTag : uint8_t
    {
        kWord_Plain = 0,
        kWord_Rebased = 1,
        kWord_Linked = 2,
    };

    static constexpr uint32_t kNoRecode = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxDependName = 256;

    explicit Chunk(Arena* pArena);
    ~Chunk();
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    static constexpr uint32_t kSectionCount = 11;
    // The first section that loads dependencies and resolves imports: the
    // ones before it only publish the module's exports.
    static constexpr uint32_t kFirstLinkingSection = 2;

    // Reads the eleven sections in order, stopping at the first failure
    // (reported and returned); what was read stays until destruction.
    HRESULT Load(StreamReader& reader) { return LoadSections(reader, 0, kSectionCount); }
    // Reads sections [nFirst, nEnd) only, so that a reload can publish the
    // exports of every module before any module resolves its imports.
    HRESULT LoadSections(StreamReader& reader, uint32_t nFirst, uint32_t nEnd);

    const uint32_t* CodeBegin() const { return m_Code.data(); }
    // The code end is followed by one zero word (never a valid opcode).
    const uint32_t* CodeEnd() const { return m_Code.data() + m_nCode; }
    uint32_t CodeSize() const { return m_nCode; }
    WordTag GetTag(uint32_t nWord) const { return static_cast<WordTag>(m_Tags[nWord]); }
    const Link& GetLink(uint32_t nIndex) const { return m_Links[nIndex]; }
    const uint8_t* Tags() const { return m_Tags.data(); }
    const Link* Links() const { return m_Links.data(); }
    uint32_t LinkCount() const { return static_cast<uint32_t>(m_Links.size()); }
    const std::vector<Value>& Statics() const { return m_Statics; }
    const std::vector<char>& Inline() const { return m_Inline; }
    const std::vector<Event>& Events() const { return m_Events; }
    const std::vector<std::string>& Depends() const { return m_Depends; }
    const std::vector<uint32_t>& ExportKeys() const { return m_ExportKeys; }
    std::vector<Value>& Globals() { return m_Globals; }
    uint32_t GetRecode() const { return m_nRecode; }
    // The machine's own form of the code, one case number a word; the
    // machine builds it on its first run (empty until then).
    std::vector<uint32_t>& MachineForm() { return m_MachineForm; }

    // Drops every import that refers into [pBegin, pEnd), the globals of a
    // module that is going: code that reads or writes such an import then
    // fails with the import's key instead of touching freed memory.
    void Unlink(const Value* pBegin, const Value* pEnd);
    // Whether the link at the index was dropped, with the key it imported.
    bool IsUnlinked(uint32_t nLink, uint32_t* pKey) const;

    uint32_t m_Refs = 0;

private:
    HRESULT LoadGlobal(StreamReader& reader);
    HRESULT LoadExport(StreamReader& reader);
    HRESULT LoadDepend(StreamReader& reader);
    HRESULT LoadImport(StreamReader& reader);
    HRESULT LoadSource(StreamReader& reader);
    HRESULT LoadRebase(StreamReader& reader);
    HRESULT LoadLinker(StreamReader& reader);
    HRESULT LoadStatic(StreamReader& reader);
    HRESULT LoadInline(StreamReader& reader);
    HRESULT LoadAsynch(StreamReader& reader);
    HRESULT LoadRecode(StreamReader& reader);

    Arena* m_pArena;
    std::vector<std::string> m_Depends;
    std::vector<uint32_t> m_Code;
    uint32_t m_nCode = 0;
    std::vector<uint8_t> m_Tags;
    std::vector<Link> m_Links;
    std::vector<uint32_t> m_ExportKeys;
    // Sized once by the Global section and never resized: the store and
    // other modules hold addresses of its entries.
    std::vector<Value> m_Globals;
    uint32_t m_nExports = 0;
    std::vector<uint32_t> m_ImportKeys;
    // Links whose import was dropped, with the import's key.
    std::vector<std::pair<uint32_t, uint32_t>> m_Unlinked;
    std::vector<Value> m_Statics;
    std::vector<char> m_Inline;
    std::vector<Event> m_Events;
    uint32_t m_nRecode = kNoRecode;
    std::vector<uint32_t> m_MachineForm;
};
} // namespace Script
