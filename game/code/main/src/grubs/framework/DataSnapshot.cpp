/*
 * Captures the running game's state in two byte buffers, one for data and one for the landscape,
 * and restores it. Requests wait in one queue shared by all snapshots until ProcessRequests runs
 * them. Save builds a header (the flags, and with the tree the random state and task tree)
 * followed by a stream part; Load checks the record, then applies the stream, the tree and the
 * landscape in that order. Write and Read carry the same record to and from an outer stream.
 */
#include "grubs/framework/DataSnapshot.h"

#include <cstring>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/BoundedValueReader.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/SeamAudit.h"
#include "grubs/framework/TaskMan.h"
#include "landscape/BaseLandscape.h"
#include "script/Script.h"
#include "xapp/TaskManager.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"
#include "xbase/XMemStorage.h"
#include "xbase/crc.h"

namespace
{
// An entry with a null pointer is empty; flags of 0 mean a load, anything else the parts to save.
DataSnapshot::ToDo g_ToDos[DataSnapshot::kMaxToDos] = {};
SnapshotParts g_DefaultParts;
// Never null, since SetParts puts the default back for null; the calls below rely on that.
SnapshotParts* g_pParts = &g_DefaultParts;

uint32_t TreeHeaderSize(uint32_t uTreeState)
{
    return DataSnapshot::kTreeOffset + uTreeState;
}

// Holds a reference on a stream for the length of a scope.
template <class T>
struct StreamRef
{
    explicit StreamRef(T* p) : m_p(p) { m_p->AddRef(); }
    ~StreamRef() { m_p->Release(); }
    T* m_p;
};
} // namespace

namespace
{
SnapshotGuiUser g_GuiUser;
SnapshotGuiInput g_GuiInput;
bool (*g_pfnIsNetworkGame)() = nullptr;
} // namespace

void SetSnapshotNetworkGame(bool (*pfnIsNetworkGame)())
{
    g_pfnIsNetworkGame = pfnIsNetworkGame;
}

bool SnapshotParts::IsNetworkGame()
{
    return g_pfnIsNetworkGame && g_pfnIsNetworkGame();
}

void SetSnapshotGuiUser(const SnapshotGuiUser& gui)
{
    g_GuiUser = gui;
}

void SetSnapshotGuiInput(const SnapshotGuiInput& input)
{
    g_GuiInput = input;
}

// With no function set this succeeds and writes nothing. Nothing in the stream marks the gap, so
// the save and load functions must be set as a pair.
HRESULT SnapshotParts::SaveGuiInput(StreamWriter& rWriter)
{
    return g_GuiInput.pfnSave ? g_GuiInput.pfnSave(rWriter) : S_OK;
}

HRESULT SnapshotParts::LoadGuiInput(StreamReader& rReader)
{
    return g_GuiInput.pfnLoad ? g_GuiInput.pfnLoad(rReader) : S_OK;
}

HRESULT SnapshotParts::SaveGuiUser(uint32_t uUser, StreamWriter& rWriter)
{
    return g_GuiUser.pfnSave ? g_GuiUser.pfnSave(uUser, rWriter) : S_OK;
}

HRESULT SnapshotParts::LoadGuiUser(uint32_t uUser, StreamReader& rReader)
{
    return g_GuiUser.pfnLoad ? g_GuiUser.pfnLoad(uUser, rReader) : S_OK;
}

HRESULT SnapshotParts::SaveScript(StreamWriter& rWriter)
{
    return Script::Save(rWriter);
}

HRESULT SnapshotParts::LoadScript(StreamReader& rReader)
{
    return Script::Load(rReader);
}

uint32_t SnapshotParts::GetLandscapeSize()
{
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand ? pLand->GetSnapshotSize() : 0;
}

uint32_t SnapshotParts::SaveLandscape(uint8_t* pDest, uint32_t uCapacity)
{
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    return pLand ? pLand->SaveSnapshot(pDest, uCapacity) : 0;
}

HRESULT SnapshotParts::SaveStory(StreamWriter& rWriter)
{
    return GetStoryHooks().SaveState(rWriter);
}

HRESULT SnapshotParts::LoadStory(StreamReader& rReader)
{
    return GetStoryHooks().LoadState(rReader);
}

void SnapshotParts::LoadLandscape(const uint8_t* pSource, uint32_t uSize)
{
    // A snapshot the landscape cannot read is reported by the landscape.
    if (BaseLandscape* pLand = BaseLandscape::GetInstance())
        pLand->LoadSnapshot(pSource, uSize);
}

