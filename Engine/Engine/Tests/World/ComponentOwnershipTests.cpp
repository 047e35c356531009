/*
 * Follows components through creation, registration, attachment and destruction, and checks the
 * actor's component list, the attach tree and the pointers at each step. Ownership comes from the
 * chain of outers, while attachment is a separate tree that may cross from one actor to another.
 * Destroying works in two stages: the object becomes invalid and leaves its actor at once, and the
 * memory goes only with CollectGarbage. World ticks after a collection run the world once the
 * freed objects are gone.
 */
#include "WorldTestTypes.h"

#include "Components/StaticMeshComponent.h"

using WorldTest::Joined;
using WorldTest::Log;

TEST_F(FWorldTest, ComponentsJoinTheActorInTheirOuterChain)
{
	AWorldTestActor* Actor = Spawn(TEXT("A"));
	World->BeginPlay();
	EXPECT_EQ(Actor->Root->GetOwner(), Actor);
	EXPECT_EQ(Actor->GetComponents(), (TArray<UActorComponent*>{Actor->Root}));

	// At run time: outered to the actor, or to one of its components.
	UStaticMeshComponent* Part = NewObject<UStaticMeshComponent>(Actor, NAME_None, RF_Transient);
	USceneComponent* Inner = NewObject<USceneComponent>(Part, NAME_None, RF_Transient);
	EXPECT_EQ(Part->GetOwner(), Actor);
	// Inner's direct outer is Part, so the owner is found by walking up the chain until an actor
	// turns up.
	EXPECT_EQ(Inner->GetOwner(), Actor);
	EXPECT_EQ(Part->GetOwner<AWorldTestActor>(), Actor);
	EXPECT_TRUE(Part->GetName().StartsWith(FString(TEXT("StaticMeshComponent_"))));
	EXPECT_EQ(Part->CreationMethod, EComponentCreationMethod::Native);
	EXPECT_EQ(Actor->GetComponents(), (TArray<UActorComponent*>{Actor->Root, Part, Inner}));
	EXPECT_EQ(Actor->FindComponentByClass<UStaticMeshComponent>(), Part);
	// Several components are scene components; the first one in list order, the root, is returned.
	EXPECT_EQ(Actor->GetComponentByClass(USceneComponent::StaticClass()), Actor->Root);
	EXPECT_EQ(Actor->FindComponentByClass<UWorldTestTickComponent>(), nullptr);
	TArray<UStaticMeshComponent*> Meshes;
	Actor->GetComponents(Meshes);
	EXPECT_EQ(Meshes, (TArray<UStaticMeshComponent*>{Part}));

	// Registration attaches to the parent recorded by SetupAttachment and begins play.
	Part->SetupAttachment(Actor->Root);
	EXPECT_FALSE(Part->IsRegistered());
	Part->RegisterComponent();
	EXPECT_TRUE(Part->IsRegistered());
	EXPECT_TRUE(Part->HasBegunPlay()) << "the owner is playing";
	EXPECT_EQ(Part->GetAttachParent(), Actor->Root);
	// One child only: Inner belongs to the actor but was never attached to anything.
	EXPECT_EQ(Actor->Root->GetAttachChildren().Num(), 1);

	// A component outside any actor has no owner and cannot register.
	USceneComponent* Loose = NewObject<USceneComponent>();
	EXPECT_EQ(Loose->GetOwner(), nullptr);
	Loose->RegisterComponent();
	EXPECT_FALSE(Loose->IsRegistered());
	// With no owner to destroy it, the object has to be marked by hand.
	Loose->MarkAsGarbage();
}

TEST_F(FWorldTest, DestroyedComponentsLeaveAtOnceAndAreFreedByCollection)
{
	AWorldTestActor* Actor = Spawn(TEXT("A"));
	World->BeginPlay();
	USceneComponent* TileRoot = NewObject<USceneComponent>(Actor, NAME_None, RF_Transient);
	TileRoot->SetupAttachment(Actor->Root);
	TileRoot->SetRelativeLocation(FVector(100.0, 0.0, 0.0));
	TileRoot->RegisterComponent();
	UWorldTestTickComponent* Ticker = NewObject<UWorldTestTickComponent>(Actor, FName(TEXT("T")));
	Ticker->RegisterComponent();
	UStaticMeshComponent* PartA = NewObject<UStaticMeshComponent>(Actor, NAME_None, RF_Transient);
	PartA->SetupAttachment(TileRoot);
	PartA->SetRelativeLocation(FVector(0.0, 10.0, 0.0));
	PartA->RegisterComponent();

	// Strong and weak pointers are held side by side, because a destroyed object must be collected
	// even while a strong pointer still refers to it; the strong one then reads null.
	TObjectPtr<USceneComponent> StrongTile = TileRoot;
	TWeakObjectPtr<UStaticMeshComponent> WeakPart = PartA;
	TObjectPtr<UWorldTestTickComponent> StrongTicker = Ticker;

	// A parent destroyed before its children, as a rebuild does it.
	Log().Reset();
	TileRoot->DestroyComponent();
	EXPECT_FALSE(IsValid(TileRoot)) << "invalid at once";
	EXPECT_EQ(StrongTile.Get(), TileRoot) << "still readable until collected";
	EXPECT_FALSE(TileRoot->IsRegistered());
	EXPECT_EQ(PartA->GetAttachParent(), nullptr) << "children are detached, not re-parented";
	// The parent stood at (100, 0, 0) and the part at (0, 10, 0) from it, so detaching must fold
	// the lost parent's offset into the part's own.
	EXPECT_EQ(PartA->GetComponentLocation(), FVector(100.0, 10.0, 0.0)) << "and keep their place";
	EXPECT_TRUE(Actor->Root->GetAttachChildren().IsEmpty());
	PartA->DestroyComponent();
	Ticker->DestroyComponent();
	EXPECT_EQ(Joined(), FString(TEXT("A:T:EndPlay")));
	EXPECT_EQ(Actor->GetComponents(), (TArray<UActorComponent*>{Actor->Root}));

	Log().Reset();
	World->Tick(0.1f);
	EXPECT_EQ(Joined(), FString(TEXT("A:Tick"))) << "a destroyed component does not tick";

	// The three are TileRoot, PartA and Ticker. The exact count also fails if a test leaves other
	// garbage behind.
	EXPECT_EQ(CollectGarbage(), 3);
	EXPECT_EQ(StrongTile.Get(), nullptr);
	// Passing true asks for the object even if it is only marked as garbage, so null here means
	// that it was really freed.
	EXPECT_EQ(WeakPart.Get(true), nullptr);
	EXPECT_EQ(StrongTicker.Get(), nullptr);
	EXPECT_TRUE(IsValid(Actor));
	World->Tick(0.1f);
}

