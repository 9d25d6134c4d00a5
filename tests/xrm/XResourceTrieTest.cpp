// The resource name trie: case and punctuation folding, refusal of bytes
// outside the alphabet, removal, the prefix search, and a random run checked
// against an independent model (a dictionary over folded names).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xrm/XResourceTrie.h"

namespace
{
// The trie asks an item for nothing but GetName, and Find hands back the very pointer that was
// inserted. An item must therefore outlive its place in the trie.
struct Item
{
    std::string name;
    const char* GetName() const { return name.c_str(); }
};

using Trie = XResourceTrie<Item>;

TEST(ResourceTrie, FoldsCaseAndPunctuationAndRefusesOtherBytes)
{
    auto pTrie = std::make_unique<Trie>();
    // The first two fold to one key: letters lose their case, and the dot, underscore, space and
    // hyphen all count as the same symbol.
    Item a{"Mesh.Grub_01"}, b{"MESH GRUB-01"}, bad{"Mesh$"}, c{"Mesh"};
    Item* pFound = nullptr;
    EXPECT_EQ(pTrie->Insert(&a), S_OK);
    EXPECT_EQ(pTrie->Insert(&b), E_FAIL); // the same key: the first keeps it
    const uint32_t uNodes = pTrie->GetNodesInUse();
    EXPECT_EQ(pTrie->Insert(&bad), E_FAIL);
    EXPECT_EQ(pTrie->GetNodesInUse(), uNodes); // refused before any node was made
    // A result of 1 means a well-formed name that is not stored, E_FAIL a name with a byte outside
    // the alphabet. Both must set the found pointer to null. "Zebra\x80" leaves the stored paths
    // at its first letter and still gives E_FAIL, so a bad byte counts even where the name could
    // not have matched.
    struct Case
    {
        const char* pszName;
        HRESULT hr;
        Item* pItem;
    } cases[] = {
        {"mesh.grub_01", S_OK, &a}, {"mesh(grub)01", S_OK, &a}, {"MESH*GRUB&01", S_OK, &a},
        {"Mesh.Grub", 1, nullptr},  // a prefix of a stored name
        {"Mesh.Grub_012", 1, nullptr}, {"Mesh$", E_FAIL, nullptr}, {"Zebra\x80", E_FAIL, nullptr},
        {"Mesh+Grub", E_FAIL, nullptr},
    };
    for (const Case& tc : cases)
    {
        EXPECT_EQ(pTrie->Find(tc.pszName, &pFound), tc.hr) << tc.pszName;
        EXPECT_EQ(pFound, tc.pItem) << tc.pszName;
    }
    // Every one of the twenty punctuation bytes is the same symbol.
    for (const char* p = ". _-\\/|:;@#!'\"%^&*()"; *p; ++p)
    {
        std::string name = std::string("Mesh") + *p + "Grub_01";
        EXPECT_EQ(pTrie->Find(name.c_str(), &pFound), S_OK) << name;
    }
    // "Mesh" is the start of a stored name, so the nodes of its path exist already; what was a
    // miss until now becomes an entry of its own.
    EXPECT_EQ(pTrie->Insert(&c), S_OK);
    EXPECT_EQ(pTrie->Find("MESH", &pFound), S_OK);
    EXPECT_EQ(pFound, &c);
}

TEST(ResourceTrie, RemoveKeepsOtherNamesAndLeavesAUsableRoot)
{
    auto pTrie = std::make_unique<Trie>();
    Item a{"Alpha"}, b{"AlphaBeta"}, c{"Gamma"};
    ASSERT_EQ(pTrie->Insert(&a), S_OK);
    ASSERT_EQ(pTrie->Insert(&b), S_OK);
    ASSERT_EQ(pTrie->Insert(&c), S_OK);
    // One node for the root and one per symbol not shared: 5 for "Alpha", 4 more for "Beta" and 5
    // for "Gamma", 15 in all.
    const uint32_t uFull = pTrie->GetNodesInUse();
    Item* pFound = nullptr;
    EXPECT_EQ(pTrie->Remove("alpha"), S_OK);
    EXPECT_EQ(pTrie->Find("Alpha", &pFound), 1);
    EXPECT_EQ(pTrie->Find("AlphaBeta", &pFound), S_OK);
    EXPECT_EQ(pFound, &b);
    EXPECT_EQ(pTrie->GetNodesInUse(), uFull); // "Alpha"'s nodes still lead to "AlphaBeta"
    // Punctuation is folded to a symbol, not skipped, so this key has ten symbols where
    // "AlphaBeta" has nine.
    EXPECT_EQ(pTrie->Remove("ALPHA.BETA"), 1); // a different key: nothing there
    EXPECT_EQ(pTrie->Remove("AlphaBeta"), S_OK);
    // All nine nodes of the path go, 15 - 9 = 6. The first five had been kept only for the longer
    // name, as "Alpha" itself was removed earlier.
    EXPECT_EQ(pTrie->GetNodesInUse(), 1u + 5u); // root and "Gamma"
    EXPECT_EQ(pTrie->Remove("Gam$"), E_FAIL);
    EXPECT_EQ(pTrie->Remove("Gamma"), S_OK);
    // The root is never given back, which is why the insert that follows works on an emptied trie.
    EXPECT_EQ(pTrie->GetNodesInUse(), 1u);
    EXPECT_EQ(pTrie->Insert(&a), S_OK);
    EXPECT_EQ(pTrie->Find("alpha", &pFound), S_OK);
}

TEST(ResourceTrie, FindMatchingTakesTheFirstNameInSymbolOrderWithTheTokenAfterThePrefix)
{
    auto pTrie = std::make_unique<Trie>();
    Item items[] = {{"Mesh"}, {"MeshSkinnedZ"}, {"Mesh9Skinned"}, {"MeshASkinned"}, {"Mesh_Skinned"},
                    {"MeshBskinned"}, {"Tank"}};
    for (Item& item : items)
        ASSERT_EQ(pTrie->Insert(&item), S_OK);
    Item* pFound = nullptr;
    // The prefix is folded like any name, but the token is compared with the item's own spelling,
    // letter case included. Among several matches, the order of the symbols decides and not the
    // order of insertion: letters first, then digits, then punctuation.
    EXPECT_EQ(pTrie->FindMatching("Mesh", "Skinned", &pFound), S_OK);
    EXPECT_EQ(pFound, &items[3]); // "A" < "S" < "9" < "."; "Bskinned" differs in case
    EXPECT_EQ(pTrie->FindMatching("MeshS", "Skinned", &pFound), 1); // "kinnedZ" lacks it
    EXPECT_EQ(pTrie->FindMatching("Mesh", "Mesh", &pFound), 1);   // a name equal to the prefix never matches
    EXPECT_EQ(pTrie->FindMatching("Mesh9", "Sk", &pFound), S_OK);
    EXPECT_EQ(pFound, &items[2]);
    // The prefix leaves the stored paths after "Tank", which holds an item:
    // that node's subtree is searched, with the prefix's length.
    Item tanks{"TankXXXbig"};
    ASSERT_EQ(pTrie->Insert(&tanks), S_OK);
    // The walk stops at "Tank", but five characters, the length of "TankQ", are still skipped in
    // each name. "TankXXXbig" leaves "XXbig", which contains the token.
    EXPECT_EQ(pTrie->FindMatching("TankQ", "big", &pFound), S_OK);
    EXPECT_EQ(pFound, &tanks);
    // Nothing stored begins with Z, so the walk gets no further than the root, which holds no
    // item.
    EXPECT_EQ(pTrie->FindMatching("Zz", "a", &pFound), 1);
    AssertCatcher asserts;
    EXPECT_EQ(pTrie->FindMatching("Me$h", "a", &pFound), E_INVALIDARG);
    // 256 characters is the first length refused. With 255 the search runs and merely finds
    // nothing.
    EXPECT_EQ(pTrie->FindMatching(std::string(256, 'M').c_str(), "a", &pFound), E_INVALIDARG);
    EXPECT_EQ(pTrie->FindMatching(std::string(255, 'M').c_str(), "a", &pFound), 1);
    EXPECT_EQ(pTrie->FindMatching("Mesh", "", &pFound), E_INVALIDARG);
    EXPECT_EQ(pFound, nullptr);
    // The bad byte, the overlong prefix and the empty token each raise one report; ordinary misses
    // raise none.
    EXPECT_EQ(asserts.Count(), 3u);
}

TEST(ResourceTrie, FullTrieRefusesAnInsertWithoutTouchingNodes)
{
    auto pTrie = std::make_unique<Trie>();
    // Long names fill the 131072 nodes quickly: each needs its own path
    // below a distinct first pair of symbols.
    std::vector<std::unique_ptr<Item>> items;
    // One character for each of the 37 symbols: 26 letters, 10 digits and a dot standing for all
    // punctuation.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.";
    uint32_t n = 0;
    // Each name has 4000 symbols and the first 37 differ in their first one, so each takes 4000
    // nodes. After 32 names, 1 + 32 * 4000 = 128001 nodes are used and 3071 are left, too few for
    // another, so the loop ends.
    while (pTrie->GetNodesInUse() + 4000 < Trie::kMaxNodes)
    {
        auto p = std::make_unique<Item>();
        p->name = std::string(1, alphabet[n % 37]) + alphabet[(n / 37) % 37] + std::string(3998, 'Q');
        ++n;
        ASSERT_EQ(pTrie->Insert(p.get()), S_OK);
        items.push_back(std::move(p));
    }
    const uint32_t uLeft = Trie::kMaxNodes - pTrie->GetNodesInUse();
    // Two leading symbols and uLeft more need uLeft + 2 nodes: 3073 where 3071 are free.
    Item tooLong{std::string(1, alphabet[n % 37]) + alphabet[(n / 37) % 37] + std::string(uLeft, 'Z')};
    AssertCatcher asserts;
    const uint32_t uBefore = pTrie->GetNodesInUse();
    EXPECT_EQ(pTrie->Insert(&tooLong), E_FAIL);
    // The shortage is noticed before any node is taken, so a refused name leaves no partial path
    // behind.
    EXPECT_EQ(pTrie->GetNodesInUse(), uBefore);
    EXPECT_TRUE(asserts.Saw("run out of nodes"));
    // Two symbols shorter, the name needs exactly the nodes that are left, so the last free node
    // can be used.
    Item fits{tooLong.name.substr(0, tooLong.name.size() - 2)};
    EXPECT_EQ(pTrie->Insert(&fits), S_OK);
}

// Writes names as hex digits so that spaces, quotes and control bytes survive a line-based text
// file: "aB" becomes "6142". An empty string becomes "-", which keeps its field from vanishing.
std::string Hex(const std::string& s)
{
    if (s.empty())
        return "-";
    std::string out;
    char buf[3];
    // The loop variable is unsigned on purpose: a negative char would be widened and print as
    // "ffffffc3" instead of "c3", which does not fit the buffer.
    for (unsigned char c : s)
    {
        std::snprintf(buf, sizeof(buf), "%02x", c);
        out += buf;
    }
    return out;
}

TEST(ResourceTrie, RandomOperationsAgreeWithAnIndependentModel)
{
    // A fixed seed makes mt19937 give the same numbers on each run, so a disagreement can be
    // repeated.
    std::mt19937 rng(20261214);
    // Few letters and short names make equal keys and shared prefixes frequent.
    const std::string letters = "aAbBcCdDeE01";
    const std::string punct = ". _-\\/|:;@#!'\"%^&*()";
    auto randomName = [&](size_t nMax) {
        std::string s;
        const size_t n = 1 + rng() % nMax;
        for (size_t i = 0; i < n; ++i)
        {
            // About 75 in 100 characters are letters or digits, 23 punctuation and 2 bytes the
            // trie refuses.
            const uint32_t r = rng() % 100;
            if (r < 75)
                s += letters[rng() % letters.size()];
            else if (r < 98)
                s += punct[rng() % punct.size()];
            else
                s += "$~\x01\xC3"[rng() % 4];
        }
        return s;
    };
    auto pTrie = std::make_unique<Trie>();
    std::vector<std::unique_ptr<Item>> items;
    std::ostringstream ops;
    // Holds the answers to inserts, finds and prefix searches, in order. Removals add no entry, so
    // the model must print nothing for them either.
    std::vector<std::string> results;
    for (int i = 0; i < 4000; ++i)
    {
        const uint32_t r = rng() % 100;
        Item* pFound = nullptr;
        if (r < 45)
        {
            auto p = std::make_unique<Item>();
            p->name = randomName(6);
            ops << "I " << Hex(p->name) << "\n";
            const HRESULT hr = pTrie->Insert(p.get());
            // items.size() is read before the push below, so it is the index this item is about to
            // get. Refused items are kept as well, which makes the index equal to the number of
            // inserts before it.
            results.push_back(hr == S_OK ? "0 " + std::to_string(items.size()) : "E");
            items.push_back(std::move(p));
        }
        else if (r < 80)
        {
            const std::string name = randomName(6);
            ops << "F " << Hex(name) << "\n";
            const HRESULT hr = pTrie->Find(name.c_str(), &pFound);
            std::string res = hr == S_OK ? "0 " : hr == 1 ? "1" : "E";
            if (hr == S_OK)
                for (size_t k = 0; k < items.size(); ++k)
                    if (items[k].get() == pFound)
                        res += std::to_string(k);
            results.push_back(res);
        }
        else if (r < 88)
        {
            const std::string name = randomName(6);
            ops << "R " << Hex(name) << "\n";
            // The result is not compared; a wrong removal shows in the answers of later
            // operations.
            pTrie->Remove(name.c_str());
        }
        else
        {
            std::string prefix = randomName(3);
            // One prefix in four is made empty, so searches over the whole trie are tried too.
            if (rng() % 4 == 0)
                prefix.clear();
            std::string token(1, letters[rng() % letters.size()]);
            ops << "M " << Hex(prefix) << " " << Hex(token) << "\n";
            const HRESULT hr = pTrie->FindMatching(prefix.c_str(), token.c_str(), &pFound);
            std::string res = hr == S_OK ? "0 " : hr == 1 ? "1" : "E";
            if (hr == S_OK)
                for (size_t k = 0; k < items.size(); ++k)
                    if (items[k].get() == pFound)
                        res += std::to_string(k);
            results.push_back(res);
        }
    }
    TempDir dir;
    const std::string in = dir.File("ops.txt"), out = dir.File("model.txt");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the model reads it.
    std::ofstream(in) << ops.str();
    AssertCatcher asserts; // FindMatching reports prefixes outside the alphabet
    const std::string cmd =
        "python3 " + std::string(QOR_TEST_DATA_DIR) + "/xrm/trie_model.py < " + in + " > " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream model(out);
    std::string line;
    size_t i = 0, nFound = 0;
    while (std::getline(model, line))
    {
        ASSERT_LT(i, results.size());
        EXPECT_EQ(results[i], line) << "operation result " << i;
        // Counts every answer that starts with 0, accepted inserts as well as finds and prefix
        // matches.
        nFound += line[0] == '0';
        ++i;
    }
    // Without this, a model that stopped early would pass on the lines it did print.
    EXPECT_EQ(i, results.size());
    EXPECT_GT(nFound, 400u); // the run exercised hits, not only misses
}
} // namespace
