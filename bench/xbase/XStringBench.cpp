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
// Puts XString and std::string through the same work and hands each result to DoNotOptimize so
// that it cannot be dropped. Four benchmarks are templates over the string type; formatting and
// replacing are written once per type because the two classes are called differently there. These
// texts, from a single character to a whole sentence, feed the copy, construction and comparison
// benchmarks.
const char* const kTexts[] = {
    "data:/Bundles/Bundl001.qor", "common:/Scripts/SceneScript.xss", "Grub", "FrontEnd.gui",
    "a rather longer piece of text that is certainly not a short string", "x",
};

// Copying, building from C texts, appending and comparing read the same for
// both string types.
template <class S> void BM_Copy(benchmark::State& state)
{
    // The 66-character text, too long for the inline buffer of the common std::string
    // implementations, so that side allocates on every copy.
    S source(kTexts[4]);
    for (auto _ : state)
    {
        S copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

template <class S> void BM_FromText(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* t : kTexts)
        {
            S s(t);
            benchmark::DoNotOptimize(s);
        }
}

template <class S> void BM_Append(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Starts empty in each pass, so the growth up to 64 * 5 = 320 characters is part of the
        // time.
        S s;
        for (int i = 0; i < 64; ++i)
            s += "word ";
        benchmark::DoNotOptimize(s);
    }
}

template <class S> void BM_Compare(benchmark::State& state)
{
    std::vector<S> v(std::begin(kTexts), std::end(kTexts));
    for (auto _ : state)
    {
        int n = 0;
        // Compares all 6 * 6 ordered pairs, each text with itself included. The texts differ, so a
        // strict ordering holds for one direction of each of the 15 unlike pairs and n ends at 15.
        for (const auto& x : v)
            for (const auto& y : v)
                n += x < y;
        benchmark::DoNotOptimize(n);
    }
}

void BM_Format_XString(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        XString s;
        // The increment happens before the mask, so the number runs 1 to 255, then 0, and always
        // fits three digits: 7 gives "Screen007.bmp".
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
        // Replace changes the string itself, so each pass needs a fresh copy; the std::string
        // version pays for the same copy.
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
        // One character replaces another, so positions stay valid and the search resumes just
        // after the last hit. It finds nine slashes, then npos ends the loop.
        for (size_t pos = s.find('/'); pos != std::string::npos; pos = s.find('/', pos + 1))
            s[pos] = '\\';
        benchmark::DoNotOptimize(s);
    }
}
} // namespace

BENCHMARK_TEMPLATE(BM_Copy, XString);
BENCHMARK_TEMPLATE(BM_Copy, std::string);
BENCHMARK_TEMPLATE(BM_FromText, XString);
BENCHMARK_TEMPLATE(BM_FromText, std::string);
BENCHMARK_TEMPLATE(BM_Append, XString);
BENCHMARK_TEMPLATE(BM_Append, std::string);
BENCHMARK_TEMPLATE(BM_Compare, XString);
BENCHMARK_TEMPLATE(BM_Compare, std::string);
BENCHMARK(BM_Format_XString);
BENCHMARK(BM_Format_StdString);
BENCHMARK(BM_Replace_XString);
BENCHMARK(BM_Replace_StdString);
