// The widget kit of the menus: each builder's tree, styles and slots, on a bare menu widget.

#include "Components/HorizontalBox.h"
#include "Components/Image.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/VerticalBox.h"
#include "Engine/Texture2D.h"
#include "MenuTestGame.h"

#include <gtest/gtest.h>

#include <memory>

using namespace MenuTest;

namespace
{
// A menu widget with its tree, as the controller makes it, but never shown.
class FEchoMenuKitTest : public ::testing::Test
{
protected:
	// gtest builds a new fixture for each test, so every test starts with its own menu, an empty
	// widget tree and no recorded streaks.
	void SetUp() override { Menu = MakeMenu(); }
	// The menu is marked before the collection so that this one pass can take it and the widgets
	// in its tree, and nothing of it is carried into the next test.
	void TearDown() override
	{
		// Null when a test has already given its menu up and collected it; marking it again here
		// would touch a freed object.
		if (Menu)
		{
			Menu->MarkAsGarbage();
		}
		// Resetting an empty optional does nothing, so a test that dropped the content itself goes
		// through the same teardown.
		Content.reset();
		CollectGarbage();
	}

	static UEchoMenuWidget* MakeMenu()
	{
		UEchoMenuWidget* Widget = NewObject<UEchoMenuWidget>();
		// The builders create their widgets with this tree as outer, so it has to be set before
		// the first of them is called.
		Widget->WidgetTree = NewObject<UWidgetTree>(Widget, FName(TEXT("WidgetTree")));
		return Widget;
	}
	// A container that sits in no slot itself. Each call gives a new one, so a test can look at
	// child 0 without counting what earlier cases appended.
	UVerticalBox* MakeParent() { return Menu->WidgetTree->ConstructWidget<UVerticalBox>(); }

	// Built with the fixture, so the content is there before SetUp runs. It is an optional so that
	// a test can end the scope early and put other content in its place.
	std::optional<FShippedContentScope> Content{std::in_place};
	UEchoMenuWidget* Menu = nullptr;
};
} // namespace

TEST_F(FEchoMenuKitTest, TextIsCentredWrappingAndKeepsTheRestOfItsFont)
{
	// The font of a text block the kit never touched. It is the yardstick for the font fields that
	// MakeText has no parameter for and must leave as they are.
	const FSlateFontInfo Fresh = NewObject<UTextBlock>()->GetFont();
	UTextBlock* Text = Menu->MakeText(FString(TEXT("LIVE, DIE, REPEAT, ESCAPE.")), 20, Hex(TEXT("7fe3ff"), 0.5f), FName(TEXT("Regular")), 40);
	ASSERT_NE(Text, nullptr);
	EXPECT_EQ(Text->GetOuter(), Menu->WidgetTree.Get()) << "made in the menu's tree";
	EXPECT_EQ(Text->Slot, nullptr) << "not added anywhere";
	EXPECT_TRUE(IsText(Text, "LIVE, DIE, REPEAT, ESCAPE.", 20, Hex(TEXT("7fe3ff"), 0.5f), "Regular", 40));
	EXPECT_EQ(Text->GetJustification(), ETextJustify::Center);
	EXPECT_TRUE(Text->GetAutoWrapText());
	const FSlateFontInfo Font = Text->GetFont();
	EXPECT_EQ(Font.FontObject, Fresh.FontObject);
	EXPECT_EQ(Font.OutlineSettings.OutlineSize, Fresh.OutlineSettings.OutlineSize);
	EXPECT_EQ(Font.SkewAmount, Fresh.SkewAmount);
	EXPECT_EQ(Font.bForceMonospaced, Fresh.bForceMonospaced);
	EXPECT_EQ(Font.MonospacedWidth, Fresh.MonospacedWidth);
}

