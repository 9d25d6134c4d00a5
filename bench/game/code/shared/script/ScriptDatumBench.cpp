// The datum reader over a generated 20 MB file against reading the same
// bytes, against rapidjson's DOM parse and Python's json module loading an
// equivalent JSON file,
// all in the same run; and typed accessor calls per second against a plain
// path lookup.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <rapidjson/document.h>

#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"

namespace
{
struct Files
{
    std::string dir, datumPath, jsonPath;
    // The same content as JSON laid out as the datum file is (CR LF line
    // ends, four spaces a level), for rapidjson.
    std::string prettyJson;
    size_t nDatumBytes = 0, nJsonBytes = 0;
    int64_t nNodes = 0;
};

Files* s_pFiles = nullptr;

const Files& Build()
{
    static bool s_bBuilt = [] {
        auto* p = new Files;
        std::string datum = "Root =\r\n{\r\n", json = "{\"Root\": {", pretty = "{\r\n\"Root\" :\r\n{\r\n";
        int64_t nNodes = 1;
        for (int i = 0; datum.size() < 20u * 1024 * 1024; ++i)
        {
            std::string n = std::to_string(i);
            datum += "    Item" + n + " =\r\n    {\r\n        Name = \"item " + n + "\";\r\n        Count = " + n +
                     ";\r\n        Scale = " + std::to_string(i % 100) + ".25;\r\n        Offset = -" + n +
                     ";\r\n        Kind = Grub;\r\n        Flags =\r\n        {\r\n            a = true;\r\n            b = false;\r\n        }\r\n    }\r\n";
            json += std::string(i ? ", " : "") + "\"Item" + n + "\": {\"Name\": \"item " + n + "\", \"Count\": " + n +
                    ", \"Scale\": " + std::to_string(i % 100) + ".25, \"Offset\": -" + n +
                    ", \"Kind\": \"Grub\", \"Flags\": {\"a\": true, \"b\": false}}";
            pretty += std::string(i ? ",\r\n" : "") + "    \"Item" + n + "\" :\r\n    {\r\n        \"Name\" : \"item " + n +
                      "\",\r\n        \"Count\" : " + n + ",\r\n        \"Scale\" : " + std::to_string(i % 100) +
                      ".25,\r\n        \"Offset\" : -" + n +
                      ",\r\n        \"Kind\" : \"Grub\",\r\n        \"Flags\" :\r\n        {\r\n            \"a\" : true,\r\n"
                      "            \"b\" : false\r\n        }\r\n    }";
            nNodes += 9;
        }
        datum += "}\r\n";
        json += "}}";
        pretty += "\r\n}\r\n}\r\n";
        p->prettyJson = std::move(pretty);
        char szDir[] = "/tmp/datumbench-XXXXXX";
        if (!mkdtemp(szDir))
            std::abort();
        p->datumPath = std::string(szDir) + "/big.txt";
        p->jsonPath = std::string(szDir) + "/big.json";
        std::ofstream(p->datumPath, std::ios::binary) << datum;
        std::ofstream(p->jsonPath, std::ios::binary) << json;
        p->nDatumBytes = datum.size();
        p->nJsonBytes = json.size();
        p->nNodes = nNodes;
        p->dir = szDir;
        s_pFiles = p;
        std::atexit([] {
            std::remove(s_pFiles->datumPath.c_str());
            std::remove(s_pFiles->jsonPath.c_str());
            rmdir(s_pFiles->dir.c_str());
        });
        return true;
    }();
    (void)s_bBuilt;
    return *s_pFiles;
}

std::string ReadFile(const std::string& path)
{
    std::string s;
    if (FILE* p = std::fopen(path.c_str(), "rb"))
    {
        std::fseek(p, 0, SEEK_END);
        s.resize(static_cast<size_t>(std::ftell(p)));
        std::fseek(p, 0, SEEK_SET);
        if (std::fread(s.data(), 1, s.size(), p) != s.size())
            s.clear();
        std::fclose(p);
    }
    return s;
}

void SetRates(benchmark::State& state, size_t nBytes, int64_t nNodes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nBytes));
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nNodes) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

// The reference: only reading the file's bytes.
void BM_ReadDatumFileBytes(benchmark::State& state)
{
    const Files& f = Build();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFile(f.datumPath));
    SetRates(state, f.nDatumBytes, f.nNodes);
}
BENCHMARK(BM_ReadDatumFileBytes)->Unit(benchmark::kMillisecond);

