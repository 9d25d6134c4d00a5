// The search results' refresh of eleven found matches (each host's
// description read, checked and turned into the details panel's texts),
// against reading the same ten fields of the same pages raw, which is the
// least any list of them must do. The target is at most 2 times the reads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "grubs/OnlineScreens/OnlineMatchDetails.h"
#include "support/PlatformForms.h"
#include "xbase/XString.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

namespace
{
constexpr int kMatches = 11;

std::vector<XPlatform::Docket> MakePages()
{
    // Static, so the forms load once and the dictionary outlives the pages made from it by both
    // benchmarks.
    static XPlatform::Handle<XPlatform::DataDictImpl> s_Dict =
        PlatformForms::Load(QOR_PLATFORM_SCRIPTS_DIR, "PlatformMatron.txt");
    // Without the dictionary no page can be made, so the run ends here rather than timing nothing.
    if (!s_Dict.Get())
        std::abort();
    std::vector<XPlatform::Docket> pages;
    // The values vary by match but stay consistent: the slots taken run from 1 to 3 of 4. Match 10
    // gets mode 2, hash 0x123E, no automatic map and 2 slots taken.
    for (int i = 0; i < kMatches; ++i)
    {
        XPlatform::Docket page(s_Dict->CreatePage("MatchData"));
        page.SetString("HostName", ("Host number " + std::to_string(i)).c_str());
        page.SetString("SchemeName", "Gui.Scheme.Standard");
        page.SetUint32("Mode", static_cast<uint32_t>(i % 4));
        page.SetUint32("SchemeHash", 0x1234u + static_cast<uint32_t>(i));
        page.SetUint32("RoundTime", 10);
        page.SetUint32("TurnTime", 45);
        page.SetUint32("Wins", 3);
        page.SetUint32("AutoMap", static_cast<uint32_t>(i & 1));
        page.SetUint32("Slots", 4);
        page.SetUint32("SlotsTaken", 1 + static_cast<uint32_t>(i % 3));
        pages.push_back(page);
    }
    return pages;
}

void BM_ResultsDetailsOfElevenMatches(benchmark::State& state)
{
    // Made before the loop, so filling the pages is not timed.
    const std::vector<XPlatform::Docket> pages = MakePages();
    // One iteration covers all the pages, so the reported time is for a whole refresh, not for one
    // match.
    for (auto _ : state)
        for (const XPlatform::Docket& page : pages)
        {
            const OnlineScreens::MatchDetails details = OnlineScreens::ReadMatchDetails(page);
            OnlineScreens::DetailsTexts texts = OnlineScreens::MakeDetailsTexts(details, false);
            // Keeps the texts observable, so the compiler can't drop the work of making them.
            benchmark::DoNotOptimize(texts);
        }
}
BENCHMARK(BM_ResultsDetailsOfElevenMatches);

void BM_Reference_ReadTheFieldsRaw(benchmark::State& state)
{
    const std::vector<XPlatform::Docket> pages = MakePages();
    // These eight numbers and the two strings read below make up the ten fields; the names must
    // match those MakePages sets, or the two benchmarks stop reading the same data.
    static const char* const c_apszNumbers[] = {"Mode", "SchemeHash", "RoundTime", "TurnTime",
                                                "Wins", "AutoMap",    "Slots",     "SlotsTaken"};
    for (auto _ : state)
        for (const XPlatform::Docket& page : pages)
        {
            // Fresh strings for each page, so making and destroying them counts in the reference
            // too.
            XString host, scheme;
            page.GetString("HostName", host);
            page.GetString("SchemeName", scheme);
            // The sum has no meaning of its own and may wrap; it folds the eight reads into one
            // value to keep alive.
            uint32_t uSum = 0;
            for (const char* pszField : c_apszNumbers)
            {
                uint32_t u = 0;
                page.GetUint32(pszField, u);
                uSum += u;
            }
            benchmark::DoNotOptimize(host);
            benchmark::DoNotOptimize(scheme);
            benchmark::DoNotOptimize(uSum);
        }
}
BENCHMARK(BM_Reference_ReadTheFieldsRaw);
} // namespace
