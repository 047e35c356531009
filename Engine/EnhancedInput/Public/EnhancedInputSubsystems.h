#pragma once

#include "EnhancedInputComponent.h"
#include "Engine/LocalPlayer.h"
#include "InputActionValue.h"
#include "InputCoreTypes.h"
#include "InputTriggers.h"
#include "UObject/ObjectPtr.h"

class APlayerController;
class UInputAction;
class UInputMappingContext;
class UPlayerInput;

// How a change to the player's mapping contexts is applied.
struct FModifyContextOptions
{
	// Keys held when the change is asked for do nothing through the new mappings until released.
	bool bIgnoreAllPressedKeysUntilRelease = true;
	// Rebuild the key mappings now instead of at the start of the next input evaluation.
	bool bForceImmediately = false;
	// Kept for callers; there are no per-user key settings to tell.
	bool bNotifyUserSettings = false;
};

// The local player's Enhanced Input: the mapping contexts switched on, the key mappings built
// from them, and the per-action trigger state. The player controller's PlayerTick evaluates it
// each frame and fires the handlers of its UEnhancedInputComponent.
class UEnhancedInputLocalPlayerSubsystem : public ULocalPlayerSubsystem
{
	DECLARE_CLASS(UEnhancedInputLocalPlayerSubsystem, ULocalPlayerSubsystem)

public:
	void Initialize() override;
	void Deinitialize() override;

	// Switches a context on. Of two contexts mapping one key, the higher priority gets it (and
	// takes it from the other when its action consumes input); equal priorities keep the order
	// they were added in. Adding a context again changes its priority.
	void AddMappingContext(const UInputMappingContext* MappingContext, int32 Priority, const FModifyContextOptions& Options = FModifyContextOptions());
	void RemoveMappingContext(const UInputMappingContext* MappingContext, const FModifyContextOptions& Options = FModifyContextOptions());
	void ClearAllMappings();
	bool HasMappingContext(const UInputMappingContext* MappingContext) const;
	bool HasMappingContext(const UInputMappingContext* MappingContext, int32& OutFoundPriority) const;
	void RequestRebuildControlMappings(const FModifyContextOptions& Options = FModifyContextOptions());

	// The keys that currently drive Action, in mapping order.
	TArray<FKey> QueryKeysMappedToAction(const UInputAction* Action) const;
	// The value of Action in the last evaluated frame (zero when it has none).
	FInputActionValue GetActionValue(const UInputAction* Action) const;

	// One frame of input: reads Input, updates every action and returns the frame's events.
	const TArray<FInputActionFrameEvents>& EvaluateInput(const UPlayerInput& Input, float DeltaTime);

	// Points the player controller at Enhanced Input (its input component class and its
	// per-frame input processing). Done at program start and again when a player is made.
	static void InstallEngineHooks();

private:
	struct FAppliedContext
	{
		TObjectPtr<const UInputMappingContext> Context;
		int32 Priority = 0;
		uint32 Revision = 0;
	};
	struct FAppliedMapping
	{
		TWeakObjectPtr<const UInputAction> Action;
		FKey Key;
		bool bIgnoredUntilRelease = false;
	};
	struct FActionState
	{
		TWeakObjectPtr<const UInputAction> Action;
		ETriggerState TriggerState = ETriggerState::None;
		FInputActionValue Value;
	};

	void RebuildControlMappings(const UPlayerInput* Input);
	const UPlayerInput* FindPlayerInput() const;
	FActionState& FindOrAddActionState(const UInputAction* Action);
	const FActionState* FindActionState(const UInputAction* Action) const;

	TArray<FAppliedContext> Contexts;
	TArray<FAppliedMapping> Mappings;
	TArray<FActionState> ActionStates;
	TArray<FInputActionFrameEvents> FrameEvents;
	bool bMappingsDirty = false;
	// Keys held when a rebuild that ignores them was asked for.
	TArray<FKey> KeysToIgnore;
	// Asked for without a player input to look at: the rebuild ignores what is held then.
	bool bIgnoreHeldAtRebuild = false;
};
