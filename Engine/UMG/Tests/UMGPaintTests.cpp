// What the widget layer paints: the recorded canvas commands (order, opacity, visibility, clips,
// images without pixels), then real pixels drawn into an offscreen window (pills and rounded
// boxes, colours, text in its box, opacity, translation and clipping).
#include <epoxy/gl.h>

#include "UMGTestSupport.h"

#include "Canvas/CanvasRenderer.h"
#include "Components/Border.h"
#include "Components/Button.h"
#include "Components/HorizontalBox.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/TextBlock.h"
#include "Components/VerticalBox.h"
#include "Engine/CanvasTypes.h"
#include "Engine/Font.h"
#include "Engine/Texture2D.h"
#include "Misc/EngineReport.h"
#include "PlatformWindow.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

using namespace UMGTest;

namespace
{
bool HasEngineFont()
{
	return FindEngineFontCache(FName(TEXT("Bold"))) != nullptr;
}

UTextBlock* MakeText(UWidgetTree* Tree, const TCHAR* Text, float Size, const FLinearColor& Color)
{
	UTextBlock* Block = Tree->ConstructWidget<UTextBlock>();
	Block->SetText(FText::FromString(FString(Text)));
	FSlateFontInfo Font = Block->GetFont();
	Font.Size = Size;
	Block->SetFont(Font);
	Block->SetColorAndOpacity(FSlateColor(Color));
	return Block;
}

// A rounded-box brush as the menus make them: fill, corner radius, outline colour and width.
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

// Builds widgets, lays them out over a view and records their paint.
class UMGPaintTest : public FWidgetTreeTest
{
protected:
	static constexpr int32 Width = 320;
	static constexpr int32 Height = 240;

	// A border of a solid colour wanting W x H (no padding, no content).
	UBorder* Solid(const FLinearColor& Color, double W, double H)
	{
		UBorder* Border = Make<UBorder>();
		Border->SetBrushColor(Color);
		Border->SetPadding(FMargin(0));
		USizeBox* Size = Make<USizeBox>();
		Size->SetWidthOverride(static_cast<float>(W));
		Size->SetHeightOverride(static_cast<float>(H));
		Border->SetContent(Size);
		return Border;
	}

	// The root: an overlay over the whole view, children placed by their slot padding.
	UOverlay* Root()
	{
		if (!RootOverlay)
		{
			RootOverlay = Make<UOverlay>();
		}
		return RootOverlay;
	}
	UOverlaySlot* Place(UWidget* Widget, double X, double Y)
	{
		UOverlaySlot* Slot = Root()->AddChildToOverlay(Widget);
		Slot->SetPadding(FMargin(static_cast<float>(X), static_cast<float>(Y), 0.f, 0.f));
		return Slot;
	}

	// Lays the root out over the view (ViewSize pixels) at Scale and records its paint.
	void LayoutAndPaint(float Scale = 1.f)
	{
		LayoutWidget(*Root(), FGeometry(FVector2D(ViewSize.X / Scale, ViewSize.Y / Scale), FVector2D(0, 0), Scale));
		Canvas.Reset(ViewSize);
		PaintWidgetTree(*Root(), Canvas);
	}

	const TArray<FCanvasDrawCommand>& Commands() const { return Canvas.GetCommands(); }

	FIntPoint ViewSize = FIntPoint(Width, Height);
	UOverlay* RootOverlay = nullptr;
	FCanvas Canvas;
};

void ExpectColorNear(const FLinearColor& Actual, const FLinearColor& Expected, const std::string& Where)
{
	EXPECT_NEAR(Actual.R, Expected.R, 1e-5) << Where;
	EXPECT_NEAR(Actual.G, Expected.G, 1e-5) << Where;
	EXPECT_NEAR(Actual.B, Expected.B, 1e-5) << Where;
	EXPECT_NEAR(Actual.A, Expected.A, 1e-5) << Where;
}
} // namespace

// --- Recorded commands -----------------------------------------------------------------------------

TEST_F(UMGPaintTest, ParentsPaintBeforeChildrenAndChildrenInOrder)
{
	const FLinearColor Colors[] = {Hex("ff0000"), Hex("00ff00"), Hex("0000ff")};
	const FLinearColor Inner = Hex("ffffff", 0.5f);
	UVerticalBox* Box = Make<UVerticalBox>();
	for (const FLinearColor& Color : Colors)
	{
		UBorder* Outer = Make<UBorder>();
		Outer->SetBrushColor(Color);
		Outer->SetContent(Solid(Inner, 50, 20));
		Box->AddChildToVerticalBox(Outer);
	}
	Place(Box, 10, 10);
	LayoutAndPaint();
	// The box draws nothing itself: outer, inner, outer, inner...
	ASSERT_EQ(Commands().Num(), 6);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		const FCanvasDrawCommand& Outer = Commands()[Index * 2];
		const FCanvasDrawCommand& Nested = Commands()[Index * 2 + 1];
		EXPECT_EQ(Outer.Type, ECanvasCommandType::Tile);
		EXPECT_EQ(Outer.BlendMode, SE_BLEND_Translucent);
		ExpectColorNear(Outer.Color, Colors[Index], "outer " + std::to_string(Index));
		ExpectColorNear(Nested.Color, Inner, "inner " + std::to_string(Index));
		// Each border is 58 x 24 (50 x 20 and the 4 x 2 padding), stacked from (10, 10).
		EXPECT_EQ(Outer.Position, FVector2D(10, 10 + 24 * Index));
		EXPECT_EQ(Outer.Size, FVector2D(58, 24));
		EXPECT_EQ(Nested.Position, FVector2D(14, 12 + 24 * Index));
		EXPECT_EQ(Nested.Size, FVector2D(50, 20));
		EXPECT_FALSE(Outer.bClip);
	}
}

