// Widgets are objects: what a panel lets go of goes to the garbage collector with everything under
// it, unless it found a new parent first; nothing dangles afterwards; rebuilding a screen over and
// over does not grow.
#include "UMGTestSupport.h"

#include "Components/Border.h"
#include "Components/Button.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/TextBlock.h"
#include "Components/UniformGridPanel.h"
#include "Components/VerticalBox.h"
#include "Engine/CanvasTypes.h"
#include "Misc/EngineReport.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace UMGTest;

namespace
{
// Fixture for tests of what garbage collection keeps and takes. Everything hangs under one
// overlay, Root, which is the tree's root widget: what can be reached from there survives
// CollectGarbage and the rest goes. The raw pointers the tests hold keep nothing alive, so those
// to released widgets must not be followed after a collection.
class UMGLifetimeTest : public FWidgetTreeTest
{
protected:
	void SetUp() override
	{
		// The base set-up has to come first, because the lines below already use Tree and Make.
		FWidgetTreeTest::SetUp();
		Root = Make<UOverlay>();
		Tree->RootWidget = Root;
	}

	UTextBlock* Text(const TCHAR* Label, float Size)
	{
		UTextBlock* Block = Make<UTextBlock>();
		Block->SetText(FText::FromString(FString(Label)));
		// Edits a copy of the block's current font and sets it back, so only the size differs from
		// the default.
		FSlateFontInfo Font = Block->GetFont();
		Font.Size = Size;
		Block->SetFont(Font);
		Block->SetAutoWrapText(true);
		Block->SetJustification(ETextJustify::Center);
		return Block;
	}

	// A level tile: a styled button holding the number, the name and the best line.
	UButton* Tile(int32 Level)
	{
		// One tile costs ten objects once it sits in a grid: the button, the box and three texts
		// make five widgets, and each of them has a slot in its parent. The growth test's upper
		// bound relies on this number, so change both together.
		UButton* Button = Make<UButton>();
		FButtonStyle Style;
		Style.SetNormalPadding(FMargin(14, 12, 14, 12));
		// Top and bottom still add up to 24 (13 + 11 against 12 + 12), so pressing moves the
		// content down by one without changing the tile's size.
		Style.SetPressedPadding(FMargin(14, 13, 14, 11));
		Button->SetStyle(Style);
		UVerticalBox* Lines = Make<UVerticalBox>();
		Lines->AddChildToVerticalBox(Text(*FString::FromInt(Level), 30.f));
		Lines->AddChildToVerticalBox(Text(TEXT("First Steps"), 15.f))->SetPadding(FMargin(0, 0, 0, 2));
		Lines->AddChildToVerticalBox(Text(TEXT("Best: 12"), 12.f));
		Button->SetContent(Lines);
		return Button;
	}

	// The level select's grid: 25 tiles in five columns.
	void FillGrid(UUniformGridPanel* Grid)
	{
		for (int32 Index = 0; Index < 25; ++Index)
		{
			// Row first, then column: index 7 gives row 1, column 2, and holds the tile for level
			// 8.
			UUniformGridSlot* Slot = Grid->AddChildToUniformGrid(Tile(Index + 1), Index / 5, Index % 5);
			Slot->SetHorizontalAlignment(HAlign_Fill);
			Slot->SetVerticalAlignment(VAlign_Fill);
		}
	}

	// Weak pointers to every widget under Widget and to their slots.
	static void Watch(UWidget* Widget, TArray<TWeakObjectPtr<UObject>>& Out)
	{
		UWidgetTree::ForWidgetAndChildren(Widget, [&Out](UWidget* Each) {
			Out.Add(Each);
			// A slot is an object of its own and could outlive its widget, so it is watched
			// separately. A widget that sits in no panel adds just one entry.
			if (Each->Slot)
			{
				Out.Add(Each->Slot.Get());
			}
		});
	}

	static int32 CountAlive(const TArray<TWeakObjectPtr<UObject>>& Watched)
	{
		int32 Alive = 0;
		for (const TWeakObjectPtr<UObject>& Weak : Watched)
		{
			// Passing true also returns an object that is marked as garbage but not yet destroyed,
			// so a count of zero means the objects are really gone.
			Alive += Weak.Get(true) != nullptr ? 1 : 0;
		}
		return Alive;
	}

	// Counts objects of every kind, not just this test's widgets, so it only means something
	// compared with a count taken earlier in the same test.
	static int32 ObjectCount() { return FUObjectArray::Get().GetObjectCount(); }

