/*
 * Builds a fixed table of value maps, hands out typed pointers into it and empties it again. A
 * map's index is its identity: FeCreateButtonValueMappings fills a slot with a number and a value
 * type, and the matching getter must name the same two, since nothing checks them at run time. The
 * getters return null before creation and after deletion. The table owns its maps and views, so a
 * pointer a screen has borrowed must not be used once FeDeleteButtonValueMappings has run.
 */
#include "grubs/frontend/FeValueMaps.h"

#include <memory>

#include "xbase/XDebug.h"

namespace
{
// A map as an option button reads it.
class View : public FeValueMapView
{
public:
    explicit View(const ValueMapBase* pMap) : m_pMap(pMap) {}
    uint32_t GetNumEntries() const override { return m_pMap->GetNumEntries(); }
    const char* GetGuiText(uint32_t uEntry) const override { return m_pMap->GetText(uEntry); }
    // A map made without a format reads as an empty text, so a button need not test for null.
    const char* GetFormatText() const override { return m_pMap->GetFormat() ? m_pMap->GetFormat() : ""; }

private:
    // Borrowed from the Mapping that also holds this view; the map must outlive it.
    const ValueMapBase* m_pMap;
};

// Members are destroyed in reverse order, so the view, declared last, goes before the map it
// points to.
struct Mapping
{
    std::unique_ptr<ValueMapBase> map;
    std::unique_ptr<View> view;
};
Mapping g_Mappings[kFeValueMapCount];

// The downcast is unchecked: T must be the type Make was given for this index. An empty slot gives
// null; the index itself is not tested, so callers pass known slots.
template <class T> const ValueMap<T>* At(uint32_t uIndex)
{
    return static_cast<const ValueMap<T>*>(g_Mappings[uIndex].map.get());
}

// Taking the table by reference carries its length along, so no separate count can go out of step.
// The view comes second because it needs the new map's address.
template <class T, uint32_t N>
void Make(uint32_t uIndex, const char* pszFormat, const typename ValueMap<T>::Entry (&aEntries)[N])
{
    g_Mappings[uIndex].map = std::make_unique<ValueMap<T>>(pszFormat, aEntries);
    g_Mappings[uIndex].view = std::make_unique<View>(g_Mappings[uIndex].map.get());
}

using Bool = ValueMap<bool>::Entry;
using Byte = ValueMap<uint8_t>::Entry;
using Word = ValueMap<uint32_t>::Entry;
using Name = ValueMap<const char*>::Entry;
} // namespace

