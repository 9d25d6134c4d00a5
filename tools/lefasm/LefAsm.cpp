/*
 * Turns a module listing into module bytes, and module bytes back into a listing. Assemble splits
 * each line into words, gathers the sections in separate lists and leaves a zero wherever an
 * address or index is not known yet; once the whole listing is read it fills those words in and
 * writes the sections to a memory stream. Disassemble reads the same sections in the same order,
 * so a change to the layout has to be made in both. In either direction one success flag stops
 * further reads or writes after a failure, and the caller's result is set only on success.
 */
#include "lefasm/LefAsm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "script/ScriptChunk.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"
#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
using namespace Script;

// An exported value under its key. Its position in the export list is also the index that global
// operands use for it.
struct Export
{
    uint32_t nKey;
    Value value;
};

// A code word pushed as 0, to be overwritten once the whole listing is read. The line is kept so
// that a label that is not found is reported where it was used.
struct Fixup
{
    uint32_t nWord;
    std::string label;
    uint32_t nLine;
};

// Splits a line into words; a quoted text is one word, quotes kept.
bool Split(const std::string& line, std::vector<std::string>* pWords)
{
    size_t i = 0;
    while (i < line.size())
    {
        char c = line[i];
        // A semicolon inside quotes does not end the line, because the quoted branch below jumps
        // straight to the closing quote.
        if (c == ';')
            break;
        if (c == ' ' || c == '\t' || c == '\r' || c == ',')
        {
            ++i;
            continue;
        }
        size_t start = i;
        // The second test catches a tagged text such as t:"a b", whose quote is its third
        // character, and keeps it whole with its tag. There is no escape: a text runs to the next
        // quote, so it cannot hold one itself.
        if (c == '"' || (i + 2 < line.size() && line[i + 1] == ':' && line[i + 2] == '"'))
        {
            i = line.find('"', start) + 1;
            size_t end = line.find('"', i);
            if (end == std::string::npos)
                return false;
            i = end + 1;
        }
        else
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';' && line[i] != ',')
                ++i;
        pWords->push_back(line.substr(start, i - start));
    }
    return true;
}

// Base 0 takes the radix from the prefix, so 0x10 is 16 and 010 is 8. The whole word has to be
// consumed: 12x is refused rather than read as 12.
bool ParseNumber(const std::string& s, int64_t* pValue)
{
    // Without this test an empty word would pass as 0, since the parse stops at once on the
    // terminating zero.
    if (s.empty())
        return false;
    char* pEnd = nullptr;
    long long n = std::strtoll(s.c_str(), &pEnd, 0);
    if (*pEnd != 0)
    {
        unsigned long long u = std::strtoull(s.c_str(), &pEnd, 0);
        if (*pEnd != 0)
            return false;
        n = static_cast<long long>(u);
    }
    *pValue = n;
    return true;
}

// The length test is for a lone quote, which is both the first and the last character and would
// otherwise pass as an empty text.
bool Unquote(const std::string& s, std::string* pText)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return false;
    *pText = s.substr(1, s.size() - 2);
    return true;
}

// The letter before the colon picks the type and so the setter; a setter that fails makes the
// whole value fail. An unknown letter is an error, not a guess from the look of the number.
bool ParseValue(const std::string& s, Value* pValue)
{
    if (s == "none")
    {
        pValue->Clear();
        return true;
    }
    if (s.size() < 2 || s[1] != ':')
        return false;
    std::string body = s.substr(2);
    int64_t n = 0;
    switch (s[0])
    {
    case 'u':
        // The cast keeps the low 32 bits, so u:-1 stores 4294967295.
        return ParseNumber(body, &n) && XSUCCEEDED(pValue->SetUint(static_cast<uint32_t>(n)));
    case 's':
        return ParseNumber(body, &n) && XSUCCEEDED(pValue->SetSint(static_cast<int32_t>(n)));
    case 'b':
        return ParseNumber(body, &n) && XSUCCEEDED(pValue->SetBool(n != 0));
    case 'f':
        return XSUCCEEDED(pValue->SetFloat(std::strtof(body.c_str(), nullptr)));
    case 't':
    {
        std::string text;
        return Unquote(body, &text) && XSUCCEEDED(pValue->SetText(text.c_str()));
    }
    default:
        return false;
    }
}

