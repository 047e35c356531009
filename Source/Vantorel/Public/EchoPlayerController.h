#pragma once

#include "CoreMinimal.h"
#include "EchoGameTypes.h"
#include "EchoScreen.h"
#include "EchoTouchLayout.h"
#include "EchoTypes.h"
#include "GameFramework/PlayerController.h"
#include "TimerManager.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"

class AEchoHUD;
class UEchoMenuWidget;
class UEchoSubsystem;
class UInputAction;
class UInputMappingContext;
class USoundBase;
struct FInputActionValue;

// The control a pointer came down on.
enum class EEchoTouchKind : uint8
{
	None,
	Compass,
	Joystick,
	Wait,
	Rewind,
};

// One pointer slot: a finger or the left mouse button.
struct FEchoTouch
{
	bool bActive = false;
	// A compass pointer moved past the drag threshold: it orbits and is no tap.
	bool bMoved = false;
	EEchoTouchKind Kind = EEchoTouchKind::None;
	FVector2D Start = FVector2D(0.0, 0.0);
	FVector2D Last = FVector2D(0.0, 0.0);
};

// The player's one controller: builds its input actions and key map in code, turns every
// command into a call on the world subsystem or a screen change, and plays the sounds and screen
// flashes of each turn.
UCLASS(NotPlaceable, Config = Game)
class AEchoPlayerController : public APlayerController
{
	DECLARE_CLASS(AEchoPlayerController, APlayerController)
	GENERATED_BODY()

	friend class AEchoHUD;

public:
	AEchoPlayerController();

	// Seconds from the win cue to the Win or End screen.
	UPROPERTY(EditAnywhere)
	float WinPanelDelay = 0.45f;

	// Show the title screen at start-up; false starts straight in play.
	UPROPERTY(EditAnywhere)
	bool bShowTitle = true;

	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
	void PlayerTick(float DeltaTime) override;
	void SetupInputComponent() override;

	// Builds the fourteen actions and the key map once; later calls do nothing.
	void CreateInputAssets();
	// One world tick after BeginPlay: binds the subsystem's delegates and shows the first screen.
	void OnFirstTick();

	// Input handlers.
	void OnMoveUp();
	void OnMoveDown();
	void OnMoveLeft();
	void OnMoveRight();
	void OnWait();
	void OnRewind();
	void OnUndo();
	void OnRestart();
	void OnConfirm();
	void OnBack();
	void OnLevels();
	void OnWatch();
	void ToggleMute();
	void OnZoom(const FInputActionValue& Value);

	// Commands shared with the menus and touch controls.
	void SetScreen(EEchoScreen NewScreen);
	void RequestMove(EEchoAction Action);
	void StartLevel(int32 LevelNumber);
	void BeginOrContinue();
	void GoToNextLevel();
	void OpenLevels();
	void BackFromLevels();
	void Replay();
	void RestartFromMenu();
	void UndoFromMenu();
	void WatchFromMenu();
	void QuitToDesktop();

	// Pointer input: five fingers and the left mouse button as a sixth pointer, tested against
	// the touch layout in the HUD's view pixels: the compass everywhere, the joystick and the Wait
	// and Rewind buttons while touch controls are on, two free fingers pinching to zoom.
	FEchoTouchLayout GetTouchLayout() const;
	// A pointer that came down on the compass is still down.
	bool IsDraggingCompass() const;
	void ProcessTouches(float DeltaTime);
	void TouchBegin(FEchoTouch& Touch, const FVector2D& Position);
	void TouchMove(FEchoTouch& Touch, const FVector2D& Position);
	void TouchEnd(FEchoTouch& Touch, const FVector2D& Position);
	void UpdatePinch();
	// A move's direction on screen (x right, y down) under the view rotation; (0, 0) for Wait.
	static FVector2D ScreenDirForAction(const FRotator& ViewRotation, EEchoAction Action);
	// A move's direction on the board.
	static FVector ActionVector(EEchoAction Action);
	// The move whose screen direction best matches V, once V reaches MinFraction of Radius.
	static TOptional<EEchoAction> BestDirForVector(const FVector2D& V, float Radius, const FRotator& ViewRotation, float MinFraction);
	// The joystick's direction after a knob move: starts past StartFraction, holds down to
	// ReleaseFraction, and gives way only to a direction clearly closer by SwitchMargin.
	static TOptional<EEchoAction> UpdateJoystickDir(const FVector2D& V, float Radius, const FRotator& ViewRotation, TOptional<EEchoAction> Current,
		float StartFraction, float ReleaseFraction, float SwitchMargin);

