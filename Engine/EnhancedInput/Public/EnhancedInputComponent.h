#pragma once

#include "Components/InputComponent.h"
#include "InputActionValue.h"
#include "InputTriggers.h"
#include "Templates/Function.h"
#include "UObject/ObjectPtr.h"

#include <memory>
#include <type_traits>

class UInputAction;

// One handler bound to one trigger event of one action.
class FEnhancedInputActionEventBinding
{
public:
	using FHandler = TFunction<void(UObject* Object, const FInputActionValue& Value)>;

	FEnhancedInputActionEventBinding(const UInputAction* InAction, ETriggerEvent InTriggerEvent, UObject* InObject, FHandler InHandler, uint32 InHandle);

	const UInputAction* GetAction() const { return Action.Get(); }
	ETriggerEvent GetTriggerEvent() const { return TriggerEvent; }
	uint32 GetHandle() const { return Handle; }
	// The bound object; null for a lambda binding and once the object is destroyed.
	UObject* GetObject() const { return Object.Get(); }
	bool IsBoundToObject(const UObject* InObject) const { return bHasObject && Object.Get(true) == InObject; }

	// Runs the handler, unless the object it was bound to is gone.
	void Execute(const FInputActionValue& Value) const;

private:
	friend class UEnhancedInputComponent;

	TWeakObjectPtr<const UInputAction> Action;
	ETriggerEvent TriggerEvent = ETriggerEvent::None;
	TWeakObjectPtr<UObject> Object;
	bool bHasObject = false;
	bool bRemoved = false;
	FHandler Handler;
	uint32 Handle = 0;
};

// The events of one action in one frame, with the action's value.
struct FInputActionFrameEvents
{
	TWeakObjectPtr<const UInputAction> Action;
	ETriggerEvent Events = ETriggerEvent::None;
	FInputActionValue Value;
};

// The input component of Enhanced Input: binds handlers to input actions. The player's input is
// evaluated in the controller's PlayerTick, and the handlers run there in the order they were bound.
class UEnhancedInputComponent : public UInputComponent
{
	DECLARE_CLASS(UEnhancedInputComponent, UInputComponent)

public:
	template <class UserClass>
	FEnhancedInputActionEventBinding& BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object, std::type_identity_t<void (UserClass::*)()> Func)
	{
		return AddBinding(Action, TriggerEvent, Object, [Func](UObject* Target, const FInputActionValue&) { (static_cast<UserClass*>(Target)->*Func)(); });
	}
	template <class UserClass>
	FEnhancedInputActionEventBinding& BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object, std::type_identity_t<void (UserClass::*)() const> Func)
	{
		return AddBinding(Action, TriggerEvent, Object, [Func](UObject* Target, const FInputActionValue&) { (static_cast<UserClass*>(Target)->*Func)(); });
	}
	template <class UserClass>
	FEnhancedInputActionEventBinding& BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object,
		std::type_identity_t<void (UserClass::*)(const FInputActionValue&)> Func)
	{
		return AddBinding(Action, TriggerEvent, Object, [Func](UObject* Target, const FInputActionValue& Value) { (static_cast<UserClass*>(Target)->*Func)(Value); });
	}
	template <class UserClass>
	FEnhancedInputActionEventBinding& BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object,
		std::type_identity_t<void (UserClass::*)(const FInputActionValue&) const> Func)
	{
		return AddBinding(Action, TriggerEvent, Object, [Func](UObject* Target, const FInputActionValue& Value) { (static_cast<UserClass*>(Target)->*Func)(Value); });
	}
	// A binding to no object: runs until removed.
	FEnhancedInputActionEventBinding& BindActionValueLambda(const UInputAction* Action, ETriggerEvent TriggerEvent, TFunction<void(const FInputActionValue&)> Handler);

	bool RemoveBindingByHandle(uint32 Handle);
	bool RemoveBinding(const FEnhancedInputActionEventBinding& Binding) { return RemoveBindingByHandle(Binding.GetHandle()); }
	// Removes every binding made with Object.
	void ClearBindingsForObject(const UObject* Object);
	void ClearActionEventBindings();

	int32 GetNumActionEventBindings() const { return EventBindings.Num(); }
	const FEnhancedInputActionEventBinding* GetActionEventBinding(int32 Index) const
	{
		return EventBindings.IsValidIndex(Index) ? EventBindings[Index].get() : nullptr;
	}
	bool HasBindings() const { return !EventBindings.IsEmpty(); }

	// Runs the handlers of this frame's events, in binding order. Handlers may bind, unbind or
	// destroy objects: bindings added meanwhile wait for the next frame, removed ones do not run,
	// and the loop stops if the component itself is destroyed.
	void ProcessActionEvents(const TArray<FInputActionFrameEvents>& FrameEvents);

private:
	template <class UserClass>
	FEnhancedInputActionEventBinding& AddBinding(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object, FEnhancedInputActionEventBinding::FHandler Handler)
	{
		static_assert(std::is_base_of_v<UObject, UserClass>, "handlers are bound on engine objects");
		return AddBindingInternal(Action, TriggerEvent, const_cast<std::remove_const_t<UserClass>*>(Object), true, std::move(Handler));
	}
	FEnhancedInputActionEventBinding& AddBindingInternal(const UInputAction* Action, ETriggerEvent TriggerEvent, UObject* Object, bool bHasObject,
		FEnhancedInputActionEventBinding::FHandler Handler);

	// Shared so that a binding removed by its own handler lives until the handler returns.
	TArray<std::shared_ptr<FEnhancedInputActionEventBinding>> EventBindings;
	uint32 NextHandle = 1;
};
