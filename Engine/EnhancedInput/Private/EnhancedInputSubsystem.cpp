/*
 * Turns the raw key states of a local player into action events, once per frame. Contexts sorted
 * by priority are flattened into Mappings, which EvaluateInput reads against the player input to
 * get one value per action; that value drives a small state machine whose events go to the input
 * component. Changes to contexts normally just mark the mappings dirty, and the next evaluation
 * rebuilds them before reading any key. ActionStates outlives a rebuild, so an action whose keys
 * are taken away can still complete.
 */
#include "EnhancedInputSubsystems.h"

#include "EnhancedInputComponent.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerInput.h"
#include "InputAction.h"
#include "InputMappingContext.h"
#include "UObject/PropertyJson.h"

#include <cmath>

IMPLEMENT_CLASS(UEnhancedInputLocalPlayerSubsystem)
{
}

namespace
{
// The controller's share of the frame: evaluate the player's actions, then run the handlers.
void ProcessEnhancedInput(APlayerController& Controller, float DeltaTime)
{
	UPlayerInput* Input = Controller.PlayerInput.Get();
	UEnhancedInputLocalPlayerSubsystem* Subsystem = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Controller.GetLocalPlayer());
	if (!Input || !Subsystem)
	{
		return;
	}
	// A copy: handlers may add or remove contexts, which can rebuild the subsystem's state.
	const TArray<FInputActionFrameEvents> Events = Subsystem->EvaluateInput(*Input, DeltaTime);
	// Evaluation has already run by now, so trigger states and GetActionValue stay current even
	// when the controller's input component is of another class.
	if (UEnhancedInputComponent* Component = Cast<UEnhancedInputComponent>(Controller.InputComponent.Get()))
	{
		Component->ProcessActionEvents(Events);
	}
}

// A plain pointer, set before main: the controller makes Enhanced Input components from the start.
// The processor is a TFunction whose own construction may come later, so Initialize sets it.
const struct FEnhancedInputClassHook
{
	FEnhancedInputClassHook() { APlayerController::DefaultInputComponentClass = UEnhancedInputComponent::StaticClass(); }
} GEnhancedInputClassHook;
} // namespace

void UEnhancedInputLocalPlayerSubsystem::InstallEngineHooks()
{
	// Each hook is filled only when empty, so repeated calls are harmless and a class or processor
	// installed earlier is kept.
	if (!APlayerController::DefaultInputComponentClass)
	{
		APlayerController::DefaultInputComponentClass = UEnhancedInputComponent::StaticClass();
	}
	if (!APlayerController::InputProcessor)
	{
		APlayerController::InputProcessor = &ProcessEnhancedInput;
	}
}

void UEnhancedInputLocalPlayerSubsystem::Initialize()
{
	InstallEngineHooks();
}

void UEnhancedInputLocalPlayerSubsystem::Deinitialize()
{
	// Only this player's state is dropped. The hooks on APlayerController are static and stay in
	// place.
	Contexts.Empty();
	Mappings.Empty();
	ActionStates.Empty();
	FrameEvents.Empty();
	bMappingsDirty = false;
	KeysToIgnore.Empty();
	bIgnoreHeldAtRebuild = false;
}

// --- Contexts ------------------------------------------------------------------------------------

void UEnhancedInputLocalPlayerSubsystem::AddMappingContext(const UInputMappingContext* MappingContext, int32 Priority, const FModifyContextOptions& Options)
{
	if (!MappingContext)
	{
		return;
	}
	const int32 Existing = Contexts.IndexOfByPredicate([MappingContext](const FAppliedContext& Entry) { return Entry.Context.Get() == MappingContext; });
	if (Existing != INDEX_NONE)
	{
		// Adding a context again at its present priority changes nothing: it keeps its place among
		// equals, no rebuild is requested and Options has no effect.
		if (Contexts[Existing].Priority == Priority)
		{
			return;
		}
		Contexts.RemoveAt(Existing);
	}
	// Highest priority first; a newcomer goes after the contexts of its own priority.
	int32 Position = 0;
	// The >= puts the newcomer behind its equals: with priorities 5, 3, 3, 1, a new 3 passes three
	// entries and lands at index 3, before the 1.
	while (Position < Contexts.Num() && Contexts[Position].Priority >= Priority)
	{
		++Position;
	}
	FAppliedContext Entry;
	Entry.Context = MappingContext;
	Entry.Priority = Priority;
	Entry.Revision = MappingContext->GetRevision();
	Contexts.Insert(std::move(Entry), Position);
	RequestRebuildControlMappings(Options);
}

