// The cursor of a screen laid out as a grid filled row by row (the
// browsers' columns, the preset bank's cells).
#pragma once

// Moves cursor (0..length-1) for an arrow, Page Up/Down, Home or End key:
// Up and Down by a row of `columns`, Page Up and Page Down by `page`
// entries, Left and Right by one. Up or Down (and the pages) from the
// first or last row move nothing and return false, so the caller may use
// the key otherwise; Left, Right, Home and End always return true. Other
// keys return false.
bool moveGridCursor(int key, int& cursor, int length, int columns, int page);
