#pragma once
// The move list "%s.MVL" beside a fighter's files: which move files go into
// which of the fighter's script tables. A count, then per entry a move file
// name relative to the fighter's folder and a section word (without regard
// to case):
//   "maneuver"    AI fighters: the AI brain's maneuver list
//   "ai"          AI fighters: the next entry of the combat scripts
//   "environment" the next environment (objective) script, named for the
//                 level events by the file name as written
//   "projectile"  the next projectile script
//   a number i    other fighters: combat script i
// A table overfilled, a number outside 0 to 31, a word that is neither, or a
// name too long for the name table is refused with a file_error naming the
// list: the fighter's tables are never written past.
class fighter;

void read_move_list(fighter& f);
