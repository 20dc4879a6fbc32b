// The oscilloscope view on a curses screen: connects drawScope to stdscr.
#pragma once

// Called once curses has started; drawScope then prints its rows on stdscr.
void installScopeView();
// Called before curses ends; drawScope then draws nothing.
void removeScopeView();
