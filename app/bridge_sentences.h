// The two answers the worker gives by itself, whatever the command table
// holds: for a command it does not know, and for a failure no one described.
#pragma once

inline constexpr char kUnknownCommand[] = "ERROR:Unknown function.";
inline constexpr char kGenericFailure[] = "ERROR:This request could not be carried out.";
