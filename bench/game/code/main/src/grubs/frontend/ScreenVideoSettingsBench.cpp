// The video settings screen's entry with a screen reporting 500 modes (of
// which many repeat, as a screen lists one mode per pixel format), against
// sorting and de-duplicating the same records with the standard library in
// the same run. The entry lists and groups the modes, reads the settings in
// force, selects the closest mode and shows its group on the list: the
// budget is 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/ScreenVideoSettingsHandler.h"

#include "FeTestWiring.h"

namespace
{
// A video system with fixed answers: the setters do nothing, so every entry of the screen reads
// the same state and repeats the same work. Only the mode list is supplied from outside.
class ModesOnly final : public FeVideoSystem
{
public:
    explicit ModesOnly(std::vector<Mode> modes) : m_Modes(std::move(modes)) {}
    // Assigning replaces whatever the caller's vector held, and copies all the modes on every
    // call, so that copy is part of any timing that reaches it.
    void GetModes(std::vector<Mode>* pModes) override { *pModes = m_Modes; }
    XDisplaySettings GetDisplaySettings() override { return XDisplaySettings(); }
    void SetDisplay(const XDisplaySettings&) override {}
    uint32_t GetAAMode() override { return 0; }
    uint32_t GetAASupportedModes() override { return 3; }
    int32_t SetAAMode(uint32_t) override { return 0; }
    std::vector<XString> GetShaderDefines() override { return {"-DSHADOW_QUALITY=2"}; }
    void SetShaderDefines(const std::vector<XString>&) override {}
    void GetDesktopMode(uint32_t* puWidth, uint32_t* puHeight, uint32_t* puRefresh) override
    {
        *puWidth = 1920;
        *puHeight = 1080;
        *puRefresh = 60;
    }
    void GetDefaults(XDisplaySettings* pDisplay, std::vector<XString>* pDefines, uint32_t* puAAMode,
                     uint32_t* puEffectsDetail) override
    {
        *pDisplay = XDisplaySettings();
        pDefines->clear();
        *puAAMode = 0;
        *puEffectsDetail = 0;
    }
    uint32_t GetEffectsDetail() override { return 0; }
    void SetEffectsDetail(uint32_t) override {}
    void SetStartAAMode(uint32_t) override {}
    HRESULT SetConfigValue(const char*, const char*) override { return S_OK; }
    HRESULT DisableConfigValue(const char*) override { return S_OK; }
    uint32_t GetMilliseconds() override { return 0; }

private:
    std::vector<Mode> m_Modes;
};

// 500 modes: 250 of the four shapes at two refresh rates, each reported
// twice.
std::vector<FeVideoSystem::Mode> FiveHundredModes()
{
    std::vector<FeVideoSystem::Mode> modes;
    // The shapes, each with the scale of its first size 640 pixels wide:
    // every mode is wide enough to be listed.
    static const uint32_t c_auShapes[4][3] = {{16, 10, 40}, {16, 9, 40}, {4, 3, 160}, {5, 4, 128}};
    // Two records are added per pass, so the loop ends at exactly 500 with i at 250. The first two
    // shapes get 63 sizes each and the other two 62.
    for (uint32_t i = 0; modes.size() < 500; ++i)
    {
        // The scale grows by one after each round of four shapes. For i = 0 it is 40, giving 640 x
        // 400 at 60 Hz; for i = 4 it is 41, giving 656 x 410 at 144 Hz. The rate alternates by
        // round, so a given size occurs at one rate only.
        const uint32_t uScale = c_auShapes[i % 4][2] + i / 4;
        const FeVideoSystem::Mode mode{c_auShapes[i % 4][0] * uScale, c_auShapes[i % 4][1] * uScale,
                                       i % 8 < 4 ? 60u : 144u, 32};
        // The twins are adjacent and equal in every field, which leaves 250 distinct records.
        modes.push_back(mode);
        modes.push_back(mode);
    }
    return modes;
}

std::string Layout()
{
    std::string items;
    // Captures items by reference and appends one child to it. Both kinds of button are written
    // with the same set of properties, so a kind needing others could not go through here.
    auto item = [&](const std::string& name, const char* pszKind) {
        items += "    " + name + " " + pszKind +
                 " at 0 0 {\n        flags 0x7\n        size 100 40\n        target -\n        noNavigation 0\n"
                 "        chatTopic -\n        silent 0\n    }\n";
    };
    for (int i = 0; i < 6; ++i)
        item("Button" + std::to_string(i), "FeButtonItemImpl");
    for (const char* psz : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Defaults", "Accept", "Back"})
        item(psz, "FeButtonItemImpl");
    for (const char* psz : {"WindowMode", "VSync", "AAMode", "ShadowQuality"})
        item(psz, "FeMultiStateButton");
    return "ScreenVideoSettings FeBaseScreen {\n    flags 0x8003\n    size 1024 576\n" + items +
           "    overlay 0\n    contents -\n    defaultItem -\n    origin -512 -288 0\n    angles 0 0\n"
           "    maxFragments 1\n    fragmentCount 1\n    edges 0 1024\n    fragments 0 0 -1500 0\n}\n";
}

// Only OnEnter and the summing of the group sizes are timed; starting the front end, loading the
// layout and creating the screen happen once beforehand.
void BM_VideoSettingsEnterWith500Modes(benchmark::State& state)
{
    FeTest::StartFrontEnd([](const char*) {}, {[](const char*) { return true; }, [](const char*) { return true; }});
    ModesOnly video(FiveHundredModes());
    // The front end is given the address of a local, so every way out of this function sets the
    // video system back to null before video is destroyed.
    FeSetVideoSystem(&video);
    std::string error;
    // The creator has to be registered under the screen's name before FeSetBaseScreen asks for
    // that screen. If the layout fails to load, the registration is not attempted.
    if (!FeTest::LoadTreeText(Layout(), false, &error) ||
        !FeSetScreenCreator(Gui::Hash("ScreenVideoSettings"), &ScreenVideoSettingsHandler::Create))
    {
        state.SkipWithError(error.c_str());
        FeSetVideoSystem(nullptr);
        FeTest::StopFrontEnd();
        return;
    }
    FeSetBaseScreen(Gui::Object(Gui::GetMainItem().Get()), Gui::Hash("ScreenVideoSettings"));
    // Index 0 is the base screen just set, the only one opened here.
    auto* pHandler = dynamic_cast<ScreenVideoSettingsHandler*>(FeGetScreenHandler(0));
    size_t nListed = 0;
    for (auto _ : state)
    {
        // The same handler is entered again each time without being left in between, so its lists
        // must be rebuilt by each entry for the count to stay the same.
        pHandler->OnEnter();
        nListed = pHandler->GetGroup(0).size() + pHandler->GetGroup(1).size() + pHandler->GetGroup(2).size() +
                  pHandler->GetGroup(3).size();
        benchmark::DoNotOptimize(nListed);
    }
    state.counters["listed"] = static_cast<double>(nListed);
    // The screens go first, while the video system their handler was created with is still set;
    // the front end is stopped last.
    FeClearScreens();
    FeSetVideoSystem(nullptr);
    FeTest::StopFrontEnd();
}
BENCHMARK(BM_VideoSettingsEnterWith500Modes)->Unit(benchmark::kMicrosecond);

// The reference: the same records sorted and de-duplicated.
void BM_SortAndUniqueOf500Modes(benchmark::State& state)
{
    const std::vector<FeVideoSystem::Mode> source = FiveHundredModes();
    size_t nListed = 0;
    for (auto _ : state)
    {
        // Sorting works in place, so each iteration needs a fresh unsorted copy; the copying is
        // timed as well.
        std::vector<FeVideoSystem::Mode> modes = source;
        // std::tie makes a tuple of references, which compares width first, then height, refresh
        // and depth, without copying the fields.
        const auto key = [](const FeVideoSystem::Mode& m) { return std::tie(m.uWidth, m.uHeight, m.uRefresh, m.uDepth); };
        std::sort(modes.begin(), modes.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
        // std::unique drops only neighbouring equals, so it relies on the sort above using the
        // same key. The 500 records come down to 250.
        modes.erase(std::unique(modes.begin(), modes.end(), [&](const auto& a, const auto& b) { return key(a) == key(b); }),
                    modes.end());
        nListed = modes.size();
        benchmark::DoNotOptimize(nListed);
    }
    state.counters["listed"] = static_cast<double>(nListed);
}
BENCHMARK(BM_SortAndUniqueOf500Modes)->Unit(benchmark::kMicrosecond);
} // namespace
