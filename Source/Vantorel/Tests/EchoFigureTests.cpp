// Figure looks and echo marks: colours, materials by kind, the intent arrow, the bump cross and
// the trail.

#include "Components/PoseableMeshComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "EchoFigure.h"
#include "EchoLoop.h"
#include "Engine/World.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "GameWorldTest.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace
{
// Null means either no component or a slot 0 material that is not a dynamic instance. The tests
// use that null to show that a part never got its own material, and they compare returned pointers
// to show that a material was reused instead of remade.
UMaterialInstanceDynamic* SlotMID(const UMeshComponent* Component)
{
	return Component ? Cast<UMaterialInstanceDynamic>(Component->GetMaterial(0)) : nullptr;
}

// Reads the value stored on the instance. The check is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value, so after a null instance or a missing
// parameter the caller goes on with transparent black.
FLinearColor StoredColor(const UMaterialInstanceDynamic* MID)
{
	FLinearColor Value(0.f, 0.f, 0.f, 0.f);
	EXPECT_TRUE(MID && MID->GetStoredVectorParameterValue(TEXT("Color"), Value));
	return Value;
}

// No scalar the tests expect is negative, so the starting -1 makes the caller's own comparison
// fail as well when the parameter was not found.
float StoredScalar(const UMaterialInstanceDynamic* MID, const TCHAR* Name)
{
	float Value = -1.f;
	EXPECT_TRUE(MID && MID->GetStoredScalarParameterValue(Name, Value)) << FString(Name);
	return Value;
}

// A null instance or a missing parent gives an empty string, so a comparison with a material name
// fails instead of crashing.
FString ParentName(const UMaterialInstanceDynamic* MID)
{
	const UMaterialInterface* Parent = MID ? MID->GetParentMaterial() : nullptr;
	return Parent ? Parent->GetName() : FString();
}

class FFigureTest : public FGameWorldTest
{
protected:

	// A failed spawn is recorded here but does not stop the test, since a function returning a
	// value cannot use ASSERT_NE. Each caller has to assert on the result itself before
	// dereferencing it.
	AEchoFigure* Spawn(bool bIsPlayer)
	{
		AEchoFigure* Figure = SpawnFigure(World, bIsPlayer);
		EXPECT_NE(Figure, nullptr);
		return Figure;
	}

};

// The three values are set independently, so a test can ask for combinations such as a blocked
// Wait or a blocked move on an inactive forecast.
FEchoPreview Forecast(EEchoAction Action, bool bActive, bool bBlocked)
{
	FEchoPreview Preview;
	Preview.NextAction = Action;
	Preview.bActive = bActive;
	Preview.bBlocked = bBlocked;
	return Preview;
}

// Both ends of the range are included, and a Last below First counts nothing: the growth test
// passes 0 and -1 once the whole trail is in use and gets 0. It reads each segment's own
// visibility flag, not whether the segment would really be drawn.
int32 CountVisible(const AEchoFigure* Figure, int32 First = 0, int32 Last = AEchoFigure::NumTrailSegments - 1)
{
	int32 Count = 0;
	for (int32 Index = First; Index <= Last; ++Index)
	{
		Count += Figure->TrailSegments[Index]->GetVisibleFlag() ? 1 : 0;
	}
	return Count;
}
} // namespace

// --- Colours --------------------------------------------------------------------------------------

