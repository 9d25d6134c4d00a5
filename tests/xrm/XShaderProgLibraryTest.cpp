// The shader program library of the graphical resource manager: loading,
// merging later library files into programs in use, adding programs and
// deriving skinned members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XrmTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/TestContainers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_PsShaders.h"

namespace
{
using ShaderLibraryTest = GrmFixture;

// Returns the program with one reference, which the caller owns. With no source name given, the
// program's text comes from the library alone.
template <class T>
T* NewProgram(const char* pszText, const char* pszSource = "")
{
    T* p = QorCreateInstance<T>();
    p->AddRef();
    p->SetShaderProg(pszText);
    p->m_strSrcFileName = pszSource;
    return p;
}

// A library file of (name, program) entries, written into the folder.
std::string WriteLibrary(const TempDir& dir, const char* pszFile,
                         const std::vector<std::pair<const char*, XPsProg*>>& entries)
{
    XShaderProgLibraryFolder* pFolder = QorCreateInstance<XShaderProgLibraryFolder>();
    pFolder->AddRef();
    for (const auto& [pszName, pProg] : entries)
    {
        XShaderProgLibraryReference* pEntry = QorCreateInstance<XShaderProgLibraryReference>();
        pEntry->AddRef();
        pEntry->m_strName = pszName;
        // The entry holds the program from here and the folder will hold the entry, so both local
        // references can be dropped. WriteLibrary thereby uses up the reference made by
        // NewProgram, and callers must not touch the program afterwards.
        pEntry->m_pProg.Set(pProg);
        QorMFAppendRef(pFolder, &XShaderProgLibraryFolder::m_ProgLibrary, pEntry);
        pEntry->Release();
        pProg->Release();
    }
    const std::vector<uint8_t> bytes = SaveGraph(pFolder);
    pFolder->Release();
    return dir.Write(pszFile, std::string(bytes.begin(), bytes.end()));
}

// Gives "(none)" for an object that is not a shader program, so a comparison fails with a readable
// message instead of a crash.
std::string Text(XContainer* p)
{
    XPsProg* pProg = QorDynamicCast<XPsProg>(p);
    return pProg ? std::string(static_cast<const char*>(pProg->m_strShaderProg)) : "(none)";
}
} // namespace

TEST_F(ShaderLibraryTest, MergingReplacesProgramTextInPlace)
{
    // An empty library answers both lookups with null, by index and by name.
    EXPECT_EQ(m_pManager->GetShaderProgramCount(), 0u);
    EXPECT_EQ(m_pManager->GetShaderProgram(0), nullptr);
    EXPECT_EQ(m_pManager->FindShaderProgram("Water"), nullptr);

    TempDir dir;
    const std::string strSource = dir.Write("Sky.cg", "float4 main() : COLOR { return 1; }");
    // Three cases for the merge to come: a program without a source file, one whose file exists
    // and one whose file does not.
    const std::string strFirst = WriteLibrary(dir, "first.qor",
                                              {{"Water", NewProgram<XPsFragProg>("old water")},
                                               {"Sky", NewProgram<XPsFragProg>("old sky", strSource.c_str())},
                                               {"Lost", NewProgram<XPsFragProg>("old lost", "/no/such/file.cg")}});
    ASSERT_EQ(m_pManager->LoadShaderLibrary(strFirst.c_str()), S_OK);
    ASSERT_EQ(m_pManager->GetShaderProgramCount(), 3u);
    XContainer* pWater = m_pManager->FindShaderProgram("Water");
    ASSERT_NE(pWater, nullptr);
    EXPECT_EQ(m_pManager->FindShaderProgram("water"), nullptr); // letter case counts
    // Puts the program in the state of one already compiled and in use. Otherwise the checks after
    // the merge could pass without the merge having reset anything.
    static_cast<XPsProg*>(pWater)->m_bCompiled = true;
    pWater->ClearChanged();

    // A shape drawing with cached handles forgets them on a merge.
    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->AddRef();
    // The shape is never given one of the programs, so the merge must reach shapes in general and
    // not just users of a replaced program.
    pShape->m_bGeometryParameterHandlesValid = true;
    pShape->m_bTextureParameterHandlesValid = true;

    const std::string strSecond = WriteLibrary(dir, "second.qor",
                                               {{"Water", NewProgram<XPsFragProg>("new water")},
                                                {"Sky", NewProgram<XPsFragProg>("new sky")},
                                                {"Lost", NewProgram<XPsFragProg>("new lost")},
                                                {"Lava", NewProgram<XPsFragProg>("lava")}});
    AssertCatcher reports;
    ASSERT_EQ(m_pManager->LoadShaderLibrary(strSecond.c_str()), S_OK);
    // Three of the four names were known and kept their entries; "Lava" alone is new, and it is
    // appended at index 3.
    EXPECT_EQ(m_pManager->GetShaderProgramCount(), 4u);
    // The same object, new text, to be compiled again.
    EXPECT_EQ(m_pManager->FindShaderProgram("Water"), pWater);
    EXPECT_EQ(Text(pWater), "new water");
    EXPECT_FALSE(static_cast<XPsProg*>(pWater)->m_bCompiled);
    EXPECT_TRUE(pWater->IsChanged());
    // A program with a source file takes the file's text; one whose file is
    // gone keeps its text and is reported.
    EXPECT_EQ(Text(m_pManager->FindShaderProgram("Sky")), "float4 main() : COLOR { return 1; }");
    EXPECT_EQ(Text(m_pManager->FindShaderProgram("Lost")), "old lost");
    EXPECT_TRUE(reports.Saw("Failed to load Fragment Shader /no/such/file.cg"));
    EXPECT_EQ(Text(m_pManager->GetShaderProgram(3)), "lava");
    EXPECT_FALSE(pShape->m_bGeometryParameterHandlesValid);
    EXPECT_FALSE(pShape->m_bTextureParameterHandlesValid);
    pShape->Release();

    // A file that does not load leaves the library as it was.
    reports.Clear();
    // HRESULT failures are negative, and the test asks for any failure, not for a certain code.
    EXPECT_LT(m_pManager->LoadShaderLibrary(dir.File("missing.qor").c_str()), 0);
    EXPECT_TRUE(reports.Saw("XSUCCEEDED(hRes)"));
    EXPECT_EQ(m_pManager->GetShaderProgramCount(), 4u);
    // Index 4 is one past the last of four programs: the answer is null, together with a report.
    EXPECT_EQ(m_pManager->GetShaderProgram(4), nullptr);
    EXPECT_TRUE(reports.Saw("uProgIndex < uNumShaderProgs"));
}