TEST_F(UMGPaintTest, OverlayPaintsInInsertionOrderLaterOnTop)
{
	UOverlay* Overlay = Make<UOverlay>();
	const FLinearColor Colors[] = {Hex("111111"), Hex("222222"), Hex("333333"), Hex("444444")};
	TArray<UBorder*> Layers;
	for (const FLinearColor& Color : Colors)
	{
		UBorder* Layer = Solid(Color, 40, 40);
		Overlay->AddChildToOverlay(Layer);
		Layers.Add(Layer);
	}
	Place(Overlay, 0, 0);
	LayoutAndPaint();
	ASSERT_EQ(Commands().Num(), 4);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		ExpectColorNear(Commands()[Index].Color, Colors[Index], "layer " + std::to_string(Index));
	}
	// Taken out and added again, the first goes on top.
	Overlay->AddChildToOverlay(Layers[0]);
	LayoutAndPaint();
	ASSERT_EQ(Commands().Num(), 4);
	ExpectColorNear(Commands()[0].Color, Colors[1], "bottom after the move");
	ExpectColorNear(Commands()[3].Color, Colors[0], "top after the move");
}

TEST_F(UMGPaintTest, OpacityMultipliesDownTheSubtreeIntoEveryColour)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	UBorder* Outer = Make<UBorder>();
	Outer->SetBrushColor(Hex("0d1526", 0.8f));
	Outer->SetRenderOpacity(0.5f);
	UBorder* Middle = Make<UBorder>();
	Middle->SetBrush(RoundedBox(Hex("15233b", 0.92f), 14, Hex("7fe3ff", 0.5f), 1.5f));
	Middle->SetBrushColor(FLinearColor::White);
	Middle->SetRenderOpacity(0.5f);
	Outer->SetContent(Middle);
	UTextBlock* Text = MakeText(Tree, TEXT("Undo"), 17.f, Hex("eef6ff", 0.6f));
	Middle->SetContent(Text);
	Place(Outer, 20, 20);
	LayoutAndPaint();
	ASSERT_EQ(Commands().Num(), 3);
	EXPECT_EQ(Commands()[0].Type, ECanvasCommandType::Tile);
	EXPECT_NEAR(Commands()[0].Color.A, 0.8f * 0.5f, 1e-5);
	EXPECT_EQ(Commands()[1].Type, ECanvasCommandType::RoundedBox);
	EXPECT_NEAR(Commands()[1].Color.A, 0.92f * 0.25f, 1e-5);
	EXPECT_NEAR(Commands()[1].OutlineColor.A, 0.5f * 0.25f, 1e-5);
	EXPECT_EQ(Commands()[2].Type, ECanvasCommandType::Text);
	EXPECT_NEAR(Commands()[2].Color.A, 0.6f * 0.25f, 1e-5);
	// Opacity touches alpha only.
	ExpectColorNear(FLinearColor(Commands()[2].Color.R, Commands()[2].Color.G, Commands()[2].Color.B, 1.f), Hex("eef6ff"), "text colour");

	// Opacity is clamped to [0, 1]; not a number is opaque; 0 paints nothing of the subtree.
	struct FCase
	{
		float Opacity;
		float Expected;
		int32 NumCommands;
	};
	const FCase Cases[] = {{2.f, 1.f, 3}, {-1.f, 0.f, 0}, {std::numeric_limits<float>::quiet_NaN(), 1.f, 3}, {0.f, 0.f, 0}, {0.25f, 0.25f, 3}};
	for (const FCase& Case : Cases)
	{
		Outer->SetRenderOpacity(Case.Opacity);
		EXPECT_FLOAT_EQ(Outer->GetRenderOpacity(), Case.Expected);
		LayoutAndPaint();
		ASSERT_EQ(Commands().Num(), Case.NumCommands) << Case.Opacity;
		if (Case.NumCommands > 0)
		{
			EXPECT_NEAR(Commands()[0].Color.A, 0.8f * Case.Expected, 1e-5);
			EXPECT_NEAR(Commands()[2].Color.A, 0.6f * Case.Expected * 0.5f, 1e-5);
		}
	}
}

