#pragma once
// The message bar around a report: the pages counted while it prints, and
// afterwards where it went.
#include <string>

#include "ui/context.h"

namespace shop::ui {

// Starts the count of a report's pages.
void StartPageCount(UiContext& p);

// Page n of the report has started: "Printing Page n" on the message bar,
// at most every kPageShownMs (the report's own message stays as long).
inline constexpr int kPageShownMs = 250;
void ShowPrintingPage(UiContext& p, int page);

// Ends the report's job: the keys typed while it ran are dropped, then
// EndReport. After a whole job the note "Printed N Pages To <where>" waits
// for the menu's message bar (MenuLegend). False as EndReport.
bool FinishReport(UiContext& p);

// The note of the report just printed, once; the legend otherwise.
std::string MenuLegend(UiContext& p, const std::string& legend);

// For a program that ends with its report: the note on the message bar and
// "Press Any Key" on the bottom line until a key is pressed.
void ShowNoteUntilKey(UiContext& p);

}  // namespace shop::ui
