#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"

#include <memory>
#include <type_traits>
#include <utility>

// Identifies one binding of a multicast delegate. Ids are never reused within the process.
class FDelegateHandle
{
public:
	enum EGenerateNewHandleType
	{
		GenerateNewHandle
	};

	FDelegateHandle() = default;
	explicit FDelegateHandle(EGenerateNewHandleType) : Id(GenerateNewId()) {}

	bool IsValid() const { return Id != 0; }
	void Reset() { Id = 0; }
	uint64 GetId() const { return Id; }

	bool operator==(const FDelegateHandle& Other) const { return Id == Other.Id; }

private:
	static uint64 GenerateNewId();

	uint64 Id = 0;
};

inline uint32 GetTypeHash(const FDelegateHandle& Handle)
{
	return GetTypeHash(Handle.GetId());
}

template <typename Signature>
class TDelegate;

// A single-cast delegate: at most one callable. A UObject binding holds its object weakly: once
// the object is garbage or collected, the delegate reads as unbound and calls nothing.
// Copies share the bound callable, so a copy made before a call keeps it alive through the call.
template <typename RetType, typename... ParamTypes>
class TDelegate<RetType(ParamTypes...)>
{
public:
	using FFuncType = TFunction<RetType(ParamTypes...)>;

	template <typename UserClass>
	using TMethodPtr = RetType (std::remove_const_t<UserClass>::*)(ParamTypes...);
	template <typename UserClass>
	using TConstMethodPtr = RetType (std::remove_const_t<UserClass>::*)(ParamTypes...) const;

	TDelegate() = default;
	TDelegate(std::nullptr_t) {}

	// Binding

	template <typename UserClass>
		requires(!std::is_const_v<UserClass>)
	void BindUObject(UserClass* Object, TMethodPtr<std::type_identity_t<UserClass>> Method)
	{
		BindUObjectImpl(Object, Method);
	}
	template <typename UserClass>
	void BindUObject(UserClass* Object, TConstMethodPtr<std::type_identity_t<UserClass>> Method)
	{
		BindUObjectImpl(Object, Method);
	}

	// No safety: the object must outlive the binding.
	template <typename UserClass>
		requires(!std::is_const_v<UserClass>)
	void BindRaw(UserClass* Object, TMethodPtr<std::type_identity_t<UserClass>> Method)
	{
		BindRawImpl(Object, Method);
	}
	template <typename UserClass>
	void BindRaw(UserClass* Object, TConstMethodPtr<std::type_identity_t<UserClass>> Method)
	{
		BindRawImpl(Object, Method);
	}

	template <typename FunctorType>
	void BindLambda(FunctorType&& Functor)
	{
		Unbind();
		Function = MakeFunction(std::forward<FunctorType>(Functor));
	}

	// A lambda that runs only while Object lives.
	template <typename FunctorType>
	void BindWeakLambda(const UObject* Object, FunctorType&& Functor)
	{
		Unbind();
		if (!Object)
		{
			return;
		}
		SetWeakObject(Object);
		Function = MakeFunction(std::forward<FunctorType>(Functor));
	}

	void BindStatic(RetType (*StaticFunction)(ParamTypes...))
	{
		Unbind();
		if (StaticFunction)
		{
			Function = std::make_shared<const FFuncType>(StaticFunction);
		}
	}

	// Makers