TEST_F(UMGPaintTest, CollapsedAndHiddenWidgetsPaintNothingOfTheirSubtree)
{
	struct FCase
	{
		ESlateVisibility Visibility;
		int32 NumCommands;
	};
	const FCase Cases[] = {
		{ESlateVisibility::Visible, 3},
		{ESlateVisibility::HitTestInvisible, 3},
		{ESlateVisibility::SelfHitTestInvisible, 3},
		{ESlateVisibility::Hidden, 1},
		{ESlateVisibility::Collapsed, 1},
	};
	UVerticalBox* Box = Make<UVerticalBox>();
	UBorder* Sibling = Solid(Hex("ffffff"), 30, 30);
	UBorder* Parent = Make<UBorder>();
	Parent->SetBrushColor(Hex("ff0000"));
	Parent->SetContent(Solid(Hex("00ff00"), 20, 20));
	Box->AddChildToVerticalBox(Parent);
	Box->AddChildToVerticalBox(Sibling);
	Place(Box, 0, 0);
	for (const FCase& Case : Cases)
	{
		Parent->SetVisibility(Case.Visibility);
		LayoutAndPaint();
		ASSERT_EQ(Commands().Num(), Case.NumCommands) << static_cast<int32>(Case.Visibility);
		ExpectColorNear(Commands().Last().Color, Hex("ffffff"), "the sibling still paints");
	}
	// A visible child of a hidden parent stays unpainted.
	Parent->SetVisibility(ESlateVisibility::Hidden);
	Cast<UWidget>(Parent->GetContent())->SetVisibility(ESlateVisibility::Visible);
	LayoutAndPaint();
	EXPECT_EQ(Commands().Num(), 1);
}

TEST_F(UMGPaintTest, ClipToBoundsGivesItsSubtreeItsRectangle)
{
	// A clipping box at (50, 50), 100 x 100, holding a child pushed 60 units to the right.
	UBorder* Clip = Make<UBorder>();
	Clip->SetBrushColor(Hex("202020"));
	Clip->SetPadding(FMargin(0));
	Clip->SetClipping(EWidgetClipping::ClipToBounds);
	USizeBox* Size = Make<USizeBox>();
	Size->SetWidthOverride(100);
	Size->SetHeightOverride(100);
	Clip->SetContent(Size);
	UBorder* Overflow = Solid(Hex("ffffff"), 100, 100);
	Overflow->SetRenderTranslation(FVector2D(60, 0));
	Size->SetContent(Overflow);
	// A nested clip inside the overflowing child: the intersection of both.
	UBorder* Nested = Solid(Hex("ff0000"), 10, 10);
	Overflow->SetHorizontalAlignment(HAlign_Left);
	Overflow->SetVerticalAlignment(VAlign_Top);
	Overflow->SetContent(Nested);
	Nested->SetClipping(EWidgetClipping::ClipToBounds);
	UBorder* After = Solid(Hex("00ff00"), 10, 10);
	Place(Clip, 50, 50);
	Place(After, 200, 200);
	ViewSize = FIntPoint(640, 480);

	for (const float Scale : {1.f, 2.f})
	{
		Nested->SetRenderTranslation(FVector2D(30, 0));
		LayoutAndPaint(Scale);
		ASSERT_EQ(Commands().Num(), 4) << Scale;
		const double S = Scale;
		const FCanvasDrawCommand& Box = Commands()[0];
		const FCanvasDrawCommand& Child = Commands()[1];
		const FCanvasDrawCommand& Inner = Commands()[2];
		const FCanvasDrawCommand& Outside = Commands()[3];
		EXPECT_TRUE(Box.bClip);
		EXPECT_EQ(Box.ClipMin, FVector2D(50 * S, 50 * S));
		EXPECT_EQ(Box.ClipMax, FVector2D(150 * S, 150 * S));
		// The child draws its whole box; the clip cuts it.
		EXPECT_EQ(Child.Position, FVector2D(110 * S, 50 * S));
		EXPECT_EQ(Child.Size, FVector2D(100 * S, 100 * S));
		EXPECT_TRUE(Child.bClip);
		EXPECT_EQ(Child.ClipMin, Box.ClipMin);
		EXPECT_EQ(Child.ClipMax, Box.ClipMax);
		// The nested clip (140 to 150 wide) inside the outer one.
		EXPECT_TRUE(Inner.bClip);
		EXPECT_EQ(Inner.ClipMin, FVector2D(140 * S, 50 * S));
		EXPECT_EQ(Inner.ClipMax, FVector2D(150 * S, 60 * S));
		EXPECT_FALSE(Outside.bClip);
		// Moved outside the outer clip, the nested box paints nothing.
		Nested->SetRenderTranslation(FVector2D(50, 0));
		LayoutAndPaint(Scale);
		EXPECT_EQ(Commands().Num(), 3) << Scale;
	}
	// Inherit (the default) adds no clip of its own.
	Clip->SetClipping(EWidgetClipping::Inherit);
	Nested->SetClipping(EWidgetClipping::Inherit);
	LayoutAndPaint();
	for (const FCanvasDrawCommand& Command : Commands())
	{
		EXPECT_FALSE(Command.bClip);
	}
}

