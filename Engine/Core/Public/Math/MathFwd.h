#pragma once

#include "CoreTypes.h"

// Forward declarations of the math value types, and the small enums they share.

struct FVector;
struct FVector2D;
struct FVector4;
struct FRotator;
struct FQuat;
struct FMatrix;
struct FRotationMatrix;
struct FTransform;
struct FBox;
struct FLinearColor;
struct FColor;
struct FMargin;
struct FIntPoint;

// Asks a constructor to fill the value in (zero, identity or invalid) instead of leaving the
// defaults of the type.
enum EForceInit
{
	ForceInit,
	ForceInitToZero,
};

// Picks one of the three axes of a matrix or transform.
namespace EAxis
{
enum Type
{
	None,
	X,
	Y,
	Z,
};
}
