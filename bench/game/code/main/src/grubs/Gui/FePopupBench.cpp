// The front end's pop-ups against references in the same run:
// - the chat window taking one more message into a full history of 257
//   lines of 150 characters and refreshing its page, against flowing one
//   page of the same messages once (the "layouts" counter says how many
//   flow layouts one message costs);
// - opening a pick list of 500 entries (pop-up, entries, rows, focus)
//   against building the same pop-up's six rows directly from the entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/FeGlobalAnimImpl.h"
#include "grubs/Gui/FePCTextChatDialog.h"
#include "grubs/Gui/FePickList.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiTextItemImpl.h"

namespace
{
// Times two pop-ups, each beside a hand-made equivalent, on a GUI that is set up without graphics.
// PopupGui writes the needed layouts and styles into a byte buffer and loads them as a data
// library, so the dialogs find their items by name as usual. Each benchmark owns one PopupGui,
// declared first so that it outlives the dialogs and items. Message lines and labels come from
// fixed formulas, so both sides of a pair work on equal text.
constexpr uint32_t kLineLength = 150;
constexpr int kPickEntries = 500;

// Characters half a unit wide at size 1 (18-unit fonts: 9 units each).
float HalfUnit(const char*, uint32_t uLength)
{
    // A 150-character line measures 75 at size 1 and 1350 at size 18, wider than the 700-unit chat
    // area, so each message has to wrap.
    return 0.5f * static_cast<float>(uLength);
}

Gui::RecordWriter Font()
{
    const uint8_t aColour[4] = {255, 255, 255, 255};
    return Gui::FontStyleRecord(18.0f, aColour, 3, 6, 12);
}

// A line of words of 2 to 9 letters, exactly 150 characters.
std::string Line(uint32_t uSeed)
{
    // The seed alone decides the line, so runs repeat exactly. From seed 0 the first step gives
    // 12345: the length is 2 + 0 and the letter is 48 % 26 = 22, so the line starts with "ww".
    std::string s;
    while (s.size() < kLineLength)
    {
        // Unsigned arithmetic, so overflow wraps and is well defined.
        uSeed = uSeed * 1103515245u + 12345u;
        const size_t n = 2 + (uSeed >> 16) % 8;
        if (!s.empty())
            s += ' ';
        s.append(n, static_cast<char>('a' + (uSeed >> 8) % 26));
    }
    // The loop can overshoot: at 149 characters a space and a 9-letter word make 159. The cut
    // restores the exact length and may shorten the last word.
    s.resize(kLineLength);
    return s;
}

Gui::LayoutItem Text(const char* pszName)
{
    Gui::LayoutItem item = Gui::MakeLayoutItem("TextItemImpl", pszName, 0x3, {200.0f, 20.0f});
    Gui::TextItemRecord record;
    record.uFontSize = 20;
    record.Write(item.extra);
    return item;
}

Gui::LayoutItem Button(const char* pszName)
{
    // The child's name matters: the direct reference finds it under "Button0.TextDescriptive" and
    // so on.
    return Gui::MakeLayoutItem("GridItemImpl", pszName, 0x7, {300.0f, 30.0f}, {Text("TextDescriptive")});
}

// The GUI with the chat window's and the pick list's layouts and styles;
// nothing draws.
struct PopupGui
{
    PopupGui()
    {
        Gui::Init(Gui::Config());
        Gui::SetFlowMeasure(&HalfUnit);
        // Null factories leave text and animated items without graphics, so the timings hold
        // layout and logic and no drawing.
        Gui::SetTextGraphicsFactory([]() -> Gui::TextGraphics* { return nullptr; });
        FeSetAnimGraphicsFactory([](const char*) -> FeAnimGraphics* { return nullptr; });

        Gui::LayoutItem flow = Gui::MakeLayoutItem("FlowItemImpl", "FormationHint1", 0x3, {700.0f, 400.0f});
        // The item's extra data has to be complete before the next line, which puts a copy of the
        // item into the chat layout.
        flow.extra.U32(0);
        Gui::LayoutItem chat = Gui::MakeLayoutItem("GridItemImpl", "ScreenTextChat", 0x3, {800.0f, 500.0f}, {flow});
        std::vector<Gui::LayoutItem> rows = {Button("ArrowUp"), Button("ArrowDown")};
        char sz[32];
        // Six rows of three buttons plus the two arrows make 20 children.
        for (int r = 0; r < 6; ++r)
            for (const char* pszFormat : {"Button%d", "ButtonLeft%d", "ButtonRight%d"})
            {
                std::snprintf(sz, sizeof(sz), pszFormat, r);
                m_Names.emplace_back(sz);
                rows.push_back(Button(m_Names.back().c_str()));
            }
        Gui::LayoutItem popup =
            Gui::MakeLayoutItem("FormItemImpl", "PickPopup", 0x3 | Gui::kFormFlag_ShowAll, {400.0f, 300.0f}, rows);
        Gui::FormItemImpl::WriteLinks(popup.extra, {});

        std::vector<std::pair<uint32_t, Gui::RecordWriter>> records;
        for (const auto& [pszName, item] : {std::pair<const char*, const Gui::LayoutItem&>{"ScreenTextChat", chat},
                                            {"PickPopup", popup}})
        {
            // Each layout goes into a writer of its own and is filed under the hash of its name,
            // the same key the styles below use.
            Gui::RecordWriter writer;
            Gui::WriteLayoutItem(writer, item);
            records.emplace_back(Gui::Hash::Of(pszName), writer);
        }
        records.emplace_back(Gui::Hash::Of("TextChatPageStyle"), Gui::PageStyleRecord(1, 0));
        records.emplace_back(Gui::Hash::Of("SmlParaLeft"), Gui::ParaStyleRecord(4, 2));
        for (const char* psz : {"Font18Red", "Font18Blue", "Font18Yellow", "Font18Green", "Font18White",
                                "Font18Pink", "Font18Orange"})
            records.emplace_back(Gui::Hash::Of(psz), Font());
        const std::vector<uint8_t> bytes = Gui::WriteLayout(records, false);
        Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "bench.gui");
    }
    ~PopupGui()
    {
        // Runs a last update while the GUI still stands, so items already marked for killing are
        // dealt with before Done. The factories and the measure are global and are reset last,
        // leaving nothing set for the next benchmark.
        Gui::Update();
        Gui::Done();
        Gui::DataLibImplFree();
        FeSetAnimGraphicsFactory(nullptr);
        Gui::SetTextGraphicsFactory(nullptr);
        Gui::SetFlowMeasure(nullptr);
    }
    std::vector<std::string> m_Names;
};

