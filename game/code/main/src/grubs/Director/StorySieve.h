// Sieves: named evaluations that other subsystems add to the story reader.
// A FILTER function in a rule names its sieve by its first argument; the
// reader's StoryFilter finds the sieve with that atom and lets it evaluate
// the whole FILTER node.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

class IXStream;
class StoryAtom;
class StoryFilter;
class StoryNode;

class StorySieve
{
public:
    virtual ~StorySieve() = default;
    virtual HRESULT Evaluate(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog) = 0;

    // The name is set once (setting the same atom again is allowed).
    void SetAtom(const StoryAtom* pAtom);
    const StoryAtom* GetAtom() const { return m_pAtom; }

private:
    const StoryAtom* m_pAtom = nullptr;
};

class StoryFilter
{
public:
    StoryFilter() = default;
    ~StoryFilter();
    StoryFilter(const StoryFilter&) = delete;
    StoryFilter& operator=(const StoryFilter&) = delete;

    // No two sieves share an atom.
    void Add(StorySieve* pSieve);
    // The last sieve takes the removed one's place.
    void Remove(StorySieve* pSieve);
    StorySieve* Find(const StoryAtom* pAtom) const;
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Sieves.size()); }

private:
    std::vector<StorySieve*> m_Sieves;
};