TEST_F(UMGPaintTest, ImageWithoutPixelsPaintsNothingAndSaysNothing)
{
	UTexture2D* Empty = NewObject<UTexture2D>();
	UTexture2D* Small = UTexture2D::CreateTransient(4, 4);
	ASSERT_NE(Small, nullptr);
	struct FCase
	{
		const char* Name;
		UTexture2D* Texture;
		ESlateBrushDrawType DrawAs;
		int32 NumCommands;
	};
	const FCase Cases[] = {
		{"no texture", nullptr, ESlateBrushDrawType::Image, 0},
		{"no texture, box", nullptr, ESlateBrushDrawType::Box, 0},
		{"empty texture (failed to load)", Empty, ESlateBrushDrawType::Image, 0},
		{"no draw", Small, ESlateBrushDrawType::NoDrawType, 0},
		{"a texture", Small, ESlateBrushDrawType::Image, 1},
	};
	const int32 ReportsBefore = GetEngineReportCount();
	for (const FCase& Case : Cases)
	{
		UImage* Image = Make<UImage>();
		FSlateBrush Brush;
		Brush.DrawAs = Case.DrawAs;
		Brush.SetResourceObject(Case.Texture);
		Brush.ImageSize = FVector2D(64, 32);
		Image->SetBrush(Brush);
		Image->SetColorAndOpacity(Hex("9fdcff", 0.28f));
		RootOverlay = nullptr;
		Place(Image, 10, 20);
		LayoutAndPaint();
		// It keeps its place in the layout either way.
		EXPECT_TRUE(HasGeometry(Image, 10, 20, 64, 32)) << Case.Name;
		ASSERT_EQ(Commands().Num(), Case.NumCommands) << Case.Name;
		if (Case.NumCommands == 1)
		{
			EXPECT_EQ(Commands()[0].Type, ECanvasCommandType::Image);
			EXPECT_EQ(Commands()[0].Texture, Small);
			ExpectColorNear(Commands()[0].Color, Hex("9fdcff", 0.28f), Case.Name);
		}
	}
	EXPECT_EQ(GetEngineReportCount(), ReportsBefore);
	Empty->MarkAsGarbage();
	Small->MarkAsGarbage();
}

TEST_F(UMGPaintTest, ButtonDrawsTheBrushOfItsStateTintedByItsBackground)
{
	FButtonStyle Style;
	Style.SetNormal(RoundedBox(Hex("15233b", 0.92f), 999, Hex("7fe3ff", 0.5f), 1.5f));
	Style.SetHovered(RoundedBox(Hex("1c3352", 0.96f), 999, Hex("7fe3ff", 0.95f), 2.f));
	Style.SetPressed(RoundedBox(Hex("7fe3ff", 0.32f), 999, Hex("7fe3ff"), 2.f));
	Style.SetDisabled(RoundedBox(Hex("2a3a55", 0.35f), 999, Hex("2a3a55", 0.8f), 1.f));
	UButton* Button = Make<UButton>();
	Button->SetStyle(Style);
	Button->SetBackgroundColor(FLinearColor(1, 1, 1, 1));
	Button->SetContent(Solid(Hex("ffffff"), 100, 30));
	Place(Button, 20, 20);

	struct FCase
	{
		const char* Name;
		int32 PressCount;
		bool bHovered;
		bool bEnabled;
		const FSlateBrush* Expected;
	};
	const FCase Cases[] = {
		{"normal", 0, false, true, &Style.Normal},
		{"hovered", 0, true, true, &Style.Hovered},
		{"pressed", 1, true, true, &Style.Pressed},
		{"disabled", 1, true, false, &Style.Disabled},
	};
	for (const float Scale : {1.f, 2.f})
	{
		for (const FCase& Case : Cases)
		{
			Button->PressCount = Case.PressCount;
			Button->bHovered = Case.bHovered;
			Button->SetIsEnabled(Case.bEnabled);
			LayoutAndPaint(Scale);
			ASSERT_EQ(Commands().Num(), 2) << Case.Name;
			const FCanvasDrawCommand& Brush = Commands()[0];
			EXPECT_EQ(Brush.Type, ECanvasCommandType::RoundedBox) << Case.Name;
			ExpectColorNear(Brush.Color, Case.Expected->TintColor.GetSpecifiedColor(), Case.Name);
			ExpectColorNear(Brush.OutlineColor, Case.Expected->OutlineSettings.Color.GetSpecifiedColor(), Case.Name);
			EXPECT_FLOAT_EQ(Brush.Thickness, Case.Expected->OutlineSettings.Width * Scale) << Case.Name;
			// The radius goes to the canvas in pixels, which clamps it to half the smaller side.
			EXPECT_GE(Brush.CornerRadius, 0.5f * static_cast<float>(FMath::Min(Brush.Size.X, Brush.Size.Y))) << Case.Name;
			// 100 x 30 and the 4 x 2 slot padding.
			EXPECT_EQ(Brush.Position, FVector2D(20 * Scale, 20 * Scale)) << Case.Name;
			EXPECT_EQ(Brush.Size, FVector2D(108 * Scale, 34 * Scale)) << Case.Name;
		}
	}
	// The background colour tints the brush.
	Button->SetIsEnabled(true);
	Button->PressCount = 0;
	Button->bHovered = false;
	Button->SetBackgroundColor(FLinearColor(0.5f, 1.f, 1.f, 0.5f));
	LayoutAndPaint();
	const FLinearColor Fill = Style.Normal.TintColor.GetSpecifiedColor();
	ExpectColorNear(Commands()[0].Color, FLinearColor(Fill.R * 0.5f, Fill.G, Fill.B, Fill.A * 0.5f), "tinted");
}

