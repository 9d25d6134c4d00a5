/*
 * Counts live GUI objects through the root's constructor and destructor, and gives the checked
 * cast its report for a wrong kind.
 */
#include "grubs/Gui/GuiObjectImpl.h"

#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
int32_t s_nLive = 0;
} // namespace

ObjectImpl::ObjectImpl()
{
    ++s_nLive;
}

ObjectImpl::~ObjectImpl()
{
    QOR_CHECK(m_Refs == 0, "m_Refs == 0");
    --s_nLive;
}

int32_t ObjectImpl::GetLiveCount()
{
    return s_nLive;
}

void ReportBadCast()
{
    QOR_CHECK(false, "(Item == 0) || Item->IsKindOf(type::g_TypeId)");
}
} // namespace Gui
