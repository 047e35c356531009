/*
 * Pins down the numeric behaviour of the scalar and interpolation helpers in FMath: return types
 * and integer Clamp at compile time, the rest at run time. Most run-time tests walk a local table
 * of cases and push each row into SCOPED_TRACE, so a failure names the inputs that caused it. The
 * random tests draw from generators whose state outlives a single call, so each one seeds before
 * it draws and its fixture reseeds afterwards.
 */
#include "Math/MathUtility.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

#include <gtest/gtest.h>

#include <set>
#include <type_traits>

// Float arguments stay in float; integers and doubles compute in double.
static_assert(std::is_same_v<decltype(FMath::Sin(1.f)), float>);
static_assert(std::is_same_v<decltype(FMath::Sqrt(2.f)), float>);
static_assert(std::is_same_v<decltype(FMath::Pow(1.15f, 2.f)), float>);
static_assert(std::is_same_v<decltype(FMath::Atan2(1.f, 2.f)), float>);
static_assert(std::is_same_v<decltype(FMath::Abs(-1.f)), float>);
static_assert(std::is_same_v<decltype(FMath::Floor(1.5f)), float>);
static_assert(std::is_same_v<decltype(FMath::Lerp(1.f, 2.f, 0.5f)), float>);
static_assert(std::is_same_v<decltype(FMath::FInterpTo(0.f, 1.f, 0.1f, 2.f)), float>);
// The integer bounds must not pull the result away from the type of the value being clamped.
static_assert(std::is_same_v<decltype(FMath::Clamp(0.5f, 0, 1)), float>);
static_assert(std::is_same_v<decltype(FMath::Sin(1)), double>);
static_assert(std::is_same_v<decltype(FMath::Cos(1.0)), double>);
// One double argument is enough to widen the result, even when the other is a float.
static_assert(std::is_same_v<decltype(FMath::Pow(2.f, 3.0)), double>);
static_assert(FMath::Clamp(5, 0, 3) == 3 && FMath::Clamp(-1, 0, 3) == 0 && FMath::Clamp(2, 0, 3) == 2);
// Min above Max: a value not below Min gives Max.
static_assert(FMath::Clamp(5, 4, 2) == 2 && FMath::Clamp(1, 4, 2) == 4);

TEST(MathUtility, SinglePrecisionConstantsMatchFloatArithmetic)
{
	// Exact comparison on purpose: if PI were a double, 2.f * PI would keep digits that 6.2831855f
	// lacks and the test would fail.
	EXPECT_EQ(2.f * PI, 6.2831855f);
	EXPECT_EQ(PI / 4.f, 0.7853982f);
	EXPECT_EQ(UE_TWO_PI, 2.f * PI);
	EXPECT_DOUBLE_EQ(UE_DOUBLE_PI, 3.14159265358979323846);
}

TEST(MathUtility, RoundingToIntegers)
{
	struct FCase
	{
		double Value;
		int32 Round;
		int32 Floor;
		int32 Ceil;
	};
	// Halves round towards positive infinity, as floor(x + 0.5) does: 12.5 gives 13 but -12.5
	// gives -12. Rounding away from zero would give -13, and rounding to even would give 12 for
	// the first row.
	const FCase Cases[] = {
		{12.5, 13, 12, 13},
		{-12.5, -12, -13, -12},
		{0.5, 1, 0, 1},
		{-0.5, 0, -1, 0},
		{2.4999, 2, 2, 3},
		{-2.5001, -3, -3, -2},
		{7.0, 7, 7, 7},
		{-7.0, -7, -7, -7},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Value);
		EXPECT_EQ(FMath::RoundToInt(Case.Value), Case.Round);
		EXPECT_EQ(FMath::FloorToInt(Case.Value), Case.Floor);
		EXPECT_EQ(FMath::CeilToInt(Case.Value), Case.Ceil);
		// The same table serves the float overloads. 2.4999 and -2.5001 are not exact in float,
		// but they lie far enough from the half for narrowing to leave the answer alone.
		EXPECT_EQ(FMath::RoundToInt(static_cast<float>(Case.Value)), Case.Round);
		EXPECT_EQ(FMath::CeilToInt(static_cast<float>(Case.Value)), Case.Ceil);
	}
	// The float sum 0.49999997f + 0.5f rounds to 1; the double one does not.
	EXPECT_EQ(FMath::RoundToInt(0.49999997f), 0);
	EXPECT_EQ(FMath::CeilToInt(4.0001f), 5);
}

