// XString against std::string for what the engine does with strings most:
// copying, building from C texts, appending, comparing, formatting and
// searching.
#include "xbase/XString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
const char* const kTexts[] = {
    "data:/Bundles/Bundl001.qor", "common:/Scripts/SceneScript.xss", "Grub", "FrontEnd.gui",
    "a rather longer piece of text that is certainly not a short string", "x",
};

void BM_Copy_XString(benchmark::State& state)
{
    XString source(kTexts[4]);
    for (auto _ : state)
    {
        XString copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

void BM_Copy_StdString(benchmark::State& state)
{
    std::string source(kTexts[4]);
    for (auto _ : state)
    {
        std::string copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

void BM_FromText_XString(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* t : kTexts)
        {
            XString s(t);
            benchmark::DoNotOptimize(s);
        }
}

void BM_FromText_StdString(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* t : kTexts)
        {
            std::string s(t);
            benchmark::DoNotOptimize(s);
        }
}

void BM_Append_XString(benchmark::State& state)
{
    for (auto _ : state)
    {
        XString s;
        for (int i = 0; i < 64; ++i)
            s += "word ";
        benchmark::DoNotOptimize(s);
    }
}

void BM_Append_StdString(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string s;
        for (int i = 0; i < 64; ++i)
            s += "word ";
        benchmark::DoNotOptimize(s);
    }
}

void BM_Compare_XString(benchmark::State& state)
{
    std::vector<XString> v(std::begin(kTexts), std::end(kTexts));
    for (auto _ : state)
    {
        int n = 0;
        for (const auto& a : v)
            for (const auto& b : v)
                n += a < b;
        benchmark::DoNotOptimize(n);
    }
}

void BM_Compare_StdString(benchmark::State& state)
{
    std::vector<std::string> v(std::begin(kTexts), std::end(kTexts));
    for (auto _ : state)
    {
        int n = 0;
        for (const auto& a : v)
            for (const auto& b : v)
                n += a < b;
        benchmark::DoNotOptimize(n);
    }
}

void BM_Format_XString(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        XString s;
        s.Format("Screen%03d.bmp", ++i & 255);
        benchmark::DoNotOptimize(s);
    }
}

void BM_Format_StdString(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        char buf[1024];
        std::snprintf(buf, sizeof(buf), "Screen%03d.bmp", ++i & 255);
        std::string s(buf);
        benchmark::DoNotOptimize(s);
    }
}

void BM_Replace_XString(benchmark::State& state)
{
    XString source("root:/a/b/c/d/e/f/g/h/file.txt");
    for (auto _ : state)
    {
        XString s(source);
        s.Replace("/", "\\");
        benchmark::DoNotOptimize(s);
    }
}

void BM_Replace_StdString(benchmark::State& state)
{
    std::string source("root:/a/b/c/d/e/f/g/h/file.txt");
    for (auto _ : state)
    {
        std::string s(source);
        for (size_t pos = s.find('/'); pos != std::string::npos; pos = s.find('/', pos + 1))
            s[pos] = '\\';
        benchmark::DoNotOptimize(s);
    }
}
} // namespace

BENCHMARK(BM_Copy_XString);
BENCHMARK(BM_Copy_StdString);
BENCHMARK(BM_FromText_XString);
BENCHMARK(BM_FromText_StdString);
BENCHMARK(BM_Append_XString);
BENCHMARK(BM_Append_StdString);
BENCHMARK(BM_Compare_XString);
BENCHMARK(BM_Compare_StdString);
BENCHMARK(BM_Format_XString);
BENCHMARK(BM_Format_StdString);
BENCHMARK(BM_Replace_XString);
BENCHMARK(BM_Replace_StdString);