	UOverlay* Root = nullptr;
};
} // namespace

TEST_F(UMGLifetimeTest, ClearedPanelReleasesItsChildrenAndTheirSubtrees)
{
	UVerticalBox* Panel = Make<UVerticalBox>();
	Root->AddChildToOverlay(Panel);
	// Taken after the panel is attached, so the panel and its slot belong to the baseline and the
	// difference is the cards alone.
	const int32 Before = ObjectCount();
	TArray<TWeakObjectPtr<UObject>> Watched;
	for (int32 Index = 0; Index < 3; ++Index)
	{
		UBorder* Card = Make<UBorder>();
		USizeBox* Size = Make<USizeBox>();
		UVerticalBox* Lines = Make<UVerticalBox>();
		Lines->AddChildToVerticalBox(Text(TEXT("Solved in 14"), 22.f));
		Lines->AddChildToVerticalBox(Text(TEXT("New best!"), 20.f));
		Size->SetContent(Lines);
		Card->SetContent(Size);
		Panel->AddChildToVerticalBox(Card);
	}
	// Watching waits until the cards are in the panel, because a card's own slot exists only from
	// then on.
	for (int32 Index = 0; Index < Panel->GetChildrenCount(); ++Index)
	{
		Watch(Panel->GetChildAt(Index), Watched);
	}
	// Three cards, each with a size box, a box and two texts, and a slot for each.
	ASSERT_EQ(Watched.Num(), 3 * 5 * 2);
	// The growth equals the number of watched objects, so building the cards made nothing that the
	// weak pointers miss.
	EXPECT_EQ(ObjectCount(), Before + 30);
	// Laying out before the clear puts any state a layout leaves behind in place, so the
	// collection also shows that such state does not hold the cards.
	LayoutWidget(*Root, FGeometry(FVector2D(1920, 1080), FVector2D(0, 0), 1.f));

	Panel->ClearChildren();
	EXPECT_EQ(Panel->GetChildrenCount(), 0);
	CollectGarbage();
	EXPECT_EQ(CountAlive(Watched), 0);
	EXPECT_EQ(ObjectCount(), Before);
	// What holds the panel is untouched, and lays out again.
	EXPECT_TRUE(IsValid(Panel));
	EXPECT_EQ(Panel->GetParent(), Root);
	LayoutWidget(*Root, FGeometry(FVector2D(1920, 1080), FVector2D(0, 0), 1.f));
	EXPECT_TRUE(HasDesiredSize(Panel, 0, 0));
}

TEST_F(UMGLifetimeTest, EveryWayOfLettingGoReleases)
{
	struct FCase
	{
		const char* Name;
		// Both arguments go to every case and each uses the one it needs. The lambdas capture
		// nothing, which is what lets them convert to a plain function pointer.
		void (*LetGo)(UPanelWidget& Panel, UWidget& Child);
	};
	// The cases count on a holder that is a content widget with exactly one child: RemoveChildAt
	// uses index 0, and the last case casts the panel down to UContentWidget without a check.
	const FCase Cases[] = {
		{"RemoveChild", [](UPanelWidget& Panel, UWidget& Child) { EXPECT_TRUE(Panel.RemoveChild(&Child)); }},
		{"RemoveChildAt", [](UPanelWidget& Panel, UWidget&) { EXPECT_TRUE(Panel.RemoveChildAt(0)); }},
		{"RemoveFromParent", [](UPanelWidget&, UWidget& Child) { Child.RemoveFromParent(); }},
		{"ClearChildren", [](UPanelWidget& Panel, UWidget&) { Panel.ClearChildren(); }},
		{"SetContent(null)", [](UPanelWidget& Panel, UWidget&) { static_cast<UContentWidget&>(Panel).SetContent(nullptr); }},
	};
	for (const FCase& Case : Cases)
	{
		UBorder* Holder = Make<UBorder>();
		Root->AddChildToOverlay(Holder);
		UBorder* Child = Make<UBorder>();
		Child->SetContent(Text(TEXT("Rewind"), 18.f));
		Holder->SetContent(Child);
		TArray<TWeakObjectPtr<UObject>> Watched;
		// Has to run before the child is let go, while its slot can still be found through it. The
		// list gets four entries: the inner border, the text and their two slots.
		Watch(Child, Watched);
		Case.LetGo(*Holder, *Child);
		// Checked before the collection: letting go empties the holder at once, and only the
		// freeing waits for the collector.
		EXPECT_EQ(Holder->GetContent(), nullptr) << Case.Name;
		CollectGarbage();
		EXPECT_EQ(CountAlive(Watched), 0) << Case.Name;
		EXPECT_TRUE(IsValid(Holder)) << Case.Name;
	}
	// Replacing a content widget's content releases the old one.
	UBorder* Holder = Make<UBorder>();
	Root->AddChildToOverlay(Holder);
	UTextBlock* Old = Text(TEXT("Begin"), 20.f);
	UTextBlock* New = Text(TEXT("Continue"), 20.f);
	Holder->SetContent(Old);
	// The weak pointer is the only way to ask about the old text later, since the raw pointer is
	// not cleared when the object goes.
	TWeakObjectPtr<UTextBlock> WeakOld = Old;
	Holder->SetContent(New);
	CollectGarbage();
	EXPECT_FALSE(WeakOld.IsValid());
	EXPECT_TRUE(IsValid(New));
	EXPECT_EQ(Holder->GetContent(), New);
}

