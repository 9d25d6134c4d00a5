/*
 * Answers the planner calls at once with no route found; the real work is copying the rope state
 * between the live and the saved array.
 */
#include "grubs/AI/AIRopeMan.h"

#include <cstring>

#include "xbase/XDebug.h"

AIRopeMan* AIRopeMan::c_pTheInstance = nullptr;

AIRopeMan::AIRopeMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0 && \"AIRopeMan already instanced!\""))
        c_pTheInstance = this;
}

AIRopeMan::~AIRopeMan()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    // A refused second instance leaves the registered one in place.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

bool AIRopeMan::Start(float fFromX, float fFromY, float fToX, float fToY)
{
    (void)fFromX;
    (void)fFromY;
    (void)fToX;
    (void)fToY;
    return true;
}

bool AIRopeMan::Step(bool* pbFound)
{
    if (pbFound)
        *pbFound = false;
    return true;
}

bool AIRopeMan::BuildPath()
{
    std::memcpy(m_afSaved, m_afState, sizeof(m_afSaved));
    return true;
}

void AIRopeMan::Restart()
{
    // Before a first BuildPath this restores zeros.
    std::memcpy(m_afState, m_afSaved, sizeof(m_afState));
}
