// The hook and type libraries: the latest registration of an id wins after
// a report, removal, registration by name and the full table.
#include <gtest/gtest.h>

#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiHookLibImpl.h"
#include "grubs/Gui/GuiTypeLibImpl.h"
#include "support/AssertCatcher.h"

namespace
{
// The hooks are never called here. The tests only compare their addresses to see which
// registration a lookup returns.
bool First(Gui::BaseItemImpl*, Gui::BaseEventImpl*)
{
    return false;
}
bool Second(Gui::BaseItemImpl*, Gui::BaseEventImpl*)
{
    return true;
}
Gui::BaseItemImpl* Make(Gui::Data&)
{
    return nullptr;
}
Gui::BaseItemImpl* MakeToo(Gui::Data&)
{
    return nullptr;
}
} // namespace

TEST(GuiHookLibImpl, DuplicatesRemovalAndTheFullTable)
{
    // The table is shared by the whole program, so entries left by other code would upset the
    // counts and the duplicate check below.
    Gui::HookLibImplClear();
    AssertCatcher asserts;
    EXPECT_TRUE(Gui::HookLibImplAdd("OnClick", &First));
    EXPECT_EQ(asserts.Count(), 0u);
    // The name was hashed to the same id by the first call, so this is a duplicate. It is reported
    // but still stored, hence the true result.
    EXPECT_TRUE(Gui::HookLibImplAdd(Gui::Hash::Of("OnClick"), &Second));
    EXPECT_TRUE(asserts.Saw("HookLibImplFind(Id) == 0"));
    EXPECT_EQ(Gui::HookLibImplFind(Gui::Hash::Of("OnClick")), &Second);
    EXPECT_EQ(Gui::HookLibImplFind(Gui::Hash::Of("OnOther")), nullptr);
    // Removing the latest brings the earlier one back.
    EXPECT_TRUE(Gui::HookLibImplRemove(Gui::Hash::Of("OnClick")));
    EXPECT_EQ(Gui::HookLibImplFind(Gui::Hash::Of("OnClick")), &First);
    EXPECT_FALSE(Gui::HookLibImplRemove(Gui::Hash::Of("OnOther")));

    // 64 entries fit; the 65th is reported and refused.
    Gui::HookLibImplClear();
    // Drops the duplicate report from above, so that the zero count after the loop speaks for the
    // 64 additions alone.
    asserts.Clear();
    // The ids run from 1000 to 1063 without repeats, so no addition sets off the duplicate report.
    for (uint32_t i = 0; i < Gui::kMaxHookRefs; ++i)
        EXPECT_TRUE(Gui::HookLibImplAdd(1000 + i, &First));
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_FALSE(Gui::HookLibImplAdd(2000, &Second));
    EXPECT_TRUE(asserts.Saw("g_Count != kMaxHookRefs"));
    EXPECT_EQ(Gui::HookLibImplGetCount(), 64u);
    EXPECT_EQ(Gui::HookLibImplFind(2000), nullptr);
    // 1063 is 1000 + 63, the last entry that fitted; the refused addition left it in place.
    EXPECT_EQ(Gui::HookLibImplFind(1063), &First);
    Gui::HookLibImplClear();
}

TEST(GuiTypeLibImpl, DuplicatesRemovalAndTheFullTable)
{
    Gui::TypeLibImplClear();
    AssertCatcher asserts;
    EXPECT_TRUE(Gui::TypeLibImplAdd("ListItemImpl", &Make));
    EXPECT_TRUE(Gui::TypeLibImplAdd("ListItemImpl", &MakeToo));
    EXPECT_TRUE(asserts.Saw("TypeLibImplFind(Id) == 0"));
    EXPECT_EQ(Gui::TypeLibImplFind(Gui::Hash::Of("ListItemImpl")), &MakeToo);
    EXPECT_TRUE(Gui::TypeLibImplRemove(Gui::Hash::Of("ListItemImpl")));
    EXPECT_EQ(Gui::TypeLibImplFind(Gui::Hash::Of("ListItemImpl")), &Make);
    Gui::TypeLibImplClear();
    // Starting at 1 keeps the ids off 0, which counts as an empty name.
    for (uint32_t i = 0; i < Gui::kTypeRef_Limit; ++i)
        Gui::TypeLibImplAdd(i + 1, &Make);
    // Cleared after the filling, so the report checked below can only come from the 65th addition.
    asserts.Clear();
    EXPECT_FALSE(Gui::TypeLibImplAdd(999, &Make));
    EXPECT_TRUE(asserts.Saw("g_Count != kTypeRef_Limit"));
    EXPECT_EQ(Gui::TypeLibImplGetCount(), 64u);
    Gui::TypeLibImplClear();
}
