/*
 * Keeps the sieves registered with a filter, refuses a second one for the same atom, and looks
 * them up by atom pointer.
 */
#include "grubs/Director/StorySieve.h"

#include "xbase/XDebug.h"

void StorySieve::SetAtom(const StoryAtom* pAtom)
{
    if (QOR_CHECK((m_pAtom == nullptr) || (m_pAtom == pAtom), "(m_Atom == 0) || (m_Atom == Atom)"))
        m_pAtom = pAtom;
}

StoryFilter::~StoryFilter()
{
    QOR_CHECK(m_Sieves.empty(), "m_Head == m_Tail");
}

void StoryFilter::Add(StorySieve* pSieve)
{
    if (!pSieve)
        return;
    // Two sieves whose atoms are both still null clash here too.
    for (StorySieve* pOther : m_Sieves)
        if (!QOR_CHECK(pOther->GetAtom() != pSieve->GetAtom(), "(*Iter)->GetAtom() != Sieve->GetAtom()"))
            return;
    m_Sieves.push_back(pSieve);
}

void StoryFilter::Remove(StorySieve* pSieve)
{
    for (size_t i = 0; i < m_Sieves.size(); ++i)
        if (m_Sieves[i] == pSieve)
        {
            // The last sieve fills the gap, so order changes: removing A from A, B, C leaves C, B.
            m_Sieves[i] = m_Sieves.back();
            m_Sieves.pop_back();
            return;
        }
}

StorySieve* StoryFilter::Find(const StoryAtom* pAtom) const
{
    for (StorySieve* pSieve : m_Sieves)
        if (pSieve->GetAtom() == pAtom)
            return pSieve;
    return nullptr;
}