void BM_ChatAddMessageFullHistory(benchmark::State& state)
{
    PopupGui gui;
    FePCTextChatDialog chat;
    std::vector<std::string> lines;
    // The lines are made ahead, so the timed loop pays for AddMessage and not for making text.
    for (uint32_t u = 0; u < 64; ++u)
        lines.push_back(Line(u));
    // Fills the history before the window opens. From then on each new message meets a full
    // history, so every timed pass does the same kind of work.
    for (uint32_t u = 0; u < FePCTextChatDialog::kMaxHistory; ++u)
        chat.AddMessage(FePCTextChatDialog::kChatGeneral, 1, lines[u % lines.size()].c_str(), "Sender");
    chat.Open(0x1, 0);
    // Read after Open, so the layouts made by filling and opening are left out of the average per
    // message.
    const uint32_t uLayouts = chat.GetLayoutCount();
    uint32_t u = 0;
    for (auto _ : state)
        chat.AddMessage(FePCTextChatDialog::kChatGeneral, 1, lines[u++ % lines.size()].c_str(), "Sender");
    state.counters["layouts"] =
        static_cast<double>(chat.GetLayoutCount() - uLayouts) / static_cast<double>(state.iterations());
    chat.Close();
}
BENCHMARK(BM_ChatAddMessageFullHistory)->Unit(benchmark::kMicrosecond);

