// A route planner of the computer player: started with two points, stepped
// until it reports the search over, then asked to build its route. The A*
// planner over the landscape's chunk grid and the rope planner answer it,
// so that the shot search drives either the same way. The base plans
// nothing: it is over at once and has no route.
#pragma once

class AIPathPlanner
{
public:
    virtual ~AIPathPlanner() = default;

    // Prepares a search from one world point to another.
    virtual bool Start(float fFromX, float fFromY, float fToX, float fToY)
    {
        (void)fFromX;
        (void)fFromY;
        (void)fToX;
        (void)fToY;
        return true;
    }
    // One piece of work; true when the search is over, with *pbFound
    // telling whether it reached the goal.
    virtual bool Step(bool* pbFound)
    {
        if (pbFound)
            *pbFound = false;
        return true;
    }
    // Makes the route of the last successful search available.
    virtual bool BuildPath() { return false; }
};
