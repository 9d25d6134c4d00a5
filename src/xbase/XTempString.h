// A fixed-size text of N bytes formatted printf-style in place.
//
// It owns no heap memory and is copied as plain bytes. A text that does not
// fit is cut at N - 1 characters and reported ("n != -1"); the object stays
// usable.
#pragma once

#include <cstdarg>

#include "xbase/StandardWrappers.h"

template <unsigned N> class XTempString
{
    static_assert(N > 0, "a temporary text needs room for its terminator");

public:
    XTempString() { m_szText[0] = 0; }

    explicit XTempString(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, pszFormat);
        FormatV(pszFormat, args);
        va_end(args);
    }

    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, pszFormat);
        FormatV(pszFormat, args);
        va_end(args);
    }

    void FormatV(const char* pszFormat, va_list args)
    {
        m_szText[0] = 0;
        int n = QorVsnprintf(m_szText, N, pszFormat, args);
        QOR_ASSERT(n != -1);
    }

    operator const char*() const { return m_szText; }

private:
    char m_szText[N];
};