// Takes this snapshot out of the queue, since ProcessRequests would otherwise call through a dead
// pointer. The others close up in order, {A, this, B} becoming {A, B, empty}, because Queue stops
// at the first empty slot.
DataSnapshot::~DataSnapshot()
{
    uint32_t nKept = 0;
    for (uint32_t i = 0; i < kMaxToDos; ++i)
        if (g_ToDos[i].m_Snapshot && g_ToDos[i].m_Snapshot != this)
            g_ToDos[nKept++] = g_ToDos[i];
    for (uint32_t i = nKept; i < kMaxToDos; ++i)
        g_ToDos[i] = ToDo{0, nullptr};
}

void DataSnapshot::SetParts(SnapshotParts* pParts)
{
    g_pParts = pParts ? pParts : &g_DefaultParts;
}

SnapshotParts* DataSnapshot::GetParts()
{
    return g_pParts;
}

const DataSnapshot::ToDo* DataSnapshot::GetToDos()
{
    return g_ToDos;
}

namespace
{
HRESULT Queue(DataSnapshot* pSnapshot, uint16_t Flags)
{
    uint32_t i = 0;
    for (; i < DataSnapshot::kMaxToDos && g_ToDos[i].m_Snapshot; ++i)
        if (!QOR_CHECK(g_ToDos[i].m_Snapshot != pSnapshot, "g_ToDos[i].m_Snapshot != this"))
            return E_FAIL;
    if (!QOR_CHECK(i != DataSnapshot::kMaxToDos, "i != kMaxToDos"))
        return E_FAIL;
    g_ToDos[i] = DataSnapshot::ToDo{Flags, pSnapshot};
    return S_OK;
}
} // namespace

HRESULT DataSnapshot::RequestSave(uint16_t Flags)
{
    // 0 is the queue's code for a load, so a save without flags would turn into one.
    if (!QOR_CHECK(Flags != 0, "Flags != 0"))
        return E_INVALIDARG;
    return Queue(this, Flags);
}

HRESULT DataSnapshot::RequestLoad()
{
    return Queue(this, 0);
}

bool DataSnapshot::IsQueued() const
{
    for (const ToDo& rToDo : g_ToDos)
        if (rToDo.m_Snapshot == this)
            return true;
    return false;
}

// Runs the slots in order. A request made by a running save or load takes the first empty slot:
// behind the current one it is served in this pass, ahead of it in the next call.
void DataSnapshot::ProcessRequests()
{
    for (uint32_t i = 0; i < kMaxToDos; ++i)
    {
        DataSnapshot* pSnapshot = g_ToDos[i].m_Snapshot;
        if (!pSnapshot)
            continue;
        HRESULT Result = g_ToDos[i].m_Flags ? pSnapshot->Save(g_ToDos[i].m_Flags) : pSnapshot->Load();
        QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)");
        // Emptied only after the work, so IsQueued is still true during it, and after a failure
        // too, so nothing is retried.
        g_ToDos[i].m_Snapshot = nullptr;
    }
}

uint32_t DataSnapshot::Crc32(const uint8_t* pData, uint32_t nSize)
{
    return nSize ? ~QorCrc32Update(~0u, pData, nSize) : 0;
}

namespace
{
// Growing keeps the old bytes and fills with zeros; size 0 also gives the memory back, which
// resize alone would not do. A size over the limit changes nothing.
HRESULT ResizePart(std::vector<uint8_t>& rPart, uint32_t uSize)
{
    if (uSize > DataSnapshot::kMaxPartSize)
        return E_INVALIDARG;
    if (uSize == 0)
        std::vector<uint8_t>().swap(rPart);
    else
        rPart.resize(uSize, 0);
    return S_OK;
}

HRESULT WritePart(std::vector<uint8_t>& rPart, uint32_t uOffset, const void* pBytes, uint32_t uCount)
{
    // Subtracting avoids a wrapped sum: offset 4294967290 plus count 10 is 4 in 32 bits and would
    // seem to fit. In a part of 100 bytes, offset 90 takes at most 10; writing never grows the
    // part.
    if (uOffset > rPart.size() || uCount > rPart.size() - uOffset || (uCount && !pBytes))
        return E_INVALIDARG;
    if (uCount)
        std::memcpy(rPart.data() + uOffset, pBytes, uCount);
    return S_OK;
}
} // namespace

HRESULT DataSnapshot::ResizeLand(uint32_t uSize)
{
    return ResizePart(m_Land, uSize);
}

