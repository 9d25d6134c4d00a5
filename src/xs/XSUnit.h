// The scene graph's unit "XS": its record, the registration order of its
// run-time classes and its log streams.
#pragma once

#include <cstdint>

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XS)

// One row of the unit's class list: the class and, for a container class,
// its parent (null for the run-time classes that are not containers).
struct XSClassListEntry
{
    const char* pszName;
    const char* pszParent;
};

// The unit's classes in registration order (284 rows, classes of other
// libraries and of work still to come included), and their number. Classes
// that are not built yet are skipped when the unit registers its classes,
// so the order of those that are holds as more arrive.
const XSClassListEntry* XSGetClassList(uint32_t* pnCount);

// The unit's log streams: its own while it runs, else the default channels.
namespace XS
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}
