// Mapper trees and binders.
//
// A mapper computes one float from source values: leaves read one action of
// a source (InputMapGet), inner nodes rescale and clamp (InputMapMap) or
// merge two alternatives (InputMapXor). Nodes are immutable after
// construction except that a pad change points leaves at another source of
// the same device (ReplaceSource); trees are shared between binders.
//
// A binder holds, for one local player, one tree per logical channel
// (indexed by channel; an empty entry is an unbound channel) and reads and
// writes its "Binder" datum form: a datum named "Binder" with one child per
// bound channel, named after the channel, whose value names the mapper kind
// ("Get", "Map", "Xor", compared exactly) and whose children hold its
// arguments ("Source" and "Action"; "Imin", "Imax", "Omin", "Omax" and
// "Mapper"; "MapperA" and "MapperB"). Other names compare without regard to
// case.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Input/InputSource.h"
#include "xbase/QorPtr.h"
#include "xbase/XTypes.h"

class InputSource;
namespace Script
{
class Datum;
}

// The distinct sources a tree or binder reads, in depth-first order: a fixed
// array, so collecting allocates nothing.
class InputSourceList
{
public:
    static constexpr uint32_t kCapacity = 64;
    // Adds the source unless it is there already; false (reported) when
    // full.
    bool Add(InputSource* pSource);
    uint32_t GetCount() const { return m_uCount; }
    InputSource* Get(uint32_t uIndex) const { return uIndex < m_uCount ? m_apSources[uIndex] : nullptr; }
    void Clear() { m_uCount = 0; }

private:
    InputSource* m_apSources[kCapacity] = {};
    uint32_t m_uCount = 0;
};

class InputMapper : public QorAutoObject
{
public:
    virtual float GetValue() const = 0;
    virtual void CollectSources(InputSourceList& rList) const = 0;
    // The addresses of the source values the tree's leaves read, in
    // depth-first order (a leaf of an unknown action reads none).
    virtual void CollectValues(std::vector<const float*>& rValues) const = 0;
    // A new datum (one reference for the caller) named pszName describing
    // the subtree; null when no datum can be had.
    virtual Script::Datum* Save(const char* pszName) const = 0;
    // Leaves reading a source of the given source's device read it instead.
    virtual void ReplaceSource(InputSource* pSource) = 0;
    // Takes the connection events of the sources below.
    virtual bool GetEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument) = 0;

protected:
    // A new datum named pszName with the kind as its value.
    static Script::Datum* NewNode(const char* pszName, const char* pszKind);
    // Appends the child's form under pszName, or an empty entry of that
    // name when there is no child.
    static void AddChildForm(Script::Datum* pParent, const InputMapper* pChild, const char* pszName);
};

class InputBinder : public QorAutoObject
{
public:
    // The deepest mapper tree a load accepts (the default trees are 6 deep).
    static constexpr int32_t kMaxLoadDepth = 32;

    InputBinder() = default;
    // The copy shares the mapper trees. Making and ending a binder moves
    // the value epoch, as every change of its table does.
    InputBinder(const InputBinder& other) : QorAutoObject(), m_Mappers(other.m_Mappers) { NoteTableChange(); }
    ~InputBinder() override { NoteTableChange(); }
    InputBinder& operator=(const InputBinder&) = delete;

    // Grows the table to the index when needed; an index at or beyond the
    // channel limit is refused (reported, E_FAIL).
    HRESULT SetMapper(uint32_t uChannel, InputMapper* pMapper);
    // Null beyond the end.
    InputMapper* GetMapper(uint32_t uChannel) const
    {
        return uChannel < m_Mappers.size() ? m_Mappers[uChannel].Get() : nullptr;
    }
    InputMapper* GetMapperByName(const char* pszChannel) const;
    // E_FAIL beyond the end; an empty entry gives 0.
    HRESULT GetValue(uint32_t uChannel, float* pfValue) const
    {
        if (uChannel >= m_Mappers.size())
            return E_FAIL;
        const InputMapper* pMapper = m_Mappers[uChannel].Get();
        *pfValue = pMapper ? pMapper->GetValue() : 0.0f;
        return S_OK;
    }
    HRESULT GetValueByName(const char* pszChannel, float* pfValue) const;
    HRESULT BindByName(const char* pszChannel, InputMapper* pMapper);
    // Empties every entry; the table keeps its length.
    void Clear();
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Mappers.size()); }
    void CollectSources(InputSourceList& rList) const;
    void ReplaceSource(InputSource* pSource);
    // The events of the first source (in collection order) that has one
    // pending; sources before it have had theirs taken too.
    bool GetEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument) const;

    // The "Binder" datum (one reference for the caller), or null.
    Script::Datum* Save() const;
    // A counter that moves whenever a binder is made or ended, changes its
    // table or points leaves at another source: holders of what a binder's
    // trees say (not their values) compare it.
    static uint32_t GetTableEpoch();
    // Moves both the table epoch and the value epoch.
    static void NoteTableChange();
    // Reads a "Binder" datum, or a single channel definition when the
    // datum is named otherwise. Every definition that reads replaces its
    // channel; E_FAIL when any failed (the others still apply).
    static HRESULT Load(InputBinder* pBinder, const Script::Datum* pDatum);

    // One channel definition (the channel named by the datum).
    HRESULT SetChannelDefinition(const Script::Datum* pDatum);

private:
    std::vector<QorPtr<InputMapper>> m_Mappers;
};
