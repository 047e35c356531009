// Board building: the parts, their meshes, places, sizes and materials for a small level, the
// floor and walls, rebuilding, and the board's placement of cells in the world.

#include "Components/DynamicMeshComponent.h"
#include "EchoIsoCamera.h"
#include "EchoSubsystem.h"
#include "EchoBoardTestFixture.h"
#include "Engine/StaticMesh.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "UDynamicMesh.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace
{
// Expected colours take the same path from sRGB bytes to linear values as FLinearColor(FColor)
// provides. Cache keys are made from the colour's text, so a different conversion would look up
// another key.
FLinearColor Hex(const TCHAR* Text)
{
	return FLinearColor(FColor::FromHex(FString(Text)));
}

// Null means that there is no such mesh; the load flags keep a missing asset from logging a
// warning, so callers have to assert the result.
UStaticMesh* LoadMesh(const FString& Path)
{
	return Cast<UStaticMesh>(StaticLoadObject(UStaticMesh::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn | LOAD_Quiet));
}

// The default tolerance suits unrotated positions. Tests that turn the board pass a wider one for
// the rounding of the rotation.
void ExpectVector(const FVector& Actual, const FVector& Expected, const std::string& What, double Tolerance = 1e-4)
{
	EXPECT_NEAR(Actual.X, Expected.X, Tolerance) << What;
	EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance) << What;
	EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance) << What;
}

// Row 1 has a plate, a door with walls above and below, an inverse door with floor below, and
// spikes; row 2 has a space and ends one cell short, and holds the exit.
UEchoLevelAsset* SmallLevel()
{
	// Counting from 0, the door at (3, 1) has walls at (3, 0) and (3, 2), while the inverse door
	// at (4, 1) has floor at (4, 2). Row 2 is six characters long in a grid seven wide, so cell
	// (6, 2) has no character.
	return FEchoBoardTest::MakeLevel({TEXT("#######"), TEXT("#SaA1^#"), TEXT("## #.E"), TEXT("#######")});
}

class FEchoBoardBuild : public FEchoBoardTest
{
};

