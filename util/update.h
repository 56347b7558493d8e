#pragma once

#include <QString>

// Bringing an installation (a root folder with EXE/, DAT/ and LOG/) up to date
// from an update folder on a file server. Every copy goes to the trace log.
//
// Paths are written with "/"; "\" is accepted too, and one trailing separator
// is dropped. A copy never leaves a half-written file in place of a working
// one: it goes to a temporary file beside the target, takes the source's
// modification time and mode, and is then renamed over the target, so a
// program running from the old file keeps running and its next start uses the
// new one. Two versions are the same when their sizes agree and their
// modification times agree to the finest step both file systems keep (whole
// seconds where one side keeps no more), so a second run right after the
// first copies nothing, and a file rewritten within a second is still copied.
//
// The running program's own file (its identifier, with or without ".exe", in
// any case) is never copied by either routine.

// Mirrors UPDATE/EXE into ROOT/EXE and UPDATE/DAT into ROOT/DAT wherever the
// times differ in either direction. An empty root means the program's folder.
// The file system's root "/" (or a drive such as "D:") is refused with a box;
// a mounted share is a folder like any other.
void UpdateAP(const QString& updateFolder, const QString& root = {});

// Copies every ordinary file of the source folder whose time or size differs
// from the target's, or that the target folder lacks. Stops at the first failure, which
// it reports under "UpdateDirFiles", and then returns false.
bool UpdateDirFiles(const QString& sourceFolder, const QString& targetFolder);

// Sorts one flat update folder into ROOT/EXE (programs: names ending in EXE in
// any case, ELF images and "#!" scripts, whatever their run bits) and ROOT/DAT
// (everything else), copying only where the update is newer than the local
// file, or as old but of another size. An older update never replaces a newer
// local file. Failures are skipped silently.
void UpdateEXE(const QString& updateFolder, const QString& root = {});
