// Layout of the widget layer against rectangles worked out by hand: panels, slots, size boxes,
// the uniform grid, nested cards, text, the DPI scale, visibility and bad input.
#include "UMGTestSupport.h"

#include "Components/Border.h"
#include "Components/Button.h"
#include "Components/HorizontalBox.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/TextBlock.h"
#include "Components/UniformGridPanel.h"
#include "Components/VerticalBox.h"
#include "Engine/Font.h"
#include "Misc/EngineReport.h"
#include "Text/TextLayout.h"

#include <cmath>
#include <limits>
#include <string>

using namespace UMGTest;

namespace
{
// NaN compares false with everything, so a check such as Value < 0 lets it through. The bad-input
// tests therefore feed it in alongside negative and infinite values.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

using UMGLayoutTest = FWidgetTreeTest;

// Null means the typeface is not available. The tests that measure text check for that first and
// skip, since they would have nothing to compare with.
FFontCache* FontOrNull(const TCHAR* Typeface)
{
	return FindEngineFontCache(FName(Typeface));
}

// Size is in points, not pixels. The tree is passed in because this is a free function, outside
// the fixture that owns the Tree member.
UTextBlock* MakeText(UWidgetTree* Tree, const TCHAR* Text, float Size, const TCHAR* Typeface = TEXT("Bold"), int32 LetterSpacing = 0)
{
	UTextBlock* Block = Tree->ConstructWidget<UTextBlock>();
	Block->SetText(FText::FromString(FString(Text)));
	// Read, change and write back the whole font, so that fields not named here keep the defaults
	// of the text block.
	FSlateFontInfo Font = Block->GetFont();
	Font.Size = Size;
	Font.TypefaceFontName = FName(Typeface);
	Font.LetterSpacing = LetterSpacing;
	Block->SetFont(Font);
	return Block;
}

// What the text measures at its pixel size (points at 96 DPI, times the scale), in pixels.
FVector2D MeasurePixels(FFontCache& Cache, const FString& Text, float Points, float Scale, int32 LetterSpacing = 0, float WrapUnits = 0.f)
{
	FTextLayoutOptions Options;
	// A point is 1/72 inch, hence 96 / 72 = 4 / 3 pixels per point: 15 points at scale 2 become an
	// em of 40 pixels.
	Options.PixelSize = Points * 4.f / 3.f * Scale;
	Options.LetterSpacing = LetterSpacing;
	// The measurement works in pixels, so the wrap width is scaled too: 420 units at scale 2 are
	// 840 pixels. Callers that measure unwrapped text leave WrapUnits at 0.
	Options.WrapWidth = WrapUnits * Scale;
	return FTextLayout::MeasureText(Cache, Text, Options);
}

// WrappingTextWrapsAtTheArrangedWidthAndSettlesInOneLayout needs this to fill at least three lines
// at 420 units and 15 points, with the last line also wider than 200 units. Check those limits
// again when changing the words.
const TCHAR* const HelpText = TEXT(
	"Walk into the exit shaft to close the loop. Every run you make is replayed by an echo of yourself, so plan the "
	"early runs to hold doors open for the later ones. Undo takes back one step; restart begins the level again.");
} // namespace

// --- Boxes and overlays ----------------------------------------------------------------------------

TEST_F(UMGLayoutTest, VerticalBoxStacksChildrenAtTheirDesiredHeightsWithSlotPaddingAndAlignment)
{
	UVerticalBox* Box = Make<UVerticalBox>();
	struct FCase
	{
		double W, H;
		FMargin Padding;
		EHorizontalAlignment HAlign;
		EVerticalAlignment VAlign;
		double X, Y, ArrangedW, ArrangedH;	// expected, box at 400 x 300
	};
	// The rows form one column, so Y builds on the rows before. Row two sits at 20 + 5 = 25 and
	// takes 5 + 30 + 5 = 40, so row three starts at 60, row four at 70 + 2 = 72 and row five at
	// 84. Vertical alignment moves nothing here, because a child gets just its desired height plus
	// padding.
	const FCase Cases[] = {
		// Default slot: Fill across, the desired height.
		{100, 20, FMargin(), HAlign_Fill, VAlign_Fill, 0, 0, 400, 20},
		// Centred in the room left by the padding (400 - 10 - 20 = 370).
		{100, 30, FMargin(10, 5, 20, 5), HAlign_Center, VAlign_Fill, 10 + (370 - 100) / 2.0, 25, 100, 30},
		{50, 10, FMargin(0, 0, 8, 0), HAlign_Right, VAlign_Fill, 400 - 8 - 50, 60, 50, 10},
		{60, 10, FMargin(4, 2, 0, 2), HAlign_Left, VAlign_Top, 4, 72, 60, 10},
		{70, 16, FMargin(0), HAlign_Fill, VAlign_Bottom, 0, 84, 400, 16},
	};
	TArray<UWidget*> Children;
	// The slot defaults are checked before the setters overwrite them. Geometry has to wait until
	// the children are all in and Layout has run, so the widgets are kept in the order of Cases
	// for the second loop.
	for (const FCase& Case : Cases)
	{
		UImage* Child = Block(Case.W, Case.H);
		UVerticalBoxSlot* Slot = Box->AddChildToVerticalBox(Child);
		// ASSERT ends the test here on a null slot; EXPECT would carry on and dereference it in
		// the lines below.
		ASSERT_NE(Slot, nullptr);
		// The defaults the screens rely on.
		EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Fill);
		EXPECT_EQ(Slot->GetVerticalAlignment(), VAlign_Fill);
		EXPECT_EQ(Slot->GetPadding(), FMargin(0.f));
		Slot->SetPadding(Case.Padding);
		Slot->SetHorizontalAlignment(Case.HAlign);
		Slot->SetVerticalAlignment(Case.VAlign);
		Children.Add(Child);
	}
	Layout(*Box, FVector2D(400, 300));
	// Widest padded child (100 + 30), heights with their paddings (20 + 40 + 10 + 14 + 16).
	EXPECT_TRUE(HasDesiredSize(Box, 130, 100));
	// The root takes the whole area it is given, although it wants just 130 x 100. Tests that need
	// a widget at its desired size put it in an overlay first.
	EXPECT_TRUE(HasGeometry(Box, 0, 0, 400, 300));
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FCase& Case = Cases[Index];
		EXPECT_TRUE(HasGeometry(Children[Index], Case.X, Case.Y, Case.ArrangedW, Case.ArrangedH)) << "child " << Index;
	}
}

TEST_F(UMGLayoutTest, HorizontalBoxLaysChildrenLeftToRight)
{
	UHorizontalBox* Box = Make<UHorizontalBox>();
	struct FCase
	{
		double W, H;
		FMargin Padding;
		EHorizontalAlignment HAlign;
		EVerticalAlignment VAlign;
		double X, Y, ArrangedW, ArrangedH;	// expected, box at 500 x 100
	};
	// X runs along the row: 100 + 10 = 110, then 110 + 80 + 10 = 200, then 200 + 60 + 28 + 5 =
	// 293. Y comes from the 100 available: (100 - 40) / 2 = 30 when centred and 100 - 30 = 70 at
	// the bottom. HAlign_Right on the last child changes nothing, as its width is already the
	// desired one.
	const FCase Cases[] = {
		{100, 20, FMargin(), HAlign_Fill, VAlign_Fill, 0, 0, 100, 100},
		// The button row: (10, 0, 10, 0) and centred vertically.
		{80, 40, FMargin(10, 0, 10, 0), HAlign_Fill, VAlign_Center, 110, 30, 80, 40},
		{60, 30, FMargin(0, 0, 28, 0), HAlign_Fill, VAlign_Bottom, 200, 70, 60, 30},
		{40, 10, FMargin(5, 6, 0, 4), HAlign_Right, VAlign_Top, 293, 6, 40, 10},
	};
	TArray<UWidget*> Children;
	for (const FCase& Case : Cases)
	{
		UImage* Child = Block(Case.W, Case.H);
		UHorizontalBoxSlot* Slot = Box->AddChildToHorizontalBox(Child);
		ASSERT_NE(Slot, nullptr);
		EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Fill);
		EXPECT_EQ(Slot->GetVerticalAlignment(), VAlign_Fill);
		Slot->SetPadding(Case.Padding);
		Slot->SetHorizontalAlignment(Case.HAlign);
		Slot->SetVerticalAlignment(Case.VAlign);
		Children.Add(Child);
	}
	Layout(*Box, FVector2D(500, 100));
	// Widths add up with their paddings to 333, while the height is that of the tallest padded
	// child: 40 from the second, against 6 + 10 + 4 = 20 for the last.
	EXPECT_TRUE(HasDesiredSize(Box, 100 + 100 + 88 + 45, 40));
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FCase& Case = Cases[Index];
		EXPECT_TRUE(HasGeometry(Children[Index], Case.X, Case.Y, Case.ArrangedW, Case.ArrangedH)) << "child " << Index;
	}
}

