#pragma once

#include "UObject/ObjectMacros.h"

// What NewObject hands to the UObject constructor: the class, outer, name and flags of the object
// being made. A stack, because constructors make their own subobjects.
struct FObjectInitializer
{
	UClass* Class = nullptr;
	UObject* Outer = nullptr;
	FName Name;
	EObjectFlags Flags = RF_NoFlags;
	bool bConsumed = false;

	static const FObjectInitializer* Top();
	static void MarkTopConsumed();
	static void Push(const FObjectInitializer& Init);
	static void Pop();
};
