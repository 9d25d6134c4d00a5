// Shared set-up of the auxiliary-unit tests: the engine is started once for
// the program with every unit's classes registered (and the action system
// initialised), and scene objects are made through their classes.
#pragma once

#include "xbase/Rezur.h"
#include "support/TestContainers.h"
#include "xctr/XContainer.h"


// A new T (created through its class), with one reference.
template <class T>
T* AuxNew()
{
    return static_cast<T*>(NewContainerOfClass(T::c_clsid));
}
