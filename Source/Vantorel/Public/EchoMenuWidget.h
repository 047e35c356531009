#pragma once

#include "Blueprint/UserWidget.h"
#include "CoreMinimal.h"
#include "EchoScreen.h"
#include "Layout/Margin.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"

class AEchoPlayerController;
class UBorder;
class UEchoButton;
class UHorizontalBox;
class UOverlay;
class UTextBlock;
class UVerticalBox;
class UWidgetTree;

// One button of a button row: its label and what a click does.
struct FButtonSpec
{
	FString Label;
	TFunction<void()> OnClick;
};

// The game's one interface widget, over the whole viewport: the dimmed card that holds the title,
// level select, win and end screens, the hint toast, the hamburger button with its pull-down menu,
// and the bottom Rewind button. The tree is built in code the first time the widget goes on
// screen; afterwards a screen change only refills the card and sets what is visible. Every button
// calls back into the controller that made the widget, and does nothing once it is gone.
UCLASS()
class UEchoMenuWidget : public UUserWidget
{
	DECLARE_CLASS(UEchoMenuWidget, UUserWidget)
	GENERATED_BODY()

public:
	UEchoMenuWidget() = default;
	~UEchoMenuWidget() override = default;

	UWidget* RebuildWidget() override;
	void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) override;

	// Shows a screen: refills the card, sets what is visible, closes the pull-down menu and
	// refreshes the labels. Before the tree exists it only records the screen.
	void SetScreen(EEchoScreen NewScreen);
	// The Mute and Watch solution labels, from the save and the playback.
	void Refresh();
	// Puts a message in the toast; it shows from the next frame of play on, as a hint would.
	void ShowToast(const FString& Message);
	// The right edge of the hamburger button in viewport pixels; 0 before the first layout and
	// while the button is hidden.
	float GetHamburgerCorner() const;
	// Opens or closes the pull-down menu.
	void ToggleHamburgerMenu();

	// --- The widget kit: everything is made in this widget's tree ----------------------------

	// A centred, wrapping text block; not added anywhere.
	UTextBlock* MakeText(const FString& Text, int32 Size, const FLinearColor& Color, FName Typeface, int32 LetterSpacing);
	// A button with the four-state rounded style holding Content; not added anywhere.
	UEchoButton* MakeStyledButton(UWidget* Content, TFunction<void()> OnClick, const FLinearColor& Accent, float CornerRadius, const FMargin& Padding);
	// The standard pill button with a bold label; not added anywhere.
	UEchoButton* MakeButton(const FString& Label, int32 Size, TFunction<void()> OnClick);
	// Wraps Content in three soft outline rings; returns the outermost, to be added in Content's place.
	static UWidget* AddGlow(UWidgetTree* Tree, UWidget* Content, float CornerRadius, const FLinearColor& Color, float Strength);
	// A centred row of standard buttons, the first one glowing, appended to Parent.
	void MakeButtonRow(UVerticalBox* Parent, const TArray<FButtonSpec>& Buttons);
	// A bold title with an eight-copy halo, appended to Parent.
	void MakeGlowTitle(UVerticalBox* Parent, const FString& Text, int32 Size, const FLinearColor& Color, int32 LetterSpacing, float BottomPadding);
	// The logo picture with its streaks and halo (the text logo when the picture is missing).
	void MakeLogo(UVerticalBox* Parent, float Width, float BottomPadding);
	// A text logo with streaks and halo.
	void MakeLogoText(UVerticalBox* Parent, const FString& Text, int32 Size, int32 LetterSpacing, float BottomPadding);

	// --- The screens the card holds ----------------------------------------------------------

	void BuildTitleScreen();
	void BuildSelectScreen();
	// The win screen, or the end screen after the last level.
	void BuildWinScreen(bool bAllDone);

	// --- State, for the HUD and tests --------------------------------------------------------

	EEchoScreen GetScreen() const { return Screen; }
	UBorder* GetDim() const { return Dim.Get(); }
	UVerticalBox* GetPanel() const { return Panel.Get(); }
	UBorder* GetCard() const { return Card.Get(); }
	UWidget* GetHamburgerButton() const { return HamburgerButton.Get(); }
	UWidget* GetHamburgerMenu() const { return HamburgerMenu.Get(); }
	UWidget* GetUndoItem() const { return UndoItem.Get(); }
	UWidget* GetRestartItem() const { return RestartItem.Get(); }
	UWidget* GetWatchItem() const { return WatchItem.Get(); }
	UWidget* GetQuitItem() const { return QuitItem.Get(); }
	const TArray<TObjectPtr<UWidget>>& GetStreaks() const { return Streaks; }
	const TArray<float>& GetStreakOffsets() const { return StreakOffsets; }
	UWidget* GetToast() const { return Toast.Get(); }
	UTextBlock* GetToastText() const { return ToastText.Get(); }
	int32 GetToastLevel() const { return ToastLevel; }
	float GetToastTime() const { return ToastTime; }
	bool IsMenuOpen() const { return bMenuOpen; }
	float GetStreakTime() const { return StreakTime; }
	UHorizontalBox* GetBar() const { return Bar.Get(); }
	UTextBlock* GetMuteLabel() const { return MuteLabel.Get(); }
	UTextBlock* GetWatchLabel() const { return WatchLabel.Get(); }

