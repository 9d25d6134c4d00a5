// The item unlocked pop-up: unlocks shown one by one in order (speech banks
// by index, then attachments) and acknowledged, attachments without a
// criterion never watched, gravestones, dances and forts only by name,
// resources loaded and released in balance, and closing by its button.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FeWidgetTestSupport.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/ItemUnlockedDialog.h"
#include "support/AssertCatcher.h"

namespace
{
using Entry = ItemUnlockedServices::Entry;

// Holds the unlock data in memory: entries by row, criterion names to indices, the indices still
// asking for attention, and for each resource its loads minus its releases. Tests change seeking
// to steer what the dialog shows and read loaded to check what it holds.
struct FakeUnlocks : ItemUnlockedServices
{
    std::map<uint32_t, std::vector<Entry>> rows;
    std::map<std::string, uint32_t> criteria = {{"CritA", 1}, {"CritB", 2}, {"CritCrown", 3}};
    std::set<uint32_t> seeking = {1, 2, 3};
    std::map<std::string, int> loaded;

    FakeUnlocks()
    {
        auto Make = [](const char* pszGroup, const char* pszProgress) {
            Entry e;
            e.groupName = pszGroup;
            e.progressRequired = pszProgress;
            return e;
        };
        rows[kRow_Speech] = {Make("BankA", "CritA"), Make("BankB", "CritB"), Make("BankC", "")};
        // This entry's own name differs from its group name; the watch list is expected to hold
        // "BankA", the group name.
        rows[kRow_Speech][0].name = "Speech.BankA";
        Entry crown = Make("Crown", "CritCrown");
        crown.resource = "Crown";
        // The dialog is expected to show "CrownSD", the file name without folder and extension,
        // and not the resource name "Crown".
        crown.mappedPath = "att/CrownSD.bin";
        crown.fScale = 1.5f;
        crown.afOffset[0] = 3.0f, crown.afOffset[1] = 4.0f, crown.afOffset[2] = 7.0f;
        rows[kRow_Attachment] = {crown, Make("Plain", "")};
        Entry stone = Make("Stone", "CritStone");
        stone.resource = "Stone01";
        stone.mappedPath = "stones/Stone01.bin";
        rows[kRow_Gravestone] = {stone};
        Entry jive = Make("Jive", "CritJive");
        jive.frontendResource = "FEJive";
        jive.mappedPath = "dances/Jive.bin";
        rows[kRow_VictoryDance] = {jive};
        // With no mapped path there is no file to load, only a frontend mesh to show.
        Entry castle = Make("Castle", "");
        castle.frontendResource = "FECastle";
        rows[kRow_Fort] = {castle};
    }
    bool HasGroups() override { return true; }
    uint32_t GetGroupCount(uint32_t uRow) override { return uint32_t(rows[uRow].size()); }
    bool ReadEntry(uint32_t uRow, uint32_t uIndex, Entry* pOut) override
    {
        // An index past the end returns false and leaves the output untouched.
        if (uIndex >= rows[uRow].size())
            return false;
        *pOut = rows[uRow][uIndex];
        return true;
    }
    uint32_t FindGroupRow(const char* pszName) override
    {
        // Rows are searched in ascending order and the first match wins, so group names should
        // stay unique across rows.
        for (const auto& [uRow, entries] : rows)
            for (const Entry& e : entries)
                if (e.groupName == pszName)
                    return uRow;
        return kRow_None;
    }
    bool ReadEntryByName(uint32_t uRow, const char* pszName, Entry* pOut) override
    {
        for (const Entry& e : rows[uRow])
            if (e.groupName == pszName)
                return *pOut = e, true;
        return false;
    }
    // A name that is not in the table, such as "CritStone", is added with index 0, which the
    // starting seeking set does not hold.
    uint32_t CriteriaIndexOf(const char* pszCriterion) override { return criteria[pszCriterion]; }
    bool IsSeekingAttentionForAnyone(uint32_t u) override { return seeking.count(u) != 0; }
    // Erasing the index is what lets a loop over CheckAndShow move on to the next unlock and end.
    void AcknowledgeForEveryone(uint32_t u) override { seeking.erase(u); }
    HRESULT LoadResource(const char*, const char* pszName) override
    {
        ++loaded[pszName];
        return S_OK;
    }
    HRESULT ReleaseResource(const char* pszName) override
    {
        --loaded[pszName];
        return S_OK;
    }
    // A sum over all resources: one load too many and one release too many of different names
    // would cancel to 0. Tests that care about a single resource read its own count in loaded.
    int Balance() const
    {
        int n = 0;
        for (const auto& [name, count] : loaded)
            n += count;
        return n;
    }
};

struct UnlockedTest : FeTest::Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        SetItemUnlockedServices(&m_Services);
        FeRegisterButtonKinds();
        Gui::LayoutItem screen = Gui::MakeLayoutItem("GridItemImpl", "SceenUnlockedItem", 0x3, {400.0f, 300.0f});
        // These names are lookup keys and are hashed as spelled, so their spelling must match in
        // the layout, the dialog and the tests.
        screen.children.push_back(FeTest::MeshChild("BoxUnlockeditem", "FEDefaultItem"));
        Gui::LayoutItem body = Gui::MakeLayoutItem("FlowItemImpl", "BodyTop", 0x1, {300.0f, 100.0f});
        body.extra.U32(0);
        screen.children.push_back(body);
        Gui::LayoutItem button = FeTest::ButtonOf("FeButtonItemImpl", {FeTest::MeshChild("BoxButton", "FEButtonWhite")});
        button.record.uName = Gui::Hash::Of("ButtonA");
        FeButtonItemRecord().Write(button.extra);
        screen.children.push_back(button);
        // One position and one rotation per child, in the order the children were added: the 10,
        // 10 belongs to the mesh box.
        screen.positions = {{10.0f, 10.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
        screen.rotations.assign(3, 0.0f);
        ASSERT_TRUE(GuiTest::LoadLayout({{"SceenUnlockedItem", screen}}));
        m_pParent = new Gui::ListItemImpl();
        m_pParent->ModifyFlags(0, Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active);
        Gui::GetMainItem()->AddChild(m_pParent);
    }
    void TearDown() override
    {
        // Dialogs are locals of the tests and are gone by now, so each load must have had its
        // release and the shared watch list must have been freed with the last dialog.
        Fixture::TearDown();
        SetItemUnlockedServices(nullptr);
        EXPECT_EQ(m_Services.Balance(), 0);
        EXPECT_EQ(ItemUnlockedDialog::GetWatches(), nullptr);
    }
    // The dialog must be open and its box a mesh item, as neither is checked here.
    static std::string MeshOf(const ItemUnlockedDialog& dialog)
    {
        const Gui::Text& name =
            Gui::Cast<Gui::MeshItemImpl>(dialog.GetItem()->FindItem("BoxUnlockeditem"))->GetMeshName();
        return name.IsEmpty() ? "" : name.Get();
    }
    FakeUnlocks m_Services;
    Gui::ListItemImpl* m_pParent = nullptr;
};
} // namespace

