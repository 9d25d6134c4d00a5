// The compiled-in configuration table: named integer settings from which the
// engine's managers size their tables and pools. Read-only; there is no file
// behind it. Each reader keeps its own default for a key the table lacks.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

struct XConfigEntry
{
    const char* pszKey;   // dotted, subsystem first: "Core.MaxTasks"
    const char* pszValue; // decimal text
};

class XConfigDb
{
public:
    // Looks the key up ignoring ASCII letter case. Found: stores the value
    // (decimal conversion of its text) and returns S_OK. Absent: E_FAIL, and
    // *pnValue keeps what the caller put there.
    static HRESULT GetInt(const char* pszKey, int32_t* pnValue);
    // The table in use, ended by an entry whose key is null.
    static const XConfigEntry* GetTable();
    // Installs another table (null: the compiled-in one); returns the old one.
    static const XConfigEntry* SetTable(const XConfigEntry* pTable);
};
