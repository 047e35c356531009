/*
 * Implements the value an action carries and the key list of a mapping context. Values are cut
 * down to their type on construction, so later reads and comparisons need not care about unused
 * axes. Edits to a context raise Revision, which the player subsystem compares with its stored
 * copy to know when to rebuild.
 */
#include "InputAction.h"
#include "InputActionValue.h"
#include "InputMappingContext.h"

#include "UObject/PropertyJson.h"

#include <cmath>

IMPLEMENT_CLASS(UInputAction)
{
	Class.Property(TEXT("bConsumeInput"), &UInputAction::bConsumeInput);
}

IMPLEMENT_CLASS(UInputMappingContext)
{
}

// --- Action value --------------------------------------------------------------------------------

FInputActionValue::FInputActionValue(EInputActionValueType InValueType, const FVector& InValue) : Value(InValue), ValueType(InValueType)
{
	// An Axis1D built from (0.3, 0.7, 0) keeps only 0.3, and a Boolean built from (0, -0.5, 0)
	// becomes 1 in X. The Boolean test here is exact, without the tolerance of IsNonZero.
	switch (ValueType)
	{
	case EInputActionValueType::Boolean:
		Value = FVector(InValue.X != 0.0 || InValue.Y != 0.0 || InValue.Z != 0.0 ? 1.0 : 0.0, 0.0, 0.0);
		break;
	case EInputActionValueType::Axis1D:
		Value.Y = 0.0;
		Value.Z = 0.0;
		break;
	case EInputActionValueType::Axis2D:
		Value.Z = 0.0;
		break;
	case EInputActionValueType::Axis3D:
		break;
	}
}

float FInputActionValue::GetMagnitude() const
{
	return static_cast<float>(std::sqrt(GetMagnitudeSq()));
}

float FInputActionValue::operator[](int32 Index) const
{
	check(Index >= 0 && Index < 3);
	return static_cast<float>(Index == 0 ? Value.X : Index == 1 ? Value.Y : Value.Z);
}

FString FInputActionValue::ToString() const
{
	switch (ValueType)
	{
	case EInputActionValueType::Boolean:
		return FString(Get<bool>() ? TEXT("true") : TEXT("false"));
	case EInputActionValueType::Axis1D:
		return FString::SanitizeFloat(Value.X);
	case EInputActionValueType::Axis2D:
		return FString::Printf(TEXT("X=%.3f Y=%.3f"), Value.X, Value.Y);
	case EInputActionValueType::Axis3D:
		// Leaves the switch for the three-axis format below, which also gives the function a
		// return on every path.
		break;
	}
	return FString::Printf(TEXT("X=%.3f Y=%.3f Z=%.3f"), Value.X, Value.Y, Value.Z);
}

// --- Mapping context -----------------------------------------------------------------------------

FEnhancedActionKeyMapping& UInputMappingContext::MapKey(const UInputAction* Action, FKey ToKey)
{
	++Revision;
	// The reference points into Mappings, so use it before the array changes again.
	return Mappings.Emplace_GetRef(Action, ToKey);
}

void UInputMappingContext::UnmapKey(const UInputAction* Action, FKey Key)
{
	// Removes duplicates of the pair too, and raises Revision only if something went, which spares
	// the subsystem a needless rebuild.
	if (Mappings.RemoveAll([Action, &Key](const FEnhancedActionKeyMapping& Mapping) { return Mapping.Action.Get() == Action && Mapping.Key == Key; }) > 0)
	{
		++Revision;
	}
}

void UInputMappingContext::UnmapAllKeysFromAction(const UInputAction* Action)
{
	if (Mappings.RemoveAll([Action](const FEnhancedActionKeyMapping& Mapping) { return Mapping.Action.Get() == Action; }) > 0)
	{
		++Revision;
	}
}

void UInputMappingContext::UnmapAll()
{
	if (!Mappings.IsEmpty())
	{
		Mappings.Empty();
		++Revision;
	}
}
