/*
 * Keeps four side widths and combines them side by side, then reduces them to an offset or to
 * totals per axis for layout sums. Nothing is clamped, so subtraction or a negative scale can
 * produce negative sides.
 */
#pragma once

#include "CoreTypes.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"

#include <ostream>

// Space around a widget's content, in Slate units: Left, Top, Right, Bottom.
struct FMargin
{
	float Left = 0.f;
	float Top = 0.f;
	float Right = 0.f;
	float Bottom = 0.f;

	constexpr FMargin() = default;
	// The same on all four sides.
	constexpr FMargin(float Uniform) : Left(Uniform), Top(Uniform), Right(Uniform), Bottom(Uniform) {}
	// Horizontal on the left and right, Vertical on the top and bottom.
	constexpr FMargin(float Horizontal, float Vertical) : Left(Horizontal), Top(Vertical), Right(Horizontal), Bottom(Vertical) {}
	constexpr FMargin(float InLeft, float InTop, float InRight, float InBottom)
		: Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom)
	{
	}
	// X serves both left and right and Y both top and bottom, so (4, 2) becomes (4, 2, 4, 2).
	explicit constexpr FMargin(const FVector2D& InVector)
		: Left(static_cast<float>(InVector.X)), Top(static_cast<float>(InVector.Y)), Right(static_cast<float>(InVector.X)),
		  Bottom(static_cast<float>(InVector.Y))
	{
	}
	// Components map in declaration order: X to Left, Y to Top, Z to Right, W to Bottom.
	explicit constexpr FMargin(const FVector4& InVector)
		: Left(static_cast<float>(InVector.X)), Top(static_cast<float>(InVector.Y)), Right(static_cast<float>(InVector.Z)),
		  Bottom(static_cast<float>(InVector.W))
	{
	}

	constexpr FMargin operator*(float Scale) const { return FMargin(Left * Scale, Top * Scale, Right * Scale, Bottom * Scale); }
	constexpr FMargin operator*(const FMargin& Other) const
	{
		return FMargin(Left * Other.Left, Top * Other.Top, Right * Other.Right, Bottom * Other.Bottom);
	}
	// The one-float constructor is implicit, so a plain number works as the right operand: adding
	// 2.f widens each side by 2 and each axis total by 4.
	constexpr FMargin operator+(const FMargin& Other) const
	{
		return FMargin(Left + Other.Left, Top + Other.Top, Right + Other.Right, Bottom + Other.Bottom);
	}
	constexpr FMargin operator-(const FMargin& Other) const
	{
		return FMargin(Left - Other.Left, Top - Other.Top, Right - Other.Right, Bottom - Other.Bottom);
	}
	constexpr bool operator==(const FMargin& Other) const
	{
		// Exact float comparison without tolerance, so margins reached by different arithmetic may
		// differ in the last bit.
		return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom;
	}
	constexpr bool operator!=(const FMargin& Other) const { return !(*this == Other); }

	constexpr FVector2D GetTopLeft() const { return FVector2D(Left, Top); }
	// Total horizontal and vertical space taken: (Left + Right, Top + Bottom).
	constexpr FVector2D GetDesiredSize() const { return FVector2D(Left + Right, Top + Bottom); }
	// Both sides count: a margin of (4, 2, 6, 3) takes 10 along X and 5 along Y.
	constexpr float GetTotalSpaceAlongX() const { return Left + Right; }
	constexpr float GetTotalSpaceAlongY() const { return Top + Bottom; }
};

inline std::ostream& operator<<(std::ostream& Stream, const FMargin& M)
{
	return Stream << "(L=" << M.Left << ", T=" << M.Top << ", R=" << M.Right << ", B=" << M.Bottom << ")";
}