TEST_F(UMGLayoutTest, OverlayChildrenShareTheAreaAndDefaultToLeftTop)
{
	UOverlay* Overlay = Make<UOverlay>();
	struct FCase
	{
		double W, H;
		// When false, the slot is left untouched and the Fill values in that row are not applied;
		// the expected rectangle then shows what the defaults do.
		bool bSetAlignment;
		FMargin Padding;
		EHorizontalAlignment HAlign;
		EVerticalAlignment VAlign;
		double X, Y, ArrangedW, ArrangedH;	// expected, overlay at 300 x 200
	};
	// Children do not affect one another here, so each row can be worked out alone from 300 x 200.
	// Centred: (300 - 40) / 2 = 130 and (200 - 20) / 2 = 90. Right and bottom with 5 of padding:
	// 300 - 5 - 30 = 265 and 200 - 5 - 30 = 165. The oversized child gets 300 - 28 = 272.
	const FCase Cases[] = {
		// Nothing set: left and top at the desired size.
		{100, 50, false, FMargin(), HAlign_Fill, VAlign_Fill, 0, 0, 100, 50},
		// Only HAlign_Center set (the halo copies): still at the top.
		{60, 20, true, FMargin(), HAlign_Center, VAlign_Top, 120, 0, 60, 20},
		{40, 20, true, FMargin(), HAlign_Center, VAlign_Center, 130, 90, 40, 20},
		{10, 10, true, FMargin(10), HAlign_Fill, VAlign_Fill, 10, 10, 280, 180},
		{30, 30, true, FMargin(0, 0, 5, 5), HAlign_Right, VAlign_Bottom, 265, 165, 30, 30},
		// Larger than the overlay: clipped to the room, not grown.
		{400, 20, true, FMargin(28, 24, 0, 0), HAlign_Left, VAlign_Top, 28, 24, 272, 20},
	};
	TArray<UWidget*> Children;
	for (const FCase& Case : Cases)
	{
		UImage* Child = Block(Case.W, Case.H);
		UOverlaySlot* Slot = Overlay->AddChildToOverlay(Child);
		ASSERT_NE(Slot, nullptr);
		EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Left);
		EXPECT_EQ(Slot->GetVerticalAlignment(), VAlign_Top);
		if (Case.bSetAlignment)
		{
			Slot->SetPadding(Case.Padding);
			Slot->SetHorizontalAlignment(Case.HAlign);
			Slot->SetVerticalAlignment(Case.VAlign);
		}
		Children.Add(Child);
	}
	Layout(*Overlay, FVector2D(300, 200));
	// The largest padded child in each direction: 428 wide, 50 tall.
	EXPECT_TRUE(HasDesiredSize(Overlay, 428, 50));
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FCase& Case = Cases[Index];
		EXPECT_TRUE(HasGeometry(Children[Index], Case.X, Case.Y, Case.ArrangedW, Case.ArrangedH)) << "child " << Index;
	}
}

TEST_F(UMGLayoutTest, EmptyPanelsWantNothing)
{
	UWidget* const Panels[] = {Make<UVerticalBox>(), Make<UHorizontalBox>(), Make<UOverlay>(), Make<USizeBox>(), Make<UUniformGridPanel>()};
	for (UWidget* Panel : Panels)
	{
		Layout(*Panel, FVector2D(200, 100));
		// Wanting nothing does not shrink a root: the next check still expects the full 200 x 100.
		EXPECT_TRUE(HasDesiredSize(Panel, 0, 0)) << Panel->GetClass()->GetName().ToUTF8();
		EXPECT_TRUE(HasGeometry(Panel, 0, 0, 200, 100));
	}
	// A border and a button without content want only their paddings.
	UBorder* Border = Make<UBorder>();
	Layout(*Border, FVector2D(200, 100));
	// The default padding of 4 by 2 counts on both sides, giving 8 x 4 even with no content.
	EXPECT_TRUE(HasDesiredSize(Border, 8, 4));
	UButton* Button = Make<UButton>();
	Layout(*Button, FVector2D(200, 100));
	// Unlike the border, an empty button wants 0 x 0: its 4 by 2 padding belongs to the content
	// slot, and the default style adds none. With collapsed content the slot exists and the button
	// wants 8 x 4, as CollapsedChildrenAreLeftOutOfEveryPanel expects.
	EXPECT_TRUE(HasDesiredSize(Button, 0, 0));
}

// --- Border ------------------------------------------------------------------------------------------

TEST_F(UMGLayoutTest, BorderPadsItsContentByFourByTwoAndFillsByDefault)
{
	UBorder* Border = Make<UBorder>();
	UImage* Content = Block(100, 40);
	UPanelSlot* Slot = Border->SetContent(Content);
	ASSERT_NE(Cast<UBorderSlot>(Slot), nullptr);
	EXPECT_EQ(Border->GetPadding(), FMargin(4.f, 2.f));
	EXPECT_EQ(Border->GetHorizontalAlignment(), HAlign_Fill);
	EXPECT_EQ(Border->GetVerticalAlignment(), VAlign_Fill);
	EXPECT_EQ(Border->GetBrushColor(), FLinearColor::White);

	// Calls LayoutWidget directly to give the root an origin other than zero. The content must add
	// its padding to that origin, 10 + 4 = 14 and 20 + 2 = 22, and fill 200 - 8 by 100 - 4.
	LayoutWidget(*Border, FGeometry(FVector2D(200, 100), FVector2D(10, 20), 1.f));
	EXPECT_TRUE(HasDesiredSize(Border, 108, 44));
	EXPECT_TRUE(HasGeometry(Content, 14, 22, 192, 96));
}

TEST_F(UMGLayoutTest, BorderAlignsItsContentInsideItsPadding)
{
	struct FCase
	{
		FMargin Padding;
		EHorizontalAlignment HAlign;
		EVerticalAlignment VAlign;
		double X, Y, W, H;	// content of 100 x 40 in a border of 300 x 200
	};
	// Alignment works in the room left by the padding. For the first row that room is 236 x 136,
	// so X is 32 + (236 - 100) / 2 = 100 and Y is 32 + (136 - 40) / 2 = 80. In the last row 300 -
	// 400 is negative; the room counts as 0, and the content stays at the left padding instead of
	// being centred back to the left.
	const FCase Cases[] = {
		// The Dim border: padding 32, centred.
		{FMargin(32), HAlign_Center, VAlign_Center, 100, 80, 100, 40},
		{FMargin(56, 40, 56, 40), HAlign_Fill, VAlign_Fill, 56, 40, 188, 120},
		{FMargin(10, 20, 30, 40), HAlign_Right, VAlign_Bottom, 170, 120, 100, 40},
		{FMargin(10, 20, 30, 40), HAlign_Left, VAlign_Top, 10, 20, 100, 40},
		// Padding beyond the border's size leaves no room.
		{FMargin(200, 0, 200, 0), HAlign_Center, VAlign_Fill, 200, 0, 0, 200},
	};
	for (const FCase& Case : Cases)
	{
		UBorder* Border = Make<UBorder>();
		UImage* Content = Block(100, 40);
		Border->SetContent(Content);
		Border->SetPadding(Case.Padding);
		Border->SetHorizontalAlignment(Case.HAlign);
		Border->SetVerticalAlignment(Case.VAlign);
		Layout(*Border, FVector2D(300, 200));
		// The desired size ignores the area given: with padding 200 on both sides the border wants
		// 500 wide, although it is laid out in 300.
		EXPECT_TRUE(HasDesiredSize(Border, 100 + Case.Padding.Left + Case.Padding.Right, 40 + Case.Padding.Top + Case.Padding.Bottom));
		EXPECT_TRUE(HasGeometry(Content, Case.X, Case.Y, Case.W, Case.H)) << "padding " << Case.Padding.Left << " align " << int(Case.HAlign);
	}
}

TEST_F(UMGLayoutTest, BorderSlotSettersChangeTheBorder)
{
	UBorder* Border = Make<UBorder>();
	UImage* Content = Block(100, 40);
	UBorderSlot* Slot = Cast<UBorderSlot>(Border->SetContent(Content));
	ASSERT_NE(Slot, nullptr);
	// Border and slot share one padding and alignment: what is set through the slot is read back
	// from the border below. The result is 24 + (252 - 100) / 2 = 100 and 20 + (160 - 40) / 2 =
	// 80.
	Slot->SetPadding(FMargin(24, 20, 24, 20));
	Slot->SetHorizontalAlignment(HAlign_Center);
	Slot->SetVerticalAlignment(VAlign_Center);
	EXPECT_EQ(Border->GetPadding(), FMargin(24, 20, 24, 20));
	Layout(*Border, FVector2D(300, 200));
	EXPECT_TRUE(HasGeometry(Content, 100, 80, 100, 40));
}

// --- Button ------------------------------------------------------------------------------------------

TEST_F(UMGLayoutTest, ButtonPadsContentBySlotPaddingPlusStylePadding)
{
	UButton* Button = Make<UButton>();
	UImage* Content = Block(100, 40);
	UButtonSlot* Slot = Cast<UButtonSlot>(Button->SetContent(Content));
	ASSERT_NE(Slot, nullptr);
	// The hidden slot padding of every button, and its content centred.
	EXPECT_EQ(Slot->GetPadding(), FMargin(4.f, 2.f, 4.f, 2.f));
	EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Center);
	EXPECT_EQ(Slot->GetVerticalAlignment(), VAlign_Center);

	FButtonStyle Style;
	// Normal and pressed padding both add up to 28 x 24, which is why the same desired size is
	// expected in both states. They differ just in how the vertical part is split, 12 and 12
	// against 13 and 11.
	Style.SetNormalPadding(FMargin(14, 12, 14, 12));
	Style.SetPressedPadding(FMargin(14, 13, 14, 11));
	Button->SetStyle(Style);

	// At its desired size the content sits at slot padding plus style padding.
	Layout(*Button, FVector2D(136, 68));
	EXPECT_TRUE(HasDesiredSize(Button, 100 + 8 + 28, 40 + 4 + 24));
	// Slot padding and style padding add up: 4 + 14 = 18 from the left and 2 + 12 = 14 from the
	// top.
	EXPECT_TRUE(HasGeometry(Content, 18, 14, 100, 40));

	// In a larger area the content is centred in the room left (200 - 36 by 100 - 28).
	Layout(*Button, FVector2D(200, 100));
	EXPECT_TRUE(HasGeometry(Content, 18 + (164 - 100) / 2.0, 14 + (72 - 40) / 2.0, 100, 40));

	// Held down: the pressed padding moves the content down by one unit; the size stays.
	Button->PressCount = 1;
	Layout(*Button, FVector2D(200, 100));
	// IsPressed follows PressCount, so setting the count puts the button in its pressed state
	// without sending pointer events.
	EXPECT_TRUE(Button->IsPressed());
	EXPECT_TRUE(HasDesiredSize(Button, 136, 68));
	// Y is 2 + 13 + (72 - 40) / 2 = 31, one more than the 30 of the released button. X stays at
	// 50, since the left and right paddings are the same in both states.
	EXPECT_TRUE(HasGeometry(Content, 50, 31, 100, 40));
	Layout(*Button, FVector2D(136, 68));
	EXPECT_TRUE(HasGeometry(Content, 18, 15, 100, 40));

	// Released, it goes back; at twice the scale every pixel offset doubles.
	Button->PressCount = 0;
	Layout(*Button, FVector2D(136, 68), 2.f);
	// HasGeometry takes the position in pixels but the size in units. At scale 2 the offset 18, 14
	// becomes 36, 28, while the content is still 100 x 40.
	EXPECT_TRUE(HasGeometry(Content, 36, 28, 100, 40));
}

