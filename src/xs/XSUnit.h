// The scene graph's unit "XS": its record, its registration order of the
// run-time classes and its log streams.
#pragma once

#include <cstdint>

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

extern XUnit g_XSUnit;

// One row of the unit's class list: the class and, for a container class,
// its parent (null for the run-time classes that are not containers).
struct XSClassListEntry
{
    const char* pszName;
    const char* pszParent;
};

// The unit's classes in registration order (284 rows, classes of other
// libraries and of work still to come included), and their number.
const XSClassListEntry* XSGetClassList(uint32_t* pnCount);

// Links the unit's classes into the start-up class list in the order of the
// class list; classes of the unit that are not built yet are skipped, so the
// order of those that are holds as more arrive.
void RegisterXSClasses();

// The unit's log streams: its own while it runs, else the default channels.
namespace XS
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}
