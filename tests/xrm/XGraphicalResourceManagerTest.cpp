// The graphical resource manager: bundles, single resources, string tables,
// name lookups, the descriptor table, sections and lights.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "XrmTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "support/TestContainers.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "xctr/XObjectList.h"
#include "xs/XS_CullSort.h"

namespace
{
std::vector<std::pair<uint32_t, uint32_t>> g_Progress;
void RecordProgress(uint32_t uIndex, uint32_t uCount)
{
    g_Progress.push_back({uIndex, uCount});
}

using ManagerTest = GrmFixture;

TEST_F(ManagerTest, InitialiseSetsUpTheCullSortBins)
{
    // Two bins a layer, the even one by render state and the odd one back
    // to front, and a last bin that is never drawn.
    EXPECT_EQ(m_pCullSort->GetBinCount(), kCullSortBins);
    // The geometry class is also the bin number for the first two classes, so class 0 goes to the
    // first layer's state-sorted bin and class 1 to its back-to-front one.
    EXPECT_EQ(m_pCullSort->GetGeomClassBin(0), 0u);
    EXPECT_EQ(m_pCullSort->GetGeomClassBin(1), 1u);
    for (uint32_t nBin = 0; nBin + 1 < kCullSortBins; ++nBin)
        ASSERT_EQ(m_pCullSort->GetBinSortMode(nBin), nBin % 2) << nBin;
    // The last bin falls outside the even and odd pattern: its mode is 4, which is why the loop
    // above stops one short of it.
    EXPECT_EQ(m_pCullSort->GetBinSortMode(kCullSortBins - 1), 4u);
}

// The archive holds a duplicate name and an object of the wrong class in the midst of good ones,
// to show what the loader skips, what it keeps and what can still be found by name.
TEST_F(ManagerTest, BundlesKeepTheFirstOfEqualNamesAndReportProgress)
{
    XNode* pStray = QorCreateInstance<XNode>(); // not a descriptor: skipped with a report
    std::vector<std::pair<GUID, XContainer*>> objects;
    // The first and third names are equal to the manager: it ignores case and treats a dot, an
    // underscore and a space alike, as the lookup of "mesh alpha" below shows.
    for (const char* psz : {"Mesh.Alpha", "Beta", "MESH_alpha"})
    {
        XNullDescriptor* p = QorCreateInstance<XNullDescriptor>();
        p->SetResourceId(psz);
        objects.push_back({GUID_GraphicalResource, p});
    }
    // The stray goes in third, before the last descriptor, so the loader has to carry on after
    // skipping it.
    objects.insert(objects.begin() + 2, {GUID_GraphicalResource, pStray});
    const std::vector<uint8_t> bytes = MakeArchive(objects);

    g_Progress.clear();
    EXPECT_EQ(m_pManager->SetProgressCallback(&RecordProgress), nullptr);
    AssertCatcher asserts;
    ASSERT_EQ(m_pManager->LoadBundleFrom("B1", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    // The one report is for the stray object. The duplicate name is accepted without one.
    EXPECT_EQ(asserts.Count(), 1u);
    // The first two pairs come before the number of objects is known. The total is 4 because the
    // stray counts as a step too, though only three resources are kept.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0}, {0, 0}, {0, 4}, {0, 4},
                                                                 {1, 4}, {2, 4}, {3, 4}, {4, 4}};
    EXPECT_EQ(g_Progress, expected);
    // Setting a callback gives back the one it replaces, so a caller can put the old one back.
    EXPECT_EQ(m_pManager->SetProgressCallback(nullptr), &RecordProgress);

    IXBaseResourceDescriptor* pAlpha = m_pManager->FindDescriptor("mesh alpha");
    ASSERT_NE(pAlpha, nullptr);
    EXPECT_STREQ(pAlpha->GetResourceId(), "Mesh.Alpha");
    EXPECT_TRUE(pAlpha->IsLoaded());
    EXPECT_EQ(m_pManager->HasResource("BETA"), S_OK);
    // Three answers: S_OK for a name that is present, 1 for a well-formed name that is absent, and
    // E_FAIL for a name with a character that names cannot hold. A plain test for success would
    // take the 1 for a hit.
    EXPECT_EQ(m_pManager->HasResource("Gamma"), 1);
    EXPECT_EQ(m_pManager->HasResource("Be$a"), E_FAIL);
    EXPECT_EQ(m_pManager->FindDescriptor("Be$a"), nullptr);
    // The bundle counts its own resources, so the duplicate that lost its name is still in it, at
    // index 2, while the stray is not.
    EXPECT_EQ(m_pManager->GetBundleResourceCount("B1"), 3u);
    XString strName;
    EXPECT_EQ(m_pManager->GetBundleResourceName(&strName, "B1", 2), S_OK);
    EXPECT_STREQ(strName, "MESH_alpha");
    EXPECT_EQ(m_pManager->GetBundleResourceName(&strName, "B1", 3), E_FAIL);
    // A failed call also empties the string, so the name from the call before is not left
    // standing.
    EXPECT_STREQ(strName, "");

    // The same name twice fails; another name holding the same resource
    // name leaves the first in the trie, and unloading either removes it.
    EXPECT_EQ(m_pManager->LoadBundleFrom("B1", bytes.data(), static_cast<uint32_t>(bytes.size())), E_FAIL);
    const std::vector<uint8_t> other = MakeBundle<XNullDescriptor>({"beta"});
    ASSERT_EQ(m_pManager->LoadBundleFrom("B2", other.data(), static_cast<uint32_t>(other.size())), S_OK);
    IXBaseResourceDescriptor* pBeta = m_pManager->FindDescriptor("Beta");
    ASSERT_NE(pBeta, nullptr);
    EXPECT_STREQ(pBeta->GetResourceId(), "Beta");
    EXPECT_EQ(m_pManager->UnloadBundle("B2"), S_OK);
    EXPECT_EQ(m_pManager->FindDescriptor("Beta"), nullptr);
    EXPECT_NE(m_pManager->FindDescriptor("Mesh.Alpha"), nullptr);
    EXPECT_EQ(m_pManager->UnloadBundle("B1"), S_OK);
    EXPECT_EQ(m_pManager->UnloadBundle("B1"), E_FAIL);
    EXPECT_EQ(m_pManager->FindDescriptor("Mesh.Alpha"), nullptr);
    // The duplicate and the stray must be gone as well: a resource that cannot be found by name is
    // still owned and freed by its bundle.
    EXPECT_EQ(XNullDescriptor::GetLiveCount(), 0u);
    EXPECT_EQ(XNode::c_class.GetInstanceCount(), 0u);
}

TEST_F(ManagerTest, AFailedBundleLeavesNoRecordAndBadSectionsAreRefused)
{
    AssertCatcher asserts;
    const std::vector<uint8_t> garbage(64, 0x5A);
    EXPECT_EQ(m_pManager->LoadBundleFrom("Broken", garbage.data(), 64), E_FAIL);
    // If the failed load left a record, the name would count as loaded, and the load of good data
    // under "Broken" further down would be refused.
    EXPECT_EQ(m_pManager->FindBundle("Broken"), nullptr);
    // A section id outside the 200 sections makes the archive unreadable.
    const std::vector<uint8_t> badSection = MakeBundle<XNullDescriptor>({"Far"}, 200);
    EXPECT_EQ(m_pManager->LoadBundleFrom("Far", badSection.data(), static_cast<uint32_t>(badSection.size())), E_FAIL);
    EXPECT_EQ(m_pManager->FindDescriptor("Far"), nullptr);
    // 199 is the highest section id that is accepted, one below the refused 200.
    const std::vector<uint8_t> good = MakeBundle<XNullDescriptor>({"Near"}, 199);
    ASSERT_EQ(m_pManager->LoadBundleFrom("Broken", good.data(), static_cast<uint32_t>(good.size())), S_OK);
    EXPECT_EQ(*m_pManager->FindDescriptor("Near")->GetSectionId(), 199);
    EXPECT_EQ(m_pManager->UnloadBundle("Broken"), S_OK);
    EXPECT_EQ(XNullDescriptor::GetLiveCount(), 0u);
}

TEST_F(ManagerTest, SingleResourcesAreCountedByReference)
{
    TempDir dir;
    XNullDescriptor* pDescriptor = QorCreateInstance<XNullDescriptor>();
    // This reference keeps the descriptor alive while it is saved. It is released before the load,
    // so the live count at the end speaks only for what the manager made.
    pDescriptor->AddRef();
    pDescriptor->SetResourceId("Gun");
    const std::vector<uint8_t> bytes = SaveGraph(pDescriptor);
    pDescriptor->Release();
    dir.Write("Gun.qor", std::string(bytes.begin(), bytes.end()));
    const std::string folder = dir.Path().string() + "/";

    g_Progress.clear();
    m_pManager->SetProgressCallback(&RecordProgress);
    ASSERT_EQ(m_pManager->LoadResource(folder.c_str(), "Gun"), S_OK);
    m_pManager->SetProgressCallback(nullptr);
    for (const auto& p : g_Progress)
        EXPECT_EQ(p, std::make_pair(0u, 0u)); // the loader's pulses
    // The second load makes no new resource but raises the count to 2, so it takes two releases to
    // let the resource go.
    ASSERT_EQ(m_pManager->LoadResource(folder.c_str(), "Gun"), S_OK);
    ASSERT_NE(m_pManager->FindSingleResource("Gun"), nullptr);
    EXPECT_EQ(m_pManager->FindSingleResource("Gun")->uRefs, 2u);
    EXPECT_NE(m_pManager->FindDescriptor("gun"), nullptr);
    EXPECT_EQ(m_pManager->ReleaseResource("Gun"), S_OK);
    EXPECT_NE(m_pManager->FindDescriptor("gun"), nullptr);
    EXPECT_EQ(m_pManager->ReleaseResource("Gun"), S_OK);
    EXPECT_EQ(m_pManager->FindDescriptor("gun"), nullptr);
    // Releasing a name that is no longer loaded answers S_OK as well, so the result does not tell
    // whether anything was released.
    EXPECT_EQ(m_pManager->ReleaseResource("Gun"), S_OK);
    EXPECT_EQ(XNullDescriptor::GetLiveCount(), 0u);

    AssertCatcher asserts;
    EXPECT_EQ(m_pManager->LoadResource(folder.c_str(), "Missing"), E_FAIL);
    EXPECT_EQ(m_pManager->FindSingleResource("Missing"), nullptr);
}

// A file loaded under a name a bundle already holds: the name keeps
// finding the bundle's resource, also once the file is released, and the
// name goes with the bundle.
TEST_F(ManagerTest, ReleasingASingleLeavesTheBundlesResourceOfTheSameName)
{
    TempDir dir;
    XNullDescriptor* pFile = QorCreateInstance<XNullDescriptor>();
    pFile->AddRef();
    pFile->SetResourceId("Gun");
    const std::vector<uint8_t> bytes = SaveGraph(pFile);
    pFile->Release();
    dir.Write("Gun.qor", std::string(bytes.begin(), bytes.end()));
    const std::string folder = dir.Path().string() + "/";
    const std::vector<uint8_t> bundle = MakeBundle<XNullDescriptor>({"Gun"});
    // The bundle has to come first: the first holder of a name keeps it, and the file loaded later
    // then exists without being found by that name.
    ASSERT_EQ(m_pManager->LoadBundleFrom("B1", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    IXBaseResourceDescriptor* pBundled = m_pManager->FindDescriptor("Gun");
    ASSERT_NE(pBundled, nullptr);

    ASSERT_EQ(m_pManager->LoadResource(folder.c_str(), "Gun"), S_OK);
    // The file has a record of its own even though FindDescriptor goes on giving the bundle's
    // resource, so the two lookups answer different questions.
    ASSERT_NE(m_pManager->FindSingleResource("Gun"), nullptr);
    EXPECT_EQ(m_pManager->FindDescriptor("Gun"), pBundled);
    EXPECT_EQ(m_pManager->ReleaseResource("Gun"), S_OK);
    EXPECT_EQ(m_pManager->FindSingleResource("Gun"), nullptr);
    // The release must take the name out only if it leads to the file's own resource. Here it
    // leads to the bundle's, so it has to stay.
    EXPECT_EQ(m_pManager->FindDescriptor("Gun"), pBundled);
    EXPECT_EQ(m_pManager->UnloadBundle("B1"), S_OK);
    EXPECT_EQ(m_pManager->FindDescriptor("Gun"), nullptr);
    EXPECT_EQ(XNullDescriptor::GetLiveCount(), 0u);
}

// Sizes both arrays of a new container to the lists given and copies the texts in. A text's place
// in its list is the index that GetCallbackFunction and GetCustomData take later.
XBundleStringTables* NewTables(const std::vector<const char*>& callbacks, const std::vector<const char*>& custom)
{
    XBundleStringTables* p = QorCreateInstance<XBundleStringTables>();
    uint32_t uOld = 0;
    XString* pCallbacks = QorMFGetWritableData<XString>(p, &XBundleStringTables::m_CallbackFunctions, &uOld,
                                                        static_cast<uint32_t>(callbacks.size()));
    for (size_t i = 0; i < callbacks.size(); ++i)
        pCallbacks[i] = callbacks[i];
    XString* pCustom = QorMFGetWritableData<XString>(p, &XBundleStringTables::m_CustomData, &uOld,
                                                     static_cast<uint32_t>(custom.size()));
    for (size_t i = 0; i < custom.size(); ++i)
        pCustom[i] = custom[i];
    return p;
}

// Spin and Wobble differ in parameter type, so SetCallbackFunction can tell their kinds apart at
// compile time and file each under its own member of XGrmFunction.
void Spin(XCustomDescriptor*) {}
HRESULT Wobble(XCustomInstance*)
{
    return S_OK;
}

TEST_F(ManagerTest, StringTablesGiveCallbacksAndPointerSizedCustomData)
{
    AssertCatcher asserts;
    XGrmFunction function;
    // Asking before any tables are loaded must fail and not read from a missing container.
    EXPECT_EQ(m_pManager->GetCallbackFunction(0, &function), E_FAIL); // no tables yet
    const std::vector<uint8_t> bytes =
        MakeArchive({{GUID_BundleStringTables, NewTables({"Spin", "Wobble"}, {"12", "0", "abc", "-7"})}});
    ASSERT_EQ(m_pManager->LoadStringTablesFrom("tables", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    EXPECT_EQ(m_pManager->SetCallbackFunction("Spin", &Spin), S_OK);
    // The name already has its function, and a second one is refused even though it is of another
    // kind. The null pfnCustomInstance below shows that the attempt left nothing behind.
    EXPECT_EQ(m_pManager->SetCallbackFunction("Spin", &Wobble), E_FAIL);
    EXPECT_EQ(m_pManager->SetCallbackFunction("Nope", &Wobble), E_FAIL);
    // Each entry keeps its function's type: only the kind it was given.
    EXPECT_EQ(m_pManager->GetCallbackFunction(0, &function), S_OK);
    EXPECT_EQ(function.pfnCustomInit, &Spin);
    EXPECT_EQ(function.pfnCustomInstance, nullptr);
    EXPECT_EQ(function.pfnMeshInit, nullptr);
    EXPECT_EQ(m_pManager->GetCallbackFunction(1, &function), S_OK);
    // "Wobble" is in the table but was given no function, so the call succeeds with an empty
    // entry. Callers have to test IsEmpty as well as the result; only an index outside the table
    // fails.
    EXPECT_TRUE(function.IsEmpty());
    EXPECT_EQ(m_pManager->GetCallbackFunction(2, &function), E_FAIL);
    intptr_t nValue = 0;
    // A text that reads as a number other than zero comes back as that number: "12" as 12 and "-7"
    // as -7. Zero cannot be told from text that is no number, so "0" and "abc" both come back as
    // pointers to their text.
    EXPECT_EQ(m_pManager->GetCustomData(0, &nValue), S_OK);
    EXPECT_EQ(nValue, 12);
    EXPECT_EQ(m_pManager->GetCustomData(3, &nValue), S_OK);
    EXPECT_EQ(nValue, -7);
    for (uint32_t i : {1u, 2u})
    {
        ASSERT_EQ(m_pManager->GetCustomData(i, &nValue), S_OK);
        EXPECT_STREQ(reinterpret_cast<const char*>(nValue), i == 1 ? "0" : "abc"); // the text itself
    }
    EXPECT_EQ(m_pManager->GetCustomData(4, &nValue), E_FAIL);
    // Loading again replaces the tables; the old container goes.
    const std::vector<uint8_t> again = MakeArchive({{GUID_BundleStringTables, NewTables({"Wobble"}, {"x"})}});
    ASSERT_EQ(m_pManager->LoadStringTablesFrom("tables", again.data(), static_cast<uint32_t>(again.size())), S_OK);
    EXPECT_EQ(XBundleStringTables::c_class.GetInstanceCount(), 1u);
    // The new table has a single entry, so index 1, valid a moment ago, is out of range. Indices
    // hold only for the tables they were taken from.
    EXPECT_EQ(m_pManager->GetCallbackFunction(1, &function), E_FAIL);
    EXPECT_EQ(m_pManager->GetCustomData(0, &nValue), S_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(nValue), "x");
    // An archive without tables fails and keeps the loaded ones.
    const std::vector<uint8_t> none = MakeBundle<XNullDescriptor>({"NotATable"});
    EXPECT_EQ(m_pManager->LoadStringTablesFrom("tables", none.data(), static_cast<uint32_t>(none.size())), E_FAIL);
    // The failed load must leave the old container in place and not drop it before the new one is
    // known to be good.
    EXPECT_EQ(m_pManager->GetCustomData(0, &nValue), S_OK);
}

TEST_F(ManagerTest, CreateInstanceMatchingAndTypedCreation)
{
    const std::vector<uint8_t> bytes = MakeBundle<XNullDescriptor>({"NullSkinnedA", "NullPlain", "Null_Skinned"});
    ASSERT_EQ(m_pManager->LoadBundleFrom("B", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    IXResourceInstance* pInstance = nullptr;
    // "NullSkinnedA" and "Null_Skinned" both contain the two parts. The call settles on the first,
    // and "NullPlain" is passed over for lack of the second part.
    ASSERT_EQ(m_pManager->CreateInstanceMatching("Null", "Skinned", &pInstance, "P:A", false), S_OK);
    EXPECT_STREQ(pInstance->GetDescriptor()->GetResourceId(), "NullSkinnedA");
    pInstance->Release();
    pInstance = nullptr;
    EXPECT_EQ(m_pManager->CreateInstanceMatching("Null", "Missing", &pInstance, "P:A", false), E_FAIL);
    EXPECT_EQ(pInstance, nullptr);

    QorPtr<XNullInstance> pNull;
    ASSERT_EQ(GrmCreateInstance<XNullInstance>("nullplain", pNull, "P:B", false), S_OK);
    ASSERT_TRUE(pNull);
    EXPECT_EQ(pNull->GetResourceType(), kRDT_Null);
    // Making an instance on a layer also hangs its root node under that layer's node, which is why
    // child counts can stand for live instances below.
    EXPECT_EQ(m_pScript->FindLayer("P:B")->GetNode()->GetChild(0), pNull->GetRootNode());
    EXPECT_STREQ(pNull->GetRootNode()->m_strName, "Instance-NullPlain");
    EXPECT_EQ(GrmCreateInstance<XNullInstance>("Unknown", pNull, "P:B", false), E_FAIL);
    EXPECT_TRUE(pNull); // unchanged on failure
    EXPECT_EQ(GrmGetDescriptor<XNullDescriptor>(pNull.Get()), m_pManager->FindDescriptor("NullPlain"));
    AssertCatcher asserts;
    IXResourceInstance* pAsInstance = pNull.Get();
    EXPECT_EQ(GrmInstanceCast<XTestKindInstance>(pAsInstance), nullptr); // reported, never mis-typed
    EXPECT_TRUE(asserts.Saw("GetStaticResourceType"));
    EXPECT_EQ(GrmDescriptorCast<XTestKindDescriptor>(m_pManager->FindDescriptor("NullPlain")), nullptr);
    EXPECT_TRUE(asserts.Saw("GetStaticType"));
    QorPtr<XTestKindInstance> pWrongKind;
    // The answer is S_OK because an instance was made, yet the pointer stays null because its kind
    // is wrong. A caller has to test the pointer, not just the result.
    EXPECT_EQ(GrmCreateInstance<XTestKindInstance>("NullPlain", pWrongKind, "P:B", false), S_OK);
    EXPECT_FALSE(pWrongKind); // the instance made is released again
    // The one child belongs to pNull. The instance of the wrong kind has taken its node off the
    // layer again.
    EXPECT_EQ(m_pScript->FindLayer("P:B")->GetNode()->GetChildCount(), 1u);
    EXPECT_EQ(GrmInstanceCast<XNullInstance>(static_cast<IXResourceInstance*>(nullptr)), nullptr);
    // The pointer held the last reference, so clearing it destroys the instance and takes its node
    // off the layer. This comes before the bundle with its descriptor is unloaded.
    pNull = nullptr;
    EXPECT_EQ(m_pScript->FindLayer("P:B")->GetNode()->GetChildCount(), 0u);
    EXPECT_EQ(m_pManager->UnloadBundle("B"), S_OK);
}

TEST_F(ManagerTest, DescriptorBaseDefaultsAndCountWrap)
{
    XBaseResourceDescriptor* p = QorCreateInstance<XBaseResourceDescriptor>();
    p->AddRef();
    EXPECT_EQ(p->GetType(), 6u);
    EXPECT_STREQ(p->GetTypeName(), "Base Class");
    EXPECT_FALSE(p->IsLoaded());
    AssertCatcher asserts;
    EXPECT_EQ(p->Load(), E_NOTIMPL);
    EXPECT_EQ(p->Unload(), E_NOTIMPL);
    EXPECT_EQ(p->LoadFrom(p), E_NOTIMPL);
    // The position starts at 5 so that the -1 below is seen to be written: it marks the end of the
    // walk, as the base class has no instances.
    int32_t nPos = 5;
    EXPECT_EQ(p->NextInstance(&nPos), nullptr);
    EXPECT_EQ(nPos, -1);
    // Load, Unload, LoadFrom and NextInstance report once each.
    EXPECT_EQ(asserts.Count(), 4u);
    // The count wraps within 15 bits.
    p->ReleaseInstance(nullptr);
    // One release from a count of 0 gives 0x7FFF, and one creation from there gives 0 again. The
    // whole word is compared too, so neither step may carry or borrow into the bit above the 15.
    EXPECT_EQ(p->GetNumInstances(), 0x7FFFu);
    EXPECT_EQ(p->GetInstanceWord(), 0x7FFFu);
    IXResourceInstance* pNone = nullptr;
    p->CreateInstance(&pNone, "x", false);
    EXPECT_EQ(p->GetNumInstances(), 0u);
    EXPECT_EQ(p->GetInstanceWord(), 0u);
    p->Release();
}

TEST_F(ManagerTest, FullDescriptorTableRefusesInsteadOfProbing)
{
    std::vector<XNullDescriptor*> descriptors;
    // Fills 1918 of the 1920 slots, which leaves room for exactly one more resource under the
    // limit.
    for (uint32_t i = 0; i < kMaxResources - 2; ++i)
    {
        XNullDescriptor* p = QorCreateInstance<XNullDescriptor>();
        p->SetResourceId(("R" + std::to_string(i % 7)).c_str()); // many collisions and duplicates
        descriptors.push_back(p);
        // AddResource answers whether the name was new. Only the first R0 to R6 are, but the
        // duplicates take slots all the same, as the count below shows.
        EXPECT_EQ(m_pManager->AddResource(p), i < 7);
    }
    EXPECT_EQ(m_pManager->GetResourceCount(), kMaxResources - 2);
    XNullDescriptor* pLast = QorCreateInstance<XNullDescriptor>();
    // The test keeps its own reference because it goes on using pLast after handing it to the
    // table, and gives it back further down.
    pLast->AddRef();
    pLast->SetResourceId("Last");
    {
        AssertCatcher asserts;
        EXPECT_TRUE(m_pManager->AddResource(pLast));
        // The slot kept free is what ends a search for an absent name. Without it, the lookup of
        // "Lost" below would find no empty slot to stop at.
        EXPECT_FALSE(m_pManager->AddResource(pLast)); // 1919 of 1920: the table keeps one slot free
        EXPECT_TRUE(asserts.Saw("m_uNumAvailableResources+1 < kMaxResources"));
    }
    uint32_t uIndex = 0;
    EXPECT_EQ(m_pManager->FindResourceIndex("Last", &uIndex), S_OK);
    EXPECT_EQ(m_pManager->FindResourceIndex("Last", &uIndex), S_OK); // through the cache
    EXPECT_EQ(m_pManager->FindResourceIndex("Lost", &uIndex), E_FAIL);
    uint32_t uCursor = 0, uSeen = 0;
    IXBaseResourceDescriptor* pNext = nullptr;
    while (m_pManager->NextResource(&uCursor, &pNext))
        ++uSeen;
    EXPECT_EQ(uSeen, kMaxResources - 1);
    EXPECT_EQ(XGraphicalResourceManager::HashName("A"), 65u);
    // Each step multiplies the value so far by 16 and adds the next character: 65 * 16 + 66 =
    // 1106, which is below 1920 and so is not changed by the remainder.
    EXPECT_EQ(XGraphicalResourceManager::HashName("AB"), (65u * 16 + 66) % kMaxResources);
    pLast->Release();
    AssertCatcher asserts;
    // The limits can be set only before initialisation, since the pools are sized from them.
    EXPECT_EQ(m_pManager->SetMaxInstances(kRDT_Null, 5), E_FAIL); // initialised
    EXPECT_EQ(m_pManager->Shutdown(), S_OK);
    EXPECT_EQ(m_pManager->GetResourceCount(), 0u);
    EXPECT_EQ(m_pManager->GetMaxInstances(kRDT_Null), 0u); // the pools were freed
    EXPECT_EQ(m_pManager->GetMaxSections(), 200);
    EXPECT_EQ(m_pManager->GetMaxResources(), 1920u);
}

TEST_F(ManagerTest, SectionsAndPaths)
{
    AssertCatcher asserts;
    bool b = false;
    EXPECT_EQ(m_pManager->LoadSection(3), E_NOTIMPL);
    EXPECT_EQ(m_pManager->IsSectionLoaded(3, &b), S_OK);
    EXPECT_FALSE(b);
    EXPECT_EQ(m_pManager->UnloadSection(3), S_OK);
    EXPECT_EQ(m_pManager->TrimSection(3), S_OK);
    // Section ids run from 0 to 199, so 200 is refused with E_FAIL, while the valid section 3 got
    // E_NOTIMPL above.
    EXPECT_EQ(m_pManager->LoadSection(200), E_FAIL);
    EXPECT_EQ(m_pManager->SetSectionAutoUnload(3, true), S_OK);
    EXPECT_EQ(m_pManager->SetSectionUserData(3, 9), S_OK);
    const std::vector<uint8_t> bytes = MakeBundle<XNullDescriptor>({"InSeven"}, 7);
    ASSERT_EQ(m_pManager->LoadBundleFrom("S", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    IXResourceInstance* pInstance = nullptr;
    ASSERT_EQ(m_pManager->CreateInstance("InSeven", &pInstance, "P:A", false), S_OK);
    // The count is kept per section and taken from the descriptor's section id, so the instance
    // shows up under 7. IsSectionUnused follows it back to 0 once the instance is released.
    EXPECT_EQ(XBaseResourceDescriptor::c_uSectionInstanceCount[7], 1u);
    EXPECT_EQ(m_pManager->IsSectionUnused(7, &b), S_OK);
    EXPECT_FALSE(b);
    pInstance->Release();
    EXPECT_EQ(m_pManager->IsSectionUnused(7, &b), S_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(m_pManager->UnloadBundle("S"), S_OK);

    // A slash is added unless the path already ends in a slash or a backslash. The empty path has
    // no such ending and becomes "/".
    struct Case
    {
        const char* pszPath;
        const char* pszFolder;
    } cases[] = {{"Bundles", "Bundles/"}, {"Data\\", "Data\\"}, {"", "/"}, {"a/b/", "a/b/"}};
    for (const Case& tc : cases)
    {
        EXPECT_EQ(m_pManager->SetBundleFolder(tc.pszPath), S_OK);
        EXPECT_STREQ(m_pManager->GetBundleFolder(), tc.pszFolder);
    }
    EXPECT_EQ(m_pManager->SetBundleFolder(nullptr), E_FAIL);
    // A null argument brings back the default and does not keep the current setting: the folder
    // was "a/b/" and becomes "Bundles/". In the same way the null pattern below replaces
    // "Sec%02d.qor".
    EXPECT_EQ(m_pManager->SetBundlePaths(nullptr, "Sec%02d.qor", false), S_OK);
    EXPECT_STREQ(m_pManager->GetBundleFolder(), "Bundles/");
    EXPECT_STREQ(m_pManager->GetSectionPattern(), "Sec%02d.qor");
    EXPECT_EQ(m_pManager->SetBundlePaths("X/", nullptr, true), S_OK);
    EXPECT_STREQ(m_pManager->GetSectionPattern(), "Bundl%03d.qor");
}

TEST_F(ManagerTest, LightsAreTheRootsChildren)
{
    // The lamp is a plain interior node with a child, which lets the test separate being found by
    // name, being a light and being a direct child of the root.
    XInteriorNode* pLamp = QorCreateInstance<XInteriorNode>();
    XNode* pBulb = QorCreateInstance<XNode>();
    pBulb->m_strName = "Bulb";
    pLamp->AddChild(pBulb);
    EXPECT_EQ(m_pManager->AddLight("Lamp", pLamp), pLamp);
    EXPECT_STREQ(pLamp->m_strName, "Lamp");
    XInteriorNode* pRoot = m_pManager->GetLightRoot();
    ASSERT_EQ(pRoot->GetChildCount(), 1u);
    // Not a light class: found by the search, but not a light.
    EXPECT_EQ(m_pManager->FindLight("Lamp"), nullptr);
    // A node found below a light is not a child of the root: nothing goes.
    EXPECT_EQ(m_pManager->RemoveLight("Bulb"), E_FAIL);
    EXPECT_EQ(pRoot->GetChildCount(), 1u);
    EXPECT_EQ(m_pManager->RemoveLight("Nothing"), E_FAIL);
    EXPECT_EQ(m_pManager->RemoveLight("Lamp"), S_OK);
    EXPECT_EQ(pRoot->GetChildCount(), 0u);
    // The lamp is gone, so what is left is the light root and one node for each of the 12 layers.
    EXPECT_EQ(XInteriorNode::c_class.GetInstanceCount(), 1u + 12u); // the root and the layers' nodes
}
} // namespace
