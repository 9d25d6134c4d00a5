// The engine's deterministic pseudo-random generator.
//
// The sequence depends only on the seed and the number of draws, so machines
// that seed and draw alike get the same numbers (game logic relies on this).
// It is not fit for key material: the cipher toolkit has its own source.
#pragma once

#include <cstdint>

class XRandom
{
public:
    // Seeds from the engine clock (milliseconds since the timer started).
    XRandom();
    explicit XRandom(uint32_t uSeed) { Seed(uSeed); }

    // Restarts the sequence for the seed.
    void Seed(uint32_t uSeed);

    // The next raw 32-bit value.
    uint32_t GetUInt() { return Draw(); }

    // The next value in [0, 1): 23 random bits (the even numbers 0 to
    // 16777214) over 16777215, so 1.0 is never returned.
    float GetFloat()
    {
        return static_cast<float>(static_cast<double>(Draw() & 0x00FFFFFEu) / 16777215.0);
    }

    // The two refresh steps; public so tests can pin them down, otherwise
    // only the generator calls them.
    void Rehash();
    void Stir();

    // Saved form: five 32-bit words, the first holding the index in its low
    // half and the count in its high half.
    void SaveState(uint32_t auWords[5]) const;
    void RestoreState(const uint32_t auWords[5]);

    int16_t m_nIndex; // state word returned by the last draw (0 to 3)
    int16_t m_nCount; // draws left before the next MD5 refresh
    uint32_t m_uState[4];

private:
    uint32_t Draw()
    {
        if (--m_nCount < 0)
            Rehash();
        if (--m_nIndex < 0)
            Stir();
        return m_uState[m_nIndex];
    }
};

static_assert(sizeof(XRandom) == 20, "the generator state is saved as five 32-bit words");