TEST_F(UnlockedTest, UnlocksAreShownOneByOneInOrder)
{
    ItemUnlockedDialog dialog;
    ItemUnlockedDialog second; // the watch list is shared
    ASSERT_NE(ItemUnlockedDialog::GetWatches(), nullptr);
    // Three names, not six, although two dialogs exist. The list runs opposite to the order of
    // showing: BankA is shown first but stands last. BankC and Plain have no criterion, and Stone
    // and Jive lie in rows that are not watched.
    std::vector<std::string> watched;
    for (const ItemUnlockedDialog::Watch& watch : *ItemUnlockedDialog::GetWatches())
        watched.push_back(watch.itemName);
    // No criterion, never watched.
    EXPECT_EQ(watched, (std::vector<std::string>{"Crown", "BankB", "BankA"}));

    const Gui::ListItem parent(m_pParent);
    std::vector<std::string> shown;
    while (dialog.CheckAndShow(parent))
    {
        shown.push_back(MeshOf(dialog));
        EXPECT_EQ(FeTest::Log().back(), "Fendle/Frontend/FE_ItemUnlocked");
        // The button has to be selected for each user, so that whoever presses can close the
        // pop-up.
        const int32_t nButton = dialog.GetItem()->IndexOf(dialog.GetItem()->FindItem("ButtonA"));
        for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
            EXPECT_EQ(dialog.GetItem()->GetSelectedIndex(u), nButton);
        Gui::Cast<FeButtonItemImpl>(dialog.GetItem()->FindItem("ButtonA"))->OnClick(0);
        EXPECT_FALSE(dialog.IsOpen());
        // Stops the loop if an unlock is not acknowledged and keeps coming back; three are
        // watched, so a fourth is an error.
        ASSERT_LE(shown.size(), 3u);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"FESpeakerIcon", "FESpeakerIcon", "CrownSD"}));
    EXPECT_TRUE(m_Services.seeking.empty());
    EXPECT_FALSE(dialog.CheckAndShow(parent));
    EXPECT_EQ(m_Services.Balance(), 0);
    // The parent's count is checked only after an update has run on the closed pop-ups.
    Gui::Update();
    EXPECT_EQ(m_pParent->GetCount(), 0);
}

