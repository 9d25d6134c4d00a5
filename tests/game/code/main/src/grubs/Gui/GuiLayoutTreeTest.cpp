// The layout tree's text form: a tree of kinds written through the layout
// writer reads back through the real item readers in both byte orders;
// every declared kind's fields are exactly what its reader takes; and
// each way a source can be wrong stops with its line.
#include <gtest/gtest.h>

#include "FeWidgetTestSupport.h"
#include "grubs/Gui/FeAnimMeshImpl.h"
#include "grubs/Gui/FeAudioButton.h"
#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/FeItemButton.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/FeReplayButton.h"
#include "grubs/Gui/FeTeamButton.h"
#include "grubs/Gui/GadgetButton.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiLayoutTree.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"

namespace
{
using LayoutTreeTest = FeTest::Fixture;

// Each call builds a fresh table of the layout kinds. The parser looks up the kind names of a
// source in it, and the second test follows it from a kind to its bases, so a kind used in c_Tree
// has to be in this table.
std::vector<Gui::LayoutKind> Kinds()
{
    std::vector<Gui::LayoutKind> kinds;
    Gui::AddGuiLayoutKinds(kinds);
    return kinds;
}

// A top-level item has no "at". A child has "at x y" and may add a rotation as a third number, so
// Picture lies at (-50, -60) turned by 90. On a link line the first name is the item the links
// belong to, the five values after it are its targets, and "-" stands for no target. The test
// below checks these names and numbers one by one, so an edit here needs the matching edit there.
const char c_Tree[] = R"(# a form with children of three kinds
Menu FormItemImpl {
    flags 0x8003
    size 400 300
    Title TextItemImpl at 10 20 {
        size 200 30
        textId Gui.Common.Title
        fontSize 24
        colour 255 1 2 3
        colour2 255 4 5 6
        backColour 0 0 0 0
        align Left
    }
    Picture IconItemImpl at -50 -60 90 {
        image "Frame 7"
        scaleX 2
        scaleY 0.5
        frame 3
        colour 10 20 30 40
    }
    Panel MeshItemImpl at 0 0 {
        flags 0x1
        modelWidth 4
        modelHeight 2
        mesh Panel_Main
        firstAnim ""
    }
    link Title - Picture - - -
    link Picture Title - - Panel -
}
Pointer BaseItemImpl {
    size 32 32
    hotSpot -16 8
}
)";
} // namespace

