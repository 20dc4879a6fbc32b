// The data-file editor's "Text File Format" help page: how text data files
// are cut into values, the number forms, expressions and named constants.
#include "editor/helpView.h"

namespace {

// Page text with no logic. Entry 0 is the title-row label, every later entry is one body row, and
// "!" marks a heading. Rows are never wrapped: helpBodyRow cuts each one at the terminal width, so
// lines should stay short. With its 32 entries on a 24-line terminal, the page scrolls at most 32
// - 24 + 2 = 10 rows.
constexpr const char* kTextFileFormat[] = {
    "Text File Format",
    "!Quarvelle Text File Format",
    "A text data file holds numbers that effect code reads one at a time.",
    "!Values",
    "    1, 1, 2, 3      ; values are separated by commas and line breaks",
    "    5, 8, 13        # a comment starts with ; or # and ends with the line",
    "    Empty fields and blank lines are skipped, and so is any value that",
    "    does not start with a number (a word, a heading, +5, -NAME or -(1):",
    "    only - before a digit or . is a sign; write 0-NAME). Nothing tells of",
    "    a skipped value, and every later one moves up a place.",
    "    End the last line with a line break, or its last value may be lost.",
    "!Number forms",
    "    -1.5  .25  3e2  decimal, with optional -, fraction and exponent",
    "    b0101           binary (5)",
    "    x1F             hexadecimal (31)",
    "    o17             octal (15)",
    "!Expressions",
    "    3*5+1           worked out strictly from left to right: 16",
    "    3*(5+1)         parentheses group: 18",
    "    + - * /         add, subtract, multiply, divide",
    "    | & ^           bitwise or, and, exclusive or of whole numbers",
    "    Write no space inside an expression: 3 * 4 reads as 3, 3*4 as 12.",
    "!Symbolic constants",
    "    GAIN=0.5        defines GAIN; a definition is not a value itself",
    "    GAIN, GAIN*2    reads 0.5 and 1",
    "    GAIN=0.25       a later definition changes the value",
    "    Names: letters, digits and _, in any case; b101 or x1F reads as a number.",
    "    Rewinding the file (file_rewind) forgets every constant.",
    "!Reading from effect code",
    "    h = file_open(slider1);    open the file that a file slider selects",
    "    file_var(h, v);            read the next value into v",
    "    file_avail(h)              1 while values remain; 0: ignore the last read",
};

}  // namespace

// The data-file editor's set shows this as its second page, reached with Right from the controls
// page.
const helpPage helpTextFileFormatPage{kTextFileFormat};
