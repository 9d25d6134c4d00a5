// Module loading: the hand-checked golden modules, both byte orders, the
// section checks and a table of malformed modules refused cleanly.
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptModuleSupport.h"
#include "script/Script.h"
#include "script/ScriptChunk.h"
#include "script/ScriptStore.h"
#include "script/ScriptToken.h"

namespace
{
using ScriptTest::AllReports;
using ScriptTest::Assemble;
using ScriptTest::LoadBytes;
using ScriptTest::LoadSource;

// Packs each word as four bytes, low byte first, so 0x1234 becomes 34 12 00 00. The mark bytes FF
// 00 go in front unless bMark is false, which lets the later part of a module be built apart and
// joined on behind bytes that are not whole words.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, bool bMark = true)
{
    std::vector<uint8_t> bytes;
    if (bMark)
        bytes = {0xFF, 0x00};
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

// The smallest module, written out by hand: mark, G E D I = 0, one code
// word (Halt), R L S B A = 0, no recode point.
const std::vector<uint8_t> kSmallest = Words({0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0xFFFFFFFF});

// "3+4" into static 0, by hand: PushS 3, PushS 4, AddS, PopSsr 0, Halt,
// with one uninitialised static.
const std::vector<uint8_t> kThreePlusFour =
    Words({0, 0, 0, 0, 8, 51, 3, 51, 4, 167, 85, 0, 3, 0, 0, 1, 0, 0, 0, 0xFFFFFFFF});

class ScriptChunkTest : public ScriptTest::HostFixture
{
};

TEST_F(ScriptChunkTest, GoldenModulesMatchTheAssembler)
{
    // Two mark bytes and twelve words of four bytes make 50.
    EXPECT_EQ(kSmallest.size(), 50u);
    EXPECT_EQ(Assemble("Halt\n"), kSmallest);
    // The uninitialised static adds one word, its kind 0, behind the static count of 1; the code
    // count of 8 covers operands as well as instructions.
    EXPECT_EQ(Assemble(".static none\nPushS 3\nPushS 4\nAddS\nPopSsr 0\nHalt\n"), kThreePlusFour);
}

TEST_F(ScriptChunkTest, SmallestModuleFinishesAtItsFirstInstruction)
{
    ASSERT_EQ(LoadBytes("small", kSmallest), S_OK);
    uint32_t nFibre = 0;
    ASSERT_EQ(Script::Exec("small", &nFibre), S_OK);
    // Exec sets the fibre up but runs none of its code, so it is still alive here; the one Pump
    // below takes it through Halt.
    EXPECT_TRUE(Script::IsFibreAlive(nFibre));
    Script::Pump();
    EXPECT_FALSE(Script::IsFibreAlive(nFibre));
    EXPECT_EQ(AllReports(), "");
}

TEST_F(ScriptChunkTest, BigEndianModuleLoadsTheSameModule)
{
    const char* pszSource = ".export Answer none\n.static t:\"seven\"\n.text hello \"hi\"\n"
                            "PushS 3\nPushS 4\nAddS\nPopG Answer\nPushT hello\nSubSp 1\nHalt\n";
    std::vector<uint8_t> little = Assemble(pszSource);
    std::vector<uint8_t> big = Assemble(std::string(".big\n") + pszSource);
    ASSERT_EQ(little.size(), big.size());
    // The mark gives the byte order away: FF 00 when words are stored low byte first, 00 FF when
    // high byte first.
    EXPECT_EQ(big[0], 0x00);
    EXPECT_EQ(big[1], 0xFF);
    // Texts are byte runs: the same bytes in both orders.
    std::string sLittle(little.begin(), little.end()), sBig(big.begin(), big.end());
    EXPECT_NE(sBig.find("seven"), std::string::npos);
    // The length 3 makes the search include the terminating nul; without it the string would stop
    // at "hi" and a text stored without its end would pass.
    EXPECT_NE(sBig.find(std::string("hi\0", 3)), std::string::npos);
    for (const std::vector<uint8_t>* p : {&little, &big})
    {
        // Both passes load under the name "m" and export Answer, so the second needs a fresh host.
        // Otherwise the 7 it reads could be the one the first pass stored.
        Restart();
        ASSERT_EQ(LoadBytes("m", *p), S_OK) << AllReports();
        ASSERT_EQ(Script::Exec("m", nullptr), S_OK);
        Script::Pump();
        int32_t n = 0;
        EXPECT_EQ(Script::FindGlobal(Script::Token::CalcHash("Answer")).GetSint(&n), S_OK);
        EXPECT_EQ(n, 7);
        EXPECT_EQ(AllReports(), "");
    }
}

TEST_F(ScriptChunkTest, MalformedModulesAreRefused)
{
    // Each row is sound up to the one count, index or size it is about, then wrong there, so the
    // sections must be checked in file order. In "rebased offset at the code end" the code is the
    // two words 11 and 2, and the one rebase entry names index 1; the word there is 2, equal to
    // the code count and so one past the last valid offset. In "inline text not terminated" the
    // size 2 covers the bytes 41 41, neither of them a nul.
    struct Case
    {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
        // Looked for as a part of the reports, not compared with the whole.
        const char* pszMessage;
    } cases[] = {
        {"empty after the mark", Words({}), "couldn't load global data buffer size"},
        {"global count beyond the file", Words({0x40000000, 0}), "section count exceeds the bytes left"},
        {"more exports than globals", Words({0, 1, 0, 0}), "size of export table exceeds size of global buffer"},
        {"imports leave globals unused", Words({2, 0, 0, 1, 0x1234, 0}), "size of import table exceeds size of global buffer"},
        {"unknown import", Words({1, 0, 0, 1, 0x1234, 0}), "the value 0x00001234 is undefined"},
        {"depend name of 257", Words({0, 0, 1, 257}), "dependent script name size too large"},
        {"code count beyond the file", Words({0, 0, 0, 0, 0x10000000, 3}), "section count exceeds the bytes left"},
        {"rebase index at the code end", Words({0, 0, 0, 0, 1, 3, 1, 1}), "rebase offset exceeds source buffer size"},
        {"rebased offset at the code end", Words({0, 0, 0, 0, 2, 11, 2, 1, 1}), "invalid rebased address in source buffer instruction"},
        {"linker index outside the code", Words({0, 0, 0, 0, 1, 3, 0, 1, 5}), "linker offset exceeds source buffer size"},
        {"linker global outside the buffer", Words({0, 0, 0, 0, 2, 61, 0, 0, 1, 1}), "linker offset exceeds global buffer size"},
        {"static count beyond the file", Words({0, 0, 0, 0, 1, 3, 0, 0, 0x7FFFFFFF}), "section count exceeds the bytes left"},
        {"inline text not terminated", Words({0, 0, 0, 0, 1, 3, 0, 0, 0, 2, 0x4141}), "inline buffer does not end with a terminated text"},
        {"inline size beyond the file", Words({0, 0, 0, 0, 1, 3, 0, 0, 0, 100}), "section count exceeds the bytes left"},
        {"event outside the code", Words({0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 1, 7, 1, 0xFFFFFFFF}), "asynch offset exceeds source buffer size"},
        {"recode outside the code", Words({0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 1}), "recode offset exceeds source buffer size"},
        {"no recode section", Words({0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0}), "couldn't read recode offset"},
        {"text record longer than the file", Words({1, 1, 0x77, 2, 1000}), "longer than the stream"},
    };
    for (const Case& c : cases)
    {
        // A restarted host per row keeps the reports and the script count below down to what this
        // row caused.
        Restart();
        EXPECT_NE(LoadBytes("bad", c.bytes), S_OK) << c.pszWhat;
        EXPECT_NE(AllReports().find(c.pszMessage), std::string::npos) << c.pszWhat << "\n" << AllReports();
        EXPECT_NE(AllReports().find("\t...from script 'bad'\n"), std::string::npos) << c.pszWhat;
        // A refused module must not stay registered under its name, even when the fault lies in
        // its last section.
        EXPECT_EQ(Script::GetScriptCount(), 0u) << c.pszWhat;
        // Nothing the module published stays behind.
        EXPECT_EQ(Script::GetStore()->Find(0x77), nullptr) << c.pszWhat;
    }
}

TEST_F(ScriptChunkTest, DependNameOf256IsAccepted)
{
    std::string name(255, 'd');
    // No globals, no exports, one dependency with a name size of 256. The size counts the
    // terminating nul, so 255 letters are the longest name that fits.
    std::vector<uint8_t> bytes = Words({0, 0, 1, 256});
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    // Goes on from the import count: no imports, one code word, five empty sections and no recode
    // point. It has no mark, since the module already began with one.
    std::vector<uint8_t> tail = Words({0, 1, 3, 0, 0, 0, 0, 0, 0xFFFFFFFF}, false);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    // The dependency is loaded first so that the outer module finds it by name.
    ASSERT_EQ(LoadSource(name.c_str(), "Halt\n"), S_OK);
    EXPECT_EQ(LoadBytes("outer", bytes), S_OK) << AllReports();
    // One reference is from the script's own load and one from the outer module that depends on
    // it.
    EXPECT_EQ(Script::GetScriptRefs(name.c_str()), 2u);
}

// The assembler makes only modules the loader can take: a dependency's name
// of 255 bytes lists back the same, one of 256 is refused with its line.
TEST_F(ScriptChunkTest, TheAssemblerRefusesADependNameTheLoaderCannotTake)
{
    // The last length accepted, the first refused, and one well past the limit.
    for (size_t nLength : {size_t(255), size_t(256), size_t(300)})
    {
        const std::string name(nLength, 'd');
        // The directive stands on the second line so that the expected error can show that the
        // line number is counted.
        const std::string source = "Halt\n.depend \"" + name + "\"\n";
        std::vector<uint8_t> bytes;
        std::string error;
        const bool bMade = LefAsm::Assemble(source, &bytes, &error);
        EXPECT_EQ(bMade, nLength <= 255) << nLength;
        if (!bMade)
        {
            EXPECT_EQ(error, "line 2: a module name is longer than 255 bytes") << nLength;
            continue;
        }
        std::string text;
        ASSERT_TRUE(LefAsm::Disassemble(bytes, &text, &error)) << error;
        EXPECT_NE(text.find(".depend \"" + name + "\"\n"), std::string::npos);
    }
}

// A ".global" count the module's bytes cannot back is refused by the loader,
// so the assembler refuses it too; one they can back lists back the same.
TEST_F(ScriptChunkTest, TheAssemblerRefusesAGlobalCountTheLoaderCannotTake)
{
    struct Case
    {
        const char* pszSource;
        const char* pszError; // nullptr: assembles and lists back
    };
    // The module with a lone Halt is 50 bytes long. Behind its mark and the global count 44 bytes
    // are left, fewer than the 48 globals asked for. The last row is two to the power of 32, one
    // more than a 32-bit count can hold.
    const Case cases[] = {
        {".global 2\nHalt\n", nullptr},
        {".global 48\nHalt\n", "a global count of 48 is more than the module's"},
        {".big\n.depend \"\x93\r\xd7\"\n\n.global 48\n", "a global count of 48 is more than the module's"},
        {".global -1\nHalt\n", "line 1: bad count"},
        {".global 0x100000000\nHalt\n", "line 1: bad count"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        const bool bMade = LefAsm::Assemble(c.pszSource, &bytes, &error);
        EXPECT_EQ(bMade, c.pszError == nullptr) << c.pszSource;
        if (!bMade)
        {
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix and leaves the rest of the message open.
            EXPECT_EQ(error.rfind(c.pszError, 0), 0u) << error;
            continue;
        }
        std::string text;
        EXPECT_TRUE(LefAsm::Disassemble(bytes, &text, &error)) << c.pszSource << error;
    }
}

TEST_F(ScriptChunkTest, FailedImportWithdrawsExportsSoTheModuleLoadsAgain)
{
    const char* pszBad = ".export Shared u:1\n.import Missing\nHalt\n";
    // Exports are published before imports are resolved, so Shared is already in the store when
    // Missing fails and has to be taken out again.
    EXPECT_NE(LoadSource("m", pszBad), S_OK);
    EXPECT_EQ(Script::GetStore()->Find(Script::Token::CalcHash("Shared")), nullptr);
    // The same module name and the same export are used again, so a remnant of either from the
    // failed load would get in the way here.
    EXPECT_EQ(LoadSource("m", ".export Shared u:1\nHalt\n"), S_OK) << AllReports();
}

TEST_F(ScriptChunkTest, LinkerBindsNativesDirectlyAndGlobalsByAddress)
{
    // The library is loaded but not run: the initial value 41 is in the store from loading alone.
    ASSERT_EQ(LoadSource("lib", ".export Counter u:41\nHalt\n"), S_OK);
    // The import of another module's export, and of a native.
    ASSERT_EQ(LoadSource("user", ".import Counter\n.import NoOperation\nCallNative NoOperation\nPushG Counter\nIncU\nPopG Counter\nHalt\n"),
              S_OK)
        << AllReports();
    ASSERT_EQ(Script::Exec("user", nullptr), S_OK);
    Script::Pump();
    uint32_t n = 0;
    EXPECT_EQ(Script::FindGlobal(Script::Token::CalcHash("Counter")).GetUint(&n), S_OK);
    // The importing script adds one to the exporter's own global, 41 to 42. Had it been bound to a
    // copy, the lookup by hash would still give 41.
    EXPECT_EQ(n, 42u);
    EXPECT_EQ(AllReports(), "");
}
} // namespace
