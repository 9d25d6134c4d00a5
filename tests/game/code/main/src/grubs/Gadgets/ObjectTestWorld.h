// A physics world with scenery objects for the object movers' tests: the
// physics stepper's world over an open landscape (descriptor shapes meet
// other shapes on its pixel grid), one octagonal crate descriptor whose mesh is
// "CrateMesh", physics objects spawned from it, grub-like circles and
// landscape-like obstacles. Kept behind its own header so the test files
// only see plain numbers.
#pragma once

#include <cstdint>
#include <memory>

class ObjectTestWorld
{
public:
    ObjectTestWorld();
    ~ObjectTestWorld();

    // A physics object of the crate descriptor at the point, free (not
    // pinned), with the mass given.
    uint16_t Object(float x, float y, float fMass = 1.0f);
    uint16_t Grub(float x, float y, float r);
    uint16_t Obstacle(float x, float y, float r);
    uint32_t Key(uint16_t Ident) const;
    void Step();
    // The physics manager's state hash.
    uint64_t Hash() const;

    void Position(uint16_t Ident, float* pX, float* pY) const;
    void Probe(uint16_t Ident, float* pX, float* pY) const;
    float Angle(uint16_t Ident) const;
    float ProbeAngle(uint16_t Ident) const;
    float Mass(uint16_t Ident) const;
    bool IsObjectShown(uint16_t Ident) const;
    bool IsObjectEnabled(uint16_t Ident) const;
    bool IsAvatarEnabled(uint16_t Ident) const;
    // The avatar's broadphase box; false when it has none.
    bool Span(uint16_t Ident, int32_t* pBox) const;
    // Moves the avatar's probe position and angle (as a trial would).
    void SetProbe(uint16_t Ident, float x, float y, float fAngle);
    // The explorer alone, at the probe position, against the mask.
    bool Explore(uint16_t Ident, uint32_t Mask);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
