// Board building: floor, base slab, walls and the parts of every special cell.

#include "Components/DynamicMeshComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SceneComponent.h"
#include "Components/StaticMeshComponent.h"
#include "EchoBoard.h"
#include "EchoSlabMesh.h"
#include "Engine/StaticMesh.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"

namespace
{
// Hex digits are sRGB; the conversion from FColor yields the linear values that materials expect.
FLinearColor FromHex(const TCHAR* Hex)
{
	return FLinearColor(FColor::FromHex(FString(Hex)));
}

UMaterialInterface* LoadMaterialQuietly(const TCHAR* Path)
{
	return Cast<UMaterialInterface>(StaticLoadObject(UMaterialInterface::StaticClass(), nullptr, Path, nullptr, LOAD_NoWarn | LOAD_Quiet));
}
} // namespace

// Shared by plates, their doors and their beams, so linked parts match in colour. Other letters
// come out white.
FLinearColor GetPlateLetterColor(TCHAR PlateLetter)
{
	switch (PlateLetter)
	{
	case TEXT('a'): return FromHex(TEXT("ffd166"));
	case TEXT('b'): return FromHex(TEXT("06d6a0"));
	case TEXT('c'): return FromHex(TEXT("ef476f"));
	case TEXT('d'): return FromHex(TEXT("4cc9f0"));
	default: return FLinearColor::White;
	}
}

// Walks the grid once, adding floor instances and special parts per cell and collecting wall cells
// for one merged mesh at the end. It appends to the floors, WallCells and SpawnedParts without
// clearing them, so they must be empty on entry.
void AEchoBoard::BuildVisuals()
{
	const float T = TileSize;
	// The engine's basic shapes are 100 units across, so S is the scale that makes one fill a
	// tile.
	const float S = T * 0.01f;
	USceneComponent* BoardRoot = GetRootComponent();

	FloorA->SetMaterial(0, GetCachedMID(FromHex(TEXT("161b2e")), 0.0f));
	FloorB->SetMaterial(0, GetCachedMID(FromHex(TEXT("131829")), 0.0f));
	WallMesh->SetMaterial(0, GetCachedMID(FromHex(TEXT("2a3150")), 0.1f));
	WallMesh->SetMaterial(1, GetCachedMID(FromHex(TEXT("3a4370")), 0.15f));
	Backdrop->SetMaterial(0, GetCachedMID(FromHex(TEXT("0b0e1a")), 0.6f));

	// Tiles cover 94% of a cell, leaving gaps that show the base slab. For a TileSize of 100 the
	// box is 94 x 94 x 10.
	const FVector FloorScaleAsked(S * 0.94f, S * 0.94f, T * 0.001f);
	FVector FloorScale = FloorScaleAsked;
	UStaticMesh* FloorMesh = CubeMesh.Get();
	// May swap in a rounded mesh and set FloorScale to one. The instances below must use this
	// updated scale, not the one asked for.
	LoadRoundedBoxMesh(FloorMesh, FloorScale);
	FloorA->SetStaticMesh(FloorMesh);
	{
		// FloorB asks for the same box, so it gets the same mesh and scale as FloorA. That is why
		// FloorScale fits the instances of both.
		FVector ScaleB = FloorScaleAsked;
		UStaticMesh* MeshB = CubeMesh.Get();
		LoadRoundedBoxMesh(MeshB, ScaleB);
		FloorB->SetStaticMesh(MeshB);
	}

	const int32 Width = Parsed.Width;
	const int32 Height = Parsed.Height;
	// Cells are centred on their index, so the board's middle is at (Width - 1) / 2 tiles: 5 tiles
	// of 100 units have centres from 0 to 400 and a middle of 200. The slab's top lies 3 units
	// below the floor's top.
	AddPart(BoardRoot, CubeMesh.Get(),
		FVector(static_cast<float>(Width - 1) * 0.5f * T, static_cast<float>(Height - 1) * 0.5f * T, -3.0f - T * 0.05f),
		FVector(static_cast<float>(Width) * S, static_cast<float>(Height) * S, T * 0.001f), FromHex(TEXT("07090f")), 0.0f);

	for (int32 Y = 0; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			const TCHAR C = GetTile(Parsed, X, Y);
			if (C == TEXT('#'))
			{
				// Wall cells get no floor tile or cell root; BuildSlabMesh turns them all into one
				// mesh after the loop.
				WallCells.Add(FIntPoint(X, Y));
				continue;
			}

			const float CellX = static_cast<float>(X) * T;
			const float CellY = static_cast<float>(Y) * T;
			// The parity of X + Y gives a checkerboard of the two floor colours.
			UInstancedStaticMeshComponent* Floor = ((X + Y) % 2 == 0) ? FloorA.Get() : FloorB.Get();
			// The tile is 0.1 * T thick, so a centre at -0.05 * T puts its top at height 0, where
			// the cell parts stand.
			Floor->AddInstance(FTransform(FQuat::Identity, FVector(CellX, CellY, T * -0.05f), FloorScale));

			const bool bSpecial = EchoTiles::IsPlate(C) || EchoTiles::IsDoor(C) || C == TEXT('E') || C == TEXT('^');
			if (!bSpecial)
			{
				continue;
			}

			// Parts of a special cell hang under one root, kept in TileRoots, so the whole cell
			// can be found by its coordinates.
			USceneComponent* CellRoot = NewObject<USceneComponent>(this, NAME_None, RF_Transient);
			ApplyCreationMethod(CellRoot);
			CellRoot->SetupAttachment(BoardRoot);
			CellRoot->SetRelativeLocation(FVector(CellX, CellY, 0.0f));
			CellRoot->RegisterComponent();
			SpawnedParts.Add(CellRoot);
			TileRoots.Add(FIntPoint(X, Y), CellRoot);

			if (EchoTiles::IsPlate(C))
			{
				AddPart(CellRoot, CubeMesh.Get(), FVector(0.0, 0.0, 2.5), FVector(S * 0.7f, S * 0.7f, 0.05f), GetPlateLetterColor(C), 2.0f);
			}
			else if (EchoTiles::IsDoor(C))
			{
				// Maps the door back to its plate letter for the colour: inverse door '1' + 48 is
				// 'a', and normal door 'A' + 32 is 'a' too.
				const TCHAR Letter = EchoTiles::IsInverseDoor(C) ? static_cast<TCHAR>(C + 48) : static_cast<TCHAR>(C + 32);
				// Walls above and below: the passage runs along X, so the door is thin along X.
				const bool bAlongX = GetTile(Parsed, X, Y - 1) == TEXT('#') && GetTile(Parsed, X, Y + 1) == TEXT('#');
				const float FootX = bAlongX ? 0.25f : 0.9f;
				const float FootY = bAlongX ? 0.9f : 0.25f;
				AddPart(CellRoot, CubeMesh.Get(), FVector(0.0f, 0.0f, DoorHeight * 0.5f), FVector(S * FootX, S * FootY, DoorHeight * 0.01f),
					GetPlateLetterColor(Letter), 1.5f);
			}
			else if (C == TEXT('E'))
			{
				BuildExit(CellRoot, X, Y);
			}
			else
			{
				// Only '^' gets here: four cones near the corners. Each is 35 * S high, so a
				// centre at 17.5 * S rests its base on the floor.
				static const int32 Offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
				for (const auto& Offset : Offsets)
				{
					AddPart(CellRoot, ConeMesh.Get(),
						FVector(static_cast<float>(Offset[0]) * T * 0.22f, static_cast<float>(Offset[1]) * T * 0.22f, S * 17.5f),
						FVector(S * 0.3f, S * 0.3f, S * 0.35f), FromHex(TEXT("ff5370")), 1.0f);
				}
			}
		}
	}

	FEchoSlabParams Slab;
	Slab.CellSize = T;
	Slab.Height = WallHeight + T * 0.06f;
	Slab.CornerRadius = WallCornerRadius;
	Slab.EdgeRadius = WallEdgeRadius;
	Slab.Steps = 6;
	// Has to follow the loop, since it needs the full set of wall cells.
	BuildSlabMesh(WallMesh->GetDynamicMesh(), WallCells, Slab);
}

