// The map reader: the input is a map file, placed in a fresh world as the game places its main
// map, which then begins play and ticks.
//
// The game's own actor classes are not in this build. Stand-ins with their names and the
// properties the shipped map sets take their place, so the shipped map reads to the end, next to
// every actor class of the engine. References to levels resolve to the shipped level files.
//
// Every input places its actors and says nothing, or gives false with exactly one report.
//
// Run: MapFuzz -max_total_time=60 -dict=Fuzz/Seeds/MapFuzz.dict <scratch dir> Fuzz/Seeds/MapFuzz
#include "FuzzSupport.h"

#include "EchoLevelAsset.h"
#include "Engine/MapLoader.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/PropertyJson.h"

namespace
{
namespace fs = std::filesystem;

class AEchoBoard;

class AEchoIsoCamera : public AActor
{
	DECLARE_CLASS(AEchoIsoCamera, AActor)
public:
	float Pitch = -45.f;
	float Yaw = -90.f;
	float FOV = 35.f;
	float Zoom = 1.f;
	TObjectPtr<AEchoBoard> Board;
};

class AEchoBoard : public AActor
{
	DECLARE_CLASS(AEchoBoard, AActor)
public:
	TObjectPtr<UEchoLevelAsset> Level;
	TObjectPtr<AEchoIsoCamera> Camera;
	float TileSize = 100.f;
	float WallHeight = 50.f;
	TArray<FIntPoint> WallCells;
};
} // namespace

IMPLEMENT_CLASS(AEchoIsoCamera)
{
	Class.Property(TEXT("Pitch"), &AEchoIsoCamera::Pitch)
		.Property(TEXT("Yaw"), &AEchoIsoCamera::Yaw)
		.Property(TEXT("FOV"), &AEchoIsoCamera::FOV)
		.Property(TEXT("Zoom"), &AEchoIsoCamera::Zoom)
		.Property(TEXT("Board"), &AEchoIsoCamera::Board);
}

IMPLEMENT_CLASS(AEchoBoard)
{
	Class.Property(TEXT("Level"), &AEchoBoard::Level)
		.Property(TEXT("Camera"), &AEchoBoard::Camera)
		.Property(TEXT("TileSize"), &AEchoBoard::TileSize)
		.Property(TEXT("WallHeight"), &AEchoBoard::WallHeight)
		.Property(TEXT("WallCells"), &AEchoBoard::WallCells, CPF_Transient);
}

namespace
{
fs::path MapFile;
const FString MapPath(TEXT("/Game/Vantorel/Maps/Fuzz.Fuzz"));
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	MapFile = FuzzSupport::MakeContentFolder({"Vantorel/Levels", "Vantorel/Graybox"}) / "Vantorel/Maps/Fuzz.json";
	fs::create_directories(MapFile.parent_path());
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FuzzSupport::WriteFile(MapFile, Data, Size);
	{
		FuzzSupport::FReports Reports;
		UWorld* World = UWorld::CreateWorld(EWorldType::Game);
		FUZZ_CHECK(World != nullptr);
		FMapDescription Description;
		const bool bLoaded = LoadMap(World, MapPath, Description);
		FUZZ_CHECK(bLoaded ? Reports.Num() == 0 : Reports.Num() == 1);
		FUZZ_CHECK(bLoaded || Reports.LastContains(FString::FromUTF8(MapFile.string())));
		World->BeginPlay();
		for (int32 Frame = 0; Frame < 3; ++Frame)
		{
			World->Tick(1.f / 60.f);
		}
		World->DestroyWorld();
	}
	FuzzSupport::ForgetEverything();
	return 0;
}
