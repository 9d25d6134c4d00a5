// Sets the processor fast paths on or off for the life of a scope, so a test
// can compute the portable result and compare the fast one with it.
#pragma once

#include "xbase/QorProcessor.h"

class FastPathsAs
{
public:
    explicit FastPathsAs(bool bOn) : m_bWas(QorGetFastPathsEnabled()) { QorSetFastPathsEnabled(bOn); }
    ~FastPathsAs() { QorSetFastPathsEnabled(m_bWas); }
    FastPathsAs(const FastPathsAs&) = delete;
    FastPathsAs& operator=(const FastPathsAs&) = delete;

private:
    bool m_bWas;
};
