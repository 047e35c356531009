#pragma once

#include "CoreMinimal.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

// What kind of value an input action carries.
enum class EInputActionValueType : uint8
{
	Boolean,
	Axis1D,
	Axis2D,
	Axis3D,
};

// The value of an input action in one frame: up to three axes, the unused ones zero.
// A Boolean value is 1 or 0 in X.
struct FInputActionValue
{
	using Button = bool;
	using Axis1D = float;
	using Axis2D = FVector2D;
	using Axis3D = FVector;

	FInputActionValue() = default;
	FInputActionValue(bool bInValue) : Value(bInValue ? 1.0 : 0.0, 0.0, 0.0), ValueType(EInputActionValueType::Boolean) {}
	FInputActionValue(float InValue) : Value(InValue, 0.0, 0.0), ValueType(EInputActionValueType::Axis1D) {}
	FInputActionValue(const FVector2D& InValue) : Value(InValue.X, InValue.Y, 0.0), ValueType(EInputActionValueType::Axis2D) {}
	FInputActionValue(const FVector& InValue) : Value(InValue), ValueType(EInputActionValueType::Axis3D) {}
	// The components the type does not have are dropped; a Boolean is 1 when InValue is non-zero.
	FInputActionValue(EInputActionValueType InValueType, const FVector& InValue);

	template <typename T>
	T Get() const
	{
		static_assert(!sizeof(T*), "FInputActionValue::Get supports bool, float, FVector2D and FVector");
		return T();
	}

	EInputActionValueType GetValueType() const { return ValueType; }
	double GetMagnitudeSq() const { return Value.X * Value.X + Value.Y * Value.Y + Value.Z * Value.Z; }
	float GetMagnitude() const;
	bool IsNonZero(float Tolerance = 1.e-4f) const { return GetMagnitudeSq() >= static_cast<double>(Tolerance) * Tolerance; }
	// Component 0 to 2.
	float operator[](int32 Index) const;

	bool operator==(const FInputActionValue& Other) const
	{
		return ValueType == Other.ValueType && Value.X == Other.Value.X && Value.Y == Other.Value.Y && Value.Z == Other.Value.Z;
	}

	FString ToString() const;

private:
	FVector Value = FVector(0.0, 0.0, 0.0);
	EInputActionValueType ValueType = EInputActionValueType::Boolean;
};

template <>
inline bool FInputActionValue::Get<bool>() const
{
	return IsNonZero();
}
template <>
inline float FInputActionValue::Get<float>() const
{
	return static_cast<float>(Value.X);
}
template <>
inline FVector2D FInputActionValue::Get<FVector2D>() const
{
	return FVector2D(Value.X, Value.Y);
}
template <>
inline FVector FInputActionValue::Get<FVector>() const
{
	return Value;
}