// Adds a glowing plate and, if a see-through material loads, a tall shaft of light. With neither
// material only the plate is built, and ExitShaft and ExitCell keep their old values.
void AEchoBoard::BuildExit(USceneComponent* CellRoot, int32 X, int32 Y)
{
	const float S = TileSize * 0.01f;
	const FLinearColor ExitColor = FromHex(TEXT("5af78e"));
	AddPart(CellRoot, CubeMesh.Get(), FVector(0.0, 0.0, 2.0), FVector(S * 0.8f, S * 0.8f, 0.04f), ExitColor, 3.0f);

	UMaterialInterface* ShaftParent = LoadMaterialQuietly(TEXT("/Game/Vantorel/Graybox/M_ExitShaft.M_ExitShaft"));
	if (!ShaftParent)
	{
		ShaftParent = LoadMaterialQuietly(TEXT("/Game/Vantorel/Graybox/M_Ghost.M_Ghost"));
	}
	if (!ShaftParent)
	{
		return;
	}
	// The shaft has its own material instead of one from GetCachedMID, so changing it affects no
	// other part.
	UMaterialInstanceDynamic* ShaftMaterial = UMaterialInstanceDynamic::Create(ShaftParent, this, NAME_None);
	ShaftMaterial->SetVectorParameterValue(TEXT("Color"), ExitColor);
	ShaftMaterial->SetScalarParameterValue(TEXT("Opacity"), 0.14f);
	ShaftMaterial->SetScalarParameterValue(TEXT("Emissive"), 1.5f);
	ShaftMaterial->SetScalarParameterValue(TEXT("FresnelStrength"), 1.5f);

	// Three times the 100 unit cylinder is 300 high, so the centre at 150 stands it on the floor.
	UStaticMeshComponent* Shaft = AddMeshPart(CellRoot, CylinderMesh.Get(),
		FTransform(FQuat::Identity, FVector(0.0, 0.0, 150.0), FVector(S * 0.6f, S * 0.6f, 3.0f)), ShaftMaterial);
	Shaft->SetCastShadow(false);

	// One shaft is remembered; on a board with several exits the last one built wins.
	ExitShaft = Shaft;
	ExitCell = FIntPoint(X, Y);
	ExitShaftWidth = -1.0f;
}