TEST_F(UMGLayoutTest, ButtonSlotPaddingAndAlignmentCanBeChanged)
{
	UButton* Button = Make<UButton>();
	UImage* Content = Block(50, 20);
	UButtonSlot* Slot = Cast<UButtonSlot>(Button->SetContent(Content));
	ASSERT_NE(Slot, nullptr);
	Slot->SetPadding(FMargin(0));
	Slot->SetHorizontalAlignment(HAlign_Fill);
	Slot->SetVerticalAlignment(VAlign_Fill);
	// No style is set, so with the slot padding at 0 nothing is left around the content and it
	// fills the button.
	Layout(*Button, FVector2D(120, 60));
	EXPECT_TRUE(HasDesiredSize(Button, 50, 20));
	EXPECT_TRUE(HasGeometry(Content, 0, 0, 120, 60));
}

// --- Size box ----------------------------------------------------------------------------------------

TEST_F(UMGLayoutTest, SizeBoxOverridesAndClampsItsContent)
{
	// Bit flags that say which setters a row calls. They are needed because 0 in a value column
	// cannot stand for "not set": a maximum that was set to 0 would squeeze the box to nothing.
	enum ESet : uint8
	{
		None = 0,
		WOverride = 1,
		HOverride = 2,
		MinW = 4,
		MaxW = 8,
		MinH = 16,
		MaxH = 32
	};
	struct FCase
	{
		const char* Name;
		bool bContent;
		double ChildW, ChildH;
		int32 Set;
		float Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight;
		double ExpectedW, ExpectedH;
	};
	// An override replaces the content's size in its direction and skips the clamps. Otherwise the
	// maximum is applied first and the minimum last, so the minimum wins a conflict: content of
	// 800 with minimum 500 and maximum 200 goes to 200, then up to 500. Width and height are
	// handled separately, and an empty box starts from 0.
	const FCase Cases[] = {
		{"no settings", true, 100, 40, None, 0, 0, 0, 0, 0, 0, 100, 40},
		{"overrides", true, 100, 40, WOverride | HOverride, 26, 3, 0, 0, 0, 0, 26, 3},
		{"width override only", true, 100, 40, WOverride, 420, 0, 0, 0, 0, 0, 420, 40},
		{"override beats the clamps", true, 100, 40, WOverride | MinW | MaxW, 300, 0, 640, 1180, 0, 0, 300, 40},
		{"card, narrow content", true, 100, 40, MinW | MaxW, 0, 0, 640, 1180, 0, 0, 640, 40},
		{"card, wide content", true, 2000, 40, MinW | MaxW, 0, 0, 640, 1180, 0, 0, 1180, 40},
		{"card, content between", true, 900, 40, MinW | MaxW, 0, 0, 640, 1180, 0, 0, 900, 40},
		{"toast max", true, 1500, 60, MaxW, 0, 0, 0, 1300, 0, 0, 1300, 60},
		{"min above max, small content", true, 100, 40, MinW | MaxW, 0, 0, 500, 200, 0, 0, 500, 40},
		{"min above max, large content", true, 800, 40, MinW | MaxW, 0, 0, 500, 200, 0, 0, 500, 40},
		{"height clamps", true, 100, 40, MinH | MaxH, 0, 0, 0, 0, 10, 30, 100, 30},
		{"height min", true, 100, 4, MinH, 0, 0, 0, 0, 10, 0, 100, 10},
		{"empty", false, 0, 0, None, 0, 0, 0, 0, 0, 0, 0, 0},
		{"empty with overrides", false, 0, 0, WOverride | HOverride, 26, 3, 0, 0, 0, 0, 26, 3},
		{"empty with a maximum", false, 0, 0, MaxW | MaxH, 0, 0, 0, 50, 0, 50, 0, 0},
		{"empty with a minimum", false, 0, 0, MinW, 0, 0, 640, 0, 0, 0, 640, 0},
	};
	for (const FCase& Case : Cases)
	{
		USizeBox* Box = Make<USizeBox>();
		UImage* Child = nullptr;
		if (Case.bContent)
		{
			Child = Block(Case.ChildW, Case.ChildH);
			USizeBoxSlot* Slot = Cast<USizeBoxSlot>(Box->SetContent(Child));
			ASSERT_NE(Slot, nullptr) << Case.Name;
			EXPECT_EQ(Slot->GetPadding(), FMargin(0.f));
			EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Fill);
			EXPECT_EQ(Slot->GetVerticalAlignment(), VAlign_Fill);
		}
		if (Case.Set & WOverride) Box->SetWidthOverride(Case.Width);
		if (Case.Set & HOverride) Box->SetHeightOverride(Case.Height);
		if (Case.Set & MinW) Box->SetMinDesiredWidth(Case.MinWidth);
		if (Case.Set & MaxW) Box->SetMaxDesiredWidth(Case.MaxWidth);
		if (Case.Set & MinH) Box->SetMinDesiredHeight(Case.MinHeight);
		if (Case.Set & MaxH) Box->SetMaxDesiredHeight(Case.MaxHeight);

		// Arranged in an overlay slot at its desired size, its content fills it.
		UOverlay* Host = Make<UOverlay>();
		// The default overlay slot is left and top, so the box gets its desired size. Laid out as
		// the root it would be given the full 1920 x 1080, and the geometry checks below would say
		// nothing about the clamps.
		Host->AddChildToOverlay(Box);
		Layout(*Host, FVector2D(1920, 1080));
		EXPECT_TRUE(HasDesiredSize(Box, Case.ExpectedW, Case.ExpectedH)) << Case.Name;
		EXPECT_TRUE(HasGeometry(Box, 0, 0, Case.ExpectedW, Case.ExpectedH)) << Case.Name;
		if (Child)
		{
			EXPECT_TRUE(HasGeometry(Child, 0, 0, Case.ExpectedW, Case.ExpectedH)) << Case.Name;
		}
	}
}

TEST_F(UMGLayoutTest, SizeBoxContentSlotPaddingCounts)
{
	USizeBox* Box = Make<USizeBox>();
	UImage* Child = Block(100, 40);
	USizeBoxSlot* Slot = Cast<USizeBoxSlot>(Box->SetContent(Child));
	ASSERT_NE(Slot, nullptr);
	Slot->SetPadding(FMargin(10, 5, 10, 5));
	Slot->SetHorizontalAlignment(HAlign_Center);
	Box->SetMinDesiredWidth(300);
	// The padded content is 100 + 20 = 120 wide, which the minimum raises to 300. The room inside
	// the padding is 280, so the child is centred at 10 + (280 - 100) / 2 = 100. No height setting
	// applies, leaving 5 + 40 + 5 = 50.
	Layout(*Box, FVector2D(300, 50));
	EXPECT_TRUE(HasDesiredSize(Box, 300, 50));
	EXPECT_TRUE(HasGeometry(Child, 100, 5, 100, 40));
}

// --- Uniform grid ------------------------------------------------------------------------------------

TEST_F(UMGLayoutTest, UniformGridGivesEveryCellTheSizeOfTheLargestOrTheMinimum)
{
	// The level select: slot padding 9, cells at least 190 x 112, five columns; seven tiles.
	UUniformGridPanel* Grid = Make<UUniformGridPanel>();
	// Slot padding counts inside the cell and towards the minimum. A padded tile is 150 + 18 = 168
	// by 60 + 18 = 78, below 190 x 112 in both directions, so the minimum decides the cell size.
	Grid->SetSlotPadding(FMargin(9));
	Grid->SetMinDesiredSlotWidth(190);
	Grid->SetMinDesiredSlotHeight(112);
	TArray<UImage*> Tiles;
	for (int32 Index = 0; Index < 7; ++Index)
	{
		UImage* Tile = Block(150, 60);
		// Arguments are row, then column, while GetGridSize below gives columns, then rows. Tile 6
		// goes to row 6 / 5 = 1 and column 6 % 5 = 1.
		UUniformGridSlot* Slot = Grid->AddChildToUniformGrid(Tile, Index / 5, Index % 5);
		ASSERT_NE(Slot, nullptr);
		EXPECT_EQ(Slot->GetRow(), Index / 5);
		EXPECT_EQ(Slot->GetColumn(), Index % 5);
		if (Index != 6)
		{
			Slot->SetHorizontalAlignment(HAlign_Fill);
			Slot->SetVerticalAlignment(VAlign_Fill);
		}
		Tiles.Add(Tile);
	}
	UOverlay* Host = Make<UOverlay>();
	// The overlay keeps the grid at its desired 950 x 224. As the root it would get the whole
	// view, and the cells would stretch to share it.
	Host->AddChildToOverlay(Grid);
	Layout(*Host, FVector2D(1920, 1080));
	EXPECT_EQ(Grid->GetGridSize(), FIntPoint(5, 2));
	EXPECT_TRUE(HasDesiredSize(Grid, 5 * 190, 2 * 112));
	EXPECT_TRUE(HasGeometry(Grid, 0, 0, 950, 224));
	for (int32 Index = 0; Index < 6; ++Index)
	{
		const int32 Row = Index / 5;
		const int32 Column = Index % 5;
		// Filled cells: the cell less the padding on each side.
		EXPECT_TRUE(HasGeometry(Tiles[Index], Column * 190 + 9, Row * 112 + 9, 172, 94)) << "tile " << Index;
	}
	// The last keeps the slot's own default, left and top at its desired size.
	EXPECT_TRUE(HasGeometry(Tiles[6], 190 + 9, 112 + 9, 150, 60));
}

