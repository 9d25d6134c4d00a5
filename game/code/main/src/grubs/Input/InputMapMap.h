// A mapper that rescales its child's value from an input range onto an
// output range, clamping outside it. The output range may be reversed, which
// inverts an axis.
#pragma once

#include "grubs/Input/InputMapper.h"

class InputMapMap final : public InputMapper
{
public:
    // The input minimum must lie below the input maximum (reported
    // otherwise; such a node then gives the output minimum up to the input
    // maximum and the output maximum above it).
    InputMapMap(InputMapper* pChild, float fInputMin, float fInputMax, float fOutputMin, float fOutputMax);

    float GetValue() const override
    {
        const float x = m_pChild ? m_pChild->GetValue() : 0.0f;
        // Written so that a value that is not a number gives the minimum.
        if (!(x >= m_fInputMin))
            return m_fOutputMin;
        if (x > m_fInputMax)
            return m_fOutputMax;
        // In double: the differences of two finite floats stay finite, and
        // the result lies within the output range. The slope is the output
        // range over the input range, divided once at construction (0 for
        // an empty input range).
        return static_cast<float>(m_fOutputMin + (static_cast<double>(x) - m_fInputMin) * m_dSlope);
    }
    void CollectSources(InputSourceList& rList) const override;
    void CollectValues(std::vector<const float*>& rValues) const override;
    Script::Datum* Save(const char* pszName) const override;
    void ReplaceSource(InputSource* pSource) override;
    bool GetEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument) override;

    InputMapper* GetChild() const { return m_pChild.Get(); }
    float GetInputMin() const { return m_fInputMin; }
    float GetInputMax() const { return m_fInputMax; }
    float GetOutputMin() const { return m_fOutputMin; }
    float GetOutputMax() const { return m_fOutputMax; }

private:
    QorPtr<InputMapper> m_pChild;
    float m_fInputMin;
    float m_fInputMax;
    float m_fOutputMin;
    float m_fOutputMax;
    double m_dSlope;
};