TEST_F(UMGPaintTest, TextPaintsItsGlyphsAtItsPlaceJustifiedInItsBox)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	struct FCase
	{
		ETextJustify Justify;
		double Fraction;	// of the spare width before the text
	};
	const FCase Cases[] = {{ETextJustify::Left, 0.0}, {ETextJustify::Center, 0.5}, {ETextJustify::Right, 1.0}};
	for (const float Scale : {1.f, 2.f / 3.f})
	{
		for (const FCase& Case : Cases)
		{
			RootOverlay = nullptr;
			UTextBlock* Text = MakeText(Tree, TEXT("Restart"), 20.f, Hex("eef6ff"));
			Text->SetJustification(Case.Justify);
			USizeBox* Box = Make<USizeBox>();
			Box->SetWidthOverride(300);
			Box->SetContent(Text);
			Place(Box, 10, 20);
			LayoutAndPaint(Scale);
			ASSERT_EQ(Commands().Num(), 1);
			const FCanvasDrawCommand& Command = Commands()[0];
			EXPECT_EQ(Command.Type, ECanvasCommandType::Text);
			EXPECT_EQ(Command.Text, FString(TEXT("Restart")));
			EXPECT_NE(Command.FontCache, nullptr);
			EXPECT_EQ(Command.Glyphs.Num(), 7);
			const FTextLayoutResult& Laid = Text->GetCachedTextLayout();
			EXPECT_EQ(Command.Size, Laid.Size);
			const double Spare = 300.0 * Scale - Laid.Size.X;
			EXPECT_NEAR(Command.Position.X, 10.0 * Scale + Spare * Case.Fraction, 1e-3) << static_cast<int32>(Case.Justify);
			EXPECT_NEAR(Command.Position.Y, 20.0 * Scale, 1e-3);
			ExpectColorNear(Command.Color, Hex("eef6ff"), "text colour");
		}
	}
}

// --- Pixels --------------------------------------------------------------------------------------

namespace
{
// An offscreen window with a canvas renderer: lays the widgets out, paints them over a black clear,
// reads the pixels back and leaves a PNG of them in the temp directory.
class UMGPixelTest : public UMGPaintTest
{
protected:
	void SetUp() override
	{
		UMGPaintTest::SetUp();
		setenv("SDL_VIDEODRIVER", "offscreen", 1);
		FPlatformWindowSettings Settings;
		Settings.Size = FIntPoint(Width, Height);
		FString Error;
		if (!Window.Open(Settings, Error))
		{
			GTEST_SKIP() << "no GL context on this machine: " << Error.ToUTF8();
		}
		ASSERT_EQ(Window.GetDrawableSize(), FIntPoint(Width, Height));
		Renderer = std::make_unique<FCanvasRenderer>();
	}

	void TearDown() override
	{
		Renderer.reset();
		Window.Close();
		UMGPaintTest::TearDown();
	}

	void Render(const char* PictureName, float Scale = 1.f)
	{
		LayoutAndPaint(Scale);
		Window.Clear(FLinearColor::Black);
		Renderer->Draw(Canvas, FIntPoint(Width, Height));
		ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
		FIntPoint Size;
		ASSERT_TRUE(Window.ReadBackBuffer(Pixels, Size));
		ASSERT_EQ(Size, FIntPoint(Width, Height));
		const std::filesystem::path Picture = std::filesystem::temp_directory_path() / (std::string("vantorel-umg-") + PictureName + ".png");
		WritePNG(FString(Picture.string()), Size, Pixels);
		Window.Swap();
	}

	FColor Pixel(int32 X, int32 Y) const
	{
		const uint8* P = Pixels.GetData() + (Y * Width + X) * 4;
		return FColor(P[0], P[1], P[2], P[3]);
	}

	static std::string At(int32 X, int32 Y) { return "(" + std::to_string(X) + ", " + std::to_string(Y) + ")"; }

	void ExpectPixel(int32 X, int32 Y, const FColor& Expected, int32 Tolerance) const
	{
		const FColor C = Pixel(X, Y);
		EXPECT_NEAR(C.R, Expected.R, Tolerance) << At(X, Y);
		EXPECT_NEAR(C.G, Expected.G, Tolerance) << At(X, Y);
		EXPECT_NEAR(C.B, Expected.B, Tolerance) << At(X, Y);
	}

	bool IsLit(int32 X, int32 Y) const
	{
		const FColor C = Pixel(X, Y);
		return C.R > 8 || C.G > 8 || C.B > 8;
	}