TEST_F(UMGLayoutTest, UniformGridCellsGrowToTheLargestChildAndShareALargerArea)
{
	UUniformGridPanel* Grid = Make<UUniformGridPanel>();
	Grid->SetSlotPadding(FMargin(9));
	Grid->SetMinDesiredSlotWidth(190);
	Grid->SetMinDesiredSlotHeight(112);
	UImage* Small = Block(10, 10);
	UImage* Large = Block(200, 100);
	Grid->AddChildToUniformGrid(Small, 0, 0);
	// Two children make a 3 x 2 grid: its size follows from the highest row and column in use, and
	// the empty cells take as much room as the filled ones.
	Grid->AddChildToUniformGrid(Large, 1, 2);
	Layout(*Grid, FVector2D(1200, 300));
	EXPECT_EQ(Grid->GetGridSize(), FIntPoint(3, 2));
	// 200 + 18 = 218 wide (above the 190 minimum), 112 tall (100 + 18 = 118 is above it too).
	EXPECT_TRUE(HasDesiredSize(Grid, 3 * 218, 2 * 118));
	// Arranged larger, the cells split the area evenly: 400 x 150.
	EXPECT_TRUE(HasGeometry(Small, 9, 9, 10, 10));
	// Column 2 starts at 2 x 400 and row 1 at 150. The child keeps its own size at the left and
	// top of the cell, because the default slot alignment does not stretch it.
	EXPECT_TRUE(HasGeometry(Large, 800 + 9, 150 + 9, 200, 100));
}

// --- Nested boxes ------------------------------------------------------------------------------------

class UMGCardLayoutTest : public FWidgetTreeTest
{
protected:
	// Dim (padding 32, centred) > Card (padding 56, 40) > size box (640 to 1180 wide) > panel.
	void Build(double FirstWidth)
	{
		// Each call makes a new set of widgets and points the fields at them, so one test can
		// build several cards in turn without settings from the previous one.
		Dim = Make<UBorder>();
		Dim->SetPadding(FMargin(32));
		Dim->SetHorizontalAlignment(HAlign_Center);
		Dim->SetVerticalAlignment(VAlign_Center);
		Card = Make<UBorder>();
		Card->SetPadding(FMargin(56, 40, 56, 40));
		Dim->SetContent(Card);
		SizeBox = Make<USizeBox>();
		SizeBox->SetMinDesiredWidth(640);
		SizeBox->SetMaxDesiredWidth(1180);
		Card->SetContent(SizeBox);
		Panel = Make<UVerticalBox>();
		SizeBox->SetContent(Panel);
		// This child's width drives the size box. The other is fixed at 500, so the panel wants at
		// least that much, and a FirstWidth of 300 still reaches the size box as 500.
		First = Block(FirstWidth, 20);
		Second = Block(500, 30);
		Panel->AddChildToVerticalBox(First);
		UVerticalBoxSlot* Slot = Panel->AddChildToVerticalBox(Second);
		Slot->SetHorizontalAlignment(HAlign_Center);
		Slot->SetPadding(FMargin(0, 8, 0, 0));
	}

	// These are null until Build runs, and afterwards refer to the widgets of the latest call.
	UBorder* Dim = nullptr;
	UBorder* Card = nullptr;
	USizeBox* SizeBox = nullptr;
	UVerticalBox* Panel = nullptr;
	UImage* First = nullptr;
	UImage* Second = nullptr;
};

TEST_F(UMGCardLayoutTest, CardCentresInTheDimAtItsClampedWidth)
{
	struct FCase
	{
		double FirstWidth;
		double InnerWidth;	// the size box's width
		float Scale;
	};
	// The inner width is the panel's desired width held between 640 and 1180: 500 goes up to 640,
	// 900 passes unchanged and 1500 comes down to 1180. The scaled rows repeat both limits, since
	// sizes in units must not depend on the scale.
	const FCase Cases[] = {{300, 640, 1.f}, {900, 900, 1.f}, {1500, 1180, 1.f}, {300, 640, 2.f}, {1500, 1180, 2.f / 3.f}};
	for (const FCase& Case : Cases)
	{
		Build(Case.FirstWidth);
		const FVector2D View(1920, 1080);
		Layout(*Dim, View, Case.Scale);
		const double S = Case.Scale;
		const double CardW = Case.InnerWidth + 112;
		// Rows of 20 and 8 + 30 = 38, plus the card's own 40 above and below, make 138.
		const double CardH = 20 + 38 + 80;
		EXPECT_TRUE(HasDesiredSize(Panel, FMath::Max(Case.FirstWidth, 500.0), 58)) << Case.FirstWidth;
		EXPECT_TRUE(HasDesiredSize(SizeBox, Case.InnerWidth, 58)) << Case.FirstWidth;
		EXPECT_TRUE(HasDesiredSize(Card, CardW, CardH)) << Case.FirstWidth;
		EXPECT_TRUE(HasDesiredSize(Dim, CardW + 64, CardH + 64)) << Case.FirstWidth;
		// The dim's padding is the same on opposite sides, so it cancels out and the card is
		// centred in the whole view. With an inner width of 640 the card is 752 wide and sits at
		// 584, 471.
		const double CardX = (1920 - CardW) / 2;
		const double CardY = (1080 - CardH) / 2;
		// Positions are compared in pixels, so the allowance of a thousandth of a unit grows with
		// the scale.
		const double Tol = 1e-3 * S + 1e-6;
		EXPECT_TRUE(HasGeometry(Card, CardX * S, CardY * S, CardW, CardH, Tol)) << Case.FirstWidth << " at " << S;
		EXPECT_TRUE(HasGeometry(SizeBox, (CardX + 56) * S, (CardY + 40) * S, Case.InnerWidth, 58, Tol)) << Case.FirstWidth;
		EXPECT_TRUE(HasGeometry(Panel, (CardX + 56) * S, (CardY + 40) * S, Case.InnerWidth, 58, Tol)) << Case.FirstWidth;
		// Filled across the panel even when it wants more than the clamp gives.
		EXPECT_TRUE(HasGeometry(First, (CardX + 56) * S, (CardY + 40) * S, Case.InnerWidth, 20, Tol)) << Case.FirstWidth;
		// The offset 28 is the first row's 20 plus this slot's top padding of 8. At an inner width
		// of 640 and scale 1, X is 584 + 56 + 70 = 710.
		EXPECT_TRUE(HasGeometry(Second, (CardX + 56 + (Case.InnerWidth - 500) / 2) * S, (CardY + 40 + 28) * S, 500, 30, Tol)) << Case.FirstWidth;
		// Pixels per unit is the scale everywhere below.
		EXPECT_FLOAT_EQ(Second->GetCachedGeometry().Scale, Case.Scale);
		EXPECT_NEAR(Second->GetCachedGeometry().GetAbsoluteSize().X, 500 * S, 1e-3);
	}
}

// --- Text --------------------------------------------------------------------------------------------

TEST_F(UMGLayoutTest, TextWantsItsMeasureAtThePixelSizeOverTheScale)
{
	struct FCase
	{
		const TCHAR* Text;
		float Points;
		const TCHAR* Typeface;
		int32 LetterSpacing;
		float Scale;
	};
	const FCase Cases[] = {
		{TEXT("Continue"), 20.f, TEXT("Bold"), 40, 1.f},
		{TEXT("LIVE, DIE, REPEAT, ESCAPE."), 20.f, TEXT("Bold"), 0, 1.f},
		{TEXT("Watch solution"), 17.f, TEXT("Bold"), 40, 2.f / 3.f},
		{TEXT("Best: 14 steps"), 12.f, TEXT("Regular"), 0, 0.666f},
		{TEXT("LEVELS"), 40.f, TEXT("Bold"), 160, 2.f},
		{TEXT("You finished every level."), 20.f, TEXT("Italic"), 0, 1.f},
	};
	for (const FCase& Case : Cases)
	{
		FFontCache* Cache = FontOrNull(Case.Typeface);
		// GTEST_SKIP returns from the test, so the code after it does not run with a null cache.
		if (!Cache)
		{
			GTEST_SKIP() << "the engine font is not installed";
		}
		UTextBlock* Text = MakeText(Tree, Case.Text, Case.Points, Case.Typeface, Case.LetterSpacing);
		Layout(*Text, FVector2D(1920, 1080), Case.Scale);
		// Text is measured at its real pixel size and then divided by the scale to get units. For
		// 17 points at scale 2 / 3 the em is 17 x 4 / 3 x 2 / 3, about 15.1 pixels.
		const FVector2D Pixels = MeasurePixels(*Cache, FString(Case.Text), Case.Points, Case.Scale, Case.LetterSpacing);
		// Without this, a measurement of 0 could match a desired size of 0 and the comparison
		// below would pass with no text laid out.
		ASSERT_GT(Pixels.X, 0.0);
		EXPECT_TRUE(HasDesiredSize(Text, Pixels.X / Case.Scale, Pixels.Y / Case.Scale, 1e-3)) << FString(Case.Text).ToUTF8();
		EXPECT_EQ(Text->GetCachedTextLayout().Lines.Num(), 1);
	}
}

TEST_F(UMGLayoutTest, TextSizeIsInPointsAtNinetySixDPI)
{
	FFontCache* Cache = FontOrNull(TEXT("Bold"));
	if (!Cache)
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	// Size 20 lays out at an em of 26.67 pixels at scale 1; the same text at scale 2 at 53.33, so
	// its size in units barely moves (the glyph advances round to whole pixels).
	UTextBlock* Text = MakeText(Tree, TEXT("Begin"), 20.f);
	Layout(*Text, FVector2D(1920, 1080), 1.f);
	const FVector2D AtOne = Text->GetDesiredSize();
	FTextLayoutOptions Options;
	// 20 x 4 / 3 written out as a number instead of going through MeasurePixels, so the
	// points-to-pixels factor is checked independently of that helper.
	Options.PixelSize = 80.f / 3.f;
	EXPECT_NEAR(AtOne.X, FTextLayout::MeasureText(*Cache, FString(TEXT("Begin")), Options).X, 1e-3);
	// 960 x 540 units at scale 2 cover the same 1920 x 1080 pixels as the first layout.
	Layout(*Text, FVector2D(960, 540), 2.f);
	EXPECT_NEAR(Text->GetDesiredSize().X, AtOne.X, 1.0);
	EXPECT_NEAR(Text->GetDesiredSize().Y, AtOne.Y, 1.0);
	// The line height grows with the size (a 40-point line is about twice a 20-point one).
	UTextBlock* Large = MakeText(Tree, TEXT("Begin"), 40.f);
	Layout(*Large, FVector2D(1920, 1080), 1.f);
	EXPECT_NEAR(Large->GetDesiredSize().Y, 2.0 * AtOne.Y, 2.0);
}

