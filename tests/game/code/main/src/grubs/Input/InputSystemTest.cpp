// The registry: devices, sources, the channel table and its flags.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "InputFixture.h"
#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "support/AssertCatcher.h"

namespace
{
// The channel table as replays and the online game know it, written out
// independently of the registration code: index, name, recorded, any-input.
struct ChannelRow
{
    uint32_t uIndex;
    const char* pszName;
    uint8_t uRecorded;
    uint8_t uAnyInput;
};
// Rows pair the indices from 0 up with those from 41 up, as 0, 41, 1, 42. The test looks each one
// up by its index, so the position of a row means nothing, but a changed index, name or flag must
// fail here.
const ChannelRow c_aExpected[] = {
    {0, "UserMenu", 0, 0},
    {41, "Ready", 0, 0},
    {1, "CameraLeft", 0, 1},
    {42, "CameraCentre", 0, 1},
    {2, "CameraRight", 0, 1},
    {43, "SkipCutscene", 0, 1},
    {3, "CameraUp", 0, 1},
    {44, "Draw", 0, 1},
    {4, "CameraDown", 0, 1},
    {45, "Background", 0, 1},
    {5, "CameraZoomIn", 0, 1},
    {46, "Erase", 0, 1},
    {6, "CameraZoomOut", 0, 1},
    {47, "Plus", 0, 1},
    {7, "CameraAxisX", 0, 1},
    {48, "Minus", 0, 1},
    {8, "CameraAxisY", 0, 1},
    {49, "Toggle", 0, 1},
    {9, "WalkLeftRight", 1, 1},
    {50, "LandEdRotateCW", 0, 1},
    {10, "AimUpDown", 1, 1},
    {51, "LandEdRotateCCW", 0, 1},
    {11, "FuseNext", 1, 1},
    {52, "AnyInput", 1, 0},
    {12, "FusePrev", 1, 1},
    {53, "PointerDeltaX", 0, 0},
    {13, "TargetSelect", 1, 1},
    {54, "PointerDeltaY", 0, 0},
    {14, "TargetDirection", 1, 1},
    {55, "IncreaseAmmo", 0, 0},
    {15, "TargetCancel", 1, 1},
    {56, "IncreaseDelay", 0, 0},
    {16, "TargetUpDown", 1, 1},
    {57, "TargetDeltaX", 1, 0},
    {17, "TargetLeftRight", 1, 1},
    {58, "TargetDeltaY", 1, 0},
    {18, "Jump", 1, 1},
    {59, "FuseTime1", 1, 1},
    {19, "EquipPanel", 1, 1},
    {60, "FuseTime2", 1, 1},
    {20, "EquipToShop", 0, 1},
    {61, "FuseTime3", 1, 1},
    {21, "ShopToEquip", 0, 1},
    {62, "FuseTime4", 1, 1},
    {22, "FuseTime", 1, 1},
    {63, "FuseTime5", 1, 1},
    {23, "ToggleHealth", 0, 1},
    {64, "ToggleGadget1", 1, 1},
    {24, "Fire", 1, 1},
    {65, "ToggleGadget2", 1, 1},
    {25, "AltFire", 1, 1},
    {66, "ToggleGadget3", 1, 1},
    {26, "RotateCW", 1, 1},
    {67, "ToggleGadget4", 1, 1},
    {27, "Select", 0, 1},
    {68, "ToggleGadget5", 1, 1},
    {28, "Cancel", 0, 0},
    {69, "ToggleGadget6", 1, 1},
    {29, "NavigateUp", 0, 1},
    {70, "ToggleGadget7", 1, 1},
    {30, "NavigateDown", 0, 1},
    {71, "ToggleGadget8", 1, 1},
    {31, "NavigateLeft", 0, 1},
    {72, "ToggleGadget9", 1, 1},
    {32, "NavigateRight", 0, 1},
    {73, "ToggleGadget10", 1, 1},
    {33, "PointerPosHudX", 0, 0},
    {74, "CameraMouseZoomIn", 0, 1},
    {34, "PointerPosHudY", 0, 0},
    {75, "CameraMouseZoomOut", 0, 1},
    {35, "PointerPosGuiX", 0, 0},
    {76, "ToggleTextChat", 0, 0},
    {36, "PointerPosGuiY", 0, 0},
    {77, "NavigatePageUp", 0, 1},
    {37, "PointerWorldX", 1, 0},
    {78, "NavigatePageDown", 0, 1},
    {38, "PointerWorldY", 1, 0},
    {79, "NavigateScrollUp", 0, 0},
    {39, "Next", 0, 1},
    {80, "NavigateScrollDown", 0, 0},
    {40, "Prior", 0, 1},
    {81, "PushToTalk", 0, 0},
};

using InputSystemTest = InputSystemFixture;

// The device is looked up by name, so it has to be registered before the source is made. The
// returned pointer holds the caller's own reference, apart from the one the registry holds while
// the source is added.
QorPtr<InputSource> NewSource(const char* pszName, const char* pszDevice)
{
    return QorPtr<InputSource>(new InputSource(pszName, InputSystem::FindDevice(pszDevice)));
}
} // namespace