TEST_F(UMGLifetimeTest, ChildMovedBeforeTheCollectionSurvives)
{
	UVerticalBox* First = Make<UVerticalBox>();
	UVerticalBox* Second = Make<UVerticalBox>();
	Root->AddChildToOverlay(First);
	Root->AddChildToOverlay(Second);

	// Removed, then added elsewhere.
	UBorder* Moved = Make<UBorder>();
	UTextBlock* MovedText = Text(TEXT("Levels"), 17.f);
	Moved->SetContent(MovedText);
	First->AddChildToVerticalBox(Moved);
	// From here until the next line nothing holds the widget. It survives because no collection
	// runs in between, so a CollectGarbage must not be put among these moves.
	First->RemoveChild(Moved);
	Second->AddChildToVerticalBox(Moved);
	// Moved straight from one panel to another.
	UBorder* Direct = Make<UBorder>();
	First->AddChildToVerticalBox(Direct);
	// No removal comes first: adding a widget that already has a parent has to take it out of the
	// old panel.
	Second->AddChildToVerticalBox(Direct);
	// Removed and added back to the same panel.
	UBorder* Back = Make<UBorder>();
	First->AddChildToVerticalBox(Back);
	// Only Back should be left in First here, as Moved and Direct have gone to Second. A stale
	// entry for either of them would be cleared along with it.
	First->ClearChildren();
	First->AddChildToVerticalBox(Back);
	// Taken out of a card that itself goes: the card goes, the text it held survives.
	UBorder* Card = Make<UBorder>();
	UTextBlock* Rescued = Text(TEXT("Mute"), 17.f);
	Card->SetContent(Rescued);
	First->AddChildToVerticalBox(Card);
	First->RemoveChild(Card);
	// The text is still the content of the detached card at this point, so this add must take it
	// out of the card as well as hold it in the new panel.
	Second->AddChildToVerticalBox(Rescued);
	TWeakObjectPtr<UBorder> WeakCard = Card;
	// Made the root of the tree.
	UBorder* NewRoot = Make<UBorder>();
	First->AddChildToVerticalBox(NewRoot);
	First->RemoveChild(NewRoot);
	Tree->RootWidget = NewRoot;
	// Hangs the old root under the new one. Without this line First, Second and all they hold
	// would be unreachable and would go in the collection.
	NewRoot->SetContent(Root);

	TArray<TWeakObjectPtr<UObject>> Survivors;
	for (UWidget* Widget : {static_cast<UWidget*>(Moved), static_cast<UWidget*>(Direct), static_cast<UWidget*>(Back),
			 static_cast<UWidget*>(Rescued), static_cast<UWidget*>(NewRoot)})
	{
		// The walk from NewRoot reaches the other four again, so the list has duplicates. That
		// does no harm, because the expected number is the length of this same list.
		Watch(Widget, Survivors);
	}
	const int32 Watched = Survivors.Num();
	CollectGarbage();
	EXPECT_EQ(CountAlive(Survivors), Watched);
	EXPECT_FALSE(WeakCard.IsValid());
	EXPECT_EQ(Moved->GetParent(), Second);
	EXPECT_EQ(Moved->GetContent(), MovedText);
	EXPECT_EQ(Direct->GetParent(), Second);
	EXPECT_EQ(Back->GetParent(), First);
	EXPECT_EQ(Rescued->GetParent(), Second);
	EXPECT_TRUE(IsValid(Rescued->Slot.Get()));
	// A second collection takes nothing more.
	const int32 Count = ObjectCount();
	CollectGarbage();
	EXPECT_EQ(ObjectCount(), Count);
	LayoutWidget(*NewRoot, FGeometry(FVector2D(1920, 1080), FVector2D(0, 0), 1.f));
	// The bound is loose on purpose of reading the value at all: any ordinary width passes, while
	// NaN would fail.
	EXPECT_GT(Rescued->GetDesiredSize().X, -1.0);
}