TEST(EchoColorTest, HexTextsDecodeThroughSRGB)
{
	struct FCase
	{
		const TCHAR* Hex;
		FLinearColor Expected;
	};
	// Colour channels go through the sRGB curve: 7f is 127/255 = 0.498, and ((0.498 + 0.055) /
	// 1.055)^2.4 = 0.2122. Alpha does not, so 80 stays 128/255. Texts of 3, 6 or 8 digits decode
	// here, while lengths 0, 5 and 7 give all zeros. Alpha tells the two kinds of black apart: 1
	// for a real 000000, 0 for a text of the wrong length.
	const FCase Cases[] = {
		{TEXT("7fe3ff"), FLinearColor(0.2122f, 0.7682f, 1.0f, 1.0f)},
		{TEXT("#7fe3ff"), FLinearColor(0.2122f, 0.7682f, 1.0f, 1.0f)},
		{TEXT("ff5370"), FLinearColor(1.0f, 0.0865f, 0.1620f, 1.0f)},
		{TEXT("FF5370"), FLinearColor(1.0f, 0.0865f, 0.1620f, 1.0f)},
		{TEXT("fff"), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)},
		{TEXT("000000"), FLinearColor(0.0f, 0.0f, 0.0f, 1.0f)},
		{TEXT("ffffff80"), FLinearColor(1.0f, 1.0f, 1.0f, 128.f / 255.f)},
		// Only one number sign is skipped.
		{TEXT("##ffffff"), FLinearColor(0.0f, 0.0f, 0.0f, 0.0f)},
		{TEXT(""), FLinearColor(0.0f, 0.0f, 0.0f, 0.0f)},
		{TEXT("#"), FLinearColor(0.0f, 0.0f, 0.0f, 0.0f)},
		{TEXT("12345"), FLinearColor(0.0f, 0.0f, 0.0f, 0.0f)},
		{TEXT("1234567"), FLinearColor(0.0f, 0.0f, 0.0f, 0.0f)},
		// Non-hex characters count as 0.
		{TEXT("zz5370"), FLinearColor(0.0f, 0.0865f, 0.1620f, 1.0f)},
	};
	for (const FCase& Case : Cases)
	{
		// The expected channels are rounded to four decimals, hence the tolerance of 1e-4.
		EXPECT_TRUE(ColorNear(HexToLinearColor(Case.Hex), Case.Expected, 1e-4f)) << "\"" << FString(Case.Hex) << "\"";
	}
	// Small values use the linear part of the curve.
	EXPECT_NEAR(HexToLinearColor(TEXT("0a0000")).R, (10.f / 255.f) / 12.92f, 1e-6f);
}

TEST(EchoColorTest, EveryEchoNumberMapsOntoThePalette)
{
	struct FCase
	{
		int32 Index;
		int32 Entry;
	};
	// The remainder must be wrapped to stay in 0..5, because C++ keeps the sign of the dividend:
	// -7 % 6 is -1, and adding 6 gives entry 5. At the extremes INT_MAX lands on 1, and INT_MIN
	// has remainder -2 and lands on 4. Taking the absolute value first would not work for INT_MIN,
	// which has no positive counterpart in an int32.
	const FCase Cases[] = {
		{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 0}, {13, 1}, {-1, 5}, {-6, 0}, {-7, 5}, {INT_MAX, INT_MAX % 6},
		{INT_MIN, ((INT_MIN % 6) + 6) % 6},
	};
	for (const FCase& Case : Cases)
	{
		// Both sides decode the same text with the same function, so they have to match exactly.
		EXPECT_TRUE(ColorNear(GetEchoColor(Case.Index), HexToLinearColor(EchoPalette[Case.Entry]), 0.f)) << "echo " << Case.Index;
	}
	// The loop above compares against EchoPalette itself and would not notice a reordered or
	// edited palette. These two literals pin its first and last entries.
	EXPECT_TRUE(ColorNear(GetEchoColor(0), HexToLinearColor(TEXT("ff9f43")), 0.f));
	EXPECT_TRUE(ColorNear(GetEchoColor(-1), HexToLinearColor(TEXT("eccc68")), 0.f));
}

// --- Looks ----------------------------------------------------------------------------------------

TEST_F(FFigureTest, SpawnNeedsAWorld)
{
	EXPECT_EQ(SpawnFigure(nullptr, true), nullptr);
	EXPECT_EQ(SpawnFigure(nullptr, false), nullptr);
}

