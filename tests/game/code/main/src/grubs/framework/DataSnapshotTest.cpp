#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/AssertCatcher.h"
#include "SnapshotTestSupport.h"
#include "support/CaptureStream.h"
#include "grubs/framework/Dictionary.h"
#include "xapp/TaskManager.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
// Asks for a snapshot from inside its own logical update, as the round
// logic or a menu would.
class Requester : public TaskObject
{
    QOR_DECLARE_CLASS(Requester)
public:
    DataSnapshot* m_pSnapshot = nullptr;
    uint16_t m_Flags = 0;
    bool m_bQueuedInStep = false;
    int32_t LogicalUpdate(uint32_t) override
    {
        if (m_pSnapshot)
        {
            m_pSnapshot->RequestSave(m_Flags);
            m_bQueuedInStep = m_pSnapshot->IsQueued() && m_pSnapshot->GetSnapSize() == 0;
            m_pSnapshot = nullptr;
        }
        // A name looked up inside the step, as game objects do.
        Dictionary::Lookup("Requester");
        return 1;
    }
};
QOR_IMPLEMENT_CLASS(Requester, TaskObject, nullptr, nullptr)

using DataSnapshotTest = SnapshotFixture;

std::string Serialised(const DataSnapshot& rSnapshot)
{
    CaptureStream out;
    StreamWriter w;
    EXPECT_EQ(w.Attach(false, &out), S_OK);
    EXPECT_EQ(rSnapshot.Write(w), S_OK);
    w.Close();
    return out.Text();
}

HRESULT ReadSerialised(DataSnapshot& rSnapshot, const std::string& bytes)
{
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    StreamReader r;
    HRESULT hr = r.Attach(pStream);
    if (XSUCCEEDED(hr))
        hr = rSnapshot.Read(r);
    r.Close();
    pStream->Release();
    return hr;
}
} // namespace

TEST_F(DataSnapshotTest, TakenAtTheEndOfTheStepAndRestoredBitForBit)
{
    Requester* pRequester = static_cast<Requester*>(Requester::QorCreate());
    m_pTaskMan->AddChild(m_pRoot, pRequester);
    m_Hooks.m_Script = {{1, 0, 1, 0}, {0.5f, 1, 0, 0}, {1, 1, 1, 0}};
    Steps(3);
    DataSnapshot snapshot;
    const uint16_t Flags = DataSnapshot::kFlag_Tree | DataSnapshot::kFlag_Dictionary | DataSnapshot::kFlag_Crc;
    pRequester->m_pSnapshot = &snapshot;
    pRequester->m_Flags = Flags;
    Step();
    // Queued during the step, taken after the walk.
    EXPECT_TRUE(pRequester->m_bQueuedInStep);
    EXPECT_FALSE(snapshot.IsQueued());
    ASSERT_EQ(snapshot.GetFlags(), Flags);
    const uint32_t uHash = StateHash();
    const std::vector<uint8_t> tree = TreeBytes();
    EXPECT_EQ(snapshot.GetHeaderSize(), 22 + tree.size());
    EXPECT_EQ(std::memcmp(snapshot.GetData() + 22, tree.data(), tree.size()), 0);
    EXPECT_EQ(snapshot.GetDataCrc(), DataSnapshot::Crc32(snapshot.GetData(), snapshot.GetSnapSize()));
    // The stream part: the mark, the dictionary, the logical GUI input.
    EXPECT_EQ(m_Parts.m_Log, (std::vector<std::string>{"save:input", "save:input"}));
    const uint32_t uDataCrc = snapshot.GetDataCrc(), uLandCrc = snapshot.GetLandCrc();

    // Move on: the tree, the random stream, the dictionary and the GUI input
    // all change.
    Steps(5);
    PropertyModeScope scope(Property::kMode_Logical);
    Dictionary::Lookup("Later");
    m_Parts.m_GuiInput = "changed";
    ASSERT_NE(StateHash(), uHash);

    ASSERT_EQ(snapshot.Load(), S_OK);
    EXPECT_EQ(StateHash(), uHash);
    EXPECT_EQ(TreeBytes(), tree);
    EXPECT_EQ(m_Parts.m_GuiInput, "input");
    EXPECT_EQ(Dictionary::GetCount(), 1u);
    XString name;
    Dictionary::GetString(0, name);
    EXPECT_STREQ(name, "Requester");

    // The same state saved again gives the same two CRCs.
    ASSERT_EQ(snapshot.Save(Flags), S_OK);
    EXPECT_EQ(snapshot.GetDataCrc(), uDataCrc);
    EXPECT_EQ(snapshot.GetLandCrc(), uLandCrc);
}

