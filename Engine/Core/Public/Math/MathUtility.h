#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"

#include <cmath>
#include <concepts>
#include <type_traits>

// Constants. The plain names are floats, as the game's single-precision formulas expect
// (2 * PI is 6.2831855f); the DOUBLE_ ones are for double arithmetic.
#define UE_PI (3.1415926535897932f)
#define UE_INV_PI (0.31830988618f)
#define UE_HALF_PI (1.57079632679f)
#define UE_TWO_PI (6.28318530717f)
#define UE_EULERS_NUMBER (2.71828182845904523536f)
#define UE_SMALL_NUMBER (1.e-8f)
#define UE_KINDA_SMALL_NUMBER (1.e-4f)
#define UE_BIG_NUMBER (3.4e+38f)
#define UE_DELTA (0.00001f)

#define UE_DOUBLE_PI (3.141592653589793238462643383279502884197169399)
#define UE_DOUBLE_INV_PI (0.31830988618379067154)
#define UE_DOUBLE_HALF_PI (1.57079632679489661923)
#define UE_DOUBLE_TWO_PI (6.28318530717958647692)
#define UE_DOUBLE_SMALL_NUMBER (1.e-8)
#define UE_DOUBLE_KINDA_SMALL_NUMBER (1.e-4)
#define UE_DOUBLE_BIG_NUMBER (3.4e+38)

#define UE_THRESH_VECTOR_NORMALIZED (0.01f)
#define UE_THRESH_QUAT_NORMALIZED (0.01f)
#define UE_THRESH_POINTS_ARE_SAME (0.00002f)

#define PI UE_PI
#define INV_PI UE_INV_PI
#define HALF_PI UE_HALF_PI
#define TWO_PI UE_TWO_PI
#define SMALL_NUMBER UE_SMALL_NUMBER
#define KINDA_SMALL_NUMBER UE_KINDA_SMALL_NUMBER
#define BIG_NUMBER UE_BIG_NUMBER
#define DOUBLE_PI UE_DOUBLE_PI
#define DOUBLE_SMALL_NUMBER UE_DOUBLE_SMALL_NUMBER
#define DOUBLE_KINDA_SMALL_NUMBER UE_DOUBLE_KINDA_SMALL_NUMBER
#define THRESH_VECTOR_NORMALIZED UE_THRESH_VECTOR_NORMALIZED
#define THRESH_QUAT_NORMALIZED UE_THRESH_QUAT_NORMALIZED

namespace MathPrivate
{
template <typename... Ts>
concept Arithmetic = (std::is_arithmetic_v<Ts> && ...);

template <typename T, typename... Ts>
concept AllSame = (std::is_same_v<T, Ts> && ...);

// The type a mixed-argument helper computes in: the usual arithmetic conversions, with an
// integer-only mix computed in double.
template <typename... Ts>
using TFloatResult = std::conditional_t<std::is_integral_v<std::common_type_t<Ts...>>, double, std::common_type_t<Ts...>>;
}

// Declares the float, double and integer (computed in double) forms of a one-argument function.
#define VANTOREL_MATH_UNARY(Name, Expression)                                                      \
	static float Name(float Value) { return Expression; }                                          \
	static double Name(double Value) { return Expression; }                                        \
	template <std::integral T>                                                                     \
	static double Name(T Value)                                                                    \
	{                                                                                              \
		return Name(static_cast<double>(Value));                                                   \
	}

// Same for two arguments; a mix of types is computed in their common type.
#define VANTOREL_MATH_BINARY(Name, Expression)                                                     \
	static float Name(float A, float B) { return Expression; }                                     \
	static double Name(double A, double B) { return Expression; }                                  \
	template <typename TA, typename TB>                                                            \
		requires(MathPrivate::Arithmetic<TA, TB> && !MathPrivate::AllSame<TA, TB>)                 \
	static MathPrivate::TFloatResult<TA, TB> Name(TA A, TB B)                                      \
	{                                                                                              \
		using R = MathPrivate::TFloatResult<TA, TB>;                                               \
		return Name(static_cast<R>(A), static_cast<R>(B));                                         \
	}

