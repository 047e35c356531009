/*
 * Keeps the list of handlers bound to input actions and runs the ones whose trigger event fired in
 * the current frame. Each bind path ends in AddBindingInternal, which wraps the handler in a
 * shared binding with its own handle. Removal flags the binding as well as dropping it from
 * EventBindings, because ProcessActionEvents walks a copy of that list while handlers are free to
 * change the original.
 */
#include "EnhancedInputComponent.h"

#include "InputAction.h"
#include "UObject/PropertyJson.h"

IMPLEMENT_CLASS(UEnhancedInputComponent)
{
}

FEnhancedInputActionEventBinding::FEnhancedInputActionEventBinding(
	const UInputAction* InAction, ETriggerEvent InTriggerEvent, UObject* InObject, FHandler InHandler, uint32 InHandle)
	: Action(InAction), TriggerEvent(InTriggerEvent), Object(InObject), Handler(std::move(InHandler)), Handle(InHandle)
{
}

void FEnhancedInputActionEventBinding::Execute(const FInputActionValue& Value) const
{
	if (!Handler)
	{
		return;
	}
	UObject* Target = Object.Get();
	// A null target is normal for a lambda binding; for a binding made with an object it means
	// there is nothing left to call.
	if (bHasObject && !Target)
	{
		return;
	}
	Handler(Target, Value);
}

FEnhancedInputActionEventBinding& UEnhancedInputComponent::BindActionValueLambda(
	const UInputAction* Action, ETriggerEvent TriggerEvent, TFunction<void(const FInputActionValue&)> Handler)
{
	return AddBindingInternal(Action, TriggerEvent, nullptr, false, [Handler = std::move(Handler)](UObject*, const FInputActionValue& Value) {
		if (Handler)
		{
			Handler(Value);
		}
	});
}

FEnhancedInputActionEventBinding& UEnhancedInputComponent::AddBindingInternal(
	const UInputAction* Action, ETriggerEvent TriggerEvent, UObject* Object, bool bHasObject, FEnhancedInputActionEventBinding::FHandler Handler)
{
	auto Binding = std::make_shared<FEnhancedInputActionEventBinding>(Action, TriggerEvent, Object, std::move(Handler), NextHandle++);
	Binding->bHasObject = bHasObject;
	EventBindings.Add(Binding);
	return *Binding;
}

bool UEnhancedInputComponent::RemoveBindingByHandle(uint32 Handle)
{
	const int32 Index = EventBindings.IndexOfByPredicate([Handle](const auto& Binding) { return Binding->Handle == Handle; });
	if (Index == INDEX_NONE)
	{
		return false;
	}
	// The flag must be set besides the removal: a running ProcessActionEvents holds this same
	// binding in its copy and skips it only because of bRemoved.
	EventBindings[Index]->bRemoved = true;
	EventBindings.RemoveAt(Index);
	return true;
}

void UEnhancedInputComponent::ClearBindingsForObject(const UObject* Object)
{
	EventBindings.RemoveAll([Object](const auto& Binding) {
		// Lambda bindings never match here, even when Object is null, because IsBoundToObject
		// requires bHasObject.
		if (Binding->IsBoundToObject(Object))
		{
			Binding->bRemoved = true;
			return true;
		}
		return false;
	});
}

void UEnhancedInputComponent::ClearActionEventBindings()
{
	for (const auto& Binding : EventBindings)
	{
		Binding->bRemoved = true;
	}
	EventBindings.Empty();
}

void UEnhancedInputComponent::ProcessActionEvents(const TArray<FInputActionFrameEvents>& FrameEvents)
{
	if (FrameEvents.IsEmpty() || EventBindings.IsEmpty())
	{
		return;
	}
	// Handlers may change the bindings; walk the ones there were when the frame began.
	const TArray<std::shared_ptr<FEnhancedInputActionEventBinding>> Bindings = EventBindings;
	for (const auto& Binding : Bindings)
	{
		// Checked before each binding, since the previous handler may have destroyed this
		// component.
		if (!IsValid(this))
		{
			return;
		}
		const UInputAction* Action = Binding->GetAction();
		if (Binding->bRemoved || !Action)
		{
			continue;
		}
		const FInputActionFrameEvents* Events = FrameEvents.FindByPredicate([Action](const FInputActionFrameEvents& Entry) { return Entry.Action.Get(true) == Action; });
		if (Events && HasTriggerEvent(Events->Events, Binding->GetTriggerEvent()))
		{
			Binding->Execute(Events->Value);
		}
	}
}
