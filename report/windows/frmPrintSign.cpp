/*
 * Builds the preview window over a SignedDocument whose sign lines and logo the window's reference
 * fields name directly, shows the save button, then loads the document, logging any load failure
 * instead of throwing it.
 */
#include "report/windows/frmPrintSign.h"

#include "app/logs.h"
#include "platform/widgets/windows.h"

#include <QPushButton>

frmPrintSign::frmPrintSign(QWidget* parent) : frmPrintSign(std::make_unique<SignedDocument>(), parent) {}

// The document is made before the base takes it, so the reference fields can bind to its members.
frmPrintSign::frmPrintSign(std::unique_ptr<SignedDocument> document, QWidget* parent)
    : PreviewWindow(std::move(document), parent), fvSignLine1(signedDocument().fvSignLine1),
      fvSignLine2(signedDocument().fvSignLine2), imgLogo(signedDocument().imgLogo) {
    setStripWidth(cmdSaveDoc, 960);
    cmdSaveDoc->show();
    Form_Load();
}

frmPrintSign& frmPrintSign::instance() {
    static LoadedOnFirstUse<frmPrintSign> window;
    return window.get();
}

void frmPrintSign::Form_Load() {
    // the section its place is kept under
    setObjectName(QStringLiteral("frmPrintSign"));
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        signedDocument().load();
    } catch (...) {
        WriteErr(label(QStringLiteral("Form_Load")));
    }
}
