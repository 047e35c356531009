#pragma once

class UWidget;

// Hands a widget taken out of its parent to the garbage collector: at the next collection it and
// everything under it go, unless it has a parent again by then (or roots a tree, or is shown).
void ReleaseWidgetToCollector(UWidget* Widget);
