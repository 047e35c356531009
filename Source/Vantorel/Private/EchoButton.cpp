/*
 * Button that takes no focus and runs OnClickedCallback, if set, when clicked.
 */
#include "EchoButton.h"

IMPLEMENT_CLASS(UEchoButton)
{
}

UEchoButton::UEchoButton()
{
	InitIsFocusable(false);
}

UEchoButton::~UEchoButton() = default;

void UEchoButton::HandleClicked()
{
	if (OnClickedCallback)
	{
		OnClickedCallback();
	}
}