TEST_F(UMGLifetimeTest, NothingDanglesAfterACollection)
{
	UVerticalBox* Panel = Make<UVerticalBox>();
	Root->AddChildToOverlay(Panel);
	UButton* Button = Make<UButton>();
	UTextBlock* Label = Text(TEXT("Quit"), 20.f);
	Button->SetContent(Label);
	Panel->AddChildToVerticalBox(Button);

	// References kept in reflected members and in the hit-test grid of the last layout.
	TObjectPtr<UWidget> Member = Button;
	// Neither this pointer nor Member is meant to keep its target alive; both must read null once
	// the target is collected.
	TObjectPtr<UPanelSlot> SlotMember = Label->Slot;
	TArray<FSlateHitTestEntry> HitTestGrid;
	LayoutWidget(*Root, FGeometry(FVector2D(1920, 1080), FVector2D(0, 0), 1.f), &HitTestGrid);
	// Top left corner plus half the size, in absolute coordinates: a button at (100, 50) of size
	// 40 by 20 gives (120, 60). It is worked out now because the button is gone later.
	const FVector2D Centre = Button->GetCachedGeometry().AbsolutePosition + Button->GetCachedGeometry().GetAbsoluteSize() * 0.5;
	// Proves that the grid really has an entry for a widget about to be freed; without that the
	// later lookup in the stale grid would show nothing.
	ASSERT_EQ(HitTestWidgets(HitTestGrid, Centre), Label);

	Panel->ClearChildren();
	CollectGarbage();
	EXPECT_EQ(Member.Get(), nullptr);
	EXPECT_EQ(SlotMember.Get(), nullptr);
	// The stale grid finds the panel under the point (it is still there), never the freed widgets.
	UWidget* Hit = HitTestWidgets(HitTestGrid, Centre);
	// The result is only compared as an address and never followed, so a wrong answer fails the
	// test instead of reading freed memory.
	EXPECT_TRUE(Hit == nullptr || Hit == Panel || Hit == Root);

	// Painting and laying out what is left reads nothing freed.
	LayoutWidget(*Root, FGeometry(FVector2D(1920, 1080), FVector2D(0, 0), 1.f), &HitTestGrid);
	FCanvas Canvas;
	Canvas.Reset(FIntPoint(1920, 1080));
	PaintWidgetTree(*Root, Canvas);
	EXPECT_EQ(Canvas.GetCommands().Num(), 0);
}

TEST_F(UMGLifetimeTest, LevelSelectRebuiltAThousandTimesDoesNotGrow)
{
	UUniformGridPanel* Grid = Make<UUniformGridPanel>();
	Grid->SetSlotPadding(FMargin(9));
	Grid->SetMinDesiredSlotWidth(190);
	Grid->SetMinDesiredSlotHeight(112);
	Root->AddChildToOverlay(Grid)->SetHorizontalAlignment(HAlign_Center);
	// The grid and its slot are already counted here, so only the tiles can raise the number.
	const int32 Empty = ObjectCount();

	constexpr int32 Rounds = 1000;
	constexpr int32 CollectEvery = 10;
	int32 Settled = -1;
	int32 Largest = 0;
	for (int32 Round = 1; Round <= Rounds; ++Round)
	{
		FillGrid(Grid);
		ASSERT_EQ(Grid->GetChildrenCount(), 25);
		LayoutWidget(*Root, FGeometry(FVector2D(1920, 1080), FVector2D(0, 0), 1.f));
		// Sampled after the build and before the clear, which is the high point of each round.
		Largest = FMath::Max(Largest, ObjectCount());
		Grid->ClearChildren();
		if (Round % CollectEvery == 0)
		{
			CollectGarbage();
			const int32 Count = ObjectCount();
			// The count from the second collection, at round 20, is the reference, and rounds 30
			// to 1000 must match it exactly. Round 10 is compared with nothing, as Settled is
			// still -1.
			if (Round == 2 * CollectEvery)
			{
				Settled = Count;
			}
			else if (Settled >= 0)
			{
				ASSERT_EQ(Count, Settled) << "round " << Round;
			}
		}
	}
	// Everything built went: the grid is as empty as before the first round.
	EXPECT_EQ(Settled, Empty);
	// Rounds is a multiple of CollectEvery, so the last clear has been collected by now. Changing
	// either number must keep that true.
	EXPECT_EQ(ObjectCount(), Empty);
	// At most one collection's worth of tiles lived at once (10 rounds of 25 tiles of 10 objects).
	EXPECT_LE(Largest, Empty + CollectEvery * 25 * 10);
	EXPECT_EQ(Grid->GetGridSize(), FIntPoint(0, 0));
}