	// Plays one sound of the table unless muted.
	void PlayCue(FName SoundName);
	// The colour the HUD draws over the whole screen this frame (the flash, fading out).
	FLinearColor GetFlashColor() const;
	void OnWinPanelDelay();

	EEchoScreen GetScreen() const { return Screen; }
	EEchoScreen GetPrevScreen() const { return PrevScreen; }
	UEchoMenuWidget* GetMenu() const { return Menu.Get(); }
	UInputMappingContext* GetMappingContext() const { return Mapping.Get(); }
	// The input actions in declaration order: Up, Down, Left, Right, Wait, Rewind, Undo,
	// Restart, Zoom, Confirm, Back, Levels, Watch, Mute.
	TArray<UInputAction*> GetInputActions() const;
	// The loaded sound of a name, or null.
	USoundBase* FindSound(FName SoundName) const;
	const FTimerHandle& GetWinTimer() const { return WinTimer; }
	bool IsBoundToSubsystem() const { return bBoundToSubsystem; }

	// The sound names, in loading order.
	static const TArray<FName>& GetSoundNames();

private:
	// One input action: its name, the member it fills, its keys, its trigger event and its
	// handler. The table (EchoPlayerControllerSetup.cpp) is what CreateInputAssets,
	// the key map and SetupInputComponent read.
	struct FInputActionRow;
	static const TArray<FInputActionRow>& GetInputActionTable();

	UFUNCTION()
	void HandleTick(const TArray<EEchoEvent>& Events);
	UFUNCTION()
	void HandleCue(EEchoCue Cue);
	UFUNCTION()
	void HandleStateChanged();

	void LoadSounds();
	// Starts a screen flash of this colour and peak alpha now.
	void Flash(const FLinearColor& Color);
	// While the solution plays: stops it and returns true.
	bool StopWatchingIfActive();
	// The subsystem for a play command: null unless the play screen is shown, and null when the
	// watch guard just stopped a playback.
	UEchoSubsystem* GetSubsystemForPlay();

	// Right-mouse orbit drag (touch and pointer input).
	bool bRightDragging = false;
	FVector2D LastMousePos = FVector2D(0.0, 0.0);
	// Slots 0 to 4 for fingers 1 to 5, slot 5 for the left mouse button.
	FEchoTouch Touches[6];
	FVector2D JoystickVector = FVector2D(0.0, 0.0);
	FVector2D JoystickOrigin = FVector2D(0.0, 0.0);
	bool bJoystickActive = false;
	EEchoAction JoystickDir = EEchoAction::Up;
	bool bJoystickHasDir = false;
	float RepeatTimer = 0.f;
	bool bWaitPressed = false;
	bool bRewindPressed = false;
	int32 PinchTouchA = -1;
	int32 PinchTouchB = -1;
	float PinchDistance = 0.f;

	UPROPERTY(Transient)
	TObjectPtr<UEchoMenuWidget> Menu;

	UPROPERTY(Transient)
	TMap<FName, TObjectPtr<USoundBase>> Sounds;

	UPROPERTY(Transient)
	TObjectPtr<UInputMappingContext> Mapping;

	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Up;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Down;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Left;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Right;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Wait;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Rewind;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Undo;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Restart;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Zoom;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Confirm;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Back;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Levels;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Watch;
	UPROPERTY(Transient)
	TObjectPtr<UInputAction> IA_Mute;

	EEchoScreen Screen = EEchoScreen::None;
	// The screen the level select returns to.
	EEchoScreen PrevScreen = EEchoScreen::None;
	FTimerHandle WinTimer;
	// World real time when the last flash began.
	double FlashStart = -100.0;
	FLinearColor FlashColor = FLinearColor(0.f, 0.f, 0.f, 0.f);
	bool bBoundToSubsystem = false;
};

// True when the world of WorldContextObject has the subsystem, a save, and the save is muted.
bool IsMuted(const UObject* WorldContextObject);