	template <typename UserClass>
		requires(!std::is_const_v<UserClass>)
	[[nodiscard]] static TDelegate CreateUObject(UserClass* Object, TMethodPtr<std::type_identity_t<UserClass>> Method)
	{
		TDelegate Result;
		Result.BindUObject(Object, Method);
		return Result;
	}
	template <typename UserClass>
	[[nodiscard]] static TDelegate CreateUObject(UserClass* Object, TConstMethodPtr<std::type_identity_t<UserClass>> Method)
	{
		TDelegate Result;
		Result.BindUObject(Object, Method);
		return Result;
	}
	template <typename UserClass>
		requires(!std::is_const_v<UserClass>)
	[[nodiscard]] static TDelegate CreateRaw(UserClass* Object, TMethodPtr<std::type_identity_t<UserClass>> Method)
	{
		TDelegate Result;
		Result.BindRaw(Object, Method);
		return Result;
	}
	template <typename UserClass>
	[[nodiscard]] static TDelegate CreateRaw(UserClass* Object, TConstMethodPtr<std::type_identity_t<UserClass>> Method)
	{
		TDelegate Result;
		Result.BindRaw(Object, Method);
		return Result;
	}
	template <typename FunctorType>
	[[nodiscard]] static TDelegate CreateLambda(FunctorType&& Functor)
	{
		TDelegate Result;
		Result.BindLambda(std::forward<FunctorType>(Functor));
		return Result;
	}
	template <typename FunctorType>
	[[nodiscard]] static TDelegate CreateWeakLambda(const UObject* Object, FunctorType&& Functor)
	{
		TDelegate Result;
		Result.BindWeakLambda(Object, std::forward<FunctorType>(Functor));
		return Result;
	}
	[[nodiscard]] static TDelegate CreateStatic(RetType (*StaticFunction)(ParamTypes...))
	{
		TDelegate Result;
		Result.BindStatic(StaticFunction);
		return Result;
	}

	// Queries and calls

	// Has a callable, and its object (if it has one) is still alive.
	bool IsBound() const { return Function && (!bWeakObject || WeakObject.IsValid()); }
	// Bound through a UObject, weak lambda or raw binding to exactly this object.
	bool IsBoundToObject(const void* Object) const { return Object && Function && BoundObject == Object; }
	// The UObject of a UObject or weak-lambda binding while it lives.
	UObject* GetUObject() const { return bWeakObject ? WeakObject.Get() : nullptr; }

	void Unbind()
	{
		Function.reset();
		WeakObject.Reset();
		BoundObject = nullptr;
		bWeakObject = false;
	}

	// Calls the binding; it must be bound.
	RetType Execute(ParamTypes... Params) const
	{
		check(IsBound());
		const std::shared_ptr<const FFuncType> Keep = Function;
		return (*Keep)(std::forward<ParamTypes>(Params)...);
	}

	// Calls the binding when there is a live one; true when it ran.
	bool ExecuteIfBound(ParamTypes... Params) const
		requires std::is_void_v<RetType>
	{
		if (!IsBound())
		{
			return false;
		}
		const std::shared_ptr<const FFuncType> Keep = Function;
		(*Keep)(std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	template <typename FunctorType>
	static std::shared_ptr<const FFuncType> MakeFunction(FunctorType&& Functor)
	{
		FFuncType Callable(std::forward<FunctorType>(Functor));
		if (!Callable)
		{
			return nullptr;
		}
		return std::make_shared<const FFuncType>(std::move(Callable));
	}

	void SetWeakObject(const UObject* Object)
	{
		WeakObject = const_cast<UObject*>(Object);
		BoundObject = Object;
		bWeakObject = true;
	}

	template <typename UserClass, typename MethodType>
	void BindUObjectImpl(UserClass* Object, MethodType Method)
	{
		static_assert(std::is_base_of_v<UObject, std::remove_const_t<UserClass>>, "BindUObject needs a UObject class; use BindRaw for others");
		Unbind();
		if (!Object || !Method)
		{
			return;
		}
		SetWeakObject(Object);
		// Keep the address callers pass back (IsBoundToObject(this)), not the UObject base's.
		BoundObject = Object;
		Function = std::make_shared<const FFuncType>([Object, Method](ParamTypes... Params) -> RetType
			{ return (Object->*Method)(std::forward<ParamTypes>(Params)...); });
	}

	template <typename UserClass, typename MethodType>
	void BindRawImpl(UserClass* Object, MethodType Method)
	{
		Unbind();
		if (!Object || !Method)
		{
			return;
		}
		BoundObject = Object;
		Function = std::make_shared<const FFuncType>([Object, Method](ParamTypes... Params) -> RetType
			{ return (Object->*Method)(std::forward<ParamTypes>(Params)...); });
	}

	std::shared_ptr<const FFuncType> Function;
	TWeakObjectPtr<UObject> WeakObject;
	const void* BoundObject = nullptr;
	bool bWeakObject = false;
};
