// The cameras' benchmark world: a landscape 768 by 600 with water at 20, a
// 1280 by 720 screen, no application camera, a clock and activities of the
// benchmark's choosing; and a trackable spot that answers its position.
#pragma once

#include <utility>
#include <vector>

#include "grubs/Camera/CameraWorld.h"
#include "grubs/framework/Trackable.h"

class BenchWorld : public CameraWorldHooks
{
public:
    float GetLandscapeWidth() override { return 768.0f; }
    float GetLandscapeHeight() override { return 600.0f; }
    float GetWaterLevel() override { return 20.0f; }
    bool GetActivitiesAtLevel(int32_t nLevel, const TrackableHandle** ppOwners, uint32_t* puCount) override
    {
        m_Answer.clear();
        for (const auto& a : m_Activities)
            if (a.second >= nLevel)
                m_Answer.push_back(a.first);
        *ppOwners = m_Answer.data();
        *puCount = uint32_t(m_Answer.size());
        return true;
    }
    uint32_t GetTime() override { return m_uTime; }
    bool GetScreenSize(float* pfWidth, float* pfHeight) override
    {
        *pfWidth = 1280.0f;
        *pfHeight = 720.0f;
        return true;
    }
    IXCamera* GetAppCamera() override { return nullptr; }

    uint32_t m_uTime = 0;
    std::vector<std::pair<TrackableHandle, int32_t>> m_Activities;
    std::vector<TrackableHandle> m_Answer;
};

class Spot : public Trackable
{
public:
    Spot(float x, float y) : m_fX(x), m_fY(y) {}
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t) override { rValue.SetVector2(m_fX, m_fY); }
    void Poke(const uint32_t&, TrackableValue&, uint8_t) override {}
    float m_fX, m_fY;
};