// Scalar math. Float arguments are computed and returned in float, doubles in double.
struct FMath
{
	// --- Comparison and clamping ---

	template <typename T>
	static constexpr T Max(const T A, const T B)
	{
		return (A >= B) ? A : B;
	}
	template <typename TA, typename TB>
		requires(MathPrivate::Arithmetic<TA, TB> && !MathPrivate::AllSame<TA, TB>)
	static constexpr std::common_type_t<TA, TB> Max(const TA A, const TB B)
	{
		using R = std::common_type_t<TA, TB>;
		return Max(static_cast<R>(A), static_cast<R>(B));
	}
	template <typename T>
	static constexpr T Min(const T A, const T B)
	{
		return (A <= B) ? A : B;
	}
	template <typename TA, typename TB>
		requires(MathPrivate::Arithmetic<TA, TB> && !MathPrivate::AllSame<TA, TB>)
	static constexpr std::common_type_t<TA, TB> Min(const TA A, const TB B)
	{
		using R = std::common_type_t<TA, TB>;
		return Min(static_cast<R>(A), static_cast<R>(B));
	}
	template <typename T>
	static constexpr T Max3(const T A, const T B, const T C)
	{
		return Max(Max(A, B), C);
	}
	template <typename T>
	static constexpr T Min3(const T A, const T B, const T C)
	{
		return Min(Min(A, B), C);
	}

	// X < Min gives Min, else X < Max gives X, else Max (so Max wins when Min > Max and X >= Min).
	template <typename T>
	static constexpr T Clamp(const T X, const T MinValue, const T MaxValue)
	{
		return (X < MinValue) ? MinValue : ((X < MaxValue) ? X : MaxValue);
	}
	template <typename TX, typename TMin, typename TMax>
		requires(MathPrivate::Arithmetic<TX, TMin, TMax> && !MathPrivate::AllSame<TX, TMin, TMax>)
	static constexpr std::common_type_t<TX, TMin, TMax> Clamp(const TX X, const TMin MinValue, const TMax MaxValue)
	{
		using R = std::common_type_t<TX, TMin, TMax>;
		return Clamp(static_cast<R>(X), static_cast<R>(MinValue), static_cast<R>(MaxValue));
	}

	template <typename T>
		requires std::is_integral_v<T>
	static constexpr T Abs(const T A)
	{
		return (A < T(0)) ? -A : A;
	}
	static float Abs(float A) { return std::fabs(A); }
	static double Abs(double A) { return std::fabs(A); }

	template <typename T>
	static constexpr T Sign(const T A)
	{
		return (A > T(0)) ? T(1) : ((A < T(0)) ? T(-1) : T(0));
	}

	template <typename T>
	static constexpr T Square(const T A)
	{
		return A * A;
	}
	template <typename T>
	static constexpr T Cube(const T A)
	{
		return A * A * A;
	}

	// A + Alpha * (B - A); works for any type with those operators.
	template <typename T, typename U>
	static constexpr T Lerp(const T& A, const T& B, const U& Alpha)
	{
		return static_cast<T>(A + Alpha * (B - A));
	}

	template <typename T>
	static constexpr bool IsPowerOfTwo(T Value)
	{
		return Value > 0 && (Value & (Value - 1)) == 0;
	}

	// --- Elementary functions ---

