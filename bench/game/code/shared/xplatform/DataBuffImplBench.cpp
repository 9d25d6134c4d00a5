// A typical match message (20 value fields, one text, a vector of 4 pages)
// written into and read out of a transport window whose free space wraps,
// through the page buffer, against memcpy of the same byte count into and
// out of a buffer in the same run; and page field reads by name against
// reads by hash.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/WindowTarg.h"

using namespace XPlatform;

namespace
{
// One entry of the message's layout. The table both builds the form and tells the field-read
// benchmarks which fields to ask for.
struct FieldDef
{
    const char* pszName;
    uint32_t uClass;
};

const FieldDef c_aFields[] = {
    {"Turn", kClassId_Uint32},   {"Round", kClassId_Uint32}, {"Team", kClassId_Uint8},   {"Grub", kClassId_Uint8},
    {"Weapon", kClassId_Uint16}, {"Fuse", kClassId_Uint8},   {"Bounce", kClassId_Bool},  {"Aim", kClassId_Sint32},
    {"Power", kClassId_Float32}, {"PosX", kClassId_Sint32},  {"PosY", kClassId_Sint32},  {"Wind", kClassId_Sint16},
    {"Seed", kClassId_Uint64},   {"Tick", kClassId_Uint64},  {"Flags", kClassId_Uint32}, {"Health", kClassId_Uint16},
    {"Sudden", kClassId_Bool},   {"Crate", kClassId_Uint8},  {"Ready", kClassId_Bool},   {"Hash", kClassId_Uint32},
    {"Name", kClassId_String},   {"Grubs", kClassId_Vector},
};

// The handles keep the dictionary and the page alive for as long as the message exists; uBytes is
// the measured size of the whole page as an object, its vector included.
struct Message
{
    Handle<DataDictImpl> dict;
    Handle<DataPageImpl> page;
    uint32_t uBytes = 0;
};

// Built on the first call and shared by all benchmarks here, which call it ahead of their loops,
// so the building is never timed. Treat the result as read-only: a change would alter the later
// benchmarks' data and make uBytes wrong.
const Message& Build()
{
    static Message s_Message = [] {
        Message m;
        m.dict = new DataDictImpl;
        Handle<DataFormImpl> form(new DataFormImpl("MatchMsg", "Bench"));
        for (const FieldDef& f : c_aFields)
            form->AddField(f.pszName, f.uClass);
        m.dict->AddForm(form.Get());
        Handle<DataFormImpl> elem(new DataFormImpl("GrubElem", "Bench"));
        elem->AddField("Index", kClassId_Uint8);
        elem->AddField("Health", kClassId_Uint16);
        elem->AddField("X", kClassId_Sint32);
        m.dict->AddForm(elem.Get());

        // Pages are created by form name, so the form must already be in the dictionary.
        m.page = m.dict->CreatePage("MatchMsg");
        // Five of the 22 fields are filled in; the rest stay as CreatePage left them.
        m.page->MustSetUint32("Turn", 12);
        m.page->MustSetUint64("Seed", 0x1234567890ull);
        m.page->MustSetFloat32("Power", 0.75f);
        m.page->MustSetText("Name", "Sergeant Grub");
        HandleVector<ObjectImpl> grubs;
        for (uint8_t i = 0; i < 4; ++i)
        {
            Handle<DataPageImpl> g = m.dict->CreatePage("GrubElem");
            g->MustSetUint8("Index", i);
            g->MustSetUint16("Health", 100);
            grubs.PushBack(Handle<ObjectImpl>(g));
        }
        m.page->MustSetVector("Grubs", grubs);
        // Measured last, once the text and the vector are in place, since both add to the size.
        m.uBytes = MeasureObject(m.dict.Get(), Handle<ObjectImpl>(m.page));
        return m;
    }();
    return s_Message;
}

// Moves the window's empty ring so that the next write wraps halfway.
void PlaceForWrap(WindowTarg& w, uint32_t& uPos, uint32_t uBytes)
{
    const uint32_t uSize = w.GetSize();
    // Half of the message fits before the end of the ring and the rest goes to its start. With a
    // size of 1024 and 200 bytes, the write starts at 924, puts 100 bytes there and 100 at the
    // front.
    const uint32_t uWant = uSize - uBytes / 2;
    // Adding uSize first keeps the unsigned difference from going below zero. After the 200 bytes
    // above, uPos is 100 and the step is (924 + 1024 - 100) % 1024 = 824.
    const uint32_t uStep = (uWant + uSize - uPos) % uSize;
    // The tail goes first, so the head never passes it; equal steps leave the ring empty again.
    // This only works on an empty ring.
    w.AdvanceTail(uStep);
    w.AdvanceHead(uStep);
    uPos = uWant;
}

void BM_PageThroughWrappedWindow(benchmark::State& state)
{
    const Message& m = Build();
    // The window has to be larger than the encoded message, as the page is written in one piece.
    Handle<WindowTarg> window(new WindowTarg(1024));
    Handle<DataBuffImpl> buff(new DataBuffImpl(m.dict.Get()));
    const Handle<ObjectImpl> object(m.page);
    // Follows the window's position from outside, starting at 0 with the new window.
    uint32_t uPos = 0;
    for (auto _ : state)
    {
        PlaceForWrap(*window, uPos, m.uBytes);
        uint8_t *h1, *s1, *h2, *s2;
        // Free space that runs over the ring's end comes as two parts, which the buffer then
        // treats as one run of bytes.
        window->GetFreeParts(&h1, &s1, &h2, &s2);
        buff->SetParts(h1, s1, h2, s2);
        if (!buff->WriteObject(object))
            std::abort();
        // Makes the written bytes count as used; before this, GetUsedParts would have nothing to
        // hand to the reader.
        window->AdvanceTail(buff->GetTotal());
        window->GetUsedParts(&h1, &s1, &h2, &s2);
        buff->SetParts(h1, s1, h2, s2);
        Handle<ObjectImpl> back;
        if (!buff->ReadObject(&back))
            std::abort();
        // Frees what was read, leaving the ring empty as PlaceForWrap needs it on the next pass.
        window->AdvanceHead(buff->GetTotal());
        // Relies on the write and the read both taking exactly the measured size; otherwise uPos
        // would drift away from the window's true position.
        uPos = (uPos + m.uBytes) % window->GetSize();
        benchmark::DoNotOptimize(back.Get());
    }
    // One round in and out counts the bytes once, and the memcpy reference counts the same way, so
    // the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * m.uBytes);
    state.counters["bytes"] = m.uBytes;
}
BENCHMARK(BM_PageThroughWrappedWindow);

// The reference: the same byte count copied in and out with memcpy.
void BM_MemcpyInAndOut(benchmark::State& state)
{
    const uint32_t uBytes = Build().uBytes;
    // The ring is as large as the window above, and the message must fit in it, because these
    // copies do not wrap.
    std::vector<uint8_t> source(uBytes, 7), ring(1024), dest(uBytes);
    for (auto _ : state)
    {
        std::memcpy(ring.data(), source.data(), uBytes);
        benchmark::ClobberMemory();
        std::memcpy(dest.data(), ring.data(), uBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * uBytes);
}
BENCHMARK(BM_MemcpyInAndOut);

void BM_FieldReadsByName(benchmark::State& state)
{
    const Message& m = Build();
    for (auto _ : state)
    {
        uint32_t uSum = 0, u = 0;
        // Only Turn, Round, Flags and Hash are Uint32, so a pass makes four reads. The class check
        // on all 22 entries is inside the timed loop.
        for (const FieldDef& f : c_aFields)
            if (f.uClass == kClassId_Uint32 && m.page->GetUint32(f.pszName, u) == kResult_Success)
                uSum += u;
        benchmark::DoNotOptimize(uSum);
    }
}
BENCHMARK(BM_FieldReadsByName);

void BM_FieldReadsByHash(benchmark::State& state)
{
    const Message& m = Build();
    std::vector<uint32_t> hashes;
    // Names are hashed before the loop, so the timing holds the lookups by hash alone, for the
    // same four fields as the reads by name.
    for (const FieldDef& f : c_aFields)
        if (f.uClass == kClassId_Uint32)
            hashes.push_back(HashName(f.pszName));
    for (auto _ : state)
    {
        uint32_t uSum = 0, u = 0;
        for (uint32_t uHash : hashes)
            if (m.page->GetUint32ByHash(uHash, u) == kResult_Success)
                uSum += u;
        benchmark::DoNotOptimize(uSum);
    }
}
BENCHMARK(BM_FieldReadsByHash);
} // namespace
