// The visibility set generator: fills the potentially-visible-set matrix
// of a culling tree made by the tree-cull action.
//
// From random points inside every leaf cell it casts random rays into the
// tree's own shapes and marks, in the leaf's row, the nodes owning the
// shapes hit and their ancestors; an interior node's row is the union of
// its children's. The cells are the split boxes of the tree, not the loose
// node boxes.
//
// The random numbers come from one generator per object, seeded once, and
// every ray is cast in sequence on the calling thread, so a given tree and
// settings give the same matrix on every run and machine.
//
//     IXPVSGenerator* p = nullptr;
//     QorGetRezur()->CreateInstance(CLSID_XPVSGenerator, IID_IXPVSGenerator, (void**)&p);
//     p->SetSampleCounts(0, 5000);
//     p->Generate(pTreeGroup); // the group whose "Core" is the XTreeCullNode
//     p->Release();
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"

class QorClass;
class XGroup;

inline constexpr GUID CLSID_XPVSGenerator = {0x2E7C5A19, 0x8D34, 0x4F61, {0xB2, 0x0E, 0x53, 0x9A, 0xC7, 0x14, 0x6D, 0x88}};
inline constexpr GUID IID_IXPVSGenerator = {0xC41F0B6E, 0x72A9, 0x4D05, {0x86, 0x3B, 0x0F, 0xE2, 0x91, 0x5D, 0xA4, 0x37}};

// Told how far a generation has come; not counted, not owned.
class IXPVSProgress
{
public:
    virtual ~IXPVSProgress() = default;
    virtual void Progress(float fPercentDone) = 0;
};

class IXPVSGenerator : public IXUnknown
{
public:
    // 0, or 1 when the group's core is not a culling tree (or the tree's
    // arrays disagree with each other or with the group's children).
    virtual int32_t Generate(XGroup* pGroup) = 0;
    // Only the rays per cell take part in a generation; the first sample
    // count, grid spacing, direction count and jitter are kept for callers
    // that read them back.
    virtual HRESULT SetSampleCounts(uint32_t nFirstSamples, uint32_t nRaysPerCell) = 0;
    virtual HRESULT SetGridSpacing(float fSpacing) = 0;
    virtual HRESULT SetDirectionCount(uint32_t nCount) = 0;
    virtual HRESULT SetDirectionJitter(float fJitter) = 0;
    // Non-zero: a leaf's row is cleared before its bits are written.
    virtual HRESULT SetClearRows(uint32_t bClear) = 0;
    virtual HRESULT SetProgressCallback(IXPVSProgress* pCallback) = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXPVSGenerator, IID_IXPVSGenerator);

// The minimal-standard multiplicative congruential generator (multiplier
// 16807, modulus 2^31 - 1, by Schrage's method so that nothing overflows
// 32 bits) behind a Bays-Durham shuffle of 32 entries.
class XPVSRandom
{
public:
    explicit XPVSRandom(int32_t nSeed = 1);
    // The next shuffled output, 1 .. 2^31 - 2.
    int32_t NextInteger();
    // The next output scaled by 2^-31, at most 0.99999988.
    float Next();
    // The congruential state (the last number it made).
    int32_t GetState() const { return m_nState; }

private:
    int32_t Step();
    int32_t m_nState;
    int32_t m_nOutput;
    int32_t m_aTable[32];
};
