// Widget costs on the level select: building its 25-tile grid, laying the whole menu out once
// built (per frame, 1920 x 1080 at DPI scale 1), recording its paint, and drawing the recorded
// menu with GL into an offscreen window.
#include <epoxy/gl.h>

#include "Blueprint/WidgetTree.h"
#include "Canvas/CanvasRenderer.h"
#include "Components/Border.h"
#include "Components/Button.h"
#include "Components/HorizontalBox.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/TextBlock.h"
#include "Components/UniformGridPanel.h"
#include "Components/VerticalBox.h"
#include "Engine/CanvasTypes.h"
#include "PlatformWindow.h"
#include "Slate/SlateLayout.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// The digits are read as an sRGB colour and converted to linear; alpha is then overwritten as
// given, so it never passes through the sRGB curve. Hex("15233b", 0.92f) keeps exactly 0.92.
FLinearColor Hex(const char* Text, float Alpha = 1.f)
{
	FLinearColor Color = FLinearColor::FromSRGBColor(FColor::FromHex(FString(Text)));
	Color.A = Alpha;
	return Color;
}

// Builds a brush from linear colours. FixedRadius makes the corners use the given radius rather
// than one derived from the box's height, and a transparent Fill leaves just the outline visible.
FSlateBrush RoundedBox(const FLinearColor& Fill, float Radius, const FLinearColor& Outline, float Width)
{
	FSlateBrush Brush;
	Brush.DrawAs = ESlateBrushDrawType::RoundedBox;
	Brush.TintColor = FSlateColor(Fill);
	Brush.ImageSize = FVector2D(0.0, 0.0);
	Brush.OutlineSettings.CornerRadii = FVector4(Radius, Radius, Radius, Radius);
	Brush.OutlineSettings.RoundingType = ESlateBrushRoundingType::FixedRadius;
	Brush.OutlineSettings.Color = FSlateColor(Outline);
	Brush.OutlineSettings.Width = Width;
	return Brush;
}

// The menu of the level select, built the way the game's screens build it.
class FMenuBuilder
{
public:
	// Keeps a reference to the tree, so the tree must outlive the builder. Widgets from every
	// method below are constructed through it.
	explicit FMenuBuilder(UWidgetTree& InTree) : Tree(InTree) {}

	// Starts from the block's own font and changes size, typeface and letter spacing, leaving its
	// other font settings alone. Wrapping is switched on here; a caller that needs a single line,
	// such as the title, has to switch it off afterwards.
	UTextBlock* Text(const TCHAR* Label, float Size, const FLinearColor& Color, const TCHAR* Typeface, int32 LetterSpacing)
	{
		UTextBlock* Block = Tree.ConstructWidget<UTextBlock>();
		Block->SetText(FText::FromString(FString(Label)));
		FSlateFontInfo Font = Block->GetFont();
		Font.Size = Size;
		Font.TypefaceFontName = FName(Typeface);
		Font.LetterSpacing = LetterSpacing;
		Block->SetFont(Font);
		Block->SetColorAndOpacity(FSlateColor(Color));
		Block->SetJustification(ETextJustify::Center);
		Block->SetAutoWrapText(true);
		return Block;
	}

	// Three faint rings around Content, each ignoring the pointer.
	UWidget* Glow(UWidget* Content, float Radius, float Strength)
	{
		const float Paddings[] = {3.f, 4.f, 5.f};
		// Running sums of Paddings: 3, 3 + 4 = 7, 7 + 5 = 12. Each ring's corner radius thus grows
		// by its distance from Content, which keeps the corners concentric. Change both arrays
		// together.
		const float Extra[] = {3.f, 7.f, 12.f};
		const float Alphas[] = {0.14f, 0.07f, 0.03f};
		UWidget* Inner = Content;
		for (int32 Ring = 0; Ring < 3; ++Ring)
		{
			UBorder* Border = Tree.ConstructWidget<UBorder>();
			Border->SetPadding(FMargin(Paddings[Ring]));
			// The fill is fully transparent, so a ring shows as its outline. Strength scales the
			// alpha: the current tile's 1.4 turns the inner ring's 0.14 into 0.196.
			Border->SetBrush(RoundedBox(FLinearColor(0, 0, 0, 0), Radius + Extra[Ring], Hex("7fe3ff", Alphas[Ring] * Strength), 1.5f));
			// Takes the border itself out of hit testing but not its children, so a button inside
			// the rings can still be clicked.
			Border->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
			Border->SetContent(Inner);
			// The next ring wraps this one, so the rings grow from the inside out and the caller
			// gets the outermost border, or Content itself had there been no rings.
			Inner = Border;
		}
		return Inner;
	}

