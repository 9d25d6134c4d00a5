// Stand-ins for the payload kinds whose classes this program does not have
// yet: each is a plain payload registered under its kind's class id, so the
// payload manager's pools, handles and the computer player's pools take
// their full shape. The pool check answers that a kind served by one has no
// pool, and every drop of the payload manager refuses it, so none enters a
// match. A kind's class replaces its placeholder when it comes.
#pragma once

#include "grubs/Payloads/BasePayload.h"

class PlaceholderPayload : public BasePayload
{
    QOR_DECLARE_TASK_CLASS(PlaceholderPayload, XEntityClass)
};

// One class per kind still to come, named after the kind.
#define QOR_PAYLOAD_PLACEHOLDER(Name)                                                                                  \
    class Name : public PlaceholderPayload                                                                             \
    {                                                                                                                  \
        QOR_DECLARE_TASK_CLASS(Name, XEntityClass)                                                                     \
    };

QOR_PAYLOAD_PLACEHOLDER(PetrolBombPlaceholder)
QOR_PAYLOAD_PLACEHOLDER(FlameThrowerPlaceholder)
QOR_PAYLOAD_PLACEHOLDER(PoisonPlaceholder)
