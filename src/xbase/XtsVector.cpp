/*
 * Formats into scratch memory first, the stack and then a growing heap buffer, and touches the
 * vector only once the text is complete, so arguments may point into the vector's own text.
 */
#include "xbase/XtsVector.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
bool StoreText(XtsVector<char>& vector, const char* pszText, uint32_t nLength)
{
    char* p = vector.SetSize(nLength + 1);
    if (!p)
        return false;
    QorMemcpy(p, pszText, nLength + 1);
    return true;
}
} // namespace

bool QorFormatToVector(XtsVector<char>& vector, const char* pszFormat, ...)
{
    char szBuffer[4096];
    va_list args;
    va_start(args, pszFormat);
    int n = std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    szBuffer[sizeof(szBuffer) - 1] = 0;
    // A length of 4095 still fits with its terminator; 4096 goes to the heap, where the first try
    // has 8192 bytes.
    if (n >= 0 && n < static_cast<int>(sizeof(szBuffer)))
        return StoreText(vector, szBuffer, static_cast<uint32_t>(n));
    if (n < 0)
    {
        QOR_ASSERT(n >= 0 && "QorFormatToVector: bad format");
        return false;
    }

    // Too long for the stack: double a heap buffer until the text fits.
    uint32_t uSize = sizeof(szBuffer);
    char* pHeap = nullptr;
    bool bStored = false;
    // The bound keeps the doubling from wrapping: the last size tried is 0x80000000.
    while (uSize <= 0x40000000u)
    {
        uSize *= 2;
        // Kept apart from pHeap, since a failed realloc leaves the old block to be freed below.
        char* pGrown = static_cast<char*>(std::realloc(pHeap, uSize));
        QOR_ASSERT(pGrown && "QorFormatToVector: out of memory");
        if (!pGrown)
            break;
        pHeap = pGrown;
        // Each pass restarts the arguments because formatting consumes the list.
        va_start(args, pszFormat);
        int nHeap = QorVsnprintf(pHeap, uSize, pszFormat, args);
        va_end(args);
        if (nHeap >= 0)
        {
            bStored = StoreText(vector, pHeap, static_cast<uint32_t>(nHeap));
            break;
        }
    }
    std::free(pHeap);
    return bStored;
}