void UEnhancedInputLocalPlayerSubsystem::RemoveMappingContext(const UInputMappingContext* MappingContext, const FModifyContextOptions& Options)
{
	const int32 Removed = Contexts.RemoveAll([MappingContext](const FAppliedContext& Entry) { return Entry.Context.Get() == MappingContext; });
	if (MappingContext && Removed > 0)
	{
		RequestRebuildControlMappings(Options);
	}
}

void UEnhancedInputLocalPlayerSubsystem::ClearAllMappings()
{
	if (!Contexts.IsEmpty())
	{
		Contexts.Empty();
		RequestRebuildControlMappings();
	}
}

bool UEnhancedInputLocalPlayerSubsystem::HasMappingContext(const UInputMappingContext* MappingContext) const
{
	int32 Priority = 0;
	return HasMappingContext(MappingContext, Priority);
}

bool UEnhancedInputLocalPlayerSubsystem::HasMappingContext(const UInputMappingContext* MappingContext, int32& OutFoundPriority) const
{
	const FAppliedContext* Entry = MappingContext ? Contexts.FindByPredicate([MappingContext](const FAppliedContext& Candidate) { return Candidate.Context.Get() == MappingContext; }) : nullptr;
	if (!Entry)
	{
		return false;
	}
	// Written only on success; when the context is not found, the caller's variable keeps its old
	// value.
	OutFoundPriority = Entry->Priority;
	return true;
}

void UEnhancedInputLocalPlayerSubsystem::RequestRebuildControlMappings(const FModifyContextOptions& Options)
{
	bMappingsDirty = true;
	if (Options.bIgnoreAllPressedKeysUntilRelease)
	{
		if (const UPlayerInput* Input = FindPlayerInput())
		{
			// The held keys are recorded now, not at the rebuild, so a key first pressed between
			// the two still works at once. Several requests before one rebuild add up in
			// KeysToIgnore.
			for (const auto& Pair : Input->GetKeyStates())
			{
				if (Pair.Value.bDown)
				{
					KeysToIgnore.AddUnique(Pair.Key);
				}
			}
		}
		else
		{
			bIgnoreHeldAtRebuild = true;
		}
	}
	if (Options.bForceImmediately)
	{
		RebuildControlMappings(FindPlayerInput());
	}
}

const UPlayerInput* UEnhancedInputLocalPlayerSubsystem::FindPlayerInput() const
{
	const ULocalPlayer* Player = GetLocalPlayer();
	const APlayerController* Controller = Player ? Player->PlayerController.Get() : nullptr;
	return Controller ? Controller->PlayerInput.Get() : nullptr;
}