HRESULT DataSnapshot::ResizeData(uint32_t uSize)
{
    return ResizePart(m_Data, uSize);
}

HRESULT DataSnapshot::WriteLand(uint32_t uOffset, const void* pBytes, uint32_t uCount)
{
    return WritePart(m_Land, uOffset, pBytes, uCount);
}

HRESULT DataSnapshot::WriteData(uint32_t uOffset, const void* pBytes, uint32_t uCount)
{
    return WritePart(m_Data, uOffset, pBytes, uCount);
}

// The pieces follow one another with no tags or lengths added here, so ReadStreamPart must take
// them in this order under the same conditions. The GUI input is written whatever the flags say.
HRESULT DataSnapshot::WriteStreamPart(uint16_t Flags, StreamWriter& rWriter)
{
    HRESULT hr = S_OK;
    if (Flags & kFlag_Script)
        hr = g_pParts->SaveScript(rWriter);
    if (XSUCCEEDED(hr) && (Flags & kFlag_Story))
        hr = g_pParts->SaveStory(rWriter);
    if (XSUCCEEDED(hr) && (Flags & kFlag_Dictionary))
        hr = Dictionary::Save(rWriter);
    if (XSUCCEEDED(hr))
        hr = g_pParts->SaveGuiInput(rWriter);
    // Each user has its own bit: user 1 is tested with kFlag_GuiUser0 << 1. A network game leaves
    // all of them out, even when their bits are set.
    if (XSUCCEEDED(hr) && !g_pParts->IsNetworkGame())
        for (uint32_t u = 0; XSUCCEEDED(hr) && u < kGuiUserCount; ++u)
            if (Flags & (kFlag_GuiUser0 << u))
                hr = g_pParts->SaveGuiUser(u, rWriter);
    return hr;
}

HRESULT DataSnapshot::ReadStreamPart(uint16_t Flags, StreamReader& rReader)
{
    HRESULT hr = S_OK;
    if (Flags & kFlag_Script)
        hr = g_pParts->LoadScript(rReader);
    if (XSUCCEEDED(hr) && (Flags & kFlag_Story))
        hr = g_pParts->LoadStory(rReader);
    if (XSUCCEEDED(hr) && (Flags & kFlag_Dictionary))
        hr = Dictionary::Load(rReader);
    if (XSUCCEEDED(hr))
        hr = g_pParts->LoadGuiInput(rReader);
    if (XSUCCEEDED(hr) && !g_pParts->IsNetworkGame())
        for (uint32_t u = 0; XSUCCEEDED(hr) && u < kGuiUserCount; ++u)
            if (Flags & (kFlag_GuiUser0 << u))
                hr = g_pParts->LoadGuiUser(u, rReader);
    return hr;
}

