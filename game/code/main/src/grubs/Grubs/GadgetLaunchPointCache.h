// Where a shot leaves a grub's weapon and in which direction, for every grub
// class and equipment item, sampled offline at 91 evenly spaced aim angles
// so that play never poses meshes to find it. The table lives in
// "common:/WeaponCache.aim": raw little-endian, no header; max equips, class
// count, then per class row its name hash and entry count, and per entry its
// sample count and samples (direction x, y, offset x, y as floats).
//
// A plain class owned by the grub statistics; not a task, not in snapshots.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

class IXStorage;

class GadgetLaunchPointCache
{
public:
    // One sample of an entry.
    struct Sample
    {
        float m_DirX;
        float m_DirY;
        float m_OffsetX;
        float m_OffsetY;
    };
    struct Row
    {
        uint32_t m_uClassHash = 0;
        std::vector<std::vector<Sample>> m_Equips;
    };

    // Every aim clip lasts this long (seconds); it is sampled in 90 steps.
    static constexpr float kAimAngleLength = 2.0f;
    static constexpr uint32_t kAimSteps = 90;
    static constexpr uint32_t kAimSamples = kAimSteps + 1;
    // What a file may say: the equipment items per row, and the largest file
    // read (far above four classes' worth).
    static constexpr uint32_t kFileMaxEquips = 61;
    static constexpr uint32_t kMaxFileSize = 16u << 20;
    static constexpr const char* kFileName = "common:/WeaponCache.aim";

    GadgetLaunchPointCache() { Init(); }

    void Init();
    void Clear();

    void SetMaxEquips(uint32_t uMaxEquips) { m_uMaxEquips = uMaxEquips; }
    uint32_t GetMaxEquips() const { return m_uMaxEquips; }
    uint32_t GetRowCount() const { return static_cast<uint32_t>(m_Classes.size()); }
    const Row& GetRow(uint32_t uRow) const { return m_Classes[uRow]; }

    // The first row with the hash, or a new row of m_uMaxEquips empty entries
    // appended for it (*pbAdded tells which, when asked).
    uint32_t FindOrAddClass(uint32_t uClassHash, bool* pbAdded = nullptr);

    // Builds the entry of one item by posing the meshes (data-compiling mode):
    // an empty weapon mesh name means the grub mesh alone.
    void AddEquip(uint32_t uRow, uint32_t uEquipIndex, const char* pszGrubMesh, const char* pszWeaponMesh,
                  const char* pszAttachPoint, const char* pszAimAnim, const char* pszHoldAnim, const char* pszFireAnim,
                  float fDeploymentTime);
    // Stores an entry's samples as they are (the build's last step; tests).
    void SetEquip(uint32_t uRow, uint32_t uEquipIndex, const std::vector<Sample>& rSamples);

    // The file through the storage (the default storage when none is given).
    // Save goes through the save helper, so a failed save leaves the old file
    // whole. Load checks the whole file before it replaces anything: a file
    // that does not read is refused (reported, E_FAIL) and the cache keeps its
    // rows; a file that cannot be opened gives the storage's error.
    HRESULT Save(const char* pszPath = kFileName, IXStorage* pStorage = nullptr) const;
    HRESULT Load(const char* pszPath = kFileName, IXStorage* pStorage = nullptr);
    // The file's bytes, written and read in memory.
    std::vector<uint8_t> Serialise() const;
    HRESULT LoadFromBytes(const void* pData, uint32_t nSize);

    // The launch offset (required) and direction (optional) of an item at the
    // aim fraction f: |f| is clamped to 1 and picks a point along the 91
    // samples, linearly between neighbours. An item of one sample answers it
    // and a zero direction; an entry of none answers zeros.
    // Inline: a look-up and one interpolation is all it costs in play.
    void GetLaunchPoint(uint32_t uRow, uint32_t uEquipIndex, float fAim, float* pLaunchOffset,
                        float* pDirection) const
    {
        // The checks fail only on a caller's fault: tested once, up front.
        if (__builtin_expect(uEquipIndex >= m_uMaxEquips || !pLaunchOffset || uRow >= m_Classes.size(), 0))
            return GetLaunchPointFault(uRow, uEquipIndex, pLaunchOffset, pDirection);
        const std::vector<std::vector<Sample>>& rEquips = m_Classes[uRow].m_Equips;
        const size_t n = uEquipIndex < rEquips.size() ? rEquips[uEquipIndex].size() : 0;
        pLaunchOffset[2] = 0.0f;
        if (pDirection)
            pDirection[2] = 0.0f;
        if (n <= 1)
        {
            // One sample: its offset and no direction; none: the origin.
            pLaunchOffset[0] = n ? rEquips[uEquipIndex][0].m_OffsetX : 0.0f;
            pLaunchOffset[1] = n ? rEquips[uEquipIndex][0].m_OffsetY : 0.0f;
            if (pDirection)
                pDirection[0] = pDirection[1] = 0.0f;
            return;
        }
        const Sample* pSamples = rEquips[uEquipIndex].data();
        float t = __builtin_fabsf(fAim);
        // Beyond the table's end (and NaN) answers its last sample.
        if (!(t <= 1.0f))
            t = 1.0f;
        t *= static_cast<float>(kAimSteps);
        size_t i = static_cast<size_t>(t);
        if (i + 1 < n && i < kAimSteps)
        {
            const float w = t - static_cast<float>(i);
            const Sample& a = pSamples[i];
            const Sample& b = pSamples[i + 1];
            pLaunchOffset[0] = a.m_OffsetX + (b.m_OffsetX - a.m_OffsetX) * w;
            pLaunchOffset[1] = a.m_OffsetY + (b.m_OffsetY - a.m_OffsetY) * w;
            if (pDirection)
            {
                pDirection[0] = a.m_DirX + (b.m_DirX - a.m_DirX) * w;
                pDirection[1] = a.m_DirY + (b.m_DirY - a.m_DirY) * w;
            }
            return;
        }
        if (i >= n)
            i = n - 1;
        pLaunchOffset[0] = pSamples[i].m_OffsetX;
        pLaunchOffset[1] = pSamples[i].m_OffsetY;
        if (pDirection)
        {
            pDirection[0] = pSamples[i].m_DirX;
            pDirection[1] = pSamples[i].m_DirY;
        }
    }

private:
    // The reports of a faulty call; zeros where there is somewhere to put them.
    void GetLaunchPointFault(uint32_t uRow, uint32_t uEquipIndex, float* pLaunchOffset, float* pDirection) const;

    uint32_t m_uMaxEquips = 0;
    std::vector<Row> m_Classes;
};