TEST_F(ShaderLibraryTest, SkinnedNamesDeriveAMemberWithThatBoneCount)
{
    TempDir dir;
    XPsSkinnedVertProg* p16 = NewProgram<XPsSkinnedVertProg>("skin 16");
    p16->m_uBoneCount = 16;
    XPsSkinnedVertProg* p20 = NewProgram<XPsSkinnedVertProg>("skin 20");
    p20->m_uBoneCount = 20;
    ASSERT_EQ(m_pManager->LoadShaderLibrary(
                  WriteLibrary(dir, "lib.qor", {{"Hero.Skinned.16", p16}, {"Hero.Skinned.20", p20}}).c_str()),
              S_OK);
    // The name splits into a family, "Hero.Skinned.", and a bone count, 24. As the family has
    // members but none with this count, the lookup itself makes one from the first member, sets
    // the count and adds it to the library, so a find can change the program count.
    XContainer* p24 = m_pManager->FindShaderProgram("Hero.Skinned.24");
    ASSERT_NE(p24, nullptr);
    XPsSkinnedVertProg* pSkinned = QorDynamicCast<XPsSkinnedVertProg>(p24);
    ASSERT_NE(pSkinned, nullptr);
    EXPECT_EQ(pSkinned->m_uBoneCount, 24);
    EXPECT_EQ(Text(p24), "skin 16"); // the first member of the family
    EXPECT_TRUE(p24->IsChanged());
    // The new member is a separate object; the one it was derived from is still found under its
    // own name.
    EXPECT_NE(p24, m_pManager->FindShaderProgram("Hero.Skinned.16"));
    EXPECT_EQ(m_pManager->GetShaderProgramCount(), 3u);
    // A second lookup finds the stored member and derives nothing more, so the count stays at 3.
    EXPECT_EQ(m_pManager->FindShaderProgram("Hero.Skinned.24"), p24);
    EXPECT_EQ(m_pManager->GetShaderProgramCount(), 3u);
    // In turn: a family with no members, a count that is not a number, a name without the
    // "Skinned" part, and an empty count. None of them derives a program.
    for (const char* pszMiss : {"Villain.Skinned.24", "Hero.Skinned.2x", "Hero.Unskinned.24", "Hero.Skinned."})
        EXPECT_EQ(m_pManager->FindShaderProgram(pszMiss), nullptr) << pszMiss;
}

TEST_F(ShaderLibraryTest, AddingANameAddsOnceAndReplacesTextAfterwards)
{
    XPsFragProg* pFirst = NewProgram<XPsFragProg>("first");
    XPsFragProg* pSecond = NewProgram<XPsFragProg>("second");
    EXPECT_EQ(m_pManager->AddShaderProgram("Glow", pFirst), S_OK);
    EXPECT_EQ(m_pManager->GetShaderProgramCount(), 1u);
    // Clears the mark left from setting the text, so that IsChanged below can be true only because
    // of the second add.
    pFirst->ClearChanged();
    // The name is taken, so the stored object stays and receives the text; the second program
    // itself is not put into the library.
    EXPECT_EQ(m_pManager->AddShaderProgram("Glow", pSecond), S_OK);
    EXPECT_EQ(m_pManager->GetShaderProgramCount(), 1u);
    EXPECT_EQ(m_pManager->FindShaderProgram("Glow"), pFirst);
    EXPECT_EQ(Text(pFirst), "second");
    EXPECT_TRUE(pFirst->IsChanged());
    // Having lent its text to "Glow" does not tie the second program to that name; under a new
    // name it becomes an entry of its own.
    EXPECT_EQ(m_pManager->AddShaderProgram("Other", pSecond), S_OK);
    EXPECT_EQ(m_pManager->GetShaderProgramCount(), 2u);
    // Gives up the test's own references, which AddShaderProgram did not take over.
    pFirst->Release();
    pSecond->Release();
}