TEST_F(FEchoMenuKitTest, StyledButtonHasFourRoundedStatesAndSinksWhenPressed)
{
	UTextBlock* Label = Menu->MakeText(FString(TEXT("Go")), 20, FLinearColor::White, FName(TEXT("Bold")), 0);
	int32 Clicks = 0;
	const FLinearColor Accent = Hex(TEXT("5ff0c8"), 0.7f);
	// Four different paddings, so that a builder mixing up two sides fails the comparisons below.
	UEchoButton* Button = Menu->MakeStyledButton(Label, [&Clicks] { ++Clicks; }, Accent, 18.f, FMargin(14.f, 12.f, 10.f, 8.f));
	ASSERT_NE(Button, nullptr);
	EXPECT_EQ(Button->GetOuter(), Menu->WidgetTree.Get());
	EXPECT_EQ(Button->Slot, nullptr);
	EXPECT_EQ(Button->GetContent(), Label);

	const FButtonStyle& Style = Button->GetStyle();
	// The accent's own alpha is replaced by each state's.
	EXPECT_TRUE(IsRoundedBox(Style.Normal, Hex(TEXT("15233b"), 0.92f), 18.f, Hex(TEXT("5ff0c8"), 0.5f), 1.5f));
	EXPECT_TRUE(IsRoundedBox(Style.Hovered, Hex(TEXT("1c3352"), 0.96f), 18.f, Hex(TEXT("5ff0c8"), 0.95f), 2.f));
	// The pressed state takes its fill from the accent, at alpha 0.32, and its outline is the
	// accent exactly as passed, with its alpha of 0.7.
	EXPECT_TRUE(IsRoundedBox(Style.Pressed, Hex(TEXT("5ff0c8"), 0.32f), 18.f, Accent, 2.f));
	// The disabled state uses no part of the accent, so it looks the same on a button of any
	// colour.
	EXPECT_TRUE(IsRoundedBox(Style.Disabled, Hex(TEXT("2a3a55"), 0.35f), 18.f, Hex(TEXT("2a3a55"), 0.8f), 1.f));
	EXPECT_EQ(Style.NormalPadding, FMargin(14.f, 12.f, 10.f, 8.f));
	// One unit moves from bottom to top: 12 becomes 13 and 8 becomes 7. The sum stays 20, so the
	// label sinks while the button keeps its height and the layout around it does not shift.
	EXPECT_EQ(Style.PressedPadding, FMargin(14.f, 13.f, 10.f, 7.f));
	const FButtonStyle Defaults;
	EXPECT_EQ(Style.NormalForeground, Defaults.NormalForeground);
	EXPECT_EQ(Style.DisabledForeground, Defaults.DisabledForeground);
	EXPECT_TRUE(ColorNear(Button->GetBackgroundColor(), FLinearColor(1.f, 1.f, 1.f, 1.f)));

	// The click runs the callback through the handler bound by name, once per click.
	EXPECT_TRUE(Button->OnClicked.Contains(Button, FName(TEXT("HandleClicked"))));
	// Broadcasting the delegate skips pointer and layout, so this covers the binding alone and
	// works on a button that was never shown.
	Button->OnClicked.Broadcast();
	Button->OnClicked.Broadcast();
	EXPECT_EQ(Clicks, 2);
	EXPECT_FALSE(Button->GetIsFocusable());

	// Disabled: the grey brush, and no pointer is taken.
	EXPECT_TRUE(Button->TakesPointerPress());
	// The enabled button was asked first, so the refusal below can only come from this call.
	Button->SetIsEnabled(false);
	EXPECT_FALSE(Button->TakesPointerPress());
	// Addresses are compared, not values: the current brush has to be the style's own Disabled
	// entry, not a copy that looks alike.
	EXPECT_EQ(&Button->GetCurrentBrush(), &Button->GetStyle().Disabled);
}

