// Moves a value part of the way toward a target: the target's share grows
// with the step weight d against the current weight b, and one call moves
// the value by at most the rate c times d. The grubs' posing drives its clip
// times and blend weights with it.
#pragma once

// Inline: posers call it several times per grub per step.
inline void SmoothTowardsWeighted(float& rValue, float fTarget, float fCurrentWeight, float fRate, float fStepWeight)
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

// The same with a step weight of 1: new = (old x b + a) / (b + 1), moving by
// at most c.
inline void SmoothTowards(float& rValue, float a, float b, float c)
{
    SmoothTowardsWeighted(rValue, a, b, c, 1.0f);
}