	UButton* StyledButton(UWidget* Content, const FLinearColor& Accent, float Radius, const FMargin& Padding)
	{
		FButtonStyle Style;
		// The states differ in how strongly Accent shows: half-transparent outline when normal,
		// nearly opaque when hovered, and as a tinted fill with a full outline when pressed. The
		// disabled look ignores Accent.
		Style.SetNormal(RoundedBox(Hex("15233b", 0.92f), Radius, FLinearColor(Accent.R, Accent.G, Accent.B, 0.5f), 1.5f));
		Style.SetHovered(RoundedBox(Hex("1c3352", 0.96f), Radius, FLinearColor(Accent.R, Accent.G, Accent.B, 0.95f), 2.f));
		Style.SetPressed(RoundedBox(FLinearColor(Accent.R, Accent.G, Accent.B, 0.32f), Radius, Accent, 2.f));
		Style.SetDisabled(RoundedBox(Hex("2a3a55", 0.35f), Radius, Hex("2a3a55", 0.8f), 1.f));
		Style.SetNormalPadding(Padding);
		// Shifts the content down by one unit while pressed. Top and bottom still add up to the
		// same height, for a tile 12 + 12 against 13 + 11, so a press does not resize the button.
		Style.SetPressedPadding(FMargin(Padding.Left, Padding.Top + 1.f, Padding.Right, Padding.Bottom - 1.f));
		UButton* Button = Tree.ConstructWidget<UButton>();
		Button->InitIsFocusable(false);
		Button->SetStyle(Style);
		// The background colour multiplies the style's brushes; white leaves their colours as set
		// above.
		Button->SetBackgroundColor(FLinearColor(1, 1, 1, 1));
		Button->SetContent(Content);
		return Button;
	}

	UButton* LabelButton(const TCHAR* Label, float Size)
	{
		// Padding follows the font size: a size of 20 gives 26 at the sides and 11 above and
		// below. The radius of 999 is far beyond half the button's height, which asks for fully
		// round ends.
		return StyledButton(Text(Label, Size, Hex("eef6ff"), TEXT("Bold"), 40), Hex("7fe3ff"), 999.f,
			FMargin(1.3f * Size, 0.55f * Size, 1.3f * Size, 0.55f * Size));
	}

	// The 25 level tiles, the first three solved, the current one glowing, the rest locked.
	void FillGrid(UUniformGridPanel& Grid)
	{
		// Adds tiles without clearing the grid, so a caller that refills it must remove the old
		// children first.
		for (int32 Index = 0; Index < 25; ++Index)
		{
			UVerticalBox* Lines = Tree.ConstructWidget<UVerticalBox>();
			// The string from FromInt is a temporary that lives until the end of this statement;
			// Text copies it into its own FString before then.
			Lines->AddChildToVerticalBox(Text(*FString::FromInt(Index + 1), 30.f, Hex("eef6ff"), TEXT("Bold"), 0))->SetPadding(FMargin(0));
			Lines->AddChildToVerticalBox(Text(TEXT("Two Doors"), 15.f, Hex("eef6ff"), TEXT("Regular"), 0))->SetPadding(FMargin(0, 0, 0, 2));
			Lines->AddChildToVerticalBox(Text(Index < 3 ? TEXT("Best: 14") : TEXT("Not solved"), 12.f, Hex("8ea6c4"), TEXT("Regular"), 0));
			UButton* Tile = StyledButton(Lines, Index < 3 ? Hex("5ff0c8") : Hex("7fe3ff"), 18.f, FMargin(14, 12, 14, 12));
			// Indices 0 to 3 are enabled, the three solved tiles and the current one; the other 21
			// take the disabled style.
			Tile->SetIsEnabled(Index <= 3);
			// For the current tile the grid's child is the outermost glow ring, not the button.
			UWidget* Cell = Index == 3 ? Glow(Tile, 18.f, 1.4f) : Tile;
			// Row first, then column, five to a row: index 7 lands in row 1, column 2.
			UUniformGridSlot* Slot = Grid.AddChildToUniformGrid(Cell, Index / 5, Index % 5);
			Slot->SetHorizontalAlignment(HAlign_Fill);
			Slot->SetVerticalAlignment(VAlign_Fill);
		}
	}