void UEnhancedInputLocalPlayerSubsystem::RebuildControlMappings(const UPlayerInput* Input)
{
	// Dead contexts must go first, as the loop below uses each context pointer without a null
	// check.
	Contexts.RemoveAll([](const FAppliedContext& Entry) { return Entry.Context.Get() == nullptr; });
	// The old mappings are kept aside so that each new one can look up whether it was already
	// live.
	TArray<FAppliedMapping> Previous = std::move(Mappings);
	Mappings.Reset();

	// Keys taken by a higher-priority context's consuming actions.
	TSet<FKey> Consumed;
	for (FAppliedContext& Entry : Contexts)
	{
		const UInputMappingContext* Context = Entry.Context.Get();
		Entry.Revision = Context->GetRevision();
		// Keys are gathered here and join Consumed only after the whole context is done, so
		// mappings within one context never block each other. If a context maps one key to two
		// consuming actions, both get it, while contexts further down the list lose that key.
		TArray<FKey> Taken;
		for (const FEnhancedActionKeyMapping& KeyMapping : Context->GetMappings())
		{
			const UInputAction* Action = KeyMapping.Action.Get();
			if (!Action || !KeyMapping.Key.IsValid() || Consumed.Contains(KeyMapping.Key))
			{
				continue;
			}
			FAppliedMapping Applied;
			Applied.Action = Action;
			Applied.Key = KeyMapping.Key;
			// A mapping that was already live keeps its state; a new one ignores a key that was
			// held when the change was asked for and has not been let go since.
			const FAppliedMapping* Before = Previous.FindByPredicate([Action, &KeyMapping](const FAppliedMapping& Old) {
				return Old.Action.Get() == Action && Old.Key == KeyMapping.Key;
			});
			if (Before)
			{
				// Carried over so that a rebuild in the middle of a hold neither lifts the ignore
				// nor cuts off a key that was already working.
				Applied.bIgnoredUntilRelease = Before->bIgnoredUntilRelease;
			}
			else
			{
				const bool bCandidate = bIgnoreHeldAtRebuild || KeysToIgnore.Contains(KeyMapping.Key);
				Applied.bIgnoredUntilRelease = bCandidate && Input && Input->IsPressed(KeyMapping.Key);
			}
			Mappings.Add(Applied);
			if (Action->bConsumeInput)
			{
				Taken.Add(KeyMapping.Key);
			}
		}
		for (const FKey& Key : Taken)
		{
			Consumed.Add(Key);
		}
	}
	// States of actions that merely lost their mappings are kept, because EvaluateInput needs them
	// to send Completed.
	ActionStates.RemoveAll([](const FActionState& State) { return !State.Action.Get(true); });
	bMappingsDirty = false;
	KeysToIgnore.Empty();
	bIgnoreHeldAtRebuild = false;
}

// --- Evaluation ----------------------------------------------------------------------------------

UEnhancedInputLocalPlayerSubsystem::FActionState& UEnhancedInputLocalPlayerSubsystem::FindOrAddActionState(const UInputAction* Action)
{
	if (FActionState* State = ActionStates.FindByPredicate([Action](const FActionState& Candidate) { return Candidate.Action.Get(true) == Action; }))
	{
		return *State;
	}
	FActionState& State = ActionStates.Emplace_GetRef();
	State.Action = Action;
	State.Value = FInputActionValue(Action->ValueType, FVector(0.0, 0.0, 0.0));
	return State;
}

const UEnhancedInputLocalPlayerSubsystem::FActionState* UEnhancedInputLocalPlayerSubsystem::FindActionState(const UInputAction* Action) const
{
	return Action ? ActionStates.FindByPredicate([Action](const FActionState& Candidate) { return Candidate.Action.Get(true) == Action; }) : nullptr;
}

