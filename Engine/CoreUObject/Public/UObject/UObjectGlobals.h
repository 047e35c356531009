#pragma once

#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Package.h"

// Makes an object of Class (a subclass of UObject) inside Outer (the transient package when
// null). NAME_None gives a name unique within the process, "ClassName_N".
UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);

template <typename T>
T* NewObject(UObject* Outer = nullptr, UClass* Class = nullptr, FName Name = NAME_None, EObjectFlags Flags = RF_NoFlags)
{
	if (!Class)
	{
		Class = T::StaticClass();
	}
	if (!Class->IsChildOf(T::StaticClass()))
	{
		return nullptr;
	}
	return static_cast<T*>(StaticConstructObject(Class, Outer, Name, Flags));
}

template <typename T>
T* NewObject(UObject* Outer, FName Name, EObjectFlags Flags = RF_NoFlags)
{
	return NewObject<T>(Outer, T::StaticClass(), Name, Flags);
}

template <typename T>
T* UObject::CreateDefaultSubobject(FName SubobjectName, bool bTransient)
{
	return NewObject<T>(this, T::StaticClass(), SubobjectName, bTransient ? (RF_DefaultSubObject | RF_Transient) : RF_DefaultSubObject);
}

// The object directly inside Outer with this name, or null.
UObject* StaticFindObjectFast(UClass* Class, UObject* Outer, FName Name);

template <typename T>
T* GetMutableDefault()
{
	return static_cast<T*>(T::StaticClass()->GetDefaultObject());
}
template <typename T>
const T* GetDefault()
{
	return GetMutableDefault<T>();
}
