/*
 * Gives integer grid positions arithmetic, exact comparison and a hash that follows it, so equal
 * points hash alike.
 */
#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"

#include <ostream>

// A point on an integer grid.
struct FIntPoint
{
	int32 X = 0;
	int32 Y = 0;

	constexpr FIntPoint() = default;
	constexpr FIntPoint(int32 InX, int32 InY) : X(InX), Y(InY) {}
	explicit constexpr FIntPoint(int32 XY) : X(XY), Y(XY) {}

	static const FIntPoint ZeroValue;
	static const FIntPoint NoneValue;

	constexpr FIntPoint operator+(const FIntPoint& Other) const { return FIntPoint(X + Other.X, Y + Other.Y); }
	constexpr FIntPoint operator-(const FIntPoint& Other) const { return FIntPoint(X - Other.X, Y - Other.Y); }
	constexpr FIntPoint operator*(int32 Scale) const { return FIntPoint(X * Scale, Y * Scale); }
	constexpr FIntPoint operator-() const { return FIntPoint(-X, -Y); }
	constexpr FIntPoint& operator+=(const FIntPoint& Other)
	{
		X += Other.X;
		Y += Other.Y;
		return *this;
	}
	constexpr FIntPoint& operator-=(const FIntPoint& Other)
	{
		X -= Other.X;
		Y -= Other.Y;
		return *this;
	}
	constexpr bool operator==(const FIntPoint& Other) const = default;

	// The sum must fit in int32: (32767, 32767) gives 2147352578, but (32768, 32768) would need
	// 2^31, one past the maximum.
	constexpr int32 SizeSquared() const { return X * X + Y * Y; }
};

inline constexpr FIntPoint FIntPoint::ZeroValue{0, 0};
inline constexpr FIntPoint FIntPoint::NoneValue{INDEX_NONE, INDEX_NONE};

inline uint32 GetTypeHash(const FIntPoint& Point)
{
	// The casts to uint32 make the multiplication wrap instead of overflowing a signed type, and
	// negative coordinates are accepted. Scaling only X keeps the order significant, so (1, 2) and
	// (2, 1) feed different values to the mixer.
	return MixHash32(static_cast<uint32>(Point.X) * 0x9E3779B1u ^ static_cast<uint32>(Point.Y));
}

inline std::ostream& operator<<(std::ostream& Stream, const FIntPoint& Point)
{
	return Stream << "(" << Point.X << ", " << Point.Y << ")";
}