TEST_F(InputSystemTest, ChannelTableMatchesTheReplayAndNetworkOrder)
{
    // The loop below checks only the rows it has, so the row count must equal the channel count or
    // a channel could go unchecked.
    ASSERT_EQ(sizeof(c_aExpected) / sizeof(c_aExpected[0]), 82u);
    EXPECT_EQ(InputSystem::GetChannelCount(), 82u);
    for (const ChannelRow& row : c_aExpected)
    {
        SCOPED_TRACE(row.pszName);
        // Index to name and name to index are checked separately, so that both lookups agree on
        // the same entry.
        EXPECT_STREQ(InputSystem::GetChannelName(row.uIndex), row.pszName);
        EXPECT_EQ(InputSystem::FindChannel(row.pszName), static_cast<int32_t>(row.uIndex));
        EXPECT_EQ(UserMan::IsChannelRecorded(row.uIndex), row.uRecorded);
        EXPECT_EQ(UserMan::IsChannelAnyInput(row.uIndex), row.uAnyInput);
    }
    // Index 82 stays free below the limit.
    EXPECT_EQ(InputSystem::kChannelLimit, 83u);
}

TEST_F(InputSystemTest, BuiltInDevices)
{
    ASSERT_EQ(InputSystem::GetDeviceCount(), 3u);
    struct Row
    {
        const char* pszDevice;
        uint32_t uActions;
        const char* pszAction;
        uint32_t uCode;
    };
    // Each row names an action with its code, and repeats the action count of its device. Codes
    // use the full unsigned 32 bits, up to 0xFFFFFFFF, so they must not be handled as signed
    // numbers or as small table indices.
    const Row aRows[] = {
        {"Keyboard", 118, "Escape", 1},   {"Keyboard", 118, "NumPadEnter", 156},
        {"Keyboard", 118, "Up", 200},     {"Keyboard", 118, "Delete", 211},
        {"Keyboard", 118, "MsMail", 236}, {"Keyboard", 118, "=", 13},
        {"Keyboard", 118, "\\", 86},      {"Keyboard", 118, "F10", 68},
        {"Keyboard", 118, "E", 18},       {"Mouse", 6, "MouseMiddle", 0x80000002u},
        {"Mouse", 6, "MouseWheel", 2},    {"GamePad", 25, "DpadLeft", 0x80000023u},
        {"GamePad", 25, "Rtrigger", 7},   {"GamePad", 25, "DUPLICATE", 0xFFFFFFFFu},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(std::string(row.pszDevice) + " " + row.pszAction);
        InputDevice* pDevice = InputSystem::FindDevice(row.pszDevice);
        ASSERT_NE(pDevice, nullptr);
        EXPECT_EQ(pDevice->GetActionCount(), row.uActions);
        uint32_t uCode = 0;
        ASSERT_EQ(pDevice->FindAction(row.pszAction, &uCode), S_OK);
        EXPECT_EQ(uCode, row.uCode);
        // The name gives a code, the code gives an index, and that index must be the one the name
        // gives directly. The round trip holds only while a code belongs to one action of the
        // device.
        const int32_t nIndex = pDevice->FindActionByCode(row.uCode);
        // A failed lookup returns E_FAIL, which is negative as an int32_t, so the sign tells an
        // index from a failure.
        ASSERT_GE(nIndex, 0);
        EXPECT_EQ(pDevice->FindActionIndex(row.pszAction), nIndex);
    }
    // Device names match in any letter case, and the built-in devices keep a fixed order with the
    // keyboard at 0 and the pad at 2.
    EXPECT_EQ(InputSystem::GetDevice(0), InputSystem::FindDevice("keyboard"));
    EXPECT_EQ(InputSystem::GetDevice(2), InputSystem::FindDevice("GAMEPAD"));
    EXPECT_EQ(InputSystem::FindDevice("Pointer"), nullptr);
    EXPECT_EQ(InputSystem::FindDevice("Keyboard")->FindActionIndex("NoSuchKey"), E_FAIL);
    // 0x55 is 85, which no keyboard action uses, although 86 is the code of the backslash key.
    EXPECT_EQ(InputSystem::FindDevice("Keyboard")->FindActionByCode(0x55), E_FAIL);
}

