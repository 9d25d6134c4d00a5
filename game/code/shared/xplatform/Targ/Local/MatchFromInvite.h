// The match an accepted invite names: built from the invite check's answer
// page, whose "ConfabCode", "TargetMatchData", "AppletMatchData" and
// "InvitedGamerCode" it keeps.
#pragma once

#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/MatchImpl.h"

namespace XPlatform
{
// An empty handle for an empty page or one without a "ConfabCode".
Handle<MatchImpl> MatchFromInvite(const Handle<DataPageImpl>& page);
} // namespace XPlatform