TEST(MathUtility, FmodKeepsTheSignOfTheDividend)
{
	// The quotient is truncated towards zero, so -370 is -1 * 360 - 10 and the remainder is -10,
	// not 350.
	EXPECT_DOUBLE_EQ(FMath::Fmod(370.0, 360.0), 10.0);
	EXPECT_DOUBLE_EQ(FMath::Fmod(-370.0, 360.0), -10.0);
	EXPECT_FLOAT_EQ(FMath::Fmod(-30.f, 360.f), -30.f);
	// A zero divisor yields 0 here, where std::fmod would yield NaN.
	EXPECT_EQ(FMath::Fmod(5.0, 0.0), 0.0);
	// Frac measures up from the floor, -1.25 - (-2) = 0.75, while Fractional measures from the
	// truncated value, -1.25 - (-1) = -0.25. They differ only for negative input.
	EXPECT_DOUBLE_EQ(FMath::Frac(-1.25), 0.75);
	EXPECT_DOUBLE_EQ(FMath::Fractional(-1.25), -0.25);
}

TEST(MathUtility, FixedTurnTakesTheShorterWayAndBreaksTiesThroughZero)
{
	struct FCase
	{
		float Current;
		float Desired;
		float Rate;
		float Expected;
	};
	// Both angles are brought into one turn before the direction is chosen. For 10 to 350 the raw
	// gap of 340 is more than half a turn, so the turn goes down: 10 - 15 = -5, which wraps to
	// 355. For 720 to 45 the start becomes 0 and one step gives 10.
	const FCase Cases[] = {
		{100.f, 120.f, 5.f, 105.f},
		{100.f, 80.f, 5.f, 95.f},
		{100.f, 120.f, 50.f, 120.f},  // no overshoot
		{10.f, 350.f, 15.f, 355.f},   // down through 0
		{350.f, 10.f, 15.f, 5.f},     // up through 360
		{90.f, 270.f, 45.f, 45.f},    // exactly opposite, smaller: decreases
		{270.f, 90.f, 45.f, 315.f},   // exactly opposite, larger: increases
		{90.f, -90.f, 180.f, 270.f},  // the target is wrapped first
		{-30.f, 0.f, 0.f, 330.f},     // rate 0: wrapped current
		{720.f, 45.f, 10.f, 10.f},
		{0.f, -90.f, 360.f, 270.f},   // a full turn or more jumps to the target
		{12.f, 200.f, 1000.f, 200.f},
		{-0.f, 0.f, 5.f, 0.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Current << " -> " << Case.Desired << " by " << Case.Rate);
		const float Result = FMath::FixedTurn(Case.Current, Case.Desired, Case.Rate);
		EXPECT_FLOAT_EQ(Result, Case.Expected);
		// The result range is half open: 0 is allowed, 360 must come back as 0.
		EXPECT_GE(Result, 0.f);
		EXPECT_LT(Result, 360.f);
	}
}

TEST(MathUtility, FixedTurnHalfTurnsPassThroughZeroBothWays)
{
	// Facing 90 told to face -90: 90 -> 0 -> 270. Then back: 270 -> 360 -> 90.
	float Facing = 90.f;
	bool bPassedZero = false;
	for (int32 Frame = 0; Frame < 20 && Facing != 270.f; ++Frame)
	{
		// Each call turns 900 * 0.01 = 9 degrees, so the half turn takes 180 / 9 = 20 calls,
		// exactly the loop's limit. Only the first call is a tie; from 81 on, the way down through
		// 0 is the shorter one.
		Facing = FMath::FixedTurn(Facing, -90.f, 900.f * 0.01f);
		bPassedZero |= Facing < 5.f || Facing > 355.f;
		// Any facing strictly between 90 and 270 would mean the turn went the other way, through
		// 180.
		EXPECT_TRUE(Facing <= 90.f || Facing >= 270.f) << Facing;
	}
	EXPECT_FLOAT_EQ(Facing, 270.f);
	EXPECT_TRUE(bPassedZero);

	// Starting from 270 the tie breaks upwards, so the way back crosses 0 as well instead of
	// passing 180.
	for (int32 Frame = 0; Frame < 20 && Facing != 90.f; ++Frame)
	{
		Facing = FMath::FixedTurn(Facing, 90.f, 900.f * 0.01f);
		EXPECT_TRUE(Facing <= 90.f || Facing >= 270.f) << Facing;
	}
	EXPECT_FLOAT_EQ(Facing, 90.f);
}