TEST_F(FFigureTest, PlayerLooksOpaqueWithAGlowAndTurnsRedWhenDead)
{
	AEchoFigure* Player = Spawn(true);
	ASSERT_NE(Player, nullptr);
	EXPECT_TRUE(Player->IsPlayer());
	EXPECT_TRUE(VectorNear(Player->GetActorScale3D(), FVector(1.0, 1.0, 1.0)));

	// The pointers are kept so that the checks after SetDead can tell a recoloured material from a
	// replaced one.
	UMaterialInstanceDynamic* BodyMID = SlotMID(Player->Body);
	UMaterialInstanceDynamic* GlowMID = SlotMID(Player->Glow);
	ASSERT_NE(BodyMID, nullptr);
	ASSERT_NE(GlowMID, nullptr);
	EXPECT_EQ(ParentName(BodyMID), FString(TEXT("M_Graybox")));
	EXPECT_EQ(ParentName(GlowMID), FString(TEXT("M_Glow")));
	EXPECT_TRUE(Player->Body->CastShadow);
	EXPECT_FALSE(Player->Body->bRenderCustomDepth);
	EXPECT_TRUE(Player->Glow->GetVisibleFlag());
	EXPECT_TRUE(VectorNear(Player->Glow->GetRelativeScale3D(), FVector(1.7, 1.7, 1.0), 1e-5));

	EXPECT_TRUE(ColorNear(StoredColor(BodyMID), HexToLinearColor(TEXT("f5f6fa")), 0.f));
	EXPECT_TRUE(ColorNear(Player->GetBodyColor(), HexToLinearColor(TEXT("f5f6fa")), 0.f));
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("Emissive")), 0.35f);
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("SoftSpec")), 0.35f);
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("RimSheen")), 0.3f);
	EXPECT_TRUE(ColorNear(StoredColor(GlowMID), HexToLinearColor(TEXT("7fe3ff")), 0.f));
	EXPECT_FLOAT_EQ(StoredScalar(GlowMID, TEXT("Intensity")), 0.55f);
	// The echo marks of a player never get materials.
	EXPECT_EQ(SlotMID(Player->Arrow), nullptr);
	EXPECT_EQ(SlotMID(Player->BumpX1), nullptr);
	EXPECT_EQ(SlotMID(Player->TrailSegments[0]), nullptr);

	// No frame is ticked here: the colours and the emissive strength switch inside the call, while
	// the fall pose blends in over later ticks.
	Player->SetDead(true);
	EXPECT_TRUE(Player->IsDead());
	EXPECT_EQ(SlotMID(Player->Body), BodyMID) << "the material is made once and kept";
	EXPECT_EQ(SlotMID(Player->Glow), GlowMID);
	EXPECT_TRUE(ColorNear(StoredColor(BodyMID), HexToLinearColor(TEXT("ff5370")), 0.f));
	EXPECT_TRUE(ColorNear(StoredColor(GlowMID), HexToLinearColor(TEXT("ff5370")), 0.f));
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("Emissive")), 1.5f);

	// Reviving has to undo everything death changed: the body colour, the glow colour and the
	// body's emissive strength.
	Player->SetDead(false);
	EXPECT_TRUE(ColorNear(StoredColor(BodyMID), HexToLinearColor(TEXT("f5f6fa")), 0.f));
	EXPECT_TRUE(ColorNear(StoredColor(GlowMID), HexToLinearColor(TEXT("7fe3ff")), 0.f));
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("Emissive")), 0.35f);

	// A player has no echo number.
	Player->SetIndex(3);
	// The number 3 is ignored, and a player keeps the same -1 that an echo has before it gets its
	// number.
	EXPECT_EQ(Player->GetEchoIndex(), -1);
}

TEST_F(FFigureTest, SettingTheSameFlagAgainReappliesNothing)
{
	AEchoFigure* Player = Spawn(true);
	ASSERT_NE(Player, nullptr);
	// This first call is the real change of state. It has to come before the marker value is
	// written, because it applies the dead look and sets Emissive itself.
	Player->SetDead(true);
	UMaterialInstanceDynamic* BodyMID = SlotMID(Player->Body);
	// Mark the material; a re-applied look would overwrite it.
	BodyMID->SetScalarParameterValue(TEXT("Emissive"), 9.f);
	Player->SetDead(true);
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("Emissive")), 9.f);

	AEchoFigure* Echo = Spawn(false);
	ASSERT_NE(Echo, nullptr);
	// As with the dead flag, the first call changes the number from -1 to 2 and recolours the
	// body, so the marker can only be written after it.
	Echo->SetIndex(2);
	UMaterialInstanceDynamic* EchoMID = SlotMID(Echo->Body);
	EchoMID->SetScalarParameterValue(TEXT("Emissive"), 9.f);
	Echo->SetIndex(2);
	EXPECT_FLOAT_EQ(StoredScalar(EchoMID, TEXT("Emissive")), 9.f);
}