TEST_F(UMGLayoutTest, TextDefaultsToBoldAtTwentyFour)
{
	// Built without MakeText, because that helper overwrites the size, typeface and letter spacing
	// this test reads.
	UTextBlock* Text = Make<UTextBlock>();
	EXPECT_EQ(Text->GetFont().TypefaceFontName, FName(TEXT("Bold")));
	EXPECT_FLOAT_EQ(Text->GetFont().Size, 24.f);
	EXPECT_EQ(Text->GetFont().LetterSpacing, 0);
	EXPECT_FALSE(Text->GetAutoWrapText());
	EXPECT_TRUE(Text->GetText().IsEmpty());
	// Empty text wants nothing.
	Layout(*Text, FVector2D(100, 100));
	EXPECT_TRUE(HasDesiredSize(Text, 0, 0));
}

TEST_F(UMGLayoutTest, WrappingTextWrapsAtTheArrangedWidthAndSettlesInOneLayout)
{
	FFontCache* Cache = FontOrNull(TEXT("Regular"));
	if (!Cache)
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	struct FCase
	{
		float Scale;
		EHorizontalAlignment TextAlign;	// the text's slot in a box inside the 420 size box
	};
	// With Fill the text is given the full 420 units. With Left or Center it is given its own
	// desired width, so a wrapped width can feed back into the next pass and must not make the
	// text narrower again. Scales such as 2 / 3 and 0.666 do not convert exactly between units and
	// pixels, which puts the line breaks under rounding as well.
	const FCase Cases[] = {{1.f, HAlign_Fill}, {2.f / 3.f, HAlign_Fill}, {0.666f, HAlign_Fill}, {2.f, HAlign_Fill},
		{1.f, HAlign_Left}, {2.f / 3.f, HAlign_Left}, {0.666f, HAlign_Center}};
	for (const FCase& Case : Cases)
	{
		// The help text of the menu: a 420-wide size box around a left-justified wrapping text,
		// with something below it.
		UVerticalBox* Menu = Make<UVerticalBox>();
		USizeBox* Width = Make<USizeBox>();
		Width->SetWidthOverride(420);
		UVerticalBox* Inner = Make<UVerticalBox>();
		Width->SetContent(Inner);
		UTextBlock* Help = MakeText(Tree, HelpText, 15.f, TEXT("Regular"));
		Help->SetAutoWrapText(true);
		Help->SetJustification(ETextJustify::Left);
		Inner->AddChildToVerticalBox(Help)->SetHorizontalAlignment(Case.TextAlign);
		UVerticalBoxSlot* WidthSlot = Menu->AddChildToVerticalBox(Width);
		// Left keeps the size box at its 420 units. The default Fill would stretch it across the
		// 1920-wide menu, and the text would wrap there instead.
		WidthSlot->SetHorizontalAlignment(HAlign_Left);
		UImage* Below = Block(10, 10);
		// This block is placed right after the text, so its position shows which text height the
		// parent used: the one of the final wrapping, or an outdated one from an earlier pass.
		Menu->AddChildToVerticalBox(Below);

		const double S = Case.Scale;
		Layout(*Menu, FVector2D(1920, 1080), Case.Scale);
		const std::string Where = "scale " + std::to_string(S) + " align " + std::to_string(int(Case.TextAlign));

		const FTextLayoutResult& Laid = Help->GetCachedTextLayout();
		ASSERT_GE(Laid.Lines.Num(), 3) << Where;
		for (const FTextLine& Line : Laid.Lines)
		{
			// Line widths are in pixels, hence the scaled limit; 0.05 of a pixel is allowed for
			// rounding.
			EXPECT_LE(Line.Width, 420.0 * S + 0.05) << Where;
			// A lower limit too: text that broke too early, at a width left over from another
			// pass, would satisfy the upper limit alone.
			EXPECT_GT(Line.Width, 200.0 * S) << Where;
		}
		// Taken by value, because the second layout below writes the widget's cached geometry
		// again and the two results are compared.
		const FGeometry Geometry = Help->GetCachedGeometry();
		EXPECT_LE(Geometry.LocalSize.X, 420.0 + 1e-3) << Where;
		if (Case.TextAlign == HAlign_Fill)
		{
			EXPECT_NEAR(Geometry.LocalSize.X, 420.0, 1e-3) << Where;
			// Exactly what the text measures wrapped at 420 units.
			const FVector2D Pixels = MeasurePixels(*Cache, FString(HelpText), 15.f, Case.Scale, 0, 420.f);
			EXPECT_TRUE(HasDesiredSize(Help, Pixels.X / S, Pixels.Y / S, 1e-3)) << Where;
		}
		// Settled: the final arrangement used the wrapped height, and the next layout changes nothing.
		EXPECT_NEAR(Geometry.LocalSize.Y, Help->GetDesiredSize().Y, 1e-3) << Where;
		// The layout result is in pixels and the geometry in units, so the text height is divided
		// by the scale. The block below is compared in pixels directly, as the menu starts at 0.
		EXPECT_NEAR(Geometry.LocalSize.Y, Laid.Size.Y / S, 1e-3) << Where;
		EXPECT_NEAR(Below->GetCachedGeometry().AbsolutePosition.Y, Laid.Size.Y, 1e-3) << Where;
		// Counted before the second layout, since Laid is a reference and may show the new result
		// afterwards.
		const int32 Lines = Laid.Lines.Num();
		Layout(*Menu, FVector2D(1920, 1080), Case.Scale);
		EXPECT_TRUE(HasGeometry(Help, Geometry.AbsolutePosition.X, Geometry.AbsolutePosition.Y, Geometry.LocalSize.X, Geometry.LocalSize.Y)) << Where;
		EXPECT_EQ(Help->GetCachedTextLayout().Lines.Num(), Lines) << Where;
	}
}

TEST_F(UMGLayoutTest, WrappingFollowsANewWidth)
{
	if (!FontOrNull(TEXT("Regular")))
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	USizeBox* Width = Make<USizeBox>();
	Width->SetWidthOverride(420);
	UTextBlock* Help = MakeText(Tree, HelpText, 15.f, TEXT("Regular"));
	Help->SetAutoWrapText(true);
	Width->SetContent(Help);
	Layout(*Width, FVector2D(420, 1080));
	const int32 AtWide = Help->GetCachedTextLayout().Lines.Num();
	// The text still carries the result of wrapping at 420. The next layout has to measure it
	// again for 250 within a single call, which is what the extra passes of LayoutWidget are for.
	Width->SetWidthOverride(250);
	Layout(*Width, FVector2D(250, 1080));
	const int32 AtNarrow = Help->GetCachedTextLayout().Lines.Num();
	EXPECT_GT(AtNarrow, AtWide);
	for (const FTextLine& Line : Help->GetCachedTextLayout().Lines)
	{
		EXPECT_LE(Line.Width, 250.0 + 0.05);
	}
	// The text fills the size box, so it is as wide as the box even where its longest line is
	// shorter.
	EXPECT_NEAR(Help->GetCachedGeometry().LocalSize.X, 250.0, 1e-3);
}

TEST_F(UMGLayoutTest, WrappingTextWithRoomToSpareStaysOnOneLineAtEveryScale)
{
	if (!FontOrNull(TEXT("Bold")))
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	// Labels and tile lines sized by their own text (a button centres its content, an overlay
	// slot keeps the desired size): wrapping at the width they were given must not break them.
	const TCHAR* const Labels[] = {TEXT("Watch solution"), TEXT("LIVE, DIE, REPEAT, ESCAPE."), TEXT("First Steps"), TEXT("Best: 12 steps"),
		TEXT("Next level"), TEXT("Solution shown: solve it yourself to set a best.")};
	const float Sizes[] = {12.f, 15.f, 17.f, 20.f, 22.f};
	int32 Checked = 0;
	// Steps of 23 from 480 to 2159 give 74 view heights, and with them many scales that are not
	// round numbers. Text sized by its own measure has no slack, so a tiny loss when converting
	// pixels to units and back could push the last word onto a second line.
	for (int32 Lines = 480; Lines <= 2160; Lines += 23)
	{
		// The integer division drops part of the width, which does not matter here: the height is
		// the shortest side and decides the scale.
		const float Scale = GetDPIScaleForViewportSize(FIntPoint(Lines * 16 / 9, Lines));
		for (const TCHAR* Label : Labels)
		{
			for (const float Size : Sizes)
			{
				UButton* Button = Make<UButton>();
				UTextBlock* Text = MakeText(Tree, Label, Size, TEXT("Bold"), 40);
				Text->SetAutoWrapText(true);
				Text->SetJustification(ETextJustify::Center);
				Button->SetContent(Text);
				UOverlay* Host = Make<UOverlay>();
				Host->AddChildToOverlay(Button)->SetHorizontalAlignment(HAlign_Center);
				// Layout takes the area in units, so pixels are divided by the scale; 2160 lines
				// at scale 2 give 1920 x 1080 units.
				Layout(*Host, FVector2D(Lines * 16.0 / 9.0 / Scale, Lines / Scale), Scale);
				EXPECT_EQ(Text->GetCachedTextLayout().Lines.Num(), 1) << FString(Label).ToUTF8() << " at " << Size << " points, scale " << Scale;
				// The text gets exactly the width it asked for. With more room than that, the
				// check for one line would prove little.
				EXPECT_NEAR(Text->GetCachedGeometry().LocalSize.X, Text->GetDesiredSize().X, 1e-3);
				++Checked;
			}
		}
	}
	// Guards against loops that quietly stop running. The present lists give 74 heights x 6 labels
	// x 5 sizes = 2220 checks.
	EXPECT_GT(Checked, 1000);
}

