// Reasons rooms: for one class, every contestant shuffled by a seed and dealt
// into 1 to 9 rooms, each room with its order of speaking. A class's draw
// (its number of rooms and its seed) is kept in the contest file, so the
// same sheets print again until "Shuffle Again" draws a new seed. The
// reasons judges' scores come back through save_reasons_sheet, which writes
// them through store/placings.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kMaxReasonsRooms = 9;
inline constexpr int kMaxReasonsSeed = 999999;

// `numbers` shuffled by `seed`: a Fisher-Yates shuffle whose random numbers
// come from splitmix64 started at `seed`, each bounded without bias, so a
// seed and a list give the same order on every platform and build. Pure.
std::vector<int> shuffle_by_seed(std::vector<int> numbers, uint64_t seed);

// One contestant's place in the rooms: room 1 to `rooms`, order of speaking
// from 1 within the room.
struct RoomPlace {
  int contestant;
  int room;
  int order;
};
// Deals `shuffled` into `rooms` (1 or more) in turn, as cards are dealt: the
// first to room 1, the second to room 2, ..., so room sizes differ by at
// most one. In the deal's order. Pure.
std::vector<RoomPlace> deal_rooms(const std::vector<int>& shuffled, int rooms);

// A fresh seed, 1 to kMaxReasonsSeed, from std::random_device.
int draw_reasons_seed();

// Command: class id, rooms. Keeps the class's seed, or draws one when it has
// none, and sets its number of rooms. "" when stored; kRoomsNotOneToNine for
// rooms outside 1 to 9; a consistency error naming kNoSuchClass for an
// unknown class. Raises DatabaseNotOpen and ArgumentRefused.
std::string save_reasons_rooms(const std::string& argument);

// Command: class id, rooms. As save_reasons_rooms, with a new seed, never
// the one the class had.
std::string shuffle_reasons_rooms(const std::string& argument);

// Command: a class id. The class's sheets as dealt by its stored draw, rows
// as commands/commands.def declares them, by room and then order: every
// contestant of the contest (numbers ascending are shuffled), with the
// placing and reasons score stored for that class ("" when none). "" when the
// class has no draw or the contest no contestant. Reads only. Raises
// DatabaseNotOpen and ArgumentRefused.
std::string fetch_reasons_sheets(const std::string& class_id);

// Command: class id, then the sheet's scores as one text of
// "contestant=score" pairs joined by ",", in the sheet's order. Stores them
// all in one transaction, or none (store_sheet_reasons). ArgumentRefused
// (kNotANumber) for a text not of that form, or a number or score not of its
// kind; kSheetWithoutScores for no pair, kSheetNamesContestantTwice for a
// contestant named twice.
std::string save_reasons_sheet(const std::string& argument);