// Parts are compared by index, so the order of creation is checked along with the values: the slab
// first, then the special cells row by row, with a cell's own parts in sequence.
TEST_F(FEchoBoardBuild, SmallLevelMakesExactlyTheseParts)
{
	AEchoBoard* Board = BuildBoard(SmallLevel());
	ASSERT_TRUE(Board->bBuilt);
	USceneComponent* BoardRoot = Board->GetRootComponent();
	UStaticMesh* Cube = Board->GetCubeMesh();
	ASSERT_NE(Cube, nullptr);
	// The meshes are found once per process, so compare by path.
	EXPECT_TRUE(Cube->GetPathName().Contains(TEXT("SM_BevelCube"))) << Cube->GetPathName() << ": the bevelled cube is the box mesh";

	struct FPart
	{
		std::optional<FIntPoint> Cell; // unset: on the board's root
		const TCHAR* Mesh;			   // a rounded box path, or "cube", "cone", "cylinder"
		FVector Location;
		FVector Scale;
		const TCHAR* Color; // null: not a cached material
		float Emissive;
	};
	// Sizes follow from the 100 unit cube. The slab's centre is half of 6 columns and 3 rows,
	// (300, 150), and its top lies at -8 + 5 = -3, just below the floor's surface at 0. Other
	// parts sit half their height above their root: a 120 unit door at 60, a 35 unit spike at 17.5
	// and a 300 unit shaft at 150.
	const FPart Expected[] = {
		{std::nullopt, TEXT("cube"), FVector(300.0, 150.0, -8.0), FVector(7.0, 4.0, 0.1), TEXT("07090f"), 0.0f},
		{FIntPoint(2, 1), TEXT("SM_RB_70x70x5"), FVector(0.0, 0.0, 2.5), FVector::OneVector, TEXT("ffd166"), 2.0f},
		{FIntPoint(3, 1), TEXT("SM_RB_25x90x120"), FVector(0.0, 0.0, 60.0), FVector::OneVector, TEXT("ffd166"), 1.5f},
		{FIntPoint(4, 1), TEXT("SM_RB_90x25x120"), FVector(0.0, 0.0, 60.0), FVector::OneVector, TEXT("ffd166"), 1.5f},
		{FIntPoint(5, 1), TEXT("cone"), FVector(-22.0, -22.0, 17.5), FVector(0.3, 0.3, 0.35), TEXT("ff5370"), 1.0f},
		{FIntPoint(5, 1), TEXT("cone"), FVector(22.0, -22.0, 17.5), FVector(0.3, 0.3, 0.35), TEXT("ff5370"), 1.0f},
		{FIntPoint(5, 1), TEXT("cone"), FVector(-22.0, 22.0, 17.5), FVector(0.3, 0.3, 0.35), TEXT("ff5370"), 1.0f},
		{FIntPoint(5, 1), TEXT("cone"), FVector(22.0, 22.0, 17.5), FVector(0.3, 0.3, 0.35), TEXT("ff5370"), 1.0f},
		{FIntPoint(5, 2), TEXT("SM_RB_80x80x4"), FVector(0.0, 0.0, 2.0), FVector::OneVector, TEXT("5af78e"), 3.0f},
		{FIntPoint(5, 2), TEXT("cylinder"), FVector(0.0, 0.0, 150.0), FVector(0.6, 0.6, 3.0), nullptr, 0.0f},
	};

	// Every special cell has one root at its centre; the parts follow their root in row order.
	const FIntPoint Specials[] = {FIntPoint(2, 1), FIntPoint(3, 1), FIntPoint(4, 1), FIntPoint(5, 1), FIntPoint(5, 2)};
	ASSERT_EQ(Board->TileRoots.Num(), 5);
	for (const FIntPoint& Cell : Specials)
	{
		USceneComponent* Root = Board->TileRoots.FindRef(Cell);
		ASSERT_NE(Root, nullptr) << Cell.X << "," << Cell.Y;
		EXPECT_EQ(Root->GetAttachParent(), BoardRoot);
		ExpectVector(Root->GetRelativeLocation(), FVector(Cell.X * 100.0, Cell.Y * 100.0, 0.0), "cell root");
		// Transient parts are not saved with the map; a build makes them anew from the level.
		EXPECT_TRUE(Root->HasAnyFlags(RF_Transient));
	}

	TArray<UStaticMeshComponent*> Parts;
	for (const TObjectPtr<USceneComponent>& Part : Board->GetSpawnedParts())
	{
		UStaticMeshComponent* Mesh = Cast<UStaticMeshComponent>(Part.Get());
		// Spline meshes derive from the static mesh component, so the segments and pulses of the
		// beams from plate a would be counted as well without the second cast. Cell roots already
		// fail the first.
		if (Mesh && !Cast<USplineMeshComponent>(Mesh))
		{
			Parts.Add(Mesh);
		}
	}
	ASSERT_EQ(Parts.Num(), static_cast<int32>(std::size(Expected)));
	for (int32 Index = 0; Index < Parts.Num(); ++Index)
	{
		const FPart& Want = Expected[Index];
		UStaticMeshComponent* Part = Parts[Index];
		const std::string What = "part " + std::to_string(Index);
		// A part's location is relative to its cell root. That is what lets the animation slide a
		// door or a plate by moving the root alone.
		USceneComponent* WantParent = Want.Cell ? Board->TileRoots.FindRef(*Want.Cell).Get() : BoardRoot;
		EXPECT_EQ(Part->GetAttachParent(), WantParent) << What;
		EXPECT_TRUE(Part->IsRegistered()) << What;
		EXPECT_FALSE(Part->IsCollisionEnabled()) << What;
		EXPECT_TRUE(Part->HasAnyFlags(RF_Transient)) << What;
		const FString MeshName(Want.Mesh);
		UStaticMesh* WantMesh = MeshName == TEXT("cube")	   ? Cube
							  : MeshName == TEXT("cone")	   ? Board->GetConeMesh()
							  : MeshName == TEXT("cylinder") ? Board->GetCylinderMesh()
															 : LoadMesh(FString::Printf(TEXT("/Game/Vantorel/Graybox/Rounded/%s.%s"), Want.Mesh, Want.Mesh));
		ASSERT_NE(WantMesh, nullptr) << What;
		EXPECT_EQ(Part->GetStaticMesh(), WantMesh) << What;
		ExpectVector(Part->GetRelativeLocation(), Want.Location, What + " location");
		ExpectVector(Part->GetRelativeScale3D(), Want.Scale, What + " scale");
		EXPECT_TRUE(Part->GetRelativeRotation().IsNearlyZero()) << What;
		if (Want.Color)
		{
			// The key is rebuilt from the expected colour and glow, and then the pointers are
			// compared. A part with an equal but separate material would fail, because parts of
			// one look must share it.
			const FString Key = AEchoBoard::MakeMIDCacheKey(Hex(Want.Color), Want.Emissive);
			const TObjectPtr<UMaterialInstanceDynamic>* Cached = Board->GetMIDCache().Find(Key);
			ASSERT_NE(Cached, nullptr) << What << " key " << Key;
			EXPECT_EQ(Part->GetMaterial(0), Cached->Get()) << What;
		}
	}

	// The exit shaft: its own translucent material, no shadow, made the exit's.
	UStaticMeshComponent* Shaft = Parts.Last();
	EXPECT_EQ(Board->ExitShaft.Get(), Shaft);
	EXPECT_EQ(Board->ExitCell, FIntPoint(5, 2));
	// A negative width marks a shaft that has not been sized yet, so the first tick sets the width
	// at once instead of easing from it.
	EXPECT_EQ(Board->ExitShaftWidth, -1.0f);
	EXPECT_FALSE(Shaft->CastShadow);
	UMaterialInstanceDynamic* ShaftMaterial = Cast<UMaterialInstanceDynamic>(Shaft->GetMaterial(0));
	ASSERT_NE(ShaftMaterial, nullptr);
	EXPECT_EQ(ShaftMaterial->GetParentMaterial(),
		StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, TEXT("/Game/Vantorel/Graybox/M_ExitShaft.M_ExitShaft")));
	float Opacity = 0.0f;
	EXPECT_TRUE(ShaftMaterial->GetStoredScalarParameterValue(TEXT("Opacity"), Opacity));
	EXPECT_FLOAT_EQ(Opacity, 0.14f);
	// The shaft's material belongs to this one shaft and goes with it on a rebuild. In the cache
	// it would outlive the shaft.
	for (const auto& Entry : Board->GetMIDCache())
	{
		EXPECT_NE(Entry.Value.Get(), ShaftMaterial) << "the shaft material is not cached";
	}
}