TEST_F(UMGLayoutTest, WrappingTextGivenALongerTextTakesTheRoomItHas)
{
	if (!FontOrNull(TEXT("Bold")))
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	// The toast: a card centred in the view, at most 1300 wide, holding a wrapping text whose
	// hint changes from level to level.
	UOverlay* Root = Make<UOverlay>();
	UBorder* Card = Make<UBorder>();
	Card->SetPadding(FMargin(48, 28, 48, 28));
	USizeBox* Max = Make<USizeBox>();
	// The maximum applies to the text inside the card. With the card's padding of 96 that is at
	// most 1396, less than the 1840 left by the slot padding, so this limit decides where the
	// toast wraps and not the view.
	Max->SetMaxDesiredWidth(1300);
	Card->SetContent(Max);
	UTextBlock* Toast = MakeText(Tree, TEXT("Reach the exit."), 40.f);
	Toast->SetAutoWrapText(true);
	Toast->SetJustification(ETextJustify::Center);
	Max->SetContent(Toast);
	UOverlaySlot* Slot = Root->AddChildToOverlay(Card);
	Slot->SetHorizontalAlignment(HAlign_Center);
	Slot->SetVerticalAlignment(VAlign_Center);
	Slot->SetPadding(FMargin(40));
	Layout(*Root, FVector2D(1920, 1080));
	EXPECT_EQ(Toast->GetCachedTextLayout().Lines.Num(), 1);
	const double Short = Toast->GetCachedGeometry().LocalSize.X;

	struct FCase
	{
		const TCHAR* Hint;
		int32 MinLines;
		int32 MaxLines;
	};
	// The order matters, because one text block is reused and each hint starts from the layout of
	// the one before. The list grows from short to long, drops to the shortest and grows again, so
	// a wrap width kept from an earlier hint would show up as extra lines or a wrong width.
	const FCase Cases[] = {
		// Wider than the short hint, narrower than 1300: one line at its own width.
		{TEXT("Step on the plate to open the door."), 1, 1},
		// Wider than 1300: wrapped at 1300, not at the width of an earlier hint.
		{TEXT("Your echo repeats every step you took. Stand where it will need you, then walk through the door it opens."), 2, 3},
		{TEXT("Go."), 1, 1},
		{TEXT("Step on the plate to open the door."), 1, 1},
	};
	for (const FCase& Case : Cases)
	{
		// Just the text changes; the card, the size box and the block's earlier layout stay in
		// place.
		Toast->SetText(FText::FromString(FString(Case.Hint)));
		Layout(*Root, FVector2D(1920, 1080));
		const int32 Lines = Toast->GetCachedTextLayout().Lines.Num();
		EXPECT_GE(Lines, Case.MinLines) << FString(Case.Hint).ToUTF8();
		EXPECT_LE(Lines, Case.MaxLines) << FString(Case.Hint).ToUTF8();
		EXPECT_LE(Toast->GetCachedGeometry().LocalSize.X, 1300.0 + 1e-3);
		if (Case.MaxLines == 1)
		{
			FFontCache* Cache = FontOrNull(TEXT("Bold"));
			// A hint that fits must end up at its own unwrapped width, neither at the 1300 limit
			// nor at the width of the hint before it. At scale 1 pixels and units are the same, so
			// no division is needed.
			EXPECT_NEAR(Toast->GetCachedGeometry().LocalSize.X, MeasurePixels(*Cache, FString(Case.Hint), 40.f, 1.f).X, 1e-3);
		}
		else
		{
			// Wrapping at the width of the shorter hint before it would leave the block well below
			// this.
			EXPECT_GT(Toast->GetCachedGeometry().LocalSize.X, 1000.0);
		}
	}
	EXPECT_GT(Short, 0.0);
}

TEST_F(UMGLayoutTest, TextWithoutAutoWrapKeepsItsLinesAndBreaksOnlyAtNewlines)
{
	FFontCache* Cache = FontOrNull(TEXT("Regular"));
	if (!Cache)
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	const TCHAR* const Keys = TEXT("Move\nUndo\nRestart\nWatch solution");
	UTextBlock* Text = MakeText(Tree, Keys, 15.f, TEXT("Regular"));
	USizeBox* Narrow = Make<USizeBox>();
	// 40 units is far less than the text needs. Without wrapping this must change neither the line
	// count nor the desired size.
	Narrow->SetWidthOverride(40);
	Narrow->SetContent(Text);
	Layout(*Narrow, FVector2D(40, 1080));
	const FTextLayoutResult& Laid = Text->GetCachedTextLayout();
	ASSERT_EQ(Laid.Lines.Num(), 4);
	const double LineHeight = MeasurePixels(*Cache, FString(TEXT("Move")), 15.f, 1.f).Y;
	const double Widest = MeasurePixels(*Cache, FString(TEXT("Watch solution")), 15.f, 1.f).X;
	// The widest line gives the width and four line heights give the height, so the text may want
	// more than the 40 units of its box.
	EXPECT_TRUE(HasDesiredSize(Text, Widest, 4 * LineHeight));
	EXPECT_NEAR(Laid.Lines[3].Width, Widest, 1e-3);
	// Y is the top of a line within the text, so the third line starts after two line heights.
	EXPECT_NEAR(Laid.Lines[2].Y, 2 * LineHeight, 1e-3);

	// With wrapping on, the hard breaks still hold and the words longer than the width stay whole.
	Text->SetAutoWrapText(true);
	Layout(*Narrow, FVector2D(40, 1080));
	// The three hard breaks give four lines, and the space in "Watch solution" adds one more.
	// Single words are not split, however narrow the box.
	EXPECT_EQ(Text->GetCachedTextLayout().Lines.Num(), 5);
}

TEST_F(UMGLayoutTest, TextWithBrokenUTF16StillLaysOut)
{
	FFontCache* Cache = FontOrNull(TEXT("Bold"));
	if (!Cache)
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	const double LineHeight = MeasurePixels(*Cache, FString(TEXT("A")), 20.f, 1.f).Y;
	const std::u16string Cases[] = {
		std::u16string(u"A") + char16_t(0xD800) + u"B",	// lone high surrogate
		std::u16string(1, char16_t(0xDC00)),			// lone low surrogate
		std::u16string(u"AB") + char16_t(0xD83D),		// high surrogate at the end
		std::u16string(1, char16_t(0xDE00)) + char16_t(0xD83D),	// a pair the wrong way round
		std::u16string(u"\n\n"),
	};
	for (const std::u16string& Case : Cases)
	{
		UTextBlock* Text = Make<UTextBlock>();
		Text->SetText(FText::FromString(FString(Case)));
		FSlateFontInfo Font = Text->GetFont();
		Font.Size = 20.f;
		Text->SetFont(Font);
		Text->SetAutoWrapText(true);
		Layout(*Text, FVector2D(300, 100));
		const FVector2D Desired = Text->GetDesiredSize();
		EXPECT_TRUE(std::isfinite(Desired.X) && std::isfinite(Desired.Y));
		// Empty text wants no height, but text with a broken character, or with nothing except
		// line breaks, must still be at least one line tall.
		EXPECT_GE(Desired.Y, LineHeight - 1e-3) << "length " << Case.size();
		EXPECT_TRUE(HasGeometry(Text, 0, 0, 300, 100));
	}
}

// --- DPI scale ---------------------------------------------------------------------------------------

TEST(UMGDPIScale, ShortestSideOnTheCurveThatIsOneAt1080)
{
	struct FCase
	{
		FIntPoint Viewport;
		float Expected;
	};
	// The expected values lie on straight lines between 720 (0.666), 1080 (1) and 2160 (2). 900 is
	// halfway between the first two, about 0.833; 1440 is a third of the way from 1080 to 2160,
	// about 1.333. For -10 x 500 the shortest side is -10, so it gets the same value as other
	// sizes below the curve.
	const FCase Cases[] = {
		{FIntPoint(1280, 720), 0.666f},
		{FIntPoint(1920, 1080), 1.f},
		{FIntPoint(3840, 2160), 2.f},
		{FIntPoint(2560, 1440), 1.f + 360.f / 1080.f},
		// The shortest side decides: portrait phones and ultra-wide screens.
		{FIntPoint(1080, 1920), 1.f},
		{FIntPoint(720, 1600), 0.666f},
		{FIntPoint(5120, 1080), 1.f},
		// Between points the curve is a straight line.
		{FIntPoint(1600, 900), 0.666f + 0.5f * (1.f - 0.666f)},
		{FIntPoint(854, 480), 0.444f},
		// Below the first point and above the last it holds.
		{FIntPoint(320, 200), 0.444f},
		{FIntPoint(1, 1), 0.444f},
		{FIntPoint(0, 0), 0.444f},
		{FIntPoint(-10, 500), 0.444f},
		{FIntPoint(20000, 10000), 8.f},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_NEAR(GetDPIScaleForViewportSize(Case.Viewport), Case.Expected, 1e-4) << Case.Viewport.X << " x " << Case.Viewport.Y;
	}
}

// --- Visibility and render translation -----------------------------------------------------------

