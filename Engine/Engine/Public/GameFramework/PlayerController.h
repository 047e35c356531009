#pragma once

#include "Camera/PlayerCameraManager.h"
#include "GameFramework/Controller.h"
#include "GameFramework/PlayerInput.h"

class AHUD;
class UGameViewportClient;
class UInputComponent;
class ULocalPlayer;

enum class EMouseLockMode : uint8
{
	DoNotLock,
	LockOnCapture,
	LockAlways,
	LockInFullscreen
};

// How SetInputMode shares pointers and keys between the widgets and the game.
struct FInputModeDataBase
{
	virtual ~FInputModeDataBase() = default;
	virtual void ApplyInputMode(UGameViewportClient& ViewportClient) const = 0;
};

// Pointers go to the widgets first and reach the game where no widget handles them; keys go to
// the game (no widget takes focus).
struct FInputModeGameAndUI : FInputModeDataBase
{
	// No widget takes keyboard focus here: any widget given is only remembered.
	FInputModeGameAndUI& SetWidgetToFocus(const UObject* InWidget)
	{
		WidgetToFocus = InWidget;
		return *this;
	}
	FInputModeGameAndUI& SetLockMouseToViewportBehavior(EMouseLockMode InMouseLockMode)
	{
		MouseLockMode = InMouseLockMode;
		return *this;
	}
	FInputModeGameAndUI& SetHideCursorDuringCapture(bool bInHideCursor)
	{
		bHideCursorDuringCapture = bInHideCursor;
		return *this;
	}
	void ApplyInputMode(UGameViewportClient& ViewportClient) const override;

	const UObject* WidgetToFocus = nullptr;
	EMouseLockMode MouseLockMode = EMouseLockMode::LockOnCapture;
	bool bHideCursorDuringCapture = true;
};

// Only the game sees input; widgets are drawn but take no pointer.
struct FInputModeGameOnly : FInputModeDataBase
{
	void ApplyInputMode(UGameViewportClient& ViewportClient) const override;
};

// Only the widgets see input; the game gets no pointer and no key.
struct FInputModeUIOnly : FInputModeDataBase
{
	FInputModeUIOnly& SetLockMouseToViewportBehavior(EMouseLockMode InMouseLockMode)
	{
		MouseLockMode = InMouseLockMode;
		return *this;
	}
	void ApplyInputMode(UGameViewportClient& ViewportClient) const override;

	EMouseLockMode MouseLockMode = EMouseLockMode::DoNotLock;
};

// The local player's controller: its view target and camera manager, its input component, its
// HUD, and the per-frame PlayerTick.
class APlayerController : public AController
{
	DECLARE_CLASS(APlayerController, AController)

public:
	APlayerController();

	// The class of input component SetupInputComponent makes (input modules set their own).
	static UClass* DefaultInputComponentClass;
	// Runs the player's input each frame before PlayerTick's own work (set by the input module).
	static TFunction<void(APlayerController&, float)> InputProcessor;

	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
	void TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction) override;

	// Makes InputComponent (once). The framework calls it when the player is set.
	virtual void SetupInputComponent();
	// Each frame, before Tick: the base processes input.
	virtual void PlayerTick(float DeltaTime);

	void SetPlayer(ULocalPlayer* InPlayer);
	ULocalPlayer* GetLocalPlayer() const { return Player.Get(); }
	bool IsLocalController() const override { return Player.Get() != nullptr; }
	bool IsLocalPlayerController() const { return IsLocalController(); }

	AActor* GetViewTarget() const;
	virtual void SetViewTarget(AActor* NewViewTarget, FViewTargetTransitionParams TransitionParams = FViewTargetTransitionParams());
	void SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime = 0.f, EViewTargetBlendFunction BlendFunc = VTBlend_Linear,
		float BlendExp = 0.f, bool bLockOutgoing = false);

	AHUD* GetHUD() const { return MyHUD.Get(); }
	// Spawns a HUD of the class for this controller, replacing any earlier one.
	void ClientSetHUD(TSubclassOf<AHUD> NewHUDClass);

	// The viewport's size in pixels; (0, 0) without one.
	void GetViewportSize(int32& SizeX, int32& SizeY) const;
	// The viewport client of this controller's player (the engine's when it has none).
	UGameViewportClient* GetViewportClient() const;
	void SetInputMode(const FInputModeDataBase& InData);

	// The player's input (what reached the game, not the UI).
	bool IsInputKeyDown(const FKey& Key) const;
	bool WasInputKeyJustPressed(const FKey& Key) const;
	bool WasInputKeyJustReleased(const FKey& Key) const;
	// Finger FingerIndex in viewport pixels; (0, 0) and not pressed when there is no such touch.
	void GetInputTouchState(ETouchIndex::Type FingerIndex, float& LocationX, float& LocationY, bool& bIsCurrentlyPressed) const;
	// False when the mouse is outside the viewport.
	bool GetMousePosition(float& LocationX, float& LocationY) const;

	TObjectPtr<APlayerCameraManager> PlayerCameraManager;
	TObjectPtr<UInputComponent> InputComponent;
	TObjectPtr<UPlayerInput> PlayerInput;
	// Shows the system cursor over the window; read by the platform every frame.
	bool bShowMouseCursor = false;

private:
	TObjectPtr<AHUD> MyHUD;
	TObjectPtr<ULocalPlayer> Player;
};
