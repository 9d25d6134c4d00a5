// storytool run as an author would: compiling a word list and a text grammar
// into both byte orders, reading the files back through the game's readers,
// printing them, and refusing what does not read.
#include <gtest/gtest.h>

#include <string>

#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryLexicon.h"
#include "support/CaptureStream.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/ToolRun.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"

namespace
{
// The arguments go into one command string, so callers put single quotes around each path.
ToolRun Tool(const std::string& args)
{
    return RunTool(std::string(QOR_STORYTOOL_PATH) + " " + args);
}

// Opens a file and hands the reader to load. A failed open skips load and returns its own code,
// and the reader is closed either way.
template <class F>
HRESULT Read(const std::string& path, F&& load)
{
    StreamReader r;
    HRESULT hr = r.Open(path.c_str());
    if (XSUCCEEDED(hr))
        hr = load(r);
    r.Close();
    return hr;
}

// Gives the bytes that save writes into memory. Every call attaches the writer in the same way, so
// objects loaded from files of different byte order can be compared byte for byte. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
template <class F>
std::string Saved(F&& save)
{
    CaptureStream out;
    StreamWriter w;
    EXPECT_EQ(w.Attach(false, &out), S_OK);
    EXPECT_EQ(save(w), S_OK);
    w.Close();
    return out.Text();
}

// The grammar holds a comment and two rules, which is why the rule count below is 2 and the
// printed text starts at the first rule.
const char kWords[] = "Match DeathMatch Shock-Range Shock-Damage 50\n";
const char kGrammar[] = "// the shock\nShock-Range A? |-> Shock-Damage SUB 50 A? ;\nMatch ... Round |-X ;\n";
} // namespace

TEST(StoryTool, CompilesBothByteOrdersThatReadBackEqual)
{
    TempDir dir;
    std::string words = dir.Write("words.txt", kWords), text = dir.Write("grammar.txt", kGrammar);
    // Only the .lef names are passed to the tool; the .bef files read further down are written
    // beside them by the same run.
    std::string lef = dir.File("StoryLexicon.lef"), gef = dir.File("StoryGrammar.lef");
    ToolRun run = Tool("compile '" + words + "' '" + text + "' '" + lef + "' '" + gef + "'");
    ASSERT_EQ(run.nStatus, 0) << run.out;

    // The same compile in process gives the bytes of both files.
    StoryMemPool pool;
    // The pool is declared before the lexicons that use it, so it is destroyed after them.
    StoryLexicon lexicon(pool);
    StoryGrammar grammar;
    grammar.SetLexicon(&lexicon);
    // One call fills both the grammar and the lexicon set on it, so both can be saved next. The
    // sizes leave out the terminating zero of each array.
    ASSERT_EQ(grammar.CompileText(kWords, sizeof(kWords) - 1, kGrammar, sizeof(kGrammar) - 1), S_OK);
    const std::string lexBytes = Saved([&](StreamWriter& w) { return lexicon.Save(w); });
    const std::string gramBytes = Saved([&](StreamWriter& w) { return grammar.Save(w); });

    for (const char* pszExt : {".lef", ".bef"})
    {
        // Fresh objects for each extension, so the second round cannot pass on what the first one
        // loaded.
        StoryLexicon readLex(pool);
        StoryGrammar readGrammar;
        readGrammar.SetLexicon(&readLex);
        ASSERT_EQ(Read(dir.File(std::string("StoryLexicon") + pszExt), [&](StreamReader& r) { return readLex.Load(r); }), S_OK);
        ASSERT_EQ(Read(dir.File(std::string("StoryGrammar") + pszExt), [&](StreamReader& r) { return readGrammar.Load(r); }), S_OK);
        EXPECT_EQ(Saved([&](StreamWriter& w) { return readLex.Save(w); }), lexBytes) << pszExt;
        EXPECT_EQ(Saved([&](StreamWriter& w) { return readGrammar.Save(w); }), gramBytes) << pszExt;
        EXPECT_EQ(readGrammar.GetRuleCount(), 2u);
    }

    // Printing from the .bef pair also takes the tool itself through reading that byte order.
    ToolRun print = Tool("print '" + dir.File("StoryLexicon.bef") + "' '" + dir.File("StoryGrammar.bef") + "'");
    EXPECT_EQ(print.nStatus, 0);
    EXPECT_NE(print.out.find("0 0 Match\n"), std::string::npos) << print.out;
    EXPECT_NE(print.out.find("Shock-Range A? |-> Shock-Damage SUB 50 A? ;\nMatch ... Round |-X ;\n"), std::string::npos) << print.out;
}

TEST(StoryTool, RefusesWhatDoesNotRead)
{
    TempDir dir;
    // The bad grammar is a rule without its closing semicolon.
    std::string words = dir.Write("words.txt", kWords), bad = dir.Write("bad.txt", "Match |-> Round");
    EXPECT_EQ(Tool("compile '" + words + "' '" + bad + "' '" + dir.File("a.lef") + "' '" + dir.File("b.lef") + "'").nStatus, 1);
    // Here the same text file is given where a compiled file is expected.
    EXPECT_EQ(Tool("print '" + bad + "'").nStatus, 1);
    // Input that does not read ends with status 1, a command without its files with status 2.
    EXPECT_EQ(Tool("print").nStatus, 2);
}