	VANTOREL_MATH_UNARY(Sin, std::sin(Value))
	VANTOREL_MATH_UNARY(Cos, std::cos(Value))
	VANTOREL_MATH_UNARY(Tan, std::tan(Value))
	VANTOREL_MATH_UNARY(Asin, std::asin(Value < -1 ? decltype(Value)(-1) : (Value < 1 ? Value : decltype(Value)(1))))
	VANTOREL_MATH_UNARY(Acos, std::acos(Value < -1 ? decltype(Value)(-1) : (Value < 1 ? Value : decltype(Value)(1))))
	VANTOREL_MATH_UNARY(Atan, std::atan(Value))
	VANTOREL_MATH_UNARY(Sqrt, std::sqrt(Value))
	VANTOREL_MATH_UNARY(InvSqrt, decltype(Value)(1) / std::sqrt(Value))
	VANTOREL_MATH_UNARY(Exp, std::exp(Value))
	VANTOREL_MATH_UNARY(Exp2, std::exp2(Value))
	VANTOREL_MATH_UNARY(Loge, std::log(Value))
	VANTOREL_MATH_UNARY(Log2, std::log2(Value))
	VANTOREL_MATH_UNARY(Floor, std::floor(Value))
	VANTOREL_MATH_UNARY(Ceil, std::ceil(Value))
	VANTOREL_MATH_UNARY(FloorToFloat, std::floor(Value))
	VANTOREL_MATH_UNARY(CeilToFloat, std::ceil(Value))
	VANTOREL_MATH_UNARY(TruncToFloat, std::trunc(Value))
	VANTOREL_MATH_UNARY(RoundToFloat, std::floor(Value + decltype(Value)(0.5)))
	// X - floor(X), in [0, 1).
	VANTOREL_MATH_UNARY(Frac, Value - std::floor(Value))
	// X - trunc(X): keeps the sign of X.
	VANTOREL_MATH_UNARY(Fractional, Value - std::trunc(Value))

	VANTOREL_MATH_BINARY(Atan2, std::atan2(A, B))
	VANTOREL_MATH_BINARY(Pow, std::pow(A, B))
	VANTOREL_MATH_BINARY(LogX, std::log(B) / std::log(A))
	// C fmod: the result has the sign of the dividend. A divisor of (nearly) zero gives 0.
	VANTOREL_MATH_BINARY(Fmod, (Abs(B) <= decltype(A)(1.e-8)) ? decltype(A)(0) : std::fmod(A, B))

	static void SinCos(float* OutSin, float* OutCos, float Value)
	{
		*OutSin = std::sin(Value);
		*OutCos = std::cos(Value);
	}
	static void SinCos(double* OutSin, double* OutCos, double Value)
	{
		*OutSin = std::sin(Value);
		*OutCos = std::cos(Value);
	}

	static bool IsNaN(float A) { return std::isnan(A); }
	static bool IsNaN(double A) { return std::isnan(A); }
	static bool IsFinite(float A) { return std::isfinite(A); }
	static bool IsFinite(double A) { return std::isfinite(A); }

	// --- Float to integer ---

	static int32 FloorToInt(float F) { return static_cast<int32>(std::floor(F)); }
	static int32 FloorToInt(double F) { return static_cast<int32>(std::floor(F)); }
	static int32 CeilToInt(float F) { return static_cast<int32>(std::ceil(F)); }
	static int32 CeilToInt(double F) { return static_cast<int32>(std::ceil(F)); }
	static int32 TruncToInt(float F) { return static_cast<int32>(F); }
	static int32 TruncToInt(double F) { return static_cast<int32>(F); }
	// Halves round up: floor(F + 0.5), computed in double for both overloads (a float sum
	// could itself round up, as 0.49999997f + 0.5f does).
	static int32 RoundToInt(float F) { return FloorToInt(static_cast<double>(F) + 0.5); }
	static int32 RoundToInt(double F) { return FloorToInt(F + 0.5); }
	static int64 FloorToInt64(double F) { return static_cast<int64>(std::floor(F)); }
	static int64 RoundToInt64(double F) { return static_cast<int64>(std::floor(F + 0.5)); }

	template <typename T>
		requires std::is_integral_v<T>
	static constexpr T DivideAndRoundUp(T Dividend, T Divisor)
	{
		return (Dividend + Divisor - 1) / Divisor;
	}

	// --- Tolerant comparison ---

	static bool IsNearlyEqual(float A, float B, float Tolerance = UE_SMALL_NUMBER) { return Abs(A - B) <= Tolerance; }
	static bool IsNearlyEqual(double A, double B, double Tolerance = UE_DOUBLE_SMALL_NUMBER)
	{
		return Abs(A - B) <= Tolerance;
	}
	static bool IsNearlyZero(float Value, float Tolerance = UE_SMALL_NUMBER) { return Abs(Value) <= Tolerance; }
	static bool IsNearlyZero(double Value, double Tolerance = UE_DOUBLE_SMALL_NUMBER) { return Abs(Value) <= Tolerance; }