TEST_F(FEchoMenuKitTest, AButtonWithoutACallbackDoesNothingAndNoKitButtonTakesFocus)
{
	UEchoButton* Bare = NewObject<UEchoButton>(Menu->WidgetTree.Get());
	EXPECT_FALSE(Bare->GetIsFocusable()) << "not focusable from construction on";
	// No callback was ever set here. The handler is run directly and then through the delegate,
	// and the test passes if both simply return.
	Bare->HandleClicked();
	Bare->OnClicked.Broadcast();

	// A null label and an empty TFunction together: the builder must still return a button, and a
	// click must not call the empty function, which would be fatal.
	UEchoButton* Empty = Menu->MakeStyledButton(nullptr, TFunction<void()>(), FLinearColor::White, 4.f, FMargin());
	Empty->OnClicked.Broadcast();
	EXPECT_FALSE(Empty->GetIsFocusable());
	UEchoButton* Made = Menu->MakeButton(FString(TEXT("Quit")), 20, [] {});
	Made->OnClicked.Broadcast();
	EXPECT_FALSE(Made->GetIsFocusable()) << "also not after a click";
}

// Ownership is read off a shared_ptr's use count: the callback's captured copy has to die with the
// button, or whatever a menu callback captures would outlive the menu.
TEST_F(FEchoMenuKitTest, AButtonReleasesWhatItsCallbackCapturedWhenItGoes)
{
	auto Token = std::make_shared<int32>(0);
	UEchoButton* Button = Menu->MakeButton(FString(TEXT("Go")), 20, [Token] { ++*Token; });
	// One reference is the local Token, the other the copy in the stored callback. A third would
	// mean that a second copy of the lambda was kept somewhere.
	EXPECT_EQ(Token.use_count(), 2);
	Button->OnClicked.Broadcast();
	EXPECT_EQ(*Token, 1);
	// Only the menu is marked. The button sits in no slot and is reached through the menu's tree
	// at most, so it has to go in the same collection.
	Menu->MarkAsGarbage();
	// Tells TearDown that there is no menu left to mark.
	Menu = nullptr;
	CollectGarbage();
	EXPECT_EQ(Token.use_count(), 1);
}

// The padding follows the font size: 1.3 times the size at the sides and 0.55 times above and
// below. Size 20 gives 26 and 11, size 17 gives 22.1 and 9.35.
TEST_F(FEchoMenuKitTest, StandardButtonsArePillsPaddedByTheirSize)
{
	struct FCase
	{
		int32 Size;
		float Side;
		float Height;
	};
	// Screen buttons, the bottom Rewind button, the pull-down menu's items.
	const FCase Cases[] = {{20, 26.f, 11.f}, {18, 23.4f, 9.9f}, {17, 22.1f, 9.35f}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Size);
		UEchoButton* Button = Menu->MakeButton(FString(TEXT("Next level")), Case.Size, [] {});
		EXPECT_TRUE(IsText(Button->GetContent(), "Next level", Case.Size, Hex(TEXT("eef6ff"), 1.f), "Bold", 40));
		const UTextBlock* Label = Cast<UTextBlock>(Button->GetContent());
		ASSERT_NE(Label, nullptr);
		EXPECT_EQ(Label->GetJustification(), ETextJustify::Center);
		EXPECT_TRUE(Label->GetAutoWrapText());
		const FButtonStyle& Style = Button->GetStyle();
		// The radius of 999 is far more than half the height of such a button, which is what makes
		// its ends fully round.
		EXPECT_TRUE(IsRoundedBox(Style.Normal, Hex(TEXT("15233b"), 0.92f), 999.f, Hex(TEXT("7fe3ff"), 0.5f), 1.5f));
		EXPECT_TRUE(IsRoundedBox(Style.Pressed, Hex(TEXT("7fe3ff"), 0.32f), 999.f, Hex(TEXT("7fe3ff"), 1.f), 2.f));
		EXPECT_NEAR(Style.NormalPadding.Left, Case.Side, 1e-4);
		EXPECT_NEAR(Style.NormalPadding.Right, Case.Side, 1e-4);
		EXPECT_NEAR(Style.NormalPadding.Top, Case.Height, 1e-4);
		EXPECT_NEAR(Style.NormalPadding.Bottom, Case.Height, 1e-4);
	}
}

