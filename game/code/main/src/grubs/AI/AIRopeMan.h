// The route planner for the climbing rope. It plans nothing: a start is
// over at once, so a rope test of the shot search ends without a candidate
// shot. It keeps the rope's state so that building a route saves it and a
// restart of the rope move brings it back.
#pragma once

#include "grubs/AI/AIPathPlanner.h"

class AIRopeMan : public AIPathPlanner
{
public:
    static constexpr int kStateWords = 6;

    AIRopeMan();
    ~AIRopeMan() override;
    AIRopeMan(const AIRopeMan&) = delete;
    AIRopeMan& operator=(const AIRopeMan&) = delete;
    static AIRopeMan* GetInstance() { return c_pTheInstance; }

    bool Start(float fFromX, float fFromY, float fToX, float fToY) override;
    bool Step(bool* pbFound) override;
    // Saves the rope state; true.
    bool BuildPath() override;
    // The rope state of the last BuildPath back.
    void Restart();

    float* GetState() { return m_afState; }
    const float* GetSavedState() const { return m_afSaved; }

private:
    static AIRopeMan* c_pTheInstance;
    float m_afState[kStateWords] = {};
    float m_afSaved[kStateWords] = {};
};
