// Chat topics: items subscribe to named topics and receive every broadcast
// on them as a chat event (buttons keep their groups in step this way).
// The maps hold no references: every base item leaves its topics when it
// is destroyed.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiHash.h"

namespace Gui
{
class BaseItemImpl;

// Nothing for the empty topic; a second subscription to one topic is
// reported and listed twice.
void ChatSubscribe(Hash topic, BaseItemImpl* pItem);
// Reported during a broadcast (the item still leaves).
void ChatUnsubscribeAll(BaseItemImpl* pItem);
// To the topic's subscribers at the start, in subscription order.
void ChatBroadcast(Hash topic, uint32_t uData);
uint32_t ChatSubscriberCount(Hash topic);
void ChatReset();
} // namespace Gui
