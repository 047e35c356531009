/*
 * Implements the classes around a player: pawn, controllers, camera, HUD, viewport client, local
 * player with its subsystems, and game mode. AGameModeBase::Login ties them together by spawning a
 * controller, listing it in the world, linking it to the local player and giving it a HUD and a
 * pawn. When the world ticks a player controller, the shared InputProcessor runs before the
 * ordinary actor tick. The camera manager keeps the current view in CameraCache, and input modes
 * are settings written into the viewport client, which uses them to route pointer events.
 */
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Camera/PlayerCameraManager.h"
#include "Components/InputComponent.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Viewport.h"
#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Kismet/KismetSystemLibrary.h"
#include "Engine/GameEngine.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(APawn)
{
}

IMPLEMENT_CLASS(AController)
{
}

APawn* AController::GetPawn() const
{
	return Pawn.Get();
}

// Only the reference changes; a pawn held before is neither destroyed nor notified here.
void AController::Possess(APawn* InPawn)
{
	Pawn = InPawn;
}

void AController::UnPossess()
{
	Pawn = nullptr;
}

IMPLEMENT_CLASS(UInputComponent)
{
}

// --- Camera manager ------------------------------------------------------------------------------

IMPLEMENT_CLASS(APlayerCameraManager)
{
}

APlayerCameraManager::APlayerCameraManager()
{
	// Gives the cache a usable field of view before the first UpdateCamera.
	CameraCache.FOV = DefaultFOV;
}

void APlayerCameraManager::SetViewTarget(AActor* NewViewTarget, FViewTargetTransitionParams TransitionParams)
{
	ViewTarget = NewViewTarget;
	// Without a blend the cache is refreshed at once, so a reader in the same frame sees the new
	// target. With a positive BlendTime it stays as it is until the next UpdateCamera.
	if (TransitionParams.BlendTime <= 0.f)
	{
		UpdateCamera(0.f);
	}
}

// Looks for a target in two steps, the view target and then the owning controller. With neither,
// CameraCache keeps the last view.
void APlayerCameraManager::UpdateCamera(float DeltaTime)
{
	AActor* Target = ViewTarget.Get();
	if (!Target && PCOwner.Get())
	{
		Target = PCOwner.Get();
	}
	if (!Target)
	{
		return;
	}
	// A camera component on the target decides the view by itself; the actor's own location and
	// rotation serve only when it has none.
	if (UCameraComponent* Camera = Target->FindComponentByClass<UCameraComponent>())
	{
		Camera->GetCameraView(DeltaTime, CameraCache);
		return;
	}
	CameraCache.Location = Target->GetActorLocation();
	CameraCache.Rotation = Target->GetActorRotation();
	CameraCache.FOV = DefaultFOV;
}

// --- Camera actor --------------------------------------------------------------------------------

IMPLEMENT_CLASS(ACameraActor)
{
}

ACameraActor::ACameraActor()
{
	SceneComponent = CreateDefaultSubobject<USceneComponent>(TEXT("SceneComponent"));
	// The plain scene component is the root, so moving the actor carries the camera along while
	// the camera can keep an offset of its own.
	SetRootComponent(SceneComponent);
	CameraComponent = CreateDefaultSubobject<UCameraComponent>(TEXT("CameraComponent"));
	CameraComponent->SetupAttachment(SceneComponent);
}

// --- HUD -----------------------------------------------------------------------------------------

IMPLEMENT_CLASS(AHUD)
{
}

AHUD::AHUD()
{
	// A HUD does its work in PostRender, so the world has no need to tick it.
	PrimaryActorTick.bCanEverTick = false;
}

void AHUD::PostRender()
{
	// Canvas must be set before the call, otherwise nothing is drawn.
	if (bShowHUD && Canvas)
	{
		DrawHUD();
	}
}

// --- Viewport ------------------------------------------------------------------------------------

FViewportResizedEvent FViewport::ViewportResizedEvent;

void FViewport::Resize(FIntPoint NewSize)
{
	// Setting the same size again does not notify the listeners.
	if (NewSize == Size)
	{
		return;
	}
	// Stored before the broadcast, so a listener that asks the viewport gets the new size.
	Size = NewSize;
	ViewportResizedEvent.Broadcast(this, 0u);
}

IMPLEMENT_CLASS(UGameViewportClient)
{
}

// Writes the output in both cases; without a viewport the size is zero, which callers should allow
// for before dividing by it.
void UGameViewportClient::GetViewportSize(FVector2D& OutViewportSize) const
{
	if (!Viewport)
	{
		OutViewportSize = FVector2D(0.0, 0.0);
		return;
	}
	const FIntPoint Size = Viewport->GetSizeXY();
	OutViewportSize = FVector2D(Size.X, Size.Y);
}