void FeCreateButtonValueMappings()
{
    // Shared by slots 0 and 12. The tables are static, so a map may go on pointing at its rows
    // after this function returns.
    static const Bool c_OnOff[] = {{"Gui.Common.On", "", true}, {"Gui.Common.Off", "", false}};
    static const Byte c_OneToFour[] = {{"1", "", 1}, {"2", "", 2}, {"3", "", 3}, {"4", "", 4}};
    static const Byte c_ClassView[] = {{"Gui.Customisation.MyGrubs.ViewAll", "", 0},
                                       {"Gui.Customisation.MyGrubs.ViewSol", "", 1},
                                       {"Gui.Customisation.MyGrubs.ViewHev", "", 2},
                                       {"Gui.Customisation.MyGrubs.ViewSco", "", 3},
                                       {"Gui.Customisation.MyGrubs.ViewSci", "", 4}};
    static const Byte c_Purchase[] = {
        {"Gui.Common.All", "", 0}, {"Gui.Common.GrubBought", "", 1}, {"Gui.Common.GrubAfford", "", 2}};
    // An entry's position is not its value: with racing left out, Classic is entry 2 but has the
    // value 3. This table differs from c_Round only by the extra "any" row.
    static const Word c_SearchRound[] = {{"Gui.GameMode.DeathMatch", "", kFeRound_DeathMatch},
                                         {"Gui.GameMode.Reduz", "", kFeRound_Reduz},
                                         {"Gui.GameMode.Classic", "", kFeRound_Classic},
                                         {"Gui.Common.Any", "", kFeRound_Any}};
    static const Word c_Round[] = {{"Gui.GameMode.DeathMatch", "", kFeRound_DeathMatch},
                                   {"Gui.GameMode.Reduz", "", kFeRound_Reduz},
                                   {"Gui.GameMode.Classic", "", kFeRound_Classic}};
    static const Byte c_TwoToFour[] = {{"2", "", 2}, {"3", "", 3}, {"4", "", 4}};
    static const Byte c_Unlimited[] = {{"Gui.Common.Unlimited", "", 0}};
    static const Word c_Difficulty[] = {{"Scheme.Deathmatch.Beginner", "", 0},
                                        {"Scheme.Deathmatch.Intermediate", "", 1},
                                        {"Scheme.Deathmatch.Pro", "", 2}};
    // The last row's value is the full slot count and the count less one is not offered: four
    // slots give 0, 1, 2 and 4.
    static const Byte c_Slots2[] = {{"0", "", 0}, {"Gui.Common.All", "", 2}};
    static const Byte c_Slots3[] = {{"0", "", 0}, {"1", "", 1}, {"Gui.Common.All", "", 3}};
    static const Byte c_Slots4[] = {{"0", "", 0}, {"1", "", 1}, {"2", "", 2}, {"Gui.Common.All", "", 4}};
    static const Byte c_ZeroToThree[] = {{"0", "", 0}, {"1", "", 1}, {"2", "", 2}, {"3", "", 3}};
    static const Byte c_ZeroToOne[] = {{"0", "", 0}, {"1", "", 1}};
    static const Name c_Cpu[] = {{"1", "", "Rookie"},
                                 {"2", "", "Cadet"},
                                 {"3", "", "Veteran"},
                                 {"4", "", "Marksman"},
                                 {"5", "", "Mastermind"}};
    static const Word c_Filter[] = {{"Gui.Leaderboards.Filter.Friends", "", 0},
                                    {"Gui.Leaderboards.Filter.MyScore", "", 1},
                                    {"Gui.Leaderboards.Filter.All", "", 2}};
    // Four rows show the same text and differ only in their value, 1 to 4, so the text alone does
    // not identify the category.
    static const Word c_Category[] = {{"Gui.Leaderboards.Category.Campaign", "", 0},
                                      {"Gui.Leaderboards.Category.Online", "", 1},
                                      {"Gui.Leaderboards.Category.Online", "", 2},
                                      {"Gui.Leaderboards.Category.Online", "", 3},
                                      {"Gui.Leaderboards.Category.Online", "", 4}};
    static const Word c_TimeScale[] = {{"Gui.Leaderboards.TimeScale.Weekly", "", 0},
                                       {"Gui.Leaderboards.TimeScale.Monthly", "", 1},
                                       {"Gui.Leaderboards.TimeScale.AllTime", "", 2}};
    // The numbers must agree with those in the getters. Slots 9 to 11 must also stay in a row, as
    // FeGetSlotCountMapping computes its index.
    Make<bool>(0, nullptr, c_OnOff);
    Make<uint8_t>(1, "Gui.Common.Number", c_OneToFour);
    Make<uint8_t>(2, nullptr, c_ClassView);
    Make<uint8_t>(3, nullptr, c_Purchase);
    Make<uint32_t>(4, nullptr, c_SearchRound);
    Make<uint32_t>(5, nullptr, c_Round);
    Make<uint8_t>(6, "Gui.Common.Number", c_TwoToFour);
    Make<uint8_t>(7, nullptr, c_Unlimited);
    Make<uint32_t>(8, nullptr, c_Difficulty);
    Make<uint8_t>(9, nullptr, c_Slots2);
    Make<uint8_t>(10, nullptr, c_Slots3);
    Make<uint8_t>(11, nullptr, c_Slots4);
    Make<bool>(12, nullptr, c_OnOff);
    Make<uint8_t>(13, nullptr, c_ZeroToThree);
    Make<uint8_t>(14, nullptr, c_ZeroToOne);
    Make<const char*>(15, nullptr, c_Cpu);
    Make<uint32_t>(16, nullptr, c_Filter);
    Make<uint32_t>(17, nullptr, c_Category);
    Make<uint32_t>(18, nullptr, c_TimeScale);
}