TEST_F(DataSnapshotTest, PartsAreWrittenAndReadInOrderUnderTheirBits)
{
    m_Parts.m_Land = {1, 2, 3, 4, 5};
    DataSnapshot snapshot;
    ASSERT_EQ(snapshot.Save(DataSnapshot::kFlag_Full | (DataSnapshot::kFlag_GuiUser0 << 1)), S_OK);
    // Two passes (measure, then write) over the stream part, then the
    // landscape, which used less than it asked for.
    const std::vector<std::string> saves = {"save:script", "save:story", "save:input", "save:user1", "save:user4"};
    std::vector<std::string> expected = saves;
    expected.insert(expected.end(), saves.begin(), saves.end());
    expected.push_back("save:land");
    EXPECT_EQ(m_Parts.m_Log, expected);
    EXPECT_EQ(snapshot.GetLandSize(), 5u);
    EXPECT_EQ(snapshot.GetLandCrc(), DataSnapshot::Crc32(m_Parts.m_Land.data(), 5));

    m_Parts.m_Log.clear();
    m_Parts.m_Land.clear();
    m_Parts.m_Users[4] = "other";
    ASSERT_EQ(snapshot.Load(), S_OK);
    EXPECT_EQ(m_Parts.m_Log, (std::vector<std::string>{"load:script", "load:story", "load:input", "load:user1", "load:user4"}));
    EXPECT_EQ(m_Parts.m_Land, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_Parts.m_Users[4], "u4");

    // In a network game the GUI users are left out both ways.
    m_Parts.m_bNetwork = true;
    m_Parts.m_Log.clear();
    ASSERT_EQ(snapshot.Save(DataSnapshot::kFlag_GuiUser0 | DataSnapshot::kFlag_Nothing), S_OK);
    ASSERT_EQ(snapshot.Load(), S_OK);
    EXPECT_EQ(m_Parts.m_Log, (std::vector<std::string>{"save:input", "save:input", "load:input"}));

    // A part that writes less than it measured fails the save, and the
    // snapshot keeps what it held.
    const uint32_t uSize = snapshot.GetSnapSize();
    const std::vector<uint8_t> before(snapshot.GetData(), snapshot.GetData() + uSize);
    m_Parts.m_bUnsteady = true;
    EXPECT_NE(snapshot.Save(DataSnapshot::kFlag_Tree), S_OK);
    EXPECT_EQ(std::vector<uint8_t>(snapshot.GetData(), snapshot.GetData() + snapshot.GetSnapSize()), before);
    m_Parts.m_bUnsteady = false;

    // The tree alone: a header of 26 + the objects' data, and a stream part
    // of the mark and the logical GUI input.
    m_Parts.m_bNetwork = false;
    ASSERT_EQ(snapshot.Save(DataSnapshot::kFlag_Tree), S_OK);
    EXPECT_EQ(snapshot.GetHeaderSize(), 26 + m_pTaskMan->GetStateSize(m_pRoot));
    EXPECT_EQ(snapshot.GetSnapSize(), snapshot.GetHeaderSize() + 2 + 4 + 5);
    EXPECT_EQ(snapshot.GetDataCrc(), 0u);
}

TEST_F(DataSnapshotTest, TheToDoListHoldsEightRequestsEachSnapshotOnce)
{
    std::vector<std::unique_ptr<DataSnapshot>> snapshots;
    for (int i = 0; i < 9; ++i)
        snapshots.push_back(std::make_unique<DataSnapshot>());
    AssertCatcher catcher;
    EXPECT_NE(snapshots[0]->RequestSave(0), S_OK);
    EXPECT_TRUE(catcher.Saw("Flags != 0"));
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(snapshots[i]->RequestSave(DataSnapshot::kFlag_Tree), S_OK);
    // A ninth fails cleanly; a second request of a queued snapshot too.
    catcher.Clear();
    EXPECT_NE(snapshots[8]->RequestSave(DataSnapshot::kFlag_Tree), S_OK);
    EXPECT_TRUE(catcher.Saw("i != kMaxToDos"));
    EXPECT_FALSE(snapshots[8]->IsQueued());
    catcher.Clear();
    EXPECT_NE(snapshots[2]->RequestLoad(), S_OK);
    EXPECT_TRUE(catcher.Saw("g_ToDos[i].m_Snapshot != this"));

    // Destroying a queued snapshot takes its entry out; the later ones move
    // up in order.
    DataSnapshot* pThird = snapshots[3].get();
    snapshots[2].reset();
    const DataSnapshot::ToDo* pToDos = DataSnapshot::GetToDos();
    EXPECT_EQ(pToDos[2].m_Snapshot, pThird);
    EXPECT_EQ(pToDos[6].m_Snapshot, snapshots[7].get());
    EXPECT_EQ(pToDos[7].m_Snapshot, nullptr);

    Step();
    for (int i = 0; i < 9; ++i)
        if (snapshots[i])
        {
            EXPECT_FALSE(snapshots[i]->IsQueued());
            EXPECT_EQ(snapshots[i]->GetSnapSize() != 0, i < 8);
        }
}

