// Value maps: one setting in its three forms, the GUI text shown for it,
// the text stored for it in a datum file and the typed value the game
// computes with. A map is a fixed table of rows kept in the order it was
// built; every lookup takes the first row that matches, so a table with a
// repeated value answers with its earliest row.
//
// Lookups that find nothing report and answer a neutral result (0, false,
// 0.0, null or row 0): a scheme file with a word the map does not know
// reads as that neutral value instead of stopping the game.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "xbase/XDebug.h"

class ValueMapBase
{
public:
    ValueMapBase(const ValueMapBase&) = delete;
    ValueMapBase& operator=(const ValueMapBase&) = delete;
    virtual ~ValueMapBase() = default;

    uint32_t GetNumEntries() const { return m_Entries; }
    // The GUI text key of the format the entry's text is put into, or null
    // (the translated text stands alone).
    const char* GetFormat() const { return m_pFormat; }
    // The fields of a row; null (after "Entry < m_Entries") past the end.
    virtual const char* GetText(uint32_t Entry) const = 0;
    virtual const char* GetString(uint32_t Entry) const = 0;

protected:
    ValueMapBase(const char* pszFormat, uint32_t Entries) : m_Entries(Entries), m_pFormat(pszFormat) {}

    uint32_t m_Entries;
    const char* m_pFormat;
};

template <class T>
class ValueMap final : public ValueMapBase
{
public:
    // One row: the texts are program constants and are never copied.
    struct Entry
    {
        const char* Text;
        const char* String;
        T Value;
    };

    // Copies Count rows of the source table in order.
    ValueMap(const char* pszFormat, const Entry* pSource, uint32_t Count)
        : ValueMapBase(pszFormat, Count), m_pTable(new Entry[Count])
    {
        for (uint32_t i = 0; i < Count; ++i)
            m_pTable[i] = pSource[i];
    }
    template <uint32_t N>
    ValueMap(const char* pszFormat, const Entry (&aSource)[N]) : ValueMap(pszFormat, aSource, N)
    {
    }
    ~ValueMap() override { delete[] m_pTable; }

    const char* GetText(uint32_t Entry) const override
    {
        return QOR_CHECK(Entry < m_Entries, "Entry < m_Entries") ? m_pTable[Entry].Text : nullptr;
    }
    const char* GetString(uint32_t Entry) const override
    {
        return QOR_CHECK(Entry < m_Entries, "Entry < m_Entries") ? m_pTable[Entry].String : nullptr;
    }

    T GetValue(uint32_t Entry) const
    {
        return QOR_CHECK(Entry < m_Entries, "Entry < m_Entries") ? m_pTable[Entry].Value : T();
    }
    // The value of the first row whose stored text equals the text byte for
    // byte (case matters).
    T GetValue(const char* pszString) const
    {
        // A null text is reported as the comparison would report it; it
        // matches no row.
        if (!QOR_CHECK(pszString != nullptr, "QorStrcmp does not handle NULL strings"))
        {
            QOR_CHECK(false, "false");
            return T();
        }
        for (uint32_t i = 0; i < m_Entries; ++i)
            if (m_pTable[i].String && std::strcmp(m_pTable[i].String, pszString) == 0)
                return m_pTable[i].Value;
        QOR_CHECK(false, "false");
        return T();
    }
    // By value (named apart from the row forms: for a 32-bit T the two
    // would be one signature).
    const char* GetTextOf(T Value) const
    {
        const uint32_t Entry = Find(Value);
        return Entry < m_Entries ? m_pTable[Entry].Text : nullptr;
    }
    const char* GetStringOf(T Value) const
    {
        const uint32_t Entry = Find(Value);
        return Entry < m_Entries ? m_pTable[Entry].String : nullptr;
    }
    // The row of the first entry holding the value; 0 when none does, so a
    // button shows its first row.
    uint32_t GetEntry(T Value) const
    {
        const uint32_t Entry = Find(Value);
        return Entry < m_Entries ? Entry : 0;
    }

private:
    // The first row holding the value; m_Entries after "false" when none.
    // Comparisons are exact: floats with ==, the rest as their values.
    uint32_t Find(T Value) const
    {
        for (uint32_t i = 0; i < m_Entries; ++i)
            if (m_pTable[i].Value == Value)
                return i;
        QOR_CHECK(false, "false");
        return m_Entries;
    }

    Entry* m_pTable;
};
