// Ready-made grub names for players who need one made up: the GUI text
// "Gui.RandomGrubNames" is a comma-separated list, split and shuffled once
// and then handed out in a ring, so a name repeats only after every other
// name was used. Names are taken exactly as they stand between the commas
// (an empty one stays empty).
//
// Front-end use: the shuffle draws from a generator of its own seeded from
// the millisecond clock, never from the logic stream, so it is not part of
// any simulated state. Main thread only.
#pragma once

#include <cstdint>

#include "xbase/QorPtr.h"
#include "xbase/XString.h"

class GrubNameGenerator : public QorAutoObject
{
public:
    GrubNameGenerator() = default;
    ~GrubNameGenerator() override;
    GrubNameGenerator(const GrubNameGenerator&) = delete;
    GrubNameGenerator& operator=(const GrubNameGenerator&) = delete;

    // The next name of the shared instance, which is built on first use.
    // Without the text there is no list: the answer is an empty name and
    // no instance is kept, so a later request tries the text again.
    static XString GetRandomName();

    // Reads "Gui.RandomGrubNames" and shuffles it with a clock seed; false
    // (reported) when the text does not exist.
    bool Init();
    // The same from a given list and seed (the split and the shuffle).
    // Reported and refused on an instance already initialised.
    bool Init(const char* pszNames, uint32_t uSeed);

    // The name at the cursor, then the cursor moves on (wrapping); empty
    // when there is no list.
    XString GetNextName();
    uint32_t GetNumNames() const { return m_uNumNames; }

    // The shared instance: setting takes a reference on the new one and
    // releases the old (deleted at zero); null clears it.
    static GrubNameGenerator* GetShared();
    static void SetShared(GrubNameGenerator* pGenerator);
    static bool HasShared() { return GetShared() != nullptr; }
    static void ReleaseShared() { SetShared(nullptr); }

private:
    uint32_t m_uNumNames = 0;
    uint32_t m_uNextName = 0;
    char* m_szAllNames = nullptr;
    const char** m_pszShuffledList = nullptr;
};
