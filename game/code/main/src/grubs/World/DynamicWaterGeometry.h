// The drops as the water layer draws them: one screen-facing quad per drop
// in the droplet streams (round, or stretched across the drop's push), and a
// front quad reaching from each white drop down below the map. The streams
// hold 3000 quads of four vertices of four floats each, allocated once; a
// rebuild writes the quads of the live drops and counts them, so the
// meshes draw as many elements as were written. Presentation only: nothing
// here feeds the simulation.
#pragma once

#include <cstdint>
#include <memory>

struct WaterDrop;

class DynamicWaterGeometry
{
public:
    static constexpr uint32_t kMaxQuads = 3000;
    static constexpr uint32_t kFloatsPerStream = kMaxQuads * 4 * 4;
    // What round sprites carry in the second and third drop-data values.
    static constexpr float kRoundMarker = 0.0f;

    enum Stream
    {
        kDropletPosition, // "INvert.Position" of "WaterDroplets"
        kDropletData,     // "INvert.DropDat"
        kFrontPosition,   // "INvert.Position" of "WaterFront"
        kFrontData,       // "INvert.ldat"
        kStreamCount
    };

    DynamicWaterGeometry();

    // The 16 wobble offsets and 256 wave values, made on first use.
    void BuildTables();
    bool HasTables() const { return m_bTables; }
    // Rebuilds the quads of the drops (buffer order) with their neighbour
    // masks; the wave counter moves by -5 per rebuild.
    void Rebuild(const WaterDrop* pDrops, const uint8_t* pMasks, uint32_t uCount);
    // No quads (the water reset).
    void Clear();

    uint32_t GetDropletQuads() const { return m_uDroplets; }
    uint32_t GetFrontQuads() const { return m_uFronts; }
    // Element counts of the two meshes: one per quad written.
    uint32_t GetDropletElements() const { return m_uDroplets; }
    uint32_t GetFrontElements() const { return m_uFronts; }
    const float* GetStream(Stream e) const { return m_apActive[e]; }
    // Writes the quads into the given streams (kFloatsPerStream floats each,
    // owned by the caller, e.g. the meshes' vertex data) instead of its own,
    // which it lets go; null puts its own back.
    void UseStreams(float* const* ppStreams);
    int32_t GetWaveCounter() const { return m_nWave; }
    void SetWaveCounter(int32_t n) { m_nWave = n; }
    float GetWobble(uint32_t i) const { return m_afWobble[i & 15]; }
    float GetWave(uint32_t i) const { return m_afWave[i & 255]; }

    // The drop size for a camera at that z (after the water's transform):
    // 5 close up, 1 far away.
    static float DropSizeForCameraZ(float z);

private:
    std::unique_ptr<float[]> m_apStreams[kStreamCount];
    float* m_apActive[kStreamCount] = {};
    uint32_t m_uDroplets = 0;
    uint32_t m_uFronts = 0;
    int32_t m_nWave = 0;
    bool m_bTables = false;
    float m_afWobble[16] = {};
    float m_afWave[256] = {};
};
