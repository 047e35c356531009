// The menu widget's frame: the tree, the screen switch, the labels, the hint toast, the streak
// pulse, the hamburger corner for the HUD, and the button actions.

#include "EchoMenuWidget.h"

#include "Blueprint/SlateBlueprintLibrary.h"
#include "Blueprint/WidgetTree.h"
#include "Components/Border.h"
#include "Components/HorizontalBox.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/TextBlock.h"
#include "Components/VerticalBox.h"
#include "EchoButton.h"
#include "EchoLevelAsset.h"
#include "EchoMenuStyle.h"
#include "EchoPlayerController.h"
#include "EchoTouchLayout.h"
#include "EchoSubsystem.h"

#include <cmath>

using namespace EchoMenuStyle;

IMPLEMENT_CLASS(UEchoMenuWidget)
{
}

namespace
{
// The toast fades in, stays, then fades out: seconds.
constexpr float ToastFadeIn = 0.3f;
// Counted from the start of the toast, not from the end of the fade-in, so full opacity lasts from
// 0.3 to 4.8 seconds.
constexpr float ToastHoldUntil = 4.8f;
// Opacity lost per second: the fade-out takes 1 / 1.25 = 0.8 seconds, and the toast is gone at
// 5.6.
constexpr float ToastFadeOutRate = 1.25f;
} // namespace

// The tree must have its root before the base class runs, since that turns the root into the Slate
// widget. A root that is already there is kept, so a second rebuild does not build the tree again.
UWidget* UEchoMenuWidget::RebuildWidget()
{
	if (WidgetTree && !WidgetTree->RootWidget)
	{
		BuildTree();
	}
	return Super::RebuildWidget();
}

// Drives the two time-based effects. The toast keeps its own clock in UpdateToast; the streak
// clock runs only while the current screen has a logo.
void UEchoMenuWidget::NativeTick(const FGeometry& MyGeometry, float InDeltaTime)
{
	Super::NativeTick(MyGeometry, InDeltaTime);
	UpdateToast(InDeltaTime);

	// The logo's streaks breathe out and in around their rest offsets.
	if (!Streaks.IsEmpty())
	{
		StreakTime += InDeltaTime;
		// K swings between 0.8 and 1.15, one full breath taking about 3.9 seconds. It scales the
		// rest offset, so left and right streaks move apart and together symmetrically.
		const float K = 0.175f * std::sin(1.6f * StreakTime) + 0.975f;
		// Streaks and StreakOffsets are parallel arrays; the double bound keeps the index valid in
		// both.
		for (int32 Index = 0; Index < Streaks.Num() && Index < StreakOffsets.Num(); ++Index)
		{
			if (UWidget* Streak = Streaks[Index].Get())
			{
				Streak->SetRenderTranslation(FVector2D(K * StreakOffsets[Index], 0.0));
			}
		}
	}
}