TEST_F(InputSystemTest, DeviceFromDatumReportsBadCodesAndDuplicates)
{
    // Left and Right are kept. Again repeats code 1 and Bad holds text where a number is needed,
    // so both are dropped with a report and the device ends with 2 actions out of 4 entries.
    const char* pszText = "Pedal = { Left = 1; Right = 2; Again = 1; Bad = \"x\"; }";
    Script::Datum* pDatum = Script::Datum::LoadText(pszText, static_cast<uint32_t>(std::strlen(pszText)), "t");
    ASSERT_NE(pDatum, nullptr);
    AssertCatcher reports;
    QorPtr<InputDevice> pDevice(new InputDevice(pDatum));
    // The test gives up its reference before it reads the device, so the name and the actions must
    // stay valid without it.
    pDatum->Release();
    EXPECT_STREQ(pDevice->GetName().GetText(), "Pedal");
    EXPECT_EQ(pDevice->GetActionCount(), 2u);
    EXPECT_TRUE(reports.Saw("m_Head[i].m_Code != m_Head[j].m_Code"));
    EXPECT_TRUE(reports.Saw("XSUCCEEDED(Result)"));
}

TEST_F(InputSystemTest, RegistryEdgeCases)
{
    // A name registered again in another letter case keeps its index and
    // rewrites its flags.
    const int32_t nFire = InputSystem::FindChannel("Fire");
    EXPECT_EQ(UserMan::SetChannelFlags("fIRE", false, false), S_OK);
    EXPECT_EQ(InputSystem::GetChannelCount(), 82u);
    EXPECT_EQ(InputSystem::FindChannel("FIRE"), nFire);
    // The channel table gives Fire 1 for both flags, so two zeros show that the second
    // registration replaced them and did not merge with them.
    EXPECT_EQ(UserMan::IsChannelRecorded(static_cast<uint32_t>(nFire)), 0);
    EXPECT_EQ(UserMan::IsChannelAnyInput(static_cast<uint32_t>(nFire)), 0);

    // A pad source found by its name in lower case.
    QorPtr<InputSource> pPad = NewSource("GamePad3", "GamePad");
    // The pad is the only source in the registry from here until it is removed below.
    ASSERT_TRUE(InputSystem::AddSource(pPad.Get()));
    EXPECT_EQ(InputSystem::FindSource("gamepad3"), pPad.Get());
    EXPECT_EQ(InputSystem::FindSource("gamepad4"), nullptr);

    // IsActionDown is true at exactly 1.0 and false at 0.99.
    const uint32_t uA = static_cast<uint32_t>(pPad->GetDevice()->FindActionIndex("A"));
    pPad->SetValue(uA, 0.99f);
    EXPECT_FALSE(InputSystem::IsActionDown("a"));
    pPad->SetValue(uA, 1.0f);
    EXPECT_TRUE(InputSystem::IsActionDown("a"));
    // IsActionDown looks at the values of registered sources. The keyboard device knows this
    // action, but no keyboard source is registered to hold it down.
    EXPECT_FALSE(InputSystem::IsActionDown("Return"));

    // Removing a device that is not registered changes nothing.
    QorPtr<InputDevice> pStray = InputDevices::MakePointer();
    // The order is kept as well as the count, since a removal that finds nothing must not move an
    // entry either.
    InputDevice* apBefore[3] = {InputSystem::GetDevice(0), InputSystem::GetDevice(1), InputSystem::GetDevice(2)};
    InputSystem::RemoveDevice(pStray.Get());
    ASSERT_EQ(InputSystem::GetDeviceCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(InputSystem::GetDevice(i), apBefore[i]);
    // Removing a registered one moves the last into its place.
    InputSystem::RemoveDevice(apBefore[0]);
    EXPECT_EQ(InputSystem::GetDeviceCount(), 2u);
    // The entries 0, 1, 2 become 2, 1. A device index is therefore not stable across a removal,
    // and code that removes while it counts upwards would pass over the device moved into the gap.
    EXPECT_EQ(InputSystem::GetDevice(0), apBefore[2]);
    EXPECT_EQ(InputSystem::GetDevice(1), apBefore[1]);
    InputSystem::RemoveSource(pPad.Get());
    EXPECT_EQ(InputSystem::GetSourceCount(), 0u);
    // Only pPad's own reference is left, so the registry gave back the one it took in AddSource.
    EXPECT_EQ(pPad->GetRefCount(), 1u);
}

TEST_F(InputSystemTest, FlagArraysGrowBy64ZeroBytes)
{
    // Start from an empty table: the 65th channel grows both arrays.
    InputSystem::Clear();
    // Init alone registers no channels, which is why the flag capacity is still 0 here.
    InputSystem::Init();
    EXPECT_EQ(InputSystem::GetFlagCapacity(), 0u);
    // The buffer is rewritten for each channel, so the table has to keep its own copy of a name;
    // otherwise a new name would match the earlier entries.
    char szName[16];
    for (uint32_t i = 0; i < 64; ++i)
    {
        // Steps of 2 and 3 give all four flag pairs: channel 6 has both, 2 is recorded only, 3 is
        // any-input only and 1 has neither. Mixed-up arrays would show.
        std::snprintf(szName, sizeof(szName), "Channel%u", i);
        ASSERT_EQ(UserMan::SetChannelFlags(szName, i % 2 == 0, i % 3 == 0), S_OK);
    }
    // Indices 0 to 63 fill the first block exactly, with no growth ahead of need.
    EXPECT_EQ(InputSystem::GetFlagCapacity(), 64u);
    ASSERT_EQ(UserMan::SetChannelFlags("Channel64", false, true), S_OK);
    EXPECT_EQ(InputSystem::GetFlagCapacity(), 128u);
    // Growing must carry the old flags over to the same indices in both arrays.
    for (uint32_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(UserMan::IsChannelRecorded(i), i % 2 == 0 ? 1 : 0) << i;
        EXPECT_EQ(UserMan::IsChannelAnyInput(i), i % 3 == 0 ? 1 : 0) << i;
    }
    EXPECT_EQ(UserMan::IsChannelAnyInput(64), 1);
    // Entries 65 to 127 have no channel yet and must read as zero, not as leftover memory. The two
    // flags are joined with OR so that one comparison covers both.
    for (uint32_t i = 65; i < 128; ++i)
        EXPECT_EQ(UserMan::IsChannelRecorded(i) | UserMan::IsChannelAnyInput(i), 0) << i;
}

TEST_F(InputSystemTest, FullTablesAreRefused)
{
    AssertCatcher reports;
    // Channels: 82 registered, one more fits, then the table is full.
    EXPECT_EQ(UserMan::SetChannelFlags("Extra", true, true), S_OK);
    EXPECT_EQ(InputSystem::GetChannelCount(), 83u);
    EXPECT_EQ(reports.Count(), 0u);
    // The refusal comes back as E_FAIL here and as -1 from AddChannel. Neither call may leave a
    // part of the channel behind, so the count stays at 83 and the name stays unknown.
    EXPECT_EQ(UserMan::SetChannelFlags("OneTooMany", true, true), E_FAIL);
    EXPECT_EQ(InputSystem::AddChannel("OneTooMany"), -1);
    EXPECT_EQ(InputSystem::GetChannelCount(), 83u);
    EXPECT_EQ(InputSystem::FindChannel("OneTooMany"), -1);
    EXPECT_TRUE(reports.Saw("g_ChannelCount < g_ChannelLimit"));

    // Indices outside the tables read nothing and are reported.
    reports.Clear();
    // With 83 channels the last index is 82, so 83 is the first one outside. 200 lies beyond the
    // 128 flag bytes that 83 channels need, as the arrays grow by 64.
    EXPECT_STREQ(InputSystem::GetChannelName(83), "");
    EXPECT_EQ(UserMan::IsChannelRecorded(200), 0);
    EXPECT_EQ(reports.Count(), 2u);

    // Devices: 24 entries.
    std::vector<QorPtr<InputDevice>> devices;
    // The three built-in devices are already there, so 21 more are added. The vector keeps a
    // reference to each of them for the rest of the test.
    while (InputSystem::GetDeviceCount() < InputSystem::kDeviceLimit)
    {
        devices.push_back(InputDevices::MakePointer());
        ASSERT_TRUE(InputSystem::AddDevice(devices.back().Get()));
    }
    QorPtr<InputDevice> pExtra = InputDevices::MakePointer();
    reports.Clear();
    EXPECT_FALSE(InputSystem::AddDevice(pExtra.Get()));
    EXPECT_TRUE(reports.Saw("g_DeviceCount != g_DeviceLimit"));
    EXPECT_EQ(InputSystem::GetDeviceCount(), InputSystem::kDeviceLimit);
    // A refused device must not gain a reference, or it would never be freed, as no later removal
    // would give that reference back.
    EXPECT_EQ(pExtra->GetRefCount(), 1u);

    // Sources: 32 entries.
    std::vector<QorPtr<InputSource>> sources;
    // Counting from zero relies on the source table being empty at the start. The sources share
    // the name "S", so AddSource does not turn away a repeated name.
    for (uint32_t i = 0; i < InputSystem::kSourceLimit; ++i)
    {
        sources.push_back(NewSource("S", "Mouse"));
        ASSERT_TRUE(InputSystem::AddSource(sources.back().Get()));
    }
    QorPtr<InputSource> pExtraSource = NewSource("T", "Mouse");
    reports.Clear();
    EXPECT_FALSE(InputSystem::AddSource(pExtraSource.Get()));
    EXPECT_TRUE(reports.Saw("g_SourceCount != g_SourceLimit"));
    // The limit is one past the last index, 31, and gives null instead of reading beyond the
    // table.
    EXPECT_EQ(InputSystem::GetSource(InputSystem::kSourceLimit), nullptr);
    // As with devices, the refused source is left with its owner's reference alone.
    EXPECT_EQ(pExtraSource->GetRefCount(), 1u);
}
