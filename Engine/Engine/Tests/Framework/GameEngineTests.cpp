/*
 * Runs a UGameEngine on small JSON maps: each test writes a map to a temporary content folder,
 * starts the engine on it and, where the start succeeds, ticks it in steps of 1/60 s before
 * shutting it down. The test actors append to one shared journal, so the tests can compare the
 * exact order of construction, BeginPlay and timer calls. TempContent has to exist before Start,
 * because the map path resolves through the content folder it sets.
 */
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
#include "Delegates/Delegate.h"
#include "TimerManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// Records what happened to every test actor, in order.
TArray<FString>& Journal()
{
	// Lives as long as the process, so a test that compares the journal must reset it before
	// starting its engine.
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
	// Writes Speed as it is at construction: 5 shows that the map's value was already set, 1 that
	// the default still holds.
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
	// A map gives this as the other actor's name. In TwoActorMap, A names B before B has its own
	// entry, so the reference has to resolve forwards.
	TObjectPtr<AMapTestActor> Friend;
	int32 Ticks = 0;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FPulseSignature, int32, Count);

// Ticks, runs a looping and a next-tick timer, broadcasts to listeners bound by name, and makes
// and destroys a component at run time.
class APulseActor : public AActor
{
	DECLARE_CLASS(APulseActor, AActor)
public:
	APulseActor()
	{
		PrimaryActorTick.bCanEverTick = true;
		SetRootComponent(CreateDefaultSubobject<USceneComponent>(TEXT("Root")));
	}
	void BeginPlay() override
	{
		Super::BeginPlay();
		GetWorldTimerManager().SetTimer(PulseTimer, this, &APulseActor::Pulse, 0.05f, true);
		// Ticks is read when the lambda runs, not here, so the line shows how many ticks came
		// before the timer.
		GetWorldTimerManager().SetTimerForNextTick([this] { Journal().Add(FString::Printf(TEXT("next tick after %d ticks"), Ticks)); });
	}
	void Tick(float DeltaSeconds) override
	{
		Super::Tick(DeltaSeconds);
		++Ticks;
	}
	void Pulse()
	{
		// Counted before the broadcast, so listeners hear 1 for the first pulse.
		++Pulses;
		Journal().Add(FString::Printf(TEXT("pulse %d at tick %d"), Pulses, Ticks));
		OnPulse.Broadcast(Pulses);
	}

	FPulseSignature OnPulse;
	FTimerHandle PulseTimer;
	int32 Ticks = 0;
	int32 Pulses = 0;
};

class APulseListener : public AActor
{
	DECLARE_CLASS(APulseListener, AActor)
public:
	void HandlePulse(int32 Count) { Heard.Add(Count); }
	TArray<int32> Heard;
};

class ANoPawnGameMode : public AGameModeBase
{
	DECLARE_CLASS(ANoPawnGameMode, AGameModeBase)
public:
	// Refusing the restart leaves the player with a controller but no pawn, which the map test
	// checks.
	bool PlayerCanRestart_Implementation(APlayerController*) override { return false; }
};