HRESULT DataSnapshot::Save(uint16_t Flags)
{
    // The stream part is measured by a first pass into a counting stream, so
    // the data buffer is sized once.
    uint32_t nStreamSize = 0;
    {
        StreamRef<XFakeStream> counter(new XFakeStream);
        StreamWriter writer;
        HRESULT hr = writer.Attach(false, counter.m_p);
        if (XSUCCEEDED(hr))
            hr = WriteStreamPart(Flags, writer);
        writer.Close();
        if (XFAILED(hr))
            return hr;
        XStreamStats stats = {};
        if (XFAILED(hr = counter.m_p->Stat(&stats)))
            return hr;
        nStreamSize = stats.nSize;
    }

    TaskMan* pTaskMan = TaskMan::GetInstance();
    uint32_t HeaderSize = 2;
    if (Flags & kFlag_Tree)
    {
        if (!QOR_CHECK(pTaskMan, "TaskMan::GetInstance()"))
            return E_FAIL;
        HeaderSize = TreeHeaderSize(pTaskMan->GetTreeStateSize());
    }
    // Built in the spare buffer and swapped in whole: a failed save keeps the
    // old snapshot. Both buffers are kept between saves; every byte of the
    // new size is written below (the header, the tree, the stream part).
    std::vector<uint8_t>& data = m_Spare;
    data.resize(static_cast<size_t>(HeaderSize) + nStreamSize);
    std::memcpy(data.data(), &Flags, 2);
    if (Flags & kFlag_Tree)
    {
        uint32_t auRand[5];
        QorGetLogicRandState(auRand);
        std::memcpy(data.data() + kRandOffset, auRand, sizeof(auRand));
        // Undoes TreeHeaderSize to get the tree's size back. The task manager must write exactly
        // that many bytes, or leftovers of an earlier save would stay in the reused buffer.
        uint32_t nTree = HeaderSize - kTreeOffset;
        if (pTaskMan->SaveState(data.data() + kTreeOffset, nTree) != nTree)
            return E_FAIL;
    }
    {
        // The stream writes straight into the vector, which must not be resized while the stream
        // is in use.
        StreamRef<XStaticStream> buffer(XStaticStream::CreateInstance(data.data() + HeaderSize, nStreamSize));
        StreamWriter writer;
        HRESULT hr = writer.Attach(false, buffer.m_p);
        if (XSUCCEEDED(hr))
            hr = WriteStreamPart(Flags, writer);
        writer.Close();
        // The second pass must fill exactly what the first measured: no
        // byte of the buffer is left from an earlier save.
        uint32_t nWritten = 0;
        if (XSUCCEEDED(hr) && (XFAILED(buffer.m_p->Seek(0, kSeekCurrent, &nWritten)) || nWritten != nStreamSize))
            hr = E_FAIL;
        if (XFAILED(hr))
            return hr;
    }
    if (Flags & kFlag_Landscape)
    {
        uint32_t nLand = g_pParts->GetLandscapeSize();
        QOR_CHECK(nLand != 0, "The landscape snapshot size is zero - no valid data for snapshot...");
        std::vector<uint8_t> land(nLand, 0);
        uint32_t nUsed = nLand ? g_pParts->SaveLandscape(land.data(), nLand) : 0;
        // The size asked for first is an upper bound: 1000 announced and 800 used keeps 800 bytes,
        // while a returned 1200 is cut to 1000 so the part is not padded with bytes nobody wrote.
        land.resize(nUsed < nLand ? nUsed : nLand);
        m_Land.swap(land);
    }
    // Nothing fails from here on, so buffer, flags and header size change together; the previous
    // buffer becomes the spare.
    m_Data.swap(data);
    m_Flags = Flags;
    m_HeaderSize = HeaderSize;
    m_LandCrc = m_DataCrc = 0;
    if (Flags & kFlag_Crc)
    {
        m_LandCrc = Crc32(m_Land.data(), GetLandSize());
        m_DataCrc = Crc32(m_Data.data(), GetSnapSize());
    }
    return S_OK;
}

// Works on its arguments, not on members, so that Read can judge a record before taking it over
// and Check can test the one held.
HRESULT DataSnapshot::CheckRecord(uint16_t Flags, uint32_t HeaderSize, uint32_t LandCrc, uint32_t DataCrc, const std::vector<uint8_t>& rData,
                                  const std::vector<uint8_t>& rLand)
{
    // A snapshot never taken: nothing to check, nothing to restore.
    if (Flags == 0 && rData.empty() && HeaderSize == 0)
        return S_OK;
    uint16_t DataFlags = 0;
    if (rData.size() < 2)
        return E_FAIL;
    std::memcpy(&DataFlags, rData.data(), 2);
    // The flags exist twice, in the record and in the first two bytes of the data; the tests below
    // depend on them, so they have to agree.
    if (DataFlags != Flags)
        return E_FAIL;
    // The header holds the flags, and with the tree the random state, the
    // clock and the objects' data; the stream part at least its mark.
    if ((Flags & kFlag_Tree) ? HeaderSize < TreeHeaderSize(TaskMan::kClockBytes) : HeaderSize != 2)
        return E_FAIL;
    // The first test keeps the subtraction from wrapping: with a header of 30 and 20 bytes of
    // data, 20 - 30 would come out huge and pass.
    if (HeaderSize > rData.size() || rData.size() - HeaderSize < 2)
        return E_FAIL;
    if (Flags & kFlag_Crc)
    {
        if (Crc32(rData.data(), static_cast<uint32_t>(rData.size())) != DataCrc)
            return E_FAIL;
        if (Crc32(rLand.data(), static_cast<uint32_t>(rLand.size())) != LandCrc)
            return E_FAIL;
    }
    return S_OK;
}

HRESULT DataSnapshot::Check() const
{
    if (m_Data.empty())
        return E_FAIL;
    HRESULT hr = CheckRecord(m_Flags, m_HeaderSize, m_LandCrc, m_DataCrc, m_Data, m_Land);
    if (XFAILED(hr))
        return hr;
    if (m_Flags & kFlag_Tree)
    {
        TaskMan* pTaskMan = TaskMan::GetInstance();
        // A saved tree fits only a running tree of the same size: 500 bytes saved against 520 now
        // is refused before anything is changed.
        if (!pTaskMan || TreeHeaderSize(pTaskMan->GetTreeStateSize()) != m_HeaderSize)
            return E_FAIL;
    }
    return S_OK;
}