TEST_F(LayoutTreeTest, ATreeOfKindsReadsBackThroughTheRealReadersInBothByteOrders)
{
    Gui::LayoutTree tree;
    std::string error;
    ASSERT_TRUE(Gui::ParseLayoutTree(c_Tree, Kinds(), tree, error)) << error;
    ASSERT_EQ(tree.items.size(), 2u);
    // The loader gets the bytes, their size and a name but not bReversed, so it has to find the
    // byte order from the data itself. Both passes must then give the same values.
    for (bool bReversed : {false, true})
    {
        const std::vector<uint8_t> bytes = Gui::WriteLayoutItems(tree.items, bReversed);
        ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui"));
        Gui::BaseItem item;
        Gui::BaseItem::Create(item, Gui::Hash::Of("Menu"));
        auto* pForm = Gui::Cast<Gui::FormItemImpl>(item.Get());
        ASSERT_NE(pForm, nullptr);
        // The mask keeps the low 16 bits, which hold the 0x8003 of the source; the bits above them
        // are left out of the comparison.
        EXPECT_EQ(pForm->GetFlags() & 0xFFFF, 0x8003u);
        EXPECT_EQ(pForm->GetStoredSize().x, 400.0f);
        ASSERT_EQ(pForm->GetCount(), 3);
        auto* pTitle = Gui::Cast<Gui::TextItemImpl>(pForm->GetChild(0));
        ASSERT_NE(pTitle, nullptr);
        EXPECT_EQ(pTitle->GetFontSize(), 24.0f);
        EXPECT_EQ(pTitle->GetColour().r, 1);
        EXPECT_EQ(pTitle->GetColour().b, 3);
        EXPECT_EQ(pForm->GetChildPosition(0).x, 10.0f);
        EXPECT_EQ(pForm->GetChildPosition(1).y, -60.0f);
        EXPECT_EQ(pForm->GetChildRotation(1), 90.0f);
        auto* pIcon = Gui::Cast<Gui::IconItemImpl>(pForm->GetChild(1));
        ASSERT_NE(pIcon, nullptr);
        EXPECT_STREQ(pIcon->GetImageName().Get(), "Frame 7");
        auto* pMesh = Gui::Cast<Gui::MeshItemImpl>(pForm->GetChild(2));
        ASSERT_NE(pMesh, nullptr);
        EXPECT_STREQ(pMesh->GetMeshName().Get(), "Panel_Main");
        EXPECT_EQ(pMesh->GetFlags() & 0xFF, 0x1u);
        ASSERT_EQ(pForm->GetLinkCount(), 2u);
        // Links are found by the name of the item they start from. For "link Picture Title - -
        // Panel -" the first target is Up and the fourth is Right, so Up gives Title and Right
        // gives Panel, while a "-" comes back as an empty hash, as seen for Down.
        const Gui::FormItemImpl::Links* pLinks = pForm->FindLinks(Gui::Hash("Picture"));
        ASSERT_NE(pLinks, nullptr);
        EXPECT_EQ(pLinks->auTargets[Gui::kFormLink_Up], Gui::Hash::Of("Title"));
        EXPECT_EQ(pLinks->auTargets[Gui::kFormLink_Right], Gui::Hash::Of("Panel"));
        EXPECT_TRUE(Gui::Hash(pLinks->auTargets[Gui::kFormLink_Down]).IsEmpty());
        item.Kill();

        // The cursor's record, then its hot spot.
        Gui::Data reader;
        // This record is read by hand because the hot spot is not part of what the item's factory
        // takes. The factory must stop right after the item's own fields, so that the next two
        // floats are -16 and 8 and nothing is left after them.
        ASSERT_TRUE(reader.Open(Gui::Hash::Of("Pointer")));
        Gui::BaseItemImpl* pPointer = Gui::CreateItemFromReader(reader, nullptr, 0, "bad factory");
        ASSERT_NE(pPointer, nullptr);
        float afHot[2] = {};
        reader.Read(afHot[0]);
        reader.Read(afHot[1]);
        EXPECT_EQ(afHot[0], -16.0f);
        EXPECT_EQ(afHot[1], 8.0f);
        EXPECT_EQ(reader.GetSize(), 0u);
        // The factory hands back a raw pointer that no handle holds. Taking one reference and
        // dropping it again makes this the last release, which deletes the item.
        pPointer->AddRef();
        pPointer->Release();
    }
}

