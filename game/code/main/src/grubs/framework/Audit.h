// The state audit: checks that two runs of the game compute the same state.
// Code under investigation hands a piece of its state to the audit at a
// fixed point of its work (a record). Every record is written to the save
// stream; it is compared with the record an earlier run made at the same
// point (the twin and the load streams), and a load record takes the earlier
// run's data in place of its own (the load stream), which steers a run onto
// the path of a recorded one. At the first difference the break hook runs.
//
// Streams have four channels (0..3) and travel through the shared views of
// AuditViews.h to and from the audit process. Nothing in the game starts the
// audit: code that uses it configures it, calls Init, records, and calls
// Shutdown.
//
// Stream header, at the start of channel 0: one byte per channel (1 when
// active), the text flag, the stack flag, and, when channel 0 is active, the
// magic "cruciate" and eight zero bytes. Record: kind (4 bytes); with the
// text flag the note's length including its zero (0 for none, at most 4096)
// and the note; with the stack flag 64 bytes of call stack (a frame count and
// 15 return addresses, each the low 32 bits of the address); the payload by
// kind (a message: its length with the zero, at most 4096, and the text;
// load and compare records: the data, whose size the reading run must ask
// for in the same way). Native byte order throughout.
#pragma once

#include <cstdint>

#include "grubs/framework/AuditViews.h"
#include "xbase/XTypes.h"

namespace Audit
{
enum Stream : uint32_t
{
    kStream_Load = kFile_Load,
    kStream_Twin = kFile_Twin,
    kStream_Save = kFile_Save,
};
enum RecordKind : uint32_t
{
    kRecord_End = 0,
    kRecord_Message = 1,
    kRecord_Load = 2,
    kRecord_Compare = 3,
};
constexpr uint32_t kMaxNote = 4096;
constexpr uint32_t kChunkBytes = 4096;
constexpr uint32_t kMagicBytes = 16;
extern const char c_aMagic[kMagicBytes];

struct CallStack
{
    uint32_t m_nFrames;
    uint32_t m_aFrames[15];
};
static_assert(sizeof(CallStack) == 64);

// Configuration, before Init. A name is a storage path (roots resolve); a
// set name requests channels 0 and 2 of its stream.
void SetLoadName(const char* pszName);
void SetTwinName(const char* pszName);
void SetSaveName(const char* pszName);
uint32_t EnableLoadChannel(uint32_t uChannel);
uint32_t EnableTwinChannel(uint32_t uChannel);
uint32_t EnableSaveChannel(uint32_t uChannel);
// Save records carry notes; save records carry call stacks.
void EnableText();
void EnableStack();

// Startup, and Shutdown when it fails.
HRESULT Init();
HRESULT Startup();
// Ends every active save channel with an end record, tells the audit
// process to quit and closes the files; the configuration stays.
HRESULT Shutdown();

// Records on a channel (0..3; another channel is refused, reported). The
// note may be null. With no active stream a record does nothing.
HRESULT Compare(uint32_t uChannel, const char* pszNote, const void* pData, uint32_t nSize);
HRESULT Load(uint32_t uChannel, const char* pszNote, void* pData, uint32_t nSize);
HRESULT Message(uint32_t uChannel, const char* pszNote, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));

bool IsActive();
// A load or twin stream ran out: the game flow ends the game.
bool IsEnded();

// What a divergence found. A kind mismatch has m_Expected and m_Found set;
// a data difference names the chunk (its byte offset in the record).
struct Divergence
{
    uint32_t m_Channel;
    uint32_t m_Stream; // kStream_Load or kStream_Twin
    uint32_t m_Expected;
    uint32_t m_Found;
    bool m_bData;
    uint32_t m_ChunkOffset;
};
// Runs at a divergence in place of a breakpoint trap. The default logs the
// divergence and ends the audit (the ended flag is set and the audit shut
// down). A hook that returns lets the record call go on as after a trap.
using BreakHook = void (*)(const Divergence& rWhat, const CallStack& rStack);
void SetBreakHook(BreakHook pfnHook);

// Internal operations, open to the tests.
HRESULT ReadHeader(uint32_t uStream, uint32_t uChannel, uint32_t* pKind, char* pszNote, CallStack* pStack);
HRESULT WriteHeader(uint32_t uChannel, uint32_t uKind, const char* pszNote, const CallStack* pStack);
// Forgets the configuration too (tests start from a clean audit).
void ResetForTests();
} // namespace Audit