// Builds the part of the tree that outlives screen changes. Children of the root overlay are drawn
// in the order they are added, so moving a block here changes what covers what. SetScreen later
// refills only Panel and switches the visibility of the rest.
void UEchoMenuWidget::BuildTree()
{
	UOverlay* Root = WidgetTree->ConstructWidget<UOverlay>(UOverlay::StaticClass(), FName(TEXT("Root")));
	WidgetTree->RootWidget = Root;
	// Clicks fall through to the game wherever no child lies.
	Root->SetVisibility(ESlateVisibility::SelfHitTestInvisible);

	// The dimmer and the central card.
	Dim = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName(TEXT("Dim")));
	Dim->SetBrushColor(Hex(TEXT("060a14"), 0.74f));
	Dim->SetPadding(FMargin(32.f));
	Dim->SetHorizontalAlignment(HAlign_Center);
	Dim->SetVerticalAlignment(VAlign_Center);
	UOverlaySlot* DimSlot = Root->AddChildToOverlay(Dim);
	DimSlot->SetHorizontalAlignment(HAlign_Fill);
	DimSlot->SetVerticalAlignment(VAlign_Fill);

	Card = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName(TEXT("Card")));
	Card->SetBrush(RoundedBox(Hex(TEXT("0d1526"), 0.84f), 26.f, Hex(TEXT("7fe3ff"), 0.42f), 1.5f));
	Card->SetPadding(FMargin(56.f, 40.f, 56.f, 40.f));
	USizeBox* CardWidth = WidgetTree->ConstructWidget<USizeBox>();
	CardWidth->SetMinDesiredWidth(640.f);
	CardWidth->SetMaxDesiredWidth(1180.f);
	Panel = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName(TEXT("Panel")));
	CardWidth->SetContent(Panel);
	Card->SetContent(CardWidth);
	// AddGlow returns the outermost ring with the card inside it, so that result is what goes into
	// the dimmer. The radius passed matches the card's own 26.
	Dim->SetContent(AddGlow(WidgetTree, Card, 26.f, Accent(), 1.f));

	// The hint toast.
	UBorder* ToastCard = WidgetTree->ConstructWidget<UBorder>();
	ToastCard->SetBrush(RoundedBox(Hex(TEXT("0d1526"), 0.84f), 24.f, Hex(TEXT("7fe3ff"), 0.5f), 1.5f));
	ToastCard->SetPadding(FMargin(48.f, 28.f, 48.f, 28.f));
	USizeBox* ToastWidth = WidgetTree->ConstructWidget<USizeBox>();
	ToastWidth->SetMaxDesiredWidth(1300.f);
	ToastText = MakeText(FString(), 40, Hex(TEXT("eef6ff"), 1.f), Bold(), 0);
	ToastWidth->SetContent(ToastText);
	ToastCard->SetContent(ToastWidth);
	// Toast points at the outermost glow ring rather than the card, so its visibility and opacity
	// act on glow, card and text together.
	Toast = AddGlow(WidgetTree, ToastCard, 24.f, Accent(), 1.f);
	UOverlaySlot* ToastSlot = Root->AddChildToOverlay(Toast);
	ToastSlot->SetHorizontalAlignment(HAlign_Center);
	ToastSlot->SetVerticalAlignment(VAlign_Center);
	ToastSlot->SetPadding(FMargin(40.f));
	Toast->SetVisibility(ESlateVisibility::Collapsed);

	// Above the dimmer, the card and the toast; below the bottom bar.
	BuildMenu(Root);

	// The bottom Rewind button of play.
	Bar = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName(TEXT("Bar")));
	UOverlaySlot* BarSlot = Root->AddChildToOverlay(Bar);
	BarSlot->SetHorizontalAlignment(HAlign_Center);
	BarSlot->SetVerticalAlignment(VAlign_Bottom);
	BarSlot->SetPadding(FMargin(0.f, 0.f, 0.f, 36.f));
	// The action looks up Owner at click time, so the button can be built before a controller is
	// set.
	UEchoButton* Rewind = MakeButton(FString(TEXT("Rewind")), 18, MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.OnRewind(); }));
	Bar->AddChildToHorizontalBox(AddGlow(WidgetTree, Rewind, 30.f, Accent(), 1.f));

	// A screen set before the tree existed shows now.
	SetScreen(Screen);
}

