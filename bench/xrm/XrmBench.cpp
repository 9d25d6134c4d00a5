// Resource lookups by name through the manager's trie, against a hash map
// keyed on folded names (the reference folds each query, as the trie does
// by its alphabet); and one manager Update over 1,024 instances, against
// calling the same instances' Update from a plain array; and data-value
// lookups in the data resource manager's 6,050-slot table filled to 50% and
// to 95%, against a hash map holding the same names.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/EngineStart.h"
#include "support/TestContainers.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XUnit.h"
#include "xctr/XObjectList.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XDataResourceManager.h"
#include "xrm/XNullResource.h"

namespace
{
constexpr uint32_t kNames = 1920;
constexpr uint32_t kInstances = 1024;

// Names as the game writes them: a kind, a family and a number.
std::string NameOf(uint32_t i)
{
    static const char* const c_apszKinds[] = {"Mesh", "Text", "Sprite", "Bitmap"};
    // Since i ends the name, no two names are equal. For i = 239: 239 % 4 = 3 gives Bitmap and 239
    // / 97 = 2, so the name is Bitmap.Family2_Item239. The 1,920 names fall into families 0 to 19,
    // so many share long prefixes.
    return std::string(c_apszKinds[i % 4]) + ".Family" + std::to_string(i / 97) + "_Item" + std::to_string(i);
}

// Every character that is not a letter or digit becomes a dot, so Bitmap.Family2_Item239 and
// bitmap_family2_item239 both fold to BITMAP.FAMILY2.ITEM239. The casts to unsigned char keep
// negative char values out of the cctype calls, where they would be undefined.
std::string Fold(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '.';
    return out;
}

// Holds one reference to the singleton manager for the length of a benchmark call. The library may
// call a benchmark function several times, so setup and teardown must pair up each time.
struct Manager
{
    XGraphicalResourceManager* p = nullptr;
    // uNulls limits the null instances and is set before Initialise. Lookups create no instances
    // and pass 0; UpdateSet passes 1,024, one for each instance it makes.
    explicit Manager(uint32_t uNulls)
    {
        QorStartEngineOnce();
        p = QorGetSingleton<XGraphicalResourceManager>();
        p->AddRef();
        p->SetMaxInstances(kRDT_Null, uNulls);
        // Only the address of this int is passed on, in place of a cull-sort action. No such
        // object stands behind it, so nothing run on this manager may call through the pointer.
        // Being static, it outlives the constructor.
        static int s_nCullSort = 0;
        p->Initialise(reinterpret_cast<XCullSortAction*>(&s_nCullSort));
    }
    ~Manager()
    {
        p->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager);
    }
    // Builds one null descriptor per name, writes the list to an archive in memory and loads that
    // as the bundle "Bench", so the descriptors arrive by way of the manager's bundle loading.
    void LoadNulls(const std::vector<std::string>& names)
    {
        XObjectList* pList = QorCreateInstance<XObjectList>();
        pList->AddRef();
        for (const std::string& name : names)
        {
            XNullDescriptor* pDescriptor = QorCreateInstance<XNullDescriptor>();
            pDescriptor->SetResourceId(name.c_str());
            pList->AddObject(GUID_GraphicalResource, pDescriptor);
        }
        // The bytes hold the whole archive, so the list can be released before the bundle is
        // loaded.
        const std::vector<uint8_t> bytes = SaveGraph(pList);
        pList->Release();
        p->LoadBundleFrom("Bench", bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
};

// Queries written in another case and with other punctuation than stored.
std::vector<std::string> Queries()
{
    std::vector<std::string> queries;
    for (uint32_t i = 0; i < kNames; ++i)
    {
        // 7919 is prime and does not divide into 1,920, so the step visits each name exactly once,
        // out of stored order. Query 1 is name 7919 % 1920 = 239. The largest product, about 15.2
        // million, fits in 32 bits.
        std::string q = NameOf((i * 7919u) % kNames);
        for (char& c : q)
            c = c == '.' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        queries.push_back(q);
    }
    return queries;
}

void BM_FindDescriptor(benchmark::State& state)
{
    Manager manager(0);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < kNames; ++i)
        names.push_back(NameOf(i));
    manager.LoadNulls(names);
    const std::vector<std::string> queries = Queries();
    for (auto _ : state)
        for (const std::string& q : queries)
            benchmark::DoNotOptimize(manager.p->FindDescriptor(q.c_str()));
    // One iteration looks up all the names, so an item is a single lookup.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNames);
    manager.p->UnloadBundle("Bench");
}
BENCHMARK(BM_FindDescriptor);

void BM_UnorderedMapOfFoldedNames(benchmark::State& state)
{
    std::unordered_map<std::string, const void*> map;
    // The mapped value is just some non-null pointer and is never followed.
    for (uint32_t i = 0; i < kNames; ++i)
        map.emplace(Fold(NameOf(i)), &map);
    const std::vector<std::string> queries = Queries();
    for (auto _ : state)
        for (const std::string& q : queries)
        {
            // Folding builds a new string for every lookup, and that cost is part of the measured
            // time.
            auto it = map.find(Fold(q));
            benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNames);
}
BENCHMARK(BM_UnorderedMapOfFoldedNames);

// Both update benchmarks use this same setup, so they differ only in who walks the instances. All
// of them come from the single descriptor "Anchor".
struct UpdateSet
{
    Manager manager{kInstances};
    std::vector<IXResourceInstance*> instances;
    UpdateSet()
    {
        manager.LoadNulls({"Anchor"});
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            IXResourceInstance* p = nullptr;
            manager.p->CreateInstance("Anchor", &p, "", false);
            manager.p->AddToUpdateList(p);
            instances.push_back(p);
        }
    }
    ~UpdateSet()
    {
        // Each instance leaves the update list before its reference is dropped. The manager member
        // is destroyed after this body, so its pointer is still usable here.
        for (IXResourceInstance* p : instances)
        {
            manager.p->RemoveFromUpdateList(p);
            p->Release();
        }
        manager.p->UnloadBundle("Anchor");
    }
};