TEST_F(FWorldTest, DestroyedActorsAreFreedWithTheirComponents)
{
	AWorldTestActor* Keeper = Spawn(TEXT("Keeper"));
	AWorldTestActor* Doomed = Spawn(TEXT("Doomed"));
	World->BeginPlay();
	UStaticMeshComponent* Part = NewObject<UStaticMeshComponent>(Doomed, NAME_None, RF_Transient);
	Part->SetupAttachment(Doomed->Root);
	Part->RegisterComponent();
	// Another actor's component hangs off the doomed actor.
	USceneComponent* Guest = NewObject<USceneComponent>(Keeper, FName(TEXT("Guest")));
	Guest->SetupAttachment(Doomed->Root);
	Guest->SetRelativeLocation(FVector(1.0, 2.0, 3.0));
	Guest->RegisterComponent();
	// Moved after Guest was attached, so Guest is carried along: 10 + 1 gives X = 11, which it
	// must keep once detached.
	Doomed->SetActorLocation(FVector(10.0, 0.0, 0.0));

	TObjectPtr<AWorldTestActor> StrongDoomed = Doomed;
	TWeakObjectPtr<UStaticMeshComponent> WeakPart = Part;
	TObjectPtr<USceneComponent> StrongRoot = Doomed->Root;

	// Destroying the actor takes the components it owns. Guest is merely attached to it and owned
	// by Keeper, so it is detached but stays alive.
	Doomed->Destroy();
	EXPECT_FALSE(IsValid(Doomed));
	EXPECT_FALSE(IsValid(Part));
	EXPECT_FALSE(Part->IsRegistered());
	EXPECT_EQ(WeakPart.Get(), nullptr) << "weak pointers let go at once";
	EXPECT_EQ(Guest->GetAttachParent(), nullptr);
	EXPECT_EQ(Guest->GetComponentLocation(), FVector(11.0, 2.0, 3.0));
	EXPECT_EQ(World->GetActors(), (TArray<AActor*>{Keeper}));

	CollectGarbage();
	EXPECT_EQ(StrongDoomed.Get(), nullptr);
	EXPECT_EQ(StrongRoot.Get(), nullptr);
	EXPECT_EQ(WeakPart.Get(true), nullptr);
	EXPECT_TRUE(IsValid(Guest));
	EXPECT_TRUE(IsValid(Keeper));
	World->Tick(0.1f);
	EXPECT_EQ(World->GetNumActors(), 1);
}

TEST_F(FWorldTest, PromotedChildrenMoveUpToTheParent)
{
	AWorldTestActor* Actor = Spawn(TEXT("A"), FVector(5.0, 0.0, 0.0));
	USceneComponent* Middle = NewObject<USceneComponent>(Actor, FName(TEXT("Middle")));
	Middle->SetupAttachment(Actor->Root);
	Middle->SetRelativeLocation(FVector(0.0, 5.0, 0.0));
	USceneComponent* Leaf = NewObject<USceneComponent>(Actor, FName(TEXT("Leaf")));
	Leaf->SetupAttachment(Middle);
	Leaf->SetRelativeLocation(FVector(0.0, 0.0, 5.0));

	// Passing true hands the children to the destroyed component's parent. Leaf keeps its place in
	// the world, so its offset from the root becomes (0, 5, 5).
	Middle->DestroyComponent(true);
	EXPECT_EQ(Leaf->GetAttachParent(), Actor->Root);
	EXPECT_EQ(Leaf->GetComponentLocation(), FVector(5.0, 5.0, 5.0));

	// The root has no parent to hand Leaf to, so Leaf takes over as root. The actor's location is
	// its root's, and therefore jumps from (5, 0, 0) to Leaf's (5, 5, 5).
	Actor->Root->DestroyComponent(true);
	EXPECT_EQ(Actor->GetRootComponent(), Leaf) << "a promoted child becomes the root";
	EXPECT_EQ(Actor->GetActorLocation(), FVector(5.0, 5.0, 5.0));
}
