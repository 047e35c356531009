#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Engine/GameEngine.h"
#include "Engine/World.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Kismet/KismetSystemLibrary.h"
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/PropertyJson.h"
#include "UObject/UObjectArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// Records what happened to every test actor, in order.
TArray<FString>& Journal()
{
	static TArray<FString> Lines;
	return Lines;
}

class AMapTestActor : public AActor
{
	DECLARE_CLASS(AMapTestActor, AActor)
public:
	AMapTestActor()
	{
		PrimaryActorTick.bCanEverTick = true;
		SetRootComponent(CreateDefaultSubobject<USceneComponent>(TEXT("Root")));
	}
	void OnConstruction(const FTransform&) override { Journal().Add(GetLabel() + TEXT(" construct ") + FString::FromInt(Speed)); }
	void BeginPlay() override
	{
		Super::BeginPlay();
		Journal().Add(GetLabel() + TEXT(" begin"));
	}
	void Tick(float DeltaSeconds) override
	{
		Super::Tick(DeltaSeconds);
		++Ticks;
	}
	FString GetLabel() const { return Label; }

	int32 Speed = 1;
	FString Label;
	TObjectPtr<AMapTestActor> Friend;
	int32 Ticks = 0;
};

class ANoPawnGameMode : public AGameModeBase
{
	DECLARE_CLASS(ANoPawnGameMode, AGameModeBase)
public:
	bool PlayerCanRestart_Implementation(APlayerController*) override { return false; }
};

class TempContent
{
public:
	TempContent()
	{
		Root = std::filesystem::temp_directory_path() / ("vantorel-map-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
		std::filesystem::create_directories(Root / "Maps");
		Previous = GetContentDir();
		SetContentDir(FString(Root.string()));
		ResetLoadedAssetsForTests();
	}
	~TempContent()
	{
		SetContentDir(Previous);
		ResetLoadedAssetsForTests();
		std::filesystem::remove_all(Root);
	}
	void Write(const std::string& Relative, const std::string& Text) const { std::ofstream(Root / Relative) << Text; }

private:
	static inline int Counter = 0;
	std::filesystem::path Root;
	FString Previous;
};

const char* TwoActorMap = R"({
	"GameMode": "ANoPawnGameMode",
	"Actors": [
		{ "Class": "AMapTestActor", "Name": "A", "Location": [10, 20, 30], "Properties": { "Speed": 5, "Label": "a", "Friend": "B" } },
		{ "Class": "AMapTestActor", "Name": "B", "Rotation": [0, 90, 0], "Properties": { "Label": "b" } },
		{ "Class": "ACameraActor", "Name": "Camera", "Location": [0, 0, 500] }
	]
})";
} // namespace

IMPLEMENT_CLASS(AMapTestActor)
{
	Class.Property(TEXT("Speed"), &AMapTestActor::Speed).Property(TEXT("Label"), &AMapTestActor::Label).Property(TEXT("Friend"), &AMapTestActor::Friend);
}

IMPLEMENT_CLASS(ANoPawnGameMode)
{
}

TEST(GameEngine, MapPlacesActorsWithPropertiesThenBeginsPlay)
{
	TempContent Content;
	Content.Write("Maps/Two.json", TwoActorMap);
	Journal().Reset();

	UGameEngine* Engine = NewObject<UGameEngine>();
	ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Maps/Two.Two"))));
	UWorld* World = Engine->GetWorld();
	ASSERT_NE(World, nullptr);

	// Properties are in place before construction, and every actor is constructed before any
	// begins play.
	EXPECT_EQ(Journal(), (TArray<FString>{FString(TEXT("a construct 5")), FString(TEXT("b construct 1")), FString(TEXT("a begin")), FString(TEXT("b begin"))}));

	TArray<AMapTestActor*> Actors;
	World->GetActorsOfClass(Actors);
	ASSERT_EQ(Actors.Num(), 2);
	EXPECT_EQ(Actors[0]->Friend.Get(), Actors[1]);
	EXPECT_TRUE(Actors[0]->GetActorLocation().Equals(FVector(10, 20, 30)));
	EXPECT_NEAR(Actors[1]->GetActorRotation().Yaw, 90.0, 1e-9);

	// The game mode gave the player a controller and a HUD, and no pawn.
	APlayerController* Controller = Engine->GetFirstPlayerController();
	ASSERT_NE(Controller, nullptr);
	EXPECT_NE(Controller->GetHUD(), nullptr);
	EXPECT_EQ(Controller->GetHUD()->GetOwningPlayerController(), Controller);
	EXPECT_EQ(Controller->GetPawn(), nullptr);
	TArray<APawn*> Pawns;
	World->GetActorsOfClass(Pawns);
	EXPECT_TRUE(Pawns.IsEmpty());
	EXPECT_TRUE(Controller->IsLocalController());

	// A camera view target gives the view after the next frame.
	TArray<ACameraActor*> Cameras;
	World->GetActorsOfClass(Cameras);
	ASSERT_EQ(Cameras.Num(), 1);
	Controller->SetViewTarget(Cameras[0]);
	Engine->Tick(1.f / 60.f);
	EXPECT_EQ(Controller->GetViewTarget(), Cameras[0]);
	EXPECT_TRUE(Controller->PlayerCameraManager->GetCameraLocation().Equals(FVector(0, 0, 500)));
	EXPECT_EQ(Actors[0]->Ticks, 1);

	UKismetSystemLibrary::QuitGame(World, Controller, EQuitPreference::Quit, false);
	EXPECT_TRUE(Engine->IsQuitRequested());

	TWeakObjectPtr<AMapTestActor> Weak = Actors[0];
	Engine->Shutdown();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_TRUE(Weak.IsStale());
}

TEST(GameEngine, BrokenMapsAreRefusedWithTheFileAndReason)
{
	struct FCase
	{
		const char* Json;
		const char* Reason;
	};
	const FCase Cases[] = {
		{"{ not json", "not a JSON object"},
		{R"({"Actors": [{"Class": "ANoSuchActor"}]})", "is not an actor class"},
		{R"({"Actors": [{"Class": "AMapTestActor", "Location": [1, 2]}]})", "\"Location\" must be an array of three numbers"},
		{R"({"Actors": [{"Class": "AMapTestActor", "Properties": {"Speed": "fast"}}]})", "Speed: expected an integer, found a string"},
		{R"({"Actors": [{"Class": "AMapTestActor", "Properties": {"Friend": "Nobody"}}]})", "no MapTestActor named \"Nobody\""},
		{R"({"GameMode": "AMapTestActor"})", "unknown game mode class"},
	};
	for (const FCase& Case : Cases)
	{
		TempContent Content;
		Content.Write("Maps/Bad.json", Case.Json);
		FScopedEngineReportCapture Capture;
		UGameEngine* Engine = NewObject<UGameEngine>();
		EXPECT_FALSE(Engine->Start(FString(TEXT("/Game/Maps/Bad.Bad")))) << Case.Json;
		EXPECT_TRUE(Capture.Contains(FString(Case.Reason))) << Case.Json;
		EXPECT_TRUE(Capture.Contains(FString(TEXT("Bad")))) << "the report names the file";
		Engine->Shutdown();
		Engine->MarkAsGarbage();
	}
	FScopedEngineReportCapture Capture;
	UGameEngine* Engine = NewObject<UGameEngine>();
	EXPECT_FALSE(Engine->Start(FString(TEXT("/Game/Maps/Missing.Missing"))));
	EXPECT_TRUE(Capture.Contains(FString(TEXT("cannot open"))));
	Engine->Shutdown();
	Engine->MarkAsGarbage();
	CollectGarbage();
}
