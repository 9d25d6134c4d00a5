// Start-up records: static records that translation units contribute before
// the program's main function runs, distributed by kind when the engine
// starts.
//
// Each record is plain constant-initialised data. A translation unit links
// its records in front of the process-wide list from a static initialiser
// (XStartupRecordLink), in any order across units. Distribution walks the
// list from its head, appends every record to the vector of its kind and
// calls the record's callback, if it names one; the list is then empty.
// Records linked later are distributed by the next walk, which every lookup
// by kind runs first, so a record is never missed. Kinds: 13 (0 to 12); 5
// are action method binding lists, 12 fixed container-id tables.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

struct XStartupRecord;
typedef void (*XStartupCallback)(XStartupRecord* pRecord);

struct XStartupRecord
{
    XStartupRecord* m_pNext;
    uint32_t uKind;
    uint32_t uReserved;
    const GUID* pClassId;
    const char* pszName;
    XStartupCallback pfnCallback; // may be null
    const void* pData;
    uint32_t uReserved2;
};

constexpr uint32_t kStartupRecordKinds = 13;
constexpr uint32_t kStartupKindMethodBindings = 5;
constexpr uint32_t kStartupKindContainerIds = 12;

// Puts the record in front of the start-up list (a record already linked or
// distributed is not linked again).
void QorLinkStartupRecord(XStartupRecord* pRecord);
// Moves every linked record into the vector of its kind, calling callbacks.
// A record of an unknown kind is reported and dropped.
void QorDistributeStartupRecords();
// The distributed records of a kind, after distributing what is pending.
const std::vector<XStartupRecord*>& QorGetStartupRecords(uint32_t uKind);
// Empties the vectors (the base unit's "ComponentRegistry" module stop); the
// records wait in the start-up list for a later start.
void QorFreeStartupRecords();

struct XStartupRecordLink
{
    explicit XStartupRecordLink(XStartupRecord* pRecord) { QorLinkStartupRecord(pRecord); }
};