TEST(MathUtility, FInterpToSnapsAndClampsTheStep)
{
	struct FCase
	{
		double Current;
		double Target;
		double DeltaTime;
		double Speed;
		double Expected;
	};
	// The step is the gap times DeltaTime * Speed, held between 0 and 1. In the first row that is
	// 10 * 0.5 = 5. The two tiny gaps straddle the snap limit: 0.00009 squared is 8.1e-9, 0.00011
	// squared is 1.21e-8.
	const FCase Cases[] = {
		{0.0, 10.0, 0.1, 5.0, 5.0},
		{0.0, 10.0, 1.0, 5.0, 10.0},        // the step is clamped to the whole way
		{0.0, 10.0, -1.0, 5.0, 0.0},        // and never goes backwards
		{0.0, 10.0, 0.1, 0.0, 10.0},        // no speed: snap
		{0.0, 10.0, 0.1, -2.0, 10.0},
		{0.0, 0.00009, 0.1, 1.0, 0.00009},  // squared gap below 1e-8: snap
		{0.0, 0.00011, 0.1, 1.0, 0.000011}, // just above: ease
		{-4.0, -4.0, 0.1, 1.0, -4.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Current << " -> " << Case.Target << " dt " << Case.DeltaTime << " speed " << Case.Speed);
		EXPECT_DOUBLE_EQ(FMath::FInterpTo(Case.Current, Case.Target, Case.DeltaTime, Case.Speed), Case.Expected);
	}
	EXPECT_FLOAT_EQ(FMath::FInterpTo(10.f, 0.f, 0.1f, 8.f), 2.f);
}

TEST(MathUtility, VInterpToSnapsBelowTheSquaredDistanceThreshold)
{
	struct FCase
	{
		FVector Target;
		float DeltaTime;
		float Speed;
		FVector Expected;
	};
	// The limit is coarser than the scalar one: vectors snap at a distance of about 0.01. In the
	// third row 0.25 * 2 = 0.5, so the result is half of the target.
	const FCase Cases[] = {
		{FVector(0.009, 0.0, 0.0), 0.1f, 1.f, FVector(0.009, 0.0, 0.0)},     // squared 8.1e-5: snap
		{FVector(0.011, 0.0, 0.0), 0.5f, 1.f, FVector(0.0055, 0.0, 0.0)},    // squared 1.21e-4: ease
		{FVector(100.0, -50.0, 20.0), 0.25f, 2.f, FVector(50.0, -25.0, 10.0)},
		{FVector(100.0, -50.0, 20.0), 1.f, 12.f, FVector(100.0, -50.0, 20.0)},
		{FVector(100.0, -50.0, 20.0), 0.25f, 0.f, FVector(100.0, -50.0, 20.0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Target << " dt " << Case.DeltaTime << " speed " << Case.Speed);
		const FVector Result = FMath::VInterpTo(FVector::ZeroVector, Case.Target, Case.DeltaTime, Case.Speed);
		// The tight tolerance works because the eased rows use time steps and speeds that are
		// exact in float.
		EXPECT_TRUE(Result.Equals(Case.Expected, 1e-12)) << Result;
	}
}

TEST(MathUtility, DeltaAnglesAndUnwinding)
{
	struct FCase
	{
		double A;
		double B;
		double Delta;
	};
	// Differences are wrapped by whole turns: 350 to 10 is -340, plus 360 gives 20. At exactly
	// half a turn the sign of the raw difference survives, so 180 and -180 are distinct results.
	const FCase Cases[] = {
		{0.0, 90.0, 90.0},
		{170.0, -170.0, 20.0},
		{-170.0, 170.0, -20.0},
		{350.0, 10.0, 20.0},
		{0.0, 190.0, -170.0},
		{0.0, 180.0, 180.0},
		{0.0, -180.0, -180.0},
		{10.0, 370.0, 0.0},
		{0.0, 900.0, 180.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.A << " to " << Case.B);
		EXPECT_DOUBLE_EQ(FMath::FindDeltaAngleDegrees(Case.A, Case.B), Case.Delta);
		EXPECT_FLOAT_EQ(FMath::FindDeltaAngleDegrees(static_cast<float>(Case.A), static_cast<float>(Case.B)), static_cast<float>(Case.Delta));
	}
	EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(190.0), -170.0);
	EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(-190.0), 170.0);
	EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(720.0), 0.0);
	EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(-180.0), -180.0);
}

