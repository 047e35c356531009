#pragma once

#include "Delegates/DelegateBase.h"

namespace DelegateDetail
{
// The bare function name of a stringised member pointer: "HandleTick" from
// "&AEchoPlayerController::HandleTick".
FName MemberFunctionName(const char* Expression);
} // namespace DelegateDetail

template <typename Signature>
class TDynamicMulticastDelegate;

// A multicast delegate whose bindings are identified by object and function name. Objects are
// held weakly. Broadcast calls the bindings in the order they were added, over a snapshot taken
// when it begins: a binding added during a broadcast is not called in it, and one removed during
// it is still called (unless its object is gone by then). Bindings whose object is gone are
// skipped and dropped from the list.
template <typename... ParamTypes>
class TDynamicMulticastDelegate<void(ParamTypes...)>
{
public:
	using FFuncType = TFunction<void(ParamTypes...)>;

	template <typename UserClass>
	using TMethodPtr = void (UserClass::*)(ParamTypes...);

	// Use through the AddDynamic, AddUniqueDynamic, RemoveDynamic and IsAlreadyBound macros,
	// which pass the function's name.
	template <typename UserClass>
	void Internal_AddDynamic(UserClass* Object, TMethodPtr<std::type_identity_t<UserClass>> Method, FName FunctionName)
	{
		if (Object && Method)
		{
			Add(Object, FunctionName, MakeCallable(Object, Method));
		}
	}
	template <typename UserClass>
	void Internal_AddUniqueDynamic(UserClass* Object, TMethodPtr<std::type_identity_t<UserClass>> Method, FName FunctionName)
	{
		if (Object && Method)
		{
			AddUnique(Object, FunctionName, MakeCallable(Object, Method));
		}
	}
	template <typename UserClass>
	void Internal_RemoveDynamic(UserClass* Object, TMethodPtr<std::type_identity_t<UserClass>>, FName FunctionName)
	{
		Remove(Object, FunctionName);
	}
	template <typename UserClass>
	bool Internal_IsAlreadyBound(UserClass* Object, TMethodPtr<std::type_identity_t<UserClass>>, FName FunctionName) const
	{
		return Contains(Object, FunctionName);
	}

	// Adds a binding named FunctionName on Object that runs Callable; duplicates are allowed.
	void Add(const UObject* Object, FName FunctionName, FFuncType Callable)
	{
		Compact();
		if (!Object || !Callable)
		{
			return;
		}
		FBinding& Binding = Bindings.Emplace_GetRef();
		Binding.Object = const_cast<UObject*>(Object);
		Binding.FunctionName = FunctionName;
		Binding.Function = std::make_shared<const FFuncType>(std::move(Callable));
	}
	// As Add, unless Object already has a binding with this name.
	void AddUnique(const UObject* Object, FName FunctionName, FFuncType Callable)
	{
		if (!Contains(Object, FunctionName))
		{
			Add(Object, FunctionName, std::move(Callable));
		}
	}

	bool Contains(const UObject* Object, FName FunctionName) const { return FindBinding(Object, FunctionName) != INDEX_NONE; }

	// Removes the first binding of Object with this name, then drops bindings whose object is
	// gone. False when there was no such binding.
	bool Remove(const UObject* Object, FName FunctionName)
	{
		const int32 Index = FindBinding(Object, FunctionName);
		if (Index != INDEX_NONE)
		{
			Bindings.RemoveAt(Index);
		}
		Compact();
		return Index != INDEX_NONE;
	}

	// Removes every binding of Object; returns how many.
	int32 RemoveAll(const UObject* Object)
	{
		if (!Object)
		{
			return 0;
		}
		const TWeakObjectPtr<UObject> Key = const_cast<UObject*>(Object);
		const int32 Removed = Bindings.RemoveAll([&Key](const FBinding& Binding) { return Binding.Object == Key; });
		Compact();
		return Removed;
	}

	void Clear() { Bindings.Empty(); }

	// Some binding's object is alive.
	bool IsBound() const
	{
		for (const FBinding& Binding : Bindings)
		{
			if (Binding.Object.IsValid())
			{
				return true;
			}
		}
		return false;
	}

	// Bindings held, those whose object has gone since the last change or broadcast included.
	int32 Num() const { return Bindings.Num(); }

	void Broadcast(ParamTypes... Params) const
	{
		Compact();
		const TArray<FBinding> Snapshot = Bindings;
		for (const FBinding& Binding : Snapshot)
		{
			if (Binding.Object.IsValid())
			{
				(*Binding.Function)(Params...);
			}
		}
	}

private:
	struct FBinding
	{
		TWeakObjectPtr<UObject> Object;
		FName FunctionName;
		std::shared_ptr<const FFuncType> Function;
	};

	template <typename UserClass>
	static FFuncType MakeCallable(UserClass* Object, TMethodPtr<UserClass> Method)
	{
		static_assert(std::is_base_of_v<UObject, UserClass>, "dynamic delegates bind UObject classes only");
		return [Object, Method](ParamTypes... Params) { (Object->*Method)(std::forward<ParamTypes>(Params)...); };
	}

	// Matches by object identity, so an object already marked as garbage can still be removed.
	int32 FindBinding(const UObject* Object, FName FunctionName) const
	{
		if (!Object)
		{
			return INDEX_NONE;
		}
		const TWeakObjectPtr<UObject> Key = const_cast<UObject*>(Object);
		return Bindings.IndexOfByPredicate([&Key, FunctionName](const FBinding& Binding)
			{ return Binding.FunctionName == FunctionName && Binding.Object == Key; });
	}

	void Compact() const
	{
		Bindings.RemoveAll([](const FBinding& Binding) { return !Binding.Object.IsValid(); });
	}

	mutable TArray<FBinding> Bindings;
};

// Binding by member pointer; the binding is known by the bare function name.
#define AddDynamic(UserObject, FuncName) Internal_AddDynamic(UserObject, FuncName, ::DelegateDetail::MemberFunctionName(#FuncName))
#define AddUniqueDynamic(UserObject, FuncName) Internal_AddUniqueDynamic(UserObject, FuncName, ::DelegateDetail::MemberFunctionName(#FuncName))
#define RemoveDynamic(UserObject, FuncName) Internal_RemoveDynamic(UserObject, FuncName, ::DelegateDetail::MemberFunctionName(#FuncName))
#define IsAlreadyBound(UserObject, FuncName) Internal_IsAlreadyBound(UserObject, FuncName, ::DelegateDetail::MemberFunctionName(#FuncName))