const TArray<FInputActionFrameEvents>& UEnhancedInputLocalPlayerSubsystem::EvaluateInput(const UPlayerInput& Input, float /*DeltaTime*/)
{
	// The result is a member that the next call clears and refills, so a caller that needs the
	// events for longer must copy them.
	FrameEvents.Reset();
	for (const FAppliedContext& Entry : Contexts)
	{
		const UInputMappingContext* Context = Entry.Context.Get();
		// Contexts raise their revision when keys are mapped or unmapped, so edits to a live
		// context are picked up here without a request. This path records no held keys: unless a
		// request did so, a held key that gains a mapping this way acts at once.
		if (!Context || Context->GetRevision() != Entry.Revision)
		{
			bMappingsDirty = true;
		}
	}
	if (bMappingsDirty)
	{
		RebuildControlMappings(&Input);
	}

	// Each action's value: per axis, the strongest of its keys.
	struct FActionInput
	{
		const UInputAction* Action = nullptr;
		FVector Value = FVector(0.0, 0.0, 0.0);
	};
	TArray<FActionInput> Inputs;
	for (FAppliedMapping& Mapping : Mappings)
	{
		const UInputAction* Action = Mapping.Action.Get();
		if (!Action)
		{
			continue;
		}
		const UPlayerInput::FKeyState* Key = Input.FindKeyState(Mapping.Key);
		double KeyValue = 0.0;
		if (Mapping.Key.IsAxis1D())
		{
			// Axis keys pass their value straight through; bIgnoredUntilRelease is not consulted
			// for them.
			KeyValue = Key ? Key->Value : 0.f;
		}
		else if (Mapping.bIgnoredUntilRelease)
		{
			// Held since the mapping came: nothing until a release; a press after it counts.
			if (!Key || !Key->bDown || Key->ReleaseCount > 0)
			{
				Mapping.bIgnoredUntilRelease = false;
				// If the key was let go and pressed again within this frame, PressCount is above
				// zero and the new press counts at once; a plain release gives 0.
				KeyValue = Key && Key->PressCount > 0 ? 1.0 : 0.0;
			}
		}
		else if (Key && (Key->bDown || Key->PressCount > 0))
		{
			// Held, or tapped and let go within the frame.
			KeyValue = 1.0;
		}

		FActionInput* Entry = Inputs.FindByPredicate([Action](const FActionInput& Candidate) { return Candidate.Action == Action; });
		if (!Entry)
		{
			Entry = &Inputs.Emplace_GetRef();
			Entry->Action = Action;
		}
		// Compared by size, not sign: 0.4 and -0.9 give -0.9. On a tie the earlier mapping wins,
		// so 0.5 followed by -0.5 stays 0.5. Only X is ever written, so Y and Z remain zero
		// whatever the action's value type.
		if (std::abs(KeyValue) > std::abs(Entry->Value.X))
		{
			Entry->Value.X = KeyValue;
		}
	}

	// Implicit trigger: Triggered while actuated, Started on the first such frame, Completed after.
	auto Advance = [this](const UInputAction* Action, FActionState& State, const FInputActionValue& Value) {
		ETriggerEvent Events = ETriggerEvent::None;
		// IsNonZero has a tolerance of 0.0001, so an axis resting at 0.00005 counts as released.
		// For values 1, 1, 0, 0 over four frames the events are Started with Triggered, then
		// Triggered, then Completed, then none.
		if (Value.IsNonZero())
		{
			Events = State.TriggerState == ETriggerState::Triggered ? ETriggerEvent::Triggered : ETriggerEvent::Started | ETriggerEvent::Triggered;
			State.TriggerState = ETriggerState::Triggered;
		}
		else if (State.TriggerState == ETriggerState::Triggered)
		{
			Events = ETriggerEvent::Completed;
			State.TriggerState = ETriggerState::None;
		}
		// Stored even when no event is raised, because GetActionValue reads it.
		State.Value = Value;
		if (Events != ETriggerEvent::None)
		{
			FrameEvents.Add(FInputActionFrameEvents{Action, Events, Value});
		}
	};
	for (const FActionInput& Entry : Inputs)
	{
		// The state reference points into ActionStates and stays good through the call, since
		// Advance adds only to FrameEvents.
		Advance(Entry.Action, FindOrAddActionState(Entry.Action), FInputActionValue(Entry.Action->ValueType, Entry.Value));
	}
	// Actions that lost all their keys complete.
	for (FActionState& State : ActionStates)
	{
		const UInputAction* Action = State.Action.Get();
		// Actions with a live mapping are in Inputs even at zero and were advanced above, so no
		// action advances twice in a frame. The rest get a zero value, which completes a triggered
		// action once and then does nothing.
		if (Action && !Inputs.ContainsByPredicate([Action](const FActionInput& Entry) { return Entry.Action == Action; }))
		{
			Advance(Action, State, FInputActionValue(Action->ValueType, FVector(0.0, 0.0, 0.0)));
		}
	}
	return FrameEvents;
}

// --- Queries -------------------------------------------------------------------------------------

TArray<FKey> UEnhancedInputLocalPlayerSubsystem::QueryKeysMappedToAction(const UInputAction* Action) const
{
	// Reads the mappings of the last rebuild: a requested change that is still pending does not
	// show, and keys consumed by a higher context are absent.
	TArray<FKey> Keys;
	for (const FAppliedMapping& Mapping : Mappings)
	{
		if (Action && Mapping.Action.Get() == Action)
		{
			Keys.AddUnique(Mapping.Key);
		}
	}
	return Keys;
}

FInputActionValue UEnhancedInputLocalPlayerSubsystem::GetActionValue(const UInputAction* Action) const
{
	const FActionState* State = FindActionState(Action);
	return State ? State->Value : FInputActionValue(Action ? Action->ValueType : EInputActionValueType::Boolean, FVector(0.0, 0.0, 0.0));
}
