/*
 * Keeps two maps in step, topic to items and item to topics, so that a broadcast finds its
 * receivers and a leaving item its topics. Subscribing writes both, unsubscribing clears both, and
 * a broadcast walks a copy of one list while a count marks it as running.
 */
#include "grubs/Gui/GuiChatImpl.h"

#include <algorithm>
#include <map>
#include <vector>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
// Ordered maps: lookups only, never an order that depends on addresses.
std::map<uint32_t, std::vector<BaseItemImpl*>> g_Topics;
std::map<const BaseItemImpl*, std::vector<uint32_t>> g_ItemTopics;
// Broadcasts now running, counted because a receiver may broadcast in turn.
int32_t g_nLocks = 0;
} // namespace

void ChatSubscribe(Hash topic, BaseItemImpl* pItem)
{
    if (topic.IsEmpty() || !pItem)
        return;
    std::vector<uint32_t>& topics = g_ItemTopics[pItem];
    QOR_CHECK(std::find(topics.begin(), topics.end(), topic.Value()) == topics.end(), "!Tlist.IsIn(Topic)");
    topics.push_back(topic.Value());
    g_Topics[topic.Value()].push_back(pItem);
}

void ChatUnsubscribeAll(BaseItemImpl* pItem)
{
    const auto it = g_ItemTopics.find(pItem);
    if (it == g_ItemTopics.end())
        return;
    QOR_CHECK(g_nLocks == 0, "g_Locks == 0");
    for (uint32_t uTopic : it->second)
    {
        const auto topic = g_Topics.find(uTopic);
        // An item listed twice lost both entries on the first round, which may have removed the
        // topic as well.
        if (topic == g_Topics.end())
            continue;
        std::vector<BaseItemImpl*>& items = topic->second;
        items.erase(std::remove(items.begin(), items.end(), pItem), items.end());
        if (items.empty())
            g_Topics.erase(topic);
    }
    g_ItemTopics.erase(it);
}

void ChatBroadcast(Hash topic, uint32_t uData)
{
    if (topic.IsEmpty())
        return;
    const auto it = g_Topics.find(topic.Value());
    if (it == g_Topics.end())
        return;
    // A copy, each receiver held until the broadcast is over: subscriptions
    // made or ended by the receivers do not change this broadcast.
    const std::vector<BaseItem> items(it->second.begin(), it->second.end());
    ++g_nLocks;
    for (const BaseItem& item : items)
    {
        ChatEventImpl event(topic, uData);
        item->HandleEvent(&event);
    }
    // The copy is released after this, so an item whose last reference it held leaves its topics
    // with this broadcast no longer counted.
    --g_nLocks;
}

uint32_t ChatSubscriberCount(Hash topic)
{
    const auto it = g_Topics.find(topic.Value());
    return it == g_Topics.end() ? 0u : static_cast<uint32_t>(it->second.size());
}

void ChatReset()
{
    g_Topics.clear();
    g_ItemTopics.clear();
    g_nLocks = 0;
}
} // namespace Gui