// Check comes before the first change to the game, so a record it refuses alters nothing. A later
// stream error leaves tree, random state and landscape alone, but pieces already read stay loaded.
HRESULT DataSnapshot::Load()
{
    HRESULT hr = Check();
    if (XFAILED(hr))
        return hr;
    {
        StreamRef<XStaticStream> buffer(XStaticStream::CreateInstance(m_Data.data() + m_HeaderSize, GetSnapSize() - m_HeaderSize));
        StreamReader reader;
        hr = reader.Attach(buffer.m_p);
        if (XSUCCEEDED(hr))
            hr = ReadStreamPart(m_Flags, reader);
        reader.Close();
        if (XFAILED(hr))
            return hr;
    }
    if (m_Flags & kFlag_Tree)
    {
        uint32_t auRand[5];
        std::memcpy(auRand, m_Data.data() + kRandOffset, sizeof(auRand));
        QorSetLogicRandState(auRand);
        if (!TaskMan::GetInstance()->LoadState(m_Data.data() + kTreeOffset, m_HeaderSize - kTreeOffset))
            return E_FAIL;
    }
    if ((m_Flags & kFlag_Landscape) && !m_Land.empty())
        g_pParts->LoadLandscape(m_Land.data(), GetLandSize());
    return S_OK;
}

// Read takes the fields in this same order. A snapshot with both parts empty comes to 2 (flags) +
// 12 (header size and checksums) + 4 + 4 (the two sizes) = 22 bytes. After the first failure
// nothing more is written.
HRESULT DataSnapshot::Write(StreamWriter& rWriter) const
{
    uint16_t Flags = m_Flags;
    uint32_t aHead[3] = {m_HeaderSize, m_LandCrc, m_DataCrc};
    uint32_t nLand = GetLandSize(), nData = GetSnapSize();
    HRESULT hr = rWriter.WriteValue(&Flags, 2);
    for (uint32_t& rValue : aHead)
        if (XSUCCEEDED(hr))
            hr = rWriter.SaveEndian32(&rValue);
    if (XSUCCEEDED(hr))
        hr = rWriter.SaveEndian32(&nLand);
    if (XSUCCEEDED(hr) && nLand)
        hr = rWriter.WriteBytes(m_Land.data(), nLand);
    if (XSUCCEEDED(hr))
        hr = rWriter.SaveEndian32(&nData);
    if (XSUCCEEDED(hr) && nData)
        hr = rWriter.WriteBytes(m_Data.data(), nData);
    return hr;
}

HRESULT DataSnapshot::Read(StreamReader& rReader)
{
    BoundedValueReader in(rReader);
    return Read(in);
}

// Reads into locals and takes them over only after CheckRecord agrees, so a failed read leaves the
// snapshot as it was.
HRESULT DataSnapshot::Read(BoundedValueReader& in)
{
    uint16_t Flags = 0;
    uint32_t HeaderSize = 0, LandCrc = 0, DataCrc = 0, nLand = 0, nData = 0;
    std::vector<uint8_t> land, data;
    {
        in.U16(Flags);
        in.U32(HeaderSize);
        in.U32(LandCrc);
        in.U32(DataCrc);
        // A size read from the stream is held against the bytes left before it sizes a buffer:
        // 4000000000 announced with 100 remaining fails here instead of allocating.
        if (in.U32(nLand) && !in.CanHold(nLand, 1))
            in.Fail();
        if (in.Ok())
            land.resize(nLand);
        in.Bytes(land.data(), nLand);
        if (in.U32(nData) && !in.CanHold(nData, 1))
            in.Fail();
        if (in.Ok())
            data.resize(nData);
        in.Bytes(data.data(), nData);
        if (!in.Ok())
            return in.Result();
    }
    HRESULT hr = CheckRecord(Flags, HeaderSize, LandCrc, DataCrc, data, land);
    if (XFAILED(hr))
        return hr;
    m_Flags = Flags;
    m_HeaderSize = HeaderSize;
    m_LandCrc = LandCrc;
    m_DataCrc = DataCrc;
    m_Land.swap(land);
    m_Data.swap(data);
    return S_OK;
}

// The match unit answers whether the match is a network game.
QOR_SEAM("SnapshotNetworkGame", g_pfnIsNetworkGame != nullptr)