// True means the event is used up and the game should not see it. In UIOnly that holds even if no
// widget took the event or no widget layer exists; in GameAndUI an event the widgets decline is
// left to the game.
bool UGameViewportClient::RoutePointer(const FViewportPointerEvent& Event)
{
	switch (InputMode)
	{
	case EViewportInputMode::GameOnly:
		return false;
	case EViewportInputMode::UIOnly:
		if (WidgetLayer)
		{
			WidgetLayer->RoutePointer(Event);
		}
		return true;
	case EViewportInputMode::GameAndUI:
	default:
		return WidgetLayer && WidgetLayer->RoutePointer(Event);
	}
}

// --- Local player --------------------------------------------------------------------------------

IMPLEMENT_CLASS(ULocalPlayerSubsystem)
{
}

ULocalPlayer* ULocalPlayerSubsystem::GetLocalPlayer() const
{
	// InitializeSubsystems creates each subsystem with the player as its outer, so the outer leads
	// back to it. Any other outer gives null.
	return Cast<ULocalPlayer>(GetOuter());
}

IMPLEMENT_CLASS(ULocalPlayer)
{
}

void ULocalPlayer::InitializeSubsystems()
{
	// A filled list means the subsystems exist already; DeinitializeSubsystems empties it, after
	// which they can be made anew.
	if (!Subsystems.IsEmpty())
	{
		return;
	}
	for (UClass* Class : UClass::GetAllClasses())
	{
		// The base class itself is left out by name, in addition to the abstract test.
		if (Class != ULocalPlayerSubsystem::StaticClass() && Class->IsChildOf(ULocalPlayerSubsystem::StaticClass()) && !Class->IsAbstract())
		{
			if (ULocalPlayerSubsystem* Subsystem = NewObject<ULocalPlayerSubsystem>(this, Class))
			{
				// Added before Initialize, so the player already holds the subsystem while its
				// setup runs.
				Subsystems.Add(Subsystem);
				Subsystem->Initialize();
			}
		}
	}
}

// Shuts the subsystems down in the order they were made.
void ULocalPlayer::DeinitializeSubsystems()
{
	for (const TObjectPtr<ULocalPlayerSubsystem>& Subsystem : Subsystems)
	{
		if (Subsystem)
		{
			Subsystem->Deinitialize();
		}
	}
	Subsystems.Empty();
}

// --- Player controller ---------------------------------------------------------------------------

IMPLEMENT_CLASS(APlayerController)
{
}

// Null means that SetupInputComponent uses plain UInputComponent.
UClass* APlayerController::DefaultInputComponentClass = nullptr;
// One processor serves all player controllers, so it is told which one it runs for.
TFunction<void(APlayerController&, float)> APlayerController::InputProcessor;

APlayerController::APlayerController()
{
	PrimaryActorTick.bCanEverTick = true;
	// UWorld::Tick skips actors without this flag during a pause; with it the player's input goes
	// on and can end the pause.
	PrimaryActorTick.bTickEvenWhenPaused = true;
	PlayerInput = CreateDefaultSubobject<UPlayerInput>(FName(TEXT("PlayerInput")));
}

void APlayerController::BeginPlay()
{
	Super::BeginPlay();
	// A camera manager set earlier is kept, so a second one is not spawned.
	if (!PlayerCameraManager && GetWorld())
	{
		FActorSpawnParameters Params;
		Params.Owner = this;
		PlayerCameraManager = GetWorld()->SpawnActor<APlayerCameraManager>(Params);
		if (PlayerCameraManager)
		{
			// Must come before UpdateCamera: a new manager without a view target of its own falls
			// back on PCOwner for its first view.
			PlayerCameraManager->PCOwner = this;
			PlayerCameraManager->UpdateCamera(0.f);
		}
	}
}

void APlayerController::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	Super::EndPlay(EndPlayReason);
}

void APlayerController::TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction)
{
	// The player's input and commands come first in the controller's frame.
	PlayerTick(DeltaTime);
	// The input just processed may have destroyed this controller.
	if (!IsActorBeingDestroyed())
	{
		Super::TickActor(DeltaTime, TickType, ThisTickFunction);
	}
}