	// --- Angles ---

	static constexpr float DegreesToRadians(float Degrees) { return Degrees * (UE_PI / 180.f); }
	static constexpr double DegreesToRadians(double Degrees) { return Degrees * (UE_DOUBLE_PI / 180.0); }
	template <std::integral T>
	static constexpr double DegreesToRadians(T Degrees)
	{
		return DegreesToRadians(static_cast<double>(Degrees));
	}
	static constexpr float RadiansToDegrees(float Radians) { return Radians * (180.f / UE_PI); }
	static constexpr double RadiansToDegrees(double Radians) { return Radians * (180.0 / UE_DOUBLE_PI); }
	template <std::integral T>
	static constexpr double RadiansToDegrees(T Radians)
	{
		return RadiansToDegrees(static_cast<double>(Radians));
	}

	// An angle brought into [-180, 180] by whole turns.
	template <std::floating_point T>
	static T UnwindDegrees(T A)
	{
		if (A > T(180) || A < T(-180))
		{
			A = std::fmod(A, T(360));
			if (A > T(180))
			{
				A -= T(360);
			}
			else if (A < T(-180))
			{
				A += T(360);
			}
		}
		return A;
	}
	template <std::floating_point T>
	static T UnwindRadians(T A)
	{
		const T Pi = static_cast<T>(UE_DOUBLE_PI);
		if (A > Pi || A < -Pi)
		{
			A = std::fmod(A, T(2) * Pi);
			if (A > Pi)
			{
				A -= T(2) * Pi;
			}
			else if (A < -Pi)
			{
				A += T(2) * Pi;
			}
		}
		return A;
	}

	// B - A brought into [-180, 180] by whole turns.
	template <typename TA, typename TB>
		requires MathPrivate::Arithmetic<TA, TB>
	static MathPrivate::TFloatResult<TA, TB> FindDeltaAngleDegrees(TA A1, TB A2)
	{
		using R = MathPrivate::TFloatResult<TA, TB>;
		return UnwindDegrees(static_cast<R>(static_cast<R>(A2) - static_cast<R>(A1)));
	}
	template <typename TA, typename TB>
		requires MathPrivate::Arithmetic<TA, TB>
	static MathPrivate::TFloatResult<TA, TB> FindDeltaAngleRadians(TA A1, TB A2)
	{
		using R = MathPrivate::TFloatResult<TA, TB>;
		return UnwindRadians(static_cast<R>(static_cast<R>(A2) - static_cast<R>(A1)));
	}

	// Turns Current toward Desired by at most DeltaRate degrees along the shorter way. Both are
	// wrapped into [0, 360) first and so is the result. At exactly 180 degrees apart the smaller
	// angle decreases and the larger one increases (a half turn passes 0). A rate of 360 or more
	// jumps to Desired; a rate of 0 returns the wrapped Current.
	static float FixedTurn(float InCurrent, float InDesired, float DeltaRate);

	// --- Interpolation ---

	// Target when Speed <= 0 or (Target - Current)^2 < 1e-8, else
	// Current + (Target - Current) * clamp(DeltaTime * Speed, 0, 1).
	template <typename T1, typename T2, typename T3, typename T4>
		requires MathPrivate::Arithmetic<T1, T2, T3, T4>
	static MathPrivate::TFloatResult<T1, T2, T3, T4> FInterpTo(T1 Current, T2 Target, T3 DeltaTime, T4 InterpSpeed)
	{
		using R = MathPrivate::TFloatResult<T1, T2, T3, T4>;
		if (InterpSpeed <= 0)
		{
			return static_cast<R>(Target);
		}
		const R Dist = static_cast<R>(Target) - static_cast<R>(Current);
		if (Square(Dist) < static_cast<R>(1.e-8))
		{
			return static_cast<R>(Target);
		}
		const R Alpha = Clamp(static_cast<R>(DeltaTime) * static_cast<R>(InterpSpeed), R(0), R(1));
		return static_cast<R>(Current) + Dist * Alpha;
	}

