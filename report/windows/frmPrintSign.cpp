#include "report/windows/frmPrintSign.h"

#include "app/logs.h"
#include "platform/widgets/windows.h"

#include <QPushButton>

frmPrintSign::frmPrintSign(QWidget* parent) : frmPrintSign(std::make_unique<SignedDocument>(), parent) {}

frmPrintSign::frmPrintSign(std::unique_ptr<SignedDocument> document, QWidget* parent)
    : PreviewWindow(std::move(document), parent), fvSignLine1(signedDocument().fvSignLine1),
      fvSignLine2(signedDocument().fvSignLine2), imgLogo(signedDocument().imgLogo) {
    place(cmdSaveDoc, 5070, 90, 960, 465);
    place(cmdPrintPage, 6030, 90, 1140, 465);
    place(cmdPrint, 7170, 90, 1140, 465);
    place(cmdSavePdf, 8340, 90, 780, 465);
    cmdSaveDoc->show();
    Form_Load();
}

frmPrintSign& frmPrintSign::instance() {
    static LoadedOnFirstUse<frmPrintSign> window;
    return window.get();
}

void frmPrintSign::Form_Load() {
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        signedDocument().load();
    } catch (...) {
        WriteErr(label(QStringLiteral("Form_Load")));
    }
}
