#include "xbase/XReferenceBreaker.h"

namespace
{
QorReferenceBreaker s_pfnBreaker = nullptr;
} // namespace

void QorSetReferenceBreaker(QorReferenceBreaker pfnBreaker)
{
    s_pfnBreaker = pfnBreaker;
}

QorReferenceBreaker QorGetReferenceBreaker()
{
    return s_pfnBreaker;
}
