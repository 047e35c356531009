#pragma once

#include "UObject/ObjectMacros.h"
#include "UObject/Object.h"

// An outer that groups objects: the transient package holds objects made with no outer, and
// each loaded asset file has one.
class UPackage : public UObject
{
	DECLARE_CLASS(UPackage, UObject)
};

// The outer of objects made without one. Rooted: never collected.
UPackage* GetTransientPackage();
