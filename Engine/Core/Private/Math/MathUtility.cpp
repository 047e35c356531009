/*
 * Implements angle stepping, frame-by-frame interpolation, range mapping and two random number
 * streams. The InterpTo functions move a fraction of the remaining distance, DeltaTime *
 * InterpSpeed clamped to [0, 1], and snap to the target once close; VInterpConstantTo moves by a
 * fixed length instead. Rand and SRand each advance their own atomic state, so seeding one does
 * not affect the other.
 */
#include "Math/MathUtility.h"

#include "Math/Color.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

#include <atomic>
#include <bit>

namespace
{
// An angle in [0, 360), in float.
float WrapDegrees360(float Angle)
{
	// fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
	Angle = std::fmod(Angle, 360.f);
	if (Angle < 0.f)
	{
		Angle += 360.f;
		// A tiny negative angle plus 360 can round to exactly 360 in float, which would fall
		// outside the range.
		if (Angle >= 360.f)
		{
			Angle = 0.f;
		}
	}
	return Angle;
}

// The process-wide streams. Updated with a compare-and-swap so that concurrent callers each get
// a distinct step of the one sequence.
std::atomic<uint32> GRandState{1};
std::atomic<uint32> GSRandState{0};

uint32 AdvanceState(std::atomic<uint32>& State, uint32 Multiplier, uint32 Increment)
{
	uint32 Old = State.load(std::memory_order_relaxed);
	uint32 New;
	do
	{
		// When another thread got in first, the failed exchange reloads Old, so New has to be
		// recomputed inside the loop. Unsigned arithmetic wraps modulo 2^32 by design.
		New = Old * Multiplier + Increment;
	} while (!State.compare_exchange_weak(Old, New, std::memory_order_relaxed));
	return New;
}
}

float FMath::FixedTurn(float InCurrent, float InDesired, float DeltaRate)
{
	if (DeltaRate == 0.f)
	{
		return WrapDegrees360(InCurrent);
	}
	if (DeltaRate >= 360.f)
	{
		return WrapDegrees360(InDesired);
	}

	const float Current = WrapDegrees360(InCurrent);
	const float Desired = WrapDegrees360(InDesired);
	// The sign of the rate is dropped because the direction follows from the shorter way round:
	// 350 to 10 at rate 5 goes up to 355, not down.
	const float Rate = std::fabs(DeltaRate);
	float Result = Current;
	if (Current > Desired)
	{
		if (Current - Desired < 180.f)
		{
			Result -= Min(Current - Desired, Rate);
		}
		else
		{
			Result += Min(Desired + 360.f - Current, Rate);
		}
	}
	else
	{
		if (Desired - Current < 180.f)
		{
			Result += Min(Desired - Current, Rate);
		}
		else
		{
			Result -= Min(Current + 360.f - Desired, Rate);
		}
	}
	return WrapDegrees360(Result);
}

FVector FMath::VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed)
{
	if (InterpSpeed <= 0.f)
	{
		return Target;
	}
	const FVector Dist = Target - Current;
	if (Dist.SizeSquared() < UE_DOUBLE_KINDA_SMALL_NUMBER)
	{
		return Target;
	}
	return Current + Dist * static_cast<double>(Clamp(DeltaTime * InterpSpeed, 0.f, 1.f));
}

FVector FMath::VInterpConstantTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed)
{
	const FVector Delta = Target - Current;
	const double DeltaM = Delta.Size();
	const double MaxStep = static_cast<double>(InterpSpeed) * static_cast<double>(DeltaTime);
	if (DeltaM > MaxStep)
	{
		if (MaxStep > 0.0)
		{
			// DeltaM exceeds a positive MaxStep here, so the division cannot be by zero. A zero or
			// negative step leaves Current where it is.
			return Current + Delta / DeltaM * MaxStep;
		}
		return Current;
	}
	return Target;
}

FVector2D FMath::Vector2DInterpTo(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed)
{
	if (InterpSpeed <= 0.f)
	{
		return Target;
	}
	const FVector2D Dist = Target - Current;
	if (Dist.SizeSquared() < UE_DOUBLE_KINDA_SMALL_NUMBER)
	{
		return Target;
	}
	return Current + Dist * static_cast<double>(Clamp(DeltaTime * InterpSpeed, 0.f, 1.f));
}

FRotator FMath::RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed)
{
	// Tested before the speed, so a zero DeltaTime returns Current even when a speed of zero would
	// otherwise jump to Target.
	if (DeltaTime == 0.f || Current == Target)
	{
		return Current;
	}
	if (InterpSpeed <= 0.f)
	{
		return Target;
	}
	// Normalizing takes the short way round: from 170 to -170 the raw difference of -340 becomes
	// 20.
	const FRotator Delta = (Target - Current).GetNormalized();
	if (Delta.IsNearlyZero())
	{
		return Target;
	}
	const double Alpha = static_cast<double>(Clamp(DeltaTime * InterpSpeed, 0.f, 1.f));
	return (Current + Delta * Alpha).GetNormalized();
}

FLinearColor FMath::CInterpTo(const FLinearColor& Current, const FLinearColor& Target, float DeltaTime, float InterpSpeed)
{
	if (InterpSpeed <= 0.f)
	{
		return Target;
	}
	const FLinearColor Dist = Target - Current;
	if (FLinearColor::Dist(Current, Target) < UE_KINDA_SMALL_NUMBER)
	{
		return Target;
	}
	return Current + Dist * Clamp(DeltaTime * InterpSpeed, 0.f, 1.f);
}

double FMath::GetMappedRangeValueClamped(const FVector2D& InputRange, const FVector2D& OutputRange, double Value)
{
	// Clamping the fraction instead of the result also works when the output range runs downwards.
	const double ClampedPct = Clamp(GetRangePct(InputRange.X, InputRange.Y, Value), 0.0, 1.0);
	return Lerp(OutputRange.X, OutputRange.Y, ClampedPct);
}

double FMath::GetMappedRangeValueUnclamped(const FVector2D& InputRange, const FVector2D& OutputRange, double Value)
{
	return Lerp(OutputRange.X, OutputRange.Y, GetRangePct(InputRange.X, InputRange.Y, Value));
}

int32 FMath::Rand()
{
	const uint32 State = AdvanceState(GRandState, 214013u, 2531011u);
	// Returns bits 16 to 30, a value from 0 to 32767. From the initial state 1, the next state is
	// 2745024 and the first result 41.
	return static_cast<int32>((State >> 16) & 0x7FFFu);
}

void FMath::RandInit(int32 Seed)
{
	GRandState.store(static_cast<uint32>(Seed), std::memory_order_relaxed);
}

void FMath::SRandInit(int32 Seed)
{
	GSRandState.store(static_cast<uint32>(Seed), std::memory_order_relaxed);
}

// Returns the current state of the SRand stream, not the seed it began with. Passing it to
// SRandInit later resumes the sequence from this point.
int32 FMath::GetRandSeed()
{
	return static_cast<int32>(GSRandState.load(std::memory_order_relaxed));
}

float FMath::SRand()
{
	// The low 23 bits of the state become the mantissa of a float in [1, 2).
	const uint32 State = AdvanceState(GSRandState, 196314165u, 907633515u);
	// 0x3F800000 is the bit pattern of 1.0f; subtracting 1 afterwards gives a result in [0, 1).
	const float InOneToTwo = std::bit_cast<float>(0x3F800000u | (State & 0x007FFFFFu));
	return InOneToTwo - 1.f;
}