TEST_F(UMGLayoutTest, CollapsedTakesNoSpaceAndHiddenKeepsIt)
{
	struct FCase
	{
		ESlateVisibility Visibility;
		double BelowY;
		double BoxHeight;
		double MiddleHeight;
	};
	// The middle row is 30 tall, so the bottom one starts at 20 + 30 = 50 and the box wants 90.
	// Collapsed removes those 30 from both, giving 20 and 60.
	const FCase Cases[] = {
		{ESlateVisibility::Visible, 50, 90, 30},
		{ESlateVisibility::Hidden, 50, 90, 30},
		{ESlateVisibility::HitTestInvisible, 50, 90, 30},
		{ESlateVisibility::SelfHitTestInvisible, 50, 90, 30},
		{ESlateVisibility::Collapsed, 20, 60, 0},
	};
	for (const FCase& Case : Cases)
	{
		UVerticalBox* Box = Make<UVerticalBox>();
		UImage* Top = Block(100, 20);
		UBorder* Middle = Make<UBorder>();
		// Without its default padding the border is exactly as tall as its content, so the
		// expected heights contain just the three blocks.
		Middle->SetPadding(FMargin(0));
		UImage* Inside = Block(200, 30);
		Middle->SetContent(Inside);
		UImage* Bottom = Block(100, 40);
		Box->AddChildToVerticalBox(Top);
		Box->AddChildToVerticalBox(Middle)->SetPadding(FMargin(0));
		Box->AddChildToVerticalBox(Bottom);
		Middle->SetVisibility(Case.Visibility);
		Layout(*Box, FVector2D(400, 300));
		const int32 V = static_cast<int32>(Case.Visibility);
		// The middle content is the widest at 200. Once collapsed it no longer counts for the
		// width either, and the 100 of the other rows remains.
		EXPECT_TRUE(HasDesiredSize(Box, Case.Visibility == ESlateVisibility::Collapsed ? 100 : 200, Case.BoxHeight)) << V;
		EXPECT_TRUE(HasGeometry(Bottom, 0, Case.BelowY, 400, 40)) << V;
		EXPECT_NEAR(Middle->GetCachedGeometry().LocalSize.Y, Case.MiddleHeight, 1e-3) << V;
		// Hidden keeps its space but is not visible, so taking space and IsVisible are separate
		// questions. Both hit-test modes count as visible, as they affect just the pointer.
		EXPECT_EQ(Middle->IsVisible(), Case.Visibility != ESlateVisibility::Collapsed && Case.Visibility != ESlateVisibility::Hidden) << V;
	}
}

TEST_F(UMGLayoutTest, CollapsedChildrenAreLeftOutOfEveryPanel)
{
	// Each panel holds a 50 x 20 child and a collapsed 500 x 500 one.
	UHorizontalBox* HBox = Make<UHorizontalBox>();
	UOverlay* Overlay = Make<UOverlay>();
	UUniformGridPanel* Grid = Make<UUniformGridPanel>();
	UBorder* Border = Make<UBorder>();
	USizeBox* SizeBox = Make<USizeBox>();
	UButton* Button = Make<UButton>();

	// Makes a new widget per call, because a widget has one parent: adding the same one to the
	// next panel would take it out of the previous one.
	auto Collapsed = [this]() {
		UImage* Big = Block(500, 500);
		Big->SetVisibility(ESlateVisibility::Collapsed);
		return Big;
	};
	HBox->AddChildToHorizontalBox(Block(50, 20));
	HBox->AddChildToHorizontalBox(Collapsed());
	Overlay->AddChildToOverlay(Block(50, 20));
	Overlay->AddChildToOverlay(Collapsed());
	Grid->AddChildToUniformGrid(Block(50, 20), 0, 0);
	Grid->AddChildToUniformGrid(Collapsed(), 3, 3);
	Border->SetContent(Collapsed());
	SizeBox->SetContent(Collapsed());
	Button->SetContent(Collapsed());

	struct FCase
	{
		UWidget* Panel;
		double W, H;
	};
	// Content widgets keep their padding around a collapsed child, hence 8 x 4 for the border and
	// for the button's slot. A size box has none by default and wants 0 x 0.
	const FCase Cases[] = {{HBox, 50, 20}, {Overlay, 50, 20}, {Grid, 50, 20}, {Border, 8, 4}, {SizeBox, 0, 0}, {Button, 8, 4}};
	for (const FCase& Case : Cases)
	{
		Layout(*Case.Panel, FVector2D(400, 300));
		EXPECT_TRUE(HasDesiredSize(Case.Panel, Case.W, Case.H)) << Case.Panel->GetClass()->GetName().ToUTF8();
	}
	// The collapsed child sits at row 3, column 3. If it counted, the grid would be 4 x 4 and want
	// sixteen cells.
	EXPECT_EQ(Grid->GetGridSize(), FIntPoint(1, 1));
}

TEST_F(UMGLayoutTest, RenderTranslationMovesTheSubtreeNotItsSiblings)
{
	UVerticalBox* Box = Make<UVerticalBox>();
	UImage* Top = Block(100, 20);
	UBorder* Moved = Make<UBorder>();
	UImage* Inside = Block(50, 10);
	Moved->SetContent(Inside);
	UImage* Bottom = Block(100, 40);
	Box->AddChildToVerticalBox(Top);
	Box->AddChildToVerticalBox(Moved);
	Box->AddChildToVerticalBox(Bottom);
	Moved->SetRenderTranslation(FVector2D(30, 10));
	EXPECT_EQ(Moved->GetRenderTranslation(), FVector2D(30, 10));

	// At scale 2 a translation in units moves twice as many pixels.
	Layout(*Box, FVector2D(400, 300), 2.f);
	// The border is 10 + 2 x 2 = 14 tall. The translation adds nothing to the desired size, since
	// it moves where the subtree ends up and not the space it takes.
	EXPECT_TRUE(HasDesiredSize(Box, 100, 20 + 14 + 40));
	EXPECT_TRUE(HasGeometry(Top, 0, 0, 400, 20));
	// The layout position is 0, 20 x 2 = 40 in pixels; the translation adds 30 x 2 = 60 and 10 x 2
	// = 20. The next sibling stays at (20 + 14) x 2 = 68, as if nothing had moved.
	EXPECT_TRUE(HasGeometry(Moved, 60, 40 + 20, 400, 14));
	EXPECT_TRUE(HasGeometry(Inside, 60 + 8, 60 + 4, 392, 10));
	EXPECT_TRUE(HasGeometry(Bottom, 0, 68, 400, 40));

	// Translations add up down the tree.
	Inside->SetRenderTranslation(FVector2D(-5, 0));
	Layout(*Box, FVector2D(400, 300), 2.f);
	// The content was at 60 + 8 = 68 through its parent; its own -5 units take off 10 pixels.
	EXPECT_TRUE(HasGeometry(Inside, 58, 64, 392, 10));

	// Not a number moves nothing.
	Moved->SetRenderTranslation(FVector2D(NaN, Inf));
	Layout(*Box, FVector2D(400, 300), 2.f);
	// The border is back at its plain layout position of 0, 40. Infinity is dropped in the same
	// way as NaN, and a bad value does not leave the earlier translation of 30, 10 in force.
	EXPECT_TRUE(HasGeometry(Moved, 0, 40, 400, 14));
}

// --- Bad input ---------------------------------------------------------------------------------------

TEST_F(UMGLayoutTest, NullChildIsRefused)
{
	UVerticalBox* Box = Make<UVerticalBox>();
	// A refused child yields a null slot, so callers that chain a setter onto the result must know
	// that the child is valid.
	EXPECT_EQ(Box->AddChild(nullptr), nullptr);
	EXPECT_EQ(Box->AddChildToVerticalBox(nullptr), nullptr);
	EXPECT_EQ(Make<UHorizontalBox>()->AddChildToHorizontalBox(nullptr), nullptr);
	EXPECT_EQ(Make<UOverlay>()->AddChildToOverlay(nullptr), nullptr);
	EXPECT_EQ(Make<UUniformGridPanel>()->AddChildToUniformGrid(nullptr, 1, 1), nullptr);
	EXPECT_EQ(Box->GetChildrenCount(), 0);
	EXPECT_FALSE(Box->RemoveChild(nullptr));
	EXPECT_FALSE(Box->RemoveChildAt(-1));
	EXPECT_FALSE(Box->RemoveChildAt(3));
	EXPECT_EQ(Box->GetChildAt(5), nullptr);

	// Null content empties a content widget.
	UBorder* Border = Make<UBorder>();
	UImage* Content = Block(10, 10);
	Border->SetContent(Content);
	// The null result here is not a refusal: there is no slot to return, but the old content has
	// been taken out and its parent cleared.
	EXPECT_EQ(Border->SetContent(nullptr), nullptr);
	EXPECT_EQ(Border->GetContent(), nullptr);
	EXPECT_EQ(Content->GetParent(), nullptr);
	Layout(*Box, FVector2D(100, 100));
	EXPECT_TRUE(HasDesiredSize(Box, 0, 0));
}

TEST_F(UMGLayoutTest, ChildAddedToASecondParentMoves)
{
	UVerticalBox* First = Make<UVerticalBox>();
	UHorizontalBox* Second = Make<UHorizontalBox>();
	UImage* Child = Block(40, 10);
	UImage* Stays = Block(10, 10);
	First->AddChildToVerticalBox(Child);
	First->AddChildToVerticalBox(Stays);
	// Kept for comparison only. A move gives the child a new slot of the new panel's class, so a
	// slot pointer held from before no longer describes the child and padding or alignment has to
	// be set again.
	UPanelSlot* OldSlot = Child->Slot.Get();

	ASSERT_NE(Second->AddChildToHorizontalBox(Child), nullptr);
	EXPECT_EQ(Child->GetParent(), Second);
	EXPECT_FALSE(First->HasChild(Child));
	EXPECT_EQ(First->GetChildrenCount(), 1);
	EXPECT_EQ(First->GetChildAt(0), Stays);
	EXPECT_EQ(Second->GetChildrenCount(), 1);
	EXPECT_NE(Child->Slot.Get(), OldSlot);
	EXPECT_NE(Cast<UHorizontalBoxSlot>(Child->Slot.Get()), nullptr);

	// Into a content widget, and out again by another SetContent.
	UBorder* Border = Make<UBorder>();
	Border->SetContent(Child);
	// Setting content takes the child out of its present parent first, so it is not listed by two
	// panels at once.
	EXPECT_EQ(Second->GetChildrenCount(), 0);
	EXPECT_EQ(Border->GetContent(), Child);
	USizeBox* SizeBox = Make<USizeBox>();
	SizeBox->SetContent(Child);
	EXPECT_EQ(Border->GetContent(), nullptr);
	EXPECT_EQ(Child->GetParent(), SizeBox);

	// A full content widget takes no second child.
	EXPECT_EQ(SizeBox->AddChild(Stays), nullptr);
	EXPECT_EQ(Stays->GetParent(), First);

	// Added again to the panel it is in: it moves to the end.
	UImage* Other = Block(5, 5);
	First->AddChildToVerticalBox(Other);
	// First holds Stays and then Other; adding Stays again turns that into Other and Stays. The
	// count remains 2, so the child is moved and not listed twice.
	First->AddChildToVerticalBox(Stays);
	EXPECT_EQ(First->GetChildrenCount(), 2);
	EXPECT_EQ(First->GetChildAt(1), Stays);

	Layout(*First, FVector2D(100, 100));
	Layout(*SizeBox, FVector2D(100, 100));
	// Only Other and Stays are left: the wider is 10, and the heights 5 + 10 make 15.
	EXPECT_TRUE(HasDesiredSize(First, 10, 15));
	EXPECT_TRUE(HasDesiredSize(SizeBox, 40, 10));
}

