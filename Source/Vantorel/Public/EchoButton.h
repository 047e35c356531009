#pragma once

#include "Components/Button.h"
#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

// The menus' button: runs a stored callback when clicked. It never takes keyboard or gamepad
// focus, so keys and the gamepad reach the game's commands and never a button.
UCLASS()
class UEchoButton : public UButton
{
	DECLARE_CLASS(UEchoButton, UButton)
	GENERATED_BODY()

public:
	UEchoButton();
	~UEchoButton() override;

	// What a click does; may own captured state, released with the button.
	TFunction<void()> OnClickedCallback;

	// Bound by name to OnClicked: runs the callback, when there is one.
	UFUNCTION()
	void HandleClicked();
};
