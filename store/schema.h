// The contest file's first layout (version 0, the files written before the
// layout had a version): seven STRICT tables and the eight triggers that
// number divisions, teams and contestants and guard their limits. Later
// layouts are this plus the migrations (store/migrations.h); this text is
// never edited, since files in that layout are checked against it.
#pragma once

extern const char kBaseSchemaScript[];
// Run on a new file before its layout: the journal mode, kept in the file.
extern const char kNewFilePragmas[];
