// Saving into and loading from memory for the story tests.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryFunc.h"
#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Director/StoryNode.h"
#include "grubs/Director/StoryReader.h"
#include "support/CaptureStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace StoryTest
{
// What the save function writes after the byte-order mark.
template <class F>
std::string Saved(F&& save, bool bReversed = false)
{
    CaptureStream out;
    StreamWriter w;
    EXPECT_EQ(w.Attach(bReversed, &out), S_OK);
    EXPECT_EQ(save(w), S_OK);
    w.Close();
    return out.Text();
}

template <class F>
HRESULT Restore(const std::string& bytes, F&& load)
{
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    StreamReader r;
    HRESULT hr = r.Attach(pStream);
    if (XSUCCEEDED(hr))
        hr = load(r);
    r.Close();
    pStream->Release();
    return hr;
}

// Little-endian record bytes written by hand, mark first.
struct Bytes
{
    std::string s{"\xFF\x00", 2};
    Bytes& U8(uint8_t v)
    {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& Text(const std::string& t)
    {
        s += t;
        return *this;
    }
    // One present lexicon entry.
    Bytes& Name(uint8_t Kind, const std::string& t) { return U8(1).U8(Kind).U8(static_cast<uint8_t>(t.size())).Text(t); }
};

// A round's story system from a word list and a text grammar: pool,
// lexicon, archive, grammar with the functions, and the helper with its
// reader. With bCounted the rules go through the binary record, where
// ordinary rules count their specificity (text-form rules all have 0).
class System
{
public:
    System(const char* pszWords, const char* pszGrammar, bool bCounted = false)
    {
        archive.SetLexicon(&lex);
        grammar.SetLexicon(&lex);
        if (!bCounted)
        {
            EXPECT_EQ(grammar.CompileText(pszWords, std::strlen(pszWords), pszGrammar, std::strlen(pszGrammar)), S_OK);
        }
        else
        {
            StoryGrammar text;
            text.SetLexicon(&lex);
            EXPECT_EQ(text.CompileText(pszWords, std::strlen(pszWords), pszGrammar, std::strlen(pszGrammar)), S_OK);
            std::string bytes = Saved([&](StreamWriter& w) { return text.Save(w); });
            EXPECT_EQ(Restore(bytes, [&](StreamReader& r) { return grammar.Load(r); }), S_OK);
            StoryFunc::Register(grammar);
        }
        helper = std::make_unique<StoryHelper>(archive, grammar);
    }
    ~System() { helper.reset(); }

    StoryReader& Reader() { return helper->GetReader(); }
    StoryId Story(const char* pszWords) { return helper->AddWords(~0u, pszWords); }

    // A node as text: a word, or a function with its children.
    static std::string Text(const StoryNode* pNode)
    {
        std::string s(pNode->GetName(), pNode->GetName().GetLength());
        if (pNode->GetEval() && pNode->GetCount())
        {
            s += "(";
            for (uint32_t i = 0; i < pNode->GetCount(); ++i)
                s += (i ? "," : "") + Text(pNode->GetChild(i));
            s += ")";
        }
        return s;
    }
    // The words the reader holds now (the end marker left out).
    std::string Words()
    {
        std::string s;
        StoryReader& r = Reader();
        for (uint32_t i = 0; i + 1 < r.GetWordCount(); ++i)
            s += (i ? " " : "") + Text(r.GetWord(i));
        return s;
    }
    // Reads the story: its rewritten words, or "<failed>".
    std::string Read(StoryId Id)
    {
        helper->Select(Id);
        helper->Query("\x01"); // reads the story
        std::string s = Reader().GetWordCount() ? Words() : std::string("<failed>");
        helper->Reset();
        return s;
    }

    StoryMemPool pool;
    StoryLexicon lex{pool};
    StoryArchive archive;
    StoryGrammar grammar;
    std::unique_ptr<StoryHelper> helper;
};
} // namespace StoryTest
