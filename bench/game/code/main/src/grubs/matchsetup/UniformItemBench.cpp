// Entering a uniform item screen (the helmet list) with 20, 200 and 1,000
// attachment groups, against making and placing the same number of plain
// list entries, without any resource, in the same run. The entry reads
// every group, checks its lock, names it in the dictionary and makes one
// entry per helmet; the entries' pictures load later, a few per pump, so
// the entry itself must stay close to the plain list: the target is the
// 1,000-group entry at most 3 times its reference.
#include <benchmark/benchmark.h>

#include <string>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeScrollItems.h"
#include "grubs/frontend/FeScrollParent.h"
#include "grubs/matchsetup/UniformScreens.h"
#include "script/ScriptDatum.h"

#include "FeTestWiring.h"

namespace
{
const char* const c_pszEntry = R"(UniformControlLarge FeScrollUniformItem {
    flags 0x3
    size 120 120
    Button GridItemImpl at 0 0 {
        flags 0x3
        size 120 120
        ContentsMesh MeshItemImpl at 0 0 {
            flags 0x0
            size 120 120
            modelWidth 1
            modelHeight 1
            mesh ""
            firstAnim ""
        }
        ContentsIcon IconItemImpl at 0 0 {
            flags 0x0
            size 120 120
            image ""
            scaleX 1
            scaleY 1
            frame 0
            colour 255 255 255 255
        }
        TickBox IconItemImpl at 40 40 {
            flags 0x0
            size 28 28
            image ""
            scaleX 1
            scaleY 1
            frame 0
            colour 255 255 255 255
        }
    }
}
ScreenTeamUniformHelmet FeBaseScreen {
    flags 0x8003
    size 1024 576
    ScrollBox FeScrollParent at 0 0 {
        flags 0x3
        size 680 380
        horizontal 1
        topicUp -
        topicDown -
        topicLeft -
        topicRight -
        minColumnGap 10
        minRowGap 10
        forceColumns 0
    }
    overlay 0
    contents -
    defaultItem -
    origin -512 -288 0
    angles 0 0
    maxFragments 1
    fragmentCount 1
    edges 0 1024
    fragments 0 0 -1500 0
}
)";

// N attachment groups, each covering the head, eyes or mouth in turn.
void ReadAttachments(uint32_t uCount)
{
    std::string text = "G = {\n";
    const char* const apszCovers[3][3] = {{"true", "false", "false"}, {"false", "true", "false"}, {"false", "false", "true"}};
    for (uint32_t u = 0; u < uCount; ++u)
    {
        const std::string name = "Bench" + std::to_string(u);
        const auto& covers = apszCovers[u % 3];
        text += name + " = { Type = \"GrubAttachment\"; Attachment = { Name = \"" + name + "Name\"; Desc = \"d\"; Resource = \"" +
                name + "\"; MappedPath = \"data:/Attachments/\"; Locator = \"l\"; CoversHead = " + covers[0] +
                "; CoversEyes = " + covers[1] + "; CoversMouth = " + covers[2] +
                "; FEScaleMultiplier = 1; FEOffset = { x = 0; y = 0; z = 0; } FERotation = { x = 0; y = 0; z = 0; } "
                "FEToyLocator = \"t\"; } }\n";
    }
    text += "}\n";
    Script::Datum* pRoot = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "bench");
    if (pRoot)
    {
        ResourceGroupMan::ReadGroups("scripts:/Scripts/", pRoot);
        pRoot->Release();
    }
}

// The front end with the helmet screen on its stack and N attachment
// groups, for the length of one benchmark.
struct Bed
{
    explicit Bed(uint32_t uCount)
    {
        FeTest::StartFrontEnd([](const char*) {}, {[](const char*) { return true; }, [](const char*) { return true; }});
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        ReadAttachments(uCount);
        std::string error;
        bReady = FeTest::LoadTreeText(c_pszEntry, false, &error) &&
                 FeSetScreenCreator(Gui::Hash("ScreenTeamUniformHelmet"), &ScreenTeamUniformHelmetHandler::Create);
        if (bReady)
        {
            FeSetBaseScreen(Gui::Object(Gui::GetMainItem().Get()), Gui::Hash("ScreenTeamUniformHelmet"));
            pHandler = dynamic_cast<ScreenUniformItemHandler*>(FeGetScreenHandler(0));
            bReady = pHandler && pHandler->GetList();
        }
    }
    ~Bed()
    {
        FeClearScreens();
        Gui::Update();
        pGroups->Release();
        FeTest::StopFrontEnd();
    }
    ResourceGroupMan* pGroups = nullptr;
    ScreenUniformItemHandler* pHandler = nullptr;
    bool bReady = false;
};

void BM_UniformHelmetEntry(benchmark::State& state)
{
    const uint32_t uCount = static_cast<uint32_t>(state.range(0));
    Bed bed(uCount);
    if (!bed.bReady)
    {
        state.SkipWithError("the helmet screen could not be made");
        return;
    }
    UserStableData stable;
    int32_t nListed = 0;
    for (auto _ : state)
    {
        bed.pHandler->BuildList(&stable, XPlatform::Gamer());
        nListed = bed.pHandler->GetList()->GetCount();
        benchmark::DoNotOptimize(nListed);
    }
    state.counters["listed"] = static_cast<double>(nListed);
}
BENCHMARK(BM_UniformHelmetEntry)->Arg(20)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The reference: the same number of entries made from the same record and
// placed on the same list, with no group read and no picture named.
void BM_PlainListEntries(benchmark::State& state)
{
    const uint32_t uCount = static_cast<uint32_t>(state.range(0));
    Bed bed(0);
    if (!bed.bReady)
    {
        state.SkipWithError("the helmet screen could not be made");
        return;
    }
    FeScrollParent* pList = bed.pHandler->GetList();
    int32_t nListed = 0;
    for (auto _ : state)
    {
        pList->Reset();
        for (uint32_t u = 0; u <= uCount; ++u)
        {
            Gui::BaseItem item;
            Gui::BaseItem::Create(item, Gui::Hash("UniformControlLarge"));
            if (item.IsValid())
                pList->AddChild(item.Get());
        }
        pList->Refresh();
        nListed = pList->GetCount();
        benchmark::DoNotOptimize(nListed);
    }
    state.counters["listed"] = static_cast<double>(nListed);
}
BENCHMARK(BM_PlainListEntries)->Arg(20)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