TEST_F(FEchoMenuKitTest, GlowIsThreeRingsThatLetThePointerThrough)
{
	struct FCase
	{
		float Radius;
		float Strength;
	};
	const FCase Cases[] = {{30.f, 1.f}, {18.f, 1.4f}, {26.f, 0.5f}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Strength);
		// Hides the fixture's Content member inside this loop; here it is the button being
		// wrapped.
		UEchoButton* Content = Menu->MakeButton(FString(TEXT("Begin")), 20, [] {});
		const FLinearColor Color = Hex(TEXT("7fe3ff"), 1.f);
		UWidget* Glow = UEchoMenuWidget::AddGlow(Menu->WidgetTree, Content, Case.Radius, Color, Case.Strength);
		// From the outside in: ring 3, 2, 1, then the content.
		const float Padding[] = {5.f, 4.f, 3.f};
		// Each ring's extra radius is the sum of the paddings between it and the content: 3, then
		// 3 + 4 = 7, then 3 + 4 + 5 = 12. That keeps the corners concentric; for a radius of 30
		// they are 42, 37 and 33 from the outside in.
		const float Extra[] = {12.f, 7.f, 3.f};
		// Strength scales these alphas and nothing else. At 1.4 the innermost ring has 0.14 * 1.4
		// = 0.196, at 0.5 the outermost has 0.015.
		const float Alpha[] = {0.03f, 0.07f, 0.14f};
		UWidget* Widget = Glow;
		for (int32 Ring = 0; Ring < 3; ++Ring)
		{
			SCOPED_TRACE(Ring);
			const UBorder* Border = Cast<UBorder>(Widget);
			ASSERT_NE(Border, nullptr);
			EXPECT_EQ(Border->GetOuter(), Menu->WidgetTree.Get());
			// The ring itself takes no hit but its children still do, so the button inside stays
			// clickable. Plain HitTestInvisible would shut the button off as well.
			EXPECT_EQ(Border->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
			EXPECT_EQ(Border->GetPadding(), FMargin(Padding[Ring]));
			EXPECT_TRUE(IsRoundedBox(Border->GetBrush(), FLinearColor(0.f, 0.f, 0.f, 0.f), Case.Radius + Extra[Ring], Hex(TEXT("7fe3ff"), Alpha[Ring] * Case.Strength),
				1.5f));
			// One step inward; after three rounds Widget must have arrived at the button.
			Widget = Border->GetContent();
		}
		EXPECT_EQ(Widget, Content) << "the content sits inside the innermost ring";
		EXPECT_EQ(Glow->Slot, nullptr) << "the caller adds the outermost ring";
	}
}

TEST_F(FEchoMenuKitTest, ButtonRowsAreCentredAndOnlyTheirFirstButtonGlows)
{
	struct FCase
	{
		int32 Count;
	};
	const FCase Cases[] = {{0}, {1}, {3}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Count);
		UVerticalBox* Parent = MakeParent();
		TArray<int32> Clicked;
		{
			// The specs are copied into the buttons and may go at once.
			TArray<FButtonSpec> Specs;
			const char* Labels[] = {"Next level", "Replay", "Levels"};
			for (int32 Index = 0; Index < Case.Count; ++Index)
			{
				// The index is captured by value since the loop variable is gone by the time of
				// the click. Clicked is captured by reference and so is declared outside this
				// block, where it outlives the specs.
				Specs.Add({FString(Labels[Index]), [&Clicked, Index] { Clicked.Add(Index); }});
			}
			Menu->MakeButtonRow(Parent, Specs);
		}
		ASSERT_EQ(Parent->GetChildrenCount(), 1) << "the row is appended, even when empty";
		const UVerticalBoxSlot* RowSlot = Cast<UVerticalBoxSlot>(Parent->GetSlots()[0].Get());
		EXPECT_EQ(RowSlot->GetHorizontalAlignment(), HAlign_Center);
		EXPECT_EQ(RowSlot->GetPadding(), FMargin(0.f, 20.f, 0.f, 4.f));
		const UHorizontalBox* Row = Cast<UHorizontalBox>(Parent->GetChildAt(0));
		ASSERT_NE(Row, nullptr);
		ASSERT_EQ(Row->GetChildrenCount(), Case.Count);
		for (int32 Index = 0; Index < Case.Count; ++Index)
		{
			SCOPED_TRACE(Index);
			const UHorizontalBoxSlot* Slot = Cast<UHorizontalBoxSlot>(Row->GetSlots()[Index].Get());
			EXPECT_EQ(Slot->GetPadding(), FMargin(10.f, 0.f, 10.f, 0.f));
			EXPECT_EQ(Slot->GetVerticalAlignment(), VAlign_Center);
			UWidget* Child = Row->GetChildAt(Index);
			UEchoButton* Button = Cast<UEchoButton>(Unglow(Child));
			ASSERT_NE(Button, nullptr);
			// Unglow returns the button inside the rings, or the widget itself if it has none. The
			// two pointers therefore differ exactly when the child is wrapped, which may hold for
			// index 0 alone.
			EXPECT_EQ(Child != Button, Index == 0) << "only the first button glows";
			EXPECT_TRUE(IsText(Button->GetContent(), TextOf(Button->GetContent()).c_str(), 20, Hex(TEXT("eef6ff"), 1.f), "Bold", 40));
			Button->OnClicked.Broadcast();
		}
		// Each button was clicked once from left to right, so the record must read 0, 1, 2. Two
		// callbacks swapped between buttons would show up as a wrong order.
		TArray<int32> Expected;
		for (int32 Index = 0; Index < Case.Count; ++Index)
		{
			Expected.Add(Index);
		}
		EXPECT_EQ(Clicked, Expected);
	}
}

