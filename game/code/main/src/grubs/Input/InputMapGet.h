// The leaf of a mapper tree: one action value of a source.
#pragma once

#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSource.h"

class InputMapGet final : public InputMapper
{
public:
    static constexpr uint32_t kInvalidIndex = ~0u;

    // The action is found by name (reported when the source's device lacks
    // it); an unknown action leaves an invalid index, which reads 0.0.
    InputMapGet(InputSource* pSource, const char* pszAction);
    InputMapGet(InputSource* pSource, uint32_t uIndex);

    float GetValue() const override
    {
        // The value is read in place: a valid index is below the action
        // count of the device, which every source the leaf may read shares.
        return m_pValue ? *m_pValue : 0.0f;
    }
    void CollectSources(InputSourceList& rList) const override;
    void CollectValues(std::vector<const float*>& rValues) const override;
    Script::Datum* Save(const char* pszName) const override;
    void ReplaceSource(InputSource* pSource) override;
    bool GetEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument) override;

    InputSource* GetSource() const { return m_pSource.Get(); }
    uint32_t GetIndex() const { return m_uIndex; }

private:
    QorPtr<InputSource> m_pSource;
    uint32_t m_uIndex = kInvalidIndex;
    // The source's value of the action; null for an invalid index.
    const float* m_pValue = nullptr;
};