// The page the chat window ends up showing, flowed once.
void BM_ReferenceFlowOneChatPage(benchmark::State& state)
{
    PopupGui gui;
    FePCTextChatDialog chat;
    // The same messages in the same order as the chat benchmark's filling, so the page taken below
    // is like the one that benchmark starts from.
    for (uint32_t u = 0; u < FePCTextChatDialog::kMaxHistory; ++u)
        chat.AddMessage(FePCTextChatDialog::kChatGeneral, 1, Line(u % 64).c_str(), "Sender");
    chat.Open(0x1, 0);
    // The text is taken into its own Gui::Text while the chat is open, because the window is
    // closed before the timing starts.
    const Gui::Text page(
        Gui::Cast<Gui::FlowItemImpl>(chat.GetItem()->FindItem("FormationHint1"))->GetText().Get());
    chat.Close();
    auto* pFlow = new Gui::FlowItemImpl();
    // Equals the size of FormationHint1 in the layout; another width or height would wrap and page
    // the text differently.
    pFlow->SetSize({700.0f, 400.0f});
    Gui::GetMainItem()->AddChild(pFlow);
    for (auto _ : state)
        pFlow->SetText(page);
    state.counters["pages"] = pFlow->GetPageCount();
    Gui::GetMainItem()->RemoveChild(pFlow);
}
BENCHMARK(BM_ReferenceFlowOneChatPage)->Unit(benchmark::kMicrosecond);

std::vector<std::string> PickLabels()
{
    std::vector<std::string> labels;
    for (int i = 0; i < kPickEntries; ++i)
        labels.push_back("Entry " + std::to_string(i));
    return labels;
}

// Does nothing, but gives the list an observer to notify, as a real caller would.
void Observe(uint32_t, uint32_t, int32_t, void*) {}

void BM_PickListOpen500(benchmark::State& state)
{
    PopupGui gui;
    const std::vector<std::string> labels = PickLabels();
    for (auto _ : state)
    {
        FePickList* pList = new FePickList(Gui::Hash("PickPopup"), 0);
        // The benchmark's own reference keeps the list alive through the back event, until the
        // Release below.
        pList->AddRef();
        for (int i = 0; i < kPickEntries; ++i)
            pList->AddEnabledEntry(labels[static_cast<size_t>(i)].c_str(), "", static_cast<uint32_t>(i), 0);
        pList->AddObserver(&Observe, nullptr);
        pList->Open();
        benchmark::DoNotOptimize(pList->GetImpl());
        // Closed the way a player closes it: back, then the kill pass.
        Gui::GridItemImpl* pPopup = pList->GetImpl()->GetPopup().Get();
        Gui::UserEventImpl back(30, pPopup, 0);
        pPopup->HandleEvent(&back);
        pList->Release();
        // Runs the kill pass inside the timing, so one pass's pop-up does not pile up on the next.
        // The reference ends the same way, so both sides pay for closing.
        Gui::Update();
    }
}
BENCHMARK(BM_PickListOpen500)->Unit(benchmark::kMicrosecond);

// The same pop-up and labels, its six rows filled straight from the
// entries, then killed the same way.
void BM_ReferencePickRowsDirect500(benchmark::State& state)
{
    PopupGui gui;
    const std::vector<std::string> labels = PickLabels();
    Gui::ListItem main(Gui::GetMainItem().Get());
    char sz[32];
    for (auto _ : state)
    {
        Gui::GridItem popup(main.CreateChild(Gui::Hash("PickPopup")).Get());
        // All 500 entries are turned into Gui::Text although six are shown. The list has to take
        // them all too, so the difference between the two is the list's own handling.
        std::vector<std::pair<Gui::Text, uint32_t>> entries;
        entries.reserve(kPickEntries);
        for (int i = 0; i < kPickEntries; ++i)
            entries.emplace_back(Gui::Text(labels[static_cast<size_t>(i)].c_str()), static_cast<uint32_t>(i));
        for (int r = 0; r < 6; ++r)
        {
            std::snprintf(sz, sizeof(sz), "Button%d.TextDescriptive", r);
            // A missing text is skipped here, but the row itself is used unchecked below, so the
            // layout must contain Button0 to Button5.
            if (Gui::TextItemImpl* pText = Gui::Cast<Gui::TextItemImpl>(popup->FindItem(sz)))
                pText->SetText(entries[static_cast<size_t>(r)].first);
            std::snprintf(sz, sizeof(sz), "Button%d", r);
            popup->FindItem(sz)->ModifyFlags(0, 0x7);
        }
        Gui::ListItem(popup.Get()).SetSelectedItem(0, popup->FindItem("Button0"));
        benchmark::DoNotOptimize(popup.Get());
        Gui::BaseItem(popup.Get()).Kill();
        // Lets go of this handle before the update, so it does not hold on to the killed pop-up
        // during the kill pass.
        popup = nullptr;
        Gui::Update();
    }
}
BENCHMARK(BM_ReferencePickRowsDirect500)->Unit(benchmark::kMicrosecond);
} // namespace
