// storytool: builds and checks the story files.
//
//   storytool compile WORDS GRAMMAR LEXICON.lef GRAMMAR.lef
//       reads a word list and a text grammar ("source |-> target ;", "|-X"
//       for a final rule, "//" comments) and writes the lexicon and grammar
//       files, each with its byte-reversed ".bef" twin beside it
//   storytool print LEXICON [GRAMMAR]
//       prints a ".lef" or ".bef" lexicon (one "code type word" line per
//       atom) and, when given, the grammar in its text form
//
// Failures print a message to standard error and exit with 1; a wrong
// command line exits with 2.
#include <cstdio>
#include <string>
#include <vector>

#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryLexicon.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/Win32Storage.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: storytool compile WORDS GRAMMAR LEXICON.lef GRAMMAR.lef\n"
                         "       storytool print LEXICON [GRAMMAR]\n");
    return 2;
}

int Fail(const std::string& strWhy)
{
    std::fprintf(stderr, "storytool: %s\n", strWhy.c_str());
    return 1;
}

bool ReadText(const char* pszPath, std::string& rText)
{
    std::vector<uint8_t> data;
    if (!QorReadWholeFile(pszPath, 16u << 20, &data))
        return false;
    rText.assign(data.begin(), data.end());
    return true;
}

// The ".bef" twin of a ".lef" path.
std::string Twin(const std::string& strPath)
{
    std::string s = strPath;
    if (s.size() >= 4 && s.compare(s.size() - 4, 4, ".lef") == 0)
        s.replace(s.size() - 4, 4, ".bef");
    else
        s += ".bef";
    return s;
}

template <class F>
bool Write(const std::string& strPath, bool bReversed, F&& save)
{
    StreamWriter writer;
    HRESULT hr = writer.Open(strPath.c_str(), bReversed);
    if (XSUCCEEDED(hr))
        hr = save(writer);
    HRESULT hrClose = writer.Close();
    return XSUCCEEDED(hr) && XSUCCEEDED(hrClose);
}

template <class F>
bool Read(const char* pszPath, F&& load)
{
    StreamReader reader;
    HRESULT hr = reader.Open(pszPath);
    if (XSUCCEEDED(hr))
        hr = load(reader);
    reader.Close();
    return XSUCCEEDED(hr);
}

int Compile(char** argv)
{
    std::string words, text;
    if (!ReadText(argv[0], words))
        return Fail(std::string("cannot read ") + argv[0]);
    if (!ReadText(argv[1], text))
        return Fail(std::string("cannot read ") + argv[1]);
    StoryMemPool pool;
    StoryLexicon lexicon(pool);
    StoryGrammar grammar;
    grammar.SetLexicon(&lexicon);
    if (XFAILED(grammar.CompileText(words.data(), words.size(), text.data(), text.size())))
        return Fail("the word list or the grammar does not read");
    for (bool bReversed : {false, true})
    {
        std::string lex = bReversed ? Twin(argv[2]) : argv[2], gram = bReversed ? Twin(argv[3]) : argv[3];
        if (!Write(lex, bReversed, [&](StreamWriter& w) { return lexicon.Save(w); }))
            return Fail("cannot write " + lex);
        if (!Write(gram, bReversed, [&](StreamWriter& w) { return grammar.Save(w); }))
            return Fail("cannot write " + gram);
    }
    return 0;
}

int Print(int argc, char** argv)
{
    StoryMemPool pool;
    StoryLexicon lexicon(pool);
    if (!Read(argv[0], [&](StreamReader& r) { return lexicon.Load(r); }))
        return Fail(std::string("not a story lexicon: ") + argv[0]);
    for (uint32_t Code = 0; Code < lexicon.GetCount(); ++Code)
        if (const StoryAtom* pAtom = lexicon.PeekAtom(Code))
            std::printf("%u %u %s\n", Code, pAtom->GetType(), static_cast<const char*>(pAtom->GetName()));
    if (argc < 2)
        return 0;
    StoryGrammar grammar;
    grammar.SetLexicon(&lexicon);
    if (!Read(argv[1], [&](StreamReader& r) { return grammar.Load(r); }))
        return Fail(std::string("not a story grammar of that lexicon: ") + argv[1]);
    for (uint32_t i = 0; i < grammar.GetRuleCount(); ++i)
    {
        const StoryRule* pRule = grammar.GetRule(i);
        std::string line;
        for (uint32_t k = 0; k < pRule->GetSourceSize(); ++k)
            line += std::string(pRule->GetSource(k)->GetName()) + " ";
        line += pRule->IsFinal() ? "|-X" : "|->";
        for (uint32_t k = 0; k < pRule->GetTargetSize(); ++k)
            line += " " + std::string(pRule->GetTarget(k)->GetName());
        std::printf("%s ;\n", line.c_str());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "compile")
        return Compile(argv + 2);
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "print")
        return Print(argc - 2, argv + 2);
    return Usage();
}