TEST_F(UnlockedTest, AnAttachmentIsSizedPlacedAndItsResourceHeldUntilClosed)
{
    ItemUnlockedDialog dialog;
    // Showing by name does not wait for a criterion to ask for attention.
    dialog.Show(Gui::ListItem(m_pParent), "Crown");
    auto* pMesh = Gui::Cast<Gui::MeshItemImpl>(dialog.GetItem()->FindItem("BoxUnlockeditem"));
    ASSERT_NE(pMesh, nullptr);
    EXPECT_STREQ(pMesh->GetMeshName().Get(), "CrownSD");
    EXPECT_FLOAT_EQ(pMesh->GetStoredSize().x, 30.0f);
    const Gui::Vector2 at =
        dialog.GetItem()->GetChildPosition(dialog.GetItem()->FindIndex(Gui::Hash("BoxUnlockeditem")));
    // The layout's 10 plus the entry's offset of 3 gives 13.
    EXPECT_FLOAT_EQ(at.x, 13.0f);
    EXPECT_FLOAT_EQ(at.y, 34.0f);
    EXPECT_EQ(m_Services.loaded["CrownSD"], 1);
    // Another item while open: reported, the first resource let go.
    AssertCatcher reports;
    dialog.Show(Gui::ListItem(m_pParent), "Stone");
    EXPECT_TRUE(reports.Saw("called while previous dialog still valid"));
    // The switch releases CrownSD and loads Stone01, so just one resource is held at a time.
    EXPECT_EQ(m_Services.loaded["CrownSD"], 0);
    EXPECT_EQ(m_Services.loaded["Stone01"], 1);
    EXPECT_EQ(MeshOf(dialog), "Stone01");
    // Back closes and releases.
    Gui::UserEventImpl back(kFeEvent_Back, dialog.GetItem().Get(), 0);
    EXPECT_TRUE(dialog.GetItem()->HandleEvent(&back));
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(m_Services.Balance(), 0);
    // Closing a closed dialog must do nothing: a second release would bring the balance checked in
    // TearDown to -1.
    dialog.Close();
}

TEST_F(UnlockedTest, DancesAndFortsOnlyByName)
{
    ItemUnlockedDialog dialog;
    for (const char* pszName : {"Jive", "Castle"})
    {
        dialog.Show(Gui::ListItem(m_pParent), pszName);
        EXPECT_EQ(MeshOf(dialog), pszName == std::string("Jive") ? "FEJive" : "FECastle");
        EXPECT_FLOAT_EQ(Gui::Cast<Gui::MeshItemImpl>(dialog.GetItem()->FindItem("BoxUnlockeditem"))->GetStoredSize().x,
                        200.0f);
        // Closed before the next name, as showing over an open dialog is reported.
        dialog.Close();
    }
    // A fort without a file is expected present: nothing loaded.
    EXPECT_EQ(m_Services.loaded["FECastle"], 0);
    // An unknown name leaves the layout's content.
    dialog.Show(Gui::ListItem(m_pParent), "Nothing");
    EXPECT_EQ(MeshOf(dialog), "FEDefaultItem");
    // Only unlocks of attachments and speech banks are ever checked.
    m_Services.seeking = {m_Services.criteria["CritStone"], m_Services.criteria["CritJive"]};
    dialog.Close();
    EXPECT_FALSE(dialog.CheckAndShow(Gui::ListItem(m_pParent)));
}
