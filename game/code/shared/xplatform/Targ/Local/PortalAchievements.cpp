/*
 * Keeps a per-gamer table of achievements and drives the requests that get them confirmed by the
 * platform. Award and ReadForGamer fill records found by gamer code; Pump then sends what is due
 * and takes finished answers off the tickets. A record's uNextSend decides when it is due: 0 at
 * once, a time after a failed or partial answer, kNever when nothing waits. A ticket in a record
 * marks a request in flight and holds back a second one of that kind. Nothing can be sent before
 * Attach, and both it and Detach empty the table.
 */
#include "xplatform/Targ/Local/PortalAchievements.h"

#include <algorithm>

#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"

namespace XPlatform
{
namespace
{
struct Table
{
    MatronImpl* pMatron = nullptr;
    MethodImpl* pPortal = nullptr;
    std::vector<PortalAchievements::Record> records;
};

Table& GetTable()
{
    static Table s_Table;
    return s_Table;
}

// From the last record to the first, by the whole code.
PortalAchievements::Record* FindRecord(uint64_t uGamerCode)
{
    std::vector<PortalAchievements::Record>& records = GetTable().records;
    for (size_t i = records.size(); i-- > 0;)
        if (records[i].uGamerCode == uGamerCode)
            return &records[i];
    return nullptr;
}

// Adding can move the whole vector, so a record pointer or reference taken earlier must not be
// used after this call.
PortalAchievements::Record& AddRecord(uint64_t uGamerCode, uint32_t uNextSend)
{
    std::vector<PortalAchievements::Record>& records = GetTable().records;
    records.push_back({uGamerCode, {}, {}, {}, uNextSend});
    return records.back();
}

// The item of the hash, searching from the last; null when none.
PortalAchievements::Item* FindItem(PortalAchievements::Record& record, uint32_t uHash)
{
    for (size_t i = record.items.size(); i-- > 0;)
        if (record.items[i].uHash == uHash)
            return &record.items[i];
    return nullptr;
}

// An empty string for a missing answer or an object that is no data page, so callers need no check
// of their own.
std::string AchievementName(const Handle<ObjectImpl>& answer)
{
    if (!answer || !answer->IsKindOf(kClassId_DataPage))
        return std::string();
    const XtsVector<char> name = static_cast<const DataPageImpl*>(answer.Get())->MustGetString("AchievementName");
    return name.Begin() ? std::string(name.Begin()) : std::string();
}

Handle<DataPageImpl> CreatePage(const char* pszForm)
{
    const Table& table = GetTable();
    return table.pMatron ? table.pMatron->GetDataDict()->CreatePage(pszForm) : Handle<DataPageImpl>();
}

// One request per gamer that is due and has no award ticket. The comparison is strict: 0 is due as
// soon as the clock has left 0, and kNever, the largest 32-bit value, can never be passed.
void SendAwards()
{
    Table& table = GetTable();
    const uint32_t uNow = QorGetMilliseconds();
    for (PortalAchievements::Record& record : table.records)
    {
        if (record.awardTicket || !(uNow > record.uNextSend))
            continue;
        Handle<DataPageImpl> page = CreatePage("PortalAwardAchievements");
        if (!QOR_CHECK(page, "DataPage != 0"))
            return;
        page->MustSetUint64("GamerCode", record.uGamerCode);
        HandleVector<ObjectImpl> items;
        for (PortalAchievements::Item& item : record.items)
        {
            if (item.uState == PortalAchievements::kItem_Confirmed)
                continue;
            // A rejected item goes back to outstanding here, so a retry carries both kinds and
            // leaves out only the confirmed ones.
            item.uState = PortalAchievements::kItem_Outstanding;
            Handle<DataPageImpl> data = CreatePage("AchievementsDataItem");
            if (!QOR_CHECK(data, "DataPage != 0"))
                continue;
            data->MustSetText("AchievementName", item.name.c_str());
            items.PushBack(Handle<ObjectImpl>(std::move(data)));
        }
        if (items.GetTailSize() == 0)
            continue;
        page->MustSetVector("AchievementsData", items);
        record.awardTicket = table.pPortal->Send(page);
    }
}

// A name in the answer takes the answer's result, and a name left out keeps its state. Rejected
// and outstanding both count as open, so either brings the record back after the delay.
void TakeAwardAnswers()
{
    Table& table = GetTable();
    for (size_t i = table.records.size(); i-- > 0;)
    {
        PortalAchievements::Record& record = table.records[i];
        if (!record.awardTicket || record.awardTicket->GetResult() == kResult_Pending)
            continue;
        const uint32_t uState = record.awardTicket->GetResult() == kResult_Success ? PortalAchievements::kItem_Confirmed
                                                                                    : PortalAchievements::kItem_Rejected;
        for (uint32_t a = 0; a < record.awardTicket->GetLength(); ++a)
        {
            const uint32_t uHash = HashName(AchievementName(record.awardTicket->GetAnswer(a)).c_str());
            for (PortalAchievements::Item& item : record.items)
                if (item.uHash == uHash)
                    item.uState = uState;
        }
        const bool bOpen = std::any_of(record.items.begin(), record.items.end(), [](const auto& item) {
            return item.uState != PortalAchievements::kItem_Confirmed;
        });
        const Handle<SwitchImpl>& sw = table.pMatron->GetSwitch();
        // With the clock at 100000 and a delay of 30000 the record is due after 130000; with no
        // switch the delay is 0. Once all items are confirmed it sleeps until Award or Resend
        // wakes it.
        record.uNextSend = bOpen ? QorGetMilliseconds() + (sw ? sw->GetAwardRetryDelay() : 0u) : PortalAchievements::kNever;
        record.awardTicket.Reset();
    }
}

// A failed read only gives up its ticket, and the next ReadForGamer may ask again. The send time
// is left alone, since confirmed items need no request.
void TakeReadAnswers()
{
    for (PortalAchievements::Record& record : GetTable().records)
    {
        if (!record.readTicket || record.readTicket->GetResult() == kResult_Pending)
            continue;
        if (record.readTicket->GetResult() == kResult_Success)
        {
            for (uint32_t a = 0; a < record.readTicket->GetLength(); ++a)
            {
                const std::string name = AchievementName(record.readTicket->GetAnswer(a));
                const uint32_t uHash = HashName(name.c_str());
                // Names the game never awarded are listed too, which makes a later Award of them a
                // no-op.
                if (PortalAchievements::Item* pItem = FindItem(record, uHash))
                    pItem->uState = PortalAchievements::kItem_Confirmed;
                else
                    record.items.push_back({name, uHash, PortalAchievements::kItem_Confirmed});
            }
        }
        record.readTicket.Reset();
    }
}
} // namespace

void PortalAchievements::Attach(MatronImpl* pMatron, MethodImpl* pPortal)
{
    Table& table = GetTable();
    table.pMatron = pMatron;
    table.pPortal = pPortal;
    table.records.clear();
}

void PortalAchievements::Detach(const MethodImpl* pPortal)
{
    Table& table = GetTable();
    if (pPortal != table.pPortal)
        return;
    table.pMatron = nullptr;
    table.pPortal = nullptr;
    table.records.clear();
}

void PortalAchievements::Award(uint64_t uGamerCode, const char* pszName)
{
    const std::string name = pszName ? pszName : "";
    const uint32_t uHash = HashName(name.c_str());
    Record* pRecord = FindRecord(uGamerCode);
    if (!pRecord)
    {
        AddRecord(uGamerCode, 0).items.push_back({name, uHash, kItem_Outstanding});
        return;
    }
    if (FindItem(*pRecord, uHash))
        return;
    pRecord->items.push_back({name, uHash, kItem_Outstanding});
    // Only a sleeping record is woken; a retry time already set stands, and the new item goes out
    // with that retry.
    if (pRecord->uNextSend == kNever)
        pRecord->uNextSend = 0;
}

void PortalAchievements::ReadForGamer(uint64_t uGamerCode)
{
    Table& table = GetTable();
    Record* pRecord = FindRecord(uGamerCode);
    // A record made for a read sleeps, as it has no items to send.
    if (!pRecord)
        pRecord = &AddRecord(uGamerCode, kNever);
    if (pRecord->readTicket || !table.pPortal)
        return;
    Handle<DataPageImpl> page = CreatePage("PortalReadAchievements");
    if (!QOR_CHECK(page, "DataPage != 0"))
        return;
    page->MustSetUint64("GamerCode", uGamerCode);
    pRecord->readTicket = table.pPortal->Send(page);
}

void PortalAchievements::Resend()
{
    for (Record& record : GetTable().records)
    {
        // Confirmed items are sent again too. A request already in flight stays, and SendAwards
        // passes its record over until the ticket is gone.
        for (Item& item : record.items)
            item.uState = kItem_Outstanding;
        record.uNextSend = 0;
    }
}

void PortalAchievements::Pump()
{
    if (!GetTable().pPortal)
        return;
    SendAwards();
    TakeAwardAnswers();
    TakeReadAnswers();
}

const std::vector<PortalAchievements::Record>& PortalAchievements::GetRecords()
{
    return GetTable().records;
}

const MethodImpl* PortalAchievements::GetPortal()
{
    return GetTable().pPortal;
}

void QueueGamerAchievement(uint64_t uGamerCode, const char* pszName)
{
    if (pszName && *pszName)
        PortalAchievements::Award(uGamerCode, pszName);
}
} // namespace XPlatform