// The halo distance is the font size divided by 22 with a floor of 2: size 50 gives about 2.27,
// while 40 (1.82) and 11 (0.5) are both raised to 2.
TEST_F(FEchoMenuKitTest, GlowTitleHasEightHaloCopiesUnderTheTitle)
{
	struct FCase
	{
		int32 Size;
		double D;
	};
	// Halo offsets never fall below 2 units.
	const FCase Cases[] = {{50, 50.0 / 22.0}, {40, 2.0}, {11, 2.0}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Size);
		UVerticalBox* Parent = MakeParent();
		Menu->MakeGlowTitle(Parent, FString(TEXT("LOOP CLOSED")), Case.Size, Hex(TEXT("5ff0c8"), 1.f), 160, 14.f);
		ASSERT_EQ(Parent->GetChildrenCount(), 1);
		const UVerticalBoxSlot* Slot = Cast<UVerticalBoxSlot>(Parent->GetSlots()[0].Get());
		EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Center);
		EXPECT_EQ(Slot->GetPadding(), FMargin(0.f, 0.f, 0.f, 14.f));
		const UOverlay* Overlay = Cast<UOverlay>(Parent->GetChildAt(0));
		ASSERT_NE(Overlay, nullptr);
		ASSERT_EQ(Overlay->GetChildrenCount(), 9);
		// An overlay paints its children in order, so the unshifted title has to come last to lie
		// over its halo. The diagonal copies are shifted by the full distance on both axes.
		const FVector2D Offsets[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {0, 0}};
		for (int32 Index = 0; Index < 9; ++Index)
		{
			SCOPED_TRACE(Index);
			const UTextBlock* Copy = Cast<UTextBlock>(Overlay->GetChildAt(Index));
			const FLinearColor Color = Index < 8 ? Hex(TEXT("7fe3ff"), 0.16f) : Hex(TEXT("5ff0c8"), 1.f);
			EXPECT_TRUE(IsText(Copy, "LOOP CLOSED", Case.Size, Color, "Bold", 160));
			// MakeText turns wrapping on, so the title has to turn it off again for each copy;
			// copies that broke their lines differently would no longer line up.
			EXPECT_FALSE(Copy->GetAutoWrapText());
			EXPECT_NEAR(Copy->GetRenderTranslation().X, Offsets[Index].X * Case.D, 1e-6);
			EXPECT_NEAR(Copy->GetRenderTranslation().Y, Offsets[Index].Y * Case.D, 1e-6);
			EXPECT_EQ(Cast<UOverlaySlot>(Overlay->GetSlots()[Index].Get())->GetHorizontalAlignment(), HAlign_Center);
		}
	}
}