// Expects every slot to be filled and checks each one. The view is dropped before its map because
// it holds a plain pointer to it.
void FeDeleteButtonValueMappings()
{
    for (Mapping& mapping : g_Mappings)
    {
        QOR_CHECK(mapping.map != nullptr, "g_Mappings[Index]");
        mapping.view.reset();
        mapping.map.reset();
    }
}

// Slot 0 answers for the whole table, since the maps are made and deleted together.
bool FeHasButtonValueMappings()
{
    return g_Mappings[0].map != nullptr;
}

const ValueMap<bool>* FeGetOnOffMapping()
{
    return At<bool>(0);
}
const ValueMap<uint8_t>* FeGetOneToFourMapping()
{
    return At<uint8_t>(1);
}
const ValueMap<uint8_t>* FeGetGrubClassViewMapping()
{
    return At<uint8_t>(2);
}
const ValueMap<uint8_t>* FeGetPurchaseFilterMapping()
{
    return At<uint8_t>(3);
}
const ValueMap<uint32_t>* FeGetSearchRoundTypeMapping()
{
    return At<uint32_t>(4);
}
const ValueMap<uint32_t>* FeGetRoundTypeMapping()
{
    return At<uint32_t>(5);
}
const ValueMap<uint8_t>* FeGetTwoToFourMapping()
{
    return At<uint8_t>(6);
}
const ValueMap<uint8_t>* FeGetUnlimitedMapping()
{
    return At<uint8_t>(7);
}
const ValueMap<uint32_t>* FeGetDifficultyMapping()
{
    return At<uint32_t>(8);
}
const ValueMap<uint8_t>* FeGetSlotCountMapping(uint32_t uMaxSlots)
{
    if (!QOR_CHECK(uMaxSlots >= 2 && uMaxSlots <= 4, "uMaxSlots >= 2 && uMaxSlots <= 4"))
        return nullptr;
    // The slot tables start at index 9 for two slots: 2 gives 9, 3 gives 10 and 4 gives 11.
    return At<uint8_t>(7 + uMaxSlots);
}
// Has the same rows as FeGetOnOffMapping but is a map object of its own, so the two pointers
// differ.
const ValueMap<bool>* FeGetOnOffMapping2()
{
    return At<bool>(12);
}
const ValueMap<uint8_t>* FeGetZeroToThreeMapping()
{
    return At<uint8_t>(13);
}
const ValueMap<uint8_t>* FeGetZeroToOneMapping()
{
    return At<uint8_t>(14);
}
const ValueMap<const char*>* FeGetCpuCharacterMapping()
{
    return At<const char*>(15);
}
const ValueMap<uint32_t>* FeGetLeaderboardFilterMapping()
{
    return At<uint32_t>(16);
}
const ValueMap<uint32_t>* FeGetLeaderboardCategoryMapping()
{
    return At<uint32_t>(17);
}
const ValueMap<uint32_t>* FeGetLeaderboardTimeScaleMapping()
{
    return At<uint32_t>(18);
}

const FeValueMapView* FeGetValueMapView(uint32_t uIndex)
{
    return uIndex < kFeValueMapCount ? g_Mappings[uIndex].view.get() : nullptr;
}

const ValueMapBase* FeGetValueMap(uint32_t uIndex)
{
    return uIndex < kFeValueMapCount ? g_Mappings[uIndex].map.get() : nullptr;
}