	// Pixels of the rectangle strictly between the clear colour and Full, in every channel that
	// Full lights: the anti-aliased edge.
	int32 CountPartial(int32 X0, int32 Y0, int32 X1, int32 Y1, const FColor& Full) const
	{
		int32 Count = 0;
		for (int32 Y = Y0; Y < Y1; ++Y)
		{
			for (int32 X = X0; X < X1; ++X)
			{
				const FColor C = Pixel(X, Y);
				const int32 Max = FMath::Max(Full.R, FMath::Max(Full.G, Full.B));
				const int32 Value = Max == Full.R ? C.R : (Max == Full.G ? C.G : C.B);
				if (Value > 12 && Value < Max - 12)
				{
					++Count;
				}
			}
		}
		return Count;
	}

	FPlatformWindow Window;
	std::unique_ptr<FCanvasRenderer> Renderer;
	TArray<uint8> Pixels;
};
} // namespace

TEST_F(UMGPixelTest, HexFillReadsBackAsItself)
{
	const char* const Colors[] = {"7fe3ff", "0d1526", "eef6ff", "ffd479", "5ff0c8", "8ea6c4"};
	for (int32 Index = 0; Index < 6; ++Index)
	{
		Place(Solid(Hex(Colors[Index]), 40, 40), 10 + Index * 50, 10);
	}
	Render("colours");
	for (int32 Index = 0; Index < 6; ++Index)
	{
		const FColor Expected = FColor::FromHex(FString(Colors[Index]));
		ExpectPixel(30 + Index * 50, 30, Expected, 1);
		// The solid box covers exactly its 40 x 40 pixels.
		ExpectPixel(10 + Index * 50, 10, Expected, 1);
		ExpectPixel(49 + Index * 50, 49, Expected, 1);
		ExpectPixel(50 + Index * 50, 30, FColor(0, 0, 0), 0);
		ExpectPixel(30 + Index * 50, 50, FColor(0, 0, 0), 0);
	}
}

TEST_F(UMGPixelTest, PillButtonIsRoundAtBothEndsWithItsOutlineInside)
{
	// A 240 x 80 button at (40, 80) with a radius of 999: its ends are half circles of radius 40.
	const FColor FillColor = FColor::FromHex(FString("15233b"));
	const FColor OutlineColor = FColor::FromHex(FString("7fe3ff"));
	FButtonStyle Style;
	Style.SetNormal(RoundedBox(Hex("15233b"), 999, Hex("7fe3ff"), 2.f));
	UButton* Button = Make<UButton>();
	Button->SetStyle(Style);
	USizeBox* Size = Make<USizeBox>();
	Size->SetWidthOverride(240 - 8);
	Size->SetHeightOverride(80 - 4);
	Button->SetContent(Size);
	Place(Button, 40, 80);
	Render("pill");

	EXPECT_TRUE(HasGeometry(Button, 40, 80, 240, 80));
	// Fill in the middle, outline along the straight edges and at the tips, inside the box.
	ExpectPixel(160, 120, FillColor, 2);
	ExpectPixel(160, 80, OutlineColor, 2);
	ExpectPixel(160, 81, OutlineColor, 2);
	ExpectPixel(160, 159, OutlineColor, 2);
	ExpectPixel(160, 79, FColor(0, 0, 0), 0);
	ExpectPixel(160, 160, FColor(0, 0, 0), 0);
	ExpectPixel(160, 84, FillColor, 2);
	ExpectPixel(40, 120, OutlineColor, 24);
	ExpectPixel(279, 120, OutlineColor, 24);
	ExpectPixel(39, 120, FColor(0, 0, 0), 0);
	ExpectPixel(280, 120, FColor(0, 0, 0), 0);
	// The corners of the box lie outside the half circles.
	for (const FIntPoint Corner : {FIntPoint(40, 80), FIntPoint(279, 80), FIntPoint(40, 159), FIntPoint(279, 159), FIntPoint(48, 88), FIntPoint(271, 151)})
	{
		ExpectPixel(Corner.X, Corner.Y, FColor(0, 0, 0), 2);
	}
	// Just inside the arc, 45 degrees from the centre (80, 120): fill; outside it: clear.
	ExpectPixel(80 - 22, 120 - 22, FillColor, 3);
	ExpectPixel(80 - 32, 120 - 32, FColor(0, 0, 0), 2);
	// The arc is anti-aliased: partly covered pixels in every end quarter.
	EXPECT_GE(CountPartial(40, 80, 80, 120, OutlineColor), 10);
	EXPECT_GE(CountPartial(240, 80, 280, 120, OutlineColor), 10);
	EXPECT_GE(CountPartial(40, 120, 80, 160, OutlineColor), 10);
	EXPECT_GE(CountPartial(240, 120, 280, 160, OutlineColor), 10);
	// Nothing at all outside the box.
	for (int32 X = 0; X < Width; ++X)
	{
		EXPECT_FALSE(IsLit(X, 78)) << X;
		EXPECT_FALSE(IsLit(X, 161)) << X;
	}
	for (int32 Y = 0; Y < Height; ++Y)
	{
		EXPECT_FALSE(IsLit(38, Y)) << Y;
		EXPECT_FALSE(IsLit(281, Y)) << Y;
	}
}