// Floor goes under every open cell, including plates, doors, spikes and the exit. The two sets
// form a checkerboard by the parity of x + y: (5, 1) sums to 6 and lands in FloorA, (5, 2) sums to
// 7 and lands in FloorB.
TEST_F(FEchoBoardBuild, FloorTilesWallCellsAndDefaultComponentMaterials)
{
	AEchoBoard* Board = BuildBoard(SmallLevel());
	const FIntPoint FloorA[] = {FIntPoint(1, 1), FIntPoint(3, 1), FIntPoint(5, 1), FIntPoint(4, 2)};
	const FIntPoint FloorB[] = {FIntPoint(2, 1), FIntPoint(4, 1), FIntPoint(5, 2)};
	UStaticMesh* FloorMesh = LoadMesh(TEXT("/Game/Vantorel/Graybox/Rounded/SM_RB_94x94x10.SM_RB_94x94x10"));
	ASSERT_NE(FloorMesh, nullptr);
	// An ASSERT inside the lambda leaves just the lambda, so FloorB is still checked when FloorA
	// fails.
	auto CheckFloor = [&](UInstancedStaticMeshComponent* Floor, const FIntPoint* Cells, int32 Count, const char* What)
	{
		ASSERT_EQ(Floor->GetInstanceCount(), Count) << What;
		EXPECT_EQ(Floor->GetStaticMesh(), FloorMesh) << What;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			FTransform Instance;
			ASSERT_TRUE(Floor->GetInstanceTransform(Index, Instance));
			// A tile is 10 thick and centred at -5, which puts its upper surface at height 0,
			// where the parts stand.
			ExpectVector(Instance.GetLocation(), FVector(Cells[Index].X * 100.0, Cells[Index].Y * 100.0, -5.0), What);
			ExpectVector(Instance.GetScale3D(), FVector::OneVector, What);
		}
	};
	CheckFloor(Board->FloorA, FloorA, 4, "FloorA");
	CheckFloor(Board->FloorB, FloorB, 3, "FloorB");

	// Row by row: the space at (2, 2) and the missing end of row 2 are walls.
	TArray<FIntPoint> Walls;
	for (int32 X = 0; X < 7; ++X)
	{
		Walls.Add(FIntPoint(X, 0));
	}
	// The order within the list counts, since the arrays are compared element by element. Row 1
	// adds its two ends and row 2 adds five cells; with two full rows of seven that makes 21.
	Walls.Append({FIntPoint(0, 1), FIntPoint(6, 1), FIntPoint(0, 2), FIntPoint(1, 2), FIntPoint(2, 2), FIntPoint(3, 2), FIntPoint(6, 2)});
	for (int32 X = 0; X < 7; ++X)
	{
		Walls.Add(FIntPoint(X, 3));
	}
	EXPECT_EQ(Board->WallCells, Walls);
	ASSERT_NE(Board->WallMesh->GetDynamicMesh(), nullptr);
	EXPECT_GT(Board->WallMesh->GetDynamicMesh()->GetTriangleCount(), 0);

	struct FSlot
	{
		UMeshComponent* Component;
		int32 Slot;
		const TCHAR* Color;
		float Emissive;
	};
	// The wall mesh uses two material slots, so it appears twice with its own colour and glow for
	// each.
	const FSlot Slots[] = {
		{Board->FloorA, 0, TEXT("161b2e"), 0.0f},
		{Board->FloorB, 0, TEXT("131829"), 0.0f},
		{Board->WallMesh, 0, TEXT("2a3150"), 0.1f},
		{Board->WallMesh, 1, TEXT("3a4370"), 0.15f},
		{Board->GetBackdrop(), 0, TEXT("0b0e1a"), 0.6f},
	};
	for (const FSlot& Slot : Slots)
	{
		UMaterialInstanceDynamic* Material = Cast<UMaterialInstanceDynamic>(Slot.Component->GetMaterial(Slot.Slot));
		ASSERT_NE(Material, nullptr) << FString(Slot.Color);
		EXPECT_EQ(Board->GetMIDCache().FindRef(AEchoBoard::MakeMIDCacheKey(Hex(Slot.Color), Slot.Emissive)).Get(), Material);
		FLinearColor Color;
		float Emissive = -1.0f;
		EXPECT_TRUE(Material->GetStoredVectorParameterValue(TEXT("Color"), Color));
		EXPECT_TRUE(Material->GetStoredScalarParameterValue(TEXT("Emissive"), Emissive));
		EXPECT_EQ(Color, Hex(Slot.Color));
		EXPECT_FLOAT_EQ(Emissive, Slot.Emissive);
		// The tile material is a soft reference, so it has to be loaded before its pointer can be
		// compared with the parent.
		EXPECT_EQ(Material->GetParentMaterial(), Board->TileMaterial.LoadSynchronous());
	}
	// Ten colour and glow pairs: five component materials, the slab, plate, doors, pad, spikes.
	EXPECT_EQ(Board->GetMIDCache().Num(), 10);
	UStaticMeshComponent* Backdrop = Board->GetBackdrop();
	EXPECT_TRUE(Backdrop->GetStaticMesh()->GetPathName().Contains(TEXT("BasicShapes")));
	EXPECT_NE(Backdrop->GetStaticMesh(), Board->GetCubeMesh()) << "the backdrop is always the engine cube";
	// The backdrop is 10 thick and spans -65 to -55, well below the slab, whose underside is at
	// -13.
	ExpectVector(Backdrop->GetRelativeLocation(), FVector(0.0, 0.0, -60.0), "backdrop");
	ExpectVector(Backdrop->GetRelativeScale3D(), FVector(400.0, 400.0, 0.1), "backdrop");
	EXPECT_FALSE(Backdrop->CastShadow);
}

