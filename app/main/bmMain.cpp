#include "app/main/bmMain.h"

#include "app/globals.h"
#include "app/logs.h"
#include "app/settings.h"
#include "platform/dialogs.h"
#include "platform/program.h"

#include <QDir>

#include <cstdio>

int Main() {
    try {
        dlg::SetTitle(program::Id());
        if (!QDir::setCurrent(program::Folder()))
            throw Failure(FailNo::PathNotFound, QStringLiteral("Path not found: ") + program::Folder());
        InitGlobal(kIniFileName);
        std::printf("%s: settings %s, calendar %s, user %s\n", qUtf8Printable(program::Id()),
                    qUtf8Printable(gvIniFile), qUtf8Printable(gvCalendar), qUtf8Printable(gvUserID));
        std::printf("Start-up environment ready; the query window is not built yet.\n");
        return 0;
    } catch (...) {
        WriteErr(QStringLiteral("sub_Main"));
        return 1;
    }
}