// A 0x name is the key itself and any other name is hashed. Disassemble knows only keys and prints
// them as 0x and eight digits, so its output comes back through here unchanged.
uint32_t KeyOf(const std::string& name)
{
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X'))
        return static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 16));
    return Token::CalcHash(name.c_str());
}

// Copies the whole stream out. The seek is needed because writing has left the position at the
// end.
std::string Bytes(IXStream* pStream)
{
    XStreamStats stats = {};
    pStream->Stat(&stats);
    std::string s(stats.nSize, '\0');
    pStream->Seek(0, kSeekSet, nullptr);
    if (stats.nSize)
        pStream->Read(s.data(), stats.nSize, nullptr);
    return s;
}

std::string Fail(uint32_t nLine, const std::string& what) { return "line " + std::to_string(nLine) + ": " + what; }
} // namespace

namespace LefAsm
{
// Errors leave through a comma expression: the message is assigned first, then false is returned.
// Labels may be used above the line that defines them, since operands are resolved after the last
// line.
bool Assemble(const std::string& source, std::vector<uint8_t>* pBytes, std::string* pError)
{
    bool bBig = false;
    // -1 means that no count was given; the directive itself accepts 0 and up.
    int64_t nGlobalOverride = -1;
    std::vector<Export> exports;
    std::vector<std::string> exportNames, importNames;
    std::vector<uint32_t> imports;
    std::vector<std::string> depends;
    std::vector<Value> statics;
    std::string pool;
    // Text labels hold byte offsets into the pool and code labels hold word indices into the code.
    // They are separate maps, so one name may serve in both.
    std::map<std::string, uint32_t> textLabels, codeLabels;
    // Both relocation tables hold indices of operand words in the code: rebase those with a code
    // address, linker those with a global index.
    std::vector<uint32_t> code, rebase, linker;
    std::vector<Fixup> codeFixups, textFixups;
    std::vector<std::pair<uint32_t, std::string>> events;
    std::string recodeLabel;
    struct GlobalRef
    {
        uint32_t nWord;
        std::string name;
        uint32_t nLine;
    };
    std::vector<GlobalRef> globalRefs;

    // Returns the byte offset where the text starts. With an empty pool "ab" gets 0 and takes 3
    // bytes with its zero, so the next text gets 3. Equal texts are stored again, not shared.
    auto addText = [&](const std::string& text) {
        uint32_t n = static_cast<uint32_t>(pool.size());
        pool += text;
        pool.push_back('\0');
        return n;
    };

    uint32_t nLine = 0;
    size_t pos = 0;
    // The test includes the end position so that a last line without a newline is still read;
    // after it the position is one past the size and the loop ends.
    while (pos <= source.size())
    {
        size_t end = source.find('\n', pos);
        if (end == std::string::npos)
            end = source.size();
        std::string line = source.substr(pos, end - pos);
        pos = end + 1;
        ++nLine;
        std::vector<std::string> w;
        if (!Split(line, &w))
            return *pError = Fail(nLine, "unterminated text"), false;
        // Takes labels off the front until a statement or nothing is left, so several labels can
        // name the same word. A label alone on its line names the next word pushed, and one after
        // the last word names the end of the code.
        while (!w.empty() && w[0].size() > 1 && w[0].back() == ':' && w[0][0] != '"')
        {
            std::string label = w[0].substr(0, w[0].size() - 1);
            if (codeLabels.count(label))
                return *pError = Fail(nLine, "label defined twice: " + label), false;
            codeLabels[label] = static_cast<uint32_t>(code.size());
            w.erase(w.begin());
        }
        if (w.empty())
            continue;
        const std::string& op = w[0];
        // Counts operands without the directive itself. A directive with the wrong number matches
        // no branch and falls through to the instruction lookup.
        auto need = [&](size_t n) { return w.size() == n + 1; };
        if (op == ".big")
            bBig = true;
        else if (op == ".export" && need(2))
        {
            Export e;
            e.nKey = KeyOf(w[1]);
            if (!ParseValue(w[2], &e.value))
                return *pError = Fail(nLine, "bad value " + w[2]), false;
            // The names are kept beside the values in the same order, because operands are matched
            // by name further down and the position found is the index written.
            exports.push_back(e);
            exportNames.push_back(w[1]);
        }
        else if (op == ".import" && need(1))
        {
            imports.push_back(KeyOf(w[1]));
            importNames.push_back(w[1]);
        }
        else if (op == ".depend" && need(1))
        {
            std::string name;
            if (!Unquote(w[1], &name))
                return *pError = Fail(nLine, "a module name is quoted"), false;
            // The loader takes a name of at most this many bytes with its
            // zero: a longer one would make a module nothing can load.
            if (name.size() + 1 > Script::Chunk::kMaxDependName)
                return *pError = Fail(nLine, "a module name is longer than " +
                                                 std::to_string(Script::Chunk::kMaxDependName - 1) + " bytes"),
                       false;
            depends.push_back(name);
        }
        else if (op == ".static" && need(1))
        {
            statics.emplace_back();
            if (!ParseValue(w[1], &statics.back()))
                return *pError = Fail(nLine, "bad value " + w[1]), false;
        }
        else if (op == ".text" && need(2))
        {
            std::string text;
            if (!Unquote(w[2], &text))
                return *pError = Fail(nLine, "a text is quoted"), false;
            textLabels[w[1]] = addText(text);
        }
        else if (op == ".event" && need(2))
            events.emplace_back(KeyOf(w[1]), w[2]);
        else if (op == ".recode" && need(1))
            recodeLabel = w[1];
        else if (op == ".global" && need(1))
        {
            // The range is that of the 32-bit count in the module; refusing negatives also keeps
            // -1 free as the mark for no count.
            if (!ParseNumber(w[1], &nGlobalOverride) || nGlobalOverride < 0 || nGlobalOverride > 0xFFFFFFFF)
                return *pError = Fail(nLine, "bad count"), false;
        }
        else if (op == ".word" && need(1))
        {
            int64_t n = 0;
            if (!ParseNumber(w[1], &n))
                return *pError = Fail(nLine, "bad word"), false;
            code.push_back(static_cast<uint32_t>(n));
        }
        else
        {
            const OpcodeInfo* pInfo = FindOpcode(op.c_str());
            if (!pInfo)
                return *pError = Fail(nLine, "unknown instruction " + op), false;
            // An instruction is one word, or two with its operand; no opcode takes more than one.
            bool bOperand = pInfo->eOperand != kOperand_None;
            if (w.size() != (bOperand ? 2u : 1u))
                return *pError = Fail(nLine, op + (bOperand ? " takes one operand" : " takes no operand")), false;
            code.push_back(pInfo->nOpcode);
            if (!bOperand)
                continue;
            const std::string& arg = w[1];
            // The index the operand is about to get. It is taken after the opcode is pushed and
            // before the operand, so a fixup patches the operand and not the opcode.
            uint32_t nWord = static_cast<uint32_t>(code.size());
            int64_t n = 0;
            // A number sign gives the word as it stands for every kind of operand, with no fixup
            // and no relocation entry. Disassemble writes all operands in this form.
            if (arg[0] == '#')
            {
                if (!ParseNumber(arg.substr(1), &n))
                    return *pError = Fail(nLine, "bad number " + arg), false;
                code.push_back(static_cast<uint32_t>(n));
                continue;
            }
            switch (pInfo->eOperand)
            {
            case kOperand_Code:
                // The word is entered in the rebase table now, though its value is filled in only
                // after the last line.
                codeFixups.push_back({nWord, arg, nLine});
                code.push_back(0);
                rebase.push_back(nWord);
                break;
            case kOperand_Native:
            case kOperand_Global:
                // Even an export declared above cannot be settled for good here in the case of
                // imports: their indices start after the last export, and more exports may follow.
                globalRefs.push_back({nWord, arg, nLine});
                code.push_back(0);
                linker.push_back(nWord);
                break;
            case kOperand_Float:
            {
                // The operand holds the bits of the float, not a rounded integer: 1.0 becomes
                // 0x3F800000.
                float f = std::strtof(arg.c_str(), nullptr);
                uint32_t u;
                std::memcpy(&u, &f, 4);
                code.push_back(u);
                break;
            }
            case kOperand_Text:
            {
                // A quoted text goes into the pool at once and its offset is final, so only a
                // named text needs a fixup. Neither kind gets a relocation entry.
                std::string text;
                if (Unquote(arg, &text))
                    code.push_back(addText(text));
                else
                {
                    textFixups.push_back({nWord, arg, nLine});
                    code.push_back(0);
                }
                break;
            }
            default:
                if (!ParseNumber(arg, &n))
                    return *pError = Fail(nLine, "bad number " + arg), false;
                code.push_back(static_cast<uint32_t>(n));
                break;
            }
        }
    }

    for (const Fixup& f : codeFixups)
    {
        auto it = codeLabels.find(f.label);
        if (it == codeLabels.end())
            return *pError = Fail(f.nLine, "unknown label " + f.label), false;
        code[f.nWord] = it->second;
    }
    for (const Fixup& f : textFixups)
    {
        auto it = textLabels.find(f.label);
        if (it == textLabels.end())
            return *pError = Fail(f.nLine, "unknown text " + f.label), false;
        code[f.nWord] = it->second;
    }
    // Exports are searched first and win over an import of the same name. Imports are numbered
    // after them: with 2 exports the first import is index 2. Names are compared as written, so
    // one declared by its 0x key has to be used in that spelling.
    for (const GlobalRef& g : globalRefs)
    {
        uint32_t nIndex = 0;
        bool bFound = false;
        for (size_t i = 0; !bFound && i < exportNames.size(); ++i)
            if (exportNames[i] == g.name)
                nIndex = static_cast<uint32_t>(i), bFound = true;
        for (size_t i = 0; !bFound && i < importNames.size(); ++i)
            if (importNames[i] == g.name)
                nIndex = static_cast<uint32_t>(exports.size() + i), bFound = true;
        if (!bFound)
            return *pError = Fail(g.nLine, "not an export or import: " + g.name), false;
        code[g.nWord] = nIndex;
    }
    // All bits set stands for no recode point; Disassemble prints no directive for it.
    uint32_t nRecode = 0xFFFFFFFFu;
    if (!recodeLabel.empty())
    {
        auto it = codeLabels.find(recodeLabel);
        if (it == codeLabels.end())
            return *pError = "unknown recode label " + recodeLabel, false;
        nRecode = it->second;
    }

    XMemoryStream* pStream = XMemoryStream::CreateInstance();
    pStream->AddRef();
    bool bOk = true;
    {
        StreamWriter out;
        out.Attach(bBig, pStream);
        // Once a write fails the flag stays false and later calls write nothing, so one test at
        // the end covers them all.
        auto u32 = [&](uint32_t n) { bOk = bOk && XSUCCEEDED(out.SaveEndian32(&n)); };
        // Each section starts with its count, and nothing else marks where it begins, so the order
        // of these writes is the format.
        u32(nGlobalOverride >= 0 ? static_cast<uint32_t>(nGlobalOverride) : static_cast<uint32_t>(exports.size() + imports.size()));
        u32(static_cast<uint32_t>(exports.size()));
        for (Export& e : exports)
        {
            u32(e.nKey);
            bOk = bOk && XSUCCEEDED(e.value.Write(out));
        }
        u32(static_cast<uint32_t>(depends.size()));
        for (const std::string& d : depends)
        {
            // The stored length includes the terminating zero: "abc" is written as 4 and then 4
            // bytes.
            u32(static_cast<uint32_t>(d.size() + 1));
            bOk = bOk && XSUCCEEDED(out.WriteBytes(d.c_str(), static_cast<uint32_t>(d.size() + 1)));
        }
        u32(static_cast<uint32_t>(imports.size()));
        for (uint32_t k : imports)
            u32(k);
        u32(static_cast<uint32_t>(code.size()));
        for (uint32_t c : code)
            u32(c);
        u32(static_cast<uint32_t>(rebase.size()));
        for (uint32_t r : rebase)
            u32(r);
        u32(static_cast<uint32_t>(linker.size()));
        for (uint32_t l : linker)
            u32(l);
        u32(static_cast<uint32_t>(statics.size()));
        for (Value& v : statics)
            bOk = bOk && XSUCCEEDED(v.Write(out));
        u32(static_cast<uint32_t>(pool.size()));
        if (!pool.empty())
            bOk = bOk && XSUCCEEDED(out.WriteBytes(pool.data(), static_cast<uint32_t>(pool.size())));
        u32(static_cast<uint32_t>(events.size()));
        // Event labels are resolved only here, while the stream is already held, so the error path
        // has to release it before returning.
        for (auto& e : events)
        {
            auto it = codeLabels.find(e.second);
            if (it == codeLabels.end())
            {
                pStream->Release();
                return *pError = "unknown event label " + e.second, false;
            }
            u32(e.first);
            u32(it->second);
        }
        u32(nRecode);
    }
    // The stream has to be read before it is released, and its size is needed for the limit on the
    // global count below. An empty listing gives 11 words, 44 bytes, so a count of 10 passes and
    // 11 is refused.
    std::string bytes = Bytes(pStream);
    pStream->Release();
    if (!bOk)
        return *pError = "could not write the module", false;
    // The loader takes a global count only where the module's bytes after it
    // could hold a 4-byte key for each: a larger ".global" would make a module
    // nothing can load.
    if (nGlobalOverride >= 0 && static_cast<uint64_t>(nGlobalOverride) * 4 + 4 > bytes.size())
        return *pError = "a global count of " + std::to_string(nGlobalOverride) + " is more than the module's " +
                         std::to_string((bytes.size() - 4) / 4) + " words after it can hold",
               false;
    pBytes->assign(bytes.begin(), bytes.end());
    return true;
}

// After the first failed read the flag makes every later read give 0 and every loop stop, so the
// function runs on to its single exit, where the stream is released and the partial text dropped.
bool Disassemble(const std::vector<uint8_t>& bytes, std::string* pText, std::string* pError)
{
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    StreamReader in;
    bool bOk = XSUCCEEDED(in.Attach(pStream));
    std::string out;
    char sz[256];
    auto u32 = [&]() {
        uint32_t n = 0;
        bOk = bOk && XSUCCEEDED(in.LoadEndian32(&n));
        return bOk ? n : 0;
    };
    // Counts are checked against the bytes that remain before use.
    auto count = [&](uint32_t nMin) {
        // The least size of an entry times the count is compared with the size of the whole
        // module, in 64 bits so that it cannot wrap. With entries of 8 bytes a module of 100 bytes
        // may claim 12 but not 13.
        uint32_t n = u32();
        if (bOk && static_cast<uint64_t>(n) * nMin > bytes.size())
            bOk = false;
        return bOk ? n : 0;
    };
    auto value = [&]() {
        Value v;
        bOk = bOk && XSUCCEEDED(v.Read(in));
        if (!bOk)
            return std::string();
        uint32_t u = 0;
        int32_t s = 0;
        float f = 0;
        bool b = false;
        const char* t = nullptr;
        switch (v.GetType())
        {
        case Value::kType_None: return std::string("none");
        case Value::kType_Bool: v.GetBool(&b); return std::string(b ? "b:1" : "b:0");
        case Value::kType_Uint: v.GetUint(&u); return "u:" + std::to_string(u);
        case Value::kType_Sint: v.GetSint(&s); return "s:" + std::to_string(s);
        // Nine significant digits are enough to bring a float back exactly: 0.1 prints as
        // 0.100000001.
        case Value::kType_Float: v.GetFloat(&f); std::snprintf(sz, sizeof(sz), "f:%.9g", static_cast<double>(f)); return std::string(sz);
        case Value::kType_Text: v.GetText(&t); return "t:\"" + std::string(t) + "\"";
        default: return std::string("guid");
        }
    };
    if (in.IsSwapped())
        out += ".big\n";
    uint32_t nGlobals = count(4);
    uint32_t nExports = count(8);
    out += ".global " + std::to_string(nGlobals) + "\n";
    for (uint32_t i = 0; bOk && i < nExports; ++i)
    {
        // The key is read in a statement of its own because it precedes the value in the module,
        // and the order of two reads within one expression would not be certain.
        std::snprintf(sz, sizeof(sz), "0x%.8X", u32());
        std::string key = sz;
        out += ".export " + key + " " + value() + "\n";
    }
    uint32_t nDepends = count(4);
    for (uint32_t i = 0; bOk && i < nDepends; ++i)
    {
        // A length over 256 clears the flag before the read, so the buffer is not overrun; its
        // 257th byte keeps a zero after the longest name. strnlen then drops the zero that the
        // length counts.
        uint32_t n = u32();
        if (n > 256)
            bOk = false;
        char name[257] = {};
        bOk = bOk && XSUCCEEDED(in.ReadBytes(name, n));
        out += ".depend \"" + std::string(name, strnlen(name, n)) + "\"\n";
    }
    uint32_t nImports = count(4);
    for (uint32_t i = 0; bOk && i < nImports; ++i)
    {
        std::snprintf(sz, sizeof(sz), ".import 0x%.8X\n", u32());
        out += sz;
    }
    // The code is kept until the end, since the listing gives instructions last but the module
    // stores them before the statics and texts.
    uint32_t nCode = count(4);
    std::vector<uint32_t> code;
    for (uint32_t i = 0; bOk && i < nCode; ++i)
        code.push_back(u32());
    // The rebase and linker tables are read only to get past them to the statics; their entries
    // are not listed.
    for (int nTable = 0; nTable < 2; ++nTable)
    {
        uint32_t n = count(4);
        for (uint32_t i = 0; bOk && i < n; ++i)
            u32();
    }
    uint32_t nStatics = count(4);
    for (uint32_t i = 0; bOk && i < nStatics; ++i)
        out += ".static " + value() + "\n";
    uint32_t nInline = count(1);
    // The size is already bounded by the module's own, so a damaged count cannot ask for a huge
    // buffer.
    std::vector<char> pool(nInline);
    bOk = bOk && (nInline == 0 || XSUCCEEDED(in.ReadBytes(pool.data(), nInline)));
    // Each text is labelled with its offset, the number that a text operand holds: a pool of "ab"
    // and "c" gives t0 and t3. The extra 1 steps over the zero and keeps the loop moving on empty
    // texts; a last text without a zero ends with the pool.
    for (uint32_t i = 0; bOk && i < nInline;)
    {
        size_t n = strnlen(pool.data() + i, nInline - i);
        out += ".text t" + std::to_string(i) + " \"" + std::string(pool.data() + i, n) + "\"\n";
        i += static_cast<uint32_t>(n) + 1;
    }
    uint32_t nEvents = count(8);
    for (uint32_t i = 0; bOk && i < nEvents; ++i)
    {
        // Two declarations read in order; as arguments of one call, the key and the address could
        // be read in either order.
        uint32_t k = u32(), o = u32();
        std::snprintf(sz, sizeof(sz), ".event 0x%.8X @%u\n", k, o);
        out += sz;
    }
    uint32_t nRecode = u32();
    if (bOk && nRecode != 0xFFFFFFFFu)
        out += ".recode @" + std::to_string(nRecode) + "\n";
    // Every line starts with its word index as a label, which is what the event and recode lines
    // above refer to.
    for (size_t i = 0; bOk && i < code.size(); ++i)
    {
        const OpcodeInfo* pInfo = FindOpcode(code[i]);
        std::snprintf(sz, sizeof(sz), "@%zu:\t", i);
        out += sz;
        // A word that is no known opcode is kept as a raw word, and decoding goes on with the next
        // one.
        if (!pInfo)
        {
            out += ".word " + std::to_string(code[i]) + "\n";
            continue;
        }
        out += pInfo->pszName;
        // The operand is the next word and is stepped over, so after a two-word instruction at @0
        // the next line is @2. An opcode that is the very last word is printed without its
        // operand.
        if (pInfo->eOperand != kOperand_None && i + 1 < code.size())
        {
            ++i;
            std::snprintf(sz, sizeof(sz), " #%u", code[i]);
            out += sz;
        }
        out += "\n";
    }
    pStream->Release();
    if (!bOk)
        return *pError = "not a script module, or a damaged one", false;
    *pText = out;
    return true;
}
} // namespace LefAsm