TEST_F(FEchoMenuKitTest, LogoPictureHasNineStreakPairsAHaloAndTheLogoOnTop)
{
	UVerticalBox* Parent = MakeParent();
	Menu->MakeLogo(Parent, 640.f, 10.f);
	const UTexture2D* Texture = Cast<UTexture2D>(StaticLoadObject(UTexture2D::StaticClass(), nullptr, TEXT("/Game/Vantorel/UI/T_Logo.T_Logo")));
	ASSERT_NE(Texture, nullptr);
	// The height follows from the picture's own proportions, so the expectations hold for a logo
	// of any shape.
	const double Aspect = static_cast<double>(Texture->ImportedSize.Y) / Texture->ImportedSize.X;
	const double W = 640.0;
	const double H = W * Aspect;

	ASSERT_EQ(Parent->GetChildrenCount(), 1);
	const UVerticalBoxSlot* Slot = Cast<UVerticalBoxSlot>(Parent->GetSlots()[0].Get());
	EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Center);
	EXPECT_EQ(Slot->GetPadding(), FMargin(0.f, 0.f, 0.f, 10.f));
	const USizeBox* Box = Cast<USizeBox>(Parent->GetChildAt(0));
	ASSERT_NE(Box, nullptr);
	// A size box ignores an override value while its flag is off, so the flags are checked along
	// with the numbers.
	EXPECT_TRUE(Box->bOverride_WidthOverride && Box->bOverride_HeightOverride);
	EXPECT_NEAR(Box->WidthOverride, W, 1e-3);
	EXPECT_NEAR(Box->HeightOverride, H, 1e-3);
	// The streaks are shifted by render translation, which layout does not see, and they reach
	// past the box. Clipping here or on the overlay would cut them off.
	EXPECT_EQ(Box->GetClipping(), EWidgetClipping::Inherit);
	const UOverlay* Overlay = Cast<UOverlay>(Box->GetContent());
	ASSERT_NE(Overlay, nullptr);
	EXPECT_EQ(Overlay->GetClipping(), EWidgetClipping::Inherit);
	ASSERT_EQ(Overlay->GetChildrenCount(), 18 + 4 + 1);

	const TArray<TObjectPtr<UWidget>>& Streaks = Menu->GetStreaks();
	const TArray<float>& Offsets = Menu->GetStreakOffsets();
	ASSERT_EQ(Streaks.Num(), 18);
	ASSERT_EQ(Offsets.Num(), 18);
	// The floor of 2 applies to logos up to 140 units high; above that the halo grows with the
	// height.
	const double HaloD = FMath::Max(H / 70.0, 2.0);
	const FVector2D HaloOffsets[] = {{HaloD, 0}, {-HaloD, 0}, {0, HaloD}, {0, -HaloD}};
	for (int32 Index = 0; Index < Overlay->GetChildrenCount(); ++Index)
	{
		SCOPED_TRACE(Index);
		const UImage* Image = Cast<UImage>(Overlay->GetChildAt(Index));
		ASSERT_NE(Image, nullptr);
		EXPECT_EQ(Image->GetBrush().GetResourceObject(), Texture);
		EXPECT_EQ(Image->GetBrush().ImageSize, FVector2D(W, H));
		const UOverlaySlot* ImageSlot = Cast<UOverlaySlot>(Overlay->GetSlots()[Index].Get());
		EXPECT_EQ(ImageSlot->GetHorizontalAlignment(), HAlign_Center);
		EXPECT_EQ(ImageSlot->GetVerticalAlignment(), VAlign_Center);
		if (Index < 18)
		{
			// Outermost pair first, left then right.
			const int32 Step = 9 - Index / 2;
			// Runs from 1 for the outermost pair down to 1/9. Index 0 and 1 give step 9, index 16
			// and 17 give step 1.
			const double V = Step / 9.0;
			const double Side = Index % 2 == 0 ? -1.0 : 1.0;
			// The streak list, the offset list and the overlay share one order, so a single index
			// finds a streak and its resting offset.
			EXPECT_EQ(Streaks[Index].Get(), Image);
			EXPECT_NEAR(Offsets[Index], Side * V * H * 0.28, 1e-3);
			EXPECT_NEAR(Image->GetRenderTranslation().X, Offsets[Index], 1e-6);
			// The alpha falls with the square of the distance: 0.012 for the outermost pair, and
			// 0.11 * 64/81 + 0.012, about 0.099, for the innermost.
			EXPECT_TRUE(ColorNear(Image->GetColorAndOpacity(), Hex(TEXT("9fdcff"), static_cast<float>(0.11 * (1.0 - V) * (1.0 - V) + 0.012)), 1e-5f));
		}
		else if (Index < 22)
		{
			EXPECT_TRUE(ColorNear(Image->GetColorAndOpacity(), Hex(TEXT("9fdcff"), 0.28f)));
			EXPECT_NEAR(Image->GetRenderTranslation().X, HaloOffsets[Index - 18].X, 1e-6);
			EXPECT_NEAR(Image->GetRenderTranslation().Y, HaloOffsets[Index - 18].Y, 1e-6);
		}
		else
		{
			EXPECT_TRUE(ColorNear(Image->GetColorAndOpacity(), Hex(TEXT("eef6ff"), 1.f)));
			EXPECT_EQ(Image->GetRenderTranslation(), FVector2D(0.0, 0.0));
		}
	}
	// The outermost pair at 0.28 H and faintest, the innermost near the logo.
	EXPECT_NEAR(Offsets[0], -0.28 * H, 1e-3);
	EXPECT_NEAR(Offsets[17], 0.28 * H / 9.0, 1e-3);

	// Each logo adds its own 18; the other builders add none.
	Menu->MakeGlowTitle(Parent, FString(TEXT("LEVELS")), 40, FLinearColor::White, 160, 22.f);
	Menu->MakeButtonRow(Parent, {{FString(TEXT("Back")), [] {}}});
	EXPECT_EQ(Menu->GetStreaks().Num(), 18);
	// A second logo appends to both lists and does not replace the first one's entries, so the
	// lists keep equal lengths.
	Menu->MakeLogo(Parent, 320.f, 0.f);
	EXPECT_EQ(Menu->GetStreaks().Num(), 36);
	EXPECT_EQ(Menu->GetStreakOffsets().Num(), 36);
}