	// Moves toward Target by at most DeltaTime * Speed; Target when Speed <= 0 or already there.
	template <typename T1, typename T2, typename T3, typename T4>
		requires MathPrivate::Arithmetic<T1, T2, T3, T4>
	static MathPrivate::TFloatResult<T1, T2, T3, T4> FInterpConstantTo(T1 Current, T2 Target, T3 DeltaTime, T4 InterpSpeed)
	{
		using R = MathPrivate::TFloatResult<T1, T2, T3, T4>;
		const R Dist = static_cast<R>(Target) - static_cast<R>(Current);
		if (InterpSpeed <= 0 || Square(Dist) < static_cast<R>(1.e-8))
		{
			return static_cast<R>(Target);
		}
		const R Step = static_cast<R>(InterpSpeed) * static_cast<R>(DeltaTime);
		return static_cast<R>(Current) + Clamp(Dist, -Step, Step);
	}

	// FInterpTo on vectors: a squared distance below 1e-4 snaps to Target.
	static FVector VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
	static FVector VInterpConstantTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
	static FVector2D Vector2DInterpTo(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed);
	// Eases each axis along the shorter way round; the result is normalised.
	static FRotator RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed);
	static FLinearColor CInterpTo(const FLinearColor& Current, const FLinearColor& Target, float DeltaTime, float InterpSpeed);

	// 0 below A, 1 from B on, a smooth cubic between.
	template <std::floating_point T>
	static T SmoothStep(T A, T B, T X)
	{
		if (X < A)
		{
			return T(0);
		}
		if (X >= B)
		{
			return T(1);
		}
		const T Fraction = (X - A) / (B - A);
		return Fraction * Fraction * (T(3) - T(2) * Fraction);
	}

	static double GetRangePct(double MinValue, double MaxValue, double Value)
	{
		const double Divisor = MaxValue - MinValue;
		if (IsNearlyZero(Divisor))
		{
			return (Value >= MaxValue) ? 1.0 : 0.0;
		}
		return (Value - MinValue) / Divisor;
	}
	static double GetMappedRangeValueClamped(const FVector2D& InputRange, const FVector2D& OutputRange, double Value);
	static double GetMappedRangeValueUnclamped(const FVector2D& InputRange, const FVector2D& OutputRange, double Value);

	// --- Random numbers ---
	//
	// One process-wide stream: state = state * 214013 + 2531011, each draw (state >> 16) & 0x7FFF.
	// Seed it with RandInit for a reproducible sequence; the state starts at 1.

	static constexpr int32 RandMax = 0x7FFF;

	static int32 Rand();
	static void RandInit(int32 Seed);
	// Uniform in [0, 1], from one Rand draw.
	static float FRand() { return static_cast<float>(Rand()) / static_cast<float>(RandMax); }
	// An integer in [0, A - 1]; 0 when A <= 0.
	static int32 RandHelper(int32 A)
	{
		return A > 0 ? Min(TruncToInt(FRand() * static_cast<float>(A)), A - 1) : 0;
	}
	// An integer in [Min, Max], both included.
	static int32 RandRange(int32 MinValue, int32 MaxValue) { return MinValue + RandHelper(MaxValue - MinValue + 1); }
	static float RandRange(float MinValue, float MaxValue) { return MinValue + (MaxValue - MinValue) * FRand(); }
	static double RandRange(double MinValue, double MaxValue) { return MinValue + (MaxValue - MinValue) * FRand(); }
	static float FRandRange(float MinValue, float MaxValue) { return RandRange(MinValue, MaxValue); }
	static bool RandBool() { return RandRange(0, 1) == 1; }

	// A second, independent stream of floats in [0, 1), seeded with SRandInit.
	static void SRandInit(int32 Seed);
	static int32 GetRandSeed();
	static float SRand();
};

#undef VANTOREL_MATH_UNARY
#undef VANTOREL_MATH_BINARY
