// Shared set-up of the particle tests: the engine starts once with every
// linked unit's classes registered; helpers make objects by class, build
// curves and small effects, and count what is alive.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "particles/XPfxEmitterGeom.h"
#include "xbase/QorObjectHelpers.h"

// A new object of the class made through the registry, with one reference.
template <class T>
T* PfxNew()
{
    T* p = QorCreateInstance<T>();
    if (p)
        p->AddRef();
    return p;
}

// Live objects of the particle, animation and scene-graph classes.
uint32_t PfxLiveObjects();

// A channel of keys (time, value) joined by straight segments, constant
// outside them.
XAnimChannel* PfxLinearChannel(std::initializer_list<std::pair<float, float>> keys);

// A point emitter with a pool of nMax, an endless basic emission at a
// constant rate (its velocity between fLow and fHigh, life fLife seconds)
// and no behaviour module.
XPfxEmitter* PfxNewEmitter(uint32_t nMax, float fRate, float fLife = 1.0f, float fLow = 0.0f, float fHigh = 0.0f);
XPfxBasicEmission* PfxEmissionOf(XPfxEmitter* pEmitter);
// An effect holding the emitters (a reference each), started with Reset and
// ApplyPosition.
XPfxEffect* PfxNewEffect(std::initializer_list<XPfxEmitter*> emitters);
// Adds a module to an emitter's behaviour modules (the emitter takes the
// reference).
void PfxAddModule(XPfxEmitter* pEmitter, XPfxModule* pModule);
