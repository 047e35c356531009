// The hamburger button in the top-left corner and its pull-down menu: the in-game commands, the
// help and, without the touch controls, the keys.

#include "Blueprint/WidgetTree.h"
#include "Components/Border.h"
#include "Components/HorizontalBox.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/TextBlock.h"
#include "Components/VerticalBox.h"
#include "EchoButton.h"
#include "EchoMenuStyle.h"
#include "EchoMenuWidget.h"
#include "EchoPlayerController.h"
#include "EchoTouchLayout.h"

using namespace EchoMenuStyle;

namespace
{
const TCHAR* const HelpText = TEXT("Move one tile at a time, or Wait to stand still.\n"
								   "Rewind: your run becomes an echo that repeats it exactly, while you try again alongside it.\n"
								   "Undo takes back a move; Restart starts the level over.\n"
								   "Turn the view with the compass and zoom in or out to fit.");
const TCHAR* const KeyCommands = TEXT("Move\nWait\nRewind\nUndo\nRestart\nLevels\nWatch solution\nMute\nZoom\nTurn the view\nBack");
const TCHAR* const KeyNames = TEXT("Arrows or WASD\nSpace\nR\nZ or Backspace\nX\nL\nH\nM\nMouse wheel\nRight-drag\nEsc");
} // namespace

