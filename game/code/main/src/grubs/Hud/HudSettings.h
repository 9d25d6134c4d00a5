// Reading an element's keys from the HUD data file: each key through the
// script system's typed reader; a key that is missing or malformed is
// reported by the reader and by an assertion, and the field keeps the value
// it had (callers set their defaults first).
#pragma once

#include <cstdint>
#include <type_traits>

#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xmath/XVector2.h"

namespace HudSettings
{
template <class T>
bool Read(const Script::Datum* pRoot, const char* pszKey, T* pValue)
{
    T Value = *pValue;
    HRESULT Result;
    if constexpr (std::is_same_v<T, XVector2f>)
        Result = Script::ToVector(pRoot, pszKey, &Value);
    else
        Result = Script::ToNumber(pRoot, pszKey, &Value);
    if (!QOR_CHECK(XSUCCEEDED(Result), "XSUCCEEDED(Result)"))
        return false;
    *pValue = Value;
    return true;
}
} // namespace HudSettings