TEST_F(FFigureTest, EchoLooksTranslucentInItsPaletteColour)
{
	AEchoFigure* Echo = Spawn(false);
	ASSERT_NE(Echo, nullptr);
	EXPECT_FALSE(Echo->IsPlayer());
	EXPECT_EQ(Echo->GetEchoIndex(), -1);
	// The scale sits on the actor, so it also shrinks the offsets of attached marks: the arrow's
	// 40 units become 34 in the world.
	EXPECT_TRUE(VectorNear(Echo->GetActorScale3D(), FVector(0.85, 0.85, 0.85)));
	EXPECT_FALSE(Echo->Glow->GetVisibleFlag());
	EXPECT_FALSE(Echo->Body->CastShadow);
	EXPECT_TRUE(Echo->Body->bRenderCustomDepth);

	UMaterialInstanceDynamic* BodyMID = SlotMID(Echo->Body);
	UMaterialInstanceDynamic* ArrowMID = SlotMID(Echo->Arrow);
	UMaterialInstanceDynamic* BumpMID = SlotMID(Echo->BumpX1);
	ASSERT_NE(BodyMID, nullptr);
	ASSERT_NE(ArrowMID, nullptr);
	ASSERT_NE(BumpMID, nullptr);
	EXPECT_EQ(ParentName(BodyMID), FString(TEXT("M_Ghost")));
	EXPECT_EQ(ParentName(ArrowMID), FString(TEXT("M_Graybox")));
	EXPECT_EQ(SlotMID(Echo->BumpX2), BumpMID) << "both bars share one material";
	// An echo's glow is hidden and gets no material, the mirror image of a player's arrow, cross
	// and trail.
	EXPECT_EQ(SlotMID(Echo->Glow), nullptr);

	// A fresh echo shows entry 0 until it gets its number.
	const FLinearColor Orange = HexToLinearColor(TEXT("ff9f43"));
	// The unset number -1 is not passed through the palette wrap, which would pick entry 5 instead
	// of entry 0.
	EXPECT_TRUE(ColorNear(StoredColor(BodyMID), Orange, 0.f));
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("Emissive")), 0.6f);
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("Opacity")), 0.55f);
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("FresnelStrength")), 2.5f);
	EXPECT_TRUE(ColorNear(StoredColor(ArrowMID), Orange, 0.f));
	EXPECT_FLOAT_EQ(StoredScalar(ArrowMID, TEXT("Emissive")), 1.5f);
	EXPECT_TRUE(ColorNear(StoredColor(BumpMID), HexToLinearColor(TEXT("ff5370")), 0.f));
	EXPECT_FLOAT_EQ(StoredScalar(BumpMID, TEXT("Emissive")), 3.f);

	// Three trail materials, six segments each, older ones fainter.
	const float Opacities[] = {0.04f, 0.07f, 0.10f};
	UMaterialInstanceDynamic* SpanMIDs[3] = {};
	for (int32 Index = 0; Index < AEchoFigure::NumTrailSegments; ++Index)
	{
		UMaterialInstanceDynamic* MID = SlotMID(Echo->TrailSegments[Index]);
		ASSERT_NE(MID, nullptr) << "segment " << Index;
		// Segments 0 to 5 form the oldest span, 6 to 11 the middle one and 12 to 17 the newest, so
		// opacity rises with the index.
		const int32 Span = Index / 6;
		// The first segment of a span supplies the material that its other five must share.
		if (!SpanMIDs[Span])
		{
			SpanMIDs[Span] = MID;
		}
		EXPECT_EQ(MID, SpanMIDs[Span]) << "segment " << Index;
	}
	// Comparing neighbours is enough: if spans 0 and 2 shared a material, it could not hold both
	// 0.04 and 0.10 as its opacity in the loop below.
	EXPECT_NE(SpanMIDs[0], SpanMIDs[1]);
	EXPECT_NE(SpanMIDs[1], SpanMIDs[2]);
	for (int32 Span = 0; Span < 3; ++Span)
	{
		EXPECT_EQ(ParentName(SpanMIDs[Span]), FString(TEXT("M_Ghost")));
		EXPECT_TRUE(ColorNear(StoredColor(SpanMIDs[Span]), Orange, 0.f));
		EXPECT_FLOAT_EQ(StoredScalar(SpanMIDs[Span], TEXT("Opacity")), Opacities[Span]);
		EXPECT_FLOAT_EQ(StoredScalar(SpanMIDs[Span], TEXT("Emissive")), 1.f);
		EXPECT_FLOAT_EQ(StoredScalar(SpanMIDs[Span], TEXT("Intensity")), 1.f);
		EXPECT_FLOAT_EQ(StoredScalar(SpanMIDs[Span], TEXT("FresnelStrength")), 1.5f);
	}

	// A new number recolours body, arrow and trail in place; the cross stays red.
	Echo->SetIndex(0);
	// The number is taken over even though the colour stays the same, because -1 and 0 both show
	// entry 0.
	EXPECT_EQ(Echo->GetEchoIndex(), 0);
	EXPECT_TRUE(ColorNear(StoredColor(BodyMID), Orange, 0.f));
	// 7 wraps to palette entry 1, since 7 % 6 = 1.
	Echo->SetIndex(7);
	const FLinearColor Violet = HexToLinearColor(TEXT("c56cf0"));
	EXPECT_EQ(SlotMID(Echo->Body), BodyMID);
	EXPECT_EQ(SlotMID(Echo->Arrow), ArrowMID);
	EXPECT_TRUE(ColorNear(StoredColor(BodyMID), Violet, 0.f));
	EXPECT_TRUE(ColorNear(Echo->GetBodyColor(), Violet, 0.f));
	EXPECT_TRUE(ColorNear(StoredColor(ArrowMID), Violet, 0.f));
	// Segment 17 belongs to the newest span, so this looks at one of the three trail materials.
	EXPECT_TRUE(ColorNear(StoredColor(SlotMID(Echo->TrailSegments[17])), Violet, 0.f));
	EXPECT_TRUE(ColorNear(StoredColor(BumpMID), HexToLinearColor(TEXT("ff5370")), 0.f));

	// Death changes an echo's pose, not its colours.
	Echo->SetDead(true);
	// A player's body turns red and rises to an emissive strength of 1.5 here; an echo's keeps its
	// palette colour and its 0.6.
	EXPECT_TRUE(ColorNear(StoredColor(BodyMID), Violet, 0.f));
	EXPECT_FLOAT_EQ(StoredScalar(BodyMID, TEXT("Emissive")), 0.6f);
	EXPECT_FALSE(Echo->Glow->GetVisibleFlag());
}