	// Root overlay: the dimmed card with the title, the grid and the back row; the hamburger
	// button; the rewind bar.
	UOverlay* BuildMenu(UUniformGridPanel*& OutGrid)
	{
		UOverlay* Root = Tree.ConstructWidget<UOverlay>();
		Root->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
		Tree.RootWidget = Root;

		UBorder* Dim = Tree.ConstructWidget<UBorder>();
		Dim->SetBrushColor(Hex("060a14", 0.74f));
		Dim->SetPadding(FMargin(32));
		Dim->SetHorizontalAlignment(HAlign_Center);
		Dim->SetVerticalAlignment(VAlign_Center);
		UBorder* Card = Tree.ConstructWidget<UBorder>();
		Card->SetBrush(RoundedBox(Hex("0d1526", 0.84f), 26.f, Hex("7fe3ff", 0.42f), 1.5f));
		Card->SetPadding(FMargin(56, 40, 56, 40));
		USizeBox* Width = Tree.ConstructWidget<USizeBox>();
		// Bounds the panel's width. The grid asks for at least 5 x 190 = 950 units, which lies
		// between the two limits.
		Width->SetMinDesiredWidth(640);
		Width->SetMaxDesiredWidth(1180);
		UVerticalBox* Panel = Tree.ConstructWidget<UVerticalBox>();
		Width->SetContent(Panel);
		Card->SetContent(Width);
		// The nesting from outside in is the dimmed border, three rings, the card, the width box
		// and the panel. The dimmed border fills the root through its slot while its own alignment
		// centres the card.
		Dim->SetContent(Glow(Card, 26.f, 1.f));
		UOverlaySlot* DimSlot = Root->AddChildToOverlay(Dim);
		DimSlot->SetHorizontalAlignment(HAlign_Fill);
		DimSlot->SetVerticalAlignment(VAlign_Fill);

		// The glowing title: eight faint copies around the text.
		UOverlay* Title = Tree.ConstructWidget<UOverlay>();
		const FVector2D Offsets[] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
		for (const FVector2D& Offset : Offsets)
		{
			UTextBlock* Copy = Text(TEXT("LEVELS"), 40.f, Hex("7fe3ff", 0.16f), TEXT("Bold"), 160);
			Copy->SetAutoWrapText(false);
			// A render translation moves the drawn text but not its layout, so the copies spread
			// around the title without making the overlay larger.
			Copy->SetRenderTranslation(Offset);
			Title->AddChildToOverlay(Copy)->SetHorizontalAlignment(HAlign_Center);
		}
		// Added after the copies because an overlay paints its children in order; the sharp text
		// must end up on top.
		UTextBlock* TitleText = Text(TEXT("LEVELS"), 40.f, Hex("eef6ff"), TEXT("Bold"), 160);
		TitleText->SetAutoWrapText(false);
		Title->AddChildToOverlay(TitleText)->SetHorizontalAlignment(HAlign_Center);
		UVerticalBoxSlot* TitleSlot = Panel->AddChildToVerticalBox(Title);
		TitleSlot->SetHorizontalAlignment(HAlign_Center);
		TitleSlot->SetPadding(FMargin(0, 0, 0, 22));

		UUniformGridPanel* Grid = Tree.ConstructWidget<UUniformGridPanel>();
		Grid->SetSlotPadding(FMargin(9));
		Grid->SetMinDesiredSlotWidth(190);
		Grid->SetMinDesiredSlotHeight(112);
		FillGrid(*Grid);
		UVerticalBoxSlot* GridSlot = Panel->AddChildToVerticalBox(Grid);
		GridSlot->SetHorizontalAlignment(HAlign_Center);
		GridSlot->SetPadding(FMargin(0, 0, 0, 8));
		// Handed out so that a benchmark can clear and refill the tiles while the rest of the menu
		// stays as built.
		OutGrid = Grid;

		UHorizontalBox* Row = Tree.ConstructWidget<UHorizontalBox>();
		UHorizontalBoxSlot* BackSlot = Row->AddChildToHorizontalBox(Glow(LabelButton(TEXT("Back"), 20.f), 30.f, 1.f));
		BackSlot->SetPadding(FMargin(10, 0, 10, 0));
		BackSlot->SetVerticalAlignment(VAlign_Center);
		UVerticalBoxSlot* RowSlot = Panel->AddChildToVerticalBox(Row);
		RowSlot->SetHorizontalAlignment(HAlign_Center);
		RowSlot->SetPadding(FMargin(0, 20, 0, 4));

		// The hamburger: three bars in a small styled button.
		UVerticalBox* Icon = Tree.ConstructWidget<UVerticalBox>();
		for (int32 Bar = 0; Bar < 3; ++Bar)
		{
			USizeBox* Size = Tree.ConstructWidget<USizeBox>();
			Size->SetWidthOverride(26);
			Size->SetHeightOverride(3);
			UBorder* Line = Tree.ConstructWidget<UBorder>();
			Line->SetBrush(RoundedBox(Hex("eef6ff"), 2.f, FLinearColor(0, 0, 0, 0), 0.f));
			Size->SetContent(Line);
			// The first bar has no gap above it, the other two have 5: the icon is 3 x 3 + 2 x 5 =
			// 19 high and 26 wide, before the button's padding of 14 on each side.
			Icon->AddChildToVerticalBox(Size)->SetPadding(FMargin(0, Bar == 0 ? 0.f : 5.f, 0, 0));
		}
		UOverlaySlot* HamburgerSlot = Root->AddChildToOverlay(StyledButton(Icon, Hex("7fe3ff"), 14.f, FMargin(14)));
		// No alignment is set, so the slot keeps the overlay's default of left and top, and the
		// padding becomes the distance from that corner.
		HamburgerSlot->SetPadding(FMargin(28, 24, 0, 0));

		UHorizontalBox* BarBox = Tree.ConstructWidget<UHorizontalBox>();
		BarBox->AddChildToHorizontalBox(Glow(LabelButton(TEXT("Rewind"), 18.f), 30.f, 1.f));
		UOverlaySlot* BarSlot = Root->AddChildToOverlay(BarBox);
		BarSlot->SetHorizontalAlignment(HAlign_Center);
		BarSlot->SetVerticalAlignment(VAlign_Bottom);
		BarSlot->SetPadding(FMargin(0, 0, 0, 36));
		return Root;
	}

private:
	UWidgetTree& Tree;
};

