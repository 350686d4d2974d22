#pragma once
// The spectrum program's fixed layout, each fact written once: the rows of a
// record it holds, its period grid, and its table's header line and row
// format. The run and the sweep are built on them, and rspec-import holds
// records to the capacity. The Python tools keep their own copy in their
// table module.

// The capacity is a macro too, so that a message can name it as a literal.
#define RSPEC_CAPACITY 33000
#define RSPEC_TEXT_OF(x) RSPEC_TEXT_OF_(x)
#define RSPEC_TEXT_OF_(x) #x

namespace layout {

// Rows of a record the program holds: every sample array has this capacity.
inline constexpr int kCapacity = RSPEC_CAPACITY;

// The period grid: pass j = 1 .. kPeriods has the period j × kPeriodStep,
// formed in double from the float kPeriodStep and rounded to float.
inline constexpr int kPeriods = 300;
inline constexpr float kPeriodStep = 0.05f;

// The table: this header line (one list output record of one text item),
// then one row per period.
inline constexpr char kTableHeader[] =
    "period(s), acc 1, acc 2, acc 3, vel 1, vel 2, vel 3, dis 1, dis 2, dis 3";
static_assert(sizeof kTableHeader - 1 == 72);

// A row: the period in F8.4, then nine times a literal comma and a peak in
// F8.2. The byte 0x02 delimits the literal, like an apostrophe would; it
// shows as it is in a fatal report's format line.
inline constexpr char kRowFormat[] = "(F8.4,9(" "\x02" "," "\x02" ",F8.2))";
static_assert(sizeof kRowFormat == 19, "18 bytes and the NUL");

}  // namespace layout