void APlayerController::SetupInputComponent()
{
	// SetPlayer calls this each time, and the first input component is kept.
	if (InputComponent)
	{
		return;
	}
	UClass* Class = DefaultInputComponentClass ? DefaultInputComponentClass : UInputComponent::StaticClass();
	InputComponent = NewObject<UInputComponent>(this, Class, FName(TEXT("PC_InputComponent0")));
	if (InputComponent)
	{
		// In Login the controller has already finished spawning when this runs, so
		// RegisterAllComponents is past and the component has to be registered by hand.
		InputComponent->RegisterComponent();
	}
}

void APlayerController::PlayerTick(float DeltaTime)
{
	if (InputProcessor)
	{
		InputProcessor(*this, DeltaTime);
	}
}

// Links both ways, so player and controller can find each other. A null player still gets the
// controller an input component.
void APlayerController::SetPlayer(ULocalPlayer* InPlayer)
{
	Player = InPlayer;
	if (InPlayer)
	{
		InPlayer->PlayerController = this;
	}
	SetupInputComponent();
}

bool APlayerController::IsInputKeyDown(const FKey& Key) const
{
	return PlayerInput && PlayerInput->IsPressed(Key);
}

bool APlayerController::WasInputKeyJustPressed(const FKey& Key) const
{
	return PlayerInput && PlayerInput->WasJustPressed(Key);
}

bool APlayerController::WasInputKeyJustReleased(const FKey& Key) const
{
	return PlayerInput && PlayerInput->WasJustReleased(Key);
}

void APlayerController::GetInputTouchState(ETouchIndex::Type FingerIndex, float& LocationX, float& LocationY, bool& bIsCurrentlyPressed) const
{
	// Cleared first, so the caller reads an untouched finger at zero when there is no PlayerInput.
	LocationX = 0.f;
	LocationY = 0.f;
	bIsCurrentlyPressed = false;
	if (PlayerInput)
	{
		PlayerInput->GetTouchState(FingerIndex, LocationX, LocationY, bIsCurrentlyPressed);
	}
}

// Without PlayerInput the result is false and the two locations are not written, so check the
// result before using them.
bool APlayerController::GetMousePosition(float& LocationX, float& LocationY) const
{
	return PlayerInput && PlayerInput->GetMousePosition(LocationX, LocationY);
}

// Never returns null: the controller stands in for a missing target, the same fallback
// UpdateCamera uses. The cast is needed because a const method hands itself out as a non-const
// actor.
AActor* APlayerController::GetViewTarget() const
{
	AActor* Target = PlayerCameraManager ? PlayerCameraManager->GetViewTarget() : nullptr;
	return Target ? Target : const_cast<APlayerController*>(this);
}

// Has no effect before the controller has a camera manager, which BeginPlay spawns.
void APlayerController::SetViewTarget(AActor* NewViewTarget, FViewTargetTransitionParams TransitionParams)
{
	if (PlayerCameraManager)
	{
		PlayerCameraManager->SetViewTarget(NewViewTarget, TransitionParams);
	}
}

// Packs the arguments for SetViewTarget; a BlendTime of zero or less cuts to the new target at
// once.
void APlayerController::SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime, EViewTargetBlendFunction BlendFunc, float BlendExp, bool bLockOutgoing)
{
	FViewTargetTransitionParams Params;
	Params.BlendTime = BlendTime;
	Params.BlendFunction = BlendFunc;
	Params.BlendExp = BlendExp;
	Params.bLockOutgoing = bLockOutgoing;
	SetViewTarget(NewViewTarget, Params);
}

// Replaces the HUD: the old one is destroyed first, and a null class leaves the player without
// one.
void APlayerController::ClientSetHUD(TSubclassOf<AHUD> NewHUDClass)
{
	if (MyHUD)
	{
		MyHUD->Destroy();
		MyHUD = nullptr;
	}
	if (!NewHUDClass || !GetWorld())
	{
		return;
	}
	FActorSpawnParameters Params;
	Params.Owner = this;
	AHUD* HUD = GetWorld()->SpawnActor<AHUD>(NewHUDClass.Get(), Params);
	if (HUD)
	{
		// Set only after SpawnActor has returned. In a playing world the HUD's BeginPlay has run
		// by then, so code there must rely on the Owner passed in Params.
		HUD->PlayerOwner = this;
	}
	MyHUD = HUD;
}

void APlayerController::GetViewportSize(int32& SizeX, int32& SizeY) const
{
	SizeX = 0;
	SizeY = 0;
	if (GEngine && GEngine->GameViewport)
	{
		FVector2D Size;
		GEngine->GameViewport->GetViewportSize(Size);
		// The casts drop any fraction. Without an engine or viewport client both sizes stay zero.
		SizeX = static_cast<int32>(Size.X);
		SizeY = static_cast<int32>(Size.Y);
	}
}