void BM_ManagerUpdate1024(benchmark::State& state)
{
    UpdateSet set;
    for (auto _ : state)
        benchmark::DoNotOptimize(set.manager.p->Update(0.033f));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstances);
}
BENCHMARK(BM_ManagerUpdate1024);

void BM_PlainArrayUpdate1024(benchmark::State& state)
{
    UpdateSet set;
    // The instances are on the manager's update list here too, but the manager's Update is not
    // called; each one is reached straight from the vector.
    for (auto _ : state)
        for (IXResourceInstance* p : set.instances)
            benchmark::DoNotOptimize(p->Update(0.033f));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstances);
}
BENCHMARK(BM_PlainArrayUpdate1024);

// ---------------------------------------------------------------------------
// Data values

constexpr uint32_t kDataSlots = 6050;

// Tunable names as the game writes them.
std::string DataNameOf(uint32_t i)
{
    static const char* const c_apszGroups[] = {"Weapons", "Physics", "Camera", "Audio", "Menu"};
    return std::string(c_apszGroups[i % 5]) + ".Item" + std::to_string(i) + ".Value";
}

// A data manager of 6,050 slots holding the first n names; the names kept
// as the strings they were set with (what game code holds on to) and as
// separate copies (no shared characters, so no cache hits).
struct DataTable
{
    XDataResourceManager* p = nullptr;
    std::vector<XString> names;
    std::vector<XString> copies;
    explicit DataTable(uint32_t n)
    {
        QorStartEngineOnce();
        p = QorGetSingleton<XDataResourceManager>();
        p->AddRef();
        p->Initialise();
        for (uint32_t i = 0; i < n; ++i)
        {
            // The value is set under this very string object, not under a second one built from
            // the same text.
            names.emplace_back(DataNameOf(i).c_str());
            p->SetData(names.back(), static_cast<int32_t>(i), 0, 0);
        }
        // Queried in a scattered order.
        for (uint32_t i = 0; i < n; ++i)
            copies.emplace_back(DataNameOf((i * 7919u) % n).c_str());
        // Copies the held strings instead of building them again from text, which would turn them
        // into the other case. After the swap, names[i] and copies[i] spell the same name, whose
        // value is (i * 7919) % n and no longer i.
        std::vector<XString> scattered;
        for (uint32_t i = 0; i < n; ++i)
            scattered.push_back(names[(i * 7919u) % n]);
        names.swap(scattered);
    }
    ~DataTable()
    {
        p->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XDataResourceManager);
    }
};

uint32_t FilledCount(const benchmark::State& state)
{
    // The division rounds down: 50 gives 3,025 names and 95 gives 5,747. Neither is a multiple of
    // 7919, so the scattered order still reaches each name once.
    return static_cast<uint32_t>(kDataSlots * state.range(0) / 100);
}

void BM_DataValueHeldName(benchmark::State& state)
{
    DataTable table(FilledCount(state));
    for (auto _ : state)
        for (const XString& name : table.names)
        {
            // Both the result and the value read are kept alive, so the compiler cannot drop the
            // lookup.
            int32_t n = 0;
            benchmark::DoNotOptimize(table.p->GetData(name, n));
            benchmark::DoNotOptimize(n);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * table.names.size());
}
BENCHMARK(BM_DataValueHeldName)->Arg(50)->Arg(95);

void BM_DataValueCopiedName(benchmark::State& state)
{
    DataTable table(FilledCount(state));
    for (auto _ : state)
        for (const XString& name : table.copies)
        {
            int32_t n = 0;
            benchmark::DoNotOptimize(table.p->GetData(name, n));
            benchmark::DoNotOptimize(n);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * table.copies.size());
}
BENCHMARK(BM_DataValueCopiedName)->Arg(50)->Arg(95);

void BM_DataValueUnorderedMap(benchmark::State& state)
{
    const uint32_t n = FilledCount(state);
    std::unordered_map<std::string, int32_t> map;
    // Room for all 6,050 names is reserved at either fill, so filling causes no rehash.
    map.reserve(kDataSlots);
    for (uint32_t i = 0; i < n; ++i)
        map.emplace(DataNameOf(i), static_cast<int32_t>(i));
    std::vector<std::string> queries;
    for (uint32_t i = 0; i < n; ++i)
        queries.push_back(DataNameOf((i * 7919u) % n));
    for (auto _ : state)
        for (const std::string& q : queries)
        {
            // Names are matched exactly, with no folding. Every query was inserted above, so the
            // -1 for a miss is not reached.
            auto it = map.find(q);
            benchmark::DoNotOptimize(it == map.end() ? -1 : it->second);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_DataValueUnorderedMap)->Arg(50)->Arg(95);
} // namespace
