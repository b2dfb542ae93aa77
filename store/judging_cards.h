// Judging cards keyed whole on the organiser's page (Card Entry), and the
// double keying that checks them. A card is one contestant's placings of
// the classes on it; a class left empty is not on the card and keeps what
// is stored for it. A card's placings are written through store/placings.h
// and logged in the card log as the organiser's, without an address.
//
// With double keying off a card counts as soon as it is saved. With it on,
// a keying waits in card_keyings until another keying of the same card
// agrees with it in every class; then its placings count and the card is
// marked verified. A keying that agrees with none waits beside the others
// (the card is in dispute) until a newer one agrees with one of them.
//
// Arguments and rows are the fields commands/commands.def declares. Raise
// DatabaseNotOpen with no contest open, and ArgumentRefused for an argument
// the declaration does not allow.
#pragma once
#include <string>

// The contestant and the card's class and placing pairs, in one
// transaction, all or nothing. A class whose stored placing differs from the
// card's stops the whole card: nothing is written, and the answer names
// those classes (card_holds_other_placings). Otherwise: "" when the card
// counts at once (double keying off); with double keying on,
// card_keyed_once, card_verified or card_keyings_differ. Refused with a
// sentence: a card without placings (kEmptyJudgingCard), a class twice
// (kClassTwiceOnCard), a contestant or class that does not exist.
std::string save_judging_card(const std::string& fields);
// As save_judging_card, but a stored placing that differs is replaced, as
// the organiser confirmed.
std::string replace_judging_card(const std::string& fields);

// Every class in class order: its id, the contestant's stored placing (""
// for none) and "differ" where the keyings waiting for the contestant's
// card do not all agree ("" elsewhere). The waiting placings themselves are
// never told, so the next keying stays blind.
std::string fetch_judging_card(const std::string& contestant);

// Every card with a state, by contestant number: "keyed once" (one keying
// waits), "in dispute" (several wait, none agreeing) or "verified" (counted
// after two keyings agreed).
std::string fetch_card_keyings(const std::string& ignored);

// "on" or "off": whether Card Entry asks for every card twice.
std::string fetch_double_keying(const std::string& ignored);
// "on" or "off". Turning it off counts every card keyed once (not marked
// verified: one keying checked it), in the same transaction, and answers
// cards_now_counted (or "" when there was none);
// cards in dispute stay so until they are keyed again.
std::string save_double_keying(const std::string& on);