TEST_F(UMGPixelTest, RoundedBoxOutlineLiesInsideTheRectangle)
{
	// The menu card: fill "0d1526", radius 18, a 3-unit outline, 160 x 100 at (80, 70).
	const FColor FillColor = FColor::FromHex(FString("0d1526"));
	const FColor OutlineColor = FColor::FromHex(FString("7fe3ff"));
	UBorder* Card = Make<UBorder>();
	Card->SetBrush(RoundedBox(Hex("0d1526"), 18, Hex("7fe3ff"), 3));
	Card->SetPadding(FMargin(0));
	USizeBox* Size = Make<USizeBox>();
	Size->SetWidthOverride(160);
	Size->SetHeightOverride(100);
	Card->SetContent(Size);
	Place(Card, 80, 70);
	Render("rounded-box");

	ExpectPixel(160, 120, FillColor, 2);
	// Three pixels of outline along each straight edge, then the fill; nothing outside.
	for (int32 Step = 0; Step < 3; ++Step)
	{
		ExpectPixel(80 + Step, 120, OutlineColor, 3);
		ExpectPixel(239 - Step, 120, OutlineColor, 3);
		ExpectPixel(160, 70 + Step, OutlineColor, 3);
		ExpectPixel(160, 169 - Step, OutlineColor, 3);
	}
	ExpectPixel(84, 120, FillColor, 3);
	ExpectPixel(160, 74, FillColor, 3);
	ExpectPixel(79, 120, FColor(0, 0, 0), 0);
	ExpectPixel(240, 120, FColor(0, 0, 0), 0);
	ExpectPixel(160, 69, FColor(0, 0, 0), 0);
	ExpectPixel(160, 170, FColor(0, 0, 0), 0);
	// The corners are cut by the 18-pixel radius and their arcs anti-aliased.
	for (const FIntPoint Corner : {FIntPoint(80, 70), FIntPoint(239, 70), FIntPoint(80, 169), FIntPoint(239, 169), FIntPoint(82, 72)})
	{
		ExpectPixel(Corner.X, Corner.Y, FColor(0, 0, 0), 2);
	}
	EXPECT_GE(CountPartial(80, 70, 98, 88, OutlineColor), 6);
	EXPECT_GE(CountPartial(222, 152, 240, 170, OutlineColor), 6);
	// Where the arc meets the straight edge the outline is whole again.
	ExpectPixel(80, 70 + 19, OutlineColor, 3);
	ExpectPixel(80 + 19, 70, OutlineColor, 3);
}

TEST_F(UMGPixelTest, TextLightsPixelsOnlyInsideItsMeasuredBox)
{
	if (!HasEngineFont())
	{
		GTEST_SKIP() << "the engine font is not installed";
	}
	for (const float Scale : {1.f, 2.f / 3.f})
	{
		RootOverlay = nullptr;
		UTextBlock* Text = MakeText(Tree, TEXT("LEVELS"), 30.f, FLinearColor::White);
		Place(Text, 40, 60);
		UTextBlock* Centred = MakeText(Tree, TEXT("Watch solution"), 17.f, Hex("7fe3ff"));
		Centred->SetJustification(ETextJustify::Center);
		USizeBox* Wide = Make<USizeBox>();
		Wide->SetWidthOverride(300);
		Wide->SetContent(Centred);
		Place(Wide, 10, 160);
		Render(Scale == 1.f ? "text" : "text-720p", Scale);

		for (const UTextBlock* Block : {Text, Centred})
		{
			// The box the text measures, placed as painted (justified within the widget).
			const FGeometry& G = Block->GetCachedGeometry();
			const FVector2D BoxSize = Block->GetCachedTextLayout().Size;
			const double Spare = G.GetAbsoluteSize().X - BoxSize.X;
			const FVector2D Min = G.AbsolutePosition + FVector2D(Block->GetJustification() == ETextJustify::Center ? Spare * 0.5 : 0.0, 0.0);
			const FVector2D Max = Min + BoxSize;
			EXPECT_NEAR(BoxSize.X, Block->GetDesiredSize().X * Scale, 1e-3);
			int32 Inside = 0;
			int32 Outside = 0;
			// Everything in a band around the widget's own rows; one pixel of slack for the glyph edges.
			for (int32 Y = FMath::Max(0, static_cast<int32>(Min.Y) - 20); Y < FMath::Min(Height, static_cast<int32>(Max.Y) + 20); ++Y)
			{
				for (int32 X = 0; X < Width; ++X)
				{
					if (!IsLit(X, Y))
					{
						continue;
					}
					const bool bIn = X >= Min.X - 1 && X < Max.X + 1 && Y >= Min.Y - 1 && Y < Max.Y + 1;
					bIn ? ++Inside : ++Outside;
				}
			}
			EXPECT_EQ(Outside, 0) << FString(Block->GetText().ToString()).ToUTF8() << " at " << Scale;
			EXPECT_GT(Inside, 100 * Scale * Scale) << FString(Block->GetText().ToString()).ToUTF8() << " at " << Scale;
		}
	}
}

