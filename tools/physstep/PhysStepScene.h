// A world of circles, boxes and links described in text, built into a
// physics manager and stepped with the same inputs every run. The stepper
// tool and the determinism tests share it, so a second process (or a
// second build) steps exactly what the test steps.
//
// One command a line, numbers in the C locale; '#' starts a comment:
//     circle x y radius mass elasticity friction vx vy
//     box x y halfwidth halfheight mass elasticity friction vx vy
//     link first second length stiffness-apart stiffness-together
//     gravity g          (an impulse of -mass * g on every body, each step)
//     steps n
// Bodies are numbered from 0 in the order given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Postmaster;
class PhysicsMan;

class PhysStepScene
{
public:
    struct Body
    {
        bool bBox;
        float x, y, w, h, fMass, fElasticity, fFriction, vx, vy;
    };
    struct Link
    {
        uint32_t a, b;
        float fLength, fApart, fTogether;
    };

    // False with a message for a bad line, a bad number, too many bodies or
    // links, or a link naming a body not given.
    bool Parse(const std::string& text, std::string& rError);
    std::string Format() const;

    std::vector<Body> m_Bodies;
    std::vector<Link> m_Links;
    float m_fGravity = 0.0f;
    uint32_t m_uSteps = 0;
};

// Steps a scene in its own postmaster and physics manager (none may exist
// yet) and returns the state hash after every step.
std::vector<uint64_t> RunPhysStepScene(const PhysStepScene& scene);