// A rebuild has to destroy the old parts and arrive at the same counts without making new
// materials. The counts are taken after the first build and compared after the second, for three
// shipped levels.
TEST_F(FEchoBoardBuild, BuildingTwiceLeavesOneSetOfParts)
{
	for (int32 Number : {1, 6, 12})
	{
		AEchoBoard* Board = BuildBoard(LoadLevelAsset(Number));
		ASSERT_TRUE(Board->bBuilt) << Number;
		const int32 Parts = CountLiveParts(*Board);
		const int32 Spawned = Board->GetSpawnedParts().Num();
		const int32 Floors = Board->FloorA->GetInstanceCount() + Board->FloorB->GetInstanceCount();
		const int32 Walls = Board->WallCells.Num();
		const int32 Beams = Board->Beams.Num();
		const int32 Materials = Board->GetMIDCache().Num();
		const int32 Pool = Board->GetBeamMIDPool().Num();
		const int32 Triangles = Board->WallMesh->GetDynamicMesh()->GetTriangleCount();
		// This copy keeps the addresses of the first set. Destroyed components stay in memory
		// until garbage collection, and none runs here, so IsValid can still be asked about them.
		const TArray<TObjectPtr<USceneComponent>> First = Board->GetSpawnedParts();
		EXPECT_EQ(Parts, Spawned) << Number;

		Board->Build();
		EXPECT_EQ(CountLiveParts(*Board), Parts) << Number;
		EXPECT_EQ(Board->GetSpawnedParts().Num(), Spawned) << Number;
		EXPECT_EQ(Board->FloorA->GetInstanceCount() + Board->FloorB->GetInstanceCount(), Floors) << Number;
		EXPECT_EQ(Board->WallCells.Num(), Walls) << Number;
		EXPECT_EQ(Board->Beams.Num(), Beams) << Number;
		EXPECT_EQ(Board->Pulses.Num(), 6 * Beams) << Number;
		EXPECT_EQ(Board->GetMIDCache().Num(), Materials) << Number << ": cached materials are reused";
		EXPECT_EQ(Board->GetBeamMIDPool().Num(), Pool) << Number << ": link materials are reused";
		EXPECT_EQ(Board->WallMesh->GetDynamicMesh()->GetTriangleCount(), Triangles) << Number;
		for (const TObjectPtr<USceneComponent>& Part : First)
		{
			EXPECT_FALSE(IsValid(Part.Get())) << Number << ": the first build's parts are destroyed";
		}
	}
}

// A failed build clears the parts, walls, floor and beams but keeps the last good Parsed level.
// Code that reads Parsed therefore has to look at bBuilt first.
TEST_F(FEchoBoardBuild, NoLevelOrNoStartEmptiesTheBoardButKeepsTheBackdrop)
{
	AEchoBoard* Board = BuildBoard(LoadLevelAsset(3));
	ASSERT_TRUE(Board->bBuilt);
	const FEchoLevel Previous = Board->Parsed;

	Board->Level = MakeLevel({TEXT("#####"), TEXT("#.aE#"), TEXT("#####")});
	Board->Build();
	EXPECT_FALSE(Board->bBuilt);
	EXPECT_EQ(CountLiveParts(*Board), 0);
	EXPECT_TRUE(Board->TileRoots.IsEmpty());
	EXPECT_TRUE(Board->WallCells.IsEmpty());
	EXPECT_TRUE(Board->Beams.IsEmpty());
	EXPECT_EQ(Board->WallMesh->GetDynamicMesh()->GetTriangleCount(), 0);
	EXPECT_EQ(Board->FloorA->GetInstanceCount(), 0);
	EXPECT_TRUE(IsValid(Board->GetBackdrop()));
	EXPECT_EQ(Board->Parsed.Rows, Previous.Rows);
	// With nothing built the box is marked invalid and both corners are zero, so a caller can tell
	// it apart from a real box at the origin.
	EXPECT_FALSE(Board->GetBounds().IsValid);
	EXPECT_EQ(Board->GetBounds().Min, FVector::ZeroVector);
	EXPECT_EQ(Board->GetBounds().Max, FVector::ZeroVector);

	// A null level takes the same way out as a map that does not compile.
	Board->Level = nullptr;
	Board->Build();
	EXPECT_FALSE(Board->bBuilt);
	EXPECT_EQ(CountLiveParts(*Board), 0);
}

// Parts made while the actor is being constructed are marked as construction script components,
// which the engine removes when it runs construction again. Parts from a direct Build are marked
// native.
TEST_F(FEchoBoardBuild, PartsOfTheConstructionStepCarryItsCreationMethod)
{
	AEchoBoard* Board = SpawnBoard();
	Board->Level = SmallLevel();
	Board->OnConstruction(FTransform::Identity);
	// The flag has to be cleared when OnConstruction returns; left set, the Build further down
	// would mark its parts as construction parts too.
	EXPECT_FALSE(Board->bInConstruction);
	ASSERT_FALSE(Board->GetSpawnedParts().IsEmpty());
	for (const TObjectPtr<USceneComponent>& Part : Board->GetSpawnedParts())
	{
		EXPECT_EQ(Part->CreationMethod, EComponentCreationMethod::UserConstructionScript);
	}
	Board->Build();
	for (const TObjectPtr<USceneComponent>& Part : Board->GetSpawnedParts())
	{
		EXPECT_EQ(Part->CreationMethod, EComponentCreationMethod::Native);
	}
}

