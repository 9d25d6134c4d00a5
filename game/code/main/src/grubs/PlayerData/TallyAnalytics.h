// The analytics events of the tallies and achievements, through the
// application's analytics manager: an event with a category, one with a key
// (a level counter) and one with a key and a value (a level average). Tests
// install a recording sink in place of the application's.
#pragma once

#include <cstdint>

class TallyAnalytics
{
public:
    virtual ~TallyAnalytics() = default;
    virtual void Event(const char* pszName, const char* pszCategory);
    virtual void Counter(const char* pszName, const char* pszKey);
    virtual void Average(const char* pszName, const char* pszKey, int32_t nValue, bool bFlag);

    // Null restores the application's; returns the one in use before.
    static TallyAnalytics* Set(TallyAnalytics* pSink);
    static TallyAnalytics& Get();
};