TEST_F(FEchoMenuKitTest, WithoutItsPictureTheLogoIsText)
{
	// The shipped content has to go before the trimmed content takes its place. NoLogo ends with
	// the test body, so TearDown collects with neither of them active.
	Content.reset();
	FTrimmedContentScope NoLogo(12, false);
	UVerticalBox* Parent = MakeParent();
	// Set up before MakeLogo, since it is that call which must report the missing picture, and
	// just once.
	FScopedEngineReportCapture Reports;
	Menu->MakeLogo(Parent, 640.f, 10.f);
	EXPECT_EQ(Reports.GetReports().Num(), 1) << "the missing picture is reported";

	ASSERT_EQ(Parent->GetChildrenCount(), 1);
	const UOverlay* Overlay = Cast<UOverlay>(Parent->GetChildAt(0));
	ASSERT_NE(Overlay, nullptr) << "no size box around the text logo";
	EXPECT_EQ(Cast<UVerticalBoxSlot>(Parent->GetSlots()[0].Get())->GetPadding(), FMargin(0.f, 0.f, 0.f, 10.f));
	ASSERT_EQ(Overlay->GetChildrenCount(), 23);
	ASSERT_EQ(Menu->GetStreaks().Num(), 18);
	// The text logo's halo distance fits the title's rule: 66 / 22 = 3, above the floor of 2.
	const double HaloD = 3.0;
	const FVector2D HaloOffsets[] = {{HaloD, 0}, {-HaloD, 0}, {0, HaloD}, {0, -HaloD}};
	for (int32 Index = 0; Index < 23; ++Index)
	{
		SCOPED_TRACE(Index);
		const UTextBlock* Copy = Cast<UTextBlock>(Overlay->GetChildAt(Index));
		FLinearColor Color = Hex(TEXT("eef6ff"), 1.f);
		if (Index < 18)
		{
			// The same pairing as in the picture logo: index 0 and 1 give 1, index 16 and 17 give
			// 1/9.
			const double V = (9 - Index / 2) / 9.0;
			Color = Hex(TEXT("9fdcff"), static_cast<float>(0.2 * (1.0 - V) * (1.0 - V) + 0.03));
			EXPECT_EQ(Menu->GetStreaks()[Index].Get(), Copy);
			// The reach comes from the font size, as there is no picture height to use: 66 * 1.6 =
			// 105.6 for the outermost pair, about 11.73 for the innermost.
			EXPECT_NEAR(Menu->GetStreakOffsets()[Index], (Index % 2 == 0 ? -1.0 : 1.0) * V * 66.0 * 1.6, 1e-3);
		}
		else if (Index < 22)
		{
			Color = Hex(TEXT("9fdcff"), 0.28f);
			EXPECT_NEAR(Copy->GetRenderTranslation().X, HaloOffsets[Index - 18].X, 1e-6);
			EXPECT_NEAR(Copy->GetRenderTranslation().Y, HaloOffsets[Index - 18].Y, 1e-6);
		}
		EXPECT_TRUE(IsText(Copy, "VANTOREL", 66, Color, "Bold", 220));
		EXPECT_FALSE(Copy->GetAutoWrapText());
		const UOverlaySlot* Slot = Cast<UOverlaySlot>(Overlay->GetSlots()[Index].Get());
		EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Center);
		EXPECT_EQ(Slot->GetVerticalAlignment(), VAlign_Top) << "the text copies keep the overlay's top alignment";
	}
	EXPECT_NEAR(Menu->GetStreakOffsets()[0], -105.6, 1e-3);

	// A small text logo's halo still sits 2 units out.
	Menu->MakeLogoText(Parent, FString(TEXT("V")), 10, 0, 0.f);
	const UOverlay* Small = Cast<UOverlay>(Parent->GetChildAt(1));
	ASSERT_NE(Small, nullptr);
	// Child 18 is the first halo copy, right after the 18 streaks, and it is shifted to the right.
	// 10 / 22 is about 0.45, so the floor applies.
	EXPECT_NEAR(Small->GetChildAt(18)->GetRenderTranslation().X, 2.0, 1e-6);
	EXPECT_EQ(Menu->GetStreaks().Num(), 36);
}

