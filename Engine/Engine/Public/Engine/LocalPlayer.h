#pragma once

#include "Containers/Array.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"

class APlayerController;
class UGameViewportClient;
class ULocalPlayer;

// A per-player service, one instance per local player for every registered subclass.
class ULocalPlayerSubsystem : public UObject
{
	DECLARE_CLASS(ULocalPlayerSubsystem, UObject)

public:
	virtual void Initialize() {}
	virtual void Deinitialize() {}
	ULocalPlayer* GetLocalPlayer() const;
};

// The person at this machine: owns the player's subsystems.
class ULocalPlayer : public UObject
{
	DECLARE_CLASS(ULocalPlayer, UObject)

public:
	// Makes one of every registered local-player subsystem class.
	void InitializeSubsystems();
	void DeinitializeSubsystems();

	template <typename T>
	T* GetSubsystem() const
	{
		for (const TObjectPtr<ULocalPlayerSubsystem>& Subsystem : Subsystems)
		{
			if (T* Typed = Cast<T>(Subsystem.Get()))
			{
				return Typed;
			}
		}
		return nullptr;
	}
	template <typename T>
	static T* GetSubsystem(const ULocalPlayer* LocalPlayer)
	{
		return LocalPlayer ? LocalPlayer->GetSubsystem<T>() : nullptr;
	}

	TWeakObjectPtr<APlayerController> PlayerController;
	TObjectPtr<UGameViewportClient> ViewportClient;

private:
	TArray<TObjectPtr<ULocalPlayerSubsystem>> Subsystems;
};