TEST_F(FEchoBoardBuild, DoorFootprintFollowsTheWallsAboveAndBelow)
{
	struct FCase
	{
		std::initializer_list<const TCHAR*> Rows;
		FIntPoint Door;
		const TCHAR* Mesh;
	};
	// The narrow 25x90 footprint needs a wall both above and below the door, and any other
	// surroundings give 90x25. In the first case the door is in row 0, so the missing row above it
	// counts as the second wall.
	const FCase Cases[] = {
		// Top row, wall below: outside the grid reads as a wall.
		{{TEXT("SB."), TEXT("###")}, FIntPoint(1, 0), TEXT("SM_RB_25x90x120")},
		// Walls left and right only.
		{{TEXT("#S#"), TEXT("#C#"), TEXT("#.#")}, FIntPoint(1, 1), TEXT("SM_RB_90x25x120")},
		// A wall above only.
		{{TEXT("###"), TEXT("S2."), TEXT("...")}, FIntPoint(1, 1), TEXT("SM_RB_90x25x120")},
	};
	for (const FCase& Case : Cases)
	{
		UEchoLevelAsset* Asset = NewObject<UEchoLevelAsset>();
		for (const TCHAR* Row : Case.Rows)
		{
			Asset->Def.Map.Add(FString(Row));
		}
		AEchoBoard* Board = BuildBoard(Asset);
		USceneComponent* Root = Board->TileRoots.FindRef(Case.Door);
		ASSERT_NE(Root, nullptr);
		// A door's root carries one child, so child 0 is the door mesh itself.
		ASSERT_EQ(Root->GetNumChildrenComponents(), 1);
		UStaticMeshComponent* Door = Cast<UStaticMeshComponent>(Root->GetChildComponent(0));
		ASSERT_NE(Door, nullptr);
		EXPECT_EQ(Door->GetStaticMesh(), LoadMesh(FString::Printf(TEXT("/Game/Vantorel/Graybox/Rounded/%s.%s"), Case.Mesh, Case.Mesh)))
			<< FString(Case.Mesh);
	}
}

// The map is read row by row, so the exit at (2, 2) overwrites ExitCell and ExitShaft set by the
// one at (2, 1). The earlier exit still has both of its parts, the pad and the shaft.
TEST_F(FEchoBoardBuild, TwoExitsEachGetAShaftAndTheLaterOneIsAnimated)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("#####"), TEXT("#SE.#"), TEXT("#.E.#"), TEXT("#####")}));
	EXPECT_EQ(Board->ExitCell, FIntPoint(2, 2));
	EXPECT_EQ(Board->ExitShaft->GetAttachParent(), Board->TileRoots.FindRef(FIntPoint(2, 2)));
	EXPECT_EQ(Board->TileRoots.FindRef(FIntPoint(2, 1))->GetNumChildrenComponents(), 2);

	// A level without an exit leaves the cell, and the old shaft is gone with the old parts.
	Board->Level = MakeLevel({TEXT("####"), TEXT("#S.#"), TEXT("####")});
	Board->Build();
	// ExitCell keeps its old value when the new level has no exit. The shaft's validity, not the
	// cell, tells whether there is something to animate, and Tick must run through in that state.
	EXPECT_EQ(Board->ExitCell, FIntPoint(2, 2));
	EXPECT_FALSE(IsValid(Board->ExitShaft.Get()));
	Board->Tick(0.1f);
}

// The key is the colour's text followed by the glow with three decimals. GetCachedMID works on a
// board that was not built, so the test needs no level.
TEST_F(FEchoBoardBuild, MaterialKeysRoundTheGlowToThreeDecimals)
{
	AEchoBoard* Board = SpawnBoard();
	const FLinearColor Floor = Hex(TEXT("161b2e"));
	EXPECT_EQ(AEchoBoard::MakeMIDCacheKey(Floor, 0.0f), Floor.ToString() + TEXT("|0.000"));
	EXPECT_TRUE(Floor.ToString().StartsWith(TEXT("(R=")));

	UMaterialInstanceDynamic* A = Board->GetCachedMID(Floor, 0.1f);
	EXPECT_EQ(Board->GetCachedMID(Floor, 0.1f), A);
	// 0.1004 is written as 0.100 and finds the same entry, while 0.1006 becomes 0.101 and makes a
	// new one. Together with the other colour that gives three entries.
	EXPECT_EQ(Board->GetCachedMID(Floor, 0.1004f), A);
	EXPECT_NE(Board->GetCachedMID(Floor, 0.1006f), A);
	EXPECT_NE(Board->GetCachedMID(Hex(TEXT("131829")), 0.1f), A);
	EXPECT_EQ(Board->GetMIDCache().Num(), 3);

	// A destroyed material is replaced under the same key.
	A->MarkAsGarbage();
	UMaterialInstanceDynamic* Again = Board->GetCachedMID(Floor, 0.1f);
	EXPECT_NE(Again, A);
	EXPECT_TRUE(IsValid(Again));
	// The replacement takes over the dead entry's key, so the count stays at 3. The beam material
	// pool differs here: it keeps the dead entry and grows.
	EXPECT_EQ(Board->GetMIDCache().Num(), 3);
}

