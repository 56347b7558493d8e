#pragma once

#include "app/settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

// The start-up both programs run, the window program MTL630 and its headless
// twin: settings file (InitGlobal), message catalogue (InitMsgDB), shared
// connection (InitGCNT, or a given connection string) and rights check
// (SetRight), in that order. Each step reports its own failures under its
// own label; what is left to the entry is only what is its own (the
// single-copy lock and the working folder, the criteria and the files).
namespace startup {

// A sign-on given to the run itself instead of the menu's hand-over in the
// settings store (handOverSignOn).
struct SignOn {
    QString menuCntStr, grpId, userId;
};

struct Options {
    // The settings file, and the folder holding it and the logs (empty: DAT
    // and LOG beside the program folder).
    QString iniFile = kIniFileName;
    QString iniFolder;
    // A suite connection string instead of the one the settings store keeps
    // under the application key. Without a password of its own it takes the
    // password the store keeps, so that a command line need not carry it.
    std::optional<QString> connect;
    std::optional<SignOn> signOn;
    // A run that can do nothing without the shared connection stops when the
    // connection step leaves none open. The window program goes on instead,
    // as the suite's entry does: InitGCNT ends the program itself when no
    // connection can be made, and a failure it only reports is the window's
    // to meet when the data is read.
    bool stopWithoutConnection = false;
    // Makes the main window between the connection and the rights check, so
    // that the window exists before the sign-on is taken over; none when
    // empty. A failure in it is the entry's own ("sub_Main"). The window
    // hides the buttons of Outcome::denied itself (hideDeniedButtons).
    std::function<QObject*()> createWindow;
};

// The step that stopped start-up. Entry and Window are the entry's own steps,
// reported under "sub_Main"; a refused rights check has shown its reason with
// the catalogue's "ProgStopRun" below it in an error box.
enum class Step { None, Entry, Connection, Window, Rights };

struct Outcome {
    Step stoppedAt = Step::None;
    // The rights names of the buttons the user's group has no right to
    // (SetRight's list), whether or not a window holds them.
    QStringList denied;
    QObject* window = nullptr;
};

// Runs the steps in order until one stops start-up; never throws. Every
// failure is reported once, by the step it happened in.
Outcome run(const Options& options);

} // namespace startup