// --- Intent arrow and bump cross --------------------------------------------------------------

TEST_F(FFigureTest, PlayerShowsNoMarks)
{
	AEchoFigure* Player = Spawn(true);
	ASSERT_NE(Player, nullptr);
	// An active, blocked move to the right would show the arrow and both bars on an echo, so
	// whatever stays hidden here is hidden because the figure is a player.
	Player->SetPreview(Forecast(EEchoAction::Right, true, true));
	EXPECT_FALSE(Player->Arrow->GetVisibleFlag());
	EXPECT_FALSE(Player->BumpX1->GetVisibleFlag());
	EXPECT_FALSE(Player->BumpX2->GetVisibleFlag());

	Player->MoveTo(FVector(0.0, 0.0, 0.0), 0.f);
	// Two tweened moves after the jump would leave an echo with two trail points and two visible
	// spans.
	Player->MoveTo(FVector(100.0, 0.0, 0.0), 0.11f);
	Player->MoveTo(FVector(200.0, 0.0, 0.0), 0.11f);
	EXPECT_TRUE(Player->GetTrailPoints().IsEmpty());
	EXPECT_EQ(CountVisible(Player), 0);
}

TEST_F(FFigureTest, ArrowAndCrossPointAtTheNextCell)
{
	struct FCase
	{
		EEchoAction Action;
		bool bActive;
		bool bBlocked;
		bool bArrow;
		bool bCross;
		FVector Direction;
		double BarYaw1;
		double BarYaw2;
	};
	// Each bar is turned 45 degrees to either side of the move's yaw. Up the grid is world -Y, a
	// yaw of -90, which gives -45 and -135; Left is 180, which gives 225 and 135. The direction
	// and yaws of the last two rows are not read, because those rows show no arrow.
	const FCase Cases[] = {
		{EEchoAction::Right, true, false, true, false, FVector(1.0, 0.0, 0.0), 45.0, -45.0},
		{EEchoAction::Right, true, true, true, true, FVector(1.0, 0.0, 0.0), 45.0, -45.0},
		{EEchoAction::Up, true, true, true, true, FVector(0.0, -1.0, 0.0), -45.0, -135.0},
		{EEchoAction::Down, true, false, true, false, FVector(0.0, 1.0, 0.0), 135.0, 45.0},
		{EEchoAction::Left, true, true, true, true, FVector(-1.0, 0.0, 0.0), 225.0, 135.0},
		{EEchoAction::Wait, true, true, false, false, FVector::ZeroVector, 0.0, 0.0},
		{EEchoAction::Right, false, true, false, false, FVector::ZeroVector, 0.0, 0.0},
	};
	// One echo goes through all the cases, so the order matters: Down must hide the cross that the
	// blocked Up showed, and Wait must hide both marks left by Left.
	AEchoFigure* Echo = Spawn(false);
	ASSERT_NE(Echo, nullptr);
	// Standing away from the origin makes relative and world positions differ, so the check of the
	// arrow's world position means something.
	Echo->MoveTo(FVector(300.0, 200.0, 0.0), 0.f);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "action " << static_cast<int>(Case.Action) << " active " << Case.bActive << " blocked " << Case.bBlocked);
		Echo->SetPreview(Forecast(Case.Action, Case.bActive, Case.bBlocked));
		EXPECT_EQ(Echo->Arrow->GetVisibleFlag(), Case.bArrow);
		EXPECT_EQ(Echo->BumpX1->GetVisibleFlag(), Case.bCross);
		EXPECT_EQ(Echo->BumpX2->GetVisibleFlag(), Case.bCross);
		if (!Case.bArrow)
		{
			continue;
		}
		// A flat arrowhead: the cone's axis along the move, its X axis straight up.
		const FQuat ArrowRotation = Echo->Arrow->GetComponentQuat();
		EXPECT_TRUE(VectorNear(ArrowRotation.GetAxisZ(), Case.Direction, 1e-6)) << ArrowRotation.GetAxisZ();
		EXPECT_TRUE(VectorNear(ArrowRotation.GetAxisX(), FVector(0.0, 0.0, 1.0), 1e-6)) << ArrowRotation.GetAxisX();
		EXPECT_TRUE(VectorNear(Echo->Arrow->GetRelativeLocation(), FVector(40.0 * Case.Direction.X, 40.0 * Case.Direction.Y, 4.0)));
		// The thin axis is X, which points up, so the cone is squashed flat against the floor. Its
		// length along the move is the 0.3 on Z.
		EXPECT_TRUE(VectorNear(Echo->Arrow->GetRelativeScale3D(), FVector(0.04, 0.26, 0.3)));
		// The echo's scale shrinks the offset: 34 units from its centre.
		EXPECT_TRUE(VectorNear(Echo->Arrow->GetComponentLocation(), FVector(300.0, 200.0, 0.0) + FVector(34.0 * Case.Direction.X, 34.0 * Case.Direction.Y, 3.4), 1e-6));

		// Placed even while the cross is hidden.
		const FVector CrossAt(40.0 * Case.Direction.X, 40.0 * Case.Direction.Y, 7.0);
		// At height 7 the cross lies above the arrow, which sits at 4 at the same horizontal
		// offset.
		EXPECT_TRUE(VectorNear(Echo->BumpX1->GetRelativeLocation(), CrossAt));
		EXPECT_TRUE(VectorNear(Echo->BumpX2->GetRelativeLocation(), CrossAt));
		// Compared as quaternions because a yaw of 225 may be read back as -135, the same rotation
		// with different numbers.
		EXPECT_TRUE(FQuat(Echo->BumpX1->GetRelativeRotation()).Equals(FQuat(FRotator(0.0, Case.BarYaw1, 0.0)), 1e-6));
		EXPECT_TRUE(FQuat(Echo->BumpX2->GetRelativeRotation()).Equals(FQuat(FRotator(0.0, Case.BarYaw2, 0.0)), 1e-6));
		EXPECT_TRUE(VectorNear(Echo->BumpX1->GetRelativeScale3D(), FVector(0.42, 0.07, 0.03)));
		// The bars cross at right angles.
		EXPECT_NEAR(Echo->BumpX1->GetComponentQuat().GetAxisX() | Echo->BumpX2->GetComponentQuat().GetAxisX(), 0.0, 1e-9);
	}
}