TEST_F(FEchoMenuKitTest, BuildersWithoutAParentMakeNothing)
{
	Menu->MakeButtonRow(nullptr, {{FString(TEXT("Back")), [] {}}});
	Menu->MakeGlowTitle(nullptr, FString(TEXT("LEVELS")), 40, FLinearColor::White, 160, 22.f);
	Menu->MakeLogo(nullptr, 640.f, 10.f);
	Menu->MakeLogoText(nullptr, FString(TEXT("VANTOREL")), 66, 220, 0.f);
	// Checked on its own because a logo that gave up late could leave streaks in the list that
	// belong to no overlay.
	EXPECT_EQ(Menu->GetStreaks().Num(), 0);
	int32 Widgets = 0;
	// Goes through the global object array, as a widget that was made but never added hangs on no
	// parent and can be found only by its outer. MakeParent is not used in this test, since its
	// box would be counted too.
	for (int32 Index = 0; Index < FUObjectArray::Get().GetSlotCount(); ++Index)
	{
		const UObject* Object = FUObjectArray::Get().GetSlot(Index).Object;
		// Slots can be empty, hence the null check. The conditional operator binds last, so the
		// whole condition decides between 1 and 0.
		Widgets += Object && Object->GetOuter() == Menu->WidgetTree.Get() ? 1 : 0;
	}
	EXPECT_EQ(Widgets, 0) << "no widget left lying in the tree";
}