// Size, position and scale of the view; the size matches the canvas and the offscreen window
// below, so layout units equal pixels.
const FGeometry ViewGeometry(FVector2D(1920.0, 1080.0), FVector2D(0.0, 0.0), 1.f);

// A built and laid-out menu, gone with everything in it at the end.
struct FBuiltMenu
{
	FBuiltMenu()
	{
		Tree = NewObject<UWidgetTree>();
		FMenuBuilder Builder(*Tree);
		Root = Builder.BuildMenu(Grid);
		// The first layout is done here, outside any timed loop, so benchmarks that only lay out
		// or paint start from a menu already laid out once.
		LayoutWidget(*Root, ViewGeometry, &HitTestGrid);
	}
	~FBuiltMenu()
	{
		Tree->MarkAsGarbage();
		// Collected at once, so this menu's objects are not left for a later benchmark's
		// collection.
		CollectGarbage();
	}

	UWidgetTree* Tree = nullptr;
	UOverlay* Root = nullptr;
	UUniformGridPanel* Grid = nullptr;
	TArray<FSlateHitTestEntry> HitTestGrid;
};
} // namespace

// Building the grid's 25 tiles (each a styled button around three texts); the clear and the
// collection of the previous build are not timed.
static void BM_WidgetBuildLevelSelectGrid(benchmark::State& State)
{
	FBuiltMenu Menu;
	FMenuBuilder Builder(*Menu.Tree);
	for (auto _ : State)
	{
		// The first iteration throws away the grid that FBuiltMenu made; each later one throws
		// away the grid of the iteration before.
		State.PauseTiming();
		Menu.Grid->ClearChildren();
		CollectGarbage();
		State.ResumeTiming();
		Builder.FillGrid(*Menu.Grid);
		benchmark::DoNotOptimize(Menu.Grid->GetChildrenCount());
	}
	// Counts the whole object array after the last build, so the rest of the menu and other live
	// objects are included, not just the tiles.
	State.counters["objects"] = static_cast<double>(FUObjectArray::Get().GetObjectCount());
}
BENCHMARK(BM_WidgetBuildLevelSelectGrid)->Unit(benchmark::kMicrosecond);

