// A small physics world for the gadget tests, kept behind its own header:
// the gadgets' avatar handle and the physics one share a name, so a gadget
// test cannot include the physics manager. Bodies are circles; an obstacle
// is landscape to the location explorer.
#pragma once

#include <cstdint>
#include <memory>

class GadgetPhysicsWorld
{
public:
    GadgetPhysicsWorld();
    ~GadgetPhysicsWorld();

    uint16_t Circle(float x, float y, float r);
    uint16_t Obstacle(float x, float y, float r);
    uint32_t Key(uint16_t Ident) const;
    // Current and probe (predicted) positions.
    void Position(uint16_t Ident, float* pX, float* pY) const;
    void Probe(uint16_t Ident, float* pX, float* pY) const;
    // The probe's angle; the probe put somewhere with an angle; the
    // broadphase box (false when the body is not in the broadphase).
    float ProbeAngle(uint16_t Ident) const;
    void SetProbe(uint16_t Ident, float x, float y, float fAngle);
    bool Span(uint16_t Ident, int32_t* pBox) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
