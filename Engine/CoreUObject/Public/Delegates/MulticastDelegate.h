#pragma once

#include "Delegates/DelegateBase.h"

template <typename Signature>
class TMulticastDelegate;

// A native multicast delegate: any number of bindings, each with its own handle.
// Broadcast calls the bindings in the order they were added, over the list as it stood when the
// broadcast began: a binding added during a broadcast is not called in it, and one removed during
// it is not called either once removed. Bindings whose object is gone are skipped and dropped.
template <typename... ParamTypes>
class TMulticastDelegate<void(ParamTypes...)>
{
public:
	using FDelegate = TDelegate<void(ParamTypes...)>;

	TMulticastDelegate() = default;
	TMulticastDelegate(const TMulticastDelegate& Other) { CopyFrom(Other); }
	TMulticastDelegate& operator=(const TMulticastDelegate& Other)
	{
		if (this != &Other)
		{
			Clear();
			CopyFrom(Other);
		}
		return *this;
	}

	// An unbound delegate is not added; the handle is then invalid.
	FDelegateHandle Add(FDelegate Delegate)
	{
		Compact();
		if (!Delegate.IsBound())
		{
			return FDelegateHandle();
		}
		auto Entry = std::make_shared<FEntry>();
		Entry->Delegate = std::move(Delegate);
		Entry->Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
		Entries.Add(Entry);
		return Entry->Handle;
	}

	template <typename UserClass>
		requires(!std::is_const_v<UserClass>)
	FDelegateHandle AddUObject(UserClass* Object, typename FDelegate::template TMethodPtr<UserClass> Method)
	{
		return Add(FDelegate::CreateUObject(Object, Method));
	}
	template <typename UserClass>
	FDelegateHandle AddUObject(UserClass* Object, typename FDelegate::template TConstMethodPtr<UserClass> Method)
	{
		return Add(FDelegate::CreateUObject(Object, Method));
	}
	template <typename UserClass>
		requires(!std::is_const_v<UserClass>)
	FDelegateHandle AddRaw(UserClass* Object, typename FDelegate::template TMethodPtr<UserClass> Method)
	{
		return Add(FDelegate::CreateRaw(Object, Method));
	}
	template <typename UserClass>
	FDelegateHandle AddRaw(UserClass* Object, typename FDelegate::template TConstMethodPtr<UserClass> Method)
	{
		return Add(FDelegate::CreateRaw(Object, Method));
	}
	template <typename FunctorType>
	FDelegateHandle AddLambda(FunctorType&& Functor)
	{
		return Add(FDelegate::CreateLambda(std::forward<FunctorType>(Functor)));
	}
	template <typename FunctorType>
	FDelegateHandle AddWeakLambda(const UObject* Object, FunctorType&& Functor)
	{
		return Add(FDelegate::CreateWeakLambda(Object, std::forward<FunctorType>(Functor)));
	}
	FDelegateHandle AddStatic(void (*StaticFunction)(ParamTypes...))
	{
		return Add(FDelegate::CreateStatic(StaticFunction));
	}

	// Removes the binding with this handle; false when there is none.
	bool Remove(FDelegateHandle Handle)
	{
		if (!Handle.IsValid())
		{
			return false;
		}
		for (int32 Index = 0; Index < Entries.Num(); ++Index)
		{
			if (Entries[Index]->Handle == Handle)
			{
				Entries[Index]->bRemoved = true;
				Entries.RemoveAt(Index);
				return true;
			}
		}
		return false;
	}

	// Removes every binding to Object; returns how many.
	int32 RemoveAll(const void* Object)
	{
		int32 Removed = 0;
		for (int32 Index = Entries.Num() - 1; Index >= 0; --Index)
		{
			if (Entries[Index]->Delegate.IsBoundToObject(Object))
			{
				Entries[Index]->bRemoved = true;
				Entries.RemoveAt(Index);
				++Removed;
			}
		}
		return Removed;
	}

	void Clear()
	{
		for (const std::shared_ptr<FEntry>& Entry : Entries)
		{
			Entry->bRemoved = true;
		}
		Entries.Empty();
	}

	// Some binding would be called.
	bool IsBound() const
	{
		for (const std::shared_ptr<FEntry>& Entry : Entries)
		{
			if (Entry->Delegate.IsBound())
			{
				return true;
			}
		}
		return false;
	}
	bool IsBoundToObject(const void* Object) const
	{
		for (const std::shared_ptr<FEntry>& Entry : Entries)
		{
			if (Entry->Delegate.IsBoundToObject(Object))
			{
				return true;
			}
		}
		return false;
	}

	void Broadcast(ParamTypes... Params) const
	{
		Compact();
		const TArray<std::shared_ptr<FEntry>> Snapshot = Entries;
		for (const std::shared_ptr<FEntry>& Entry : Snapshot)
		{
			if (!Entry->bRemoved && Entry->Delegate.IsBound())
			{
				Entry->Delegate.Execute(Params...);
			}
		}
	}

private:
	struct FEntry
	{
		FDelegate Delegate;
		FDelegateHandle Handle;
		bool bRemoved = false;
	};

	void CopyFrom(const TMulticastDelegate& Other)
	{
		for (const std::shared_ptr<FEntry>& Entry : Other.Entries)
		{
			Entries.Add(std::make_shared<FEntry>(*Entry));
		}
	}

	// Drops bindings whose object is gone.
	void Compact() const
	{
		for (int32 Index = Entries.Num() - 1; Index >= 0; --Index)
		{
			if (!Entries[Index]->Delegate.IsBound())
			{
				Entries[Index]->bRemoved = true;
				Entries.RemoveAt(Index);
			}
		}
	}

	mutable TArray<std::shared_ptr<FEntry>> Entries;
};