// Each kind written from its declaration at the declared defaults is read
// by its factory to the last byte, no further.
TEST_F(LayoutTreeTest, EveryDeclaredKindsFieldsAreExactlyWhatItsReaderTakes)
{
    // The factories have to be registered before the records are read, since CreateItemFromReader
    // makes the item from the kind stored in the record.
    FeRegisterButtonKinds();
    for (bool (*pfnRegister)() :
         {&FeAnimMeshImpl::Register, &FeMultiStateButton::Register, &FeAudioButton::Register, &GadgetButton::Register,
          &FeItemButton::Register, &FeTextButton::Register, &FeReplayButton::Register, &FeTeamButton::Register,
          &FeGrubItemImpl::Register})
        ASSERT_TRUE(pfnRegister());
    const std::vector<Gui::LayoutKind> kinds = Kinds();
    std::vector<std::pair<const char*, Gui::LayoutItem>> items;
    for (const Gui::LayoutKind& kind : kinds)
    {
        // The kind's name also serves as the item's name, so that the loop further down can open
        // each record by the hash of its kind.
        Gui::LayoutItem item = Gui::MakeLayoutItem(kind.pszKind, kind.pszKind);
        std::vector<const Gui::LayoutKind*> chain;
        // Follows pszBase from the kind up to the root, whose base is null and ends the loop.
        for (const char* pszKind = kind.pszKind; pszKind;)
        {
            const Gui::LayoutKind* pFound = nullptr;
            for (const Gui::LayoutKind& other : kinds)
                if (std::string(other.pszKind) == pszKind)
                    pFound = &other;
            // A base that the table lacks stops the test here, before pFound is used to reach the
            // next base.
            ASSERT_NE(pFound, nullptr) << pszKind;
            // Inserting at the front turns the walk round: the root ends up first and the kind
            // itself last, which is the order in which the defaults are written below.
            chain.insert(chain.begin(), pFound);
            // Stays set once ListItemImpl turns up anywhere in the chain, so kinds derived from it
            // are written as lists too.
            item.bList = item.bList || std::string(pszKind) == "ListItemImpl";
            pszKind = pFound->pszBase;
        }
        // The defaults of the whole chain are appended to one buffer, base before derived, to
        // match the order in which the readers take them. A kind without a writer adds nothing of
        // its own.
        for (const Gui::LayoutKind* pKind : chain)
            if (pKind->pfnWriteDefaults)
                pKind->pfnWriteDefaults(item.extra);
        items.emplace_back(kind.pszKind, item);
    }
    for (bool bReversed : {false, true})
    {
        const std::vector<uint8_t> bytes = Gui::WriteLayoutItems(items, bReversed);
        ASSERT_TRUE(Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui"));
        for (const Gui::LayoutKind& kind : kinds)
        {
            Gui::Data reader;
            ASSERT_TRUE(reader.Open(Gui::Hash::Of(kind.pszKind))) << kind.pszKind;
            Gui::BaseItemImpl* pItem = Gui::CreateItemFromReader(reader, nullptr, 0, "bad factory");
            ASSERT_NE(pItem, nullptr) << kind.pszKind;
            EXPECT_EQ(pItem->GetTypeId(), Gui::Hash::Of(kind.pszKind)) << kind.pszKind;
            // This check and the next catch opposite mistakes. Bytes left over mean that the
            // declaration writes more than the reader takes; a failed reader means that it writes
            // less.
            EXPECT_EQ(reader.GetSize(), 0u) << kind.pszKind;
            EXPECT_FALSE(reader.HasFailed()) << kind.pszKind;
            pItem->AddRef();
            pItem->Release();
        }
    }
}

// Needs no fixture, because parsing works on the text and the table of kinds alone and creates no
// items.
TEST(LayoutTree, EachFaultStopsWithItsLine)
{
    struct Case
    {
        const char* pszText;
        const char* pszError;
    };
    const Case c_Cases[] = {
        {"A NoSuchKind {\n}\n", "line 1: unknown kind \"NoSuchKind\""},
        {"A BaseItemImpl {\n    size 1\n}\n", "line 2: bad values for \"size\""},
        {"A TextItemImpl {\n    fontSize 3\n}\n", "line 2: TextItemImpl expects the field \"textId\" here"},
        {"A IconItemImpl {\n    image x\n    scaleX 1\n}\n", "IconItemImpl expects the field \"scaleY\" after line 3"},
        {"A IconItemImpl {\n    image x\n    scaleX 1 2\n}\n", "line 3: \"scaleX\" takes 1 value(s), not 2"},
        {"A IconItemImpl {\n    image x\n    scaleX one\n}\n", "line 3: \"one\" is no number"},
        {"A MeshItemImpl {\n    modelWidth 1\n    modelHeight 1\n    mesh m\n    firstAnim a\n    extra 1\n}\n",
         "line 6: \"extra\" is no field of MeshItemImpl"},
        {"A TextItemImpl {\n    textId t\n    fontSize 256\n}\n", "line 3: \"256\" is no 8-bit unsigned number"},
        {"A GridItemImpl {\n", "line 1: the item \"A\" is not closed"},
        {"A BaseItemImpl {\n    B BaseItemImpl at 0 0 {\n    }\n}\n", "line 2: a BaseItemImpl holds no children"},
        {"A BaseItemImpl {\n}\nA GridItemImpl {\n}\n", "line 3: \"A\" is named twice"},
        {"A GridItemImpl at 1 2 {\n}\n", "line 1: a top-level item has no placement"},
        {"A GridItemImpl {\n    B BaseItemImpl at 1 {\n    }\n}\n", "line 2: a placement is \"at x y\""},
        {"flags 3\n", "line 1: an item (name, kind, \"{\") was expected"},
        {"A BaseItemImpl {\n    text \"open\n}\n", "line 2: a quoted text is not closed"},
        {"A GridItemImpl {\n    B BaseItemImpl at 0 0 {}\n    hotSpot 1\n}\n", "line 3: \"hotSpot\" takes two numbers"},
        {"A FormItemImpl {\n    link A B\n}\n", "line 2: \"link\" takes 6 value(s), not 2"},
    };
    for (const Case& c : c_Cases)
    {
        Gui::LayoutTree tree;
        std::string error;
        EXPECT_FALSE(Gui::ParseLayoutTree(c.pszText, Kinds(), tree, error)) << c.pszText;
        // A substring is enough, so a message may say more than the row does; the row for the
        // missing scaleY leaves out the start of its message.
        EXPECT_NE(error.find(c.pszError), std::string::npos) << error << " / " << c.pszError;
    }
}
