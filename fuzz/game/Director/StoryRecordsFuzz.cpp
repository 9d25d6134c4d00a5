// Feeds arbitrary bytes to the story records: one stream holding a lexicon,
// an archive and a grammar record, read in that order as a snapshot and the
// match would. A refused lexicon or archive must leave it as it was; a
// record that reads is written, read into fresh objects and written again
// to the same bytes; a loaded archive must release down to no leaf.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryLexicon.h"
#include "support/CaptureStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
// Runs one save into a capture stream and returns the bytes, so that two states can be compared as
// strings. A failed attach or save aborts here, so a caller never compares a partial record.
template <class F>
std::string Written(F&& save)
{
    CaptureStream out;
    StreamWriter writer;
    if (writer.Attach(false, &out) != S_OK || save(writer) != S_OK)
        std::abort();
    writer.Close();
    return out.Text();
}

// The inverse of Written, for bytes that Written made. A load that fails is therefore an abort,
// whereas the fuzz input may be refused.
template <class F>
void ReadBack(const std::string& bytes, F&& load)
{
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // This reference keeps the stream alive until the reader has closed; the Release below gives
    // it back.
    pStream->AddRef();
    StreamReader reader;
    if (reader.Attach(pStream) != S_OK || load(reader) != S_OK)
        std::abort();
    reader.Close();
    pStream->Release();
}

constexpr char kBase[] = "Match DeathMatch Round Turn A? ... Shock-Damage";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // At most 16,777,215 bytes, so the cast of nSize to 32 bits below loses nothing.
    if (nSize > 0xFFFFFF)
        return 0;
    // Declared ahead of both lexicons that use it, so it is destroyed after them.
    StoryMemPool pool;
    StoryLexicon lex(pool);
    lex.LoadWordsText(kBase, sizeof(kBase) - 1);
    StoryArchive archive;
    archive.SetLexicon(&lex);
    StoryGrammar grammar;
    grammar.SetLexicon(&lex);
    StoryFunc::Register(grammar);
    // Both states are captured before the load, as the reference for a refused record.
    const std::string base = Written([&](StreamWriter& w) { return lex.Save(w); });
    const std::string empty = Written([&](StreamWriter& w) { return archive.Save(w); });

    XMemoryStream* pStream = XMemoryStream::CreateFromData(pData, static_cast<uint32_t>(nSize));
    pStream->AddRef();
    StreamReader reader;
    bool bLexicon = false, bArchive = false, bGrammar = false;
    if (reader.Attach(pStream) == S_OK)
    {
        // Each record is read only if the one before it loaded. If the lexicon loads and the
        // archive fails, the grammar is not tried and only bLexicon is true.
        bLexicon = lex.Load(reader) == S_OK;
        bArchive = bLexicon && archive.Load(reader) == S_OK;
        bGrammar = bArchive && grammar.Load(reader) == S_OK;
    }
    reader.Close();
    pStream->Release();
    if (!bLexicon && Written([&](StreamWriter& w) { return lex.Save(w); }) != base)
        std::abort();
    // Also checked when the lexicon was refused, as bArchive is then false too.
    if (!bArchive && Written([&](StreamWriter& w) { return archive.Save(w); }) != empty)
        std::abort();

    if (bLexicon)
    {
        const std::string words = Written([&](StreamWriter& w) { return lex.Save(w); });
        const std::string leaves = Written([&](StreamWriter& w) { return archive.Save(w); });
        // Saved even if no grammar loaded, so that save must succeed too, but the bytes are used
        // only when bGrammar is set.
        const std::string rules = Written([&](StreamWriter& w) { return grammar.Save(w); });
        StoryLexicon lex2(pool);
        StoryArchive archive2;
        archive2.SetLexicon(&lex2);
        StoryGrammar grammar2;
        grammar2.SetLexicon(&lex2);
        // The lexicon goes first because archive2 and grammar2 both refer to lex2.
        ReadBack(words, [&](StreamReader& r) { return lex2.Load(r); });
        ReadBack(leaves, [&](StreamReader& r) { return archive2.Load(r); });
        if (bGrammar)
            ReadBack(rules, [&](StreamReader& r) { return grammar2.Load(r); });
        if (Written([&](StreamWriter& w) { return lex2.Save(w); }) != words ||
            Written([&](StreamWriter& w) { return archive2.Save(w); }) != leaves ||
            (bGrammar && Written([&](StreamWriter& w) { return grammar2.Save(w); }) != rules))
            std::abort();
    }
    if (bArchive)
    {
        // Drops every reference the loaded counts claim: a leaf with Refs of 3 is released three
        // times. This empties the archive, so it comes after the comparisons.
        for (uint32_t i = 0; i < StoryArchive::kMaxLeafs; ++i)
            while (archive.GetLeaf(i).Refs > 0)
                archive.Release(i);
        if (archive.GetUsedCount() != 0)
            std::abort();
    }
    return 0;
}
