// The local players' step: the user manager's update with every GUI user
// taken by a player on the default bindings (a step in which no input
// changed hands on the last evaluation; one in which a key changed
// evaluates every binder again), against a plain loop copying 7 x 82
// floats into the GUI's arrays; and the control text tags of a text
// with three tags against std::string find-and-replace of the same fixed
// strings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/PCControlTextHelper.h"
#include "grubs/Input/UserMan.h"
#include "script/ScriptDatum.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

namespace
{
float g_afGui[5][InputSystem::kChannelLimit];

struct UsersFixture
{
    UsersFixture()
    {
        Script::Datum::Init();
        InputSystem::Clear();
        InputSystem::Init();
        UserManGuiLink link;
        link.pfnSetInput = [](uint32_t u, uint32_t c, float f) { g_afGui[u][c] = f; };
        link.pfnSetInputs = [](uint32_t u, const float* pf, uint32_t n) {
            std::memcpy(g_afGui[u], pf, n * sizeof(float));
        };
        UserMan::SetGuiLink(link);
        UserMan::Init();
        pPointer = InputDevices::MakePointer();
        Add("Keyboard", InputSystem::FindDevice("Keyboard"));
        Add("Mouse", InputSystem::FindDevice("Mouse"));
        for (uint32_t i = 0; i < 8; ++i)
        {
            char sz[16];
            std::snprintf(sz, sizeof(sz), "GamePad%u", i);
            Add(sz, InputSystem::FindDevice("GamePad"));
            std::snprintf(sz, sizeof(sz), "Pointer%u", i);
            Add(sz, pPointer.Get());
        }
        for (QorPtr<InputSource>& pSource : sources)
            for (uint32_t i = 0; i < pSource->GetValueCount(); ++i)
                pSource->SetValue(i, static_cast<float>(i % 5) * 0.25f - 0.5f);
        // Five players: every GUI user is taken.
        while (UserMan::AddPeep() != UserMan::kInvalidPeep)
            ++uPeeps;
        UserMan::SetMainPeep(0);

        std::filesystem::create_directories(dir / "scripts");
        std::ofstream(dir / "scripts" / "PCControlTextHelper.txt")
            << "PCControlTextHelper = { Ctrl_Fire = { C = Fire; } Ctrl_Jump = { C = Jump; }"
               " Ctrl_GrubMove = { C = WalkLeftRight; } }\n";
        pFiles = XFileSystemStorage::CreateInstance();
        pFiles->AddRef();
        pFiles->SetRoot(dir.string().c_str());
        pMulti = XMultiStorage::CreateInstance();
        pMulti->AddRef();
        pMulti->AddStorage(pFiles);
        pMulti->AddRoot("scripts", "./", nullptr);
        QorSetDefaultStorage(pMulti);
    }
    void Add(const char* pszName, InputDevice* pDevice)
    {
        sources.emplace_back(new InputSource(pszName, pDevice));
        InputSystem::AddSource(sources.back().Get());
    }
    QorPtr<InputDevice> pPointer;
    std::vector<QorPtr<InputSource>> sources;
    uint32_t uPeeps = 0;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("usermanbench" + std::to_string(::getpid()));
    XFileSystemStorage* pFiles = nullptr;
    XMultiStorage* pMulti = nullptr;
};

UsersFixture& Get()
{
    static UsersFixture s_Fixture;
    return s_Fixture;
}

void BM_UserManUpdate(benchmark::State& state)
{
    UsersFixture& f = Get();
    for (auto _ : state)
    {
        UserMan::Update();
        benchmark::DoNotOptimize(g_afGui);
        benchmark::ClobberMemory();
    }
    state.counters["peeps"] = static_cast<double>(f.uPeeps);
}
BENCHMARK(BM_UserManUpdate);

// A key changes every step, so every player's binder is evaluated again.
void BM_UserManUpdateChangingInput(benchmark::State& state)
{
    UsersFixture& f = Get();
    InputSource* pKeyboard = f.sources[0].Get();
    const uint32_t uSpace = static_cast<uint32_t>(pKeyboard->GetDevice()->FindActionIndex("Space"));
    float fValue = 0.0f;
    for (auto _ : state)
    {
        fValue = 1.0f - fValue;
        pKeyboard->SetValue(uSpace, fValue);
        UserMan::Update();
        benchmark::DoNotOptimize(g_afGui);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UserManUpdateChangingInput);

// The reference: 7 x 82 floats copied into the GUI's arrays.
void BM_CopySevenTimes82Floats(benchmark::State& state)
{
    static float s_afSource[7][82];
    static float s_afGui[7][InputSystem::kChannelLimit];
    for (uint32_t p = 0; p < 7; ++p)
        for (uint32_t c = 0; c < 82; ++c)
            s_afSource[p][c] = static_cast<float>(p * 82 + c);
    for (auto _ : state)
    {
        for (uint32_t p = 0; p < 7; ++p)
            for (uint32_t c = 0; c < 82; ++c)
                s_afGui[p][c] = s_afSource[p][c];
        benchmark::DoNotOptimize(s_afGui);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopySevenTimes82Floats);

const char* const c_pszTagged = "Press %Ctrl_Fire% to fire, %Ctrl_Jump% to jump and %Ctrl_GrubMove% to walk.";

void BM_ReplaceTags(benchmark::State& state)
{
    Get();
    for (auto _ : state)
    {
        XString text(c_pszTagged);
        PCControlTextHelper::ReplaceTags(text, false);
        benchmark::DoNotOptimize(static_cast<const char*>(text));
    }
}
BENCHMARK(BM_ReplaceTags);

// The reference: the same three tags replaced by fixed strings.
void BM_StdStringFindReplace(benchmark::State& state)
{
    const std::pair<std::string, std::string> aTags[] = {
        {"%Ctrl_Fire%", "<Space>"}, {"%Ctrl_Jump%", "<Lshift>"}, {"%Ctrl_GrubMove%", "<Left>, <Right>"}};
    for (auto _ : state)
    {
        std::string text(c_pszTagged);
        for (const auto& tag : aTags)
            for (size_t at = text.find(tag.first); at != std::string::npos; at = text.find(tag.first, at))
            {
                text.replace(at, tag.first.size(), tag.second);
                at += tag.second.size();
            }
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_StdStringFindReplace);
} // namespace