TEST_F(UMGLifetimeTest, RandomEditsKeepEveryChildInOnePlaceAndNothingHeldIsCollected)
{
	// The fixed seed repeats the same edits on each run of a build, so the step number in a
	// failure message is enough to find the edit behind it.
	std::mt19937 Random(20240611u);
	// Gives a number from 0 to Count - 1. Count must be above zero, as it is the divisor.
	auto Pick = [&Random](int32 Count) { return static_cast<int32>(Random() % static_cast<uint32>(Count)); };
	// Weak, so that the pool itself saves nothing from the collector. Root stays valid throughout,
	// so the pool is never empty and Any can always draw.
	TArray<TWeakObjectPtr<UWidget>> Pool;
	Pool.Add(Root);
	auto MakeAny = [&]() -> UWidget* {
		switch (Pick(8))
		{
		case 0: return Make<UVerticalBox>();
		case 1: return Make<UOverlay>();
		case 2: return Make<UBorder>();
		case 3: return Make<USizeBox>();
		case 4: return Make<UButton>();
		case 5: return Make<UUniformGridPanel>();
		case 6: return Block(Pick(200), Pick(100));
		default: return Text(TEXT("Watch solution"), static_cast<float>(Pick(30)));
		}
	};
	auto Any = [&]() -> UWidget* { return Pool[Pick(Pool.Num())].Get(); };
	// The root stays the tree's root: it is never put into a panel.
	auto AnyChild = [&]() -> UWidget* {
		UWidget* Widget = Any();
		return Widget == Root ? nullptr : Widget;
	};
	FScopedEngineReportCapture Reports;
	// Negative, not a number, zero, ordinary and huge. The Pick(5) calls that index this array
	// must follow its length.
	const float Odd[] = {-5.f, std::numeric_limits<float>::quiet_NaN(), 0.f, 12.f, 1e6f};

	// Every slot of a panel names the panel and a child that names the slot back; a child sits
	// in one panel once; walking up always ends.
	auto Check = [&](int32 Step) {
		for (const TWeakObjectPtr<UWidget>& Weak : Pool)
		{
			UWidget* Widget = Weak.Get();
			if (!Widget)
			{
				continue;
			}
			if (UPanelWidget* Panel = Cast<UPanelWidget>(Widget))
			{
				for (const TObjectPtr<UPanelSlot>& Slot : Panel->GetSlots())
				{
					ASSERT_TRUE(Slot) << "step " << Step;
					ASSERT_EQ(Slot->Parent.Get(), Panel) << "step " << Step;
					ASSERT_TRUE(Slot->Content) << "a held child was collected, step " << Step;
					ASSERT_EQ(Slot->Content->Slot.Get(), Slot.Get()) << "step " << Step;
				}
			}
			// The same link seen from the child: the parent it names must list it exactly once, so
			// neither a lost entry nor a doubled one gets through.
			if (UPanelWidget* Parent = Widget->GetParent())
			{
				int32 Times = 0;
				for (const TObjectPtr<UPanelSlot>& Slot : Parent->GetSlots())
				{
					Times += Slot->Content.Get() == Widget ? 1 : 0;
				}
				ASSERT_EQ(Times, 1) << "step " << Step;
			}
			int32 Depth = 0;
			for (const UWidget* Up = Widget; Up; Up = Up->GetLayoutParent())
			{
				// The pool gains at most one widget a step, so it never holds more than 3001, and
				// a chain that reaches 10000 can only be going round in a circle.
				ASSERT_LT(++Depth, 10000) << "a loop, step " << Step;
			}
		}
	};

	for (int32 Step = 0; Step < 3000; ++Step)
	{
		// Creating and adding get two of the ten numbers each, the other edits one each. The last
		// number collects only one time in five, so about 60 collections fall within the 3000
		// steps.
		switch (Pick(10))
		{
		case 0:
		case 1:
			Pool.Add(MakeAny());
			break;
		case 2:
		case 3:
			if (UPanelWidget* Panel = Cast<UPanelWidget>(Any()))
			{
				// The child may be the panel itself or something above it. Such an add must not
				// create a loop, which the walk upwards in Check would find.
				if (UWidget* Child = AnyChild())
				{
					if (UUniformGridPanel* Grid = Cast<UUniformGridPanel>(Panel))
					{
						// Rows run from -1 to 2 and columns from 0 to 5, so a negative row and
						// cells already taken both come up.
						Grid->AddChildToUniformGrid(Child, Pick(4) - 1, Pick(6));
					}
					else
					{
						Panel->AddChild(Child);
					}
				}
			}
			break;
		case 4:
			if (UContentWidget* Content = Cast<UContentWidget>(Any()))
			{
				// Null arrives in two ways, from the one in four chance and from AnyChild drawing
				// the root, and both ask for the content to be emptied.
				Content->SetContent(Pick(4) == 0 ? nullptr : AnyChild());
			}
			break;
		case 5:
			if (UPanelWidget* Panel = Cast<UPanelWidget>(Any()); Panel && Panel->GetChildrenCount() > 0)
			{
				// The child count checked above keeps Pick from dividing by zero. The cast to void
				// gives both branches the same type, since ClearChildren returns nothing.
				Pick(2) == 0 ? (void)Panel->RemoveChildAt(Pick(Panel->GetChildrenCount())) : Panel->ClearChildren();
			}
			break;
		case 6:
			if (UWidget* Widget = Any(); Widget && Widget != Root)
			{
				Widget->RemoveFromParent();
			}
			break;
		case 7:
			if (UWidget* Widget = Any())
			{
				Widget->SetVisibility(static_cast<ESlateVisibility>(Pick(5)));
				Widget->SetRenderOpacity(Odd[Pick(5)]);
				Widget->SetRenderTranslation(FVector2D(Odd[Pick(5)], Odd[Pick(5)]));
				Widget->SetClipping(Pick(3) == 0 ? EWidgetClipping::ClipToBounds : EWidgetClipping::Inherit);
				if (UAlignedPanelSlot* Slot = Cast<UAlignedPanelSlot>(Widget->Slot.Get()))
				{
					Slot->SetPadding(FMargin(Odd[Pick(5)], Odd[Pick(5)], Odd[Pick(5)], Odd[Pick(5)]));
					Slot->SetHorizontalAlignment(static_cast<EHorizontalAlignment>(Pick(4)));
				}
				if (USizeBox* Size = Cast<USizeBox>(Widget))
				{
					// Minimum and maximum are drawn independently, so the minimum can exceed the
					// maximum and either can be NaN.
					Size->SetMinDesiredWidth(Odd[Pick(5)]);
					Size->SetMaxDesiredWidth(Odd[Pick(5)]);
				}
			}
			break;
		case 8:
		{
			TArray<FSlateHitTestEntry> Grid;
			LayoutWidget(*Root, FGeometry(FVector2D(1920, 1080), FVector2D(0, 0), Pick(2) == 0 ? 1.f : 0.666f), &Grid);
			FCanvas Canvas;
			Canvas.Reset(FIntPoint(1920, 1080));
			PaintWidgetTree(*Root, Canvas);
			for (const FCanvasDrawCommand& Command : Canvas.GetCommands())
			{
				// Whatever odd offsets, paddings and sizes were set, no NaN or infinity may reach
				// a draw command.
				ASSERT_TRUE(std::isfinite(Command.Position.X) && std::isfinite(Command.Position.Y)) << "step " << Step;
				ASSERT_TRUE(std::isfinite(Command.Size.X) && std::isfinite(Command.Size.Y)) << "step " << Step;
			}
			break;
		}
		default:
			if (Pick(5) == 0)
			{
				CollectGarbage();
				// Drops the entries the collection emptied, so later steps draw live widgets.
				Pool.RemoveAll([](const TWeakObjectPtr<UWidget>& Weak) { return !Weak.IsValid(); });
			}
			break;
		}
		Check(Step);
		// A failed ASSERT inside Check leaves only the lambda, so the test has to stop itself
		// here.
		if (HasFatalFailure())
		{
			return;
		}
	}
	// Everything still under the root survived every collection.
	ASSERT_TRUE(IsValid(Root));
	CollectGarbage();
	UWidgetTree::ForWidgetAndChildren(Root, [](UWidget* Widget) { EXPECT_TRUE(IsValid(Widget)); });
}
