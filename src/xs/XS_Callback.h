// The callback action: a scene walk that calls a function for every
// container of the classes it was given, with a word of the caller's.
//
//     XCallbackAction callbacks;
//     callbacks.AddCallback(&XDetailSwitch::c_class, &OnSwitch, 0);
//     callbacks.Apply(pScene);
//
// It is the root action made through the object registry by its class id
// (CLSID_XAction, the callback action's id): each class given binds one
// method in that action's own table. A callback serves its class and the
// classes derived from it that have none of their own; after it the
// standard visit of the container goes on (a group's children, a core's
// group), unless it returned a negative result, which ends the walk.
#pragma once

#include <cstdint>
#include <vector>

#include "xctr/XAction.h"

class QorClass;
class XContainer;

class XCallbackAction
{
public:
    typedef HRESULT (*Callback)(XContainer* pContainer, uintptr_t uUser);

    XCallbackAction();
    ~XCallbackAction();
    XCallbackAction(const XCallbackAction&) = delete;
    XCallbackAction& operator=(const XCallbackAction&) = delete;

    // False when the registry made no action (the engine is not started).
    bool IsValid() const { return m_pAction != nullptr; }
    // One callback per class: a second for the same class replaces the
    // first.
    HRESULT AddCallback(QorClass* pClass, Callback pfnCallback, uintptr_t uUser);
    // The walk's result: the first negative one, else 0.
    HRESULT Apply(XContainer* pScene);

private:
    struct Entry
    {
        QorClass* m_pClass;
        Callback m_pfnCallback;
        uintptr_t m_uUser;
    };

    static HRESULT Visit(XActionBase* pAction, XContainer* pContainer);

    XAction* m_pAction = nullptr;
    std::vector<Entry> m_Entries;
};