TEST_F(DataSnapshotTest, ABadSnapshotChangesNothing)
{
    DataSnapshot snapshot;
    const uint16_t Flags = DataSnapshot::kFlag_Tree | DataSnapshot::kFlag_Crc | DataSnapshot::kFlag_Dictionary;
    {
        PropertyModeScope scope(Property::kMode_Logical);
        Dictionary::Lookup("Kept");
    }
    ASSERT_EQ(snapshot.Save(Flags), S_OK);
    const std::string good = Serialised(snapshot);
    m_Hooks.m_Script = {{1, 1, 1, 1}};
    Steps(2);
    m_Parts.m_GuiInput = "now";
    const uint32_t uHash = StateHash();

    // Fresh snapshots hold nothing to restore.
    AssertCatcher catcher;
    DataSnapshot fresh;
    EXPECT_NE(fresh.Load(), S_OK);

    struct Case
    {
        const char* pszWhat;
        size_t nOffset; // byte of the serialised form to change
        uint8_t Xor;
    } cases[] = {
        {"a tree byte (CRC)", good.size() - 10, 0x40},
        {"the data CRC", 2 + 4 + 4 + 1, 0x01},
        {"the header size", 2 + 1, 0x01},
        {"the flags", 0, 0x02},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::string bytes = good;
        bytes[2 + c.nOffset] ^= static_cast<char>(c.Xor); // after the mark
        DataSnapshot read;
        EXPECT_NE(ReadSerialised(read, bytes), S_OK);
        EXPECT_EQ(read.GetSnapSize(), 0u);
    }
    // Cut anywhere: refused.
    for (size_t n = 2; n < good.size(); n += 7)
    {
        DataSnapshot read;
        EXPECT_NE(ReadSerialised(read, good.substr(0, n)), S_OK) << n;
    }
    // A good record reads back whole; a tree of another shape refuses it.
    DataSnapshot read;
    ASSERT_EQ(ReadSerialised(read, good), S_OK);
    EXPECT_EQ(Serialised(read), good);
    Mover* pExtra = static_cast<Mover*>(Mover::QorCreate());
    m_pTaskMan->AddChild(m_pRoot, pExtra);
    const uint32_t uGrownHash = StateHash();
    EXPECT_NE(read.Load(), S_OK);
    EXPECT_EQ(StateHash(), uGrownHash);
    EXPECT_EQ(m_Parts.m_GuiInput, "now");
    m_pTaskMan->RemoveChild(m_pRoot, pExtra);
    EXPECT_EQ(StateHash(), uHash);
    EXPECT_EQ(read.Load(), S_OK);
    EXPECT_EQ(m_Parts.m_GuiInput, "input");
}

// A snapshot rebuilt from another machine's blocks: parts resized up to the
// cap and written only inside them, and checksums taken from the other
// machine, so a restore refuses bytes that did not become that state.
TEST_F(DataSnapshotTest, ARebuiltSnapshotIsHeldToTheChecksumsItTook)
{
    Steps(2);
    const uint16_t Flags = DataSnapshot::kFlag_Tree | DataSnapshot::kFlag_Dictionary | DataSnapshot::kFlag_Crc;
    DataSnapshot snapshot;
    ASSERT_EQ(snapshot.Save(Flags), S_OK);
    const std::vector<uint8_t> bytes(snapshot.GetData(), snapshot.GetData() + snapshot.GetSnapSize());
    const uint32_t uSize = snapshot.GetSnapSize();

    EXPECT_EQ(snapshot.ResizeData(DataSnapshot::kMaxPartSize + 1), E_INVALIDARG);
    EXPECT_EQ(snapshot.ResizeLand(0xFFFFFFFF), E_INVALIDARG);
    EXPECT_EQ(snapshot.GetSnapSize(), uSize);
    // Growing keeps the bytes and adds zeros; shrinking back keeps them too.
    ASSERT_EQ(snapshot.ResizeData(uSize + 100), S_OK);
    EXPECT_EQ(std::memcmp(snapshot.GetData(), bytes.data(), uSize), 0);
    EXPECT_EQ(snapshot.GetData()[uSize + 99], 0);
    ASSERT_EQ(snapshot.ResizeData(uSize), S_OK);

    // Writes that do not fit inside the part change nothing.
    const uint8_t aJunk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(snapshot.WriteData(uSize - 4, aJunk, 8), E_INVALIDARG);
    EXPECT_EQ(snapshot.WriteData(0xFFFFFFFC, aJunk, 8), E_INVALIDARG);
    EXPECT_EQ(snapshot.WriteLand(0, aJunk, 1), E_INVALIDARG);
    EXPECT_EQ(std::memcmp(snapshot.GetData(), bytes.data(), uSize), 0);

    // A byte that differs from the state whose checksums it took: refused.
    const uint32_t uDataCrc = snapshot.GetDataCrc();
    ASSERT_EQ(snapshot.WriteData(uSize - 1, aJunk, 1), S_OK);
    EXPECT_EQ(snapshot.Check(), E_FAIL);
    snapshot.TakeChecksums(0, DataSnapshot::Crc32(snapshot.GetData(), uSize));
    EXPECT_EQ(snapshot.Check(), S_OK);
    snapshot.TakeChecksums(0, uDataCrc);
    EXPECT_EQ(snapshot.Load(), E_FAIL);
    ASSERT_EQ(snapshot.WriteData(uSize - 1, bytes.data() + uSize - 1, 1), S_OK);
    EXPECT_EQ(snapshot.Load(), S_OK);
}
