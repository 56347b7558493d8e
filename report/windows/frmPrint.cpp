/*
 * Builds the preview window over a PrintDocument and, on load, applies the engine defaults,
 * logging any failure instead of throwing it.
 */
#include "report/windows/frmPrint.h"

#include "app/logs.h"
#include "platform/widgets/windows.h"

frmPrint::frmPrint(QWidget* parent) : PreviewWindow(std::make_unique<PrintDocument>(), parent) {
    Form_Load();
}

frmPrint& frmPrint::instance() {
    // Built on the first call; each later call returns the same window.
    static LoadedOnFirstUse<frmPrint> window;
    return window.get();
}

void frmPrint::Form_Load() {
    // the section its place is kept under
    setObjectName(QStringLiteral("frmPrint"));
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        document().setEngineDefaults();
    } catch (...) {
        WriteErr(label(QStringLiteral("Form_Load")));
    }
}
