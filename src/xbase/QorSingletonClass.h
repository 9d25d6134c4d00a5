// Run-time classes of process-wide singletons. The class's create function
// makes the object once, registers it with the central registry under the
// class GUID and from then on returns the same object; when the last
// reference goes the class forgets it and a later create makes a new one.
#pragma once

#include "xbase/QorObject.h"
#include "xbase/Rezur.h"

class QorSingletonClass : public QorClass
{
public:
    QorSingletonClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate)
        : QorClass(pRecord, pParent, pfnCreate, kCategorySingleton, nullptr)
    {
    }
    ~QorSingletonClass() override = default;
};

// The creating function: makes the instance, registers it and switches the
// class to the returning function.
template <class T>
IXUnknown* QorSingletonCreate();

template <class T>
IXUnknown* QorSingletonReturn()
{
    return static_cast<typename T::QorPrimaryInterface*>(T::c_pTheInstance);
}

template <class T>
IXUnknown* QorSingletonCreate()
{
    if (!QOR_CHECK(!T::c_pTheInstance, "c_pTheInstance == 0"))
        return QorSingletonReturn<T>();
    T* pObj = new T();
    T::c_pTheInstance = pObj;
    T::c_class.LinkInstance(pObj);
    IXUnknown* pUnk = static_cast<typename T::QorPrimaryInterface*>(pObj);
    QorGetRezur()->RegisterSingleton(*T::c_class.GetClassGuid(), pUnk);
    T::c_class.SetCreateFunction(&QorSingletonReturn<T>);
    if (!T::c_class.IsInitialised())
        QorClass::Initialise(&T::c_class);
    return T::c_class.GetCreateFunction()();
}

// Final release of a singleton: forget the instance, restore the creating
// function, leave the live-instance list.
template <class T>
void QorSingletonFinalRelease(T* pObj)
{
    if (T::c_pTheInstance == pObj)
        T::c_pTheInstance = nullptr;
    T::c_class.SetCreateFunction(&QorSingletonCreate<T>);
    T::c_class.UnlinkInstance(pObj);
}

// In the class body, like QOR_DECLARE_CLASS.
#define QOR_DECLARE_SINGLETON_CLASS(Self)                                                          \
public:                                                                                            \
    static Self* c_pTheInstance;                                                                   \
    void QorFinalRelease(QorClass*) { QorSingletonFinalRelease<Self>(this); }                      \
    QOR_DECLARE_CLASS_KIND(Self, QorSingletonClass)

#define QOR_IMPLEMENT_SINGLETON_CLASS(Self, Parent, pGuid, pUnit)                                  \
    Self* Self::c_pTheInstance = nullptr;                                                          \
    QOR_CLASS_RECORD_(Self, pGuid, pUnit, 0);                                                      \
    QorSingletonClass Self::c_class(&Self::c_record, &Parent::c_class, &QorSingletonCreate<Self>); \
    QOR_CLASS_REGISTRAR_(Self, pUnit)