// Building the grid and laying the menu out for the first time (texts measured and wrapped).
static void BM_WidgetBuildAndFirstLayout(benchmark::State& State)
{
	FBuiltMenu Menu;
	FMenuBuilder Builder(*Menu.Tree);
	for (auto _ : State)
	{
		State.PauseTiming();
		Menu.Grid->ClearChildren();
		CollectGarbage();
		State.ResumeTiming();
		Builder.FillGrid(*Menu.Grid);
		// Lays out from the root, not just the grid, so the timing also covers the title, the
		// buttons and the card around the new tiles.
		LayoutWidget(*Menu.Root, ViewGeometry, &Menu.HitTestGrid);
	}
}
BENCHMARK(BM_WidgetBuildAndFirstLayout)->Unit(benchmark::kMicrosecond);

// One frame's layout of the built menu, with its hit-test grid (target: under 0.2 ms).
static void BM_WidgetLayoutLevelSelectPerFrame(benchmark::State& State)
{
	FBuiltMenu Menu;
	for (auto _ : State)
	{
		// Reset keeps the array's memory, so later frames do not pay for growing it again.
		Menu.HitTestGrid.Reset();
		LayoutWidget(*Menu.Root, ViewGeometry, &Menu.HitTestGrid);
		benchmark::DoNotOptimize(Menu.HitTestGrid.Num());
	}
	State.SetLabel("time per frame");
	State.counters["hit entries"] = static_cast<double>(Menu.HitTestGrid.Num());
}
BENCHMARK(BM_WidgetLayoutLevelSelectPerFrame)->Unit(benchmark::kMicrosecond);

// Recording the menu's paint into a canvas.
static void BM_WidgetPaintLevelSelect(benchmark::State& State)
{
	FBuiltMenu Menu;
	FCanvas Canvas;
	for (auto _ : State)
	{
		Canvas.Reset(FIntPoint(1920, 1080));
		// Uses the layout made by FBuiltMenu; none runs in this loop, so the time is that of
		// recording alone.
		PaintWidgetTree(*Menu.Root, Canvas);
		benchmark::DoNotOptimize(Canvas.GetCommands().Num());
	}
	State.counters["commands"] = static_cast<double>(Canvas.GetCommands().Num());
}
BENCHMARK(BM_WidgetPaintLevelSelect)->Unit(benchmark::kMicrosecond);