// Switches the menu to NewScreen by emptying Panel and building it anew; None means play, with no
// card. Calling it with the current screen rebuilds that screen.
void UEchoMenuWidget::SetScreen(EEchoScreen NewScreen)
{
	// Stored before the early return, so a call made before the tree exists is not lost: BuildTree
	// ends by passing Screen back in.
	Screen = NewScreen;
	if (!Panel)
	{
		return;
	}
	Panel->ClearChildren();
	// The streaks belong to the logo just removed from Panel. Both arrays are emptied together,
	// before the screen builders run, because the logo builders append to them in pairs.
	Streaks.Reset();
	StreakOffsets.Reset();

	const bool bPlay = NewScreen == EEchoScreen::None;
	const ESlateVisibility OnPlay = bPlay ? ESlateVisibility::Visible : ESlateVisibility::Collapsed;
	const bool bHamburger = bPlay || NewScreen == EEchoScreen::Title;
	SetVisibilityIfAny(HamburgerButton, bHamburger ? ESlateVisibility::Visible : ESlateVisibility::Collapsed);
	CloseHamburgerMenu();
	// Off the play screen the menu offers only Levels and Mute.
	SetVisibilityIfAny(UndoItem, OnPlay);
	SetVisibilityIfAny(RestartItem, OnPlay);
	SetVisibilityIfAny(WatchItem, OnPlay);
	SetVisibilityIfAny(QuitItem, OnPlay);
	SetVisibilityIfAny(Dim, bPlay ? ESlateVisibility::Collapsed : ESlateVisibility::Visible);
	// The touch controls bring their own Rewind button.
	SetVisibilityIfAny(Bar, bPlay && !UseTouchUI() ? ESlateVisibility::Visible : ESlateVisibility::Collapsed);

	switch (NewScreen)
	{
	case EEchoScreen::Title:
		BuildTitleScreen();
		break;
	case EEchoScreen::Select:
		BuildSelectScreen();
		break;
	case EEchoScreen::Win:
		BuildWinScreen(false);
		break;
	case EEchoScreen::End:
		BuildWinScreen(true);
		break;
	case EEchoScreen::None:
		break;
	}
	// Last, so that the labels match the current state when the new screen appears.
	Refresh();
}

// Sets the labels to name what a click would do next, not the current state. NativeTick does not
// call this, so a change of mute or watching shows only at the next Refresh. Without a controller
// the labels read "Mute" and "Watch solution".
void UEchoMenuWidget::Refresh()
{
	AEchoPlayerController* Controller = Owner.Get();
	if (MuteLabel)
	{
		const bool bMuted = Controller && IsMuted(Controller);
		MuteLabel->SetText(FText::FromString(FString(bMuted ? TEXT("Unmute") : TEXT("Mute"))));
	}
	if (WatchLabel)
	{
		const UEchoSubsystem* Echo = Controller ? GetEchoSubsystem(Controller) : nullptr;
		const bool bWatching = Echo && Echo->bWatching;
		WatchLabel->SetText(FText::FromString(FString(bWatching ? TEXT("Stop watching") : TEXT("Watch solution"))));
	}
}

// Works out the toast's opacity from ToastTime on each tick. It shows only in play and with a
// ready level; otherwise the clock pauses, so a toast cut short by a menu goes on from the same
// point afterwards.
void UEchoMenuWidget::UpdateToast(float DeltaTime)
{
	if (!Toast || !ToastText)
	{
		return;
	}
	const AEchoPlayerController* Controller = Owner.Get();
	const UEchoSubsystem* Echo = Controller ? GetEchoSubsystem(Controller) : nullptr;
	const UEchoLevelAsset* Asset = Echo && Echo->bReady ? Echo->GetLevelAsset() : nullptr;
	if (Screen != EEchoScreen::None || !Asset)
	{
		// Hidden, and its clock stands still.
		Toast->SetVisibility(ESlateVisibility::Collapsed);
		return;
	}
	// While ToastLevel holds this number the hint is not set again, so coming back to the same
	// level from a menu does not restart it.
	if (Asset->LevelNumber != ToastLevel)
	{
		// A level not seen last: its hint comes up.
		ToastLevel = Asset->LevelNumber;
		ToastTime = 0.f;
		ToastText->SetText(FText::FromString(Asset->Def.Hint.ToString()));
	}
	ToastTime += DeltaTime;

	float Opacity = 1.f;
	if (ToastTime < ToastFadeIn)
	{
		// Linear from 0 to 1: at 0.15 seconds the opacity is 0.5.
		Opacity = ToastTime / ToastFadeIn;
	}
	else if (ToastTime >= ToastHoldUntil)
	{
		// At 5.2 seconds this is 1 - 1.25 * 0.4 = 0.5. From 5.6 on it is zero or less, which the
		// next check turns into a collapsed toast.
		Opacity = 1.f - ToastFadeOutRate * (ToastTime - ToastHoldUntil);
	}
	if (Opacity <= 0.f || ToastText->GetText().IsEmpty())
	{
		Toast->SetVisibility(ESlateVisibility::Collapsed);
		return;
	}
	// Seen, never clicked.
	Toast->SetVisibility(ESlateVisibility::HitTestInvisible);
	Toast->SetRenderOpacity(FMath::Clamp(Opacity, 0.f, 1.f));
}