// The local player's own client comes first and the engine's serves as fallback; the result is
// null when neither exists.
UGameViewportClient* APlayerController::GetViewportClient() const
{
	if (const ULocalPlayer* LocalPlayer = GetLocalPlayer(); LocalPlayer && LocalPlayer->ViewportClient)
	{
		return LocalPlayer->ViewportClient.Get();
	}
	return GEngine ? GEngine->GameViewport.Get() : nullptr;
}

// The mode object applies itself to the client, so a new mode needs no change here. Without a
// client the request is dropped.
void APlayerController::SetInputMode(const FInputModeDataBase& InData)
{
	if (UGameViewportClient* ViewportClient = GetViewportClient())
	{
		InData.ApplyInputMode(*ViewportClient);
	}
}

// Each of the three modes writes the same three settings, so nothing of the previous mode is left
// behind. Add a new setting to all of them.
void FInputModeGameAndUI::ApplyInputMode(UGameViewportClient& ViewportClient) const
{
	ViewportClient.InputMode = EViewportInputMode::GameAndUI;
	// Only LockAlways locks the mouse; other lock modes count as unlocked here.
	ViewportClient.bLockMouseToViewport = MouseLockMode == EMouseLockMode::LockAlways;
	ViewportClient.bHideCursorDuringCapture = bHideCursorDuringCapture;
}

void FInputModeGameOnly::ApplyInputMode(UGameViewportClient& ViewportClient) const
{
	ViewportClient.InputMode = EViewportInputMode::GameOnly;
	ViewportClient.bLockMouseToViewport = false;
	ViewportClient.bHideCursorDuringCapture = true;
}

void FInputModeUIOnly::ApplyInputMode(UGameViewportClient& ViewportClient) const
{
	ViewportClient.InputMode = EViewportInputMode::UIOnly;
	ViewportClient.bLockMouseToViewport = MouseLockMode == EMouseLockMode::LockAlways;
	ViewportClient.bHideCursorDuringCapture = false;
}

// --- Game mode -----------------------------------------------------------------------------------

IMPLEMENT_CLASS(AGameModeBase)
{
	Class.Property(TEXT("PlayerControllerClass"), &AGameModeBase::PlayerControllerClass)
		.Property(TEXT("HUDClass"), &AGameModeBase::HUDClass)
		.Property(TEXT("DefaultPawnClass"), &AGameModeBase::DefaultPawnClass);
}

// These are defaults. A derived game mode's constructor runs after this one and can replace them.
AGameModeBase::AGameModeBase()
{
	PlayerControllerClass = APlayerController::StaticClass();
	HUDClass = AHUD::StaticClass();
	DefaultPawnClass = APawn::StaticClass();
}

// Returns null if there is no world or controller class or if the spawn fails. A missing HUD or
// pawn does not fail the login.
APlayerController* AGameModeBase::Login(ULocalPlayer* NewPlayer)
{
	UWorld* World = GetWorld();
	if (!World || !PlayerControllerClass)
	{
		return nullptr;
	}
	APlayerController* Controller = World->SpawnActor<APlayerController>(PlayerControllerClass.Get());
	if (!Controller)
	{
		return nullptr;
	}
	// Listed before the player is attached, so the world already counts the controller while its
	// HUD and pawn are being made.
	World->AddPlayerController(Controller);
	Controller->SetPlayer(NewPlayer);
	Controller->ClientSetHUD(HUDClass);
	// A derived mode can refuse here to let a player in without a pawn and call RestartPlayer
	// later.
	if (PlayerCanRestart(Controller))
	{
		RestartPlayer(Controller);
	}
	return Controller;
}

// Spawns a new pawn on each call, with no transform given. Possess is reached only if the pawn
// survived its spawn, so on failure the controller keeps what it had.
void AGameModeBase::RestartPlayer(APlayerController* NewPlayer)
{
	if (!NewPlayer || !DefaultPawnClass || !GetWorld())
	{
		return;
	}
	if (APawn* Pawn = GetWorld()->SpawnActor<APawn>(DefaultPawnClass.Get()))
	{
		NewPlayer->Possess(Pawn);
	}
}

bool AGameModeBase::PlayerCanRestart_Implementation(APlayerController* Player)
{
	return Player != nullptr;
}

// --- Quitting ------------------------------------------------------------------------------------

void UKismetSystemLibrary::QuitGame(const UObject*, APlayerController*, EQuitPreference::Type, bool)
{
	// Ignores its arguments and passes the wish on to the engine; without an engine nothing
	// happens.
	if (GEngine)
	{
		GEngine->RequestQuit();
	}
}