TEST_F(FFigureTest, MarksDoNotTurnWithTheFacing)
{
	AEchoFigure* Echo = Spawn(false);
	ASSERT_NE(Echo, nullptr);
	Echo->SetPreview(Forecast(EEchoAction::Right, true, true));
	// Taken in world space, so a rotation of any parent would show up as well as one of the arrow
	// itself.
	const FQuat Before = Echo->Arrow->GetComponentQuat();
	Echo->PlayBump(FIntPoint(0, 1));
	// The lunge leans Model on this frame, so an arrow attached beneath Model would tilt along
	// with it.
	Echo->Tick(0.1f);
	EXPECT_TRUE(Echo->Arrow->GetComponentQuat().Equals(Before, 1e-9));
	EXPECT_TRUE(Echo->Arrow->GetVisibleFlag()) << "only a new forecast changes the marks";
}

// --- Trail ------------------------------------------------------------------------------------

TEST_F(FFigureTest, TrailGrowsOneSpanPerMoveUpToThree)
{
	AEchoFigure* Echo = Spawn(false);
	ASSERT_NE(Echo, nullptr);
	// The jump sets the starting point without recording it, so the first tweened move begins with
	// an empty trail.
	Echo->MoveTo(FVector(0.0, 0.0, 0.0), 0.f);
	EXPECT_EQ(CountVisible(Echo), 0) << "right after a jump";

	const FVector Targets[] = {FVector(100.0, 0.0, 0.0), FVector(100.0, 100.0, 0.0), FVector(200.0, 100.0, 0.0), FVector(200.0, 200.0, 0.0)};
	// Spans fill from the newest end: one move uses segments 12 to 17, two moves 6 to 17, three
	// all 18. The fourth move drops the oldest span instead of growing the trail.
	const int32 FirstVisible[] = {12, 6, 0, 0};
	for (int32 Move = 0; Move < 4; ++Move)
	{
		SCOPED_TRACE(testing::Message() << "after " << Move + 1 << " moves");
		Echo->MoveTo(Targets[Move], 0.11f);
		EXPECT_EQ(Echo->GetTrailPoints().Num(), FMath::Min(Move + 1, 3));
		// Once FirstVisible is 0 this range is 0 to -1, which counts as empty.
		EXPECT_EQ(CountVisible(Echo, 0, FirstVisible[Move] - 1), 0);
		EXPECT_EQ(CountVisible(Echo, FirstVisible[Move], 17), 18 - FirstVisible[Move]);
		// The trail already reaches the destination while the figure is on its way.
		// The last piece ends at t = 6 x 0.1666667, a hair past the target.
		EXPECT_TRUE(VectorNear(Echo->TrailSegments[17]->GetEndPosition(), FVector(Targets[Move].X, Targets[Move].Y, 6.0), 1e-4));
	}
	// A trail point is the place a move started from; the current target is not among them. Four
	// moves started at the origin, Targets[0], Targets[1] and Targets[2], and with room for three
	// the origin was dropped.
	EXPECT_TRUE(VectorNear(Echo->GetTrailPoints()[0], Targets[0]));

	// A jump empties it again.
	Echo->MoveTo(FVector(500.0, 500.0, 0.0), 0.f);
	EXPECT_TRUE(Echo->GetTrailPoints().IsEmpty());
	EXPECT_EQ(CountVisible(Echo), 0);
}