// Replaces the toast's text and restarts its clock. Visibility is left to UpdateToast, so a
// message sent while another screen is up waits until play resumes. Before the tree is built the
// message is dropped.
void UEchoMenuWidget::ShowToast(const FString& Message)
{
	if (!ToastText)
	{
		return;
	}
	ToastText->SetText(FText::FromString(Message));
	ToastTime = 0.f;
	// Taken as this level's text, so the level's hint does not replace it.
	const AEchoPlayerController* Controller = Owner.Get();
	const UEchoSubsystem* Echo = Controller ? GetEchoSubsystem(Controller) : nullptr;
	if (const UEchoLevelAsset* Asset = Echo ? Echo->GetLevelAsset() : nullptr)
	{
		// With no level asset ToastLevel stays as it was, and the next level with a different
		// number overwrites the message with its hint.
		ToastLevel = Asset->LevelNumber;
	}
}

// Gives the X position, in viewport pixels, of the hamburger button's right edge. Zero means there
// is no edge to keep clear of: the button is missing, hidden or not laid out yet.
float UEchoMenuWidget::GetHamburgerCorner() const
{
	const UWidget* Button = HamburgerButton.Get();
	if (!Button || !Button->IsVisible())
	{
		return 0.f;
	}
	const FGeometry& Geometry = Button->GetCachedGeometry();
	// The cached geometry has no size until the button has been laid out; a position taken from it
	// would mean nothing.
	if (!(Geometry.GetLocalSize().X > 0.0))
	{
		return 0.f;
	}
	FVector2D PixelPosition;
	FVector2D ViewportPosition;
	// The local point (width, 0) is the button's top right corner. The const_cast is there because
	// the function takes its world context as a non-const object.
	USlateBlueprintLibrary::LocalToViewport(const_cast<UEchoMenuWidget*>(this), Geometry, FVector2D(Geometry.GetLocalSize().X, 0.0), PixelPosition,
		ViewportPosition);
	return static_cast<float>(PixelPosition.X);
}

// Wraps Command as a click handler that holds the menu only weakly. Menu and Owner are both looked
// up at each click, and if either is gone the click does nothing.
TFunction<void()> UEchoMenuWidget::MakeOwnerAction(TFunction<void(AEchoPlayerController&)> Command)
{
	const TWeakObjectPtr<UEchoMenuWidget> Self(this);
	return [Self, Command = std::move(Command)]()
	{
		const UEchoMenuWidget* Menu = Self.Get();
		if (AEchoPlayerController* Controller = Menu ? Menu->Owner.Get() : nullptr)
		{
			Command(*Controller);
		}
	};
}

// Like MakeOwnerAction, but folds the hamburger menu away first. The menu closes before Command
// runs, so whatever screen the command sets is not touched afterwards. Without a controller the
// menu stays open.
TFunction<void()> UEchoMenuWidget::MakeClosingAction(TFunction<void(AEchoPlayerController&)> Command)
{
	const TWeakObjectPtr<UEchoMenuWidget> Self(this);
	return [Self, Command = std::move(Command)]()
	{
		UEchoMenuWidget* Menu = Self.Get();
		if (AEchoPlayerController* Controller = Menu ? Menu->Owner.Get() : nullptr)
		{
			Menu->CloseHamburgerMenu();
			Command(*Controller);
		}
	};
}