// The name is computed from the scale alone, so no board or world is needed and the mesh does not
// have to exist.
TEST(EchoBoardRoundedBox, NamesRoundEachAxisToHundredthsHalvesUp)
{
	struct FCase
	{
		FVector Scale;
		const TCHAR* Name;
	};
	// The first case turns 12.5 into 13, a half rounded up. The float 0.94f lies slightly below
	// 0.94, so cutting off the fraction would give 93 instead of 94.
	const FCase Cases[] = {
		{FVector(0.5, 0.5, 0.125), TEXT("SM_RB_50x50x13")},
		{FVector(0.94f, 0.94f, 0.1f), TEXT("SM_RB_94x94x10")},
		{FVector(7.0, 5.0, 0.1f), TEXT("SM_RB_700x500x10")},
		{FVector(0.25, 0.9f, 1.2f), TEXT("SM_RB_25x90x120")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(GetRoundedBoxPath(Case.Scale), FString::Printf(TEXT("/Game/Vantorel/Graybox/Rounded/%s.%s"), Case.Name, Case.Name));
	}
}

TEST_F(FEchoBoardBuild, RoundedBoxReplacesOnlyTheBoxMeshAndOnlyWhenOneExists)
{
	AEchoBoard* Board = SpawnBoard();
	USceneComponent* Root = Board->GetRootComponent();
	const FLinearColor Color = Hex(TEXT("ffffff"));

	// The scale (0.7, 0.7, 0.05) leads to the name 70x70x5, which exists. That mesh already has
	// its final size, so the part's scale must become 1 or the size would be applied twice.
	UStaticMeshComponent* Rounded = Board->AddPart(Root, Board->GetCubeMesh(), FVector(1, 2, 3), FVector(0.7f, 0.7f, 0.05f), Color, 0.0f);
	EXPECT_EQ(Rounded->GetStaticMesh(), LoadMesh(TEXT("/Game/Vantorel/Graybox/Rounded/SM_RB_70x70x5.SM_RB_70x70x5")));
	ExpectVector(Rounded->GetRelativeScale3D(), FVector::OneVector, "rounded");
	ExpectVector(Rounded->GetRelativeLocation(), FVector(1, 2, 3), "rounded");

	// The name for this scale ends in 50x50x13, and no such mesh exists. The part keeps the cube
	// and its full scale.
	UStaticMeshComponent* Plain = Board->AddPart(Root, Board->GetCubeMesh(), FVector::ZeroVector, FVector(0.5, 0.5, 0.125), Color, 0.0f);
	EXPECT_EQ(Plain->GetStaticMesh(), Board->GetCubeMesh());
	ExpectVector(Plain->GetRelativeScale3D(), FVector(0.5, 0.5, 0.125), "no such rounded box");

	// The scale is the same as for the first box, so the mesh passed in is what decides whether a
	// swap is tried.
	UStaticMeshComponent* Cone = Board->AddPart(Root, Board->GetConeMesh(), FVector::ZeroVector, FVector(0.7f, 0.7f, 0.05f), Color, 0.0f);
	EXPECT_EQ(Cone->GetStaticMesh(), Board->GetConeMesh());
	ExpectVector(Cone->GetRelativeScale3D(), FVector(0.7f, 0.7f, 0.05f), "cones are never swapped");

	// A null mesh still yields a registered component that is listed with the other parts, so a
	// later rebuild can remove it.
	UStaticMeshComponent* NoMesh = Board->AddPart(Root, nullptr, FVector::ZeroVector, FVector::OneVector, Color, 0.0f);
	EXPECT_EQ(NoMesh->GetStaticMesh(), nullptr);
	EXPECT_TRUE(NoMesh->IsRegistered());
	EXPECT_EQ(Board->GetSpawnedParts().Num(), 4);
}

// The box reaches half a tile beyond the outer cell centres, from -50 to 650 in X and from -50 to
// 450 in Y. Its height runs from the underside of the floor at -10 to the door height of 120,
// although this level has no door.
TEST_F(FEchoBoardBuild, BoundsOfASevenByFiveGrid)
{
	AEchoBoard* Board = BuildBoard(MakeLevel({TEXT("#######"), TEXT("#S...E#"), TEXT("#.....#"), TEXT("#.....#"), TEXT("#######")}));
	const FBox Bounds = Board->GetBounds();
	EXPECT_TRUE(Bounds.IsValid);
	ExpectVector(Bounds.Min, FVector(-50.0, -50.0, -10.0), "min");
	ExpectVector(Bounds.Max, FVector(650.0, 450.0, 120.0), "max");

	// Moved, turned a quarter and scaled: the box around the transformed corners.
	Board->SetActorTransform(FTransform(FRotator(0.0, 90.0, 0.0), FVector(1000.0, 0.0, 0.0), FVector(2.0, 2.0, 2.0)));
	const FBox Turned = Board->GetBounds();
	// A quarter turn sends (x, y) to (-y, x). With scale 2 the world X is 1000 - 2 * y, so y = 450
	// gives the minimum of 100 and y = -50 the maximum of 1100.
	ExpectVector(Turned.Min, FVector(1000.0 - 900.0, -100.0, -20.0), "turned min", 1e-3);
	ExpectVector(Turned.Max, FVector(1000.0 + 100.0, 1300.0, 240.0), "turned max", 1e-3);
}

// A cell's place goes through the whole actor transform. With a yaw of 90 degrees one column on is
// a step along world Y and one row on is a step along negative world X.
TEST_F(FEchoBoardBuild, TileToWorldAppliesTheBoardTransform)
{
	AEchoBoard* Board = SpawnBoard(FVector(10.0, 20.0, 30.0), FRotator(0.0, 90.0, 0.0));
	ExpectVector(Board->TileToWorld(FIntPoint(0, 0)), FVector(10.0, 20.0, 30.0), "origin cell");
	ExpectVector(Board->TileToWorld(FIntPoint(1, 0)), FVector(10.0, 120.0, 30.0), "one column on", 1e-3);
	ExpectVector(Board->TileToWorld(FIntPoint(0, 1)), FVector(-90.0, 20.0, 30.0), "one row on", 1e-3);
	Board->SetActorScale3D(FVector(3.0, 3.0, 3.0));
	ExpectVector(Board->TileToWorld(FIntPoint(0, 0)), FVector(10.0, 20.0, 30.0), "scale keeps the origin", 1e-3);
	ExpectVector(Board->TileToWorld(FIntPoint(2, 0)), FVector(10.0, 620.0, 30.0), "scaled", 1e-3);
	// The tile size is read at each call, so no rebuild is needed: 2 * 50 * 3 = 300 along Y, added
	// to 20, gives 320.
	Board->TileSize = 50.0f;
	ExpectVector(Board->TileToWorld(FIntPoint(2, 0)), FVector(10.0, 320.0, 30.0), "tile size", 1e-3);
}

// Each step sets Level and builds the board, so this test calls no Build of its own. The twelve
// shipped levels are numbered without a gap, which makes 12 the end of the range.
TEST_F(FEchoBoardBuild, NextAndPrevLevelWrapAround)
{
	AEchoBoard* Board = SpawnBoard();
	Board->NextLevel();
	ASSERT_NE(Board->Level, nullptr);
	EXPECT_EQ(Board->Level->LevelNumber, 1) << "no level: next is level 1";
	Board->PrevLevel();
	EXPECT_EQ(Board->Level->LevelNumber, 12) << "previous of level 1 is the last level";
	Board->NextLevel();
	EXPECT_EQ(Board->Level->LevelNumber, 1) << "next of the last level is level 1";
	Board->NextLevel();
	EXPECT_EQ(Board->Level->LevelNumber, 2);
	Board->PrevLevel();
	EXPECT_EQ(Board->Level->LevelNumber, 1);
	EXPECT_TRUE(Board->bBuilt);

	// Without a level, the previous one is found the same way as from level 1: by going to the end
	// of the range.
	Board->Level = nullptr;
	Board->PrevLevel();
	ASSERT_NE(Board->Level, nullptr);
	EXPECT_EQ(Board->Level->LevelNumber, 12) << "no level: previous is the last level";
}

// The scratch content holds levels 1 and 5, so both neighbours of 5 are missing. Going forward
// wraps to 1, going back stays where it is, and in both cases a missing level must not leave the
// board without one.
TEST_F(FEchoBoardBuild, PrevLevelOverAGapAndWithNoLevelsChangesNothing)
{
	FScratchContent Scratch;
	Scratch.CopyShipped("Graybox/M_Graybox.json");
	Scratch.WriteLevel(1, R"(["###", "#S#", "###"])");
	Scratch.WriteLevel(5, R"(["####", "#SE#", "####"])");
	AEchoBoard* Board = SpawnBoard();
	Board->Level = LoadLevelAsset(5);
	ASSERT_NE(Board->Level, nullptr);
	Board->Build();
	// The copy holds the addresses of the current parts. A rebuild would create new components, so
	// equal arrays show that none took place.
	const TArray<TObjectPtr<USceneComponent>> Parts = Board->GetSpawnedParts();
	Board->PrevLevel();
	EXPECT_EQ(Board->Level->LevelNumber, 5) << "level 4 is missing: no wrap";
	EXPECT_EQ(Board->GetSpawnedParts(), Parts) << "and no rebuild";
	Board->NextLevel();
	EXPECT_EQ(Board->Level->LevelNumber, 1) << "level 6 is missing: wrap to 1";
	// The last level is found by counting up from 1 until a number is missing, so level 5 beyond
	// the gap is not reached.
	Board->PrevLevel();
	EXPECT_EQ(Board->Level->LevelNumber, 1) << "level 2 is missing: the last consecutive level is 1";

	FScratchContent Empty;
	// The current level is remembered by address, since with nothing to load both calls have to
	// leave that very asset in place.
	UEchoLevelAsset* Before = Board->Level;
	Board->NextLevel();
	Board->PrevLevel();
	EXPECT_EQ(Board->Level.Get(), Before) << "no level at all: nothing changes";
}

// A good build passes the board to its camera, and BeginPlay both builds the level that was set
// and registers the board with the subsystem. No explicit Build is called for level 2.
TEST_F(FEchoBoardBuild, EveryGoodBuildFramesTheCameraAndBeginPlayHandsTheBoardOver)
{
	FActorSpawnParameters Params;
	// The actor has to be spawned even if something overlaps it; otherwise the camera could be
	// null for a reason unrelated to the test.
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AEchoIsoCamera* Camera = World->SpawnActor<AEchoIsoCamera>(AEchoIsoCamera::StaticClass(), FVector::ZeroVector, FRotator::ZeroRotator, Params);
	ASSERT_NE(Camera, nullptr);
	AEchoBoard* Board = SpawnBoard();
	Board->Camera = Camera;
	Board->Level = MakeLevel({TEXT("####"), TEXT("#.E#"), TEXT("####")});
	Board->Build();
	EXPECT_EQ(Camera->Board.Get(), nullptr) << "a level that does not compile leaves the camera alone";

	Board->Level = LoadLevelAsset(2);
	World->BeginPlay();
	EXPECT_TRUE(Board->bBuilt);
	EXPECT_EQ(Camera->Board.Get(), Board);
	UEchoSubsystem* Subsystem = World->GetSubsystem<UEchoSubsystem>();
	ASSERT_NE(Subsystem, nullptr);
	EXPECT_EQ(Subsystem->GetBoard(), Board);
	EXPECT_EQ(Subsystem->GetLevelNumber(), 2);
	EXPECT_TRUE(Subsystem->bReady);
}

TEST_F(FEchoBoardBuild, RebuildingLeavesNothingBehindOnceCollected)
{
	AEchoBoard* Board = BuildBoard(LoadLevelAsset(12));
	ASSERT_TRUE(Board->bBuilt);
	Board->Build();
	// The baseline is taken after a second build and a collection. By then the cached and pooled
	// materials exist and the first set of parts is gone, so five more rounds should end at the
	// same object count.
	CollectGarbage();
	const int32 Objects = FUObjectArray::Get().GetObjectCount();
	// These copies record which shared materials exist now. Comparing addresses afterwards shows
	// that they were kept and not replaced by equal ones, which the object count alone would not
	// reveal.
	const TMap<FString, TObjectPtr<UMaterialInstanceDynamic>> Cached = Board->GetMIDCache();
	const TArray<TObjectPtr<UMaterialInstanceDynamic>> Pool = Board->GetBeamMIDPool();
	for (int32 Round = 0; Round < 5; ++Round)
	{
		Board->Build();
		Board->Tick(0.016f);
	}
	CollectGarbage();
	EXPECT_EQ(FUObjectArray::Get().GetObjectCount(), Objects) << "the exit shaft's own material goes with the shaft";
	for (const auto& Entry : Cached)
	{
		EXPECT_TRUE(IsValid(Entry.Value.Get())) << Entry.Key;
		EXPECT_EQ(Board->GetMIDCache().FindRef(Entry.Key).Get(), Entry.Value.Get()) << Entry.Key << ": shared materials stay";
	}
	EXPECT_EQ(Board->GetBeamMIDPool(), Pool);
}

// Without the game's content the board still builds: plain scaled boxes, no exit shaft, and the
// engine's material under every coloured part.
TEST_F(FEchoBoardBuild, MissingMeshesAndMaterialsFallBack)
{
	FScratchContent Scratch;
	AEchoBoard* Board = SpawnBoard();
	// Shaft and cell are set to values that a build with an exit would overwrite. They are still
	// unchanged below because no shaft could be made.
	Board->ExitShaft = nullptr;
	Board->ExitCell = FIntPoint(-1, -1);
	Board->Level = SmallLevel();
	Board->Build();
	ASSERT_TRUE(Board->bBuilt);

	UStaticMeshComponent* Plate = Cast<UStaticMeshComponent>(Board->TileRoots.FindRef(FIntPoint(2, 1))->GetChildComponent(0));
	ASSERT_NE(Plate, nullptr);
	// The expected mesh is asked from the board, because the box mesh is chosen once per process
	// and an earlier test may already have settled on the bevelled cube.
	EXPECT_EQ(Plate->GetStaticMesh(), Board->GetCubeMesh());
	// With no rounded mesh the size has to come from the scale: 0.7 of the 100 unit cube gives the
	// same 70 unit plate.
	ExpectVector(Plate->GetRelativeScale3D(), FVector(0.7, 0.7, 0.05), "plain plate");
	EXPECT_EQ(Board->FloorA->GetStaticMesh(), Board->GetCubeMesh());
	FTransform Tile;
	ASSERT_TRUE(Board->FloorA->GetInstanceTransform(0, Tile));
	ExpectVector(Tile.GetScale3D(), FVector(0.94, 0.94, 0.1), "plain floor tile");

	USceneComponent* Exit = Board->TileRoots.FindRef(FIntPoint(5, 2));
	EXPECT_EQ(Exit->GetNumChildrenComponents(), 1) << "the pad only";
	EXPECT_EQ(Board->ExitShaft.Get(), nullptr);
	EXPECT_EQ(Board->ExitCell, FIntPoint(-1, -1));
	// The exit has a pad but no shaft here, so a tick has to accept a null shaft.
	Board->Tick(0.016f);

	UMaterialInterface* Basic = Cast<UMaterialInterface>(
		StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial")));
	ASSERT_NE(Basic, nullptr);
	ASSERT_FALSE(Board->GetMIDCache().IsEmpty());
	for (const auto& Entry : Board->GetMIDCache())
	{
		EXPECT_EQ(Entry.Value->GetParentMaterial(), Basic) << Entry.Key;
		float Emissive = -1.0f;
		EXPECT_TRUE(Entry.Value->GetStoredScalarParameterValue(TEXT("Emissive"), Emissive)) << "set even when the parent ignores it";
	}
}

// GoogleTest runs suites whose name ends in DeathTest before the others, which is why this has a
// type of its own.
class FEchoBoardMeshesDeathTest : public FEchoBoardTest
{
};

// The box mesh is chosen once per process, so this runs in a fresh one.
TEST_F(FEchoBoardMeshesDeathTest, WithoutTheBevelledCubeTheBoxIsTheEngineCube)
{
	// In the threadsafe style the child process starts the program again and runs just this test.
	// A forked child would inherit a box mesh that had already been chosen.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child has to end by itself with code 0. Its error output must name the missing bevelled
	// cube first and then print the line from the check; the pattern allows line breaks in
	// between, since other messages may come between the two.
	EXPECT_EXIT(
		{
			FScratchContent Scratch;
			AEchoBoard* Board = SpawnBoard();
			UStaticMesh* Cube = Board->GetCubeMesh();
			const bool bEngineCube = Cube && Cube == LoadMesh(TEXT("/Engine/BasicShapes/Cube.Cube")) && Board->GetConeMesh() && Board->GetCylinderMesh();
			std::fprintf(stderr, bEngineCube ? "engine cube\n" : "other mesh\n");
			std::exit(bEngineCube ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "SM_BevelCube(.|\n)*engine cube");
}
} // namespace