TEST(MathUtility, RInterpToTurnsTheShortWay)
{
	// The yaw gap is 20 degrees across the 180 seam and the factor is 0.25 * 2 = 0.5, so yaw moves
	// 10 degrees to 180. Interpolating the raw numbers would pass through 0 instead.
	const FRotator Result = FMath::RInterpTo(FRotator(0.0, 170.0, 0.0), FRotator(0.0, -170.0, 0.0), 0.25f, 2.f);
	EXPECT_TRUE(Result.Equals(FRotator(0.0, 180.0, 0.0), 1e-9)) << Result;
	EXPECT_EQ(FMath::RInterpTo(FRotator(1.0, 2.0, 3.0), FRotator(4.0, 5.0, 6.0), 0.f, 2.f), FRotator(1.0, 2.0, 3.0));
}

class FMathRandTest : public testing::Test
{
protected:
	// The generator state is global, so without this reseed a later test's draws would depend on
	// which tests ran before it.
	void TearDown() override { FMath::RandInit(1); }
};

TEST_F(FMathRandTest, SeededSequencesAreTheFifteenBitLcg)
{
	struct FCase
	{
		int32 Seed;
		int32 Expected[8];
	};
	const FCase Cases[] = {
		{1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}},
		{12345, {7584, 19164, 25795, 22125, 5828, 23405, 27477, 5413}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Seed);
		// The second pass proves that seeding restarts the sequence instead of continuing it.
		for (int32 Pass = 0; Pass < 2; ++Pass)
		{
			FMath::RandInit(Case.Seed);
			for (const int32 Expected : Case.Expected)
			{
				EXPECT_EQ(FMath::Rand(), Expected);
			}
		}
	}
	// A negative seed is taken as its 32-bit pattern.
	FMath::RandInit(-1);
	EXPECT_EQ(FMath::Rand(), 35);
}

TEST_F(FMathRandTest, HelpersDrawFromTheSameStream)
{
	FMath::RandInit(1);
	// FRand takes one draw, 41, and divides by 32767, so the next Rand() must be the second number
	// of the sequence.
	EXPECT_FLOAT_EQ(FMath::FRand(), 41.f / 32767.f);
	EXPECT_EQ(FMath::Rand(), 18467);

	std::set<int32> Seen;
	for (int32 Draw = 0; Draw < 400; ++Draw)
	{
		// Both ends are included, which leaves six possible values, -2 to 3. The size check after
		// the loop needs every one of them to turn up, and the fixed seed makes that outcome
		// repeatable.
		const int32 Value = FMath::RandRange(-2, 3);
		ASSERT_GE(Value, -2);
		ASSERT_LE(Value, 3);
		Seen.insert(Value);
		const float F = FMath::FRandRange(5.f, 6.f);
		ASSERT_GE(F, 5.f);
		ASSERT_LE(F, 6.f);
		// An empty range gives 0 instead of dividing by zero.
		ASSERT_EQ(FMath::RandHelper(0), 0);
	}
	EXPECT_EQ(Seen.size(), 6u);
	EXPECT_EQ(FMath::RandRange(7, 7), 7);
}

TEST_F(FMathRandTest, SRandIsIndependentAndReproducible)
{
	FMath::SRandInit(99);
	const float First = FMath::SRand();
	const float Second = FMath::SRand();
	FMath::RandInit(1);
	EXPECT_EQ(FMath::Rand(), 41);
	FMath::SRandInit(99);
	// The replay must match bit for bit, although the other generator was seeded and drawn from in
	// between.
	EXPECT_EQ(FMath::SRand(), First);
	EXPECT_EQ(FMath::SRand(), Second);
	for (int32 Draw = 0; Draw < 1000; ++Draw)
	{
		const float Value = FMath::SRand();
		ASSERT_GE(Value, 0.f);
		// Strictly below 1, unlike FRandRange above, which may return its upper bound.
		ASSERT_LT(Value, 1.f);
	}
}