// One untimed load first: the node pool then holds its blocks, as it does
// in the game once the first files are loaded, and the first run does not
// pay for the memory's first touch alone.
void WarmPool(const std::string& text)
{
    if (Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "warm"))
        pRoot->Release();
}

// Times one load per iteration after warming the node pool with the text;
// every loaded tree is released before the next.
template <class Load>
void TimeLoads(benchmark::State& state, const std::string& text, const char* pszError, Load load)
{
    const Files& f = Build();
    Script::Datum::Init();
    WarmPool(text);
    for (auto _ : state)
    {
        Script::Datum* pRoot = load();
        if (!pRoot)
        {
            state.SkipWithError(pszError);
            break;
        }
        pRoot->Release();
    }
    Script::Datum::Term();
    SetRates(state, f.nDatumBytes, f.nNodes);
}

void BM_LoadDatumFile(benchmark::State& state)
{
    const Files& f = Build();
    TimeLoads(state, ReadFile(f.datumPath), "the generated datum file did not load",
              [&] { return Script::Datum::Load(f.datumPath.c_str()); });
}
BENCHMARK(BM_LoadDatumFile)->Unit(benchmark::kMillisecond);

// Parsing alone, from the text in memory.
void BM_ParseDatumText(benchmark::State& state)
{
    const std::string text = ReadFile(Build().datumPath);
    TimeLoads(state, text, "the generated datum text did not parse",
              [&] { return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "bench"); });
}
BENCHMARK(BM_ParseDatumText)->Unit(benchmark::kMillisecond);

// rapidjson's DOM parse of the same content written as JSON in the datum
// file's layout, from the text in memory (the reference the datum parse is
// held to).
void BM_RapidJsonDomParse(benchmark::State& state)
{
    const Files& f = Build();
    const std::string& text = f.prettyJson;
    for (auto _ : state)
    {
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        if (doc.HasParseError())
        {
            state.SkipWithError("the generated JSON did not parse");
            break;
        }
        benchmark::DoNotOptimize(doc.MemberCount());
    }
    SetRates(state, text.size(), f.nNodes);
}
BENCHMARK(BM_RapidJsonDomParse)->Unit(benchmark::kMillisecond);

// Python's json loading the equivalent file, timed inside Python (without
// the interpreter's start) in processor time, as the other rates are.
void BM_PythonJsonLoad(benchmark::State& state)
{
    const Files& f = Build();
    const std::string command = "python3 -c \"import json,sys,time\nt=time.process_time()\nwith open(sys.argv[1],'rb') as h: "
                                "json.loads(h.read())\nprint(time.process_time()-t)\" '" +
                                f.jsonPath + "' 2>/dev/null";
    for (auto _ : state)
    {
        FILE* p = popen(command.c_str(), "r");
        double dSeconds = -1.0;
        if (!p || std::fscanf(p, "%lf", &dSeconds) != 1 || pclose(p) != 0 || dSeconds < 0)
        {
            state.SkipWithError("python3 is not available");
            break;
        }
        state.SetIterationTime(dSeconds);
    }
    SetRates(state, f.nJsonBytes, f.nNodes);
}
BENCHMARK(BM_PythonJsonLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

struct SmallTree
{
    Script::Datum* pRoot = nullptr;
    SmallTree()
    {
        Script::Datum::Init();
        const char kText[] = "Options = { Sound = { Volume = 0.75; Music = 3; } Video = { Width = 1280; Height = 720; Gamma = 1.5; } }";
        pRoot = Script::Datum::LoadText(kText, sizeof(kText) - 1, "bench");
    }
    ~SmallTree()
    {
        pRoot->Release();
        Script::Datum::Term();
    }
};

// The reference: the path walk alone.
void BM_DatumFindPath(benchmark::State& state)
{
    SmallTree t;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.pRoot->Find("Video.Gamma"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatumFindPath);

void BM_TypedFloatAccessor(benchmark::State& state)
{
    SmallTree t;
    float f = 0;
    for (auto _ : state)
    {
        Script::ToNumber(t.pRoot, "?Video.Gamma", &f);
        benchmark::DoNotOptimize(f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypedFloatAccessor);

void BM_TypedUnsignedAccessor(benchmark::State& state)
{
    SmallTree t;
    uint32_t n = 0;
    for (auto _ : state)
    {
        Script::ToNumber(t.pRoot, "Video.Width", &n);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypedUnsignedAccessor);
} // namespace
