/*
 * Checks a tree of named values through its whole life: read from text, looked up, edited, copied,
 * written back, digested and released. Most tests load a short text into a holder that releases
 * the root at the end of the scope, then compare either the exact written text or a compact
 * description of the tree. Failed loads are judged by the exact report text, which collects until
 * it is cleared, so tests that expect several failures clear it in between. Node lifetime is
 * followed through reference counts and one live count shared by all trees, which makes the order
 * of releases and counts matter. The last tests put the node pool under load from two threads and
 * with nodes that outlive their trees.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ScriptTestSupport.h"
#include "script/ScriptDatum.h"
#include "script/ScriptLexer.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xbase/XTigerHash.h"

namespace
{
using Script::Datum;

// Holds a loaded root for the length of a test.
struct Tree
{
    Datum* p = nullptr;
    // Takes over the reference that Load or Clone returns and adds none of its own. A null root is
    // accepted, so a failed load can be held and tested through p.
    explicit Tree(Datum* pRoot) : p(pRoot) {}
    ~Tree()
    {
        if (p)
            p->Release();
    }
    // A copy would release the same reference a second time.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    // Does not check for null, so a test asserts p before it uses the arrow.
    Datum* operator->() const { return p; }
};

// Hands the length over explicitly, so a nul inside the text reaches the reader. "test" is the
// source name that turns up in reports and in GetSource.
Datum* Load(const std::string& text) { return Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "test"); }

std::string Text(const Datum* p)
{
    std::string s;
    EXPECT_EQ(Datum::Format(p, s), S_OK);
    return s;
}

// Names, value kinds and values of a whole tree, for comparing trees.
std::string Describe(const Datum* p)
{
    // Gives name/kind:value and then the children in braces, each followed by a semicolon: "Root =
    // 1 { a; }" becomes "Root/5:1{a/0:;}". The kind is included so that 5 and "5" compare as
    // different. Lines and sources are left out, as they change when a tree is written and read
    // again.
    std::string s = std::string(p->GetName().GetText()) + "/" + std::to_string(p->GetValue().GetKind()) + ":" + p->GetValue().GetText();
    if (p->GetCount())
    {
        s += "{";
        for (int32_t i = 0; i < p->GetCount(); ++i)
            s += Describe(p->GetChild(i)) + ";";
        s += "}";
    }
    return s;
}

// Texts already in the written form: each loads and writes back byte for
// byte.
const char* const kCanonical[] = {
    "Root;\r\n",
    "Root = 5;\r\n",
    "Root = 0x1F;\r\n",
    "Root = -12;\r\n",
    "Root = +3.25;\r\n",
    "Root = Name_2;\r\n",
    "[1] = \"bracketed\";\r\n",
    "Root = \"say \"\"hi\"\"\";\r\n",
    "Root = \"\"\"\";\r\n",
    "Root = \"two\r\nlines // not a comment \xC3\xA9\";\r\n",
    "Root = <>;\r\n",
    "Root = :=;\r\n",
    "Root = /;\r\n",
    "Root = };\r\n",
    "Root = ;;\r\n",
    "Root = -;\r\n",
    "Options =\r\n{\r\n    Volume = 5;\r\n    Name = \"abc\";\r\n    Sub =\r\n    {\r\n        X = 1;\r\n    }\r\n}\r\n",
    "Root = 1\r\n{\r\n    a;\r\n    a = 2;\r\n}\r\n",
};

// Other spellings of the same trees.
struct Equivalent
{
    const char* pszText;
    // Must be exactly what the writer gives for pszText, line ends and indents included. An empty
    // block disappears in it, a dotted name opens into nested blocks, and text behind the finished
    // root is not read at all.
    const char* pszCanonical;
} const kEquivalent[] = {
    {"a.b.c = \"x\";", "a =\r\n{\r\n    b =\r\n    {\r\n        c = \"x\";\r\n    }\r\n}\r\n"},
    {"// heading\nRoot = { x = 1; // why\n y; }", "Root =\r\n{\r\n    x = 1;\r\n    y;\r\n}\r\n"},
    {"Root = { }", "Root;\r\n"},
    {"Root\n=\n1\n{\n}\n", "Root = 1;\r\n"},
    {"Root=5;anything ~ \x01 \"after the root", "Root = 5;\r\n"},
    {"\t Root \t=\v\f{a.b;}", "Root =\r\n{\r\n    a =\r\n    {\r\n        b;\r\n    }\r\n}\r\n"},
};

using ScriptDatumTest = ScriptTest::Fixture;

TEST_F(ScriptDatumTest, CanonicalTextsWriteBackByteForByte)
{
    for (const char* psz : kCanonical)
    {
        SCOPED_TRACE(psz);
        Tree t(Load(psz));
        ASSERT_TRUE(t.p) << ScriptTest::Reports();
        EXPECT_EQ(Text(t.p), psz);
        // The written text is loaded once more, since equal bytes alone would not show that the
        // writer's output is read as the same kinds and values.
        Tree again(Load(Text(t.p)));
        ASSERT_TRUE(again.p);
        EXPECT_EQ(Describe(again.p), Describe(t.p));
    }
    // A load that succeeds must not report anything either, so the whole table has to leave the
    // reports empty.
    EXPECT_EQ(ScriptTest::Reports(), "");
}

TEST_F(ScriptDatumTest, OtherSpellingsLoadToTheSameTrees)
{
    for (const Equivalent& e : kEquivalent)
    {
        SCOPED_TRACE(e.pszText);
        Tree t(Load(e.pszText));
        Tree canonical(Load(e.pszCanonical));
        ASSERT_TRUE(t.p && canonical.p) << ScriptTest::Reports();
        EXPECT_EQ(Describe(t.p), Describe(canonical.p));
        EXPECT_EQ(Text(t.p), e.pszCanonical);
    }
}

TEST_F(ScriptDatumTest, ValuesKeepTheirKindsAndPlaces)
{
    Tree t(Load("Root = 1 { a; b = \"s\"; c = ident; d = -4; e = 2.5; f = <=; }\nRoot2;"));
    ASSERT_TRUE(t.p);
    EXPECT_EQ(t->GetValue().GetKind(), Script::kToken_Unsigned);
    // In the order of the children above. A name without a value has the kind End, and -4 is one
    // signed number, not a sign followed by an unsigned one.
    const int32_t aKinds[] = {Script::kToken_End, Script::kToken_String, Script::kToken_Identifier, Script::kToken_Signed,
                              Script::kToken_Float, Script::kToken_Punctuation};
    ASSERT_EQ(t->GetCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(t->GetChild(i)->GetValue().GetKind(), aKinds[i]) << i;
    EXPECT_STREQ(t->GetChild(1)->GetValue().GetText(), "s");
    EXPECT_EQ(t->GetChild(3)->GetLine(), 1);
    EXPECT_STREQ(t->GetChild(3)->GetSource().GetText(), "test");

    // The string of b runs over a line end. A node carries the line its name stands on, so b is on
    // 5, and c on 7 shows that the line end inside the string was counted.
    Tree lines(Load("Root =\n{\n  a;\n\n  b = \"x\ny\";\n  c;\n}"));
    ASSERT_TRUE(lines.p);
    EXPECT_EQ(lines->GetLine(), 1);
    EXPECT_EQ(lines->GetChild(0)->GetLine(), 3);
    EXPECT_EQ(lines->GetChild(1)->GetLine(), 5);
    EXPECT_EQ(lines->GetChild(2)->GetLine(), 7);
}

TEST_F(ScriptDatumTest, FailuresAreReportedInTheStandardForm)
{
    struct Case
    {
        // A std::string rather than a char pointer, because the last row has a nul in the middle.
        std::string text;
        // The whole report, so a failure must be reported once and by one side only: the lexer for
        // characters that form no token, the loader for a token in the wrong place. A value must
        // be followed by ';' or '{', which is why "5 6", "a[1]" and a text that ends after the
        // value all give "Expected '{'".
        const char* pszReport;
    } cases[] = {
        {"", "Script::Datum::Load : *** FAILURE ***\n\t...Expected an identifier in 'test' (1)\n"},
        {"\"Root\" = 5;", "Script::Datum::Load : *** FAILURE ***\n\t...Expected an identifier in 'test' (1)\n"},
        {"Root = 0xg;", "Script::Lexer::Next : *** FAILURE ***\n\t...Unexpected '0x' in 'test' (1)\n"},
        {"Root =\n \x01;", "Script::Lexer::Next : *** FAILURE ***\n\t...Unexpected '' in 'test' (2)\n"},
        {"Root = 1.;", "Script::Lexer::Next : *** FAILURE ***\n\t...Unexpected '1.' in 'test' (1)\n"},
        {"Root = \xC3\xA9;", "Script::Lexer::Next : *** FAILURE ***\n\t...Unexpected '' in 'test' (1)\n"},
        {"Root 5;", "Script::Datum::Load : *** FAILURE ***\n\t...Expected '=' in 'test' (1)\n"},
        {"Root = 5 6;", "Script::Datum::Load : *** FAILURE ***\n\t...Expected '{' in 'test' (1)\n"},
        {"Root = a[1];", "Script::Datum::Load : *** FAILURE ***\n\t...Expected '{' in 'test' (1)\n"},
        {"Root = 01;", "Script::Datum::Load : *** FAILURE ***\n\t...Expected '{' in 'test' (1)\n"},
        {"Root = 1", "Script::Datum::Load : *** FAILURE ***\n\t...Expected '{' in 'test' (1)\n"},
        {"Root = \"open", "Script::Datum::Load : *** FAILURE ***\n\t...Expected '{' in 'test' (1)\n"},
        {"Root = 0x", "Script::Datum::Load : *** FAILURE ***\n\t...Expected '{' in 'test' (1)\n"},
        {"Root = {\n a = 1;\n", "Script::Datum::Load : *** FAILURE ***\n\t...Expected an identifier in 'test' (3)\n"},
        {"Root = { a = 1; b = { c; }", "Script::Datum::Load : *** FAILURE ***\n\t...Expected an identifier in 'test' (1)\n"},
        {std::string("Root = 5") + '\0' + ";", "Script::Datum::Load : *** FAILURE ***\n\t...Expected '{' in 'test' (1)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ScriptTest::ClearReports();
        EXPECT_EQ(Load(c.text), nullptr);
        EXPECT_EQ(ScriptTest::Reports(), c.pszReport);
        // Nodes made before the fault was reached must be freed too. The count covers all trees,
        // so no other tree may be alive here.
        EXPECT_EQ(Datum::GetLiveCount(), 0) << "a failed load keeps nothing";
    }
}

TEST_F(ScriptDatumTest, NestingIsLimited)
{
    // Puts n blocks around one leaf, which makes n + 1 levels: nested(2) is "a = {a = {b;}}". The
    // limit thus falls between kMaxDepth - 1 blocks, which load, and kMaxDepth, which do not.
    auto nested = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "a = {";
        s += "b;";
        for (int i = 0; i < n; ++i)
            s += "}";
        return s;
    };
    Tree ok(Load(nested(Datum::kMaxDepth - 1)));
    EXPECT_TRUE(ok.p);
    EXPECT_EQ(Load(nested(Datum::kMaxDepth)), nullptr);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Datum::Load : *** FAILURE ***\n\t...Nested too deeply in 'test' (1)\n");
    // Every dot opens a level as a block does, so a long dotted name has to meet the same limit
    // although it has no braces.
    std::string dotted;
    for (int i = 0; i < 100000; ++i)
        dotted += "a.";
    dotted += "b;";
    EXPECT_EQ(Load(dotted), nullptr);

    // A tree built deeper than the reader accepts is not written.
    std::string path = "x";
    // The path has kMaxDepth + 1 names below the root. FindOrCreate sets no depth limit of its
    // own, so the writer has to refuse the tree, and it leaves the output empty instead of half
    // written.
    for (int i = 0; i < Datum::kMaxDepth; ++i)
        path += ".x";
    Tree built(Load("Root;"));
    ASSERT_TRUE(built->FindOrCreate(path.c_str()));
    std::string out;
    EXPECT_EQ(Datum::Format(built.p, out), E_FAIL);
    EXPECT_EQ(out, "");
}

TEST_F(ScriptDatumTest, NothingThatWouldNotReadBackEntersATree)
{
    Tree t(Load("Root;"));
    Datum* p = Datum::Add(t.p, "Child", "ok");
    ASSERT_TRUE(p);
    // Quotes inside a value are kept doubled, as they stand in the text form; the value read back
    // below still has both of them.
    EXPECT_EQ(p->SetValueText("a \"\" b"), S_OK);
    struct Bad
    {
        // Quotes must come in pairs. The third row ends in three, so one is left over, and the
        // last row holds a nul, for which the explicit length of 10 is needed.
        std::string text;
    } badTexts[] = {{"lone \" quote"}, {"\""}, {"ends \"\"\""}, {std::string("nul\0inside", 10)}};
    for (const Bad& b : badTexts)
    {
        EXPECT_EQ(p->SetValueText(b.text.data(), static_cast<uint32_t>(b.text.size())), E_FAIL) << b.text;
        // A refused value leaves the earlier one in place.
        EXPECT_STREQ(p->GetValue().GetText(), "a \"\" b");
    }
    for (const char* pszName : {"", "has space", "1abc", "a.b", "]a", "\"q\""})
    {
        EXPECT_EQ(p->SetNameText(pszName), E_FAIL) << pszName;
        EXPECT_EQ(Datum::Add(t.p, pszName, "v"), nullptr) << pszName;
        // The path always ends in "x y", so its last name has a space and is refused whatever
        // comes before it.
        EXPECT_EQ(t->FindOrCreate((std::string("New.") + pszName + "x y").c_str()), nullptr) << pszName;
    }
    EXPECT_EQ(p->SetNameText("[2]"), S_OK);
    // The text has to fit its kind: "12a" is no unsigned number and "1." no float. "{" is refused
    // where "}" is accepted, because after '=' it would open a block instead of being the value.
    // The last row is accepted and leaves both nodes with an empty value for the comparison below.
    struct Value
    {
        int32_t nKind;
        const char* pszText;
        bool bOk;
    } values[] = {{2, "ident", true}, {2, "two words", false}, {5, "12", true}, {5, "12a", false}, {4, "-1", true},
                  {6, "1.5", true},   {6, "1.", false},        {7, "{", false}, {7, "}", true},    {7, "ab", false},
                  {0, "x", false},    {1, " ", false},         {5, "", true}};
    for (const Value& v : values)
    {
        Script::Token token;
        token.AssignText(v.pszText, v.nKind);
        EXPECT_EQ(XSUCCEEDED(p->SetValue(token)), v.bOk) << v.pszText;
        // There is no child named Other at first, so the first accepted row also makes it.
        EXPECT_EQ(XSUCCEEDED(t->SetChildValue("Other", token)), v.bOk) << v.pszText;
    }
    // Whatever was accepted writes and reads back as it was.
    Tree back(Load(Text(t.p)));
    ASSERT_TRUE(back.p);
    EXPECT_EQ(Describe(back.p), Describe(t.p));
}

TEST_F(ScriptDatumTest, PathsAndNamesIgnoreCase)
{
    Tree t(Load("Root = { a = { b = 1; B = 2; }; x; X = 3; x = 4; }"));
    ASSERT_FALSE(t.p) << "a ';' after a block is not part of the grammar";
    ScriptTest::ClearReports();
    Tree r(Load("Root = { a = { b = 1; B = 2; } x; X = 3; x = 4; }"));
    ASSERT_TRUE(r.p);
    // Two children match "b" when case is ignored; the lookup takes the first in order, the one
    // with the value 1.
    ASSERT_TRUE(r->Find("A.B"));
    EXPECT_STREQ(r->Find("A.B")->GetValue().GetText(), "1");
    // An empty path is the node itself, a dot at the end changes nothing, and "ab" does not match
    // "a", since names are compared whole.
    EXPECT_EQ(r->Find(""), r.p);
    EXPECT_EQ(r->Find("a."), r->Find("a"));
    EXPECT_EQ(r->Find("a.c"), nullptr);
    EXPECT_EQ(r->Find("ab"), nullptr);
    EXPECT_EQ(r->IndexOf("X"), 1);
    // All ones means that the search has not begun. Each find moves the cursor to the child it
    // found; here the matches are x, X and x with the values nothing, 3 and 4, and the cursor ends
    // at the child count.
    uint32_t nCursor = 0xFFFFFFFFu;
    std::string seen;
    while (Datum* p = r->FindNext("x", &nCursor))
        seen += std::string(p->GetValue().GetText()) + ",";
    EXPECT_EQ(seen, ",3,4,");
    EXPECT_EQ(nCursor, 4u);
    {
        AssertCatcher asserts;
        // GetChild expects the child to exist and asserts when it does not, then returns null;
        // Find above returns null without an assertion.
        EXPECT_EQ(r->GetChild("missing"), nullptr);
        EXPECT_TRUE(asserts.Saw("Child != 0"));
        EXPECT_EQ(r->GetChild(4), nullptr);
        EXPECT_EQ(r->GetChild(-1), nullptr);
        EXPECT_EQ(asserts.Count(), 3u);
    }
    // Makes both missing levels, New and Deep, below the existing a. For a path that exists it
    // returns the node found, as the next call shows.
    Datum* pCreated = r->FindOrCreate("a.New.Deep");
    ASSERT_TRUE(pCreated);
    EXPECT_EQ(r->Find("A.new.DEEP"), pCreated);
    EXPECT_EQ(r->FindOrCreate("A.b"), r->Find("a.b"));
    EXPECT_EQ(r->SetChildValue("a.b", "z"), S_OK);
    EXPECT_STREQ(r->Find("a.b")->GetValue().GetText(), "z");
    // Removes one match, not all: three children are called x when case is ignored, and the count
    // goes from 4 to 3.
    EXPECT_TRUE(r->RemoveChild("X"));
    EXPECT_EQ(r->GetCount(), 3);
}

TEST_F(ScriptDatumTest, ChildEditsKeepOrderAndReferences)
{
    Tree t(Load("Root = { a; b; c; }"));
    ASSERT_TRUE(t.p);
    Datum* pB = t->GetChild(1);
    // This reference keeps the node alive once the tree lets go of it. The count goes from 2 to 1
    // with the removal and to 3 with the two inserts.
    pB->AddRef();
    EXPECT_TRUE(t->RemoveChild(pB));
    EXPECT_EQ(pB->GetRefCount(), 1);
    EXPECT_TRUE(t->InsertChild(0, pB));
    // Index 3 equals the child count at this point, so the node is appended. The same node may
    // stand in one parent twice, with a reference for each place.
    EXPECT_TRUE(t->InsertChild(3, pB));
    EXPECT_EQ(pB->GetRefCount(), 3);
    EXPECT_EQ(Describe(t.p), "Root/0:{b/0:;a/0:;c/0:;b/0:;}");
    Tree d(Load("d;"));
    EXPECT_TRUE(t->ReplaceChild(t->GetChild(1), d.p));
    EXPECT_EQ(Describe(t.p), "Root/0:{b/0:;d/0:;c/0:;b/0:;}");
    // The literal 0 is an int and so picks the overload that takes an index; the pointer overloads
    // would need a conversion.
    EXPECT_TRUE(t->RemoveChild(0));
    EXPECT_EQ(Describe(t.p), "Root/0:{d/0:;c/0:;b/0:;}");
    {
        AssertCatcher asserts;
        // With three children left, 5 lies beyond the append position, 3 is one past the last
        // child, and -1 is before the first. All three calls assert and return false.
        EXPECT_FALSE(t->InsertChild(5, pB));
        EXPECT_FALSE(t->RemoveChild(3));
        EXPECT_FALSE(t->ReplaceChild(-1, pB));
        EXPECT_EQ(asserts.Count(), 3u);
    }
    // The test's own reference goes; the one left belongs to the remaining place in the tree.
    pB->Release();
    EXPECT_EQ(pB->GetRefCount(), 1);
    Datum* pInserted = Datum::Insert(t.p, 1, "i", "v");
    ASSERT_TRUE(pInserted);
    EXPECT_EQ(t->GetChild(1), pInserted);
}

TEST_F(ScriptDatumTest, SortedLookups)
{
    Tree t(Load("Root = { c = Zed; A = yak; b = Xu; }"));
    ASSERT_TRUE(t.p);
    // Each sorted lookup needs the matching sort before it. The loop checks the order by the
    // tokens' own comparison and assumes no alphabetical order.
    t->SortByName();
    for (int32_t i = 1; i < t->GetCount(); ++i)
        EXPECT_TRUE(t->GetChild(i - 1)->GetName() < t->GetChild(i)->GetName());
    // Sorted lookups ignore case as well: "a" finds A, and "ZED" further down finds Zed.
    EXPECT_STREQ(t->FindSortedName("a")->GetValue().GetText(), "yak");
    EXPECT_EQ(t->FindSortedName("d"), nullptr);
    t->SortByValue();
    EXPECT_STREQ(t->FindSortedValue("ZED")->GetName().GetText(), "c");
    EXPECT_EQ(t->FindSortedValue("none"), nullptr);
}

TEST_F(ScriptDatumTest, CloneMergeAndExpand)
{
    Tree t(Load("Root = 1 { a = { x; } b = 2; a = { y; z; } a = { w; } }"));
    ASSERT_TRUE(t.p);
    t->SetUser(77);
    Tree deep(Datum::Clone(t.p, true));
    Tree shallow(Datum::Clone(t.p, false));
    EXPECT_EQ(Describe(deep.p), Describe(t.p));
    EXPECT_EQ(deep->GetUser(), 77u);
    // These two lines compare pointers, not characters. A deep clone has name text of its own,
    // while a shallow one shares it with the original.
    EXPECT_NE(deep->GetName().GetText(), t->GetName().GetText());
    EXPECT_EQ(shallow->GetName().GetText(), t->GetName().GetText());
    EXPECT_EQ(deep->GetChild(1)->GetLine(), 1);

    // The last "a" collects the others' children, nearest first.
    Datum::Merge(t.p, "A");
    // The children of the last block come first, then those of the middle one, then those of the
    // first: w, then y and z, then x. The merged node stands ahead of b, where the first "a" was.
    EXPECT_EQ(Describe(t.p), "Root/5:1{a/0:{w/0:;y/0:;z/0:;x/0:;};b/5:2;}");

    Tree e(Load("Root = { k; inc = { p; q; } r = { inc = { s; } drop; } drop; }"));
    Tree expandName(Load("inc;"));
    Tree dropName(Load("drop;"));
    const Datum* aRemove[] = {dropName.p};
    Datum::Expand(e.p, expandName.p, aRemove, 1);
    // The children of each "inc" take its place in the parent but go to the end in reverse order,
    // so p and q come out as q, p behind r. The "inc" and "drop" inside r are handled too, so the
    // work goes down through the tree.
    EXPECT_EQ(Describe(e.p), "Root/0:{k/0:;r/0:{s/0:;};q/0:;p/0:;}");
}

TEST_F(ScriptDatumTest, FilesDumpWholeAndLoadBack)
{
    TempDir dir;
    Tree t(Load("Options = { Volume = 5; Name = \"abc\"; }"));
    ASSERT_TRUE(t.p);
    std::string path = dir.File("options.txt");
    EXPECT_EQ(Datum::Dump(path.c_str(), t.p), S_OK);
    EXPECT_EQ(dir.Read("options.txt"), "Options =\r\n{\r\n    Volume = 5;\r\n    Name = \"abc\";\r\n}\r\n");
    Tree back(Datum::Load(path.c_str()));
    ASSERT_TRUE(back.p);
    EXPECT_EQ(Describe(back.p), Describe(t.p));
    // A tree read from a file has the path as its source, where LoadText uses the name given to
    // it.
    EXPECT_STREQ(back->GetChild(0)->GetSource().GetText(), path.c_str());

    std::string missing = dir.File("missing.txt");
    EXPECT_EQ(Datum::Load(missing.c_str()), nullptr);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Datum::Load : *** FAILURE ***\n\t...couldn't open file '" + missing + "'\n");
    // Reports add up, so the one about the missing file has to go before the next exact
    // comparison.
    ScriptTest::ClearReports();
    std::string noFolder = dir.File("no/such/folder.txt");
    EXPECT_TRUE(XFAILED(Datum::Dump(noFolder.c_str(), t.p)));
    EXPECT_EQ(ScriptTest::Reports(), "Script::Datum::Dump : *** FAILURE ***\n\t...couldn't open file '" + noFolder + "'\n");
}

// The datum text reads and writes the same under a locale whose decimal
// separator is a comma.
TEST_F(ScriptDatumTest, CommaDecimalLocaleChangesNothing)
{
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed here (scripts/deps --dev generates it)";
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%.1f", 2.5);
    // Shows that the C library really formats with a comma under this locale; if it did not, the
    // checks below would prove nothing.
    bool bComma = std::string(sz) == "2,5";
    for (const char* psz : kCanonical)
    {
        Tree t(Load(psz));
        ASSERT_TRUE(t.p) << psz;
        EXPECT_EQ(Text(t.p), psz);
    }
    Tree t(Load("Root = { f = 2.5; e = -0.125; }"));
    float f = 0;
    EXPECT_EQ(t->Find("f")->GetValue().ToNumber(&f), S_OK);
    EXPECT_EQ(f, 2.5f);
    Script::Token token;
    Script::Token::PrintF(token, Script::kToken_Float, "%f", -0.125);
    EXPECT_STREQ(token.GetText(), "-0.125000");
    // Set back before the last check, so later tests run under the locale they expect.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_TRUE(bComma) << "the test locale did not use a decimal comma";
}

// The digest covers names and values only, depth first; it is checked
// against an independent Tiger implementation over the same bytes.
TEST_F(ScriptDatumTest, DigestFeedsNamesAndValuesOnly)
{
    Tree t(Load("Root = 1 { a = \"x y\"; b; c = { d = -2; } }"));
    ASSERT_TRUE(t.p);
    // Root, 1, a, x y, b, c, d and -2 run together without separators, 14 bytes in all. The quotes
    // round "x y" are not part of the value and are not fed.
    const std::string bytes = "Root1ax ybcd-2";

    XTigerHash reference;
    reference.Init();
    reference.Update(bytes.data(), bytes.size());
    Script::DatumDigest digest = Datum::Digest(t.p);
    EXPECT_EQ(std::memcmp(digest.aBytes, reference.Finish(), 24), 0);
    // Its text form: 48 upper-case digits, byte by byte, high half first.
    const std::string hex = Datum::HexDigest(t.p);
    ASSERT_EQ(hex.size(), 48u);
    char szFirst[3] = {};
    std::snprintf(szFirst, sizeof(szFirst), "%02X", digest.aBytes[0]);
    EXPECT_EQ(hex.substr(0, 2), szFirst);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    // Other separators, kinds or shapes with the same bytes digest alike.
    Tree same(Load("Root = 1 { a = \"x y\"; b = { c; d = \"-2\"; } }"));
    Script::DatumDigest other = Datum::Digest(same.p);
    EXPECT_EQ(std::memcmp(digest.aBytes, other.aBytes, 24), 0);

    // The fed bytes finished with the published padding give the published
    // Tiger digest that an independent program computes.
    XTigerHash h;
    // Hash feeds the tree without finishing, so the 14 bytes are still waiting in the block and
    // the padding can be added by hand below.
    h.Init();
    Datum::Hash(t.p, h);
    ASSERT_EQ(h.m_nByteCount, bytes.size());
    uint64_t nBits = static_cast<uint64_t>(h.m_nByteCount) * 8;
    size_t nPos = h.m_nByteCount % 64;
    h.m_Block[nPos++] = 0x01;
    // The last 8 bytes of a block hold the bit length. If the marker byte leaves no room for them,
    // this block is filled and compressed and the length goes into another one. With 14 bytes the
    // position is 15, so the branch is not taken.
    if (nPos > 56)
    {
        while (nPos < 64)
            h.m_Block[nPos++] = 0;
        h.Compress();
        nPos = 0;
    }
    while (nPos < 56)
        h.m_Block[nPos++] = 0;
    // The length goes in low byte first: 14 bytes are 112 bits, so 0x70 lands at position 56 and
    // zeros follow.
    for (int i = 0; i < 8; ++i)
        h.m_Block[56 + i] = static_cast<uint8_t>(nBits >> (8 * i));
    h.Compress();
    char szOurs[49];
    uint64_t aWords[3] = {h.m_a, h.m_b, h.m_c};
    // Prints each of the three words from its low byte up, in lower case as the other program
    // does. Every call also writes a nul that the next one overwrites, hence 49 bytes for 48
    // digits.
    for (int i = 0; i < 24; ++i)
        std::snprintf(szOurs + 2 * i, 3, "%02x", static_cast<unsigned>((aWords[i / 8] >> (8 * (i % 8))) & 0xFF));

    TempDir dir;
    std::string file = dir.Write("bytes", bytes);
    FILE* pipe = popen(("rhash --tiger --simple '" + file + "' 2>/dev/null").c_str(), "r");
    char szTheirs[128] = {};
    bool bRead = pipe && std::fgets(szTheirs, sizeof(szTheirs), pipe);
    // The shell starts even when the program is absent, so a pipe that opened proves little; the
    // exit status and the missing line of output tell.
    int nStatus = pipe ? pclose(pipe) : -1;
    if (!bRead || nStatus != 0)
        GTEST_SKIP() << "rhash is not installed (scripts/deps --dev installs it)";
    EXPECT_EQ(std::string(szTheirs, 48), std::string(szOurs));
}

// The pool is shared by threads that each work on trees of their own (the
// platform target sets named values on the switch's worker): nodes made and
// freed on two threads at once all come back, with the blocks intact. Loads
// and clones take their nodes in batches and whole trees give theirs back
// at once; children arrays of a few entries live in pool nodes too.
TEST_F(ScriptDatumTest, PoolServesTwoThreadsAtOnce)
{
    // Taken before the threads start, so the final check is about the nodes made here.
    const int32_t nLive = Datum::GetLiveCount();
    auto work = [](int32_t nSeed) {
        for (int32_t nRound = 0; nRound < 200; ++nRound)
        {
            Datum* pRoot = new Datum;
            // A new node starts without a reference, unlike the results of Clone and LoadText, so
            // this one is what the Release at the end of the round gives back.
            pRoot->AddRef();
            ASSERT_EQ(pRoot->SetNameText("Root"), S_OK);
            for (int32_t i = 0; i < 40; ++i)
            {
                // Spreads 40 leaves over seven parents, five or six to each. With seed 3 the first
                // path is "A3.B0". The seed makes the two threads build their trees in a different
                // order.
                const std::string path = "A" + std::to_string((nSeed + i) % 7) + ".B" + std::to_string(i);
                Datum* pNode = pRoot->FindOrCreate(path.c_str());
                ASSERT_NE(pNode, nullptr);
                pNode->SetValueText(path.c_str());
            }
            // A second pass finds every node in place.
            for (int32_t i = 0; i < 40; ++i)
            {
                const std::string path = "A" + std::to_string((nSeed + i) % 7) + ".B" + std::to_string(i);
                const Datum* pNode = pRoot->Find(path.c_str());
                ASSERT_NE(pNode, nullptr);
                EXPECT_STREQ(pNode->GetValue().GetText(), path.c_str());
            }
            // Even rounds copy deeply; odd rounds share text with the original, which is still
            // alive and is digested below.
            Datum* pCopy = Datum::Clone(pRoot, nRound % 2 == 0);
            ASSERT_NE(pCopy, nullptr);
            std::string text;
            ASSERT_EQ(Datum::Format(pCopy, text), S_OK);
            Datum* pLoaded = Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "pool");
            ASSERT_NE(pLoaded, nullptr);
            // Compares the original with a tree that went through a copy, the writer and the
            // reader, so damage to a node on the way would change the digest.
            const Script::DatumDigest a = Datum::Digest(pRoot), b = Datum::Digest(pLoaded);
            EXPECT_EQ(std::memcmp(a.aBytes, b.aBytes, sizeof a.aBytes), 0);
            pLoaded->Release();
            pCopy->Release();
            pRoot->Release();
        }
    };
    std::thread other(work, 3);
    work(0);
    // The other thread must be done before the count is read, or its live nodes would be included.
    other.join();
    EXPECT_EQ(Datum::GetLiveCount(), nLive);
}
} // namespace

namespace
{
// Nodes under the datum, each checked to hold exactly the one reference of
// its parent's array.
int32_t CountSingleHeld(const Datum* p)
{
    // Counts the node passed in without checking its own references, since a root is held by the
    // caller and not by an array.
    int32_t n = 1;
    for (int32_t i = 0; i < p->GetCount(); ++i)
    {
        EXPECT_EQ(p->GetChild(i)->GetRefCount(), 1) << p->GetChild(i)->GetName().GetText();
        n += CountSingleHeld(p->GetChild(i));
    }
    return n;
}
} // namespace

// A block's children enter its array with the references the reader held
// for them: one each, every node accounted for, nothing left after release.
TEST_F(ScriptDatumTest, LoadedNodesHoldOneReferenceEach)
{
    {
        Tree tree(Load("Root = { a = 1; b = { c; d = \"x\"; e = { f; } } g.h = 2; i = 3 { j; } }"));
        ASSERT_NE(tree.p, nullptr);
        EXPECT_EQ(tree.p->GetRefCount(), 1);
        // Eleven nodes: Root and the letters a to j, where "g.h" stands for two of them. The equal
        // live count shows that the reader left no others behind.
        EXPECT_EQ(CountSingleHeld(tree.p), 11);
        EXPECT_EQ(Datum::GetLiveCount(), 11);
    }
    // The inner scope has ended and released the tree, so nothing may be left.
    EXPECT_EQ(Datum::GetLiveCount(), 0);
}

// Loads carve their nodes from blocks the pool hands them whole; a node
// still held when its tree goes keeps its block, and later loads and single
// nodes take the room around it without touching it.
TEST_F(ScriptDatumTest, NodesHeldPastTheirTreeStayIntact)
{
    // Each item is a named string with one child x that holds its number, for example A7 = "A 7" {
    // x = 7; }. Name, value and child can all be worked out from the index, so a node that was
    // overwritten later can be recognised.
    auto bigText = [](const char* pszTag, int32_t nItems) {
        std::string s = std::string(pszTag) + " =\r\n{\r\n";
        for (int32_t i = 0; i < nItems; ++i)
            s += "    " + std::string(pszTag) + std::to_string(i) + " = \"" + pszTag + " " + std::to_string(i) + "\" { x = " +
                 std::to_string(i) + "; }\r\n";
        return s + "}\r\n";
    };
    // Several blocks' worth of nodes.
    Datum* pFirst = Load(bigText("A", 3000));
    ASSERT_TRUE(pFirst);
    // Whole entries here and there, and lone leaves far apart (the only
    // node left in their block).
    std::vector<Datum*> held, leaves;
    // Holds the 11 entries 0, 97 and so on up to 970. The references have to be taken before the
    // tree is released.
    for (int32_t i = 0; i < 1000; i += 97)
    {
        held.push_back(pFirst->GetChild(i));
        held.back()->AddRef();
    }
    for (int32_t i = 1201; i < 3000; i += 500)
    {
        leaves.push_back(pFirst->GetChild(i)->GetChild(0));
        leaves.back()->AddRef();
    }
    pFirst->Release();
    // A held entry keeps its child x alive and so counts as two, but a held leaf does not keep its
    // parent: 11 * 2 + 4 = 26 nodes remain of 6001.
    EXPECT_EQ(Datum::GetLiveCount(), static_cast<int32_t>(held.size() * 2 + leaves.size()));

    Tree second(Load(bigText("B", 3000)));
    ASSERT_TRUE(second.p);
    // Single nodes, made and dropped outside a load, around the held ones.
    for (int32_t i = 0; i < 2000; ++i)
    {
        Datum* p = second->FindOrCreate(("Extra" + std::to_string(i)).c_str());
        ASSERT_TRUE(p);
        // Keeps each third node, 667 of the 2000, and drops the others at once, so that single
        // nodes are freed and reused between the held ones.
        if (i % 3)
        {
            EXPECT_TRUE(second->RemoveChild(p));
        }
    }
    Tree third(Load(bigText("C", 1000)));
    ASSERT_TRUE(third.p);

    for (size_t k = 0; k < held.size(); ++k)
    {
        const std::string n = std::to_string(k * 97);
        EXPECT_EQ(std::string(held[k]->GetName().GetText()), "A" + n);
        EXPECT_EQ(std::string(held[k]->GetValue().GetText()), "A " + n);
        ASSERT_EQ(held[k]->GetCount(), 1);
        EXPECT_EQ(std::string(held[k]->GetChild(0)->GetValue().GetText()), n);
    }
    // The trees loaded and edited meanwhile are whole too.
    ASSERT_EQ(second->GetCount(), 3000 + 667);
    for (int32_t i = 0; i < 3000; ++i)
    {
        const Datum* p = second->GetChild(i);
        ASSERT_EQ(p->GetCount(), 1);
        ASSERT_EQ(std::string(p->GetValue().GetText()), "B " + std::to_string(i));
        ASSERT_EQ(std::string(p->GetChild(0)->GetValue().GetText()), std::to_string(i));
    }
    // The nodes that were kept follow the 3000 loaded entries in the order they were made, so the
    // one at 3000 + i is Extra with the number i * 3.
    for (int32_t i = 0; i < 667; ++i)
        ASSERT_EQ(std::string(second->GetChild(3000 + i)->GetName().GetText()), "Extra" + std::to_string(i * 3));
    ASSERT_EQ(third->GetCount(), 1000);
    EXPECT_STREQ(third->GetChild(999)->GetChild(0)->GetValue().GetText(), "999");
    for (size_t k = 0; k < leaves.size(); ++k)
    {
        EXPECT_STREQ(leaves[k]->GetName().GetText(), "x");
        EXPECT_EQ(std::string(leaves[k]->GetValue().GetText()), std::to_string(1201 + k * 500));
    }
    for (Datum* p : held)
        p->Release();
    for (Datum* p : leaves)
        p->Release();
    // The held nodes have to be released first, as they are part of the live count. What remains
    // is the second and third tree, each node below their roots with a single reference.
    EXPECT_EQ(Datum::GetLiveCount(), CountSingleHeld(second.p) + CountSingleHeld(third.p));
}
