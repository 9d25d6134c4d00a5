// Layouts built in code for the GUI tests: an item description written as
// a layout record through the same field list the readers use, a probe
// item kind that logs what reaches it, and a fixture that starts and stops
// the GUI core.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiHookLibImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiTypeLibImpl.h"

namespace GuiTest
{
// What reached probe items and logging handlers, in order.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string NameOf(const Gui::BaseItemImpl* pItem)
{
    return pItem ? std::to_string(uint32_t(pItem->GetName())) : "null";
}

// An item kind that logs its events, resource calls and deletion.
class ProbeItemImpl : public Gui::BaseItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("ProbeItemImpl");
    ProbeItemImpl() = default;
    explicit ProbeItemImpl(Gui::Data& reader) : BaseItemImpl(reader) {}
    ~ProbeItemImpl() override { Log().push_back(m_strTag + " deleted"); }
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || BaseItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    bool HandleEvent(Gui::BaseEventImpl* pEvent) override
    {
        Log().push_back(m_strTag + " event " + std::to_string(pEvent->GetType()));
        if (pEvent->GetType() == Gui::kGuiEvent_Pump && m_bPumpAgain)
            RequestPump();
        if (pEvent->GetType() == Gui::kGuiEvent_KillQuery && m_bVeto)
            return true;
        return BaseItemImpl::HandleEvent(pEvent);
    }
    void FreeResources() override { Log().push_back(m_strTag + " free"); }
    std::string m_strTag = "probe";
    bool m_bVeto = false;
    bool m_bPumpAgain = false;
};

// One item of a layout: its kind, handler name, base fields and, for
// lists and grids, its children and their placements.
struct ItemSpec
{
    const char* pszKind = "BaseItemImpl";
    const char* pszHandler = ""; // "" hashes to 5381: no handler
    Gui::BaseItemRecord record;
    std::vector<ItemSpec> children;
    std::vector<Gui::Vector2> positions;
};

inline ItemSpec Item(const char* pszKind, const char* pszName, uint32_t uFlags = 0x3, Gui::Vector2 size = {},
                     std::vector<ItemSpec> children = {})
{
    ItemSpec spec;
    spec.pszKind = pszKind;
    spec.record.uName = Gui::Hash::Of(pszName);
    spec.record.uFlags = uFlags;
    spec.record.fWidth = size.x;
    spec.record.fHeight = size.y;
    spec.children = std::move(children);
    return spec;
}

// The item's fields: the base fields, then a list's children and their
// placements, through the writers the GUI library offers.
inline Gui::RecordWriter Fields(const ItemSpec& spec)
{
    Gui::RecordWriter writer;
    spec.record.Write(writer);
    const std::string kind = spec.pszKind;
    if (kind != "ListItemImpl" && kind != "GridItemImpl")
        return writer;
    std::vector<Gui::RecordWriter> bodies;
    for (const ItemSpec& child : spec.children)
        bodies.push_back(Fields(child));
    std::vector<Gui::ListItemImpl::ChildRecord> children;
    for (size_t i = 0; i < spec.children.size(); ++i)
        children.push_back({Gui::Hash::Of(spec.children[i].pszKind), Gui::Hash::Of(spec.children[i].pszHandler),
                            &bodies[i]});
    Gui::ListItemImpl::WriteChildren(writer, children, spec.positions, {});
    return writer;
}

// Factory id, handler id, then the fields.
inline void WriteItem(Gui::RecordWriter& writer, const ItemSpec& spec)
{
    writer.U32(Gui::Hash::Of(spec.pszKind));
    writer.U32(Gui::Hash::Of(spec.pszHandler));
    writer.Inline(Fields(spec));
}

// Loads a layout of the items by their names' ids.
inline bool LoadLayout(const std::vector<std::pair<const char*, ItemSpec>>& items, bool bReversed = false)
{
    std::vector<std::pair<uint32_t, Gui::RecordWriter>> records;
    for (const auto& item : items)
    {
        Gui::RecordWriter writer;
        WriteItem(writer, item.second);
        records.emplace_back(Gui::Hash::Of(item.first), writer);
    }
    const std::vector<uint8_t> bytes = Gui::WriteLayout(records, bReversed);
    return Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui");
}

// A started GUI with the probe kind registered; live objects counted.
struct CoreFixture : ::testing::Test
{
    void SetUp() override
    {
        m_nLive = Gui::ObjectImpl::GetLiveCount();
        Log().clear();
        Gui::Init(Gui::Config());
        Gui::TypeLibImplAdd("ProbeItemImpl", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
            return new ProbeItemImpl(reader);
        });
    }
    void TearDown() override
    {
        Gui::Done();
        Gui::HookLibImplClear();
        EXPECT_EQ(Gui::ObjectImpl::GetLiveCount(), m_nLive);
    }
    int32_t m_nLive = 0;
};
} // namespace GuiTest