private:
	void BuildTree();
	// The hamburger button and its pull-down menu, added to the root overlay.
	void BuildMenu(UOverlay* Root);
	void UpdateToast(float DeltaTime);
	void CloseHamburgerMenu();
	// A button action: when clicked it finds the owning controller and runs Command on it; it
	// does nothing once the widget or the controller is gone.
	TFunction<void()> MakeOwnerAction(TFunction<void(AEchoPlayerController&)> Command);
	// As MakeOwnerAction, closing the pull-down menu before the command runs.
	TFunction<void()> MakeClosingAction(TFunction<void(AEchoPlayerController&)> Command);

	UPROPERTY(Transient)
	TObjectPtr<UBorder> Dim;
	UPROPERTY(Transient)
	TObjectPtr<UVerticalBox> Panel;
	UPROPERTY(Transient)
	TObjectPtr<UBorder> Card;
	UPROPERTY(Transient)
	TObjectPtr<UWidget> HamburgerButton;
	UPROPERTY(Transient)
	TObjectPtr<UWidget> HamburgerMenu;
	UPROPERTY(Transient)
	TObjectPtr<UWidget> UndoItem;
	UPROPERTY(Transient)
	TObjectPtr<UWidget> RestartItem;
	UPROPERTY(Transient)
	TObjectPtr<UWidget> WatchItem;
	UPROPERTY(Transient)
	TObjectPtr<UWidget> QuitItem;
	// The logo's streak copies, pulsed every frame, and their rest x offsets (same order).
	UPROPERTY(Transient)
	TArray<TObjectPtr<UWidget>> Streaks;
	TArray<float> StreakOffsets;
	UPROPERTY(Transient)
	TObjectPtr<UWidget> Toast;
	UPROPERTY(Transient)
	TObjectPtr<UTextBlock> ToastText;
	// The level whose hint the toast last took up; -1 for none.
	int32 ToastLevel = -1;
	// Seconds the toast has been up (advanced only while it may show).
	float ToastTime = 1000.f;
	bool bMenuOpen = false;
	float StreakTime = 0.f;
	UPROPERTY(Transient)
	TObjectPtr<UHorizontalBox> Bar;
	UPROPERTY(Transient)
	TObjectPtr<UTextBlock> MuteLabel;
	UPROPERTY(Transient)
	TObjectPtr<UTextBlock> WatchLabel;

public:
	// The controller that made the widget, set by it right after creation; every action and
	// every read of game state goes through it.
	TWeakObjectPtr<AEchoPlayerController> Owner;

private:
	EEchoScreen Screen = EEchoScreen::None;
};