TEST_F(UMGPixelTest, OpacityBlendsOnTheShownValues)
{
	// White at half opacity over black: 255 * 0.5 on the gamma-encoded target.
	UBorder* Half = Solid(FLinearColor::White, 60, 60);
	Half->SetRenderOpacity(0.5f);
	Place(Half, 10, 10);
	// Half of a half.
	UBorder* Outer = Make<UBorder>();
	Outer->SetBrushColor(FLinearColor(0, 0, 0, 0));
	Outer->SetRenderOpacity(0.5f);
	UBorder* Quarter = Solid(FLinearColor::White, 60, 60);
	Quarter->SetRenderOpacity(0.5f);
	Outer->SetContent(Quarter);
	Place(Outer, 90, 10);
	// A colour at half opacity: each shown channel halves.
	UBorder* Tinted = Solid(Hex("7fe3ff"), 60, 60);
	Tinted->SetRenderOpacity(0.5f);
	Place(Tinted, 170, 10);
	// Opacity and the brush's own alpha multiply: 0.5 * 0.74.
	UBorder* Dim = Solid(Hex("ffffff", 0.74f), 60, 60);
	Dim->SetRenderOpacity(0.5f);
	Place(Dim, 250, 10);
	Render("opacity");

	ExpectPixel(40, 40, FColor(128, 128, 128), 1);
	ExpectPixel(124, 44, FColor(64, 64, 64), 1);
	ExpectPixel(200, 40, FColor(0x40, 0x72, 0x80), 1);
	ExpectPixel(280, 40, FColor(94, 94, 94), 1);
}

TEST_F(UMGPixelTest, RenderTranslationMovesThePixels)
{
	UBorder* Moved = Solid(FLinearColor::White, 40, 40);
	Place(Moved, 20, 20);
	Place(Solid(Hex("ff0000"), 40, 40), 20, 100);
	Render("untranslated");
	ExpectPixel(40, 40, FColor(255, 255, 255), 1);
	EXPECT_FALSE(IsLit(140, 60));

	Moved->SetRenderTranslation(FVector2D(100, 20));
	Render("translated");
	EXPECT_FALSE(IsLit(40, 30));
	ExpectPixel(120, 40, FColor(255, 255, 255), 1);
	ExpectPixel(159, 79, FColor(255, 255, 255), 1);
	EXPECT_FALSE(IsLit(119, 39));
	EXPECT_FALSE(IsLit(160, 80));
	// The sibling stays.
	ExpectPixel(40, 120, FColor(255, 0, 0), 1);

	// In units: at scale 2 the same translation moves 200 by 40 pixels from (40, 40).
	RootOverlay = nullptr;
	UBorder* Small = Solid(FLinearColor::White, 20, 20);
	Place(Small, 20, 20);
	Small->SetRenderTranslation(FVector2D(50, 10));
	Render("translated-scale-2", 2.f);
	EXPECT_FALSE(IsLit(50, 50));
	ExpectPixel(141, 61, FColor(255, 255, 255), 1);
	ExpectPixel(179, 99, FColor(255, 255, 255), 1);
	EXPECT_FALSE(IsLit(139, 59));
	EXPECT_FALSE(IsLit(180, 100));
}

TEST_F(UMGPixelTest, ClipToBoundsCutsAnOverflowingChild)
{
	// A 100 x 100 clipping box at (50, 50) holding a white child pushed 60 to the right and one
	// pushed 40 down; the same without clipping beside it for comparison.
	auto MakeBox = [this](EWidgetClipping Clipping, double X)
	{
		UBorder* Clip = Make<UBorder>();
		Clip->SetBrushColor(Hex("202040"));
		Clip->SetPadding(FMargin(0));
		Clip->SetClipping(Clipping);
		UOverlay* Inside = Make<UOverlay>();
		Clip->SetContent(Inside);
		USizeBox* Size = Make<USizeBox>();
		Size->SetWidthOverride(100);
		Size->SetHeightOverride(100);
		Inside->AddChildToOverlay(Size);
		UBorder* Right = Solid(FLinearColor::White, 100, 30);
		Right->SetRenderTranslation(FVector2D(60, 0));
		Inside->AddChildToOverlay(Right);
		UBorder* Down = Solid(Hex("ff0000"), 30, 100);
		Down->SetRenderTranslation(FVector2D(0, 40));
		Inside->AddChildToOverlay(Down);
		Place(Clip, X, 50);
	};
	MakeBox(EWidgetClipping::ClipToBounds, 10);
	MakeBox(EWidgetClipping::Inherit, 170);
	Render("clipping");

	// Clipped: white from 70 to the box's edge at 110, and not beyond; red down to 150 only.
	ExpectPixel(100, 60, FColor(255, 255, 255), 1);
	ExpectPixel(109, 60, FColor(255, 255, 255), 1);
	EXPECT_FALSE(IsLit(110, 60));
	EXPECT_FALSE(IsLit(150, 60));
	ExpectPixel(20, 149, FColor(255, 0, 0), 1);
	EXPECT_FALSE(IsLit(20, 150));
	EXPECT_FALSE(IsLit(20, 180));
	// Unclipped: both run past the box.
	ExpectPixel(290, 60, FColor(255, 255, 255), 1);
	ExpectPixel(180, 180, FColor(255, 0, 0), 1);
}