TEST_F(FFigureTest, FirstSpanIsStraight)
{
	AEchoFigure* Echo = Spawn(false);
	ASSERT_NE(Echo, nullptr);
	Echo->MoveTo(FVector(0.0, 0.0, 40.0), 0.f);
	// A single span has only two knots, so both tangents are one-sided and equal the full 120
	// units. Split into six pieces, that gives 20 units per piece for both length and tangent.
	Echo->MoveTo(FVector(120.0, 0.0, 40.0), 0.11f);
	for (int32 Index = 12; Index < 18; ++Index)
	{
		const USplineMeshComponent* Segment = Echo->TrailSegments[Index];
		const double Start = (Index - 12) * 20.0;
		EXPECT_TRUE(VectorNear(Segment->GetStartPosition(), FVector(Start, 0.0, 6.0), 1e-4)) << Index << " " << Segment->GetStartPosition();
		EXPECT_TRUE(VectorNear(Segment->GetEndPosition(), FVector(Start + 20.0, 0.0, 6.0), 1e-4)) << Index;
		EXPECT_TRUE(VectorNear(Segment->GetStartTangent(), FVector(20.0, 0.0, 0.0), 1e-4)) << Index << " " << Segment->GetStartTangent();
		EXPECT_TRUE(VectorNear(Segment->GetEndTangent(), FVector(20.0, 0.0, 0.0), 1e-4)) << Index;
	}
}

