#pragma once

#include "InputCoreTypes.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"

class UInputAction;

// One key driving one action.
struct FEnhancedActionKeyMapping
{
	FEnhancedActionKeyMapping() = default;
	FEnhancedActionKeyMapping(const UInputAction* InAction, const FKey& InKey) : Action(InAction), Key(InKey) {}

	TObjectPtr<const UInputAction> Action;
	FKey Key;
};

// A set of key mappings that is switched on for a player as a whole
// (UEnhancedInputLocalPlayerSubsystem::AddMappingContext).
class UInputMappingContext : public UObject
{
	DECLARE_CLASS(UInputMappingContext, UObject)

public:
	// Adds a mapping; the reference stays good until the next MapKey or Unmap call.
	FEnhancedActionKeyMapping& MapKey(const UInputAction* Action, FKey ToKey);
	// Removes every mapping of Key to Action.
	void UnmapKey(const UInputAction* Action, FKey Key);
	void UnmapAllKeysFromAction(const UInputAction* Action);
	void UnmapAll();

	const TArray<FEnhancedActionKeyMapping>& GetMappings() const { return Mappings; }
	const FEnhancedActionKeyMapping& GetMapping(int32 Index) const { return Mappings[Index]; }

	// Changes with every edit, so players using the context pick the edit up.
	uint32 GetRevision() const { return Revision; }

private:
	TArray<FEnhancedActionKeyMapping> Mappings;
	uint32 Revision = 0;
};
