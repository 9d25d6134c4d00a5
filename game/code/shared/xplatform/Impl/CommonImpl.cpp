#include "xplatform/Impl/CommonImpl.h"

#include "xplatform/Impl/DataPageImpl.h"

namespace XPlatform
{
bool CommonImpl::Despatch(const Handle<DataPageImpl>&)
{
    return false;
}
} // namespace XPlatform