void UEchoMenuWidget::BuildMenu(UOverlay* Root)
{
	// The icon: three bars, 26 wide and 19 high in all.
	UVerticalBox* Icon = WidgetTree->ConstructWidget<UVerticalBox>();
	for (int32 Index = 0; Index < 3; ++Index)
	{
		UBorder* Line = WidgetTree->ConstructWidget<UBorder>();
		Line->SetBrush(RoundedBox(Hex(TEXT("eef6ff"), 1.f), 2.f, FLinearColor(0.f, 0.f, 0.f, 0.f), 0.f));
		USizeBox* LineBox = WidgetTree->ConstructWidget<USizeBox>();
		LineBox->SetWidthOverride(26.f);
		LineBox->SetHeightOverride(3.f);
		LineBox->SetContent(Line);
		UVerticalBoxSlot* Slot = Icon->AddChildToVerticalBox(LineBox);
		if (Index > 0)
		{
			Slot->SetPadding(FMargin(0.f, 5.f, 0.f, 0.f));
		}
	}
	const TWeakObjectPtr<UEchoMenuWidget> Self(this);
	HamburgerButton = MakeStyledButton(
		Icon,
		[Self]()
		{
			if (UEchoMenuWidget* Menu = Self.Get())
			{
				Menu->ToggleHamburgerMenu();
			}
		},
		Accent(), 14.f, FMargin(14.f));
	UOverlaySlot* ButtonSlot = Root->AddChildToOverlay(HamburgerButton);
	ButtonSlot->SetHorizontalAlignment(HAlign_Left);
	ButtonSlot->SetVerticalAlignment(VAlign_Top);
	ButtonSlot->SetPadding(FMargin(28.f, 24.f, 0.f, 0.f));

	UVerticalBox* Items = WidgetTree->ConstructWidget<UVerticalBox>();
	auto AddMenuItem = [this, Items](const FString& Label, TFunction<void()> OnClick)
	{
		UEchoButton* Item = MakeButton(Label, 17, std::move(OnClick));
		UVerticalBoxSlot* Slot = Items->AddChildToVerticalBox(Item);
		Slot->SetHorizontalAlignment(HAlign_Fill);
		Slot->SetPadding(FMargin(0.f, 0.f, 0.f, 8.f));
		return Item;
	};
	AddMenuItem(FString(TEXT("Levels")), MakeClosingAction([](AEchoPlayerController& Controller) { Controller.OpenLevels(); }));
	UndoItem = AddMenuItem(FString(TEXT("Undo")), MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.UndoFromMenu(); }));
	RestartItem = AddMenuItem(FString(TEXT("Restart")), MakeClosingAction([](AEchoPlayerController& Controller) { Controller.RestartFromMenu(); }));
	UEchoButton* Watch = AddMenuItem(FString(TEXT("Watch solution")), MakeClosingAction([](AEchoPlayerController& Controller) { Controller.WatchFromMenu(); }));
	WatchItem = Watch;
	WatchLabel = Cast<UTextBlock>(Watch->GetContent());
	UEchoButton* Mute = AddMenuItem(FString(TEXT("Mute")), MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.ToggleMute(); }));
	MuteLabel = Cast<UTextBlock>(Mute->GetContent());
	QuitItem = AddMenuItem(FString(TEXT("Quit")), MakeOwnerAction([](AEchoPlayerController& Controller) { Controller.QuitToDesktop(); }));

	Items->AddChildToVerticalBox(WidgetTree->ConstructWidget<USizeBox>())->SetPadding(FMargin(0.f, 0.f, 0.f, 10.f));

	auto MakeHeading = [this](const TCHAR* Text)
	{
		UTextBlock* Heading = MakeText(FString(Text), 15, Accent(), Bold(), 120);
		Heading->SetJustification(ETextJustify::Left);
		return Heading;
	};
	Items->AddChildToVerticalBox(MakeHeading(TEXT("HOW TO PLAY")))->SetPadding(FMargin(0.f, 0.f, 0.f, 8.f));
	UTextBlock* Help = MakeText(FString(HelpText), 15, Hex(TEXT("8ea6c4"), 1.f), Regular(), 0);
	Help->SetJustification(ETextJustify::Left);
	USizeBox* HelpWidth = WidgetTree->ConstructWidget<USizeBox>();
	HelpWidth->SetWidthOverride(420.f);
	HelpWidth->SetContent(Help);
	Items->AddChildToVerticalBox(HelpWidth);

	// The keys are decided once, here: the touch controls have no keys to list.
	if (!UseTouchUI())
	{
		Items->AddChildToVerticalBox(MakeHeading(TEXT("KEYS")))->SetPadding(FMargin(0.f, 16.f, 0.f, 8.f));
		auto MakeColumn = [this](const TCHAR* Text, const FLinearColor& Color, FName Typeface)
		{
			UTextBlock* Column = MakeText(FString(Text), 15, Color, Typeface, 0);
			Column->SetJustification(ETextJustify::Left);
			Column->SetAutoWrapText(false);
			return Column;
		};
		UHorizontalBox* Keys = WidgetTree->ConstructWidget<UHorizontalBox>();
		Keys->AddChildToHorizontalBox(MakeColumn(KeyCommands, Hex(TEXT("8ea6c4"), 1.f), Regular()))->SetPadding(FMargin(0.f, 0.f, 28.f, 0.f));
		Keys->AddChildToHorizontalBox(MakeColumn(KeyNames, Hex(TEXT("eef6ff"), 1.f), Bold()));
		Items->AddChildToVerticalBox(Keys);
	}

	UBorder* MenuCard = WidgetTree->ConstructWidget<UBorder>();
	MenuCard->SetBrush(RoundedBox(Hex(TEXT("0d1526"), 0.84f), 18.f, Hex(TEXT("7fe3ff"), 0.42f), 1.5f));
	MenuCard->SetPadding(FMargin(24.f, 20.f, 24.f, 20.f));
	MenuCard->SetContent(Items);
	HamburgerMenu = AddGlow(WidgetTree, MenuCard, 18.f, Accent(), 1.f);
	UOverlaySlot* MenuSlot = Root->AddChildToOverlay(HamburgerMenu);
	MenuSlot->SetHorizontalAlignment(HAlign_Left);
	MenuSlot->SetVerticalAlignment(VAlign_Top);
	MenuSlot->SetPadding(FMargin(28.f, 92.f, 0.f, 0.f));
	CloseHamburgerMenu();
}

void UEchoMenuWidget::ToggleHamburgerMenu()
{
	bMenuOpen = !bMenuOpen;
	// Open, the outer ring ignores the pointer and the items inside take it.
	SetVisibilityIfAny(HamburgerMenu, bMenuOpen ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed);
}

void UEchoMenuWidget::CloseHamburgerMenu()
{
	bMenuOpen = false;
	SetVisibilityIfAny(HamburgerMenu, ESlateVisibility::Collapsed);
}
