#include "grubs/World/Smoothing.h"

void SmoothTowardsWeighted(float& rValue, float fTarget, float fCurrentWeight, float fRate, float fStepWeight)
{
    const float fWeights = fCurrentWeight + fStepWeight;
    // No weight at all gives no blend: the value stays as it is.
    if (fWeights == 0.0f)
        return;
    const float v = rValue;
    const float h = static_cast<float>((v * fCurrentWeight + fTarget * fStepWeight) / fWeights);
    const float s = static_cast<float>(fStepWeight * fRate);
    if (s < h - v)
        rValue = v + s;
    else if (s < v - h)
        rValue = v - s;
    else
        rValue = h;
}
