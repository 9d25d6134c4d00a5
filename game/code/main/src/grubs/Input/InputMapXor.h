// A mapper that merges two alternatives: A's value when B is 0, B's when A
// is 0, and 0 when both are set, so two devices pressing the same channel
// at once cancel. Both are always evaluated. A missing child reads 0.0.
#pragma once

#include "grubs/Input/InputMapper.h"

class InputMapXor final : public InputMapper
{
public:
    InputMapXor(InputMapper* pA, InputMapper* pB) : m_pA(pA), m_pB(pB) {}

    float GetValue() const override
    {
        const float a = m_pA ? m_pA->GetValue() : 0.0f;
        const float b = m_pB ? m_pB->GetValue() : 0.0f;
        if (a == 0.0f)
            return b;
        return b != 0.0f ? 0.0f : a;
    }
    void CollectSources(InputSourceList& rList) const override;
    void CollectValues(std::vector<const float*>& rValues) const override;
    Script::Datum* Save(const char* pszName) const override;
    void ReplaceSource(InputSource* pSource) override;
    bool GetEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument) override;

    InputMapper* GetA() const { return m_pA.Get(); }
    InputMapper* GetB() const { return m_pB.Get(); }

private:
    QorPtr<InputMapper> m_pA;
    QorPtr<InputMapper> m_pB;
};