namespace
{
// An offscreen 1920 x 1080 window with a canvas renderer; null when this machine has no GL.
struct FOffscreenView
{
	FOffscreenView()
	{
		// Must come before the window opens. The final 1 overwrites a driver already set in the
		// environment.
		setenv("SDL_VIDEODRIVER", "offscreen", 1);
		FPlatformWindowSettings Settings;
		Settings.Size = FIntPoint(1920, 1080);
		// The drawable size is checked as well, since a different number of pixels would make the
		// timings incomparable. On either failure Renderer stays null, which callers must test
		// before drawing.
		if (Window.Open(Settings, Error) && Window.GetDrawableSize() == FIntPoint(1920, 1080))
		{
			Renderer = std::make_unique<FCanvasRenderer>();
		}
	}
	~FOffscreenView()
	{
		// The renderer goes first, while the window's GL context still exists to release its GL
		// objects.
		Renderer.reset();
		Window.Close();
	}
	FPlatformWindow Window;
	std::unique_ptr<FCanvasRenderer> Renderer;
	FString Error;
};
} // namespace

// The frame without the menu: the clear alone, finished.
static void BM_WidgetFrameWithoutMenuGL(benchmark::State& State)
{
	FOffscreenView View;
	if (!View.Renderer)
	{
		State.SkipWithError("no GL context on this machine");
		return;
	}
	for (auto _ : State)
	{
		View.Window.Clear(FLinearColor::Black);
		// GL calls may return before the work is done; waiting here puts the clear itself inside
		// the timed frame. This time is the baseline to subtract from the benchmark that draws the
		// menu.
		glFinish();
	}
	State.SetLabel("clear + glFinish");
}
BENCHMARK(BM_WidgetFrameWithoutMenuGL)->Unit(benchmark::kMillisecond);

// The same frame with the recorded menu drawn over the clear (target: under 2 ms more).
static void BM_WidgetDrawLevelSelectGL(benchmark::State& State)
{
	FOffscreenView View;
	if (!View.Renderer)
	{
		State.SkipWithError("no GL context on this machine");
		return;
	}
	FBuiltMenu Menu;
	FCanvas Canvas;
	Canvas.Reset(FIntPoint(1920, 1080));
	// Layout and recording happen once, before the loop; the iterations replay the same commands,
	// so the timing leaves out the widget code.
	PaintWidgetTree(*Menu.Root, Canvas);
	// The glyph atlas and the GL buffers are made on the first draw.
	View.Window.Clear(FLinearColor::Black);
	View.Renderer->Draw(Canvas, FIntPoint(1920, 1080));
	// Waits for that first draw, so its work does not run on into the first timed frame.
	glFinish();
	for (auto _ : State)
	{
		View.Window.Clear(FLinearColor::Black);
		View.Renderer->Draw(Canvas, FIntPoint(1920, 1080));
		glFinish();
	}
	State.SetLabel("clear + menu + glFinish");
	State.counters["commands"] = static_cast<double>(Canvas.GetCommands().Num());
}
BENCHMARK(BM_WidgetDrawLevelSelectGL)->Unit(benchmark::kMillisecond);

// A whole widget frame on the CPU side: layout, then paint.
static void BM_WidgetLayoutAndPaintPerFrame(benchmark::State& State)
{
	FBuiltMenu Menu;
	FCanvas Canvas;
	for (auto _ : State)
	{
		Menu.HitTestGrid.Reset();
		// Layout has to precede paint, which draws the widgets where this pass placed them.
		LayoutWidget(*Menu.Root, ViewGeometry, &Menu.HitTestGrid);
		Canvas.Reset(FIntPoint(1920, 1080));
		PaintWidgetTree(*Menu.Root, Canvas);
		benchmark::DoNotOptimize(Canvas.GetCommands().Num());
	}
	State.SetLabel("time per frame");
}
BENCHMARK(BM_WidgetLayoutAndPaintPerFrame)->Unit(benchmark::kMicrosecond);
