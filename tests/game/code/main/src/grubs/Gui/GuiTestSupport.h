// Layouts built in code for the GUI tests: an item description written as
// a layout record through the same field list the readers use, a probe
// item kind that logs what reaches it, and a fixture that starts and stops
// the GUI core.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiHookLibImpl.h"
#include "grubs/Gui/GuiLayoutWriter.h"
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

// One item of a layout, written by the GUI library's layout writer.
using ItemSpec = Gui::LayoutItem;

inline ItemSpec Item(const char* pszKind, const char* pszName, uint32_t uFlags = 0x3, Gui::Vector2 size = {},
                     std::vector<ItemSpec> children = {})
{
    return Gui::MakeLayoutItem(pszKind, pszName, uFlags, size, std::move(children));
}

// Loads a layout of the items by their names' ids.
inline bool LoadLayout(const std::vector<std::pair<const char*, ItemSpec>>& items, bool bReversed = false)
{
    const std::vector<uint8_t> bytes = Gui::WriteLayoutItems(items, bReversed);
    return Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui");
}

// A fuzz seed's bytes: made afresh and written first when QOR_WRITE_SEEDS
// is set, then read back from the file.
inline std::vector<uint8_t> SeedBytes(const std::string& strPath, const std::function<std::vector<uint8_t>()>& make)
{
    if (std::getenv("QOR_WRITE_SEEDS"))
    {
        const std::vector<uint8_t> bytes = make();
        std::ofstream(strPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream file(strPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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
