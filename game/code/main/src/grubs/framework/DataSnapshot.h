// Data snapshots: a copy of the simulated state of a match taken between two
// logical steps, from which the same state can be restored between two later
// steps. Requests are queued (at most kMaxToDos per step) and carried out by
// ProcessRequests at the end of the logical step, after the task tree has
// been updated, so a snapshot never captures or replaces half a step.
//
// Flags choose the parts. The data buffer holds, in this order: the flags
// (2 bytes, native order); with kFlag_Tree the logic random state (20 bytes)
// and the task tree as TaskMan::SaveState writes it; then, from the header
// size on, the stream part: a byte-order mark 0x00FF, the script state
// (kFlag_Script), the story lexicon and archive (kFlag_Story), the
// dictionary (kFlag_Dictionary), the logical GUI input (always) and the GUI
// state of each selected user (not in a network game). The landscape has a
// buffer of its own. The subsystems behind the stream part and the landscape
// are reached through SnapshotParts.
//
// A snapshot is checked whole before anything of it is applied: its sizes,
// its CRCs when it holds them and its tree size against the live tree. A
// snapshot that fails a check changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

class BoundedValueReader;
class StreamReader;
class StreamWriter;

// The parts of the state that other subsystems own. The defaults: the script
// machine's own save and restore, the story seam's state, no GUI, not a network game, no
// landscape. Each Save writes through the writer and each Load reads what
// its Save wrote; a failure ends the snapshot's save or restore.
class SnapshotParts
{
public:
    virtual ~SnapshotParts() = default;
    virtual HRESULT SaveScript(StreamWriter& rWriter);
    virtual HRESULT LoadScript(StreamReader& rReader);
    // The story lexicon, then the story archive: by default the installed
    // story engine's state (nothing while there is none).
    virtual HRESULT SaveStory(StreamWriter& rWriter);
    virtual HRESULT LoadStory(StreamReader& rReader);
    // By default the logical GUI input's channels (SetSnapshotGuiInput),
    // when the HUD's unit is linked.
    virtual HRESULT SaveGuiInput(StreamWriter& rWriter);
    virtual HRESULT LoadGuiInput(StreamReader& rReader);
    // By default the GUI's own (SetSnapshotGuiUser), when its unit is linked.
    virtual HRESULT SaveGuiUser(uint32_t uUser, StreamWriter& rWriter);
    virtual HRESULT LoadGuiUser(uint32_t uUser, StreamReader& rReader);
    // The match spec's network-game flag (SetSnapshotNetworkGame, installed
    // by the match unit): GUI users are left out, since each machine has
    // its own.
    virtual bool IsNetworkGame();
    // The landscape's snapshot: its size (0: nothing to save), the write
    // into a buffer of that capacity (the bytes used) and the restore. By
    // default the live gameplay landscape's (nothing while there is none).
    virtual uint32_t GetLandscapeSize();
    virtual uint32_t SaveLandscape(uint8_t* pDest, uint32_t uCapacity);
    virtual void LoadLandscape(const uint8_t* pSource, uint32_t uSize);
};

// The GUI's user-state entry points, installed by the GUI unit at its start
// (unset: nothing is saved or loaded).
struct SnapshotGuiUser
{
    HRESULT (*pfnSave)(uint32_t uUser, StreamWriter& rWriter) = nullptr;
    HRESULT (*pfnLoad)(uint32_t uUser, StreamReader& rReader) = nullptr;
};
void SetSnapshotGuiUser(const SnapshotGuiUser& gui);

// The logical GUI input's channel contents, installed by the HUD unit at its
// start (unset: nothing is saved or loaded).
struct SnapshotGuiInput
{
    HRESULT (*pfnSave)(StreamWriter& rWriter) = nullptr;
    HRESULT (*pfnLoad)(StreamReader& rReader) = nullptr;
};
void SetSnapshotGuiInput(const SnapshotGuiInput& input);

// Whether the match is a network game, installed by the match unit (unset:
// never).
void SetSnapshotNetworkGame(bool (*pfnIsNetworkGame)());

class DataSnapshot
{
public:
    enum Flag : uint16_t
    {
        kFlag_Tree = 0x0001,       // the task tree, the game clock and the logic random state
        kFlag_Landscape = 0x0002,  // the landscape
        kFlag_Crc = 0x0004,        // CRC-32 of both buffers
        kFlag_Nothing = 0x0008,    // selects nothing
        kFlag_Script = 0x0010,     // the script machine
        kFlag_Story = 0x0020,      // the story lexicon and archive
        kFlag_Dictionary = 0x0040, // the game dictionary
        kFlag_GuiUser0 = 0x0080,   // shifted left by u for GUI user u (0..4)
        kFlag_Full = 0xF87F,
        // Everything the logical steps alone decide: the full set without
        // the GUI users. A user's input latch and focus follow the frames
        // drawn, and how many frames are drawn before a match depends on the
        // wall clock, so two runs of one match would hash apart through them.
        kFlag_Simulation = kFlag_Full & ~(0x1F * kFlag_GuiUser0),
    };
    static constexpr uint32_t kGuiUserCount = 5;
    static constexpr uint32_t kMaxToDos = 8;
    // Offsets in the data buffer.
    static constexpr uint32_t kRandOffset = 2;
    static constexpr uint32_t kTreeOffset = 22;
    static constexpr uint16_t kStreamMark = 0x00FF;