class TempContent
{
public:
	TempContent()
	{
		// The process id separates test processes, and the counter separates folders made within
		// one process.
		Root = std::filesystem::temp_directory_path() / ("vantorel-map-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
		std::filesystem::create_directories(Root / "Maps");
		Previous = GetContentDir();
		SetContentDir(FString(Root.string()));
		// Comes after the switch of folder so that an asset loaded from an earlier folder is not
		// reused under the same path. The cases in BrokenMapsAreRefusedWithTheFileAndReason all
		// load /Game/Maps/Bad.
		ResetLoadedAssetsForTests();
	}
	~TempContent()
	{
		SetContentDir(Previous);
		ResetLoadedAssetsForTests();
		std::filesystem::remove_all(Root);
	}
	// Only the Maps folder is created, so Relative has to lie in it or directly in the root; a
	// stream that fails to open reports nothing here.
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
	// These names are the keys that "Properties" in a map may set. Ticks is left out, as it only
	// counts.
	Class.Property(TEXT("Speed"), &AMapTestActor::Speed).Property(TEXT("Label"), &AMapTestActor::Label).Property(TEXT("Friend"), &AMapTestActor::Friend);
}

IMPLEMENT_CLASS(ANoPawnGameMode)
{
}

IMPLEMENT_CLASS(APulseActor)
{
}

IMPLEMENT_CLASS(APulseListener)
{
}

TEST(GameEngine, HeadlessMapRunsTimersDelegatesAndFreesWhatIsDestroyed)
{
	TempContent Content;
	Content.Write("Maps/Pulse.json", R"({"GameMode": "ANoPawnGameMode", "Actors": [{"Class": "APulseActor"}, {"Class": "APulseListener"}, {"Class": "APulseListener"}]})");
	Journal().Reset();
	UGameEngine* Engine = NewObject<UGameEngine>();
	ASSERT_TRUE(Engine->Start(FString(TEXT("/Game/Maps/Pulse.Pulse"))));
	UWorld* World = Engine->GetWorld();
	TArray<APulseActor*> Pulsers;
	World->GetActorsOfClass(Pulsers);
	TArray<APulseListener*> Listeners;
	World->GetActorsOfClass(Listeners);
	ASSERT_EQ(Pulsers.Num(), 1);
	ASSERT_EQ(Listeners.Num(), 2);
	APulseActor* Pulser = Pulsers[0];
	for (APulseListener* Listener : Listeners)
	{
		Pulser->OnPulse.AddDynamic(Listener, &APulseListener::HandlePulse);
	}

	// Timers run before the other actors' ticks: a 0.05 s timer at 60 Hz fires in frame 3 (the
	// clock reaches 0.05 there), seen by the actor before its third tick.
	for (int32 Frame = 0; Frame < 6; ++Frame)
	{
		// Six frames are 0.1 s, two timer periods. The second pulse falls in frame 6, when the
		// actor has ticked five times.
		Engine->Tick(1.f / 60.f);
	}
	EXPECT_EQ(Journal(), (TArray<FString>{FString(TEXT("next tick after 0 ticks")), FString(TEXT("pulse 1 at tick 2")), FString(TEXT("pulse 2 at tick 5"))}));
	EXPECT_EQ(Listeners[0]->Heard, (TArray<int32>{1, 2}));

	// Removing one binding by name leaves the other; a destroyed listener hears nothing.
	Pulser->OnPulse.RemoveDynamic(Listeners[0], &APulseListener::HandlePulse);
	// Two handles on one actor: the weak one turns invalid once the actor is destroyed, while the
	// other still returns it until the collection.
	TWeakObjectPtr<APulseListener> Gone = Listeners[1];
	TObjectPtr<APulseListener> Held = Listeners[1];
	Listeners[1]->Destroy();
	for (int32 Frame = 0; Frame < 3; ++Frame)
	{
		Engine->Tick(1.f / 60.f);
	}
	// Three more frames bring the third pulse at 0.15 s. Neither listener hears it: one was
	// unbound and the other destroyed.
	EXPECT_EQ(Pulser->Pulses, 3);
	EXPECT_EQ(Listeners[0]->Heard, (TArray<int32>{1, 2}));
	EXPECT_FALSE(Gone.IsValid());
	EXPECT_NE(Held.Get(), nullptr) << "kept until the next collection";

	// A component made at run time joins the actor; destroyed, it is freed by the collection.
	USceneComponent* Part = NewObject<USceneComponent>(Pulser, NAME_None, RF_Transient);
	Part->SetupAttachment(Pulser->GetRootComponent());
	Part->RegisterComponent();
	EXPECT_TRUE(Pulser->GetComponents().Contains(Part));
	TWeakObjectPtr<USceneComponent> WeakPart = Part;
	Part->DestroyComponent();
	EXPECT_FALSE(Pulser->GetComponents().Contains(Part));

	const int32 Before = FUObjectArray::Get().GetObjectCount();
	// At least the destroyed listener and the destroyed component. The count is a lower bound
	// because other garbage may go with them.
	EXPECT_GE(CollectGarbage(), 2);
	EXPECT_LT(FUObjectArray::Get().GetObjectCount(), Before);
	// Held does not keep the destroyed actor alive; the collection clears the pointer instead of
	// leaving it dangling.
	EXPECT_EQ(Held.Get(), nullptr);
	EXPECT_EQ(WeakPart.Get(true), nullptr);
	// One more frame shows that the world still runs after its destroyed objects have been freed.
	Engine->Tick(1.f / 60.f);
	Engine->Shutdown();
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
	// The second number of "Rotation" is the yaw.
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
	// Exactly one tick for one Engine->Tick, so Start itself did not tick the actors.
	EXPECT_EQ(Actors[0]->Ticks, 1);

	// Quitting only raises a flag for the main loop to read; the world stays until Shutdown.
	UKismetSystemLibrary::QuitGame(World, Controller, EQuitPreference::Quit, false);
	EXPECT_TRUE(Engine->IsQuitRequested());

	// Taken before Shutdown to show that the map's actors go with the engine. IsStale tells a
	// pointer whose object has gone from one that was never set.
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
	// The cases run from the text itself to classes, vectors, properties and references. The last
	// names a class that exists but is an actor and no game mode, so finding the class is not
	// enough.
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
		// In place before Start, since the reasons are reported while the map loads.
		FScopedEngineReportCapture Capture;
		UGameEngine* Engine = NewObject<UGameEngine>();
		EXPECT_FALSE(Engine->Start(FString(TEXT("/Game/Maps/Bad.Bad")))) << Case.Json;
		EXPECT_TRUE(Capture.Contains(FString(Case.Reason))) << Case.Json;
		EXPECT_TRUE(Capture.Contains(FString(TEXT("Bad")))) << "the report names the file";
		// Shutdown has to cope with an engine whose Start failed. Marking the engine afterwards
		// lets the collection at the end of the test free it.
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