TEST_F(FFigureTest, TrailFollowsOneSmoothCurveAtFloorHeight)
{
	AEchoFigure* Echo = Spawn(false);
	ASSERT_NE(Echo, nullptr);
	// Figure heights vary; the trail lies at 6 all the same.
	Echo->MoveTo(FVector(0.0, 0.0, 30.0), 0.f);
	Echo->MoveTo(FVector(100.0, 0.0, 0.0), 0.11f);
	Echo->MoveTo(FVector(100.0, 100.0, 55.0), 0.11f);
	Echo->MoveTo(FVector(200.0, 100.0, 0.0), 0.11f);
	ASSERT_EQ(CountVisible(Echo), 18);

	// Knots, with Catmull-Rom tangents (one-sided at the ends), scaled by the sub-segment length.
	EXPECT_TRUE(VectorNear(Echo->TrailSegments[0]->GetStartPosition(), FVector(0.0, 0.0, 6.0), 1e-6));
	// The first knot has no predecessor, so its tangent is simply the step to the next knot, 100
	// along X, divided by the six pieces of a span.
	EXPECT_TRUE(VectorNear(Echo->TrailSegments[0]->GetStartTangent(), FVector(100.0, 0.0, 0.0) / 6.0, 1e-6));
	EXPECT_TRUE(VectorNear(Echo->TrailSegments[6]->GetStartPosition(), FVector(100.0, 0.0, 6.0), 1e-6));
	// An inner knot takes half the distance between its neighbours: from (0, 0) to (100, 100) that
	// is (50, 50), again divided by six.
	EXPECT_TRUE(VectorNear(Echo->TrailSegments[6]->GetStartTangent(), FVector(50.0, 50.0, 0.0) / 6.0, 1e-6));
	EXPECT_TRUE(VectorNear(Echo->TrailSegments[12]->GetStartPosition(), FVector(100.0, 100.0, 6.0), 1e-6));
	EXPECT_TRUE(VectorNear(Echo->TrailSegments[17]->GetEndPosition(), FVector(200.0, 100.0, 6.0), 1e-4));
	EXPECT_TRUE(VectorNear(Echo->TrailSegments[17]->GetEndTangent(), FVector(100.0, 0.0, 0.0) / 6.0, 1e-4));

	for (int32 Index = 0; Index < AEchoFigure::NumTrailSegments; ++Index)
	{
		const USplineMeshComponent* Segment = Echo->TrailSegments[Index];
		// World points: the segment sits at the origin unrotated, whatever the figure's transform.
		EXPECT_TRUE(VectorNear(Segment->GetComponentLocation(), FVector::ZeroVector));
		EXPECT_TRUE(Segment->GetComponentQuat().IsIdentity(1e-12));
		EXPECT_TRUE(VectorNear(Segment->GetComponentScale(), FVector(1.0, 1.0, 1.0)));
		// Height is checked exactly, since the points are flattened to 6 before the curve is built
		// and no slope in Z may remain.
		EXPECT_DOUBLE_EQ(Segment->GetStartPosition().Z, 6.0);
		EXPECT_DOUBLE_EQ(Segment->GetStartTangent().Z, 0.0);
		if (Index + 1 < AEchoFigure::NumTrailSegments)
		{
			// Each piece starts where the last one ended, in the same direction and speed.
			const USplineMeshComponent* Next = Echo->TrailSegments[Index + 1];
			EXPECT_TRUE(VectorNear(Segment->GetEndPosition(), Next->GetStartPosition(), 1e-3)) << Index;
			EXPECT_TRUE(VectorNear(Segment->GetEndTangent(), Next->GetStartTangent(), 1e-3)) << Index;
		}
	}

	// The figure moving on does not carry the drawn trail with it.
	const FVector Drawn = Echo->TrailSegments[3]->GetStartPosition();
	// 0.2 s is longer than the 0.11 s tween, so the figure covers the whole move during this tick.
	Echo->Tick(0.2f);
	EXPECT_TRUE(VectorNear(Echo->TrailSegments[3]->GetStartPosition(), Drawn));
	EXPECT_TRUE(VectorNear(Echo->TrailSegments[3]->GetComponentLocation(), FVector::ZeroVector));
}

TEST_F(FFigureTest, SpanBetweenCoincidingPointsStaysHidden)
{
	AEchoFigure* Echo = Spawn(false);
	ASSERT_NE(Echo, nullptr);
	// A change of height is a real move, but the points meet once flattened onto the floor.
	Echo->MoveTo(FVector(0.0, 0.0, 0.0), 0.f);
	Echo->MoveTo(FVector(0.0, 0.0, 50.0), 0.11f);
	// The move is still recorded as a trail point; only its drawing is held back.
	EXPECT_EQ(Echo->GetTrailPoints().Num(), 1);
	EXPECT_EQ(CountVisible(Echo), 0);
	Echo->MoveTo(FVector(100.0, 0.0, 50.0), 0.11f);
	// A hidden span keeps its place in the order. The height-only move now occupies the middle
	// segments, 6 to 11, and the new 100-unit move takes 12 to 17.
	EXPECT_EQ(CountVisible(Echo, 6, 11), 0);
	EXPECT_EQ(CountVisible(Echo, 12, 17), 6);
}