TEST_F(UMGLayoutTest, PanelIsNotAddedIntoItself)
{
	UVerticalBox* Outer = Make<UVerticalBox>();
	UBorder* Middle = Make<UBorder>();
	UOverlay* Inner = Make<UOverlay>();
	Outer->AddChildToVerticalBox(Middle);
	Middle->SetContent(Inner);

	// Created before the refused calls, so that the reports they raise are captured and can be
	// counted.
	FScopedEngineReportCapture Reports;
	// Outer contains Middle, which contains Inner. Accepting Outer here would close a loop, and a
	// walk down the tree, such as a layout, would not end.
	EXPECT_EQ(Inner->AddChildToOverlay(Outer), nullptr);
	EXPECT_EQ(Middle->SetContent(Outer), nullptr);
	EXPECT_EQ(Outer->AddChild(Outer), nullptr);
	// A lower limit, not an exact count: three calls are refused, but the test does not insist on
	// one report from each.
	EXPECT_GE(Reports.Num(), 2);
	// Nothing moved, and the refused content widget keeps the content it had.
	EXPECT_EQ(Outer->GetParent(), nullptr);
	EXPECT_EQ(Middle->GetParent(), Outer);
	// SetContent has to detect the loop before it removes the old content. Checking afterwards
	// would leave Middle empty when the new content is refused.
	EXPECT_EQ(Middle->GetContent(), Inner);
	EXPECT_EQ(Inner->GetParent(), Middle);
	EXPECT_EQ(Inner->GetChildrenCount(), 0);
	Layout(*Outer, FVector2D(100, 100));
	// Just the default padding of Middle is left, around an empty overlay.
	EXPECT_TRUE(HasDesiredSize(Outer, 8, 4));
}

TEST_F(UMGLayoutTest, NegativeAndNaNLengthsCountAsZero)
{
	// Positive infinity belongs to the list as well: it counts as 0 and not as a very large
	// length, since it would spread through the sums of a layout.
	const float Bad[] = {-10.f, NaN, -Inf, Inf};
	for (const float Value : Bad)
	{
		const std::string Where = "value " + std::to_string(Value);
		// Slot paddings.
		UVerticalBox* Box = Make<UVerticalBox>();
		UImage* Child = Block(100, 20);
		UVerticalBoxSlot* Slot = Box->AddChildToVerticalBox(Child);
		Slot->SetPadding(FMargin(Value, Value, Value, Value));
		Layout(*Box, FVector2D(300, 100));
		EXPECT_TRUE(HasDesiredSize(Box, 100, 20)) << Where;
		EXPECT_TRUE(HasGeometry(Child, 0, 0, 300, 20)) << Where;

		// Border and button paddings.
		UBorder* Border = Make<UBorder>();
		Border->SetPadding(FMargin(Value, 5.f, Value, 5.f));
		UImage* InBorder = Block(100, 20);
		Border->SetContent(InBorder);
		Layout(*Border, FVector2D(300, 100));
		// Sides are cleaned one at a time: the bad left and right become 0 while the good top and
		// bottom stay, giving 5 + 20 + 5 = 30.
		EXPECT_TRUE(HasDesiredSize(Border, 100, 30)) << Where;
		EXPECT_TRUE(HasGeometry(InBorder, 0, 5, 300, 90)) << Where;

		UButton* Button = Make<UButton>();
		FButtonStyle Style;
		Style.SetNormalPadding(FMargin(Value));
		Style.SetPressedPadding(FMargin(Value));
		Button->SetStyle(Style);
		Button->SetContent(Block(100, 20));
		Layout(*Button, FVector2D(300, 100));
		// With the style padding at 0, the slot's own 4 by 2 remains: 100 + 8 by 20 + 4.
		EXPECT_TRUE(HasDesiredSize(Button, 108, 24)) << Where;

		// Sizes: image sizes, size box settings, grid minimums and padding.
		UImage* Image = Block(Value, 30);
		Layout(*Image, FVector2D(300, 100));
		EXPECT_TRUE(HasDesiredSize(Image, 0, 30)) << Where;

		USizeBox* SizeBox = Make<USizeBox>();
		SizeBox->SetContent(Block(100, 20));
		// A bad override becomes an override of 0 and is not ignored. That is why the width
		// expected below is 0 and not the content's 100.
		SizeBox->SetWidthOverride(Value);
		SizeBox->SetMinDesiredHeight(Value);
		SizeBox->SetMaxDesiredHeight(Value);
		Layout(*SizeBox, FVector2D(300, 100));
		// A bad maximum is 0, and the minimum (0 as well) wins over nothing.
		EXPECT_TRUE(HasDesiredSize(SizeBox, 0, 0)) << Where;

		UUniformGridPanel* Grid = Make<UUniformGridPanel>();
		Grid->SetSlotPadding(FMargin(Value));
		Grid->SetMinDesiredSlotWidth(Value);
		Grid->SetMinDesiredSlotHeight(Value);
		Grid->AddChildToUniformGrid(Block(40, 30), 0, 1);
		Layout(*Grid, FVector2D(300, 100));
		// The child is in column 1, so there are two columns of 40 and one row of 30. Bad minimums
		// and padding add nothing.
		EXPECT_TRUE(HasDesiredSize(Grid, 80, 30)) << Where;

		// Font sizes: the text wants nothing, and lays out.
		UTextBlock* Text = MakeText(Tree, TEXT("Rewind"), Value);
		// Wrapping is turned on so that a font size of 0 also goes through the line-breaking path.
		Text->SetAutoWrapText(true);
		Layout(*Text, FVector2D(300, 100));
		EXPECT_TRUE(HasDesiredSize(Text, 0, 0)) << Where;
	}
	// Negative grid rows and columns land in the first row and column.
	UUniformGridPanel* Grid = Make<UUniformGridPanel>();
	// A negative index is moved to 0 and the child is still accepted, unlike a null child, which
	// is refused.
	UUniformGridSlot* Slot = Grid->AddChildToUniformGrid(Block(10, 10), -3, -1);
	ASSERT_NE(Slot, nullptr);
	EXPECT_EQ(Slot->GetRow(), 0);
	EXPECT_EQ(Slot->GetColumn(), 0);
}

TEST_F(UMGLayoutTest, UniformGridWithAFarAwayCellStaysFinite)
{
	UUniformGridPanel* Grid = Make<UUniformGridPanel>();
	UImage* Near = Block(10, 10);
	UImage* Far = Block(10, 10);
	Grid->AddChildToUniformGrid(Near, 0, 0);
	// One past the largest int32 does not fit in an int32, so a grid size computed as index + 1
	// would overflow. The checks for a size above 0 below would catch a result that wrapped round
	// to negative.
	Grid->AddChildToUniformGrid(Far, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::max());
	Layout(*Grid, FVector2D(1000, 1000));
	const FIntPoint Size = Grid->GetGridSize();
	EXPECT_GT(Size.X, 0);
	EXPECT_GT(Size.Y, 0);
	EXPECT_TRUE(std::isfinite(Grid->GetDesiredSize().X) && std::isfinite(Grid->GetDesiredSize().Y));
	// The near cell is squeezed to almost nothing, the far one lies beyond the grid's area.
	EXPECT_LE(Near->GetCachedGeometry().LocalSize.X, 10.0);
	EXPECT_GE(Near->GetCachedGeometry().LocalSize.X, 0.0);
	// The far cell's position comes from a huge index times a cell size; it may be large, but must
	// not become infinite or NaN.
	EXPECT_TRUE(std::isfinite(Far->GetCachedGeometry().AbsolutePosition.X));
	EXPECT_TRUE(std::isfinite(Far->GetCachedGeometry().AbsolutePosition.Y));
}

TEST_F(UMGLayoutTest, BadAllottedGeometryLeavesSizesFinite)
{
	// Covers a negative size, a NaN size and scales of NaN, 0 and -1. The scale matters because
	// text sizes are divided by it to get from pixels to units, and a plain division by 0 would
	// give infinity or NaN.
	const FGeometry Cases[] = {
		FGeometry(FVector2D(-100, -50), FVector2D(0, 0), 1.f),
		FGeometry(FVector2D(NaN, 100), FVector2D(0, 0), 1.f),
		FGeometry(FVector2D(100, 100), FVector2D(0, 0), NaN),
		FGeometry(FVector2D(100, 100), FVector2D(0, 0), 0.f),
		FGeometry(FVector2D(100, 100), FVector2D(0, 0), -1.f),
	};
	for (const FGeometry& Case : Cases)
	{
		UBorder* Border = Make<UBorder>();
		UTextBlock* Text = MakeText(Tree, TEXT("Quit"), 20.f);
		Text->SetAutoWrapText(true);
		Border->SetContent(Text);
		// Passes the geometry straight in, so that the bad size and scale reach the layout as they
		// are. The wrapping text below the border depends on both, which makes it the widget to
		// check.
		LayoutWidget(*Border, Case);
		const FGeometry& G = Text->GetCachedGeometry();
		EXPECT_TRUE(std::isfinite(G.LocalSize.X) && std::isfinite(G.LocalSize.Y)) << Case.LocalSize.X << " " << Case.Scale;
		EXPECT_GE(G.LocalSize.X, 0.0);
		EXPECT_GE(G.LocalSize.Y, 0.0);
		EXPECT_TRUE(std::isfinite(Text->GetDesiredSize().X));
	}
}