    struct ToDo
    {
        uint16_t m_Flags;          // 0: a restore
        DataSnapshot* m_Snapshot;  // null: a free entry
    };

    DataSnapshot() = default;
    // Frees the buffers and takes the snapshot off the to-do list.
    ~DataSnapshot();
    DataSnapshot(const DataSnapshot&) = delete;
    DataSnapshot& operator=(const DataSnapshot&) = delete;

    // Queue a save with the flags, or a restore. Refused (reported, E_FAIL)
    // for a save without flags, a snapshot already queued and a full list.
    HRESULT RequestSave(uint16_t Flags);
    HRESULT RequestLoad();
    bool IsQueued() const;
    // Carries out every queued request in order and empties the list; a
    // failure is reported and the request dropped. The game task manager
    // calls it at the end of each logical step.
    static void ProcessRequests();
    static const ToDo* GetToDos();

    // Take and restore the state now. Load checks the whole snapshot first.
    HRESULT Save(uint16_t Flags);
    HRESULT Load();
    // The checks Load makes before it applies anything: S_OK when the
    // snapshot can be restored into the current state.
    HRESULT Check() const;

    // The serialised form kept inside saved replays. Read takes the whole
    // record and checks it (sizes, the data flags, the CRCs when the
    // snapshot holds them) before it replaces anything; a record that fails
    // leaves the snapshot as it was.
    HRESULT Write(StreamWriter& rWriter) const;
    HRESULT Read(StreamReader& rReader);
    // The same from a bounded reader already over the stream (inside a
    // larger record).
    HRESULT Read(BoundedValueReader& rIn);

    // The parts behind the stream part (null: the defaults).
    static void SetParts(SnapshotParts* pParts);
    static SnapshotParts* GetParts();

    uint16_t GetFlags() const { return m_Flags; }
    uint32_t GetSnapSize() const { return static_cast<uint32_t>(m_Data.size()); }
    const uint8_t* GetData() const { return m_Data.data(); }
    uint32_t GetLandSize() const { return static_cast<uint32_t>(m_Land.size()); }
    const uint8_t* GetLand() const { return m_Land.data(); }
    uint32_t GetHeaderSize() const { return m_HeaderSize; }
    uint32_t GetLandCrc() const { return m_LandCrc; }
    uint32_t GetDataCrc() const { return m_DataCrc; }

    // The standard CRC-32 of the bytes (0 for none).
    static uint32_t Crc32(const uint8_t* pData, uint32_t nSize);

    // Rebuilding a snapshot from another machine's blocks. A part is never
    // made larger than kMaxPartSize, whatever size a peer announces.
    static constexpr uint32_t kMaxPartSize = 32u << 20;
    // Resizes a part, keeping the bytes up to the smaller size; new bytes
    // are zero; a size of 0 frees the part. Refused (E_INVALIDARG, nothing
    // changed) above the cap.
    HRESULT ResizeLand(uint32_t uSize);
    HRESULT ResizeData(uint32_t uSize);
    // Copies bytes into a part at the offset; refused (E_INVALIDARG,
    // nothing written) unless they fit inside the part.
    HRESULT WriteLand(uint32_t uOffset, const void* pBytes, uint32_t uCount);
    HRESULT WriteData(uint32_t uOffset, const void* pBytes, uint32_t uCount);
    // Takes checksums announced for the parts as its own, so the whole-
    // snapshot check of a restore refuses bytes that do not match them.
    void TakeChecksums(uint32_t uLandCrc, uint32_t uDataCrc)
    {
        m_LandCrc = uLandCrc;
        m_DataCrc = uDataCrc;
    }

private:
    HRESULT WriteStreamPart(uint16_t Flags, StreamWriter& rWriter);
    HRESULT ReadStreamPart(uint16_t Flags, StreamReader& rReader);
    // The checks of a record's fields that need no live state.
    static HRESULT CheckRecord(uint16_t Flags, uint32_t HeaderSize, uint32_t LandCrc, uint32_t DataCrc, const std::vector<uint8_t>& rData,
                               const std::vector<uint8_t>& rLand);

    uint16_t m_Flags = 0;
    std::vector<uint8_t> m_Data;
    std::vector<uint8_t> m_Land;
    std::vector<uint8_t> m_Spare; // the next save is built here
    uint32_t m_HeaderSize = 0;
    uint32_t m_LandCrc = 0;
    uint32_t m_DataCrc = 0;
};
