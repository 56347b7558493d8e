#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the demo installation and the suite's menu leave behind for MTL630.

// Lays out ROOT/EXE, ROOT/DAT and ROOT/LOG with a demo suite database of
// `lines` purchase-slip lines ending today (an existing one is kept), a menu
// database whose user DEMO may run and print MTL630, KVPARAM.INI, the
// catalogue copied from `catalogue` when given, the suite connection in the
// settings store and the menu's sign-on. say, when given, gets each step's
// line. handOverAgain, when given, is the command that writes the sign-on
// again; the settings store keeps it for the program to show when it finds
// none. stopped, when given, is asked between the steps (and while the lines
// are made): once it says yes the installation ends with Failure
// FailNo::Cancelled. The databases and the catalogue are put in place only
// whole, so that a stopped or failed installation leaves none half made.
// Throws Failure.
void installDemo(const QString& root, const QString& catalogue, long lines,
                 const std::function<void(const QString&)>& say = {}, const QString& handOverAgain = {},
                 const std::function<bool()>& stopped = {});

// The programs and the catalogue a packaged installation keeps beside the
// demo tool (MTL630, MTL630-report, KVMSG.MDB), copied from `from` into
// root/EXE so that the demo installation is whole by itself: its programs
// read root/DAT and write root/LOG. Those missing in `from` are skipped, a
// copy of the same size and time is kept, and nothing is copied when
// root/EXE is `from` itself. Each copy is put in place whole (written beside
// it, then renamed). Returns the names copied. Throws Failure.
QStringList installDemoPrograms(const QString& from, const QString& root);

// The command line of the demo tool at toolPath that writes the demo's
// sign-on for the installation at root.
QString demoSignOnCommand(const QString& toolPath, const QString& root);

// The hand-over the menu writes before it starts a program of the suite.
void writeMenuSignOn(const QString& menuConnect, const QString& user, const QString& group);
